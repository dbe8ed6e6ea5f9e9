// The launcher binary against a download server whose files fail every attempt (the update tests'
// scripted fault server on the compiled-in address): the update ends with the network-error box, the
// start button never lights and nothing starts the game; a second run against nginx repairs the files.

#include "LauncherHarness.h"
#include "TestHttpServer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <xxhash.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace
{

struct ServedFile
{
    std::string name;
    std::string bytes;             // what the patch list lists and nginx serves
    TestHttpServer::Reply failing; // what the fault server answers instead
};

// Builds one line per file in the form name;size;hash, hashing with XXH64 and seed 0 over `bytes`
// and never over `failing`. For example, readme.txt gives "readme.txt;12;" followed by its hash
// and a newline. Both runs check against what nginx serves.
std::string PatchList(const std::vector<ServedFile>& files)
{
    std::string list;
    for (const ServedFile& f : files)
        list += f.name + ";" + std::to_string(f.bytes.size()) + ";" +
                std::to_string(XXH64(f.bytes.data(), f.bytes.size(), 0)) + "\n";
    return list;
}

// Makes deterministic filler in which byte i is seed plus (i * 7 % 251), with char arithmetic
// wrapping. With seed 'a', byte 0 is 'a' and byte 1 is 'h'. Different seeds give files of the same
// size with different contents.
std::string Bytes(std::size_t size, char seed)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(seed + static_cast<char>(i * 7 % 251));
    return out;
}

// Closes the error boxes a failed check leaves open, so that nothing lingers on the display.
struct ErrorBoxCloser
{
    e2e::Display& display;
    // Asks each open error box to close, one at a time. It stops if a box is still there after two
    // seconds, so a stuck box cannot hold the test in this loop forever.
    ~ErrorBoxCloser()
    {
        while (const auto box = display.FindWindow("Error", 0ms))
        {
            display.RequestClose(*box);
            if (!e2e::WaitFor([&] { return !display.FindWindow("Error", 0ms); }, 2s))
                break;
        }
    }
};

} // namespace

TEST(FailedDownload, UnverifiedFilesEndTheLauncherDarkAndASecondRunRepairsThem)
{
    e2e::Display display;
    ASSERT_TRUE(display.Open()) << "no X display: run under scripts/with-xvfb.sh";
    // The fault server and then nginx both bind this port, so a process already listening would
    // answer in their place.
    ASSERT_FALSE(e2e::IsListening(RUNEVA_E2E_PORT)) << "something else serves the launcher's port";
    const fs::path work = fs::path(RUNEVA_E2E_WORK_DIR) / "FailedDownload";
    const fs::path shots = RUNEVA_E2E_SCREENSHOT_DIR, install = work / "install", www = work / "server";
    fs::remove_all(work);
    fs::create_directories(install);
    fs::create_directories(shots);
    // The game program is a script that appends to game-started.marker, so any start of the game
    // leaves a file the test can check.
    e2e::WriteFile(install / "Runeva.exe", "#!/bin/sh\necho started >> game-started.marker\n");
    fs::permissions(install / "Runeva.exe", fs::perms::owner_all);
    e2e::StartButtonCheck startButton(work);
    // Kept as a named const object so its destructor runs when the test returns, including an
    // early return from a failed ASSERT.
    const ErrorBoxCloser closer{display};

    using Fault = TestHttpServer::Fault;
    // other.pak is answered with these bytes, which have the listed size but come from another
    // seed than the listed 'c' content, so only the hash check can reject it.
    const std::string other = Bytes(30000, 'o');
    // The entries are a body cut short, a reset connection, the wrong content, a 404, and
    // readme.txt, the one answer that matches its listed bytes.
    const std::vector<ServedFile> files = {
        {"data/cut.pak", Bytes(30000, 'a'), Reply(200, Bytes(30000, 'a'), Fault::CutShort, 10000)},
        {"data/reset.pak", Bytes(30000, 'b'), Reply(200, Bytes(30000, 'b'), Fault::Reset, 10000)},
        {"other.pak", Bytes(30000, 'c'), Reply(200, other)},
        {"missing.pak", Bytes(30000, 'd'), Reply(404, "<html>404</html>")},
        {"readme.txt", "Runeva demo\n", Reply(200, "Runeva demo\n")},
    };
    const std::string base = "/";
    const std::string filesPath = base + RUNEVA_E2E_FILES_PATH + "/";
    auto verified = [&](const ServedFile& f)
    { return fs::exists(install / f.name) && e2e::ReadFile(install / f.name) == f.bytes; };

    {
        SCOPED_TRACE("against the fault server");
        // The block's closing brace destroys this server, which frees the port before nginx binds
        // it in the next block.
        TestHttpServer server(RUNEVA_E2E_PORT);
        server.Route(base + RUNEVA_E2E_VERSION_PATH, 200, "1\n");
        server.Route(base + RUNEVA_E2E_PATCHLIST_PATH, 200, PatchList(files));
        server.Route(base + RUNEVA_E2E_DELETELIST_PATH, 200, "");
        for (const ServedFile& f : files)
            server.Route(filesPath + f.name, f.failing);

        e2e::Process launcher({RUNEVA_LAUNCHER_BINARY}, install);
        const auto window = display.FindWindow("Runeva Patcher", 20s);
        ASSERT_TRUE(window.has_value()) << "the launcher window did not appear";
        const e2e::Rect geometry = *display.Geometry(*window);

        // Until the box, the start button stays dark in every picture.
        std::optional<unsigned long> dialog;
        int pictures = 0;
        // The loop ends at the error box, at the launcher's exit, or after 300 pictures, at least
        // 30 seconds given the 100 ms sleeps.
        while (!(dialog = display.FindWindow("Error", 0ms)) && launcher.Running() && pictures < 300)
        {
            const fs::path shot = shots / "failed-download-running.png";
            if (e2e::Screenshot(*window, shot))
            {
                ++pictures;
                EXPECT_FALSE(startButton.LooksEnabled(shot)) << "picture " << pictures;
            }
            std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(dialog.has_value()) << "no error box";
        EXPECT_GT(pictures, 0);
        const std::string box = e2e::WindowCommandLine(*dialog);
        EXPECT_NE(box.find("Network error! Please check your internet connection!"), std::string::npos)
            << box;
        EXPECT_NE(box.find("Error"), std::string::npos) << box;
        ASSERT_TRUE(e2e::Screenshot(*window, shots / "failed-download-box.png"));
        EXPECT_FALSE(startButton.LooksEnabled(shots / "failed-download-box.png"));
        // readme.txt should be fetched once. Every file that fails its check is expected to be
        // requested three times before the launcher gives up.
        for (const ServedFile& f : files)
            EXPECT_EQ(server.RequestCount(filesPath + f.name), verified(f) ? 1 : 3) << f.name;

        // A click on the start button while the box is open waits in the launcher's queue; it must
        // not start the game once the box is gone.
        e2e::Run({"xdotool", "mousemove", "--sync", std::to_string(geometry.x + e2e::kStartButton.x + 100),
                  std::to_string(geometry.y + e2e::kStartButton.y + 60)});
        e2e::Run({"xdotool", "click", "1"});
        e2e::DismissDialog(*dialog);
        EXPECT_EQ(launcher.WaitExit(15s), std::optional<int>(0));
        std::this_thread::sleep_for(500ms); // a started game would have written its marker by now
        EXPECT_FALSE(fs::exists(install / "game-started.marker")) << "the game was started";
        for (const ServedFile& f : files)
            EXPECT_EQ(verified(f), f.name == "readme.txt") << f.name;
    }

    {
        SCOPED_TRACE("against nginx serving the right files");
        // The second run reuses the same installation, so it must replace the four broken or
        // missing files the first run left behind.
        e2e::WriteFile(www / RUNEVA_E2E_VERSION_PATH, "1\n");
        e2e::WriteFile(www / RUNEVA_E2E_PATCHLIST_PATH, PatchList(files));
        e2e::WriteFile(www / RUNEVA_E2E_DELETELIST_PATH, "");
        for (const ServedFile& f : files)
            e2e::WriteFile(www / RUNEVA_E2E_FILES_PATH / f.name, f.bytes);
        e2e::StaticServer nginx(www, RUNEVA_E2E_PORT);
        e2e::Process launcher({RUNEVA_LAUNCHER_BINARY}, install);
        const auto window = display.FindWindow("Runeva Patcher", 20s);
        ASSERT_TRUE(window.has_value()) << "the launcher window did not appear";
        EXPECT_TRUE(e2e::WaitFor(
            [&]
            {
                // The screenshot's result is not checked, so a failed shot leaves LooksEnabled to
                // read whatever file was written last.
                e2e::Screenshot(*window, shots / "failed-download-repaired.png");
                return startButton.LooksEnabled(shots / "failed-download-repaired.png");
            },
            30s))
            << "the start button does not light after the repair";
        for (const ServedFile& f : files)
            EXPECT_TRUE(verified(f)) << f.name;
        // A repaired update must finish without raising the error box.
        EXPECT_FALSE(display.FindWindow("Error", 0ms).has_value());
        display.RequestClose(*window);
        EXPECT_EQ(launcher.WaitExit(15s), std::optional<int>(0));
    }
}
