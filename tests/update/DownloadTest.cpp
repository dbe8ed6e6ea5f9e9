// Requests against a scripted server on 127.0.0.1: list requests and single download attempts
// under faults (error pages, cut bodies, stalls, slow drips, wrong bytes, failing writes), the
// addresses the download stage asks for, and its one kept connection (against nginx).

#include "NginxServer.h"
#include "TestHttpServer.h"
#include "UpdateTestSupport.h"
#include "core/Running.h"
#include "update/ServerLists.h"
#include "update/ServerRequest.h"
#include "update/TemporaryDownload.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Access = UpdateManagerTestAccess;
using Fault = TestHttpServer::Fault;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace
{

// An entry as the file check leaves a file it found missing or changed.
PatchEntry Marked(PatchEntry entry)
{
    entry.needsDownload = true;
    return entry;
}

// The names in `directory`.
std::set<std::string> DirectoryNames(const fs::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

std::string RequestPathOfUrl(const std::string& url)
{
    return std::string(RequestPathOf(url));
}

// A tmpfs for one test: mounted with `options`, `files` written to it, then read-only if asked.
struct SmallFileSystem
{
    std::string options;
    std::map<std::string, std::string> files;
    bool readOnly = false;
};

// Runs `body` in a child process with a mount namespace of its own, in which `fileSystem` is
// mounted on `at` (an empty directory) and made the working directory; the child's stderr goes to
// `errorFile`. The mount is gone with the child, whatever happens to it. Returns what `body`
// returned; none, with `why` said, where this machine allows no such mount.
template <typename Body>
std::optional<std::string> RunOnSmallFileSystem(const fs::path& at, const SmallFileSystem& fileSystem,
                                                const fs::path& errorFile, Body&& body, std::string& why)
{
    int fds[2];
    if (::pipe(fds) != 0)
    {
        why = "no pipe";
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Only this thread lives in the child: nothing here may wait for another.
        ::close(fds[0]);
        const auto reply = [&](char kind, const std::string& text)
        {
            const std::string message = kind + text;
            const bool sent =
                ::write(fds[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
            ::_exit(sent ? 0 : 1);
        };
        const auto fail = [&](const std::string& step) { reply('!', step + ": " + std::strerror(errno)); };
        if (::unshare(CLONE_NEWNS) != 0)
            fail("unshare(CLONE_NEWNS)");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            fail("making the mounts private");
        if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, fileSystem.options.c_str()) != 0)
            fail("mount -t tmpfs -o " + fileSystem.options);
        try
        {
            for (const auto& [name, content] : fileSystem.files)
                WriteFile(at / name, content);
            if (fileSystem.readOnly &&
                ::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                fail("remounting read-only");
            fs::current_path(at);
            const int error = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (error < 0 || ::dup2(error, STDERR_FILENO) < 0)
                fail("redirecting stderr");
            reply('=', body());
        }
        catch (const std::exception& e)
        {
            reply('!', e.what());
        }
    }
    ::close(fds[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || message.empty())
        throw std::runtime_error("the child on the small file system ended without a report");
    if (message[0] == '!')
    {
        why = message.substr(1);
        return std::nullopt;
    }
    return message.substr(1);
}

// Every file below the working directory as "name:size:xxh64", one per line, sorted.
std::string Listing()
{
    std::set<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator("."))
        if (entry.is_regular_file())
        {
            const std::string content = ReadFile(entry.path());
            lines.insert(fs::relative(entry.path(), ".").string() + ":" + std::to_string(content.size()) +
                         ":" + std::to_string(Xxh64(content)));
        }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class Requests : public ::testing::Test
{
protected:
    void SetUp() override { isRunning.exchange(1); }
    void TearDown() override { isRunning.exchange(1); }
    TempWorkDir dir;
    TestHttpServer server;
};

} // namespace

TEST_F(Requests, ListRequestSucceedsOnlyForAWholeAnswerBelow400)
{
    ShortStallLimit stall(1);
    struct Case
    {
        const char* why;
        TestHttpServer::Reply reply;
        bool ok;
    };
    const Case cases[] = {
        {"plain answer", Reply(200, "1\n"), true},
        {"empty answer", Reply(200, ""), true},
        {"redirects are not followed: their body is the answer", Reply(301, "moved"), true},
        {"not found", Reply(404, "<html>404</html>"), false},
        {"server error", Reply(500, "1"), false},
        {"body cut short", Reply(200, std::string(5000, 'x'), Fault::CutShort, 100), false},
        {"stalled before the body", Reply(200, std::string(5000, 'x'), Fault::Stall, 0), false},
        {"no answer at all", Reply(200, "1", Fault::Silent), false},
    };
    for (const Case& c : cases)
    {
        server.Route("/list", c.reply);
        std::string body;
        const auto start = Clock::now();
        EXPECT_EQ(PerformListRequest(server.Url("/list"), body), c.ok) << c.why;
        EXPECT_LT(Clock::now() - start, 10s) << c.why;
        if (c.ok)
        {
            EXPECT_EQ(body, c.reply.body) << c.why;
        }
    }
    std::string body;
    EXPECT_FALSE(
        PerformListRequest("http://127.0.0.1:" + std::to_string(TestHttpServer::UnusedPort()) + "/", body))
        << "connection refused";
    WriteFile("local.txt", "1");
    EXPECT_FALSE(PerformListRequest("file://" + fs::absolute("local.txt").string(), body))
        << "only HTTP and HTTPS may carry an answer";
    EXPECT_TRUE(body.empty());
}

TEST_F(Requests, WholeFileWithListedChecksumSucceeds)
{
    UpdateManager manager;
    const std::string content = RandomBytes(300000, 7);
    server.Route("/f/data/x.pak", 200, content);
    Access::DownloadedSize(manager) = 1000;
    EXPECT_TRUE(manager.DownloadFileFromUrl(server.Url("/f/data/x.pak"), Entry("data/x.pak", content)));
    EXPECT_EQ(ReadFile("data/x.pak"), content);
    EXPECT_EQ(manager.GetDownloadedSize(), 1000 + content.size());
    EXPECT_EQ(Access::SpeedCounter(manager).load(), content.size());
}

TEST_F(Requests, DownloadedSiblingProgramsCanBeStarted)
{
    UpdateManager manager;
    const std::string content = "#!/bin/sh\n";
    const std::pair<const char*, bool> cases[] = {
        {"Runeva.exe", true},      {"patchupdater.exe", true}, {"config.exe", true},
        {"bin/Runeva.exe", false}, {"runeva.exe", false},      {"Runeva.exe.pak", false},
    };
    for (const auto& [name, executable] : cases)
    {
        server.Route(std::string("/f/") + name, 200, content);
        ASSERT_TRUE(manager.DownloadFileFromUrl(server.Url(std::string("/f/") + name), Entry(name, content)))
            << name;
        const fs::perms perms = fs::status(name).permissions();
        EXPECT_EQ((perms & fs::perms::owner_exec) != fs::perms::none, executable) << name;
        EXPECT_EQ((perms & fs::perms::owner_read) != fs::perms::none, true) << name;
    }
}

// The execute bit goes on the temporary file, before it takes the program's name; one that cannot
// be set writes one line and leaves the verified file installed.
TEST_F(Requests, ExecuteBitThatCannotBeSetWritesOneLine)
{
    static std::vector<std::string> asked;
    static bool finalNameTaken;
    asked.clear();
    finalNameTaken = false;
    UpdateManager manager;
    Access::MakeExecutableFunction(manager) = [](const std::string& path) noexcept
    {
        asked.push_back(path);
        finalNameTaken = fs::exists("Runeva.exe");
        errno = EPERM;
        return false;
    };
    const std::string content = "#!/bin/sh\n";
    server.Route("/f/Runeva.exe", 200, content);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(manager.DownloadFileFromUrl(server.Url("/f/Runeva.exe"), Entry("Runeva.exe", content)));
    const std::string temporary =
        (fs::current_path() / "Runeva.exe").string() + std::string(kTemporaryDownloadSuffix);
    EXPECT_EQ(Lines(::testing::internal::GetCapturedStderr()),
              std::vector<std::string>{"cannot make " + temporary + " executable: Operation not permitted"});
    EXPECT_EQ(asked, std::vector<std::string>{temporary});
    EXPECT_FALSE(finalNameTaken) << "the bit came after the rename";
    EXPECT_EQ(ReadFile("Runeva.exe"), content);
}

// Whatever a failed attempt received goes with its temporary file: the copy on disk is the one
// from before, byte for byte, and the bytes are taken back from the figure.
TEST_F(Requests, FailedAttemptKeepsTheOldCopyAndTakesItsBytesBack)
{
    ShortStallLimit stall(1);
    const std::string content = RandomBytes(100000, 8);
    const std::string old = RandomBytes(70000, 81);
    std::string other = content;
    other[500] ^= 0x40;
    struct Case
    {
        const char* why;
        TestHttpServer::Reply reply;
        std::size_t received; // body bytes the attempt took in
    };
    const Case cases[] = {
        {.why = "error page", .reply = Reply(404, "<html>not here</html>"), .received = 21},
        {.why = "right bytes under an error status",
         .reply = Reply(500, content),
         .received = content.size()},
        {.why = "redirect page", .reply = Reply(301, "<html>moved</html>"), .received = 18},
        {.why = "other bytes than listed", .reply = Reply(200, other), .received = content.size()},
        {.why = "body cut short", .reply = Reply(200, content, Fault::CutShort, 40000), .received = 40000},
        {.why = "reset mid-body", .reply = Reply(200, content, Fault::Reset, 40000), .received = 40000},
        {.why = "stalled transfer", .reply = Reply(200, content, Fault::Stall, 30000), .received = 30000},
    };
    for (const Case& c : cases)
    {
        UpdateManager manager;
        server.Route("/file", c.reply);
        WriteFile("x.pak", old);
        Access::DownloadedSize(manager) = 1000;
        const auto start = Clock::now();
        EXPECT_FALSE(manager.DownloadFileFromUrl(server.Url("/file"), Entry("x.pak", content))) << c.why;
        EXPECT_LT(Clock::now() - start, 10s) << c.why;
        EXPECT_EQ(manager.GetDownloadedSize(), 1000u) << c.why;
        if (c.reply.fault != Fault::Reset) // a reset may drop bytes the server had already handed over
        {
            EXPECT_EQ(Access::SpeedCounter(manager).load(), c.received)
                << c.why << ": received bytes still count";
        }
        EXPECT_TRUE(ReadFile("x.pak") == old) << c.why << ": the old copy changed";
        EXPECT_EQ(DirectoryNames("."), std::set<std::string>{"x.pak"}) << c.why;
    }

    UpdateManager manager;
    EXPECT_FALSE(manager.DownloadFileFromUrl(
        "http://127.0.0.1:" + std::to_string(TestHttpServer::UnusedPort()) + "/file",
        Entry("x.pak", content)));
    EXPECT_EQ(manager.GetDownloadedSize(), 0u);
    EXPECT_TRUE(ReadFile("x.pak") == old) << "connection refused: the old copy changed";
    EXPECT_EQ(DirectoryNames("."), std::set<std::string>{"x.pak"});
}

// The listed size bounds what a transfer may bring: an answer that announces more ends before its
// body, one that brings more ends at the first block past the size, and none of it stays.
TEST_F(Requests, AnswerLongerThanListedEndsTheAttemptAtOnce)
{
    constexpr uint64_t kTenGiB = uint64_t{10} << 30;
    const std::string content = RandomBytes(4096, 13);
    TestHttpServer::Reply endless = Reply(200, content, Fault::Endless);
    TestHttpServer::Reply endlessAnnounced = endless;
    endlessAnnounced.announcedLength = kTenGiB;
    TestHttpServer::Reply endlessErrorPage = Reply(404, "<html>not here</html>", Fault::Endless);
    struct Case
    {
        const char* why;
        TestHttpServer::Reply reply;
        bool announced;           // the length tells before the body
        bool emptyListed = false; // the list names an empty file, which takes no byte at all
    };
    const Case cases[] = {
        {.why = "endless body without a length", .reply = endless, .announced = false},
        {.why = "endless body announced as 10 GiB", .reply = endlessAnnounced, .announced = true},
        {.why = "one byte more, announced", .reply = Reply(200, content + "x"), .announced = true},
        {.why = "endless error page", .reply = endlessErrorPage, .announced = false},
        {.why = "an empty file, endless body", .reply = endless, .announced = false, .emptyListed = true},
        {.why = "an empty file, announced as 10 GiB",
         .reply = endlessAnnounced,
         .announced = true,
         .emptyListed = true},
    };
    for (const bool oldCopy : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.why) + (oldCopy ? ", over an old copy" : ", no old copy"));
            fs::remove("x.pak");
            if (oldCopy)
                WriteFile("x.pak", "old");
            UpdateManager manager;
            server.Route("/file", c.reply);
            const auto start = Clock::now();
            const std::string listed = c.emptyListed ? std::string() : content;
            EXPECT_FALSE(manager.DownloadFileFromUrl(server.Url("/file"), Entry("x.pak", listed)));
            EXPECT_LT(Clock::now() - start, 10s);
            EXPECT_EQ(manager.GetDownloadedSize(), 0u);
            const uint64_t received = Access::SpeedCounter(manager).load();
            EXPECT_LE(received, listed.size()) << "bytes past the listed size were taken";
            if (c.announced)
            {
                EXPECT_EQ(received, 0u) << "the body was read though its length told";
            }
            EXPECT_EQ(fs::exists("x.pak"), oldCopy);
            if (oldCopy)
            {
                EXPECT_EQ(ReadFile("x.pak"), "old");
            }
            EXPECT_EQ(DirectoryNames("."),
                      oldCopy ? std::set<std::string>{"x.pak"} : std::set<std::string>{});
        }
}

// Every failure of a request or an attempt writes exactly one line, which names the request by its
// path (never the server's address) and the status, the transfer error or the file error.
TEST_F(Requests, EveryFailedRequestOrAttemptWritesOneLineNamingIt)
{
    ShortStallLimit stall(1);
    const std::string content = RandomBytes(5000, 14);
    const std::string refused = "http://127.0.0.1:" + std::to_string(TestHttpServer::UnusedPort());
    fs::create_directory("a-directory.pak");
    WriteFile("blocker", "a file where a directory must be");
    enum class Kind
    {
        List,
        File,
    };
    struct Case
    {
        const char* why;
        Kind kind;
        std::string url;
        TestHttpServer::Reply reply = {};
        std::string name = "x.pak";    // of the file attempt
        std::vector<std::string> says; // what the one line holds beside the request
    };
    const Case cases[] = {
        {.why = "list not found",
         .kind = Kind::List,
         .url = server.Url("/lists/patch.txt"),
         .reply = Reply(404, "<html>404</html>"),
         .says = {"HTTP status 404"}},
        {.why = "list refused",
         .kind = Kind::List,
         .url = refused + "/lists/patch.txt",
         .says = {"Couldn't connect to server", "Connection refused"}},
        {.why = "list cut short",
         .kind = Kind::List,
         .url = server.Url("/lists/patch.txt"),
         .reply = Reply(200, content, Fault::CutShort, 100),
         .says = {"Transferred a partial file"}},
        {.why = "file not found",
         .kind = Kind::File,
         .url = server.Url("/files/x.pak"),
         .reply = Reply(404, "<html>404</html>"),
         .says = {"HTTP status 404"}},
        {.why = "file refused",
         .kind = Kind::File,
         .url = refused + "/files/x.pak",
         .says = {"Couldn't connect to server", "Connection refused"}},
        {.why = "file reset",
         .kind = Kind::File,
         .url = server.Url("/files/x.pak"),
         .reply = Reply(200, content, Fault::Reset, 100),
         .says = {"Connection reset by peer"}},
        {.why = "file of other bytes",
         .kind = Kind::File,
         .url = server.Url("/files/x.pak"),
         .reply = Reply(200, std::string(content.size(), 'o')),
         .says = {"5000 bytes", "XXH64"}},
        {.why = "file longer than listed",
         .kind = Kind::File,
         .url = server.Url("/files/x.pak"),
         .reply = Reply(200, content, Fault::Endless),
         .says = {"longer than the listed 5000 bytes"}},
        {.why = "file stalled",
         .kind = Kind::File,
         .url = server.Url("/files/x.pak"),
         .reply = Reply(200, content, Fault::Stall, 10),
         .says = {"Timeout was reached"}},
        {.why = "output is a directory",
         .kind = Kind::File,
         .url = server.Url("/files/x.pak"),
         .name = "a-directory.pak",
         .says = {(fs::current_path() / "a-directory.pak").string(), "Is a directory"}},
        {.why = "parent cannot be made",
         .kind = Kind::File,
         .url = server.Url("/files/x.pak"),
         .name = "blocker/x.pak",
         .says = {(fs::current_path() / "blocker").string(), "Not a directory"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        server.Route(RequestPathOfUrl(c.url), c.reply);
        UpdateManager manager;
        std::string body;
        ::testing::internal::CaptureStderr();
        if (c.kind == Kind::List)
            EXPECT_FALSE(PerformListRequest(c.url, body));
        else
            EXPECT_FALSE(manager.DownloadFileFromUrl(c.url, Entry(c.name, content)));
        const std::vector<std::string> lines = Lines(::testing::internal::GetCapturedStderr());
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_EQ(lines[0].rfind("GET " + RequestPathOfUrl(c.url) + " failed: ", 0), 0u) << lines[0];
        for (const std::string& part : c.says)
            EXPECT_NE(lines[0].find(part), std::string::npos) << lines[0] << "\n  lacks: " << part;
        EXPECT_EQ(lines[0].find("127.0.0.1"), std::string::npos) << lines[0];
    }

    // Neither a success nor a stop is a failure to report.
    server.Route("/files/x.pak", 200, content);
    ::testing::internal::CaptureStderr();
    UpdateManager manager;
    EXPECT_TRUE(manager.DownloadFileFromUrl(server.Url("/files/x.pak"), Entry("x.pak", content)));
    isRunning.exchange(0);
    EXPECT_FALSE(manager.DownloadFileFromUrl(server.Url("/files/x.pak"), Entry("y.pak", content)));
    std::string body;
    EXPECT_FALSE(PerformListRequest(refused + "/lists/patch.txt", body));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(RequestPathOf, NamesThePathBelowTheServerAddress)
{
    struct Case
    {
        std::string_view url;
        std::string_view path;
    };
    const Case cases[] = {
        {.url = "http://127.0.0.1:8080/version.txt", .path = "/version.txt"},
        {.url = "https://cdn.example.org/runeva/files/data/a%20b.pak",
         .path = "/runeva/files/data/a%20b.pak"},
        {.url = "https://user:secret@example.org:443/list?x=1#top", .path = "/list?x=1"},
        {.url = "http://example.org", .path = "/"},
        {.url = "http://example.org?x=/y", .path = "/"},
        {.url = "/relative", .path = "/relative"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequestPathOf(c.url), c.path) << c.url;
}

TEST_F(Requests, CountersMoveWhileALargeFileArrives)
{
    UpdateManager manager;
    const std::string content = RandomBytes(2 << 20, 9);
    TestHttpServer::Reply reply = Reply(200, content, Fault::Drip);
    reply.dripChunk = 64 << 10;
    reply.dripMillis = 15;
    server.Route("/big", reply);
    auto attempt =
        std::async(std::launch::async, [&]()
                   { return manager.DownloadFileFromUrl(server.Url("/big"), Entry("big.pak", content)); });
    std::set<uint64_t> seen;
    while (attempt.wait_for(2ms) != std::future_status::ready)
    {
        const uint64_t now = manager.GetDownloadedSize();
        if (now > 0 && now < content.size())
            seen.insert(now);
    }
    EXPECT_TRUE(attempt.get());
    EXPECT_GE(seen.size(), 3u) << "the figure should grow block by block";
    EXPECT_EQ(manager.GetDownloadedSize(), content.size());
}

// The transfer ends because of the stop: the drip would take seconds more to finish the body, and the
// stall limit (60 s) is far beyond the wait. How fast it ends is a figure of update_bench ("stop").
TEST_F(Requests, StoppingEndsTheTransfer)
{
    const std::string content = RandomBytes(4 << 20, 10);
    struct Case
    {
        const char* why;
        TestHttpServer::Reply reply;
    };
    TestHttpServer::Reply drip = Reply(200, content, Fault::Drip);
    drip.dripChunk = 16 << 10;
    drip.dripMillis = 20;
    const Case cases[] = {
        {"while blocks arrive", drip},
        {"while nothing arrives", Reply(200, content, Fault::Stall, 20000)},
    };
    for (const Case& c : cases)
    {
        isRunning.exchange(1);
        UpdateManager manager;
        server.Route("/slow", c.reply);
        auto attempt = std::async(
            std::launch::async,
            [&]() { return manager.DownloadFileFromUrl(server.Url("/slow"), Entry("slow.pak", content)); });
        const auto deadline = Clock::now() + 10s;
        while (manager.GetDownloadedSize() == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_GT(manager.GetDownloadedSize(), 0u) << c.why;
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(attempt.wait_for(0s), std::future_status::timeout) << c.why << ": ended before the stop";
        isRunning.exchange(0);
        ASSERT_EQ(attempt.wait_for(30s), std::future_status::ready) << c.why;
        EXPECT_FALSE(attempt.get()) << c.why;
        EXPECT_EQ(manager.GetDownloadedSize(), 0u) << c.why;
        EXPECT_GT(Access::SpeedCounter(manager).load(), 0u) << c.why;
        EXPECT_LT(Access::SpeedCounter(manager).load(), content.size()) << c.why << ": ended before the body";
        EXPECT_EQ(DirectoryNames("."), std::set<std::string>{})
            << c.why << ": what arrived went with the attempt";
    }
}

// Closing the launcher must not wait for a server that never answers, whatever the request: the
// request ends after the stop and long before its own limits would end it. That holds for a later
// file of the stage too, which goes over the handle its first file left.
TEST_F(Requests, StoppingEndsARequestWithoutAnswer)
{
    // Far beyond the wait below, so only the stop can end the request within it.
    ShortStallLimit stall(60);
    ShortConnectLimit connect(60);
    UnansweredPort unanswered;
    server.Route("/silent", Reply(200, "1", Fault::Silent));
    server.Route("/first.pak", 200, "1");
    enum class Kind
    {
        List,
        File,
        LaterFileOfTheStage, // "first.pak" verified first, then "silent" on the same handle
    };
    struct Case
    {
        const char* why;
        std::string url;
        bool reachesServer;
        Kind kind;
    };
    const Case cases[] = {
        {.why = "connected, no answer, list request",
         .url = server.Url("/silent"),
         .reachesServer = true,
         .kind = Kind::List},
        {.why = "connected, no answer, file request",
         .url = server.Url("/silent"),
         .reachesServer = true,
         .kind = Kind::File},
        {.why = "connected, no answer, a later file of the stage",
         .url = server.Url("/"),
         .reachesServer = true,
         .kind = Kind::LaterFileOfTheStage},
        {.why = "connection never made, list request",
         .url = unanswered.Url("/silent"),
         .reachesServer = false,
         .kind = Kind::List},
        {.why = "connection never made, file request",
         .url = unanswered.Url("/silent"),
         .reachesServer = false,
         .kind = Kind::File},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        isRunning.exchange(1);
        const int before = server.RequestCount("/silent");
        UpdateManager manager;
        std::string body;
        auto request = std::async(std::launch::async,
                                  [&]()
                                  {
                                      switch (c.kind)
                                      {
                                      case Kind::List:
                                          return PerformListRequest(c.url, body);
                                      case Kind::File:
                                          return manager.DownloadFileFromUrl(c.url, Entry("x.pak", "1"));
                                      case Kind::LaterFileOfTheStage:
                                          Access::PatchList(manager) = {Marked(Entry("first.pak", "1")),
                                                                        Marked(Entry("silent", "1"))};
                                          // A stopped stage reports no failure: what tells is that the file
                                          // never arrived.
                                          manager.DownloadFilesFrom(c.url);
                                          return fs::exists("silent");
                                      }
                                      return true;
                                  });
        const auto deadline = Clock::now() + 10s;
        while (c.reachesServer && server.RequestCount("/silent") == before && Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(server.RequestCount("/silent"), before + (c.reachesServer ? 1 : 0));
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(request.wait_for(0s), std::future_status::timeout) << "ended before the stop";
        isRunning.exchange(0);
        ASSERT_EQ(request.wait_for(30s), std::future_status::ready);
        EXPECT_FALSE(request.get());
        EXPECT_TRUE(body.empty());
        if (c.kind == Kind::LaterFileOfTheStage)
        {
            EXPECT_EQ(ReadFile("first.pak"), "1") << "the first file came before";
        }
    }
}

TEST_F(Requests, ConnectionThatIsNeverMadeFailsAtTheConnectLimit)
{
    ShortConnectLimit connect(1);
    UnansweredPort unanswered;
    UpdateManager manager;
    std::string body;
    auto start = Clock::now();
    EXPECT_FALSE(PerformListRequest(unanswered.Url("/list"), body));
    EXPECT_GT(Clock::now() - start, 900ms);
    EXPECT_LT(Clock::now() - start, 5s);
    start = Clock::now();
    EXPECT_FALSE(manager.DownloadFileFromUrl(unanswered.Url("/file"), Entry("x.pak", "1")));
    EXPECT_GT(Clock::now() - start, 900ms);
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(isRunning.load(), 1);
}

TEST_F(Requests, AttemptsThatCannotWriteFailWithoutAnError)
{
    UpdateManager manager;
    const std::string content = RandomBytes(200000, 11);
    server.Route("/file", 200, content);

    // The output is a directory: no request at all.
    fs::create_directory("a-directory.pak");
    EXPECT_FALSE(manager.DownloadFileFromUrl(server.Url("/file"), Entry("a-directory.pak", content)));
    // A parent that cannot be made (a file stands in its place): no request, no error.
    WriteFile("blocker", "I am a file");
    EXPECT_FALSE(manager.DownloadFileFromUrl(server.Url("/file"), Entry("blocker/x.pak", content)));
    EXPECT_EQ(server.RequestCount("/file"), 0);
    EXPECT_EQ(ReadFile("blocker"), "I am a file");
    EXPECT_EQ(manager.GetDownloadedSize(), 0u);
}

// A link in the file's place, or in its temporary file's, is replaced: nothing is written through it.
TEST_F(Requests, LinkInTheFilesPlaceIsReplacedNotWrittenThrough)
{
    UpdateManager manager;
    const std::string content = RandomBytes(200000, 11);
    server.Route("/file", 200, content);
    fs::create_symlink("/dev/full", "full.pak");
    fs::create_symlink("/dev/full", std::string("other.pak") + std::string(kTemporaryDownloadSuffix));
    for (const char* name : {"full.pak", "other.pak"})
    {
        EXPECT_TRUE(manager.DownloadFileFromUrl(server.Url("/file"), Entry(name, content))) << name;
        EXPECT_FALSE(fs::is_symlink(name)) << name;
        EXPECT_EQ(ReadFile(name), content) << name;
    }
    EXPECT_FALSE(
        fs::exists(fs::symlink_status(std::string("other.pak") + std::string(kTemporaryDownloadSuffix))));
}

// A disk that fills up in the middle of a file: the first buffered writes land, a later one fails,
// and the attempt ends there instead of receiving the rest.
TEST_F(Requests, WriteThatFailsMidTransferEndsTheAttempt)
{
    const std::string content = RandomBytes(8 << 20, 12);
    server.Route("/file", 200, content);
    constexpr rlim_t kFileSizeLimit = 1 << 20;
    struct Outcome
    {
        bool ok;
        uint64_t downloaded;
        uint64_t received;
    };
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The file-size limit holds for a whole process: the attempt runs in a child of its own, which
    // only downloads and reports (the server's threads stay in this process).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const rlimit limit{kFileSizeLimit, kFileSizeLimit};
        ::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
        ::setrlimit(RLIMIT_FSIZE, &limit);
        UpdateManager manager;
        Outcome outcome{};
        outcome.ok = manager.DownloadFileFromUrl(server.Url("/file"), Entry("big.pak", content));
        outcome.downloaded = manager.GetDownloadedSize();
        outcome.received = Access::SpeedCounter(manager).load();
        const bool sent = ::write(fds[1], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    Outcome outcome{};
    const ssize_t got = ::read(fds[0], &outcome, sizeof outcome);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof outcome));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.downloaded, 0u);
    EXPECT_GT(outcome.received, kFileSizeLimit) << "the limit is past the first flushes";
    EXPECT_LT(outcome.received, content.size() / 2) << "the transfer went on after the failed write";
    EXPECT_EQ(DirectoryNames("."), std::set<std::string>{}) << "what was written went with the attempt";
}

// A file system with no room for a file ends the stage at that file (the disk box, no further file
// tried); one that takes no writes at all fails each attempt; every failed attempt writes one line,
// and the old copies stay as they were.
TEST_F(Requests, FileSystemThatTakesNoFileFailsAsItShould)
{
    const std::string fits = RandomBytes(100 << 10, 15), old = RandomBytes(50 << 10, 16),
                      last = "the last one";
    struct Case
    {
        const char* why;
        SmallFileSystem fileSystem;
        std::string big; // b.pak, which does not fit
        UpdateManager::EResult result;
        std::vector<std::string> requests;
        std::vector<std::string> lines; // what each stderr line ends with
        std::string listing;            // the installation afterwards
    };
    const std::string big = RandomBytes(2 << 20, 17), small = RandomBytes(200 << 10, 18);
    const std::string kept = "b.pak:" + std::to_string(old.size()) + ":" + std::to_string(Xxh64(old)) + "\n";
    const std::string fetched =
        "a.pak:" + std::to_string(fits.size()) + ":" + std::to_string(Xxh64(fits)) + "\n";
    const fs::path at = dir.Path() / "small";
    const std::string noSpace = ": No space left on device";
    const Case cases[] = {
        {.why = "fills while the file arrives",
         .fileSystem = {.options = "size=1m", .files = {{"b.pak", old}}},
         .big = big,
         .result = UpdateManager::EResult::Failure,
         .requests = {"/f/a.pak", "/f/b.pak"},
         .lines = {"GET /f/b.pak failed: cannot write " + (at / "b.pak.rvpart").string() + noSpace},
         .listing = fetched + kept},
        {.why = "full at the last write, when the file is closed",
         .fileSystem = {.options = "size=256k", .files = {{"b.pak", old}}},
         .big = small,
         .result = UpdateManager::EResult::Failure,
         .requests = {"/f/a.pak", "/f/b.pak"},
         .lines = {"GET /f/b.pak failed: cannot write " + (at / "b.pak.rvpart").string() + noSpace},
         .listing = fetched + kept},
        {.why = "no inode left for the file",
         .fileSystem = {.options = "size=1m,nr_inodes=3", .files = {{"b.pak", old}}},
         .big = small,
         .result = UpdateManager::EResult::Failure,
         .requests = {"/f/a.pak"},
         .lines = {"GET /f/b.pak failed: cannot create " + (at / "b.pak.rvpart").string() + noSpace},
         .listing = fetched + kept},
        {.why = "read-only",
         .fileSystem = {.options = "size=1m", .files = {{"b.pak", old}}, .readOnly = true},
         .big = small,
         .result = UpdateManager::EResult::NetworkError,
         .requests = {},
         .lines = {},
         .listing = kept},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        fs::create_directory(at);
        server.Route("/f/a.pak", 200, fits);
        server.Route("/f/b.pak", 200, c.big);
        server.Route("/f/c.pak", 200, last);
        const auto before = server.Requests().size();
        std::string why;
        const auto report = RunOnSmallFileSystem(
            at, c.fileSystem, dir.Root() / "stderr.txt",
            [&]()
            {
                UpdateManager manager;
                Access::PatchList(manager) = {Marked(Entry("a.pak", fits)), Marked(Entry("b.pak", c.big)),
                                              Marked(Entry("c.pak", last))};
                const auto result = manager.DownloadFilesFrom(server.Url("/f/"));
                return std::to_string(static_cast<int>(result)) + "\n" + Listing();
            },
            why);
        if (!report)
            GTEST_SKIP() << "no tmpfs of its own on this machine: " << why;
        fs::remove(at);
        std::vector<std::string> requests = server.Requests();
        requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
        std::vector<std::string> lines = Lines(ReadFile(dir.Root() / "stderr.txt"));
        if (c.fileSystem.readOnly)
        {
            EXPECT_EQ(requests, c.requests);
            // Three attempts for each of the three files, none of which can even begin.
            ASSERT_EQ(lines.size(), 9u) << ::testing::PrintToString(lines);
            for (std::size_t i = 0; i < lines.size(); ++i)
            {
                const std::string name = std::string(1, static_cast<char>('a' + i / 3)) + ".pak";
                EXPECT_EQ(lines[i], "GET /f/" + name + " failed: cannot create " +
                                        (at / (name + ".rvpart")).string() + ": Read-only file system");
            }
        }
        else
        {
            EXPECT_EQ(requests, c.requests);
            EXPECT_EQ(lines, c.lines);
        }
        EXPECT_EQ(*report, std::to_string(static_cast<int>(c.result)) + "\n" + c.listing);
    }
}

// Every byte an address cannot carry as it is goes out as %XX; the server sees exactly these paths,
// and each file lands under its name (a backslash separating on disk).
TEST_F(Requests, StageAsksForPercentEncodedNames)
{
    struct Case
    {
        std::string name;
        std::string path;
    };
    const Case cases[] = {
        {"Az09-._~/sub/x.pak", "Az09-._~/sub/x.pak"},
        {"a b.pak", "a%20b.pak"},
        {"a#b?c.pak", "a%23b%3Fc.pak"},
        {"100%.pak", "100%25.pak"},
        {"a%41.pak", "a%2541.pak"},
        {"a+b.pak", "a%2Bb.pak"},
        {"\xc3\xa9t\xc3\xa9/\xff.pak", "%C3%A9t%C3%A9/%FF.pak"},
        {"dir\\back.pak", "dir%5Cback.pak"},
        {"tab\t\x7f.pak", "tab%09%7F.pak"},
        {"!$&'()*,=:@[]", "%21%24%26%27%28%29%2A%2C%3D%3A%40%5B%5D"},
    };
    UpdateManager manager;
    std::vector<std::string> expected;
    for (const Case& c : cases)
    {
        server.Route("/f/" + c.path, 200, "content of " + c.name);
        Access::PatchList(manager).push_back(Marked(Entry(c.name, "content of " + c.name)));
        expected.push_back("/f/" + c.path);
    }
    EXPECT_EQ(manager.DownloadFilesFrom(server.Url("/f/")), UpdateManager::EResult::Success);
    EXPECT_EQ(server.Requests(), expected);
    for (const Case& c : cases)
        EXPECT_EQ(ReadFile(NameToPath(c.name)), "content of " + c.name) << c.path;
}

// The stage keeps one connection for all its files, also across a file that fails its attempts.
TEST(Connections, StageFetchesEveryFileOverOneConnection)
{
    isRunning.exchange(1);
    TempWorkDir dir;
    UpdateManager manager;
    std::vector<LoggedRequest> expected;
    for (int i = 0; i < 12; ++i)
    {
        const std::string name = "d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".pak";
        const std::string content = RandomBytes(4096 + static_cast<std::size_t>(i), static_cast<uint32_t>(i));
        if (i != 5) // the server lacks one of them
            WriteFile(dir.Root() / "www/files" / name, content);
        Access::PatchList(manager).push_back(Marked(Entry(name, content)));
        for (int attempt = 0; attempt < (i == 5 ? 3 : 1); ++attempt)
            expected.push_back({0, i == 5 ? 404 : 200, "/files/" + name});
    }
    const uint16_t port = TestHttpServer::UnusedPort();
    NginxServer nginx(dir.Root() / "www", port, NginxServer::RequestLog::On);
    EXPECT_EQ(manager.DownloadFilesFrom("http://127.0.0.1:" + std::to_string(port) + "/files/"),
              UpdateManager::EResult::NetworkError);
    std::vector<LoggedRequest> logged = nginx.WaitForLoggedRequests(expected.size());
    ASSERT_FALSE(logged.empty());
    for (LoggedRequest& request : expected)
        request.connection = logged.front().connection;
    EXPECT_EQ(logged, expected);
}
