/*
 * Starts a real nginx process for tests and makes throw-away TLS files for it with the openssl
 * command line. TestCertificates creates a temporary directory and a self-signed authority, then
 * has SignedIdentity issue two server certificates from it; each openssl step goes through
 * RunTool, which throws with the logged tool output on failure. NginxServer writes its
 * configuration into its own temporary prefix, forks and execs nginx, then polls IsListening until
 * the port answers. The destructor sends SIGTERM, reaps the child and removes the prefix.
 * WaitForLoggedRequests rereads the access log that Start configured.
 */
#include "NginxServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so each tool runs with the test process's own environment.
extern char** environ;

namespace fs = std::filesystem;

// A blocking connect to the loopback address: success means some process accepts on the port, a
// refused connection gives false. The socket is closed either way.
bool IsListening(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

namespace
{

// Runs `argv` (found on PATH) with its output in `log`; throws when it does not end with 0.
void RunTool(const std::vector<std::string>& args, const fs::path& log)
{
    // posix_spawnp needs a null-terminated array; the pointers borrow from args, which outlives
    // the call.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Applied in the child before exec: stdin from /dev/null, stdout appended to the log (created
    // 0600), stderr duplicated from stdout. Appending lets every tool run by one constructor share
    // the same file.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // A failed spawn, a wait that did not reap this child, a death by signal and a nonzero exit
    // all count as failure. The message carries the whole log, so it also holds output from
    // earlier runs that shared the file.
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
    {
        std::ifstream in(log);
        const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        throw std::runtime_error(args[0] + " " + args[1] + " failed: " + output);
    }
}

// A P-256 key and a certificate for `subjectAltName`, signed by the authority in `dir`.
TlsIdentity SignedIdentity(const fs::path& dir, const std::string& name, const std::string& altName,
                           const std::string& serial, const fs::path& log)
{
    // Four files named after `name` in `dir`: the key, the signing request, the certificate and
    // the extension file read by openssl x509 -extfile.
    const fs::path key = dir / (name + ".key"), request = dir / (name + ".csr"), cert = dir / (name + ".crt");
    const fs::path extensions = dir / (name + ".ext");
    // The temporary stream is flushed and closed at the end of this statement, before openssl
    // reads the file. The extensions make a leaf certificate for TLS servers only, and
    // subjectAltName sets the host it is issued for.
    std::ofstream(extensions) << "basicConstraints=critical,CA:FALSE\n"
                              << "keyUsage=critical,digitalSignature\n"
                              << "extendedKeyUsage=serverAuth\n"
                              << "subjectAltName=" << altName << "\n";
    // Makes a new unencrypted (-nodes) P-256 key and a signing request for it.
    RunTool({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key.string(), "-out", request.string(), "-subj", "/CN=" + name},
            log);
    // The authority's key signs the request, valid two days, with the serial given; ca.crt and
    // ca.key must already exist in `dir`.
    RunTool({"openssl", "x509", "-req", "-in", request.string(), "-CA", (dir / "ca.crt").string(), "-CAkey",
             (dir / "ca.key").string(), "-set_serial", serial, "-days", "2", "-sha256", "-extfile",
             extensions.string(), "-out", cert.string()},
            log);
    return {cert, key};
}

} // namespace

TestCertificates::TestCertificates()
{
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the created directory's
    // path.
    char pattern[] = "/tmp/runeva-tls-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    directory = pattern;
    const fs::path log = directory / "openssl.log";
    try
    {
        caFile = directory / "ca.crt";
        // A self-signed (-x509) authority marked CA:TRUE with keyCertSign, so it can sign the two
        // leaf certificates below.
        RunTool({"openssl",
                 "req",
                 "-x509",
                 "-newkey",
                 "ec",
                 "-pkeyopt",
                 "ec_paramgen_curve:prime256v1",
                 "-nodes",
                 "-keyout",
                 (directory / "ca.key").string(),
                 "-out",
                 caFile.string(),
                 "-days",
                 "2",
                 "-sha256",
                 "-subj",
                 "/CN=Runeva test authority",
                 "-addext",
                 "basicConstraints=critical,CA:TRUE",
                 "-addext",
                 "keyUsage=critical,keyCertSign,cRLSign"},
                log);
        loopback = SignedIdentity(directory, "loopback", "IP:127.0.0.1", "1", log);
        otherName = SignedIdentity(directory, "other", "DNS:download.runeva.invalid", "2", log);
    }
    catch (...)
    {
        // A constructor that throws gets no destructor call, so the half-filled directory is
        // removed here before rethrowing.
        std::error_code ignored;
        fs::remove_all(directory, ignored);
        throw;
    }
}

TestCertificates::~TestCertificates()
{
    std::error_code ignored;
    fs::remove_all(directory, ignored);
}

// Both constructors go through Start; a null TLS pointer means plain HTTP.
NginxServer::NginxServer(const fs::path& root, uint16_t port, RequestLog log)
{
    Start(root, port, nullptr, log);
}

NginxServer::NginxServer(const fs::path& root, uint16_t port, const TlsIdentity& tls, RequestLog log)
{
    Start(root, port, &tls, log);
}

std::vector<LoggedRequest> NginxServer::WaitForLoggedRequests(std::size_t count,
                                                              std::chrono::milliseconds limit) const
{
    // Rereads the whole log from the start every 10 ms until at least count lines parse or the
    // deadline passes, so the result can hold more than count entries. A missing file reads as
    // empty, and reading stops at the first line that does not parse.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        std::vector<LoggedRequest> requests;
        std::ifstream in(prefix / "requests.log");
        LoggedRequest request;
        // Fields come in the order of the requests log_format written by Start: connection serial,
        // status, URI.
        while (in >> request.connection >> request.status >> request.uri)
            requests.push_back(request);
        if (requests.size() >= count || std::chrono::steady_clock::now() >= deadline)
            return requests;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void NginxServer::Start(const fs::path& root, uint16_t port, const TlsIdentity* tls, RequestLog log)
{
    // Another server on the port would answer in nginx's place.
    if (IsListening(port))
        throw std::runtime_error("127.0.0.1:" + std::to_string(port) +
                                 " is already taken by another process");
    char pattern[] = "/tmp/runeva-nginx-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    prefix = pattern;
    const std::string p = prefix.string();
    const fs::path conf = prefix / "nginx.conf";
    {
        std::ofstream out(conf);
        // daemon off and master_process off keep nginx a single foreground process, so the forked
        // pid is nginx itself and SIGTERM to it stops the server. The pid file, error log, temp
        // directories and request log all go under the prefix. types {} with default_type serves
        // every file as application/octet-stream.
        out << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
            << "pid " << p << "/nginx.pid;\nerror_log " << p << "/error.log crit;\n"
            << "events { worker_connections 256; }\n"
            << "http {\n  sendfile on;\n"
            << "  log_format requests '$connection $status $request_uri';\n"
            << (log == RequestLog::On ? "  access_log " + p + "/requests.log requests;\n"
                                      : std::string("  access_log off;\n"))
            << "  client_body_temp_path " << p << "/tmp;\n  proxy_temp_path " << p << "/tmp;\n"
            << "  fastcgi_temp_path " << p << "/tmp;\n  uwsgi_temp_path " << p << "/tmp;\n"
            << "  scgi_temp_path " << p << "/tmp;\n"
            << "  types { }\n  default_type application/octet-stream;\n"
            << "  server {\n    listen 127.0.0.1:" << port << (tls ? " ssl" : "") << ";\n    root "
            << fs::absolute(root).string() << ";\n";
        if (tls)
            out << "    ssl_certificate " << fs::absolute(tls->certificate).string() << ";\n"
                << "    ssl_certificate_key " << fs::absolute(tls->key).string() << ";\n";
        out << "  }\n}\n";
    }
    const std::string confText = conf.string();
    // Built before fork so the child only calls exec. -p sets the prefix and -e sends the early
    // error log to /dev/null.
    const char* argv[] = {"nginx", "-p", p.c_str(), "-c", confText.c_str(), "-e", "/dev/null", nullptr};
    // Taken before fork so the child can tell whether this process died before prctl took effect.
    const pid_t parent = ::getpid();
    pid = ::fork();
    if (pid < 0)
    {
        std::error_code ignored;
        fs::remove_all(prefix, ignored);
        throw std::runtime_error("fork failed");
    }
    if (pid == 0)
    {
        // Only async-signal-safe calls until exec.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that exited between fork and prctl would never trigger the death signal, so the
        // child leaves instead of starting nginx.
        if (::getppid() != parent)
            ::_exit(127);
        ::execv("/usr/sbin/nginx", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    // Waits up to ten seconds, checking every 10 ms whether nginx has already exited, for instance
    // over a bad configuration.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!IsListening(port))
    {
        int status = 0;
        const bool exited = ::waitpid(pid, &status, WNOHANG) == pid;
        if (exited || std::chrono::steady_clock::now() > deadline)
        {
            // A child still running at the deadline is killed and reaped so no process is left
            // behind.
            if (!exited)
            {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
            pid = -1;
            std::error_code ignored;
            fs::remove_all(prefix, ignored);
            throw std::runtime_error("nginx did not start on port " + std::to_string(port));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

NginxServer::~NginxServer()
{
    // waitpid blocks until nginx has exited, so its port is free again before the prefix is
    // removed. remove_all with an error_code reports failure instead of throwing from the
    // destructor.
    if (pid > 0)
    {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    std::error_code error;
    fs::remove_all(prefix, error);
}
