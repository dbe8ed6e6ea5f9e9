// The launcher binary where a download goes wrong in a way the player could lose data by: killed
// in the middle of a large file, the installation removed while a file arrives, a disk that fills
// during the download. The old copies stay, the start button never lights for a file that is not
// on disk, and the player is told what the launcher can tell.

#include "LauncherHarness.h"
#include "TestHttpServer.h"
#include "UpdateTestSupport.h"
#include "update/TemporaryDownload.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace
{

struct GameFile
{
    std::string name;
    std::string bytes;
};

std::string PatchList(const std::vector<GameFile>& files)
{
    std::string list;
    for (const GameFile& f : files)
        list += ListLine(f.name, f.bytes);
    return list;
}

fs::path Temporary(const fs::path& file)
{
    return fs::path(file) += std::string(kTemporaryDownloadSuffix);
}

// The temporary files of downloads below `root`.
std::vector<fs::path> TemporaryFiles(const fs::path& root)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().native().ends_with(kTemporaryDownloadSuffix))
            found.push_back(entry.path());
    return found;
}

// The lines of `text` that report a failed request or attempt.
std::vector<std::string> RequestFailures(const std::string& text)
{
    std::vector<std::string> failures;
    for (const std::string& line : Lines(text))
        if (line.starts_with("GET "))
            failures.push_back(line);
    return failures;
}

class DownloadSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.Open()) << "no X display: run under scripts/with-xvfb.sh";
        ASSERT_FALSE(e2e::IsListening(RUNEVA_E2E_PORT)) << "something else serves the launcher's port";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work = fs::path(RUNEVA_E2E_WORK_DIR) / "DownloadSafety" / info->name();
        shots = RUNEVA_E2E_SCREENSHOT_DIR;
        install = work / "install";
        www = work / "server";
        errors = work / "stderr.txt";
        fs::remove_all(work);
        fs::create_directories(install);
        fs::create_directories(shots);
        e2e::WriteFile(install / "Runeva.exe", "#!/bin/sh\necho started >> game-started.marker\n");
        fs::permissions(install / "Runeva.exe", fs::perms::owner_all);
        startButton.emplace(work);
    }

    void TearDown() override
    {
        // The boxes a failed run leaves open go with a close request; nothing lingers on the display.
        while (const auto box = display.FindWindow("Error", 0ms))
        {
            display.RequestClose(*box);
            if (!e2e::WaitFor([&] { return !display.FindWindow("Error", 0ms); }, 2s))
                break;
        }
    }

    // nginx serving `files` as the launcher asks for them.
    std::unique_ptr<e2e::StaticServer> Serve(const std::vector<GameFile>& files, int rateLimitKiB = 0)
    {
        fs::remove_all(www);
        e2e::WriteFile(www / RUNEVA_E2E_VERSION_PATH, "1\n");
        e2e::WriteFile(www / RUNEVA_E2E_PATCHLIST_PATH, PatchList(files));
        e2e::WriteFile(www / RUNEVA_E2E_DELETELIST_PATH, "");
        for (const GameFile& f : files)
            e2e::WriteFile(www / RUNEVA_E2E_FILES_PATH / f.name, f.bytes);
        return std::make_unique<e2e::StaticServer>(www, RUNEVA_E2E_PORT, rateLimitKiB);
    }

    std::unique_ptr<e2e::Process> StartLauncher()
    {
        auto launcher = std::make_unique<e2e::Process>(std::vector<std::string>{RUNEVA_LAUNCHER_BINARY},
                                                       install, std::nullopt, errors);
        window = display.FindWindow("Runeva Patcher", 20s);
        return launcher;
    }

    bool StartButtonLit(const std::string& shotName)
    {
        return e2e::Screenshot(*window, shots / shotName) && startButton->LooksEnabled(shots / shotName);
    }

    // Waits for the error box while the start button stays dark in every picture, checks that the
    // box says `text`, and dismisses it; the launcher then ends with exit code 0.
    void ExpectBoxWithTheStartButtonDark(e2e::Process& launcher, const std::string& text,
                                         const std::string& shotName)
    {
        std::optional<unsigned long> box;
        int pictures = 0;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!(box = display.FindWindow("Error", 0ms)) && launcher.Running() &&
               std::chrono::steady_clock::now() < deadline)
        {
            if (e2e::Screenshot(*window, shots / shotName))
            {
                ++pictures;
                EXPECT_FALSE(startButton->LooksEnabled(shots / shotName)) << "picture " << pictures;
            }
            std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(box.has_value()) << "no error box";
        const std::string command = e2e::WindowCommandLine(*box);
        EXPECT_NE(command.find(text), std::string::npos) << command;
        EXPECT_FALSE(StartButtonLit(shotName)) << "the start button is lit behind the box";
        e2e::DismissDialog(*box);
        EXPECT_EQ(launcher.WaitExit(15s), std::optional<int>(0));
        EXPECT_FALSE(fs::exists(install / "game-started.marker"));
    }

    e2e::Display display;
    fs::path work, shots, install, www;
    fs::path errors; // the launcher's stderr
    std::optional<unsigned long> window;
    std::optional<e2e::StartButtonCheck> startButton;
};

// kill -9 in the middle of a large file: the old copy is whole, and the next run replaces it with
// the new one and leaves no temporary file.
TEST_F(DownloadSafety, KilledInTheMiddleOfAFileKeepsTheOldCopyAndTheNextRunCompletes)
{
    const GameFile next{"data/pack01.pak", RandomBytes(8u << 20, 1)};
    const std::string old = RandomBytes(3u << 20, 2);
    e2e::WriteFile(install / next.name, old);
    const fs::path temporary = Temporary(install / next.name);
    {
        SCOPED_TRACE("killed while the file arrives");
        const auto server = Serve({next}, 512); // some sixteen seconds for the file
        auto launcher = StartLauncher();
        ASSERT_TRUE(window.has_value()) << "the launcher window did not appear";
        ASSERT_TRUE(e2e::WaitFor(
            [&]
            {
                std::error_code error;
                return fs::file_size(temporary, error) > 0 && !error;
            },
            30s))
            << "no part of the file arrived";
        ASSERT_TRUE(launcher->Running());
        ASSERT_EQ(::kill(launcher->Pid(), SIGKILL), 0);
        EXPECT_EQ(launcher->WaitExit(10s), std::optional<int>(128 + SIGKILL));
        EXPECT_TRUE(e2e::ReadFile(install / next.name) == old) << "the old copy changed";
        EXPECT_LT(fs::file_size(temporary), next.bytes.size()) << "the file was whole before the kill";
    }
    {
        SCOPED_TRACE("the next run");
        const auto server = Serve({next});
        auto launcher = StartLauncher();
        ASSERT_TRUE(window.has_value()) << "the launcher window did not appear";
        EXPECT_TRUE(e2e::WaitFor([&] { return StartButtonLit("killed-download-next-run.png"); }, 60s))
            << "the start button does not light";
        EXPECT_TRUE(e2e::ReadFile(install / next.name) == next.bytes) << "the new file did not arrive whole";
        EXPECT_EQ(TemporaryFiles(install), std::vector<fs::path>{});
        EXPECT_EQ(RequestFailures(e2e::ReadFile(errors)), std::vector<std::string>{});
        display.RequestClose(*window);
        EXPECT_EQ(launcher->WaitExit(15s), std::optional<int>(0));
    }
}

// The installation removed while a transfer stalls: the bytes still arrive whole and verify, but
// there is nowhere to put them. The file is not installed, so the update fails.
TEST_F(DownloadSafety, InstallationRemovedDuringAStalledTransferEndsWithTheNetworkBox)
{
    const GameFile file{"data/x.pak", RandomBytes(30000, 3)};
    TestHttpServer server(RUNEVA_E2E_PORT);
    const std::string base = "/";
    const std::string path = base + RUNEVA_E2E_FILES_PATH + "/" + file.name;
    server.Route(base + RUNEVA_E2E_VERSION_PATH, 200, "1\n");
    server.Route(base + RUNEVA_E2E_PATCHLIST_PATH, 200, PatchList({file}));
    server.Route(base + RUNEVA_E2E_DELETELIST_PATH, 200, "");
    TestHttpServer::Reply stalling = Reply(200, file.bytes, TestHttpServer::Fault::Drip);
    stalling.dripChunk = 10000; // a third of the file, then a pause of two seconds
    stalling.dripMillis = 2000;
    server.Route(path, stalling);

    auto launcher = StartLauncher();
    ASSERT_TRUE(window.has_value()) << "the launcher window did not appear";
    ASSERT_TRUE(e2e::WaitFor([&] { return server.BodyBytesSent(path) > 0; }, 30s))
        << "the transfer never began";
    ASSERT_LT(server.BodyBytesSent(path), file.bytes.size()) << "the transfer did not stall";
    fs::remove_all(install);

    ExpectBoxWithTheStartButtonDark(*launcher, "Network error! Please check your internet connection!",
                                    "installation-removed.png");
    EXPECT_EQ(server.RequestCount(path), 1) << "later attempts have no working directory to write in";
    const std::vector<std::string> failures = RequestFailures(e2e::ReadFile(errors));
    ASSERT_EQ(failures.size(), 3u) << ::testing::PrintToString(failures);
    EXPECT_NE(failures[0].find("cannot rename"), std::string::npos) << failures[0];
    for (const std::string& line : failures)
    {
        EXPECT_EQ(line.rfind("GET " + path + " failed: ", 0), 0u) << line;
        EXPECT_NE(line.find("No such file or directory"), std::string::npos) << line;
    }
    EXPECT_FALSE(fs::exists(install));
}

// A file system inside the installation that fills during the download: the box of the
// free-space check, no further file, and one line naming the file that did not fit.
TEST_F(DownloadSafety, DiskThatFillsDuringTheDownloadShowsTheDiskBox)
{
    const fs::path data = install / "data";
    fs::create_directories(data);
    if (::mount("tmpfs", data.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmount
    {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{data};

    const std::string old = RandomBytes(100u << 10, 4);
    e2e::WriteFile(data / "b.pak", old);
    const std::vector<GameFile> files = {
        {"data/a.pak", RandomBytes(600u << 10, 5)}, // fits
        {"data/b.pak", RandomBytes(600u << 10, 6)}, // fills the file system while it arrives
        {"c.pak", RandomBytes(10u << 10, 7)},       // on the large disk, but never tried
    };
    const auto server = Serve(files);
    auto launcher = StartLauncher();
    ASSERT_TRUE(window.has_value()) << "the launcher window did not appear";
    ExpectBoxWithTheStartButtonDark(*launcher, "Not enough disk space!", "disk-full.png");

    EXPECT_TRUE(e2e::ReadFile(data / "a.pak") == files[0].bytes);
    EXPECT_TRUE(e2e::ReadFile(data / "b.pak") == old) << "the old copy changed";
    EXPECT_FALSE(fs::exists(install / "c.pak")) << "a file after the full disk was tried";
    EXPECT_EQ(TemporaryFiles(install), std::vector<fs::path>{});
    EXPECT_EQ(RequestFailures(e2e::ReadFile(errors)),
              std::vector<std::string>{"GET /" RUNEVA_E2E_FILES_PATH "/data/b.pak failed: cannot write " +
                                       Temporary(data / "b.pak").string() + ": No space left on device"});
}

} // namespace
