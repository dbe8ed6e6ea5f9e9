#include "platform/Platform.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <string_view>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The executable's file name: the target of /proc/PID/exe, else the first word of the cmdline.
std::optional<std::string> ExecutableName(const std::string& procDir)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink((procDir + "/exe").c_str(), target.data(), target.size());
    if (n > 0)
    {
        target.resize(static_cast<std::size_t>(n));
        // A running program whose file was replaced or removed keeps its name with this mark.
        constexpr std::string_view deleted = " (deleted)";
        if (target.size() > deleted.size() &&
            target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
            target.resize(target.size() - deleted.size());
        return BaseName(target);
    }
    std::ifstream cmdline(procDir + "/cmdline", std::ios::binary);
    std::string first;
    if (!cmdline || !std::getline(cmdline, first, '\0') || first.empty())
        return std::nullopt;
    return BaseName(first);
}

// True when the process's real and effective user ids are both `uid` (the "Uid:" line of its
// status file: real, effective, saved, file system).
bool IsOwnedBy(const std::string& procDir, uid_t uid)
{
    std::ifstream status(procDir + "/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("Uid:", 0) != 0)
            continue;
        unsigned long real = 0, effective = 0;
        if (std::sscanf(line.c_str() + 4, "%lu %lu", &real, &effective) != 2)
            return false;
        return real == uid && effective == uid;
    }
    return false;
}

// Called through syscall(): the glibc 2.36 header declares these without C linkage.
int PidfdOpen(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0u));
}

bool PidfdKill(int pidfd)
{
    return syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0u) == 0;
}

bool IsAllDigits(const char* s)
{
    if (*s == '\0')
        return false;
    for (; *s != '\0'; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// Waits until every process behind `pidfds` has ended, at most `budget` in all, so that the
// files of a stopped program can be replaced right away.
void AwaitExit(const std::vector<int>& pidfds, std::chrono::milliseconds budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (int fd : pidfds)
    {
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return;
            pollfd p{fd, POLLIN, 0};
            const int rc = poll(&p, 1, static_cast<int>(left.count()));
            if (rc > 0 || (rc < 0 && errno != EINTR))
                break;
        }
    }
}

struct StopHandlerSlot
{
    std::mutex mutex;
    ProcessStopHandler handler;
};

// A function-local static: a test program may set the handler from a static initialiser.
StopHandlerSlot& StopHandler()
{
    static StopHandlerSlot slot;
    return slot;
}

// The real stop: a scan of /proc for this user's processes of that name.
int KillOwnProcessesByName(const std::string& name)
{
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return 0;
    const pid_t self = getpid();
    const uid_t user = getuid();
    int signalled = 0;
    std::vector<int> pidfds;
    while (const dirent* entry = readdir(proc))
    {
        if (!IsAllDigits(entry->d_name))
            continue;
        const long value = std::strtol(entry->d_name, nullptr, 10);
        if (value <= 0 || value > INT_MAX || value == self)
            continue;
        const auto pid = static_cast<pid_t>(value);

        // A pidfd pins the process, so a recycled process id is never signalled by mistake.
        const int pidfd = PidfdOpen(pid);
        if (pidfd < 0 && errno == ESRCH)
            continue;
        const std::string procDir = std::string("/proc/") + entry->d_name;
        const auto exe = ExecutableName(procDir);
        // Another user's processes are theirs, also when this process could signal them (root).
        const bool matches = exe && CompareIgnoreAsciiCase(*exe, name) == 0 && IsOwnedBy(procDir, user);
        bool sent = false;
        if (matches)
            sent = pidfd >= 0 ? PidfdKill(pidfd) : kill(pid, SIGKILL) == 0;
        if (sent)
        {
            ++signalled;
            if (pidfd >= 0)
            {
                pidfds.push_back(pidfd);
                continue;
            }
        }
        if (pidfd >= 0)
            close(pidfd);
    }
    closedir(proc);

    AwaitExit(pidfds, std::chrono::milliseconds(2000));
    for (int fd : pidfds)
        close(fd);
    return signalled;
}

} // namespace

int KillProcessesByName(const std::string& name)
{
    ProcessStopHandler handler;
    {
        StopHandlerSlot& slot = StopHandler();
        std::lock_guard lock(slot.mutex);
        handler = slot.handler;
    }
    if (handler)
        return handler(name);
    return KillOwnProcessesByName(name);
}

void SetProcessStopHandler(ProcessStopHandler handler)
{
    StopHandlerSlot& slot = StopHandler();
    std::lock_guard lock(slot.mutex);
    slot.handler = std::move(handler);
}

} // namespace platform
