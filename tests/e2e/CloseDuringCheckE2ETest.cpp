// The launcher binary closed while it checks a long patch list: the process ends soon after the
// close request, with exit code 0, and the check takes no file after it.

#include "LauncherHarness.h"

#include <gtest/gtest.h>
#include <string>
#include <xxhash.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace
{

constexpr int kListedFiles = 200000;
constexpr std::size_t kFileSize = 1u << 20;

TEST(CloseDuringCheck, EndsSoonWithExitCodeZero)
{
    e2e::Display display;
    ASSERT_TRUE(display.Open()) << "no X display: run under scripts/with-xvfb.sh";
    const fs::path work = fs::path(RUNEVA_E2E_WORK_DIR) / "CloseDuringCheck";
    const fs::path serverRoot = work / "server";
    const fs::path install = work / "install";
    fs::remove_all(work);
    fs::create_directories(serverRoot);
    fs::create_directories(install);

    // Every listed file but the first and the last is up to date, so each is hashed in full: a few
    // files under many names (hard links) keep the installation small. The first entry's parent
    // directory appears when the check begins; the last one's would appear only once every other
    // file had been taken.
    std::string content(kFileSize, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string sizeAndHash = ";" + std::to_string(content.size()) + ";" +
                                    std::to_string(XXH64(content.data(), content.size(), 0)) + "\n";
    // A file system limits the links to one file (ext4: 65,000): one original per 50,000 names.
    const auto original = [&](int i) { return install / ("original" + std::to_string(i / 50000) + ".bin"); };
    for (int i = 0; i < kListedFiles; i += 50000)
        e2e::WriteFile(original(i), content);
    std::string patchList = "begin/first.pak;4;1\n";
    patchList.reserve(static_cast<std::size_t>(kListedFiles) * 32);
    for (int i = 1; i < kListedFiles - 1; ++i)
    {
        const std::string name = "d" + std::to_string(i / 1000) + "/" + std::to_string(i) + ".pak";
        if (i == 1 || i % 1000 == 0)
            fs::create_directory(install / ("d" + std::to_string(i / 1000)));
        fs::create_hard_link(original(i), install / name);
        patchList += name + sizeAndHash;
    }
    patchList += "end/last.pak;4;1\n";
    e2e::WriteFile(serverRoot / RUNEVA_E2E_VERSION_PATH, "1\n");
    e2e::WriteFile(serverRoot / RUNEVA_E2E_PATCHLIST_PATH, patchList);
    e2e::WriteFile(serverRoot / RUNEVA_E2E_DELETELIST_PATH, "");
    e2e::StaticServer server(serverRoot, RUNEVA_E2E_PORT);

    e2e::Process launcher({RUNEVA_LAUNCHER_BINARY}, install);
    const auto window = display.FindWindow("Runeva Patcher", 20s);
    ASSERT_TRUE(window.has_value()) << "the launcher window did not appear";
    ASSERT_TRUE(e2e::WaitFor([&] { return fs::exists(install / "begin"); }, 60s)) << "the check never began";
    ASSERT_FALSE(fs::exists(install / "end")) << "the check ended before the close: nothing to show";

    const auto closed = std::chrono::steady_clock::now();
    display.RequestClose(*window);
    const auto exitCode = launcher.WaitExit(20s);
    const auto took = std::chrono::steady_clock::now() - closed;

    EXPECT_EQ(exitCode, std::optional<int>(0));
    EXPECT_LE(took, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms from the close request to the end of the process";
    EXPECT_FALSE(fs::exists(install / "end")) << "the check took files after the close";
    fs::remove_all(work);
}

} // namespace
