// Figures of the update engine, each beside a peer measured in the same run:
//   check    file check of ~2 GiB in 2,000 files against xxhsum on as many parallel processes
//   cold     the same with the files' pages evicted from the page cache before each side
//   hash     single-thread HashFile of one large file against xxhsum of it and xxhsum -b
//   nochange file check of 10,000 unchanged files against one where every size changed
//   many     file check of 10,000, 100,000 and 1,000,000 present tiny files against xxhsum on as
//            many parallel processes, and its peak memory per listed line above an empty list
//   download one 1 GiB file from nginx on loopback into tmpfs against curl -o
//   https    the same over HTTPS, both trusting one authority generated for the run
//   small    the download stage over 2,000 files of 4 KiB against in-process libcurl loops (one
//            reused handle writing beside and renaming, the target; one writing in place; a new
//            handle per file); small-https the same over HTTPS
//   memory   peak resident memory of a 10 MiB and a 1 GiB download
//   stop     time from isRunning := 0 to the end of a list request that gets no answer, a download
//            that stalls and one that drips, against libcurl's own 1 s time-out on the silent answer
// Usage: update_bench [--quick] [--files DIR] [NAME...]
//   --quick divides the sizes by 16; --files DIR makes the check's files in DIR and keeps them,
//   so that a later run reads files written long before, as a player's check does

#include "NginxServer.h"
#include "PrivatePids.h"
#include "TempDir.h"
#include "TestHttpServer.h"
#include "UpdateTestSupport.h"
#include "core/Running.h"
#include "platform/Platform.h"
#include "update/ServerLists.h"
#include "update/ServerRequest.h"
#include "update/ThreadPool.h"
#include "update/UpdateManager.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

extern char** environ;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{

uint64_t g_divisor = 1;
std::optional<fs::path> g_keptFiles; // --files DIR

double Seconds(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Shell(const std::string& command)
{
    return Run({"/bin/sh", "-c", command});
}

// What `command` (through the shell) writes on stdout and stderr.
std::string Output(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Drops the files' pages from the page cache, so that the next reader reads the disk. Each file
// is flushed first: dirty pages would stay.
void EvictFromPageCache(const std::vector<PatchEntry>& entries)
{
    for (const PatchEntry& e : entries)
    {
        const int fd = ::open(NameToPath(e.name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void Fill(std::string& out, uint64_t seed)
{
    uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (std::size_t at = 0; at < out.size(); at += 8)
    {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        std::memcpy(out.data() + at, &z, std::min<std::size_t>(8, out.size() - at));
    }
}

// Writes `sizes.size()` files named f<i>.pak below `dir` and returns their patch entries: spread
// over 20 directories, or with `perDirectory`, that many files a directory in list order. A file
// already there with its size is kept: the content of each file is always the same.
std::vector<PatchEntry> MakeFiles(const fs::path& dir, const std::vector<uint64_t>& sizes,
                                  std::size_t perDirectory = 0)
{
    std::vector<PatchEntry> entries;
    entries.reserve(sizes.size());
    std::string content;
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        content.resize(sizes[i]);
        Fill(content, i);
        const std::size_t directory = perDirectory == 0 ? i % 20 : i / perDirectory;
        const std::string name = "d" + std::to_string(directory) + "/f" + std::to_string(i) + ".pak";
        fs::create_directories((dir / name).parent_path());
        std::error_code error;
        if (fs::file_size(dir / name, error) != sizes[i])
            std::ofstream(dir / name, std::ios::binary)
                .write(content.data(), static_cast<std::streamsize>(content.size()));
        entries.push_back(
            {name, static_cast<uint32_t>(sizes[i]), XXH64(content.data(), content.size(), 0), false});
    }
    return entries;
}

// Mixed sizes from 4 KiB to about 8 MiB adding up to about `total`.
std::vector<uint64_t> MixedSizes(std::size_t count, uint64_t total)
{
    std::vector<uint64_t> weights(count);
    uint64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += weights[i] = uint64_t{1} << (i * 7 % 12); // 1 .. 2048
    std::vector<uint64_t> sizes(count);
    for (std::size_t i = 0; i < count; ++i)
        sizes[i] = std::max<uint64_t>(4096, total / sum * weights[i]);
    return sizes;
}

uint16_t FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    ::close(fd);
    return ntohs(a.sin_port);
}

void Report(const std::string& what, double ours, double peer, const std::string& peerName, double target)
{
    const double ratio = peer / ours;
    std::printf("%-44s ours %8.3f s  %-28s %8.3f s  ratio %.2fx (target >= %.2fx)%s\n", what.c_str(), ours,
                peerName.c_str(), peer, ratio, target, ratio >= target ? "" : "  BELOW TARGET");
}

// A new directory below `base`, the working directory for its life and removed after; or, given
// `kept`, that directory, made where missing and left in place.
struct WorkDir
{
    fs::path previous = fs::current_path();
    fs::path path;
    bool remove = true;
    explicit WorkDir(const fs::path& base, const std::optional<fs::path>& kept = {})
    {
        if (kept)
        {
            path = *kept;
            remove = false;
            fs::create_directories(path);
        }
        else
        {
            path = testsupport::MakeTempDir("runeva-bench-", base);
        }
        fs::current_path(path);
    }
    ~WorkDir()
    {
        fs::current_path(previous);
        if (remove)
            fs::remove_all(path);
    }
};

// The check of ~2 GiB in 2,000 files of mixed sizes, nothing changed, beside one xxhsum per worker
// on the same files: with the files in the page cache, and with them evicted before each side.
void BenchCheck(bool cold)
{
    WorkDir dir("/tmp", g_keptFiles);
    UpdateManager manager;
    auto& list = UpdateManagerTestAccess::PatchList(manager);
    list = MakeFiles(".", MixedSizes(2000, (uint64_t{2} << 30) / g_divisor));
    const std::vector<PatchEntry> files = list;
    uint64_t bytes = 0;
    for (const PatchEntry& e : list)
        bytes += e.size;
    const uint64_t workers = GetWorkerThreadCount();
    // One xxhsum per worker: process starts here cost milliseconds each, and with small batches
    // (-n 32) they, not the hashing, set the peer's time.
    const std::string batch = std::to_string((list.size() + workers - 1) / workers);
    const std::string peer = "find . -type f -print0 | xargs -0 -P " + std::to_string(workers) + " -n " +
                             batch + " xxhsum -q -H1 > /dev/null 2>&1";
    const auto prepare = [&]()
    {
        if (cold)
            EvictFromPageCache(files);
    };
    Shell(peer); // warm the page cache and the programs
    (void)manager.CheckFilesTask();
    double ours = 1e9, theirs = 1e9;
    for (int round = 0; round < 3; ++round)
    {
        prepare();
        ours = std::min(ours, Seconds([&]() { (void)manager.CheckFilesTask(); }));
        prepare();
        theirs = std::min(theirs, Seconds([&]() { Shell(peer); }));
    }
    if (manager.GetTotalSize() != 0)
        std::printf("check: files were marked, the figures are void\n");
    Report(std::string(cold ? "cold" : "warm") + " check " + std::to_string(bytes >> 20) +
               " MiB in 2000 files, " + std::to_string(workers) + " workers",
           ours, theirs, "xxhsum, xargs -P " + std::to_string(workers), cold ? 1.0 : 1.2);
}

// XXH64's in-memory speed as `xxhsum -b` reports it (MB/s, its MB being 2^20 bytes); 0 when the
// output cannot be read.
double XxhsumBenchSpeed()
{
    // Algorithm 3 of xxhsum's benchmark is XXH64 on an aligned buffer; the last figure is its best.
    const std::string out = Output("xxhsum -b3");
    const std::size_t unit = out.rfind(" MB/s)");
    const std::size_t open = unit == std::string::npos ? std::string::npos : out.rfind('(', unit);
    return open == std::string::npos ? 0.0 : std::strtod(out.c_str() + open + 1, nullptr);
}

void BenchHash()
{
    WorkDir dir("/tmp");
    const auto entries = MakeFiles(".", {(uint64_t{1} << 30) / g_divisor});
    const std::string& name = entries[0].name;
    Shell("xxhsum -q -H1 " + name + " > /dev/null 2>&1");
    double ours = 1e9, theirs = 1e9;
    for (int round = 0; round < 3; ++round)
    {
        ours = std::min(ours, Seconds(
                                  [&]()
                                  {
                                      if (HashFile(name) != entries[0].hash)
                                          std::printf("hash: wrong digest\n");
                                  }));
        theirs = std::min(theirs, Seconds([&]() { Shell("xxhsum -q -H1 " + name + " > /dev/null 2>&1"); }));
    }
    const double inMemory = XxhsumBenchSpeed();
    const double mib = static_cast<double>(entries[0].size) / (1 << 20);
    std::printf(
        "hash: HashFile %.0f MiB/s, xxhsum of the file %.0f MiB/s, xxhsum -b (XXH64 in memory) %.0f MiB/s\n",
        mib / ours, mib / theirs, inMemory);
    Report("single-thread XXH64 of " + std::to_string(entries[0].size >> 20) + " MiB", ours, theirs,
           "xxhsum of the file", 0.0);
    if (inMemory > 0)
        Report("single-thread XXH64 of " + std::to_string(entries[0].size >> 20) + " MiB", ours,
               mib / inMemory, "xxhsum -b, in memory", 0.5);
}

void BenchNoChange()
{
    WorkDir dir("/tmp");
    const auto entries = MakeFiles(".", std::vector<uint64_t>(10000 / g_divisor, 4096));
    UpdateManager unchanged;
    UpdateManagerTestAccess::PatchList(unchanged) = entries;
    (void)unchanged.CheckFilesTask();
    UpdateManager changed;
    auto& list = UpdateManagerTestAccess::PatchList(changed);
    list = entries;
    for (PatchEntry& e : list)
        e.size += 1;
    double same = 1e9, other = 1e9;
    for (int round = 0; round < 3; ++round)
    {
        same = std::min(same, Seconds([&]() { (void)unchanged.CheckFilesTask(); }));
        // Every file gets marked, so the game clients are stopped: only this run's own (none), see
        // RunInOwnPidNamespace.
        other = std::min(other, Seconds([&]() { (void)changed.CheckFilesTask(); }));
    }
    std::printf(
        "nochange: %zu files unchanged %.3f s; every size changed (nothing read) %.3f s; ratio %.2fx\n",
        entries.size(), same, other, same / other);
}

// The patch-list answer for `entries`, as the server sends it.
std::string PatchListText(const std::vector<PatchEntry>& entries)
{
    std::string text;
    for (const PatchEntry& e : entries)
        text += e.name + ";" + std::to_string(e.size) + ";" + std::to_string(e.hash) + "\n";
    return text;
}

// In a process of its own, in the working directory: the patch list read from `listFile` as its
// answer would arrive, parsed, the answer dropped, then the check. Prints the peak resident memory
// (KiB) and the check's seconds.
int CheckChild(const std::string& listFile)
{
    isRunning.exchange(1);
    UpdateManager manager;
    {
        std::ifstream in(listFile, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ParsePatchList(body, UpdateManagerTestAccess::PatchList(manager));
    }
    const double seconds = Seconds([&]() { (void)manager.CheckFilesTask(); });
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld %.6f\n", usage.ru_maxrss, seconds);
    return manager.GetTotalSize() == 0 ? 0 : 1;
}

// Many present tiny files (100 bytes each, 1,000 a directory), nothing changed: the check beside
// xxhsum on as many processes as the check has workers, then the peak memory of a process that
// reads the list and checks, above one whose list is empty, per listed line. Each count has a
// directory of its own: the lists are all archives, and a shorter list would make the rest strays.
void BenchMany(const char* self)
{
    WorkDir dir("/tmp", g_keptFiles);
    const uint64_t workers = GetWorkerThreadCount();
    // The floor: the same process with an empty list in an empty directory, so that it neither
    // holds a list nor walks the installation.
    const std::string empty = (dir.path / "empty.list").string();
    std::ofstream(empty).flush();
    const fs::path emptyDirectory = dir.path / "empty";
    fs::create_directories(emptyDirectory);
    double firstPerLine = 0;
    for (const std::size_t count : {std::size_t{10000}, std::size_t{100000}, std::size_t{1000000}})
    {
        const std::size_t files = count / g_divisor;
        const fs::path set = dir.path / ("many-" + std::to_string(files));
        fs::create_directories(set);
        fs::current_path(set);
        const std::vector<PatchEntry> entries = MakeFiles(".", std::vector<uint64_t>(files, 100), 1000);
        const std::string list = (dir.path / ("many-" + std::to_string(files) + ".list")).string();
        {
            const std::string text = PatchListText(entries);
            std::ofstream(list, std::ios::binary)
                .write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        UpdateManager manager;
        UpdateManagerTestAccess::PatchList(manager) = entries;
        // As many xxhsum processes as workers, each given at most its share of the files (and no
        // more than a command line holds).
        const std::string peer = "find . -type f -print0 | xargs -0 -P " + std::to_string(workers) + " -n " +
                                 std::to_string((files + workers - 1) / workers) +
                                 " -s 1500000 xxhsum -q -H1 > /dev/null 2>&1";
        Shell(peer); // warm the page cache and the programs
        (void)manager.CheckFilesTask();
        double ours = 1e9, theirs = 1e9;
        for (int round = 0; round < 3; ++round)
        {
            ours = std::min(ours, Seconds([&]() { (void)manager.CheckFilesTask(); }));
            theirs = std::min(theirs, Seconds([&]() { Shell(peer); }));
        }
        if (manager.GetTotalSize() != 0)
            std::printf("many: files were marked, the figures are void\n");
        Report("check of " + std::to_string(files) + " tiny files, " + std::to_string(workers) + " workers",
               ours, theirs, "xxhsum, xargs -P " + std::to_string(workers), 1.0);
        const double perLine = ours / static_cast<double>(files);
        if (firstPerLine == 0)
            firstPerLine = perLine;
        std::printf("  %.3f us a line, %.2fx the first count's\n", perLine * 1e6, perLine / firstPerLine);

        long rss[2] = {0, 0};
        const std::pair<fs::path, std::string> runs[2] = {{emptyDirectory, empty}, {set, list}};
        const fs::path figures = dir.path / "rss.txt";
        for (int i = 0; i < 2; ++i)
        {
            Shell("cd " + runs[i].first.string() + " && " + self + " --check-child " + runs[i].second +
                  " > " + figures.string());
            std::ifstream(figures) >> rss[i];
        }
        fs::remove(figures);
        const double bytes = static_cast<double>(rss[1] - rss[0]) * 1024.0 / static_cast<double>(files);
        std::printf("  peak RSS %ld KiB, with no list and no files %ld KiB: %.0f bytes a listed line (target "
                    "<= 150)%s\n",
                    rss[1], rss[0], bytes, bytes <= 150 ? "" : "  ABOVE TARGET");
        fs::current_path(dir.path);
        std::fflush(stdout);
    }
}

struct Served
{
    WorkDir dir{"/dev/shm"};
    uint16_t port = FreePort();
    std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<NginxServer> nginx;
    Served(const std::vector<uint64_t>& sizes, std::vector<PatchEntry>& entries, bool https = false)
    {
        fs::create_directories("www");
        entries = MakeFiles("www", sizes);
        if (https)
        {
            certificates = std::make_unique<TestCertificates>();
            nginx = std::make_unique<NginxServer>("www", port, certificates->Loopback());
        }
        else
            nginx = std::make_unique<NginxServer>("www", port);
        fs::create_directories("out");
    }
    std::string Url(const std::string& name) const
    {
        return std::string(certificates ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + "/" +
               name;
    }
};

// One large file, ours against curl -o; over HTTPS both trust the same generated authority.
void BenchDownload(bool https)
{
    std::vector<PatchEntry> entries;
    Served served({(uint64_t{1} << 30) / g_divisor}, entries, https);
    const PatchEntry& e = entries[0];
    std::vector<std::string> peer = {"curl", "-s", "-o", "peer.bin"};
    std::optional<TrustedAuthority> trusted;
    if (https)
    {
        trusted.emplace(served.certificates->CaFile());
        peer.insert(peer.end(), {"--cacert", served.certificates->CaFile().string()});
    }
    peer.push_back(served.Url(e.name));
    fs::current_path("out");
    UpdateManager manager;
    double ours = 1e9, theirs = 1e9;
    for (int round = 0; round < 3; ++round)
    {
        fs::remove_all(e.name);
        ours = std::min(ours, Seconds(
                                  [&]()
                                  {
                                      if (!manager.DownloadFileFromUrl(served.Url(e.name), e))
                                          std::printf("download: failed\n");
                                  }));
        fs::remove("peer.bin");
        theirs = std::min(theirs, Seconds(
                                      [&]()
                                      {
                                          if (Run(peer) != 0)
                                              std::printf("download: curl failed\n");
                                      }));
    }
    fs::current_path("..");
    Report("download " + std::to_string(e.size >> 20) + " MiB over " + (https ? "HTTPS" : "HTTP") +
               " into tmpfs",
           ours, theirs, "curl -o", https ? 0.85 : 0.9);
}

std::size_t WriteToFile(char* data, std::size_t size, std::size_t nmemb, void* file)
{
    return std::fwrite(data, size, nmemb, static_cast<std::FILE*>(file)) * size;
}

// How a libcurl loop of the small-file bench treats its handle and its files.
enum class PeerLoop
{
    Beside,    // one reused handle; "<name>.tmp" written and renamed over the name: the stage's file work
    InPlace,   // one reused handle; the name overwritten in place, so a bad answer would destroy the old copy
    NewHandle, // a new handle per file, written beside and renamed as Beside
};

// The download stage over 2,000 files of 4 KiB against libcurl loops. The target is the loop that
// does the stage's file work (a file beside the name, renamed over it once complete): the one that
// overwrites in place skips work the stage must do and is shown for information, like the one with
// a new handle per file. The loops write the same names below a directory of their own, made with
// the same layout; over HTTPS all of them trust the run's authority.
void BenchSmall(bool https)
{
    std::vector<PatchEntry> entries;
    Served served(std::vector<uint64_t>(2000 / g_divisor, 4096), entries, https);
    std::string caFile;
    std::optional<TrustedAuthority> trusted;
    if (https)
    {
        caFile = served.certificates->CaFile().string();
        trusted.emplace(caFile);
    }
    for (PatchEntry& e : entries)
    {
        e.needsDownload = true;
        fs::create_directories(("peer" / NameToPath(e.name)).parent_path());
    }
    fs::current_path("out");
    UpdateManager manager;
    UpdateManagerTestAccess::PatchList(manager) = entries;
    auto stage = [&]()
    {
        if (manager.DownloadFilesFrom(served.Url("")) != UpdateManager::EResult::Success)
            std::printf("small: the stage failed\n");
    };
    std::vector<std::string> names, temporaryNames, urls;
    for (const PatchEntry& e : entries)
    {
        names.push_back(NameToPath(e.name).native());
        temporaryNames.push_back(names.back() + ".tmp");
        urls.push_back(served.Url(e.name));
    }
    auto loop = [&](PeerLoop kind)
    {
        fs::current_path("../peer");
        CURL* shared = kind != PeerLoop::NewHandle ? curl_easy_init() : nullptr;
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            CURL* h = shared != nullptr ? shared : curl_easy_init();
            const std::string& output = kind == PeerLoop::InPlace ? names[i] : temporaryNames[i];
            std::FILE* f = std::fopen(output.c_str(), "wb");
            curl_easy_setopt(h, CURLOPT_URL, urls[i].c_str());
            curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteToFile);
            curl_easy_setopt(h, CURLOPT_WRITEDATA, f);
            if (https)
                curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
            if (curl_easy_perform(h) != CURLE_OK)
                std::printf("small: peer request failed\n");
            std::fclose(f);
            if (kind != PeerLoop::InPlace && std::rename(output.c_str(), names[i].c_str()) != 0)
                std::printf("small: peer rename failed\n");
            if (shared == nullptr)
                curl_easy_cleanup(h);
        }
        if (shared != nullptr)
            curl_easy_cleanup(shared);
        fs::current_path("../out");
    };
    // Warm up nginx, and make every file on both sides: from here on each replaces a file.
    stage();
    loop(PeerLoop::InPlace);
    double ours = 1e9, beside = 1e9, inPlace = 1e9, fresh = 1e9;
    // The best of several rounds, the sides taking turns at going first: on a shared machine the
    // load changes from one second to the next.
    for (int round = 0; round < 15; ++round)
    {
        if (round % 2 == 0)
            ours = std::min(ours, Seconds(stage));
        beside = std::min(beside, Seconds([&]() { loop(PeerLoop::Beside); }));
        inPlace = std::min(inPlace, Seconds([&]() { loop(PeerLoop::InPlace); }));
        if (round % 2 == 1)
            ours = std::min(ours, Seconds(stage));
        if (round < 2)
            fresh = std::min(fresh, Seconds([&]() { loop(PeerLoop::NewHandle); }));
    }
    fs::current_path("..");
    const double n = static_cast<double>(entries.size());
    const std::string what =
        std::to_string(entries.size()) + " files of 4 KiB over " + (https ? "HTTPS" : "HTTP");
    std::printf("small %s: stage %.0f files/s; one reused handle: beside and renamed %.0f files/s, in place "
                "%.0f files/s; new handle each %.0f files/s\n",
                https ? "HTTPS" : "HTTP", n / ours, n / beside, n / inPlace, n / fresh);
    Report(what, ours, beside, "libcurl, .tmp and rename", 0.9);
    Report(what, ours, inPlace, "libcurl, written in place", 0.0);
    Report(what, ours, fresh, "libcurl, new handle each", 0.0);
}

// Child: downloads `url` into `name` and prints its peak resident memory in KiB.
int RssChild(const std::string& url, const std::string& name, uint64_t size, uint64_t hash)
{
    isRunning.exchange(1);
    UpdateManager manager;
    const bool ok = manager.DownloadFileFromUrl(url, {name, static_cast<uint32_t>(size), hash, true});
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return ok ? 0 : 1;
}

void BenchMemory(const char* self)
{
    std::vector<PatchEntry> entries;
    Served served({uint64_t{10} << 20, (uint64_t{1} << 30) / g_divisor}, entries);
    long rss[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
    {
        const PatchEntry& e = entries[static_cast<std::size_t>(i)];
        const std::string command = std::string(self) + " --rss-child " + served.Url(e.name) + " out/" +
                                    std::to_string(i) + ".bin " + std::to_string(e.size) + " " +
                                    std::to_string(e.hash) + " > rss.txt";
        Shell(command);
        std::ifstream("rss.txt") >> rss[i];
    }
    std::printf("memory: peak RSS %ld KiB for %llu MiB, %ld KiB for %llu MiB; ratio %.2fx (flat is 1.00x)\n",
                rss[0], static_cast<unsigned long long>(entries[0].size >> 20), rss[1],
                static_cast<unsigned long long>(entries[1].size >> 20),
                static_cast<double>(rss[1]) / static_cast<double>(rss[0]));
}

// From isRunning := 0 (the close button) to the end of `request`, run on a thread of its own once
// the server has seen it arrive and ~200 ms have passed.
double StopSeconds(const TestHttpServer& server, const std::function<void()>& request)
{
    isRunning.exchange(1);
    const std::size_t seen = server.Requests().size();
    std::thread worker(request);
    while (server.Requests().size() == seen)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto stopped = Clock::now();
    isRunning.exchange(0);
    worker.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - stopped).count();
    isRunning.exchange(1);
    return seconds;
}

// What a bare libcurl request takes to give up on its own after one second of no answer.
double CurlTimeoutSeconds(const std::string& url)
{
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 1000L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    const double seconds = Seconds([&]() { curl_easy_perform(h); });
    curl_easy_cleanup(h);
    return seconds;
}

void BenchStop()
{
    WorkDir dir("/tmp");
    TestHttpServer server;
    TestHttpServer::Reply silent;
    silent.fault = TestHttpServer::Fault::Silent;
    server.Route("/silent", silent);
    const std::string body(1 << 20, 'z');
    server.Route("/stall", Reply(200, body, TestHttpServer::Fault::Stall, 4096));
    TestHttpServer::Reply drip = Reply(200, std::string(64 << 20, 'z'), TestHttpServer::Fault::Drip);
    drip.dripChunk = 16 << 10;
    drip.dripMillis = 20;
    server.Route("/drip", drip);
    UpdateManager manager;
    const PatchEntry entry{"x.pak", static_cast<uint32_t>(body.size()), 1, true};
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"list request, no answer",
         [&]()
         {
             std::string text;
             PerformListRequest(server.Url("/silent"), text);
         }},
        {"download, stalled", [&]() { manager.DownloadFileFromUrl(server.Url("/stall"), entry); }},
        {"download, dripping", [&]() { manager.DownloadFileFromUrl(server.Url("/drip"), entry); }},
    };
    double peer = 1e9;
    for (int round = 0; round < 3; ++round)
        peer = std::min(peer, CurlTimeoutSeconds(server.Url("/silent")));
    for (const auto& [what, request] : cases)
    {
        // A stop is a bound: the slowest of the rounds counts.
        double ours = 0;
        for (int round = 0; round < 3; ++round)
            ours = std::max(ours, StopSeconds(server, request));
        std::printf("stop: %-26s ours %6.3f s (target < 1.500 s)  libcurl 1 s time-out %6.3f s%s\n", what,
                    ours, peer, ours < 1.5 ? "" : "  ABOVE TARGET");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--check-child")
        return CheckChild(argv[2]);
    if (argc == 6 && std::string(argv[1]) == "--rss-child")
        return RssChild(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10),
                        std::strtoull(argv[5], nullptr, 10));
    // The file check stops this user's game clients when a file must be replaced ("nochange" makes
    // it do so); where no namespace of its own can be had, the stop is left out instead.
    if (!bench::RunInOwnPidNamespace(argv, RUNEVA_PRIVATE_PIDS_SCRIPT))
    {
        std::printf("no PID namespace of its own here: the game-client stop is left out\n");
        platform::SetProcessStopHandler([](const std::string&) { return 0; });
    }
    std::set<std::string> only;
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--quick")
            g_divisor = 16;
        else if (std::string(argv[i]) == "--files" && i + 1 < argc)
            g_keptFiles = fs::absolute(argv[++i]);
        else
            only.insert(argv[i]);
    }
    utsname machine{};
    ::uname(&machine);
    std::printf("machine: %s %s, %u hardware threads, libcurl %s\n", machine.sysname, machine.release,
                std::thread::hardware_concurrency(), curl_version_info(CURLVERSION_NOW)->version);
    isRunning.exchange(1);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::pair<const char*, std::function<void()>> benches[] = {
        {"check", []() { BenchCheck(false); }},
        {"cold", []() { BenchCheck(true); }},
        {"hash", BenchHash},
        {"nochange", BenchNoChange},
        {"many", []() { BenchMany(fs::read_symlink("/proc/self/exe").c_str()); }},
        {"download", []() { BenchDownload(false); }},
        {"https", []() { BenchDownload(true); }},
        {"small", []() { BenchSmall(false); }},
        {"small-https", []() { BenchSmall(true); }},
        {"memory", []() { BenchMemory(fs::read_symlink("/proc/self/exe").c_str()); }},
        {"stop", BenchStop}};
    for (const auto& [name, run] : benches)
        if (only.empty() || only.contains(name))
        {
            run();
            std::fflush(stdout);
        }
    return 0;
}
