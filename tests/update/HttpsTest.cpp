// Requests over HTTPS against nginx on 127.0.0.1 with a certificate made at test time: they work
// only while its authority is trusted and the certificate names the address asked for.

#include "NginxServer.h"
#include "TestHttpServer.h"
#include "UpdateTestSupport.h"
#include "core/Running.h"
#include "update/ServerRequest.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;

namespace
{

// Fixture for the HTTPS tests: each test serves a fresh temporary tree from dir.Root()/www,
// holding a version file and a 3 MiB payload, on its own unused port.
class Https : public ::testing::Test
{
protected:
    // The certificates are made once for the whole suite and shared by every test in it;
    // TearDownTestSuite releases them.
    static void SetUpTestSuite() { certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { certificates.reset(); }

    void SetUp() override
    {
        isRunning.exchange(1);
        // A version file and a payload are written before each test, so every test can make both a
        // list request and a file request.
        WriteFile(dir.Root() / "www/launcher/version.txt", "1\n");
        WriteFile(dir.Root() / "www/files/data/x.pak", content);
    }

    std::string Url(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(port) + path;
    }

    static std::unique_ptr<TestCertificates> certificates;
    TempWorkDir dir;
    // 3 << 20 is 3,145,728 random bytes, made from seed 21.
    const std::string content = RandomBytes(3 << 20, 21);
    // The size and Xxh64 hash are taken from content itself, so a download that arrives whole
    // matches the entry; the last field is needsDownload.
    const PatchEntry entry{"data/x.pak", static_cast<uint32_t>(content.size()), Xxh64(content), true};
    const uint16_t port = TestHttpServer::UnusedPort();
};

std::unique_ptr<TestCertificates> Https::certificates;

} // namespace

TEST_F(Https, ListAndFileRequestsSucceedWithTheAuthorityTrusted)
{
    // Nginx serves only while this object lives, so the server stops when the test ends.
    NginxServer nginx(dir.Root() / "www", port, certificates->Loopback());
    TrustedAuthority trusted(certificates->CaFile());
    std::string body;
    EXPECT_TRUE(PerformListRequest(Url("/launcher/version.txt"), body));
    EXPECT_EQ(body, "1\n");
    UpdateManager manager;
    // The file lands at the entry's relative name under the working directory, which is why it is
    // read back as data/x.pak.
    EXPECT_TRUE(manager.DownloadFileFromUrl(Url("/files/data/x.pak"), entry));
    EXPECT_EQ(ReadFile("data/x.pak"), content);
    EXPECT_EQ(manager.GetDownloadedSize(), content.size());
}

TEST_F(Https, UnverifiedServerFailsLikeANetworkError)
{
    struct Case
    {
        const char* why;
        const TlsIdentity& identity;
        bool trusted;
    };
    // Each case has exactly one defect: an untrusted authority with the right name, or a trusted
    // authority with the wrong name.
    const Case cases[] = {
        {"authority not trusted (the system's store)", certificates->Loopback(), false},
        {"certificate for another name", certificates->OtherName(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        // Each case starts its own server on the same port; the previous one is gone at the end of
        // the last iteration.
        NginxServer nginx(dir.Root() / "www", port, c.identity);
        std::unique_ptr<TrustedAuthority> trusted;
        if (c.trusted)
            trusted = std::make_unique<TrustedAuthority>(certificates->CaFile());
        std::string body;
        EXPECT_FALSE(PerformListRequest(Url("/launcher/version.txt"), body));
        EXPECT_TRUE(body.empty());
        UpdateManager manager;
        // Stale contents are written first, so the empty read below shows the failed download kept
        // neither the old bytes nor any bytes from the server.
        WriteFile("data/x.pak", "old");
        EXPECT_FALSE(manager.DownloadFileFromUrl(Url("/files/data/x.pak"), entry));
        EXPECT_EQ(ReadFile("data/x.pak"), "") << "nothing from an unverified server";
        EXPECT_EQ(manager.GetDownloadedSize(), 0u);
        if (!c.trusted)
        {
            // The same server once its authority is trusted: only the trust was missing.
            TrustedAuthority nowTrusted(certificates->CaFile());
            // The same server and URL now succeed, which shows the failure above came from trust
            // and not from the server.
            EXPECT_TRUE(PerformListRequest(Url("/launcher/version.txt"), body));
        }
    }
}

// One TLS handshake for the whole stage: every file over the same connection.
TEST_F(Https, StageFetchesEveryFileOverOneConnection)
{
    UpdateManager manager;
    for (int i = 0; i < 6; ++i)
    {
        const std::string name = "f" + std::to_string(i) + ".pak";
        const std::string bytes = RandomBytes(5000, static_cast<uint32_t>(i));
        WriteFile(dir.Root() / "www/files" / name, bytes);
        // The entries go straight into the manager's patch list, so only the download stage is
        // exercised and no list parsing.
        UpdateManagerTestAccess::PatchList(manager).push_back(
            {name, static_cast<uint32_t>(bytes.size()), Xxh64(bytes), true});
    }
    // With request logging on, nginx records a connection for each request, which lets the test
    // compare connections below.
    NginxServer nginx(dir.Root() / "www", port, certificates->Loopback(), NginxServer::RequestLog::On);
    TrustedAuthority trusted(certificates->CaFile());
    EXPECT_EQ(manager.DownloadFilesFrom(Url("/files/")), UpdateManager::EResult::Success);
    // Waiting for six entries covers the log being written after the responses.
    const std::vector<LoggedRequest> logged = nginx.WaitForLoggedRequests(6);
    ASSERT_EQ(logged.size(), 6u);
    for (const LoggedRequest& request : logged)
    {
        // Each request must share the first request's connection, so all six files went over one
        // TLS session.
        EXPECT_EQ(request.connection, logged.front().connection) << request.uri;
        EXPECT_EQ(request.status, 200) << request.uri;
    }
}
