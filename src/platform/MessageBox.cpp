#include "platform/Platform.h"
#include "platform/Spawn.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/wait.h>

namespace platform
{
namespace
{

using detail::FindOnPath;
using detail::Session;
using detail::Spawn;
using detail::WaitFor;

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

} // namespace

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

} // namespace platform
