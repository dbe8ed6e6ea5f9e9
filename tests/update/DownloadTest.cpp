// Requests against a scripted server on 127.0.0.1: list requests and single download attempts
// under faults (error pages, cut bodies, stalls, slow drips, wrong bytes, failing writes), the
// addresses the download stage asks for, and its one kept connection (against nginx).

#include "NginxServer.h"
#include "TestHttpServer.h"
#include "UpdateTestSupport.h"
#include "core/Running.h"
#include "update/ServerLists.h"
#include "update/ServerRequest.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <set>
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

TEST_F(Requests, FailedAttemptTakesItsBytesBack)
{
    ShortStallLimit stall(1);
    const std::string content = RandomBytes(100000, 8);
    std::string other = content;
    other[500] ^= 0x40;
    struct Case
    {
        const char* why;
        TestHttpServer::Reply reply;
        std::string onDisk;
    };
    const Case cases[] = {
        {"error page", Reply(404, "<html>not here</html>"), "<html>not here</html>"},
        {"right bytes under an error status", Reply(500, content), content},
        {"other bytes than listed", Reply(200, other), other},
        {"body cut short", Reply(200, content, Fault::CutShort, 40000), content.substr(0, 40000)},
        {"stalled transfer", Reply(200, content, Fault::Stall, 30000), content.substr(0, 30000)},
    };
    for (const Case& c : cases)
    {
        UpdateManager manager;
        server.Route("/file", c.reply);
        WriteFile("x.pak", "old content");
        Access::DownloadedSize(manager) = 1000;
        const auto start = Clock::now();
        EXPECT_FALSE(manager.DownloadFileFromUrl(server.Url("/file"), Entry("x.pak", content))) << c.why;
        EXPECT_LT(Clock::now() - start, 10s) << c.why;
        EXPECT_EQ(manager.GetDownloadedSize(), 1000u) << c.why;
        EXPECT_EQ(Access::SpeedCounter(manager).load(), c.onDisk.size())
            << c.why << ": received bytes still count";
        EXPECT_EQ(ReadFile("x.pak"), c.onDisk) << c.why;
    }

    UpdateManager manager;
    EXPECT_FALSE(manager.DownloadFileFromUrl(
        "http://127.0.0.1:" + std::to_string(TestHttpServer::UnusedPort()) + "/file",
        Entry("x.pak", content)));
    EXPECT_EQ(manager.GetDownloadedSize(), 0u);
    EXPECT_EQ(ReadFile("x.pak"), "") << "rewritten in place from its first byte";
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
        EXPECT_GT(fs::file_size("slow.pak"), 0u) << c.why << ": what arrived stays written";
    }
}

// Closing the launcher must not wait for a server that never answers, whatever the request: the
// request ends after the stop and long before its own limits would end it.
TEST_F(Requests, StoppingEndsARequestWithoutAnswer)
{
    // Far beyond the wait below, so only the stop can end the request within it.
    ShortStallLimit stall(60);
    ShortConnectLimit connect(60);
    UnansweredPort unanswered;
    server.Route("/silent", Reply(200, "1", Fault::Silent));
    struct Case
    {
        const char* why;
        std::string url;
        bool reachesServer;
    };
    const Case cases[] = {
        {"connected, no answer", server.Url("/silent"), true},
        {"connection never made", unanswered.Url("/silent"), false},
    };
    for (const Case& c : cases)
    {
        for (bool list : {true, false})
        {
            SCOPED_TRACE(std::string(c.why) + (list ? ", list request" : ", file request"));
            isRunning.exchange(1);
            const int before = server.RequestCount("/silent");
            UpdateManager manager;
            std::string body;
            auto request =
                std::async(std::launch::async,
                           [&]() {
                               return list ? PerformListRequest(c.url, body)
                                           : manager.DownloadFileFromUrl(c.url, Entry("x.pak", "1"));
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

    // A device that is always full; the file is smaller than the write buffer, so the failure shows
    // only when the stream is closed.
    fs::create_symlink("/dev/full", "full.pak");
    EXPECT_FALSE(manager.DownloadFileFromUrl(server.Url("/file"), Entry("full.pak", content)));
    EXPECT_EQ(manager.GetDownloadedSize(), 0u);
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
    EXPECT_EQ(fs::file_size("big.pak"), kFileSizeLimit) << "what was written before stays";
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
