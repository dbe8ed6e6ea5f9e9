#include "NginxServer.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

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

NginxServer::NginxServer(const fs::path& root, uint16_t port)
{
    // Another server on the port would answer in nginx's place.
    if (IsListening(port))
        throw std::runtime_error("127.0.0.1:" + std::to_string(port) + " is already taken by another process");
    char pattern[] = "/tmp/runeva-nginx-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    prefix = pattern;
    const std::string p = prefix.string();
    const fs::path conf = prefix / "nginx.conf";
    {
        std::ofstream out(conf);
        out << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
            << "pid " << p << "/nginx.pid;\nerror_log " << p << "/error.log crit;\n"
            << "events { worker_connections 256; }\n"
            << "http {\n  access_log off;\n  sendfile on;\n"
            << "  client_body_temp_path " << p << "/tmp;\n  proxy_temp_path " << p << "/tmp;\n"
            << "  fastcgi_temp_path " << p << "/tmp;\n  uwsgi_temp_path " << p << "/tmp;\n"
            << "  scgi_temp_path " << p << "/tmp;\n"
            << "  types { }\n  default_type application/octet-stream;\n"
            << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << fs::absolute(root).string()
            << ";\n  }\n}\n";
    }
    const std::string confText = conf.string();
    const char* argv[] = {"nginx", "-p", p.c_str(), "-c", confText.c_str(), "-e", "/dev/null", nullptr};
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
        if (::getppid() != parent)
            ::_exit(127);
        ::execv("/usr/sbin/nginx", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!IsListening(port))
    {
        int status = 0;
        const bool exited = ::waitpid(pid, &status, WNOHANG) == pid;
        if (exited || std::chrono::steady_clock::now() > deadline)
        {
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
    if (pid > 0)
    {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    std::error_code error;
    fs::remove_all(prefix, error);
}
