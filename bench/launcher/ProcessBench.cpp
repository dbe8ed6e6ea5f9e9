// The launcher process seen from outside, beside launcher_empty_loop (the same window, renderer
// and paced loop with an empty document) started the same way in the same run: time from process
// start to the mapped window and to the first frame on the display, CPU per second while the
// finished screen sits idle (beside a sleeping process over the same seconds), and peak resident
// memory, beside the sizes of the embedded data.
//
// Each round serves a small game from nginx on the launcher's compiled-in loopback port and starts
// the launcher in a fresh installation directory, so the run holds a whole update. Then, with the
// server slowed down, the download itself: CPU per second and the frames drawn beside the distinct
// pictures the window showed. With --reference, another launcher binary (an older build) is
// measured beside it in the same rounds. Needs an X display (scripts/with-xvfb.sh), nginx and
// imagemagick, as the end-to-end tests do.

#include "LauncherHarness.h"
#include "PrivatePids.h"
#include "resources/embedded/EmbeddedFileTable.h"
#include "resources/embedded/EmbeddedFilesystem.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{

// The launcher window's size in pixels; ShowsContent's strips and RunDownload's whole-window grabs
// both assume a window of exactly this size.
constexpr int kWidth = 1034;
constexpr int kHeight = 571;
using e2e::ReadFile;
using e2e::WriteFile;

// Keeps fractions of a millisecond, e.g. 1500 microseconds gives 1.5.
double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// ---- /proc ---------------------------------------------------------------------------------

// utime + stime of a process (all its threads, ended ones included) or of one task, in seconds.
double CpuSeconds(const fs::path& statFile)
{
    // Field 2 of /proc/<pid>/stat is the command name in parentheses, which may itself hold spaces
    // or ')', so parsing starts after the last ')' instead of splitting the whole line.
    const std::string stat = ReadFile(statFile);
    const std::size_t close = stat.rfind(')');
    // An empty or cut-short read, e.g. of a process that has already ended, counts as no CPU time.
    if (close == std::string::npos)
        return 0.0;
    // Skipping ") " leaves the stream at field 3, the state, which is why the counter below starts
    // at 3.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 14 and 15 are utime and stime in clock ticks; if the line runs out first, the loop
    // stops and the missing values stay 0.
    for (int k = 3; k <= 15 && fields >> field; ++k) // field 3 is the state
    {
        if (k == 14)
            utime = std::stoull(field);
        if (k == 15)
            stime = std::stoull(field);
    }
    // Ticks to seconds: with _SC_CLK_TCK at 100, utime 250 and stime 50 give 3.0 s, so one reading
    // is only as fine as one tick.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A kB line of /proc/<pid>/status, e.g. "VmHWM".
long StatusKiB(pid_t pid, const std::string& key)
{
    // A line reads like "VmHWM:   12345 kB"; matching the key plus its colon at position 0 picks
    // that exact key, and atol skips the spaces and stops at " kB", giving 12345.
    std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::atol(line.c_str() + key.size() + 1);
    // Used when the key is absent or the file could not be read, e.g. after the process ended.
    return -1;
}

// CPU seconds of each live thread and its group name: "main" for the first thread, "unnamed" for
// threads that kept the process's name, otherwise the thread's name with trailing digits replaced
// by "N" (llvmpipe-0, llvmpipe-1: llvmpipe-N).
struct ThreadTimes
{
    // Keyed by thread id so that two readings can be matched thread by thread; the pair holds the
    // group name and the CPU seconds used so far.
    std::map<pid_t, std::pair<std::string, double>> byTid;
};

// Reads every task directory of the process once, so two calls around a wait give each thread's
// CPU over that wait.
ThreadTimes ReadThreads(pid_t pid)
{
    ThreadTimes out;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    // comm ends in a newline, stripped so it compares equal to the threads' own comm.
    std::string mainName = ReadFile("/proc/" + std::to_string(pid) + "/comm");
    while (!mainName.empty() && mainName.back() == '\n')
        mainName.pop_back();
    // The error_code form makes a process that has gone away yield an empty result instead of
    // throwing.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(tasks, ec))
    {
        // Task directory names are the thread ids.
        const pid_t tid = std::atoi(entry.path().filename().c_str());
        std::string name = ReadFile(entry.path() / "comm");
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        // The thread whose id equals the pid is the one that started the process.
        if (tid == pid)
            name = "main";
        else if (name == mainName)
            name = "unnamed";
        else if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
        {
            // "llvmpipe-12" loses "12" and becomes "llvmpipe-N"; a name made only of digits
            // becomes "N".
            while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
                name.pop_back();
            name += "N";
        }
        // CPU per thread comes from the task's own stat file, in the same format as the process's.
        out.byTid[tid] = {name, CpuSeconds(entry.path() / "stat")};
    }
    return out;
}

// The X server's pid, from the lock file of $DISPLAY; -1 when unknown.
pid_t XServerPid()
{
    // Only local displays of the form ":N" are handled; atoi stops at a '.', so ":99.0" gives 99
    // and the lock file /tmp/.X99-lock, whose text is the server pid, possibly after spaces that
    // atoi skips.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] != ':')
        return -1;
    const int number = std::atoi(display + 1);
    const int pid = std::atoi(ReadFile("/tmp/.X" + std::to_string(number) + "-lock").c_str());
    // A missing or unparsable lock file gives -1, and RunOne then reports the X server's CPU as 0.
    return pid > 0 ? pid : -1;
}

// ---- the display -----------------------------------------------------------------------------

int IgnoreErrors(Display*, XErrorEvent*)
{
    // Installed as the Xlib error handler so that a failed request, such as XGetImage on a window
    // not yet viewable, makes the call return null rather than letting Xlib's default handler end
    // the bench.
    return 0;
}

// Whether the window shows anything but black along its middle row and column: before the first
// frame a new window's content is black; the launcher's first frame paints the whole window, the
// empty loop's a mark at the centre.
bool ShowsContent(Display* x, unsigned long window)
{
    // Two one-pixel strips: the middle row {0, 285, 1034, 1} and the middle column {517, 0, 1,
    // 571}; the empty loop's 4-pixel mark at x 515..518, y 283..286 lies on both.
    for (const e2e::Rect& strip :
         {e2e::Rect{0, kHeight / 2, kWidth, 1}, e2e::Rect{kWidth / 2, 0, 1, kHeight}})
    {
        XImage* image = XGetImage(x, window, strip.x, strip.y, static_cast<unsigned>(strip.width),
                                  static_cast<unsigned>(strip.height), AllPlanes, ZPixmap);
        // A grab that failed, e.g. before the window can be read, counts as not yet showing
        // content.
        if (image == nullptr)
            return false;
        bool lit = false;
        for (int py = 0; py < strip.height && !lit; ++py)
            for (int px = 0; px < strip.width && !lit; ++px)
                lit = (XGetPixel(image, px, py) & 0xffffffUL) != 0;
        // The image is freed before the early return so no strip leaks.
        XDestroyImage(image);
        if (lit)
            return true;
    }
    return false;
}

// ---- one process -----------------------------------------------------------------------------

struct Figures
{
    // False when the run failed; the other figures of such a run are not used.
    bool ok = false;
    // Milliseconds from just before the process was started; finishedMs stays 0 for the empty
    // loop.
    double mappedMs = 0, firstFrameMs = 0, finishedMs = 0;
    // CPU seconds per wall second over the idle window; the X server's is 0 when its pid is
    // unknown.
    double cpuPerSecond = 0, xServerCpuPerSecond = 0;
    double sleeperCpuPerSecond = 0; // the bench's sleeping process over the same idle seconds
    double framesPerSecond = -1, passesPerSecond = -1; // from the pass log; -1 without one
    // Read from /proc/<pid>/status just before the close request.
    long hwmKiB = 0, rssAnonKiB = 0, rssFileKiB = 0;
    // Keyed by group name: the number of threads in the group and their summed CPU seconds per
    // second.
    std::map<std::string, std::pair<int, double>> threads; // group: count, CPU per second
    // Stays -1 when the process did not exit within 20 s of the close request.
    int exitCode = -1;
};

// One launcher run while it downloads, over a window of the download.
struct DownloadFigures
{
    bool ok = false;
    double seconds = 0, cpuPerSecond = 0;
    long frames = -1, passes = -1; // from the pass log; -1 without one
    // Counts a grab whose pixels differ from the grab before, plus the first grab.
    int pictures = 0;              // distinct window contents seen in a row, the first included
    // Grabs that returned an image; failed grabs are not counted.
    int grabs = 0;
};

// Defaults, each replaceable by a command-line flag in main.
struct Options
{
    int rounds = 3;
    // The idle window in seconds over which CPU, threads and pass-log rates are measured.
    double idleSeconds = 10.0;
    // Wait after the first frame (or finished screen) before the idle window, so start-up work is
    // not counted as idle.
    double settleSeconds = 2.0;
    // Size of the big file data/pack01.pak in MiB.
    int gameMiB = 24;
    std::string reference; // another launcher binary measured beside this one
    int downloadRounds = 3;
    // Passed to the server as its rate limit; main keeps it at least 1 because 0 in Serve means no
    // limit.
    int downloadKiB = 6144; // the server's rate while downloading, per connection
    // Length in seconds of the window of back-to-back grabs in RunDownload.
    double downloadWindow = 2.0;
};

// Frames and passes per second between two lines of a pass log.
std::pair<double, double> LoopRates(const e2e::LoopCounts& from, const e2e::LoopCounts& to)
{
    const double seconds = static_cast<double>(to.steadyNs - from.steadyNs) / 1e9;
    // Two readings of the same log line give zero seconds; the rates are then 0 instead of a
    // division by zero.
    if (seconds <= 0)
        return {0.0, 0.0};
    return {static_cast<double>(to.frames - from.frames) / seconds,
            static_cast<double>(to.passes - from.passes) / seconds};
}

// Holds the state the runs share: one X connection for pixel reads, the game server, the sleeping
// reference process and the work directory; Ready must be checked and Serve called before RunOne
// or RunDownload, which reads the file list Serve builds.
class Bench
{
public:
    explicit Bench(const Options& o) : options(o)
    {
        // A plain Xlib connection for reading pixels; finding and closing windows goes through the
        // e2e::Display member.
        x = XOpenDisplay(nullptr);
        XSetErrorHandler(IgnoreErrors);
        xServer = XServerPid();
        // Emptied at start so no installation, log or stderr file of an earlier run is read as
        // this run's.
        fs::remove_all(work);
        fs::create_directories(work);
        // Started once and left running for the bench's whole life, so each idle window can read
        // its CPU over the same seconds.
        sleeper = std::make_unique<e2e::Process>(std::vector<std::string>{"/bin/sleep", "infinity"}, work);
    }

    ~Bench()
    {
        if (x != nullptr)
            XCloseDisplay(x);
    }

    // False without a display for either connection.
    bool Ready() const { return x != nullptr && display.Open(); }

    // The game on the server: version, patch list, empty delete list, the files; rateLimitKiB > 0
    // slows every answer down to that many KiB per second.
    void Serve(int rateLimitKiB = 0)
    {
        const fs::path root = work / "server";
        // Later calls reuse the files already written and only restart the server with a new rate;
        // the old server is reset before the new one is made so both never hold the port at once.
        if (!files.empty())
        {
            server.reset();
            server = std::make_unique<e2e::StaticServer>(root, RUNEVA_BENCH_PORT, rateLimitKiB);
            return;
        }
        // Fixed seed 7: every run serves the same bytes, so the patch list hashes stay the same.
        std::mt19937_64 generator(7);
        auto bytes = [&](std::size_t size)
        {
            std::string out(size, '\0');
            // Eight bytes per draw, the last piece cut to what is left: a size of 10 takes 8
            // bytes, then 2.
            for (std::size_t k = 0; k < size; k += 8)
            {
                const uint64_t v = generator();
                std::memcpy(out.data() + k, &v, std::min<std::size_t>(8, size - k));
            }
            return out;
        };
        // Order matters: RunDownload watches files.front(), the big pack.
        files = {
            {"data/pack01.pak", bytes(static_cast<std::size_t>(options.gameMiB) << 20)},
            {"data/pack01.idx", bytes(256u << 10)},
            {"bin/client.dat", bytes(3u << 20)},
            {"readme.txt", "Welcome to the Runeva demo.\n"},
        };
        std::string list;
        for (const auto& [name, data] : files)
        {
            WriteFile(root / RUNEVA_BENCH_FILES_PATH / name, data);
            // One patch-list line per file: name;size;XXH64 of the data with seed 0 in decimal.
            list += name + ";" + std::to_string(data.size()) + ";" +
                    std::to_string(XXH64(data.data(), data.size(), 0)) + "\n";
            // The total printed in main's header line.
            gameBytes += data.size();
        }
        WriteFile(root / RUNEVA_BENCH_VERSION_PATH, "1\n");
        WriteFile(root / RUNEVA_BENCH_PATCHLIST_PATH, list);
        // The delete list is served empty, so the update removes nothing.
        WriteFile(root / RUNEVA_BENCH_DELETELIST_PATH, "");
        server = std::make_unique<e2e::StaticServer>(root, RUNEVA_BENCH_PORT, rateLimitKiB);
    }

    // `logged`: the process writes its pass log (RUNEVA_FRAME_LOG), read for frames and passes.
    Figures RunOne(const std::string& binary, const std::string& title, bool launcher, int round,
                   bool logged = false)
    {
        // Measures one process from start to close; returns with ok false and a message on stderr
        // at the first step that times out or fails.
        Figures f;
        // A fresh, empty installation directory per round, so every launcher run does a full
        // update.
        const fs::path install = work / ("install-" + std::to_string(round));
        fs::remove_all(install);
        fs::create_directories(install);
        // Named by kind and round, so the launcher and empty loop of the same round keep separate
        // files.
        const fs::path errors =
            work / ((launcher ? "launcher-" : "floor-") + std::to_string(round) + ".stderr");
        const fs::path log = work / ("loop-" + std::to_string(round) + ".log");

        // Taken just before the process is spawned, so mappedMs and firstFrameMs include the spawn
        // itself.
        const Clock::time_point start = Clock::now();
        e2e::Process process(
            {binary}, install,
            logged ? std::optional(e2e::EnvironmentWith({"RUNEVA_FRAME_LOG=" + log.string()})) : std::nullopt,
            errors);

        std::optional<unsigned long> window;
        // Polls every millisecond for up to 30 s, stopping early when the process ends.
        while (!(window = display.FindWindow(title, 0ms)) && Clock::now() - start < 30s && process.Running())
            std::this_thread::sleep_for(1ms);
        if (!window)
            return Fail(f, title + ": no window (stderr in " + errors.string() + ")");
        f.mappedMs = Ms(Clock::now() - start);

        // The 30 s limit counts from process start, so time spent waiting for the window is part
        // of it.
        while (!ShowsContent(x, *window) && Clock::now() - start < 30s)
            std::this_thread::sleep_for(1ms);
        f.firstFrameMs = Ms(Clock::now() - start);
        if (Clock::now() - start >= 30s)
            return Fail(f, title + ": the window stayed black");

        // Only the launcher has a finished screen: screenshots are taken until the start button
        // looks enabled, for up to 180 s.
        if (launcher)
        {
            const fs::path shot = work / "finished.png";
            if (!e2e::WaitFor(
                    [&] { return e2e::Screenshot(*window, shot) && startButton.LooksEnabled(shot); }, 180s))
                return Fail(f, "the launcher did not reach the finished screen (stderr in " +
                                   errors.string() + ")");
            f.finishedMs = Ms(Clock::now() - start);
        }

        // Settling first keeps the tail of start-up out of the idle figures.
        std::this_thread::sleep_for(std::chrono::duration<double>(options.settleSeconds));
        const pid_t pid = process.Pid();
        const fs::path stat = "/proc/" + std::to_string(pid) + "/stat";
        const fs::path xStat = "/proc/" + std::to_string(xServer) + "/stat";
        const fs::path sleeperStat = "/proc/" + std::to_string(sleeper->Pid()) + "/stat";
        // The before readings are taken back to back, then the after readings after the sleep, so
        // every figure covers about the same seconds.
        const ThreadTimes threadsBefore = ReadThreads(pid);
        const std::optional<e2e::LoopCounts> loopBefore = logged ? e2e::LastLoopCounts(log) : std::nullopt;
        const double cpuBefore = CpuSeconds(stat);
        const double xBefore = xServer > 0 ? CpuSeconds(xStat) : 0.0;
        const double sleeperBefore = CpuSeconds(sleeperStat);
        const Clock::time_point from = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(options.idleSeconds));
        const double cpuAfter = CpuSeconds(stat);
        const double xAfter = xServer > 0 ? CpuSeconds(xStat) : 0.0;
        const double sleeperAfter = CpuSeconds(sleeperStat);
        const ThreadTimes threadsAfter = ReadThreads(pid);
        const std::optional<e2e::LoopCounts> loopAfter = logged ? e2e::LastLoopCounts(log) : std::nullopt;
        // The measured span rather than idleSeconds, since the sleep may run long and the readings
        // take time.
        const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
        // A process that ended would read as zero CPU, so the round fails instead.
        if (!process.Running())
            return Fail(f, title + ": the process ended while idle");
        // Rates only when the pass log exists and both reads found a line; otherwise they stay -1.
        if (loopBefore && loopAfter)
            std::tie(f.framesPerSecond, f.passesPerSecond) = LoopRates(*loopBefore, *loopAfter);
        f.cpuPerSecond = (cpuAfter - cpuBefore) / seconds;
        f.xServerCpuPerSecond = (xAfter - xBefore) / seconds;
        f.sleeperCpuPerSecond = (sleeperAfter - sleeperBefore) / seconds;
        // Threads born during the window count from zero; threads that ended during it are absent
        // from threadsAfter and so from the groups, though their time is still in the process's
        // cpuPerSecond.
        for (const auto& [tid, after] : threadsAfter.byTid)
        {
            const auto before = threadsBefore.byTid.find(tid);
            // The group is created on first use.
            auto& group = f.threads[after.first];
            group.first += 1;
            group.second +=
                (after.second - (before != threadsBefore.byTid.end() ? before->second.second : 0.0)) /
                seconds;
        }

        // The shutdown that follows only frees: the peak so far is the run's.
        f.hwmKiB = StatusKiB(pid, "VmHWM");
        // Resident anonymous and file-backed memory at the end of the idle window.
        f.rssAnonKiB = StatusKiB(pid, "RssAnon");
        f.rssFileKiB = StatusKiB(pid, "RssFile");

        // Asks the window to close, then waits up to 20 s for the exit status.
        display.RequestClose(*window);
        const auto code = process.WaitExit(20s);
        f.exitCode = code ? *code : -1;
        // A process still running only brings a warning; the round still counts.
        if (!code)
            std::fprintf(stderr, "%s: still running 20 s after the close request\n", title.c_str());
        f.ok = true;
        return f;
    }

    // The launcher while it downloads the game from the slowed-down server: from 0.3 s after the
    // first bytes of the big file arrived, for the download window, its CPU per second, the frames
    // it drew (from its pass log, when `logged`) and the distinct pictures its window showed
    // (whole-window grabs back to back, a new picture whenever the pixels differ from the last).
    DownloadFigures RunDownload(const std::string& binary, int round, bool logged)
    {
        // Fails with ok false when no window appears in 30 s or the big file does not start to
        // arrive in 60 s.
        DownloadFigures f;
        const fs::path install = work / ("download-" + std::to_string(round));
        fs::remove_all(install);
        fs::create_directories(install);
        const fs::path errors = work / ("download-" + std::to_string(round) + ".stderr");
        const fs::path log = work / ("download-loop-" + std::to_string(round) + ".log");
        // The big file's path inside the installation, from Serve putting it first.
        const fs::path big = install / files.front().first;
        const std::size_t bigSize = files.front().second.size();
        e2e::Process process(
            {binary}, install,
            logged ? std::optional(e2e::EnvironmentWith({"RUNEVA_FRAME_LOG=" + log.string()})) : std::nullopt,
            errors);
        // Waits up to 30 s for the launcher's window.
        const std::optional<unsigned long> window = display.FindWindow("Runeva Patcher", 30s);
        if (!window)
        {
            // ok stays false, and main stops the bench.
            Fail("download: no window");
            return f;
        }
        std::error_code ec;
        // On error file_size returns the largest uintmax_t, which is above 0, so the !ec test is
        // what rules out a file that does not exist yet.
        if (!e2e::WaitFor([&] { return fs::file_size(big, ec) > 0 && !ec; }, 60s))
        {
            Fail("download: the big file did not start to arrive");
            return f;
        }
        // Skips the first 300 ms of the download so that its start stays out of the window.
        std::this_thread::sleep_for(300ms);

        const fs::path stat = "/proc/" + std::to_string(process.Pid()) + "/stat";
        const std::optional<e2e::LoopCounts> loopBefore = logged ? e2e::LastLoopCounts(log) : std::nullopt;
        const double cpuBefore = CpuSeconds(stat);
        const Clock::time_point from = Clock::now();
        // Hash of the previous grab, compared with each new one.
        uint64_t last = 0;
        // Grabs back to back with no sleep for downloadWindow seconds; the grabs themselves load
        // the X server while the launcher is measured.
        while (Clock::now() - from < std::chrono::duration<double>(options.downloadWindow))
        {
            XImage* image = XGetImage(x, *window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
            // A failed grab is retried without being counted.
            if (image == nullptr)
                continue;
            const uint64_t hash =
                XXH64(image->data, static_cast<std::size_t>(image->bytes_per_line) * kHeight, 0);
            XDestroyImage(image);
            ++f.grabs;
            // The first grab always counts; after it, only a change from the grab before, so
            // pictures A, A, B, A count 3.
            if (f.grabs == 1 || hash != last)
                ++f.pictures;
            last = hash;
        }
        const double cpuAfter = CpuSeconds(stat);
        const std::optional<e2e::LoopCounts> loopAfter = logged ? e2e::LastLoopCounts(log) : std::nullopt;
        f.seconds = std::chrono::duration<double>(Clock::now() - from).count();
        f.cpuPerSecond = (cpuAfter - cpuBefore) / f.seconds;
        if (loopBefore && loopAfter)
        {
            // Frames and passes between the two pass-log readings.
            f.frames = static_cast<long>(loopAfter->frames - loopBefore->frames);
            f.passes = static_cast<long>(loopAfter->passes - loopBefore->passes);
        }
        // A big file already complete means part of the window saw no download; the round is kept
        // and a warning suggests a lower rate.
        if (fs::file_size(big, ec) >= bigSize)
            std::fprintf(stderr,
                         "download round %d: the big file was complete before the window ended; "
                         "slow the server down (--download-kib)\n",
                         round + 1);

        display.RequestClose(*window);
        // The exit status is not used here.
        process.WaitExit(20s);
        f.ok = true;
        return f;
    }

    // Set by the first Serve call from the sizes of the files written.
    uint64_t gameBytes = 0;

private:
    // Used by RunDownload, whose figures keep ok false.
    void Fail(const std::string& why) { std::fprintf(stderr, "%s\n", why.c_str()); }

    // Prints the reason, marks the figures failed and returns them so RunOne can end with a single
    // return.
    Figures Fail(Figures& f, const std::string& why)
    {
        std::fprintf(stderr, "%s\n", why.c_str());
        f.ok = false;
        return f;
    }

    // Copied in, so the caller's Options may go away.
    Options options;
    Display* x = nullptr;
    e2e::Display display;
    pid_t xServer = -1;
    // Declared before startButton, which is built from it; members are initialised in declaration
    // order, so this order must stay.
    fs::path work = RUNEVA_BENCH_WORK_DIR;
    e2e::StartButtonCheck startButton{work};
    std::unique_ptr<e2e::StaticServer> server;
    // Runs only sleep, so its CPU shows what the tick counting reads for a process doing nothing.
    std::unique_ptr<e2e::Process> sleeper; // the idle figures' zero: a process that only sleeps
    // Name and contents of each served file, the big file first.
    std::vector<std::pair<std::string, std::string>> files; // the big file first
};

// ---- report ----------------------------------------------------------------------------------

template <typename Run, typename Get> double Median(const std::vector<Run>& runs, Get get)
{
    // Collects the chosen figure of each run.
    std::vector<double> values;
    for (const Run& r : runs)
        values.push_back(get(r));
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // The middle value for an odd count; for an even count the mean of the two middle values, e.g.
    // {1, 3, 4, 10} gives 3.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// A ratio of two CPU figures; "-" when the peer's is below what the clock ticks can tell.
std::string CpuRatio(double ours, double peer)
{
    // Below 0.0005 s per second the clock ticks cannot tell the peer's figure from zero, so no
    // ratio is shown.
    if (peer < 0.0005)
        return "-";
    char text[32];
    // E.g. 0.012 over 0.004 prints "3.00x".
    std::snprintf(text, sizeof text, "%.2fx", ours / peer);
    return text;
}

// Formats the thread groups highest CPU first, e.g. "main 0.004, llvmpipe-N x8 0.001".
std::string Threads(const Figures& f)
{
    std::vector<std::pair<double, std::string>> groups;
    for (const auto& [name, group] : f.threads)
    {
        char text[96];
        // The count is shown only for groups with more than one thread.
        if (group.first > 1)
            std::snprintf(text, sizeof text, "%s x%d %.3f", name.c_str(), group.first, group.second);
        else
            std::snprintf(text, sizeof text, "%s %.3f", name.c_str(), group.second);
        groups.emplace_back(group.second, text);
    }
    // Sorting through reverse iterators gives descending CPU; equal CPU falls back to the text,
    // also descending.
    std::sort(groups.rbegin(), groups.rend());
    std::string out;
    for (const auto& g : groups)
        out += (out.empty() ? "" : ", ") + g.second;
    return out;
}

// Prints the embedded tree's sizes by kind and returns its total bytes.
uint64_t ReportEmbedded()
{
    // Per group: number of files and total bytes.
    std::map<std::string, std::pair<int, uint64_t>> groups;
    uint64_t total = 0;
    for (std::size_t k = 0; k < g_embeddedFileCount; ++k)
    {
        const std::string path = g_embeddedFileTable[k].path;
        // Each table entry holds begin and end pointers; their difference is the file's size.
        const uint64_t size =
            static_cast<uint64_t>(g_embeddedFileTable[k].end - g_embeddedFileTable[k].begin);
        // The first matching prefix decides the group; any other path is counted as documents and
        // texts.
        const std::string group = path.rfind("assets/fonts/", 0) == 0   ? "fonts"
                                  : path.rfind("assets/img/", 0) == 0   ? "images"
                                  : path.rfind("assets/icon/", 0) == 0  ? "icons"
                                  : path.rfind("sprite_atlas/", 0) == 0 ? "atlas"
                                                                        : "documents and texts";
        groups[group].first += 1;
        groups[group].second += size;
        total += size;
    }
    std::printf("embedded data: %zu files, %.0f KiB:", g_embeddedFileCount,
                static_cast<double>(total) / 1024.0);
    for (const auto& [name, group] : groups)
        std::printf(" %s %.0f KiB (%d),", name.c_str(), static_cast<double>(group.second) / 1024.0,
                    group.first);
    std::error_code ec;
    // The launcher binary's size is printed as 0 when it cannot be read.
    const auto binary = fs::file_size(RUNEVA_LAUNCHER_BINARY, ec);
    std::printf(" launcher binary %.0f KiB\n", ec ? 0.0 : static_cast<double>(binary) / 1024.0);
    return total;
}

int Usage()
{
    std::fprintf(
        stderr,
        "usage: launcher_process_bench [--rounds N] [--idle SECONDS] [--settle SECONDS] [--game-mib M]\n"
        "                              [--reference LAUNCHER] [--download-rounds N] [--download-kib K]\n"
        "                              [--download-window SECONDS]\n");
    // Exit status 2 for bad arguments.
    return 2;
}

} // namespace

// RunInOwnPidNamespace replaces this process on success, so everything below runs as process 1 of
// a private PID namespace.
int main(int argc, char** argv)
{
    // The launcher's file check stops this user's game clients; it may only reach the ones the
    // bench starts.
    if (!bench::RunInOwnPidNamespace(argv, RUNEVA_PRIVATE_PIDS_SCRIPT))
    {
        // On failure the bench does not run at all, rather than letting the launcher reach clients
        // outside the bench.
        std::fprintf(stderr, "no PID namespace of its own here: the launcher would stop this user's game "
                             "clients, so the bench does not run\n");
        // 77, the status many test runners read as a skipped test.
        return 77;
    }
    Options options;
    // Flags come in flag-value pairs; a flag with no value after it, or an unknown flag, prints
    // the usage.
    for (int k = 1; k < argc; ++k)
    {
        const std::string arg = argv[k];
        if (k + 1 >= argc)
            return Usage();
        const char* value = argv[++k];
        // Clamped: a non-number gives 0 from atoi, which becomes 1 round.
        if (arg == "--rounds")
            options.rounds = std::max(1, std::atoi(value));
        else if (arg == "--idle")
            options.idleSeconds = std::atof(value);
        else if (arg == "--settle")
            options.settleSeconds = std::atof(value);
        else if (arg == "--game-mib")
            options.gameMiB = std::max(0, std::atoi(value));
        else if (arg == "--reference")
            options.reference = value;
        else if (arg == "--download-rounds")
            options.downloadRounds = std::max(0, std::atoi(value));
        else if (arg == "--download-kib")
            options.downloadKiB = std::max(1, std::atoi(value));
        else if (arg == "--download-window")
            options.downloadWindow = std::atof(value);
        else
            return Usage();
    }

    // Clears the work directory and starts the sleeper before any check below.
    Bench bench(options);
    if (!bench.Ready())
    {
        std::fprintf(stderr, "no X display: run under scripts/with-xvfb.sh\n");
        return 1;
    }
    // The launcher's server port is compiled in, so another listener there would answer in place
    // of the bench's server.
    if (e2e::IsListening(RUNEVA_BENCH_PORT))
    {
        std::fprintf(stderr, "something already listens on 127.0.0.1:%d, the launcher's server port\n",
                     RUNEVA_BENCH_PORT);
        return 1;
    }
    // The first call writes the game and starts the server at full speed.
    bench.Serve();
    std::printf(
        "%d rounds; each: a fresh installation, a full update of %.1f MiB, %.0f s settled, %.0f s idle\n",
        options.rounds, static_cast<double>(bench.gameBytes) / 1048576.0, options.settleSeconds,
        options.idleSeconds);

    // The two programs take turns, so that other load on the machine falls on both alike.
    std::vector<Figures> launcher, emptyLoop, reference;
    // Per round: launcher, then the reference if any, then the empty loop, so load from elsewhere
    // falls on all alike.
    for (int round = 0; round < options.rounds; ++round)
    {
        // Both the launcher and the empty loop write a pass log; the last argument asks for it.
        Figures l = bench.RunOne(RUNEVA_LAUNCHER_BINARY, "Runeva Patcher", true, round, true);
        Figures e = bench.RunOne(RUNEVA_EMPTY_LOOP_BINARY, "Runeva Floor", false, round, true);
        // Any failed run ends the bench with status 1, with no summary.
        if (!l.ok || !e.ok)
            return 1;
        std::printf(
            "round %d  launcher:   window %.0f ms, first frame %.0f ms, finished %.0f ms, idle %.3f CPU s/s "
            "(X server %.3f), %.2f frames/s in %.1f passes/s, VmHWM %ld KiB, exit %d\n",
            round + 1, l.mappedMs, l.firstFrameMs, l.finishedMs, l.cpuPerSecond, l.xServerCpuPerSecond,
            l.framesPerSecond, l.passesPerSecond, l.hwmKiB, l.exitCode);
        std::printf("           threads:    %s\n", Threads(l).c_str());
        if (!options.reference.empty())
        {
            // Run without a pass log, so its frame figures stay -1 and are not printed.
            Figures r = bench.RunOne(options.reference, "Runeva Patcher", true, round);
            if (!r.ok)
                return 1;
            std::printf(
                "round %d  reference:  window %.0f ms, first frame %.0f ms, finished %.0f ms, idle %.3f "
                "CPU s/s (X server %.3f), VmHWM %ld KiB, exit %d\n",
                round + 1, r.mappedMs, r.firstFrameMs, r.finishedMs, r.cpuPerSecond, r.xServerCpuPerSecond,
                r.hwmKiB, r.exitCode);
            reference.push_back(r);
        }
        std::printf(
            "round %d  empty loop: window %.0f ms, first frame %.0f ms, idle %.3f CPU s/s (X server %.3f), "
            "%.2f frames/s in %.1f passes/s, VmHWM %ld KiB, exit %d\n",
            round + 1, e.mappedMs, e.firstFrameMs, e.cpuPerSecond, e.xServerCpuPerSecond, e.framesPerSecond,
            e.passesPerSecond, e.hwmKiB, e.exitCode);
        std::printf("           threads:    %s\n", Threads(e).c_str());
        launcher.push_back(l);
        emptyLoop.push_back(e);
    }

    // Each summary figure is a median over the rounds, taken figure by figure.
    const double lFrame = Median(launcher, [](const Figures& f) { return f.firstFrameMs; });
    const double eFrame = Median(emptyLoop, [](const Figures& f) { return f.firstFrameMs; });
    const double lMapped = Median(launcher, [](const Figures& f) { return f.mappedMs; });
    const double eMapped = Median(emptyLoop, [](const Figures& f) { return f.mappedMs; });
    const double lIdle = Median(launcher, [](const Figures& f) { return f.cpuPerSecond; });
    const double eIdle = Median(emptyLoop, [](const Figures& f) { return f.cpuPerSecond; });
    // The sleeper was measured during both kinds of idle window; its median is over all of them.
    std::vector<Figures> both = launcher;
    both.insert(both.end(), emptyLoop.begin(), emptyLoop.end());
    const double sIdle = Median(both, [](const Figures& f) { return f.sleeperCpuPerSecond; });
    // The main group's CPU per second, or 0 when no thread was counted as main.
    auto mainThread = [](const Figures& f)
    {
        const auto group = f.threads.find("main");
        return group != f.threads.end() ? group->second.second : 0.0;
    };
    // The rest of the process's CPU, which includes threads that ended during the idle window.
    auto otherThreads = [&](const Figures& f) { return f.cpuPerSecond - mainThread(f); };
    const double lMain = Median(launcher, mainThread);
    const double eMain = Median(emptyLoop, mainThread);
    const double lOther = Median(launcher, otherThreads);
    const double eOther = Median(emptyLoop, otherThreads);
    const double lX = Median(launcher, [](const Figures& f) { return f.xServerCpuPerSecond; });
    const double eX = Median(emptyLoop, [](const Figures& f) { return f.xServerCpuPerSecond; });
    const double lHwm = Median(launcher, [](const Figures& f) { return static_cast<double>(f.hwmKiB); });
    const double eHwm = Median(emptyLoop, [](const Figures& f) { return static_cast<double>(f.hwmKiB); });
    const double lAnon = Median(launcher, [](const Figures& f) { return static_cast<double>(f.rssAnonKiB); });
    const double lFile = Median(launcher, [](const Figures& f) { return static_cast<double>(f.rssFileKiB); });
    const double eAnon =
        Median(emptyLoop, [](const Figures& f) { return static_cast<double>(f.rssAnonKiB); });
    const double eFile =
        Median(emptyLoop, [](const Figures& f) { return static_cast<double>(f.rssFileKiB); });

    // The ratios below divide launcher by empty loop.
    std::printf("\nmedians of %d rounds\n", options.rounds);
    std::printf("start-up to first frame      launcher %7.0f ms    empty loop %7.0f ms    ratio %.2fx\n",
                lFrame, eFrame, lFrame / eFrame);
    std::printf("start-up to mapped window    launcher %7.0f ms    empty loop %7.0f ms    ratio %.2fx\n",
                lMapped, eMapped, lMapped / eMapped);
    std::printf("idle CPU per second          launcher %7.3f s     empty loop %7.3f s     ratio %s "
                "(target <= 0.010 s)\n",
                lIdle, eIdle, CpuRatio(lIdle, eIdle).c_str());
    std::printf("  of it the main thread      launcher %7.3f s     empty loop %7.3f s     ratio %s\n", lMain,
                eMain, CpuRatio(lMain, eMain).c_str());
    std::printf("  other threads              launcher %7.3f s     empty loop %7.3f s     ratio %s\n", lOther,
                eOther, CpuRatio(lOther, eOther).c_str());
    std::printf("  a process that only sleeps          %7.3f s over the same seconds\n", sIdle);
    std::printf("X server CPU per second      launcher %7.3f s     empty loop %7.3f s     ratio %s\n", lX, eX,
                CpuRatio(lX, eX).c_str());
    std::printf("peak RSS (VmHWM)             launcher %7.0f KiB  empty loop %7.0f KiB  ratio %.2fx\n", lHwm,
                eHwm, lHwm / eHwm);
    std::printf("  idle RSS anon / file       launcher %.0f / %.0f KiB, empty loop %.0f / %.0f KiB\n", lAnon,
                lFile, eAnon, eFile);
    // Prints the embedded sizes line and returns the total bytes.
    const double embeddedKiB = static_cast<double>(ReportEmbedded()) / 1024.0;
    // The extra peak memory over the floor set against the embedded data, e.g. 20480 KiB over the
    // floor with 10240 KiB embedded gives 2.00x.
    std::printf("peak RSS above the floor     %7.0f KiB  embedded data %7.0f KiB  ratio %.2fx\n", lHwm - eHwm,
                embeddedKiB, (lHwm - eHwm) / embeddedKiB);
    const double lFps = Median(launcher, [](const Figures& f) { return f.framesPerSecond; });
    const double lPps = Median(launcher, [](const Figures& f) { return f.passesPerSecond; });
    const double eFps = Median(emptyLoop, [](const Figures& f) { return f.framesPerSecond; });
    const double ePps = Median(emptyLoop, [](const Figures& f) { return f.passesPerSecond; });
    std::printf(
        "idle frames (swaps) per second  launcher %.2f in %.1f passes/s, empty loop %.2f in %.1f passes/s\n",
        lFps, lPps, eFps, ePps);
    // Printed only when --reference was given.
    if (!reference.empty())
    {
        const double rIdle = Median(reference, [](const Figures& f) { return f.cpuPerSecond; });
        const double rHwm = Median(reference, [](const Figures& f) { return static_cast<double>(f.hwmKiB); });
        const double rFrame = Median(reference, [](const Figures& f) { return f.firstFrameMs; });
        std::printf(
            "reference launcher           first frame %.0f ms (this one %.2fx of it, %.2fx the empty loop), "
            "idle %.3f CPU s/s (this one %.3fx of it), VmHWM %.0f KiB\n",
            rFrame, lFrame / rFrame, rFrame / eFrame, rIdle, lIdle / rIdle, rHwm);
    }

    // With --download-rounds 0 the bench ends after the idle figures.
    if (options.downloadRounds == 0)
        return 0;
    // Restarts the server at the slowed rate; the files written before are reused.
    bench.Serve(options.downloadKiB);
    std::printf(
        "\nwhile downloading (server at %d KiB/s per request), %.1f s from 0.3 s after the first bytes\n",
        options.downloadKiB, options.downloadWindow);
    std::vector<DownloadFigures> downloads, referenceDownloads;
    // Each download round runs the launcher with a pass log, then the reference, if any, without
    // one.
    for (int round = 0; round < options.downloadRounds; ++round)
    {
        const DownloadFigures d = bench.RunDownload(RUNEVA_LAUNCHER_BINARY, round, true);
        if (!d.ok)
            return 1;
        std::printf(
            "round %d  launcher:   %.3f CPU s/s, %ld frames drawn in %ld passes, %d distinct pictures "
            "in %d grabs\n",
            round + 1, d.cpuPerSecond, d.frames, d.passes, d.pictures, d.grabs);
        downloads.push_back(d);
        if (!options.reference.empty())
        {
            const DownloadFigures r = bench.RunDownload(options.reference, round, false);
            if (!r.ok)
                return 1;
            std::printf("round %d  reference:  %.3f CPU s/s, %d distinct pictures in %d grabs\n", round + 1,
                        r.cpuPerSecond, r.pictures, r.grabs);
            referenceDownloads.push_back(r);
        }
    }
    // Median of CPU per second over the launcher's download rounds.
    const double dCpu = Median(downloads, [](const DownloadFigures& d) { return d.cpuPerSecond; });
    long frames = 0, pictures = 0;
    for (const DownloadFigures& d : downloads)
    {
        frames += d.frames;
        // Each round's first grab counts as a picture but was already there when the window began,
        // so 5 pictures add 4 new ones.
        pictures += d.pictures - 1; // the first picture was there before the window
    }
    // The reference figures are added to this line only when reference rounds ran.
    std::printf("download CPU per second      launcher %7.3f s", dCpu);
    if (!referenceDownloads.empty())
    {
        const double rCpu =
            Median(referenceDownloads, [](const DownloadFigures& d) { return d.cpuPerSecond; });
        std::printf("     reference %7.3f s     ratio %.2fx", rCpu, dCpu / rCpu);
    }
    // Summed over all rounds, not medians.
    std::printf("\nframes drawn while downloading %ld, new pictures seen %ld (all rounds)\n", frames,
                pictures);
    return 0;
}
