#pragma once

// Helpers for tests that start real processes: records written by the probe program, child
// processes with bounded waits; with the shared temporary directories and environment changes.

#include "ScopedEnv.h"
#include "TempDir.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{

namespace fs = std::filesystem;

// Polls `done` every 10 ms until it holds or `limit` has passed.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline void CopyExecutable(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
}

inline void WriteFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// What one run of the probe program saw (see ProcessProbe.cpp).
struct ProbeRecord
{
    pid_t pid = 0;
    std::vector<std::string> args;
    std::string cwd;
    std::string token;
};

// The records in `dir`, one per probe run. Each is written whole and then renamed into place.
inline std::vector<ProbeRecord> ReadProbeRecords(const fs::path& dir)
{
    std::vector<ProbeRecord> records;
    for (const auto& entry : fs::directory_iterator(dir))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("probe-", 0) != 0 || entry.path().extension() != ".rec")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        ProbeRecord r;
        std::string field;
        while (std::getline(in, field, '\0'))
        {
            const std::size_t eq = field.find('=');
            const std::string key = field.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : field.substr(eq + 1);
            if (key == "pid")
                r.pid = static_cast<pid_t>(std::stol(value));
            else if (key == "arg")
                r.args.push_back(value);
            else if (key == "cwd")
                r.cwd = value;
            else if (key == "token")
                r.token = value;
        }
        records.push_back(std::move(r));
    }
    return records;
}

// Starts `argv` as a child of the test (no shell); returns its pid or -1.
inline pid_t StartChild(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}

// Waits at most `limit` for the child `pid`; returns its wait status, or nullopt while it runs.
inline std::optional<int> WaitChild(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    std::optional<int> result;
    WaitUntil(
        [&]
        {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                result = status;
            return result.has_value();
        },
        limit);
    return result;
}

struct RunResult
{
    int status = 0; // as waitpid gives it
    std::string output;
};

// Runs `argv` (searched along PATH, no shell) to its end and collects its stdout, and its stderr
// too when `withStderr`; nullopt when it cannot start or outlives `limit` (it is then killed).
inline std::optional<RunResult> RunCollecting(const std::vector<std::string>& argv, bool withStderr,
                                              std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (withStderr)
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0)
    {
        close(fds[0]);
        return std::nullopt;
    }
    RunResult result;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
        result.output.append(chunk, static_cast<std::size_t>(n));
    close(fds[0]);
    const auto status = WaitChild(pid, limit);
    if (!status)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    result.status = *status;
    return result;
}

// Runs `argv` to its end (bounded) and returns what it wrote on stdout, or nullopt on failure.
inline std::optional<std::string> RunAndCapture(const std::vector<std::string>& argv,
                                                std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    auto result = RunCollecting(argv, false, limit);
    if (!result || !WIFEXITED(result->status) || WEXITSTATUS(result->status) != 0)
        return std::nullopt;
    return std::move(result->output);
}

// Children of this process that have ended but were never collected.
inline std::vector<pid_t> ZombieChildren()
{
    std::vector<pid_t> zombies;
    const pid_t self = getpid();
    for (const auto& entry : fs::directory_iterator("/proc"))
    {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat))
            continue;
        // pid (comm) state ppid ...: the command may hold spaces and parentheses.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (state == 'Z' && ppid == self)
            zombies.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return zombies;
}

} // namespace testsupport
