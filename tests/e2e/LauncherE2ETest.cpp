// The real launcher binary in a real window on the test's X display, against nginx on the
// launcher's compiled-in loopback address and a temporary installation directory.

#include "LauncherHarness.h"
#include "resources/embedded/EmbeddedFilesystem.h"
#include "update/TemporaryDownload.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <thread>
#include <xxhash.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace
{

constexpr int kWindowWidth = 1034;
constexpr int kWindowHeight = 571;

// Places inside the window, from the patcher document's style sheet.
using e2e::kStartButton;
using e2e::ReadFile;
using e2e::WriteFile;
constexpr int kCloseX = 1008, kCloseY = 22;
constexpr int kBackgroundX = 400, kBackgroundY = 200; // the artwork, away from every control

// Pixels of the progress bar's fill along the middle row of its track (the fill is blue, the track
// near black).
std::optional<std::size_t> BarFill(const fs::path& shot)
{
    const e2e::Rect row{e2e::kProgressBar.x, e2e::kProgressBar.y + e2e::kProgressBar.height / 2,
                        e2e::kProgressBar.width, 1};
    return e2e::CountPixels(shot, row, [](const auto& rgb) { return rgb[2] > 100 && rgb[2] > 2 * rgb[0]; });
}

// Pixels of the status line's gold text on the dark panel.
std::optional<std::size_t> StatusInk(const fs::path& shot)
{
    return e2e::CountPixels(shot, e2e::kStatusLine,
                            [](const auto& rgb) { return rgb[0] > 120 && rgb[0] > rgb[2] + 40; });
}

void WriteScript(const fs::path& path, const std::string& body)
{
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

std::string Bytes(std::size_t size, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(generator() & 0xff);
    return out;
}

struct GameFile
{
    std::string name;
    std::string bytes;
};

class LauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.Open()) << "no X display: run under scripts/with-xvfb.sh";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = fs::path(RUNEVA_E2E_WORK_DIR) / info->name();
        shots = fs::path(RUNEVA_E2E_SCREENSHOT_DIR);
        fs::remove_all(work);
        fs::create_directories(work);
        fs::create_directories(shots);
        startButton.emplace(work);
        serverRoot = work / "server";
        install = work / "install";
        fs::create_directories(serverRoot);
        fs::create_directories(install);
        // The demo game and self-updater leave a marker where they ran.
        WriteScript(install / "Runeva.exe", "echo started >> game-started.marker");
        WriteScript(install / "patchupdater.exe", "echo started > patchupdater-started.marker");
    }

    void TearDown() override
    {
        // Dialogs the launcher left open go with a close request; nothing lingers on the display.
        for (const char* caption : {"Error", "Update"})
            while (auto dialog = display.FindWindow(caption, 0ms))
            {
                display.RequestClose(*dialog);
                e2e::WaitFor([&] { return !display.FindWindow(caption, 0ms); }, 2s);
                if (display.FindWindow(caption, 0ms))
                    break;
            }
    }

    // The server's version, patch list and delete list for `files`, plus the files themselves.
    void Serve(const std::vector<GameFile>& files, const std::string& version = "1", int rateLimitKiB = 0)
    {
        WriteFile(serverRoot / RUNEVA_E2E_VERSION_PATH, version + "\n");
        std::string patchList;
        for (const GameFile& f : files)
        {
            WriteFile(serverRoot / RUNEVA_E2E_FILES_PATH / f.name, f.bytes);
            patchList += f.name + ";" + std::to_string(f.bytes.size()) + ";" +
                         std::to_string(XXH64(f.bytes.data(), f.bytes.size(), 0)) + "\n";
        }
        WriteFile(serverRoot / RUNEVA_E2E_PATCHLIST_PATH, patchList);
        WriteFile(serverRoot / RUNEVA_E2E_DELETELIST_PATH, "");
        server = std::make_unique<e2e::StaticServer>(serverRoot, RUNEVA_E2E_PORT, rateLimitKiB);
    }

    // `environment` entries ("NAME=value") are added to this process's environment.
    void StartLauncher(const std::vector<std::string>& environment = {})
    {
        launcher = std::make_unique<e2e::Process>(
            std::vector<std::string>{RUNEVA_LAUNCHER_BINARY}, install,
            environment.empty() ? std::nullopt : std::optional(e2e::EnvironmentWith(environment)));
        window = display.FindWindow("Runeva Patcher", 20s);
        ASSERT_TRUE(window.has_value()) << "the launcher window did not appear";
        geometry = *display.Geometry(*window);
    }

    bool FilesVerified(const std::vector<GameFile>& files)
    {
        for (const GameFile& f : files)
            if (!fs::exists(install / f.name) || ReadFile(install / f.name) != f.bytes)
                return false;
        return true;
    }

    void ClickAt(int x, int y)
    {
        e2e::Run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
        std::this_thread::sleep_for(100ms); // a frame to see the hover
        e2e::Run({"xdotool", "click", "1"});
    }

    void Shot(const std::string& name)
    {
        if (window)
            e2e::Screenshot(*window, shots / name);
    }

    // The command line of the dialog process behind a window, words joined by newlines.
    std::string DialogCommandLine(unsigned long dialog) { return e2e::WindowCommandLine(dialog); }

    // Up to date before the start: the update finishes at once and the start button is lit.
    void StartFinished(const std::string& shotName, const std::vector<std::string>& environment = {})
    {
        const std::vector<GameFile> files = {{"readme.txt", "Runeva demo\n"}};
        WriteFile(install / "readme.txt", files[0].bytes);
        Serve(files);
        StartLauncher(environment);
        ASSERT_TRUE(e2e::WaitFor(
            [&]
            {
                Shot(shotName);
                return startButton->LooksEnabled(shots / shotName);
            },
            20s));
    }

    void MoveTo(int x, int y)
    {
        e2e::Run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
    }

    // The window's pixels, or those of `crop`, as raw RGB bytes.
    std::string Pixels(const std::string& shotName, std::optional<e2e::Rect> crop = std::nullopt)
    {
        Shot(shotName);
        std::vector<std::string> argv{"convert", (shots / shotName).string()};
        if (crop)
            argv.insert(argv.end(), {"-crop",
                                     std::to_string(crop->width) + "x" + std::to_string(crop->height) + "+" +
                                         std::to_string(crop->x) + "+" + std::to_string(crop->y),
                                     "+repage"});
        argv.emplace_back("rgb:-");
        return e2e::Run(argv);
    }

    void Dismiss(unsigned long dialog) { e2e::DismissDialog(dialog); }

    e2e::Display display;
    fs::path work, shots, serverRoot, install;
    std::unique_ptr<e2e::StaticServer> server;
    std::unique_ptr<e2e::Process> launcher;
    std::optional<unsigned long> window;
    std::optional<e2e::StartButtonCheck> startButton;
    e2e::Rect geometry;
};

TEST_F(LauncherTest, FullUpdateThenStartAndClose)
{
    const std::vector<GameFile> files = {
        {"data/pack01.pak", Bytes(6u << 20, 1)},
        {"readme.txt", "Runeva demo\n"},
        {"bin/client.dat", Bytes(70000, 2)},
    };
    Serve(files, "1", 2048); // about three seconds of downloading
    StartLauncher();

    // The window: titled, as big as asked, centred on the work area (the whole screen here).
    const e2e::Rect screen = display.Screen();
    EXPECT_EQ(geometry.width, kWindowWidth);
    EXPECT_EQ(geometry.height, kWindowHeight);
    EXPECT_EQ(geometry.x, screen.width / 2 - kWindowWidth / 2);
    EXPECT_EQ(geometry.y, screen.height / 2 - kWindowHeight / 2);

    // While downloading: the file arrives beside its final name.
    const fs::path big = fs::path(install / "data/pack01.pak") += kTemporaryDownloadSuffix;
    EXPECT_TRUE(e2e::WaitFor([&] { return fs::exists(big) && fs::file_size(big) > 0; }, 20s));
    std::this_thread::sleep_for(300ms);
    Shot("full-update-downloading.png");
    EXPECT_FALSE(startButton->LooksEnabled(shots / "full-update-downloading.png"));
    // A status is shown and the bar is partly filled.
    const auto downloadingInk = StatusInk(shots / "full-update-downloading.png");
    const auto downloadingFill = BarFill(shots / "full-update-downloading.png");
    ASSERT_TRUE(downloadingInk && downloadingFill);
    EXPECT_GT(*downloadingInk, 50u) << "no status text while downloading";
    EXPECT_GT(*downloadingFill, 0u) << "the progress bar is empty while downloading";
    EXPECT_LT(*downloadingFill, e2e::kProgressBar.width * 9u / 10) << "the progress bar is full too early";

    // The end: every file verified, the start button lit.
    ASSERT_TRUE(e2e::WaitFor([&] { return FilesVerified(files); }, 60s)) << "the files did not arrive intact";
    EXPECT_TRUE(e2e::WaitFor(
        [&]
        {
            Shot("full-update-finished.png");
            return startButton->LooksEnabled(shots / "full-update-finished.png");
        },
        10s))
        << "the start button does not show its enabled image";
    // Another status than while downloading, and the bar full.
    const auto finishedInk = StatusInk(shots / "full-update-finished.png");
    const auto finishedFill = BarFill(shots / "full-update-finished.png");
    ASSERT_TRUE(finishedInk && finishedFill);
    EXPECT_GT(*finishedInk, 50u) << "no status text at the end";
    EXPECT_GT(std::max(*finishedInk, *downloadingInk), std::min(*finishedInk, *downloadingInk) * 6 / 5)
        << "the status line reads the same while downloading and at the end";
    EXPECT_GE(*finishedFill, e2e::kProgressBar.width * 19u / 20) << "the progress bar is not full at the end";

    // Start runs the game program of the working directory; the launcher stays.
    ClickAt(geometry.x + kStartButton.x + kStartButton.width / 2,
            geometry.y + kStartButton.y + kStartButton.height / 2);
    EXPECT_TRUE(e2e::WaitFor([&] { return fs::exists(install / "game-started.marker"); }, 10s));
    EXPECT_TRUE(launcher->Running());

    // Close ends the launcher normally.
    ClickAt(geometry.x + kCloseX, geometry.y + kCloseY);
    EXPECT_EQ(launcher->WaitExit(15s), std::optional<int>(0));
}

TEST_F(LauncherTest, ServerDownShowsTheNetworkErrorAndEnds)
{
    ASSERT_FALSE(e2e::IsListening(RUNEVA_E2E_PORT)) << "something else serves the launcher's port";
    StartLauncher();
    const auto dialog = display.FindWindow("Error", 30s);
    ASSERT_TRUE(dialog.has_value()) << "no error dialog";
    Shot("server-down.png");
    const std::string cmdline = DialogCommandLine(*dialog);
    EXPECT_NE(cmdline.find("Network error! Please check your internet connection!"), std::string::npos)
        << cmdline;
    EXPECT_NE(cmdline.find("Error"), std::string::npos) << cmdline;
    EXPECT_TRUE(launcher->Running()); // the box holds the launcher until it is dismissed

    Dismiss(*dialog);
    EXPECT_EQ(launcher->WaitExit(15s), std::optional<int>(0));
}

TEST_F(LauncherTest, AnotherVersionHandsOverToTheSelfUpdater)
{
    Serve({{"readme.txt", "x"}}, "2");
    StartLauncher();
    const auto dialog = display.FindWindow("Update", 30s);
    ASSERT_TRUE(dialog.has_value()) << "no update notice";
    EXPECT_NE(DialogCommandLine(*dialog).find("New version available! The patcher will update itself!"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(install / "patchupdater-started.marker")); // not before the notice is dismissed

    Dismiss(*dialog);
    EXPECT_EQ(launcher->WaitExit(15s), std::optional<int>(0));
    EXPECT_TRUE(e2e::WaitFor([&] { return fs::exists(install / "patchupdater-started.marker"); }, 10s));
    EXPECT_FALSE(fs::exists(install / "readme.txt")); // no update ran
}

TEST_F(LauncherTest, DragMovesTheWindowAndTheStartButtonShowsTheHand)
{
    // Already up to date: the update finishes at once and the start button is lit.
    const std::vector<GameFile> files = {{"readme.txt", "Runeva demo\n"}};
    WriteFile(install / "readme.txt", files[0].bytes);
    Serve(files);
    // The pointer starts off the window: a hand once shown stays until another cursor is named.
    e2e::Run({"xdotool", "mousemove", "--sync", "3", "3"});
    StartLauncher();
    ASSERT_TRUE(e2e::WaitFor(
        [&]
        {
            Shot("drag-finished.png");
            return startButton->LooksEnabled(shots / "drag-finished.png");
        },
        20s));

    const int fromX = geometry.x + kBackgroundX, fromY = geometry.y + kBackgroundY;
    e2e::Run({"xdotool", "mousemove", "--sync", std::to_string(fromX), std::to_string(fromY)});
    std::this_thread::sleep_for(150ms);
    e2e::Run({"xdotool", "mousedown", "1"});
    std::this_thread::sleep_for(150ms);
    // NOTE: GLFW reports no cursor move whose window-relative position equals the last one it
    // reported, and a window that follows the cursor keeps that position: so the steps differ.
    const int path[][2] = {{10, 5}, {30, 12}, {60, 25}, {100, 40}, {120, 50}};
    for (const auto& p : path)
    {
        e2e::Run(
            {"xdotool", "mousemove", "--sync", std::to_string(fromX + p[0]), std::to_string(fromY + p[1])});
        std::this_thread::sleep_for(100ms);
    }
    e2e::Run({"xdotool", "mouseup", "1"});
    EXPECT_TRUE(e2e::WaitFor(
        [&]
        {
            const auto now = display.Geometry(*window);
            return now && now->x == geometry.x + 120 && now->y == geometry.y + 50;
        },
        5s))
        << "the window did not follow the drag by (120, 50)";
    geometry = *display.Geometry(*window);

    // Over the lit start button the cursor changes; over the artwork it is the default one.
    // The pointer is already there after the drag (--sync would wait for a move that never comes).
    e2e::Run({"xdotool", "mousemove", std::to_string(geometry.x + kBackgroundX),
              std::to_string(geometry.y + kBackgroundY)});
    std::this_thread::sleep_for(300ms);
    const unsigned long plain = display.CursorSerial();
    e2e::Run({"xdotool", "mousemove", "--sync",
              std::to_string(geometry.x + kStartButton.x + kStartButton.width / 2),
              std::to_string(geometry.y + kStartButton.y + kStartButton.height / 2)});
    EXPECT_TRUE(e2e::WaitFor([&] { return display.CursorSerial() != plain; }, 3s))
        << "the cursor did not change to the hand";

    display.RequestClose(*window);
    EXPECT_EQ(launcher->WaitExit(15s), std::optional<int>(0));
}

// A press on the document or on a button, the pointer taken out of the window and the button
// released there: the drag has ended, and a pointer coming back with no button held leaves the
// window where it was.
TEST_F(LauncherTest, ADragEndsAtAReleaseOutsideTheWindow)
{
    MoveTo(3, 3);
    StartFinished("drag-outside-finished.png");
    const e2e::Rect start = geometry;
    const int outsideX = start.x + start.width + 150, outsideY = start.y + start.height / 2;

    const struct
    {
        const char* what;
        int x, y; // the press, inside the window
    } presses[] = {
        {"on the artwork", kBackgroundX, kBackgroundY},
        {"on the start button", kStartButton.x + kStartButton.width / 2,
         kStartButton.y + kStartButton.height / 2},
    };
    for (const auto& press : presses)
    {
        SCOPED_TRACE(press.what);
        const e2e::Rect before = *display.Geometry(*window);
        MoveTo(start.x + press.x, start.y + press.y);
        std::this_thread::sleep_for(150ms);
        e2e::Run({"xdotool", "mousedown", "1"});
        std::this_thread::sleep_for(150ms);
        MoveTo(outsideX, outsideY);
        std::this_thread::sleep_for(150ms);
        e2e::Run({"xdotool", "mouseup", "1"});
        std::this_thread::sleep_for(150ms);
        // Back in with no button, over a few places.
        for (const auto& p : {std::pair{300, 150}, std::pair{340, 180}, std::pair{500, 260}})
        {
            MoveTo(start.x + p.first, start.y + p.second);
            std::this_thread::sleep_for(100ms);
        }
        std::this_thread::sleep_for(300ms);
        const auto now = display.Geometry(*window);
        ASSERT_TRUE(now.has_value());
        EXPECT_EQ(now->x, before.x) << "the window moved";
        EXPECT_EQ(now->y, before.y) << "the window moved";
    }
    EXPECT_FALSE(fs::exists(install / "game-started.marker")) << "sliding off the start button is no click";

    display.RequestClose(*window);
    EXPECT_EQ(launcher->WaitExit(15s), std::optional<int>(0));
}

// The finished screen shows the final figures, whatever the last pass of the download saw: a
// slow download (its last pass sees the total not yet reached) and one that arrives at once end
// with the same status lines, "[900 KB/900 KB]".
TEST_F(LauncherTest, TheFinishedScreenShowsTheWholeTotalDownloaded)
{
    // The third status line, "Hatra van: <time> [<downloaded>/<total>]".
    const e2e::Rect filesLine{e2e::kStatusLine.x, e2e::kStatusLine.y + 26 + 21, e2e::kStatusLine.width, 21};
    const std::vector<GameFile> files = {{"data/pack01.pak", Bytes(900u << 10, 5)}};
    std::string lines[2];
    for (const int rate : {300, 0})
    {
        SCOPED_TRACE(rate);
        fs::remove_all(install / "data");
        server.reset();
        Serve(files, "1", rate);
        StartLauncher();
        const std::string name = "final-figures-" + std::to_string(rate) + ".png";
        ASSERT_TRUE(e2e::WaitFor(
            [&]
            {
                Shot(name);
                return startButton->LooksEnabled(shots / name);
            },
            30s));
        ASSERT_TRUE(FilesVerified(files));
        lines[rate == 0] = Pixels(name, filesLine);
        display.RequestClose(*window);
        EXPECT_EQ(launcher->WaitExit(15s), std::optional<int>(0));
    }
    ASSERT_FALSE(lines[0].empty());
    EXPECT_TRUE(lines[0] == lines[1]) << "the figures at the end depend on how the download went";
}

// On the finished screen the loop runs on, and draws only when the picture changes: nothing
// while nothing happens, frames while the start button's hover transition runs, and after the
// window was covered and uncovered the same picture as before.
TEST_F(LauncherTest, TheFinishedScreenDrawsOnlyWhatChanges)
{
    const fs::path log = work / "loop.log";
    MoveTo(3, 3);
    StartFinished("frames-finished.png", {"RUNEVA_FRAME_LOG=" + log.string()});
    const auto counts = [&]
    {
        const std::optional<e2e::LoopCounts> c = e2e::LastLoopCounts(log);
        EXPECT_TRUE(c.has_value()) << "no pass log";
        return c.value_or(e2e::LoopCounts{});
    };
    std::this_thread::sleep_for(500ms);

    // Idle.
    const e2e::LoopCounts idleFrom = counts();
    std::this_thread::sleep_for(3s);
    const e2e::LoopCounts idleTo = counts();
    EXPECT_GE(idleTo.passes - idleFrom.passes, 30u) << "the loop did not run on";
    EXPECT_EQ(idleTo.frames, idleFrom.frames) << "frames drawn while nothing changed";

    // Hover: the 0.3 s transition draws several frames, then drawing stops again.
    const e2e::LoopCounts hoverFrom = counts();
    MoveTo(geometry.x + kStartButton.x + kStartButton.width / 2,
           geometry.y + kStartButton.y + kStartButton.height / 2);
    std::this_thread::sleep_for(1s);
    const e2e::LoopCounts hovered = counts();
    EXPECT_GE(hovered.frames - hoverFrom.frames, 4u) << "the transition was not drawn";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(counts().frames, hovered.frames) << "frames drawn after the transition ended";

    // Covered and uncovered: the launcher draws its picture again, identical to the one before.
    MoveTo(3, 3);
    std::this_thread::sleep_for(1s);
    const std::string before = Pixels("frames-before-cover.png");
    const e2e::LoopCounts coverFrom = counts();
    const unsigned long cover = display.CreateCoveringWindow({geometry.x + 100, geometry.y + 80, 500, 300});
    std::this_thread::sleep_for(300ms);
    display.DestroyWindow(cover);
    std::this_thread::sleep_for(500ms);
    const std::string after = Pixels("frames-after-cover.png");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before) << "the picture after the cover went differs from the one before";
    EXPECT_GE(counts().frames - coverFrom.frames, 1u) << "the exposed window was not drawn again";

    display.RequestClose(*window);
    EXPECT_EQ(launcher->WaitExit(15s), std::optional<int>(0));
}

TEST_F(LauncherTest, CloseRequestDuringDownloadEndsPromptly)
{
    const std::vector<GameFile> files = {{"data/pack01.pak", Bytes(8u << 20, 3)}};
    Serve(files, "1", 256); // half a minute of downloading
    StartLauncher();
    const fs::path big = fs::path(install / "data/pack01.pak") += kTemporaryDownloadSuffix;
    ASSERT_TRUE(e2e::WaitFor([&] { return fs::exists(big) && fs::file_size(big) > 0; }, 20s));
    Shot("close-during-download.png");

    const auto asked = std::chrono::steady_clock::now();
    display.RequestClose(*window);
    EXPECT_EQ(launcher->WaitExit(10s), std::optional<int>(0));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);

    // The unfinished file went with its attempt, and nothing took its name.
    EXPECT_FALSE(fs::exists(big));
    EXPECT_FALSE(fs::exists(install / "data/pack01.pak"));
}

TEST_F(LauncherTest, StartUpFailureIsReportedAndEndsWithCode2)
{
    // Without a display GLFW cannot start: the error reaches the player and stderr, with a line
    // that says why, and the process ends in order. PATH holds no dialog program here, so the box
    // falls back to stderr as well.
    const std::vector<std::string> noDisplay[] = {
        {"PATH=/nonexistent", "HOME=/tmp"},                   // DISPLAY unset
        {"PATH=/nonexistent", "HOME=/tmp", "DISPLAY=:65000"}, // a display nobody serves
    };
    for (const std::vector<std::string>& environment : noDisplay)
    {
        SCOPED_TRACE(environment.back());
        const fs::path errors = work / "stderr.txt";
        e2e::Process failing({RUNEVA_LAUNCHER_BINARY}, install, environment, errors);
        EXPECT_EQ(failing.WaitExit(20s), std::optional<int>(2));
        const std::string text = ReadFile(errors);
        EXPECT_NE(text.find("failed to init glfw: 0\n"
                            "Runeva Patcher: no X display was found (DISPLAY unset or unreachable)\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Error"), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(install / "game-started.marker"));
    }
}

} // namespace
