#pragma once

// Starting programs, shared by the services that start one (dialogs, the browser, siblings).

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::detail
{

enum class Session
{
    Own,       // a program that lives on by itself: new session, no terminal job control
    Inherited, // a helper the caller waits for (dialogs)
};

// Starts `argv[0]` exactly as given (never searched for along PATH, never through a shell).
// The child gets this process's environment and working directory, only the standard streams of
// its descriptors, default signal handling and an empty signal mask. Returns -1 on failure.
pid_t Spawn(const std::vector<std::string>& argv, Session session);

// Waits for the child `pid`; returns its wait status, or -1 when it cannot be collected.
int WaitFor(pid_t pid);

// Starts a program in a session of its own and reaps it when it ends, so no zombie stays.
bool SpawnAndForget(const std::vector<std::string>& argv);

// The program `name` in an absolute directory of PATH. Relative entries (and the empty entry,
// which means the working directory) are skipped: the working directory holds downloaded files.
std::optional<std::string> FindOnPath(const std::string& name);

} // namespace platform::detail
