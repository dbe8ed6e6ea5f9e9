// The launcher binary against answers saved by an editor that starts each with a byte-order mark,
// and a patch list with a line whose size does not fit 32 bits: the player's archives stay, the
// update finishes with the start button lit, and the skipped line is named on stderr.

#include "LauncherHarness.h"
#include "UpdateTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace
{

// Every entry below `root`: files as their bytes' digest, directories as "<dir>".
std::map<std::string, std::string> Tree(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        tree[fs::relative(entry.path(), root).generic_string()] =
            entry.is_directory() ? "<dir>" : std::to_string(Xxh64(e2e::ReadFile(entry.path())));
    return tree;
}

} // namespace

TEST(ListAnswers, MarkedAnswersAndAnUnreadSizeKeepThePlayersArchives)
{
    e2e::Display display;
    ASSERT_TRUE(display.Open()) << "no X display: run under scripts/with-xvfb.sh";
    ASSERT_FALSE(e2e::IsListening(RUNEVA_E2E_PORT)) << "something else serves the launcher's port";
    const fs::path work = fs::path(RUNEVA_E2E_WORK_DIR) / "ListAnswers";
    const fs::path install = work / "install", serverRoot = work / "server";
    fs::remove_all(work);
    const std::string mark = "\xEF\xBB\xBF";
    const std::string archive = RandomBytes(200000, 51), huge = RandomBytes(50000, 52);
    e2e::WriteFile(install / "a.pak", archive);
    e2e::WriteFile(install / "huge.pak", huge);
    e2e::WriteFile(install / "settings.cfg", "the player's own");
    const auto before = Tree(install);
    e2e::WriteFile(install / "old.dll", "named in the delete list");
    e2e::WriteFile(serverRoot / RUNEVA_E2E_VERSION_PATH, mark + "1\r\n");
    e2e::WriteFile(serverRoot / RUNEVA_E2E_PATCHLIST_PATH,
                   mark + ListLine("a.pak", archive) + "huge.pak;5000000000;123\n");
    e2e::WriteFile(serverRoot / RUNEVA_E2E_DELETELIST_PATH, mark + "./old.dll\r\n");
    e2e::StaticServer server(serverRoot, RUNEVA_E2E_PORT);

    const fs::path errors = work / "stderr.txt";
    e2e::Process launcher({RUNEVA_LAUNCHER_BINARY}, install, std::nullopt, errors);
    const auto window = display.FindWindow("Runeva Patcher", 20s);
    ASSERT_TRUE(window.has_value()) << "the launcher window did not appear";
    e2e::StartButtonCheck startButton(work);
    const fs::path shot = work / "finished.png";
    EXPECT_TRUE(e2e::WaitFor(
        [&]
        {
            e2e::Screenshot(*window, shot);
            return startButton.LooksEnabled(shot);
        },
        30s))
        << "the update did not finish with the start button lit";
    EXPECT_FALSE(display.FindWindow("Error", 0ms).has_value()) << "an error box is open";
    EXPECT_EQ(Tree(install), before) << "the installation is not as it was, the delete-listed file aside";
    const std::string err = e2e::ReadFile(errors);
    const std::string skipped =
        "patch list: line 2 skipped: the size does not read as a number up to 4294967295\n";
    EXPECT_NE(err.find(skipped), std::string::npos) << err;
    EXPECT_EQ(err.find("patch list: "), err.rfind("patch list: ")) << "one line about the patch list:\n"
                                                                   << err;
    display.RequestClose(*window);
    EXPECT_EQ(launcher.WaitExit(15s), std::optional<int>(0));
}
