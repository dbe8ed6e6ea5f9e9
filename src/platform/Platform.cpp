#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform
{
namespace
{

// ---------------------------------------------------------------------------------------------
// Starting processes

enum class Session
{
    Own,       // a program that lives on by itself: new session, no terminal job control
    Inherited, // a helper the caller waits for (dialogs)
};

// Starts `argv[0]` exactly as given (never searched for along PATH, never through a shell).
// The child gets this process's environment and working directory, only the standard streams of
// its descriptors, default signal handling and an empty signal mask. Returns -1 on failure.
pid_t Spawn(const std::vector<std::string>& argv, Session session)
{
    if (argv.empty() || argv[0].empty())
        return -1;

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }

    // Like a process started without handle inheritance: nothing of ours beyond stdin/out/err.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (session == Session::Own)
        flags = static_cast<short>(flags | POSIX_SPAWN_SETSID);
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for the child `pid`; returns its wait status, or -1 when it cannot be collected.
int WaitFor(pid_t pid)
{
    int status = 0;
    for (;;)
    {
        if (waitpid(pid, &status, 0) == pid)
            return status;
        if (errno != EINTR)
            return -1;
    }
}

// Collects a child we do not wait for once it ends, so that no zombie stays behind.
void ReapLater(pid_t pid)
{
    try
    {
        std::thread([pid] { (void)WaitFor(pid); }).detach();
    }
    catch (...)
    {
        // No thread to spare: the child stays a zombie until this process ends. It still runs.
    }
}

bool SpawnAndForget(const std::vector<std::string>& argv)
{
    const pid_t pid = Spawn(argv, Session::Own);
    if (pid < 0)
        return false;
    ReapLater(pid);
    return true;
}

// The program `name` in an absolute directory of PATH. Relative entries (and the empty entry,
// which means the working directory) are skipped: the working directory holds downloaded files.
std::optional<std::string> FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return std::nullopt;
    const std::string_view all(path);
    std::size_t start = 0;
    while (start <= all.size())
    {
        std::size_t end = all.find(':', start);
        if (end == std::string_view::npos)
            end = all.size();
        const std::string_view dir = all.substr(start, end - start);
        if (!dir.empty() && dir.front() == '/')
        {
            std::string candidate(dir);
            if (candidate.back() != '/')
                candidate += '/';
            candidate += name;
            struct stat st;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Message boxes

std::mutex g_handlerMutex;
MessageBoxHandler g_handler;

bool HasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Runs a dialog program and blocks until it ends. True when it ran its course: 0 is OK, 1 is a
// dialog closed without OK; anything else means the dialog could not be shown.
bool RunDialog(const std::vector<std::string>& argv)
{
    const pid_t pid = Spawn(argv, Session::Inherited);
    if (pid < 0)
        return false;
    const int status = WaitFor(pid);
    if (status == -1)
        return true; // collected elsewhere (SIGCHLD ignored): it has ended
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

bool ShowWithZenity(MessageBoxIcon icon, const std::string& text, const std::string& caption)
{
    const auto zenity = FindOnPath("zenity");
    if (!zenity)
        return false;
    // --no-markup: the text is shown as given, not read as Pango markup.
    return RunDialog({*zenity, icon == MessageBoxIcon::Error ? "--error" : "--info", "--title=" + caption,
                      "--text=" + text, "--no-markup"});
}

bool ShowWithKdialog(MessageBoxIcon icon, const std::string& text, const std::string& caption)
{
    const auto kdialog = FindOnPath("kdialog");
    if (!kdialog)
        return false;
    return RunDialog(
        {*kdialog, "--title", caption, icon == MessageBoxIcon::Error ? "--error" : "--msgbox", text});
}

void ShowOnStderr(const std::string& text, const std::string& caption)
{
    std::string line;
    line.reserve(caption.size() + text.size() + 3);
    line.append(caption).append(": ").append(text).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// ---------------------------------------------------------------------------------------------
// Processes by name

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

// ---------------------------------------------------------------------------------------------

bool SpawnDetached(const std::string& path)
{
    return SpawnAndForget({path});
}

int ShowMessageBox(MessageBoxIcon icon, const std::string& text, const std::string& caption)
{
    MessageBoxHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    if (handler)
        return handler(icon, text, caption);

    if (HasDisplay() && (ShowWithZenity(icon, text, caption) || ShowWithKdialog(icon, text, caption)))
        return kIdOk;
    ShowOnStderr(text, caption);
    return kIdOk;
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}

void OpenUrl(const std::string& address)
{
    if (const auto opener = FindOnPath("xdg-open"))
        (void)SpawnAndForget({*opener, address});
}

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

bool IsSiblingProgramName(std::string_view name) noexcept
{
    return name == kGameProgramName || name == "patchupdater.exe" || name == "config.exe";
}

bool MakeExecutable(const std::string& path) noexcept
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return false;
    const mode_t read = info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
    return ::chmod(path.c_str(), (info.st_mode & 07777) | (read >> 2)) == 0;
}

std::optional<uint64_t> FreeSpaceOfWorkingDirectory()
{
    struct statvfs fs;
    if (statvfs(".", &fs) != 0)
        return std::nullopt;
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(fs.f_bavail), static_cast<uint64_t>(fs.f_frsize),
                               &bytes))
        return UINT64_MAX;
    return bytes;
}

void ReleaseReadOnlyPages(const void* begin, std::size_t size) noexcept
{
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t first = (from + pageSize - 1) / pageSize * pageSize;
    const uintptr_t last = (from + size) / pageSize * pageSize;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void YieldProcessor() noexcept
{
    std::this_thread::yield();
}

int CompareIgnoreAsciiCase(const std::string& a, const std::string& b) noexcept
{
    const auto lower = [](char c)
    {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : static_cast<int>(u);
    };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        const int d = lower(a[i]) - lower(b[i]);
        if (d != 0)
            return d;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace platform
