// The launcher binary against a download server whose list answers are not as the list maker writes
// them: with status 200, something that is no patch list (the player keeps every game file, is told
// of a network error, and the launcher ends normally once the box is answered); or lists saved by an
// editor, with lines that do not read (the update goes on and the player's archives stay).

#include "LauncherHarness.h"
#include "UpdateTestSupport.h"
#include "update/ServerLists.h"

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

TEST(BadServer, AnswerThatIsNoPatchListKeepsEveryArchiveAndEndsWithTheNetworkError)
{
    e2e::Display display;
    ASSERT_TRUE(display.Open()) << "no X display: run under scripts/with-xvfb.sh";
    ASSERT_FALSE(e2e::IsListening(RUNEVA_E2E_PORT)) << "something else serves the launcher's port";

    const std::string portal = "<!DOCTYPE html>\n<html><head><title>Sign in to the network</title>\n"
                               "<meta http-equiv=\"refresh\" content=\"5;url=http://portal.invalid/login\">\n"
                               "<style>a{color:#06c;text-decoration:none} p{margin:0;padding:4px}</style>\n"
                               "</head><body><p>Accept the terms of use to go on.</p></body></html>\n";
    const std::string garbage = RandomBytes(1 << 20, 21);
    std::vector<PatchEntry> readable;
    ParsePatchList(garbage, readable);
    ASSERT_TRUE(readable.empty()) << "the random bytes were meant to hold no line that reads";
    const std::pair<const char*, std::string> answers[] = {
        {"portal", portal},
        {"css", "<html><head><style>\nbody{margin:0;padding:0;color:#333}\n</style></head></html>\n"},
        {"random", garbage},
    };
    for (const auto& [name, answer] : answers)
    {
        SCOPED_TRACE(name);
        const fs::path work = fs::path(RUNEVA_E2E_WORK_DIR) / "BadServer" / name;
        const fs::path install = work / "install", serverRoot = work / "server";
        fs::remove_all(work);
        e2e::WriteFile(install / "Runeva.pak", RandomBytes(300000, 1));
        e2e::WriteFile(install / "data/maps/world.idx", RandomBytes(4000, 2));
        e2e::WriteFile(install / "data/maps/world.pak", RandomBytes(90000, 3));
        e2e::WriteFile(install / "settings.cfg", "the player's own");
        const auto before = Tree(install);
        e2e::WriteFile(serverRoot / RUNEVA_E2E_VERSION_PATH, "1\n");
        e2e::WriteFile(serverRoot / RUNEVA_E2E_PATCHLIST_PATH, answer);
        e2e::WriteFile(serverRoot / RUNEVA_E2E_DELETELIST_PATH, "");
        e2e::StaticServer server(serverRoot, RUNEVA_E2E_PORT);

        e2e::Process launcher({RUNEVA_LAUNCHER_BINARY}, install);
        const auto dialog = display.FindWindow("Error", 30s);
        ASSERT_TRUE(dialog.has_value()) << "no error box";
        const std::string text = e2e::WindowCommandLine(*dialog);
        EXPECT_NE(text.find("Network error! Please check your internet connection!"), std::string::npos)
            << text;
        e2e::DismissDialog(*dialog);
        EXPECT_EQ(launcher.WaitExit(15s), std::optional<int>(0));
        EXPECT_EQ(Tree(install), before) << "the installation changed";
    }
}

// Answers saved by an editor that starts each with a byte-order mark, and a patch list with a line
// whose size does not fit 32 bits: the player's archives stay, the update finishes with the start
// button lit, and the skipped line is named on stderr.
TEST(BadServer, MarkedAnswersAndAnUnreadSizeKeepThePlayersArchives)
{
    e2e::Display display;
    ASSERT_TRUE(display.Open()) << "no X display: run under scripts/with-xvfb.sh";
    ASSERT_FALSE(e2e::IsListening(RUNEVA_E2E_PORT)) << "something else serves the launcher's port";
    const fs::path work = fs::path(RUNEVA_E2E_WORK_DIR) / "BadServer" / "marked";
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
