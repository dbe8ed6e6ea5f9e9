/*
 * Starts programs with posix_spawn and collects them when they end. Spawn builds a null-terminated
 * argument array over the caller's strings and sets the child's signal state, plus a new session
 * for Session::Own. SpawnAndForget pairs Spawn with a detached thread that blocks in WaitFor.
 * OpenUrl first resolves xdg-open through FindOnPath and then spawns it. SpawnDetached spawns the
 * given path as it stands.
 */
#include "platform/Spawn.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstdlib>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform
{
namespace detail
{

pid_t Spawn(const std::vector<std::string>& argv, Session session)
{
    if (argv.empty() || argv[0].empty())
        return -1;

    // The entries point into argv's strings, so argv must outlive the posix_spawn call.
    // posix_spawn reads them but does not write them. The trailing nullptr ends the array.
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
    // An empty mask, and every signal reset to its default, so that a signal this process blocks
    // or ignores does not carry over to the child.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (session == Session::Own)
        flags = static_cast<short>(flags | POSIX_SPAWN_SETSID);
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    // rc is an error number (errno is not used), and pid is meaningful only when rc is 0.
    const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    for (;;)
    {
        // A wait interrupted by a signal is retried; any other failure, such as a child already
        // collected, gives -1.
        if (waitpid(pid, &status, 0) == pid)
            return status;
        if (errno != EINTR)
            return -1;
    }
}

namespace
{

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

} // namespace

bool SpawnAndForget(const std::vector<std::string>& argv)
{
    const pid_t pid = Spawn(argv, Session::Own);
    if (pid < 0)
        return false;
    ReapLater(pid);
    return true;
}

std::optional<std::string> FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return std::nullopt;
    const std::string_view all(path);
    std::size_t start = 0;
    // The test uses <= so that the segment after the last colon is still examined. For "/usr/bin:"
    // the loop checks "/usr/bin", then the empty entry at start 9, which is skipped, and then
    // stops at 10.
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

} // namespace detail

bool SpawnDetached(const std::string& path)
{
    return detail::SpawnAndForget({path});
}

void OpenUrl(const std::string& address)
{
    if (const auto opener = detail::FindOnPath("xdg-open"))
        (void)detail::SpawnAndForget({*opener, address});
}

} // namespace platform
