// The server-side list maker: what it writes reads back as the launcher reads it, and it leaves out
// exactly the files that the launcher, fetching from nginx, could not install under their names.

#include "NginxServer.h"
#include "PatchlistMaker.h"
#include "TestHttpServer.h"
#include "UpdateTestSupport.h"
#include "core/Running.h"
#include "update/FileDownload.h"
#include "update/ServerLists.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>

// Declared so that posix_spawn can pass the test's own environment to the tool.
extern char** environ;

namespace fs = std::filesystem;

namespace
{

// The fields are the version file, patch list, delete list and files directory under the server
// root, matching the paths read back below.
const ServerLayout kLayout{"launcher/version.txt", "patchlist.txt", "deletelist.txt", "files"};

// Names a server directory may hold, and whether the launcher can take them.
struct NameCase
{
    std::string name;
    bool kept;
};

// The expected verdict for each name: names with a drive prefix or a backslash are left out, and
// everything else, including odd bytes and URL metacharacters, must be kept.
const NameCase kNames[] = {
    {"plain.pak", true},
    {"dir/C:x.pak", true}, // a colon past the start is no drive
    {"1:x.pak", true},
    {".hidden", true},
    // Bytes an address cannot carry as they are reach the server percent-encoded.
    {"\xc3\xa9t\xc3\xa9.pak", true},
    {"\xff.pak", true},
    {"a b.pak", true},
    {"d/a b/c.pak", true},
    {"trailing ", true},
    {"a#b.pak", true},
    {"a?b.pak", true},
    {"a+b.pak", true},
    {"a%41b.pak", true},
    {"a%zz.pak", true},
    {"a\"<>`{}|^[]'!$&()*,=@~.pak", true},
    {"tab\tname.pak", true},
    {"bell\x07.pak", true},
    {"del\x7f.pak", true},
    {"C:x.pak", false}, // a drive: the launcher skips the line
    {"z:", false},
    {"a\\b.pak", false}, // the launcher installs it as a/b.pak
    {"\\lead.pak", false},
    {"..\\up.pak", false},
};

// Each name gets distinct content, so a file that lands under another name fails the content
// check.
std::string Content(const std::string& name)
{
    return "content of " + name;
}

// The paths are relative, so this must run inside a TempWorkDir.
void WriteServerFiles()
{
    for (const NameCase& c : kNames)
        WriteFile(fs::path("srv/files") / c.name, Content(c.name));
}

} // namespace

TEST(ListMaker, WritesListsTheLauncherReadsBack)
{
    TempWorkDir dir;
    // a is 100000 bytes and b is 3 bytes.
    const std::string a = RandomBytes(100000, 1), b = RandomBytes(3, 2);
    WriteFile("srv/files/data/b.idx", b);
    WriteFile("srv/files/a.pak", a);
    WriteFile("srv/files/empty", "");
    const WrittenLists written = WriteServerLists("srv", kLayout, 3, {"./old.dll", "./cache"});
    EXPECT_TRUE(written.leftOut.empty());
    // The empty file still counts as a listed file but adds no bytes, so listedBytes is 100000 + 3
    // = 100003.
    EXPECT_EQ(written.listedFiles, 3u);
    EXPECT_EQ(written.listedBytes, a.size() + b.size());

    EXPECT_EQ(ReadVersionText(ReadFile("srv/launcher/version.txt")), 3);
    std::vector<PatchEntry> entries;
    ParsePatchList(ReadFile("srv/patchlist.txt"), entries);
    // The entries come back sorted by name, with the nested data/b.idx between a.pak and empty.
    ASSERT_EQ(entries.size(), 3u);
    const std::tuple<std::string, std::string> expected[] = {{"a.pak", a}, {"data/b.idx", b}, {"empty", ""}};
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].name, std::get<0>(expected[i]));
        EXPECT_EQ(entries[i].size, std::get<1>(expected[i]).size());
        // The listed hash must equal HashFile of the server's copy, so the launcher's check after
        // download would pass.
        EXPECT_EQ(entries[i].hash, HashFile(fs::path("srv/files") / entries[i].name));
    }
    std::vector<std::string> deleteLines;
    ParseDeleteList(ReadFile("srv/deletelist.txt"), deleteLines);
    // The delete lines come back exactly as given and in the same order.
    EXPECT_EQ(deleteLines, (std::vector<std::string>{"./old.dll", "./cache"}));
}

TEST(ListMaker, RefusesWhatTheListsCannotCarry)
{
    TempWorkDir dir;
    const ServerLayout layout{"version.txt", "patchlist.txt", "deletelist.txt", "files"};
    // Without a files directory under the root, the tool throws instead of writing empty lists.
    EXPECT_THROW(WriteServerLists("srv", layout, 1, {}), std::runtime_error) << "no game files directory";
    WriteFile("srv/files/ok.pak", "x");
    // Each of these delete lines is refused on its own: no ./ prefix, an absolute path, a bare ./,
    // and a trailing carriage return.
    for (const char* line : {"old.dll", "/etc", "./", "./a\r"})
        EXPECT_THROW(WriteServerLists("srv", layout, 1, {line}), std::runtime_error) << line;
    // Unlike the names in kNames, a semicolon makes the whole write fail instead of leaving the
    // file out.
    WriteFile("srv/files/semi;colon.pak", "x");
    EXPECT_THROW(WriteServerLists("srv", layout, 1, {}), std::runtime_error);
    // None of the throws above left a patch list behind.
    EXPECT_FALSE(fs::exists("srv/patchlist.txt")) << "nothing half-written";
}

TEST(ListMaker, LeavesOutNamesTheLauncherCannotTake)
{
    TempWorkDir dir;
    WriteServerFiles();
    std::set<std::string> kept, leftOut;
    // The table is split into the names the lists must keep and the names they must report as left
    // out.
    for (const NameCase& c : kNames)
        (c.kept ? kept : leftOut).insert(c.name);

    std::set<std::string> reported;
    for (const LeftOutFile& file : WriteServerLists("srv", kLayout, 1, {}).leftOut)
    {
        reported.insert(file.name);
        // Each left-out file must carry a reason, and Printable makes control bytes readable in
        // the failure message.
        EXPECT_FALSE(file.reason.empty()) << Printable(file.name);
    }
    EXPECT_EQ(reported, leftOut);
    std::vector<PatchEntry> entries;
    ParsePatchList(ReadFile("srv/patchlist.txt"), entries);
    std::set<std::string> listed;
    for (const PatchEntry& entry : entries)
        listed.insert(entry.name);
    // The list is parsed back with the launcher's parser, so a name that is written but dropped on
    // reading shows up here.
    EXPECT_EQ(listed, kept) << "every kept name must also pass the launcher's own reading of the list";
}

// The refusals are the launcher's real failures: against nginx, the download stage over the written
// list brings every kept file under its own name, and every left-out one is skipped, fails, or lands
// under another name.
TEST(ListMaker, KeptFilesArriveFromNginxAndLeftOutOnesCannot)
{
    TempWorkDir dir;
    WriteServerFiles();
    (void)WriteServerLists("srv", kLayout, 1, {});
    const uint16_t port = TestHttpServer::UnusedPort();
    NginxServer nginx("srv", port);
    // The launcher's installs go under install/, apart from srv/, so the lists are reached at
    // ../srv.
    fs::create_directory("install");
    fs::current_path("install");
    isRunning.exchange(1);
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/files/";

    UpdateManager stage;
    auto& list = UpdateManagerTestAccess::PatchList(stage);
    ParsePatchList(ReadFile("../srv/patchlist.txt"), list);
    for (PatchEntry& entry : list)
        entry.needsDownload = true;
    EXPECT_EQ(stage.DownloadFilesFrom(base), UpdateManager::EResult::Success);
    for (const NameCase& c : kNames)
    {
        // Only kept names are checked here; the stage returning Success already shows that
        // left-out names did not stop it.
        if (c.kept)
        {
            EXPECT_EQ(ReadFile(c.name), Content(c.name)) << Printable(c.name);
        }
    }

    for (const NameCase& c : kNames)
    {
        SCOPED_TRACE(Printable(c.name));
        const std::string content = Content(c.name);
        const PatchEntry entry{c.name, static_cast<uint32_t>(content.size()), Xxh64(content), true};
        UpdateManager manager;
        // A name arrives only if every step holds in order: it passes IsSafeRelativeName, the
        // percent-encoded URL downloads, NameToPath keeps the name unchanged, and the file holds
        // the right bytes. Any failing step short-circuits the rest.
        const bool arrives = IsSafeRelativeName(c.name) &&
                             manager.DownloadFileFromUrl(base + PercentEncodeName(c.name), entry) &&
                             NameToPath(c.name) == fs::path(c.name) && ReadFile(c.name) == content;
        EXPECT_EQ(arrives, c.kept);
    }
}

namespace
{

struct ToolRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the list maker with `args`, its standard output and error kept.
ToolRun RunListMaker(const std::vector<std::string>& args)
{
    // The const_cast is needed because posix_spawn takes char* arguments; argv[0] is the tool's
    // path.
    std::vector<char*> argv{const_cast<char*>(RUNEVA_PATCHLIST_TOOL)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // posix_spawn needs a null-terminated argument array.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addopen(&actions, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    ToolRun run;
    // posix_spawn is given a path, so no PATH search is done.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // exitCode stays -1 if the spawn fails, the wait fails, or the child does not exit normally.
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    // The output files are read even when the run failed.
    run.out = ReadFile("stdout.txt");
    run.err = ReadFile("stderr.txt");
    return run;
}

} // namespace

TEST(ListMaker, ToolWarnsOnStandardErrorAndGoesOn)
{
    TempWorkDir dir;
    // The path macros are string literals, so they join with the adjacent literals at compile
    // time.
    WriteFile("srv/" RUNEVA_FILES_PATH_TEXT "/ok.pak", "x");
    WriteFile("srv/" RUNEVA_FILES_PATH_TEXT "/a name.pak", "yz");
    WriteFile("srv/" RUNEVA_FILES_PATH_TEXT "/back\\slash.pak", "x");
    // The backslash name and the .rvpart file are the two left out; a name containing a space is
    // kept.
    WriteFile("srv/" RUNEVA_FILES_PATH_TEXT "/data/half.pak.rvpart", "x");
    const ToolRun run = RunListMaker({"srv"});
    EXPECT_EQ(run.exitCode, 0);
    const std::string warnings[] = {
        "runeva-patchlist: warning: left out 'back\\slash.pak': the launcher splits names at a backslash",
        "runeva-patchlist: warning: left out 'data/half.pak.rvpart': it ends in \".rvpart\", the suffix of "
        "the "
        "launcher's unfinished downloads"};
    for (const std::string& warning : warnings)
        EXPECT_NE(run.err.find(warning), std::string::npos) << run.err;
    // Exactly one line per warning: stderr holds nothing else.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), std::size(warnings)) << run.err;
    // 3 bytes comes from "x" in ok.pak plus "yz" in a name.pak.
    EXPECT_EQ(run.out, "runeva-patchlist: files listed: 2, left out: 2, bytes listed: 3\n");
    std::vector<PatchEntry> entries;
    ParsePatchList(ReadFile("srv/" RUNEVA_PATCHLIST_PATH_TEXT), entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "a name.pak");
    EXPECT_EQ(entries[1].name, "ok.pak");
}

TEST(ListMaker, ToolAnswersHelpAndRefusesBadUse)
{
    TempWorkDir dir;
    WriteFile("srv/" RUNEVA_FILES_PATH_TEXT "/ok.pak", "x");
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        bool usageOnStdout; // else on stderr
    };
    // Any bad use exits with 64 and prints usage on stderr; --help anywhere exits with 0 and
    // prints usage on stdout.
    const Case cases[] = {
        {.args = {"--help"}, .exitCode = 0, .usageOnStdout = true},
        {.args = {"srv", "--help"}, .exitCode = 0, .usageOnStdout = true},
        {.args = {}, .exitCode = 64, .usageOnStdout = false},
        {.args = {"srv", "--version", "x"}, .exitCode = 64, .usageOnStdout = false},
        {.args = {"srv", "--bogus"}, .exitCode = 64, .usageOnStdout = false},
        {.args = {"srv", "other"}, .exitCode = 64, .usageOnStdout = false},
    };
    for (const Case& c : cases)
    {
        std::string joined;
        for (const std::string& arg : c.args)
            joined += " " + arg;
        SCOPED_TRACE("runeva-patchlist" + joined);
        const ToolRun run = RunListMaker(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE((c.usageOnStdout ? run.out : run.err).starts_with("usage: runeva-patchlist SERVER-ROOT"))
            << run.out << run.err;
        // The stream that does not carry the usage must stay empty.
        EXPECT_EQ(c.usageOnStdout ? run.err : run.out, "");
        // No case writes lists, not even the help cases, where srv already holds a valid files
        // directory.
        EXPECT_FALSE(fs::exists("srv/" RUNEVA_PATCHLIST_PATH_TEXT)) << "no lists written";
    }
}
