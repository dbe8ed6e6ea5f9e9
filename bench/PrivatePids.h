#pragma once

// Benchmarks that run the launcher's file check, which stops this user's game clients by name, run
// again as the first process of a PID namespace of their own (scripts/with-private-pids.sh), where
// the only processes they can see are the ones they start.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench
{

// Runs this program again, with the same arguments, in a PID namespace of its own made by `script`.
// Returns true when it already is the first process of one, false where the machine makes none.
inline bool RunInOwnPidNamespace(char** argv, const char* script)
{
    if (::getpid() == 1)
        return true;
    const std::string probe = std::string("sh '") + script + "' true >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0)
        return false;
    std::vector<std::string> command = {"sh", script,
                                        std::filesystem::read_symlink("/proc/self/exe").string()};
    for (char** arg = argv + 1; *arg != nullptr; ++arg)
        command.emplace_back(*arg);
    std::vector<char*> args;
    for (std::string& a : command)
        args.push_back(a.data());
    args.push_back(nullptr);
    std::fflush(stdout);
    ::execvp(args[0], args.data());
    return false;
}

} // namespace bench
