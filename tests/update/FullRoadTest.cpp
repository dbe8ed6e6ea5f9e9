// The whole update from a plain loop, through the compiled-in server address: nginx serving a
// directory for the normal roads, the scripted server for failures and faults.

#include "NginxServer.h"
#include "TestHttpServer.h"
#include "UpdateTestSupport.h"
#include "core/Running.h"
#include "update/ServerLists.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using Access = UpdateManagerTestAccess;
using Fault = TestHttpServer::Fault;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace
{

// Runs UpdateManager end to end against a real HTTP server on the launcher's port, then checks the
// working directory, the recorded message boxes, the server's request log and the global isRunning
// flag. The path constants join the configured prefix to each list's path, so routes, served files
// and expected requests all use the same strings. ServerContent lays out a directory for
// NginxServer, while ServeRoad and direct TestHttpServer routes script answers, faults and sizes.
// Tree and Digest turn a directory into a map that compares whole. The fixture sets isRunning to 1
// before and after each test, and most case loops make their own TempWorkDir and BoxRecorder.
constexpr uint16_t kPort = RUNEVA_TEST_SERVER_PORT;
const std::string kPrefix = RUNEVA_TEST_URL_PREFIX; // path of the base address, "/" by default
const std::string kVersionPath = kPrefix + RUNEVA_TEST_VERSION_PATH;
const std::string kPatchlistPath = kPrefix + RUNEVA_TEST_PATCHLIST_PATH;
const std::string kDeleteListPath = kPrefix + RUNEVA_TEST_DELETELIST_PATH;
// The trailing slash lets a file name be appended directly, as kFilesPath + "data/good.pak", and
// lets substr(kFilesPath.size()) recover the name from a logged request.
const std::string kFilesPath = kPrefix + RUNEVA_TEST_FILES_PATH + "/";

// A transfer that gets nothing fails after the stall limit. A stop ends it within about a second
// (bench/update measures how long); ending well after half the limit means the limit ended it.
constexpr long kStallSeconds = 20;
// With kStallSeconds at 20 this is 10 seconds; a request that outlives it after a stop counts as
// ended by the limit.
constexpr auto kStallLimitEnds = std::chrono::seconds(kStallSeconds / 2);

// These are compared with EXPECT_EQ against BoxRecorder's list as vectors, so both the boxes and
// their order must match.
const RecordedBox kNetworkBox{true, "Network error! Please check your internet connection!", "Error"};
const RecordedBox kDiskBox{true, "Not enough disk space!", "Error"};
const RecordedBox kWhitelistBox{true, "Failed to download whitelist!", "Error"};
const RecordedBox kUpdateBox{false, "New version available! The patcher will update itself!", "Update"};

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    // The search resumes after the end of each match, so matches never overlap: "aaaa" with part
    // "aa" counts 2, not 3.
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string Digest(const std::string& content)
{
    // Size and hash together, so two entries are equal only if length and Xxh64 both agree; Tree's
    // file entries are compared against Digest of the expected content.
    return std::to_string(content.size()) + ":" + std::to_string(Xxh64(content));
}

// Every file below `root` as "<size>:<xxh64>", every directory as "<dir>", links as "<link>".
std::map<std::string, std::string> Tree(const fs::path& root)
{
    // Keys are relative paths with forward slashes, so a nested file also brings its directories
    // as entries: "sub" as "<dir>" and "sub/shorter.pak" as a digest.
    std::map<std::string, std::string> tree;
    // The default iterator does not follow directory symlinks, so the files behind a link are
    // never listed or read.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        // Checked before is_directory because a link to a directory would also report as a
        // directory; here it stays "<link>".
        if (it->is_symlink())
            tree[rel] = "<link>";
        else if (it->is_directory())
            tree[rel] = "<dir>";
        else
            tree[rel] = Digest(ReadFile(it->path()));
    }
    return tree;
}

// A server directory laid out as the launcher asks for it.
struct ServerContent
{
    // The directory handed to NginxServer; paths below it mirror the request paths.
    fs::path root;
    // Collects one ListLine per Add, in call order, for Publish to write.
    std::string patchlist;
    // The leading "." keeps the request path relative: joining root with a path that starts with
    // "/" would discard root.
    void Version(const std::string& text) const { WriteFile(root / ("." + kVersionPath), text); }
    // Call Add for every file before Publish, which writes the accumulated list only once.
    void Add(const std::string& name, const std::string& content)
    {
        // The file goes where its request path points, so the server answers it without a route of
        // its own.
        WriteFile(root / ("." + kFilesPath + name), content);
        patchlist += ListLine(name, content);
    }
    void Publish(const std::string& deleteList) const
    {
        // The tests start NginxServer only after Publish, so the lists are complete before any
        // request.
        WriteFile(root / ("." + kPatchlistPath), patchlist);
        WriteFile(root / ("." + kDeleteListPath), deleteList);
    }
};

// Under a sanitizer the resident memory is mostly the runtime's own (shadow memory, quarantine),
// which grows and shrinks on its own: there it measures nothing of the launcher's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kResidentMemoryIsTheLaunchers = false;
#elif defined(__has_feature)
constexpr bool kResidentMemoryIsTheLaunchers =
    !(__has_feature(address_sanitizer) || __has_feature(thread_sanitizer));
#else
constexpr bool kResidentMemoryIsTheLaunchers = true;
#endif

// The peak resident memory of this process from construction on, beside what it held then.
class PeakMemory
{
public:
    // The peak is reset before the size is read, so GrowthKiB measures only what comes after
    // construction.
    PeakMemory()
    {
        // Writing 5 starts the peak (VmHWM) afresh at the present size.
        std::ofstream("/proc/self/clear_refs") << "5";
        // Kept in KiB, the unit /proc/self/status reports.
        start = Field("VmRSS:");
    }
    // Reads the peak against the starting size; a long so that a peak read below the start gives a
    // negative value.
    long GrowthKiB() const { return Field("VmHWM:") - start; }

private:
    // Reads whitespace-separated words until the label, then takes the next number: a line "VmRSS:
    // 12345 kB" yields 12345. A missing label or an unreadable file gives 0.
    static long Field(const std::string& name)
    {
        std::ifstream status("/proc/self/status");
        std::string word;
        while (status >> word)
            if (word == name)
            {
                long kib = 0;
                status >> kib;
                return kib;
            }
        return 0;
    }
    long start = 0;
};

// A server on the launcher's port answering the version "1", `patchList` and an empty delete
// list, and every file of `files`.
std::unique_ptr<TestHttpServer> ServeRoad(TestHttpServer::Reply patchList,
                                          const std::map<std::string, std::string>& files = {})
{
    // Returned by pointer so the caller can add routes and read the request log afterwards.
    auto server = std::make_unique<TestHttpServer>(kPort);
    // The version the EachFailure cases show gives no update box; "2" and "0" give one there.
    server->Route(kVersionPath, 200, "1");
    server->Route(kPatchlistPath, std::move(patchList));
    server->Route(kDeleteListPath, 200, "");
    for (const auto& [name, content] : files)
        server->Route(kFilesPath + name, 200, content);
    return server;
}

// Fixture for every test here: it owns a temporary working directory and a box recorder, and
// guards the port.
class FullRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // isRunning is global and the tests expect failures to drop it to 0, so each test must
        // start at 1.
        isRunning.exchange(1);
        // An ASSERT in SetUp ends the test before any request, since another process on the port
        // would answer in the scripted server's place.
        ASSERT_FALSE(IsListening(kPort))
            << "127.0.0.1:" << kPort << " is taken by a process outside this test; these tests need it";
    }
    // Restores the flag so a test that stopped it leaves the next one unaffected.
    void TearDown() override { isRunning.exchange(1); }

    // Runs a fresh manager from Start to state 6; returns the states seen after each pass.
    std::vector<int32_t> RunUpdate(UpdateManager& manager, std::chrono::seconds limit = 60s)
    {
        std::vector<int32_t> states;
        manager.Start();
        // The state right after Start is recorded first, so a full run reads {1, 2, 3, 4, 5, 6}.
        states.push_back(manager.GetState());
        const bool finished = RunUntilFinished(manager, limit,
                                               [&]()
                                               {
                                                   // Only changes are recorded, so a state that lasts
                                                   // many passes appears once.
                                                   if (states.back() != manager.GetState())
                                                       states.push_back(manager.GetState());
                                               });
        // EXPECT rather than ASSERT, so the caller still checks the directory and boxes of an
        // update that timed out.
        EXPECT_TRUE(finished) << "the update did not end";
        return states;
    }

    // Tests write and read by relative path and call Tree("."), all of which relies on this
    // directory.
    TempWorkDir dir;
    // Catches the boxes of tests that do not make a recorder of their own.
    BoxRecorder boxes;
};

} // namespace

TEST_F(FullRoad, FreshDirectoryGetsEveryFileAndASecondRunNothing)
{
    // The served tree lies under "www" beside the working directory, which is why Tree(".") can
    // equal the files directory alone.
    ServerContent server{dir.Root() / "www", ""};
    server.Version("1\n");
    // 3 << 20 is 3 MiB; the distinct seeds give distinct contents, and the 1-byte and empty files
    // cover the smallest sizes.
    server.Add("Runeva.pak", RandomBytes(3 << 20, 1));
    server.Add("data/maps/world.idx", RandomBytes(70000, 2));
    server.Add("data/maps/world.pak", RandomBytes(1, 3));
    server.Add("empty.dat", "");
    server.Add("bin/client.so", RandomBytes(123457, 4));
    server.Publish("");
    NginxServer nginx(server.root, kPort);

    // Includes the "data", "data/maps" and "bin" directories, so the update must create exactly
    // those and nothing else.
    std::map<std::string, std::string> expected = Tree(server.root / ("." + kFilesPath));
    {
        UpdateManager manager;
        EXPECT_EQ(RunUpdate(manager), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(Tree("."), expected);
        // 3145728 + 70000 + 1 + 0 + 123457 = 3339186 bytes: every file counts, since none existed
        // before.
        EXPECT_EQ(manager.GetTotalSize(), (3u << 20) + 70000 + 1 + 0 + 123457);
        EXPECT_EQ(manager.GetDownloadedSize(), manager.GetTotalSize());
        EXPECT_FLOAT_EQ(manager.GetProgress(), 100.0f);
    }
    // Value-initialized with {} so every field starts at zero before stat fills it.
    struct stat before
    {
    };
    ASSERT_EQ(::stat("Runeva.pak", &before), 0);
    {
        // A second manager on the now complete directory must find nothing to fetch.
        UpdateManager manager;
        RunUpdate(manager);
        // Zero totals show that no file was counted as needing a download.
        EXPECT_EQ(manager.GetTotalSize(), 0u);
        EXPECT_EQ(manager.GetDownloadedSize(), 0u);
    }
    struct stat after
    {
    };
    ASSERT_EQ(::stat("Runeva.pak", &after), 0);
    // An unchanged modification time, down to the nanosecond, shows the second run did not rewrite
    // the file.
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(Tree("."), expected);
    // A successful run shows no box and leaves the launcher running.
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(isRunning.load(), 1);
}

TEST_F(FullRoad, DamagedDirectoryEndsExactlyAsListed)
{
    // The content a serves under two names, once missing and once intact, so equal content in two
    // files is covered.
    const std::string a = RandomBytes(50000, 5), b = RandomBytes(40000, 6), c = RandomBytes(30000, 7);
    ServerContent server{dir.Root() / "www", ""};
    server.Version("1");
    server.Add("missing.pak", a);
    server.Add("sub/shorter.pak", b);
    server.Add("same-size-changed.idx", c);
    server.Add("intact.pak", a);
    // One plain file, one directory with contents, and one symlink that points outside the working
    // directory.
    server.Publish("./old.dll\n./cache\n./linked\n");
    NginxServer nginx(server.root, kPort);

    // Keeps 100 of b's 40000 bytes, so only the size reveals the damage.
    WriteFile("sub/shorter.pak", b.substr(0, 100));
    std::string changed = c;
    // XOR with 0x55 changes the first byte and keeps the length, so only the hash can reveal the
    // change.
    changed[0] ^= 0x55;
    WriteFile("same-size-changed.idx", changed);
    WriteFile("intact.pak", a);
    // The expected tree shows these unlisted archives removed while settings.cfg, also unlisted,
    // stays.
    WriteFile("extra.pak", "stray");
    WriteFile("sub/extra.idx", "stray");
    WriteFile("old.dll", "delete me");
    WriteFile("cache/blob/1.bin", "delete me too");
    WriteFile("settings.cfg", "the player's own");
    WriteFile(dir.Root() / "target/keep.pak", "outside");
    // The expected tree has no "linked" entry, and keep.pak must survive behind it: the link goes,
    // its target stays.
    fs::create_directory_symlink(dir.Root() / "target", "linked");

    UpdateManager manager;
    RunUpdate(manager);
    const std::map<std::string, std::string> expected = {
        {"missing.pak", Digest(a)},     {"sub", "<dir>"},
        {"sub/shorter.pak", Digest(b)}, {"same-size-changed.idx", Digest(c)},
        {"intact.pak", Digest(a)},      {"settings.cfg", Digest("the player's own")}};
    EXPECT_EQ(Tree("."), expected);
    EXPECT_EQ(ReadFile(dir.Root() / "target/keep.pak"), "outside");
    // 50000 + 40000 + 30000 = 120000: intact.pak is left out because it already matches.
    EXPECT_EQ(manager.GetTotalSize(), a.size() + b.size() + c.size());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(FullRoad, EachFailureShowsItsBoxAndEnds)
{
    const std::string file = "content";
    const std::string list = ListLine("game.pak", file);
    // Each of the 100000 lines declares 4294967295 bytes, about 4.29e14 in all, far beyond any
    // disk, which must raise the disk box.
    std::string hugeList;
    for (int i = 0; i < 100000; ++i)
        hugeList += "huge" + std::to_string(i) + ".pak;4294967295;1\n";
    struct Case
    {
        const char* why;
        // Missing routes on a running server answer as the server decides; an empty map means
        // nothing listens on the port at all.
        std::map<std::string, TestHttpServer::Reply> routes; // no routes: no server at all
        std::vector<RecordedBox> boxes;
        // 0 means the launcher ends after the case; 1 means it keeps running.
        int32_t isRunningAfter;
        // Whether patchupdater.exe is expected to run, which leaves patchupdater.ran behind.
        bool selfUpdate;
        bool gameFileArrives;
    };
    // The two length cases bound the version answer: 1 + 4095 = 4096 bytes is accepted, while 1 +
    // (1 << 20) - 1 bytes, 1 MiB, fails with the network box.
    const Case cases[] = {
        {"server unreachable", {}, {kNetworkBox}, 0, false, false},
        {"version not a number", {{kVersionPath, Reply(200, "abc")}}, {kNetworkBox}, 0, false, false},
        {"version behind an error status", {{kVersionPath, Reply(404, "1")}}, {kNetworkBox}, 0, false, false},
        {"other version", {{kVersionPath, Reply(200, "2\n")}}, {kUpdateBox}, 0, true, false},
        {"older version", {{kVersionPath, Reply(200, "0")}}, {kUpdateBox}, 0, true, false},
        {"version answer longer than 4 KiB",
         {{kVersionPath, Reply(200, "1" + std::string((1 << 20) - 1, ' '))},
          {kPatchlistPath, Reply(200, list)},
          {kDeleteListPath, Reply(200, "")},
          {kFilesPath + "game.pak", Reply(200, file)}},
         {kNetworkBox},
         0,
         false,
         false},
        {"version answer of exactly 4 KiB",
         {{kVersionPath, Reply(200, "1" + std::string(4095, ' '))},
          {kPatchlistPath, Reply(200, list)},
          {kDeleteListPath, Reply(200, "")},
          {kFilesPath + "game.pak", Reply(200, file)}},
         {},
         1,
         false,
         true},
        {"patch list without an entry",
         {{kVersionPath, Reply(200, "1")},
          {kPatchlistPath, Reply(200, "\n\n")},
          {kDeleteListPath, Reply(200, "")}},
         {kNetworkBox},
         0,
         false,
         false},
        {"patch list fails",
         {{kVersionPath, Reply(200, "1")}, {kPatchlistPath, Reply(500, list)}},
         {kNetworkBox},
         0,
         false,
         false},
        {"delete list missing",
         {{kVersionPath, Reply(200, "1")}, {kPatchlistPath, Reply(200, list)}},
         {kWhitelistBox, kNetworkBox},
         0,
         false,
         false},
        {"delete list cut short",
         {{kVersionPath, Reply(200, "1")},
          {kPatchlistPath, Reply(200, list)},
          {kDeleteListPath, Reply(200, "./a\n./b\n", Fault::CutShort, 3)}},
         {kWhitelistBox, kNetworkBox},
         0,
         false,
         false},
        {"not enough disk space",
         {{kVersionPath, Reply(200, "1")},
          {kPatchlistPath, Reply(200, list + hugeList)},
          {kDeleteListPath, Reply(200, "")},
          {kFilesPath + "game.pak", Reply(200, file)}},
         {kDiskBox},
         0,
         false,
         false},
        {"everything fine",
         {{kVersionPath, Reply(200, "1")},
          {kPatchlistPath, Reply(200, list)},
          {kDeleteListPath, Reply(200, "")},
          {kFilesPath + "game.pak", Reply(200, file)}},
         {},
         1,
         false,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        TempWorkDir work;
        BoxRecorder recorder;
        isRunning.exchange(1);
        // A shell script under the updater's name whose only trace is the file patchupdater.ran,
        // so a run shows up on disk.
        WriteFile("patchupdater.exe", "#!/bin/sh\necho started > patchupdater.ran\n");
        fs::permissions("patchupdater.exe", fs::perms::owner_exec, fs::perm_options::add);
        std::unique_ptr<TestHttpServer> server;
        // No routes: the server is never made, so the launcher cannot connect at all.
        if (!c.routes.empty())
        {
            server = std::make_unique<TestHttpServer>(kPort);
            for (const auto& [path, r] : c.routes)
                server->Route(path, r);
        }
        UpdateManager manager;
        RunUpdate(manager);
        // Every case, failing or not, must still reach state 6.
        EXPECT_EQ(manager.GetState(), 6);
        EXPECT_EQ(recorder.Boxes(), c.boxes);
        EXPECT_EQ(isRunning.load(), c.isRunningAfter);
        EXPECT_EQ(fs::exists("game.pak"), c.gameFileArrives);
        if (server)
        {
            // game.pak is requested once exactly when it arrives, and never in a failing case, so
            // a failed check stops the update before any file is requested.
            EXPECT_EQ(server->RequestCount(kFilesPath + "game.pak"), c.gameFileArrives ? 1 : 0);
        }
        // The script may finish after RunUpdate returns, so the wait polls for up to 5 s, and only
        // when a run is expected.
        const auto deadline = Clock::now() + 5s;
        while (c.selfUpdate && !fs::exists("patchupdater.ran") && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(fs::exists("patchupdater.ran"), c.selfUpdate);
    }
}

TEST_F(FullRoad, AnswerThatIsNoPatchListLeavesTheInstallationAlone)
{
    // What a captive portal or a misconfigured server sends with status 200 for the patch list.
    const std::string portal =
        "<!DOCTYPE html>\n<html><head><title>Sign in to the network</title>\n"
        "<meta http-equiv=\"refresh\" content=\"5;url=http://portal.invalid/login\">\n"
        "<style>a{color:#06c;text-decoration:none} p{margin:0;padding:4px;font:12px/1.4 sans-serif}</style>\n"
        "</head><body><p>Accept the terms of use to go on.</p>\n"
        "<form method=\"post\" action=\"/accept\"><input type=\"submit\" value=\"Accept\"></form>\n"
        "</body></html>\n";
    const std::string css =
        "<html><head><style>\nbody{margin:0;padding:0;color:#333}\n</style></head></html>\n";
    // 1 << 20 is 1 MiB; each RandomBytes seed gives its own content.
    const std::string garbage = RandomBytes(1 << 20, 21);
    const std::string one = "one", two = "two";
    // Two valid lines buried between two 512 KiB blocks; the "\n" ends the random prefix's last
    // line so the first entry starts a line of its own.
    const std::string garbageWithLines = RandomBytes(1 << 19, 22) + "\n" + ListLine("junk/one.dat", one) +
                                         ListLine("two.dat", two) + RandomBytes(1 << 19, 23);
    std::vector<PatchEntry> readable;
    // Guards the case's meaning: if the random bytes happened to hold a readable line, the 1 MiB
    // case would no longer test an answer with no entry.
    ParsePatchList(garbage, readable);
    ASSERT_TRUE(readable.empty()) << "the random bytes were meant to hold no line that reads";

    struct Case
    {
        const char* why;
        std::string answer;
        std::map<std::string, std::string> served; // what the server has besides the lists
        std::vector<RecordedBox> boxes;
        std::map<std::string, std::string> added; // what the installation gains
    };
    // Each answer without a readable entry must show the network box and leave every existing
    // archive in place, though all of them are unlisted.
    const Case cases[] = {
        {"captive portal page", portal, {}, {kNetworkBox}, {}},
        {"page with one CSS line", css, {}, {kNetworkBox}, {}},
        {"1 MiB of random bytes", garbage, {}, {kNetworkBox}, {}},
        // The two lines that read name no archive, so no archive is stray.
        {"random bytes around two lines that read",
         garbageWithLines,
         {{"junk/one.dat", one}, {"two.dat", two}},
         {},
         {{"junk", "<dir>"}, {"junk/one.dat", Digest(one)}, {"two.dat", Digest(two)}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        TempWorkDir work;
        BoxRecorder recorder;
        isRunning.exchange(1);
        WriteFile("Runeva.pak", RandomBytes(70000, 24));
        WriteFile("data/maps/world.idx", RandomBytes(3000, 25));
        WriteFile("data/maps/world.pak", RandomBytes(5000, 26));
        WriteFile("bin/client.so", RandomBytes(2000, 27));
        WriteFile("settings.cfg", "the player's own");
        // The snapshot is taken before the server starts; the case's gains are merged in, so
        // nothing may disappear.
        std::map<std::string, std::string> expected = Tree(".");
        expected.insert(c.added.begin(), c.added.end());
        const auto server = ServeRoad(Reply(200, c.answer), c.served);

        UpdateManager manager;
        RunUpdate(manager);
        EXPECT_EQ(recorder.Boxes(), c.boxes);
        // The launcher keeps running exactly when no box appears.
        EXPECT_EQ(isRunning.load(), c.boxes.empty() ? 1 : 0);
        EXPECT_EQ(Tree("."), expected);
        // Every file request must be for a name the case serves, so no name is made up out of the
        // garbage.
        for (const std::string& request : server->Requests())
            if (request.starts_with(kFilesPath))
            {
                EXPECT_TRUE(c.served.contains(request.substr(kFilesPath.size()))) << request;
            }
    }
}

TEST_F(FullRoad, DeleteListWithCrlfLineEndsRemovesWhatAnLfOneRemoves)
{
    const std::string game = "game";
    // Five line-end forms of the same three names; every one must leave the same tree.
    const std::pair<const char*, std::string> deleteLists[] = {
        {"LF", "./old.dll\n./cache\n./bin/stale.so\n"},
        {"CRLF", "./old.dll\r\n./cache\r\n./bin/stale.so\r\n"},
        {"CRLF, nothing after the last line", "./old.dll\r\n./cache\r\n./bin/stale.so"},
        {"CRLF with empty lines", "\r\n./old.dll\r\n\r\n./cache\r\n./bin/stale.so\r\n\r\n"},
        {"LF and CRLF mixed", "./old.dll\r\n./cache\n./bin/stale.so\r\n"},
    };
    for (const auto& [why, deleteList] : deleteLists)
    {
        SCOPED_TRACE(why);
        TempWorkDir work;
        BoxRecorder recorder;
        WriteFile("game.pak", game);
        WriteFile("old.dll", "old");
        WriteFile("cache/blob/1.bin", "cached");
        WriteFile("bin/stale.so", "stale");
        WriteFile("bin/client.so", "kept");
        WriteFile("settings.cfg", "kept");
        const auto server = ServeRoad(Reply(200, ListLine("game.pak", game)));
        // The test relies on this route answering the delete list in place of the empty one
        // ServeRoad set.
        server->Route(kDeleteListPath, 200, deleteList);

        UpdateManager manager;
        RunUpdate(manager);
        EXPECT_TRUE(recorder.Boxes().empty());
        // bin/stale.so goes while bin/client.so beside it stays, the whole cache directory goes,
        // and old.dll goes.
        EXPECT_EQ(Tree("."), (std::map<std::string, std::string>{{"game.pak", Digest(game)},
                                                                 {"bin", "<dir>"},
                                                                 {"bin/client.so", Digest("kept")},
                                                                 {"settings.cfg", Digest("kept")}}));
    }
}

// The delete list and the patch list name the same files: the delete list gives way, and every
// listed file ends present and verified, fetched only when it was not valid before.
TEST_F(FullRoad, DeleteListNeverRemovesAListedFile)
{
    struct Case
    {
        std::string why;
        // Every listed file appears in the patch list, whether or not the server serves it.
        std::map<std::string, std::string> listed;    // name and content on the server
        std::map<std::string, std::string> installed; // what lies in the installation before
        std::string deleteList;
        std::set<std::string> fetched;                   // listed files that must be downloaded
        std::map<std::string, std::string> unlistedLeft; // what else the installation holds after, as Tree
    };
    // A vector, since Case holds strings and maps and the large case is moved in.
    std::vector<Case> cases;
    const std::string a = RandomBytes(5000, 31);
    cases.push_back({.why = "a valid listed file named in the delete list",
                     .listed = {{"a.pak", a}},
                     .installed = {{"a.pak", a}},
                     .deleteList = "./a.pak\n",
                     .fetched = {},
                     .unlistedLeft = {}});
    // 100000 files spread over 100 directories: for i = 1234 the name is "d34/f1234.pak" with
    // content "1234". Every one is installed valid and also named in the delete list.
    Case many{.why = "100,000 valid listed files, each named in the delete list",
              .listed = {},
              .installed = {},
              .deleteList = {},
              .fetched = {},
              .unlistedLeft = {}};
    for (int i = 0; i < 100000; ++i)
    {
        const std::string name = "d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".pak";
        const std::string content = std::to_string(i);
        many.listed[name] = content;
        many.installed[name] = content;
        many.deleteList += "./" + name + "\n";
    }
    cases.push_back(std::move(many));
    const std::string b = RandomBytes(3000, 32), stale = RandomBytes(2000, 33), d = RandomBytes(1000, 34);
    // "data" is delete-listed. a.pak and b.idx are valid and stay unfetched; c.pak holds "stale"
    // and new.pak is absent, so both are fetched. The three unlisted files under data go, and
    // settings.cfg outside it stays.
    cases.push_back({.why = "a delete-listed directory holding listed files and other content",
                     .listed = {{"data/a.pak", a},
                                {"data/maps/b.idx", b},
                                {"data/maps/c.pak", stale},
                                {"data/new.pak", d}},
                     .installed = {{"data/a.pak", a},
                                   {"data/maps/b.idx", b},
                                   {"data/maps/c.pak", "stale"},
                                   {"data/old.bin", "unlisted"},
                                   {"data/cache/blob.bin", "unlisted"},
                                   {"data/maps/notes.txt", "unlisted"},
                                   {"settings.cfg", "the player's own"}},
                     .deleteList = "./data\n",
                     .fetched = {"data/maps/c.pak", "data/new.pak"},
                     .unlistedLeft = {{"settings.cfg", Digest("the player's own")}}});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        TempWorkDir work;
        BoxRecorder recorder;
        isRunning.exchange(1);
        for (const auto& [name, content] : c.installed)
            WriteFile(name, content);
        std::string patchList;
        // Starts from what else must remain, then adds each listed file and its directories.
        std::map<std::string, std::string> expected = c.unlistedLeft;
        for (const auto& [name, content] : c.listed)
        {
            patchList += ListLine(name, content);
            expected[name] = Digest(content);
            // Walks up until parent_path is empty: "data/maps/b.idx" adds "data/maps", then
            // "data".
            for (fs::path parent = fs::path(name).parent_path(); !parent.empty();
                 parent = parent.parent_path())
                expected[parent.generic_string()] = "<dir>";
        }
        // The server holds only the files to fetch: a needless request shows among its requests.
        std::map<std::string, std::string> served;
        // at() throws for a fetched name that is not listed, so the case data must name only
        // listed files.
        for (const std::string& name : c.fetched)
            served[name] = c.listed.at(name);
        const auto server = ServeRoad(Reply(200, patchList), served);
        server->Route(kDeleteListPath, 200, c.deleteList);

        UpdateManager manager;
        // 120 s leaves room for the 100000-file case.
        RunUpdate(manager, 120s);
        EXPECT_TRUE(recorder.Boxes().empty());
        EXPECT_EQ(isRunning.load(), 1);
        EXPECT_EQ(Tree("."), expected);
        std::set<std::string> fetched;
        for (const std::string& request : server->Requests())
            if (request.starts_with(kFilesPath))
                fetched.insert(request.substr(kFilesPath.size()));
        // Set equality: the files fetched are exactly the expected ones, with no extra request.
        EXPECT_EQ(fetched, c.fetched);
    }
}

// Answers saved by an editor that starts them with a byte-order mark, and a patch list with lines
// that are no entries: the player's archives stay, and each skipped line is named on stderr.
TEST_F(FullRoad, ListAnswersWithAMarkAndSkippedLinesKeepThePlayersArchives)
{
    const std::string mark = "\xEF\xBB\xBF";
    const std::string a = RandomBytes(4000, 41), huge = RandomBytes(3000, 42), fresh = RandomBytes(2000, 43);
    const std::string patchList = mark + ListLine("a.pak", a) + // line 1
                                  "huge.pak;5000000000;123\n" + // 2: the size exceeds 32 bits
                                  ";1;2\n" +                    // 3: no name
                                  "\n" +                        // 4: empty, not reported
                                  "data/bad.idx;1;;\n" +        // 5: four fields
                                  "data/other.idx;x;1\n" +      // 6: the size does not read
                                  ListLine("fresh.dat", fresh); // 7
    // Only fresh.dat is served: a.pak is already valid and huge.pak's line is skipped, so neither
    // may be requested.
    const auto server = ServeRoad(Reply(200, patchList), {{"fresh.dat", fresh}});
    // The version must read as 1 despite the mark and the CRLF, or the update box would appear.
    server->Route(kVersionPath, 200, mark + "1\r\n");
    // old.dll is expected gone, so the mark must not join the first name of the delete list.
    server->Route(kDeleteListPath, 200, mark + "./old.dll\r\n");
    WriteFile("a.pak", a);
    // huge.pak stays though its line was skipped, as the expected tree shows.
    WriteFile("huge.pak", huge);
    WriteFile("data/other.idx", "the player's");
    WriteFile("data/bad.idx", "stray");
    // Unlisted, so the expected tree shows it removed.
    WriteFile("stray.pak", "stray");
    WriteFile("old.dll", "old");

    ::testing::internal::CaptureStderr();
    UpdateManager manager;
    RunUpdate(manager);
    // Read right after the run, so the capture holds only the update's output.
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(boxes.Boxes().empty());
    // data/bad.idx goes: a line of four fields names nothing, so the stray rule takes the file.
    const std::map<std::string, std::string> expected = {{"a.pak", Digest(a)},
                                                         {"huge.pak", Digest(huge)},
                                                         {"data", "<dir>"},
                                                         {"data/other.idx", Digest("the player's")},
                                                         {"fresh.dat", Digest(fresh)}};
    EXPECT_EQ(Tree("."), expected);
    EXPECT_EQ(server->RequestCount(kFilesPath + "a.pak"), 0);
    EXPECT_EQ(server->RequestCount(kFilesPath + "huge.pak"), 0);
    const char* skipped[] = {
        "patch list: line 2 skipped: the size does not read as a number up to 4294967295",
        "patch list: line 3 skipped: the name names no file", "patch list: line 5 skipped: not three fields",
        "patch list: line 6 skipped: the size does not read as a number up to 4294967295"};
    // Each message must appear with its newline, so a message followed by more text on the same
    // line fails.
    for (const char* line : skipped)
        EXPECT_NE(err.find(std::string(line) + "\n"), std::string::npos) << line << " is missing:\n" << err;
    EXPECT_EQ(Occurrences(err, "patch list: "), std::size(skipped)) << err;
}

TEST_F(FullRoad, SkippedLinesPastAHundredAreCounted)
{
    std::string patchList = ListLine("game.dat", "game");
    for (int i = 0; i < 250; ++i)
        patchList += "broken" + std::to_string(i) + "\n";
    const auto server = ServeRoad(Reply(200, patchList), {{"game.dat", "game"}});
    ::testing::internal::CaptureStderr();
    UpdateManager manager;
    RunUpdate(manager);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(ReadFile("game.dat"), "game");
    EXPECT_EQ(Occurrences(err, " skipped: not three fields\n"), 100u) << err;
    EXPECT_NE(err.find("patch list: line 2 skipped"), std::string::npos) << err;
    EXPECT_NE(err.find("patch list: line 101 skipped"), std::string::npos) << err;
    EXPECT_EQ(err.find("patch list: line 102 skipped"), std::string::npos) << err;
    // The other 250 - 100 = 150 lines appear only as a count.
    EXPECT_NE(err.find("patch list: 150 more lines skipped\n"), std::string::npos) << err;
}

TEST_F(FullRoad, ListAnswersLongerThanTheirBoundFailWithoutBeingHeld)
{
    // The bound is lowered for the test, so that an answer 64 times as long stays cheap; an answer
    // collected whole would raise the peak memory by all of it.
    constexpr std::size_t kBound = 1 << 20;
    // A copy of the current settings with only the list answer limit changed.
    RequestSettings settings = RequestSettingsHook::Current();
    settings.listAnswerLimit = kBound;
    ScopedRequestSettings bounded(settings);
    const std::string file = "content";
    const std::string line = ListLine("game.pak", file);
    // Each piece alone is a good list; the answer repeats it 1024 times.
    TestHttpServer::Reply huge = Reply(200, line + std::string((64 << 10) - line.size(), '\n'));
    huge.repeat = 1024;
    // The full size the server would send, which an accepting launcher would have to read in full.
    const std::size_t hugeSize = huge.body.size() * huge.repeat;
    struct Case
    {
        const char* why;
        std::string path; // answered with `answer`
        TestHttpServer::Reply answer;
        std::vector<RecordedBox> boxes;
    };
    const Case cases[] = {
        {"patch list of 64 MiB", kPatchlistPath, huge, {kNetworkBox}},
        {"delete list of 64 MiB", kDeleteListPath, huge, {kWhitelistBox, kNetworkBox}},
        {"patch list of exactly the bound",
         kPatchlistPath,
         Reply(200, line + std::string(kBound - line.size(), '\n')),
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        TempWorkDir work;
        BoxRecorder recorder;
        isRunning.exchange(1);
        const auto server = ServeRoad(Reply(200, line), {{"game.pak", file}});
        server->Route(c.path, c.answer);
        // Made after the server is set up, so the growth covers the update run alone.
        const PeakMemory peak;

        UpdateManager manager;
        RunUpdate(manager);
        EXPECT_EQ(recorder.Boxes(), c.boxes);
        // game.pak arrives exactly when the case expects no box.
        EXPECT_EQ(fs::exists("game.pak"), c.boxes.empty());
        if (!c.boxes.empty())
        {
            // Fewer bytes sent than the whole answer shows the launcher stopped reading at the
            // bound.
            EXPECT_LT(server->BodyBytesSent(c.path), hugeSize) << "the launcher took the whole answer";
            // Signed: the peak has been read below the size at the start.
            const long long growth = peak.GrowthKiB() * 1024LL;
            // Skipped under a sanitizer, where resident memory does not measure the launcher.
            if (kResidentMemoryIsTheLaunchers)
            {
                // 16 * kBound is 16 MiB, a quarter of the 64 MiB answer, so holding the whole
                // answer would fail this.
                EXPECT_LT(growth, static_cast<long long>(16 * kBound))
                    << "bytes beyond the memory held before the update";
            }
        }
    }
}

// A file that still fails after its three attempts fails the update: the stage first tries every
// other file, then the network-error box, and the launcher ends (the start button stays dark).
TEST_F(FullRoad, FileThatKeepsFailingEndsTheUpdateWithTheNetworkBox)
{
    // A one-second stall limit for the stalling case, which is tried three times.
    ShortStallLimit stall(1);
    const std::string good = RandomBytes(10000, 12), bad = RandomBytes(10000, 13);
    std::string sameSize = bad;
    // Flips the lowest bit of byte 9: still 10000 bytes, but a different hash.
    sameSize[9] ^= 1;
    struct Case
    {
        const char* why;
        TestHttpServer::Reply reply;
    };
    // Five ways one file can fail; each must end the same way.
    const Case cases[] = {
        {"error page", {404, "<html>gone</html>"}},
        {"cut short", {200, bad, Fault::CutShort, 5000}},
        {"reset mid-body", {200, bad, Fault::Reset, 5000}},
        {"other bytes of the same size", {200, sameSize}},
        {"stalls", {200, bad, Fault::Stall, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        TempWorkDir work;
        BoxRecorder recorder;
        isRunning.exchange(1);
        TestHttpServer server(kPort);
        server.Route(kVersionPath, 200, "1");
        server.Route(kDeleteListPath, 200, "");
        // The third name holds a backslash; 728 routes it percent-encoded as %5C, the form the
        // test expects in the request.
        server.Route(kPatchlistPath, 200,
                     ListLine("failing.pak", bad) + ListLine("data/good.pak", good) +
                         ListLine("data\\back.pak", good));
        server.Route(kFilesPath + "failing.pak", c.reply);
        server.Route(kFilesPath + "data/good.pak", 200, good);
        server.Route(kFilesPath + "data%5Cback.pak", 200, good);

        UpdateManager manager;
        RunUpdate(manager, 120s);
        EXPECT_EQ(manager.GetState(), 6);
        EXPECT_EQ(recorder.Boxes(), std::vector<RecordedBox>{kNetworkBox});
        EXPECT_EQ(isRunning.load(), 0);
        // Three attempts for the failing file, then it counts as failed.
        EXPECT_EQ(server.RequestCount(kFilesPath + "failing.pak"), 3);
        EXPECT_EQ(server.RequestCount(kFilesPath + "data/good.pak"), 1) << "the stage tried every file";
        EXPECT_EQ(ReadFile("data/good.pak"), good);
        // The backslash name must land as data/back.pak, in the data directory.
        EXPECT_EQ(ReadFile("data/back.pak"), good) << "a backslash separates on disk";
        // 2 * 10000 = 20000: both good files count, the failing one does not.
        EXPECT_EQ(manager.GetDownloadedSize(), 2 * good.size());
    }
}

TEST_F(FullRoad, ClosingDuringADownloadEndsItPromptly)
{
    // 8 << 20 is 8 MiB, used for both files.
    const std::string big = RandomBytes(8 << 20, 14);
    TestHttpServer server(kPort);
    server.Route(kVersionPath, 200, "1");
    server.Route(kDeleteListPath, 200, "");
    server.Route(kPatchlistPath, 200, ListLine("first.pak", big) + ListLine("second.pak", big));
    TestHttpServer::Reply drip;
    drip.body = big;
    drip.fault = Fault::Drip;
    // 16 KiB every 20 ms: 8 MiB / 16 KiB = 512 chunks, about 10.2 s for the whole body.
    drip.dripChunk = 16 << 10;
    drip.dripMillis = 20;
    server.Route(kFilesPath + "first.pak", drip);
    server.Route(kFilesPath + "second.pak", 200, big);

    UpdateManager manager;
    manager.Start();
    bool closed = false;
    const bool finished = RunUntilFinished(manager, 60s,
                                           [&]()
                                           {
                                               // The close comes once the first bytes are counted,
                                               // so the transfer is surely under way.
                                               if (!closed && manager.GetDownloadedSize() > 0)
                                               {
                                                   closed = true;
                                                   isRunning.exchange(0); // the close button
                                               }
                                           });
    ASSERT_TRUE(finished);
    ASSERT_TRUE(closed);
    // The drip takes about ten seconds; the close, not the end of the file, ended the transfer.
    EXPECT_LT(server.BodyBytesSent(kFilesPath + "first.pak"), big.size());
    EXPECT_EQ(server.RequestCount(kFilesPath + "first.pak"), 1) << "no further attempt";
    EXPECT_EQ(server.RequestCount(kFilesPath + "second.pak"), 0) << "no further file";
    // After the close the downloaded size is expected back at 0, counting no part of the
    // interrupted file.
    EXPECT_EQ(manager.GetDownloadedSize(), 0u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(FullRoad, ClosingDuringAListRequestThatGetsNoAnswerEndsPromptly)
{
    // A 20-second limit, so an end well under 10 s can only come from the close.
    ShortStallLimit stall(kStallSeconds);
    const std::string file = "content";
    // Each list request in turn gets no answer while the other two answer normally.
    for (const std::string& silentPath : {kVersionPath, kPatchlistPath, kDeleteListPath})
    {
        SCOPED_TRACE(silentPath);
        TempWorkDir work;
        BoxRecorder recorder;
        isRunning.exchange(1);
        TestHttpServer server(kPort);
        server.Route(kVersionPath, 200, "1");
        server.Route(kPatchlistPath, 200, ListLine("game.pak", file));
        server.Route(kDeleteListPath, 200, "");
        TestHttpServer::Reply silent;
        silent.fault = Fault::Silent;
        server.Route(silentPath, silent);

        // As the main loop: a step, then the close button once the request hangs, and the loop
        // ends before the next step; the process exit then destroys the manager.
        auto manager = std::make_unique<UpdateManager>();
        manager->Start();
        const auto deadline = Clock::now() + 10s;
        // Steps the manager about 30 times a second until the silent request arrives, for at most
        // 10 s.
        while (server.RequestCount(silentPath) == 0 && Clock::now() < deadline)
        {
            manager->Update();
            std::this_thread::sleep_for(33ms);
        }
        ASSERT_EQ(server.RequestCount(silentPath), 1);
        // Gives the request time to settle into its wait before the close.
        std::this_thread::sleep_for(200ms);
        const auto closed = Clock::now();
        isRunning.exchange(0);
        // Destruction must return promptly even though the request is still waiting for an answer.
        manager.reset();
        EXPECT_LT(Clock::now() - closed, kStallLimitEnds)
            << "the stall limit, not the close, ended the request";
        EXPECT_EQ(recorder.Boxes(), std::vector<RecordedBox>{}) << "closing is no failure to report";
        // The update never got as far as the game file.
        EXPECT_FALSE(fs::exists("game.pak"));
    }
}

TEST_F(FullRoad, DownloadStageWithoutWorkOrAfterStopMakesNoRequest)
{
    TestHttpServer server(kPort);
    server.Route(kFilesPath + "x.pak", 200, "x");
    for (bool stopped : {false, true})
    {
        isRunning.exchange(stopped ? 0 : 1);
        UpdateManager manager;
        // The fourth field takes the loop's flag; in neither round may the server see a request
        // (833).
        Access::PatchList(manager) = {{"x.pak", 1, Xxh64("x"), stopped}};
        Access::StartDownloadFiles(manager);
        ASSERT_TRUE(RunUntilFinished(manager, 10s));
        // The flag is unchanged, so a stage with nothing to do does not end the launcher.
        EXPECT_EQ(isRunning.load(), stopped ? 0 : 1);
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(FullRoad, DestructionDuringAStalledDownloadEndsOnceStopped)
{
    ShortStallLimit limit(kStallSeconds);
    TestHttpServer server(kPort);
    TestHttpServer::Reply stall;
    stall.body = std::string(100000, 'z');
    stall.fault = Fault::Stall;
    server.Route(kFilesPath + "stuck.pak", stall);
    auto manager = std::make_unique<UpdateManager>();
    // One entry for the stalled file, its size matching the 100000-byte body.
    Access::PatchList(*manager) = {{"stuck.pak", 100000, 1, true}};
    Access::StartDownloadFiles(*manager);
    const auto deadline = Clock::now() + 10s;
    // Waits up to 10 s for the request to arrive, so the stop comes during the transfer.
    while (server.Requests().empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(server.Requests().empty());
    const auto stopped = Clock::now();
    isRunning.exchange(0);
    // Destruction must end the stalled transfer well before the stall limit would.
    manager.reset();
    EXPECT_LT(Clock::now() - stopped, kStallLimitEnds) << "the stall limit, not the stop, ended the transfer";
    // A single request: no further attempt after the stop.
    EXPECT_EQ(server.RequestCount(kFilesPath + "stuck.pak"), 1);
}

TEST_F(FullRoad, BadNamesFromTheServerNeverReachOutside)
{
    // Sentinels beside the working directory, which the server's lists aim at.
    WriteFile(dir.Root() / "x.pak", "sentinel");
    // A second sentinel inside a directory, so both a file and a directory outside are watched.
    WriteFile(dir.Root() / "sentinel-dir/inner.pak", "sentinel");
    const auto outsideBefore = Tree(dir.Root() / "sentinel-dir");
    const std::string good = "good";
    // Parent steps, absolute and drive forms, backslash separators, a bare "..", and a mix of "./"
    // with "..", all aiming beside the working directory.
    const char* badNames[] = {"../x.pak",
                              "dir/../../x.pak",
                              "/x.pak",
                              "C:x.pak",
                              "\\x.pak",
                              "a\\..\\..\\x.pak",
                              "..\\x.pak",
                              "..",
                              "../sentinel-dir/inner.pak",
                              "./../x.pak"};
    std::string list;
    TestHttpServer server(kPort);
    for (const char* name : badNames)
    {
        // Each line declares 4 bytes with the hash of "evil", so a fetched file would verify as
        // valid.
        list += std::string(name) + ";4;" + std::to_string(Xxh64("evil")) + "\n";
        // Every bad name is served, so only the launcher's own checks can keep it off the disk.
        server.Route(kFilesPath + name, 200, "evil");
    }
    list += ListLine("dir/good.pak", good);
    server.Route(kFilesPath + "dir/good.pak", 200, good);
    server.Route(kVersionPath, 200, "1");
    server.Route(kPatchlistPath, 200, list);
    // The delete list aims outside too: relative climbs, the sentinel's absolute path, the
    // sentinel directory, "..", and "/".
    server.Route(kDeleteListPath, 200,
                 "../x.pak\n./../x.pak\n" + (dir.Root() / "x.pak").string() +
                     "\n../sentinel-dir\n./../sentinel-dir\n"
                     "./..\n..\n/\n./dir/../../x.pak\n");

    UpdateManager manager;
    RunUpdate(manager);
    EXPECT_EQ(ReadFile(dir.Root() / "x.pak"), "sentinel");
    EXPECT_EQ(Tree(dir.Root() / "sentinel-dir"), outsideBefore);
    std::set<std::string> rootEntries;
    for (const auto& e : fs::directory_iterator(dir.Root()))
        rootEntries.insert(e.path().filename().string());
    // Only these three entries remain beside one another, so nothing was created next to the
    // working directory.
    EXPECT_EQ(rootEntries, (std::set<std::string>{"work", "x.pak", "sentinel-dir"}));
    EXPECT_EQ(Tree("."),
              (std::map<std::string, std::string>{{"dir", "<dir>"}, {"dir/good.pak", Digest(good)}}));
    // Exactly these four requests, in this order: no bad name was even requested.
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{kVersionPath, kPatchlistPath, kDeleteListPath,
                                                           kFilesPath + "dir/good.pak"}));
}
