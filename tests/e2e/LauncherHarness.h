#pragma once

// What the end-to-end tests drive: a download server (nginx on the launcher's compiled-in
// loopback address), a temporary installation directory, the launcher process, and its window
// on the test's X display.

#include "ScopedEnv.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace e2e
{

// A directory of files served by nginx on 127.0.0.1:port until destruction.
class StaticServer
{
public:
    // rateLimitKiB > 0 slows every answer to that many KiB per second.
    StaticServer(const std::filesystem::path& root, uint16_t port, int rateLimitKiB = 0);
    ~StaticServer();
    StaticServer(const StaticServer&) = delete;
    StaticServer& operator=(const StaticServer&) = delete;

private:
    std::filesystem::path prefix;
    pid_t pid = -1;
};

bool IsListening(uint16_t port);

// A child process started without a shell; killed (SIGKILL) on destruction if still running.
class Process
{
public:
    // `environment` replaces this process's environment when given; `errorFile` receives stderr.
    Process(const std::vector<std::string>& argv, const std::filesystem::path& workingDirectory,
            const std::optional<std::vector<std::string>>& environment = std::nullopt,
            const std::filesystem::path& errorFile = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid; }
    // The exit code once the process has ended within `timeout`; none otherwise (it runs on).
    // A process ended by a signal gives 128 + the signal.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running();

private:
    pid_t pid = -1;
    std::optional<int> exitCode;
};

// Runs a helper program (xdotool, import, convert) and returns its standard output; the exit
// code goes to `status` when given.
std::string Run(const std::vector<std::string>& argv, int* status = nullptr);

struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// X11 access on $DISPLAY.
class Display
{
public:
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool Open() const { return display != nullptr; }
    Rect Screen() const;
    // The first mapped top-level window whose name is exactly `name`, polled for up to `timeout`.
    std::optional<unsigned long> FindWindow(const std::string& name, std::chrono::milliseconds timeout);
    bool WindowExists(unsigned long window);
    // The window's outer rectangle in root coordinates.
    std::optional<Rect> Geometry(unsigned long window);
    // The standard close request (WM_DELETE_WINDOW), as a window manager sends it.
    void RequestClose(unsigned long window);
    // The serial of the cursor image shown right now (XFixes); 0 when unknown.
    unsigned long CursorSerial();
    // A plain opaque top-level window over `area` (no window manager places it), mapped and
    // drawn when this returns; and its removal.
    unsigned long CreateCoveringWindow(Rect area);
    void DestroyWindow(unsigned long window);

private:
    struct _XDisplay* display = nullptr;
};

// Polls `condition` every 50 ms for up to `timeout`.
template <typename Condition> bool WaitFor(Condition&& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true)
    {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        struct timespec ts
        {
            0, 50 * 1000 * 1000
        };
        nanosleep(&ts, nullptr);
    }
}

// The mean colour of a rectangle of an image file (imagemagick), as r, g, b in 0..255.
std::optional<std::array<double, 3>> MeanColour(const std::filesystem::path& image, std::optional<Rect> crop);

// How many pixels of a rectangle of an image file satisfy `match` (r, g, b in 0..255).
std::optional<std::size_t> CountPixels(const std::filesystem::path& image, Rect crop,
                                       const std::function<bool(const std::array<double, 3>&)>& match);

// Saves the window to a PNG file; true on success.
bool Screenshot(unsigned long window, const std::filesystem::path& file);

// This process's environment with `extra` ("NAME=value") added, for Process.
using testsupport::EnvironmentWith;

// One line of the launcher's pass log (RUNEVA_FRAME_LOG): the steady clock at the end of a pass
// and the passes and frames drawn so far.
struct LoopCounts
{
    int64_t steadyNs = 0;
    uint64_t passes = 0;
    uint64_t frames = 0;
};
std::vector<LoopCounts> ReadLoopLog(const std::filesystem::path& path);
// The last complete line; none before the first pass.
std::optional<LoopCounts> LastLoopCounts(const std::filesystem::path& path);

std::string ReadFile(const std::filesystem::path& path);
// Writes `bytes` to `path`, making its parent directories.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The start button's place in the window, from the patcher document's style sheet.
inline constexpr Rect kStartButton{683, 432, 339, 125};
// The progress bar's track and the status line (the first of the patch texts).
inline constexpr Rect kProgressBar{30, 532, 581, 8};
inline constexpr Rect kStatusLine{36, 442, 570, 26};

// Tells from a screenshot of the window whether the start button shows its enabled image: its mean
// colour is nearer the enabled image's than the disabled one's. The two images come from the
// embedded tree, written once as files under `work` for imagemagick.
class StartButtonCheck
{
public:
    explicit StartButtonCheck(std::filesystem::path workDir) : work(std::move(workDir)) {}
    bool LooksEnabled(const std::filesystem::path& screenshot);

private:
    std::optional<std::array<double, 3>> EmbeddedImageColour(const std::string& path);

    std::filesystem::path work;
    std::optional<std::array<double, 3>> enabled, disabled;
};

// The command line of the process that shows `window` (a message box's dialog program), its words
// joined by newlines.
std::string WindowCommandLine(unsigned long window);

// Answers a message box with Return, as a player does.
void DismissDialog(unsigned long window);

} // namespace e2e
