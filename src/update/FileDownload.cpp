// The file download: every marked file in list order, up to three attempts each, all over one kept
// connection. Each attempt writes beside the file, under its name plus kTemporaryDownloadSuffix,
// verifies by XXH64 while the bytes arrive, and only a verified file replaces the old copy.

#include "update/FileDownload.h"

#include "core/Program.h"
#include "core/Running.h"
#include "core/StderrLine.h"
#include "core/StringCipher.h"
#include "platform/Platform.h"
#include "update/FileConnection.h"
#include "update/ServerLists.h"
#include "update/ServerRequest.h"
#include "update/TemporaryDownload.h"
#include "update/UpdateManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#define XXH_STATIC_LINKING_ONLY // the hash state on the stack
#include <xxhash.h>

namespace fs = std::filesystem;

namespace
{

constexpr int kAttemptsPerFile = 3;
constexpr std::size_t kWriteBufferSize = 256 * 1024;
constexpr std::size_t kMinWriteBufferSize = 4096;
constexpr long kReceiveBufferSize = 128 * 1024;

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// An attempt's temporary file: removed when the attempt ends, unless it became the file.
class TemporaryFile
{
public:
    explicit TemporaryFile(fs::path at) : path(std::move(at)) {}
    ~TemporaryFile()
    {
        if (!renamed)
            ::unlink(path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& Path() const { return path; }
    // The file under `target`'s name, over whatever held it; the errno of a failure, else 0.
    int RenameTo(const fs::path& target)
    {
        renamed = std::rename(path.c_str(), target.c_str()) == 0;
        return renamed ? 0 : errno;
    }

private:
    fs::path path;
    bool renamed = false;
};

using Attempt = UpdateManager::AttemptResult;

// A file system that is full ends the stage, not only the attempt.
bool IsDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// Reports a failed attempt on `url` whose cause is `error` while doing `what` (naming its path).
Attempt FileFailure(const std::string& url, const std::string& what, int error)
{
    ReportFailedRequest(url, what + ": " + std::generic_category().message(error));
    return IsDiskFull(error) ? Attempt::DiskFull : Attempt::Failed;
}

bool IsUnreservedInUrl(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// The base address, the files path and "/": what every file address begins with.
std::string FilesUrl()
{
    std::string url = g_baseUrl.Decrypt();
    const auto filesPath = OBFUSCATED(RUNEVA_FILES_PATH_TEXT);
    url += filesPath.Decrypt();
    url += '/';
    return url;
}

} // namespace

std::string PercentEncodeName(std::string_view name)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (const char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || IsUnreservedInUrl(byte))
            out += c;
        else
        {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 15];
        }
    }
    return out;
}

std::size_t DownloadWriteCallback(char* data, std::size_t size, std::size_t nmemb, void* context)
{
    auto& ctx = *static_cast<DownloadContext*>(context);
    const std::size_t n = size * nmemb;
    // Nothing past the listed size reaches the disk: an endless answer cannot fill it.
    if (n > ctx.listedSize - ctx.attemptBytes)
    {
        ctx.longerThanListed = true;
        return 0;
    }
    errno = 0;
    if (std::fwrite(data, 1, n, ctx.file) != n)
    {
        ctx.writeError = errno != 0 ? errno : EIO; // a full disk or a failing device fails the attempt
        return 0;
    }
    ctx.downloaded.fetch_add(n);
    ctx.speedCounter.fetch_add(n);
    ctx.attemptBytes += n;
    XXH64_update(ctx.hash, data, n);
    return isRunning.load() != 0 ? n : 0;
}

UpdateManager::EResult UpdateManager::DownloadFilesTask()
{
    return DownloadFilesFrom(FilesUrl());
}

StageDirectory StageDirectory::Current()
{
    std::error_code error;
    fs::path path = fs::current_path(error);
    return {std::move(path), error.value()};
}

UpdateManager::EResult UpdateManager::DownloadFilesFrom(const std::string& filesUrl)
{
    const StageDirectory directory = StageDirectory::Current();
    FileConnection connection; // every file of the stage over one kept connection
    bool allVerified = true;
    for (const PatchEntry& entry : patchList)
    {
        if (isRunning.load() == 0)
            break;
        if (!entry.needsDownload)
            continue;
        const std::string url = filesUrl + PercentEncodeName(entry.name);
        AttemptResult result = AttemptResult::Failed;
        for (int attempt = 0;
             attempt < kAttemptsPerFile && result == AttemptResult::Failed && isRunning.load() != 0;
             ++attempt)
            result = DownloadAttempt(url, entry, directory, connection);
        // A full disk fails every file after this one too: the player must free space first.
        if (result == AttemptResult::DiskFull && isRunning.load() != 0)
            return EResult::Failure;
        allVerified = allVerified && result == AttemptResult::Verified;
    }
    // A stop is the launcher closing, no failure to report; otherwise a file that is still not
    // verified must not let the update pass as finished.
    if (isRunning.load() == 0 || allVerified)
        return EResult::Success;
    return EResult::NetworkError;
}

bool UpdateManager::DownloadFileFromUrl(const std::string& url, const PatchEntry& entry)
{
    FileConnection connection;
    return DownloadAttempt(url, entry, StageDirectory::Current(), connection) == AttemptResult::Verified;
}

UpdateManager::AttemptResult UpdateManager::DownloadAttempt(const std::string& url, const PatchEntry& entry,
                                                            const StageDirectory& directory,
                                                            FileConnection& connection)
{
    if (directory.path.empty())
        return FileFailure(url, "cannot read the working directory", directory.error);
    const auto named = [&](const fs::path& relative) { return (directory.path / relative).native(); };
    const fs::path path = NameToPath(entry.name);
    const fs::path parent = path.parent_path();
    // No answer could take the place of a directory.
    struct stat present = {};
    if (::lstat(path.c_str(), &present) == 0 && S_ISDIR(present.st_mode))
        return FileFailure(url, "cannot replace " + named(path), EISDIR);
    // Blocks are gathered into large writes; a write that fails shows at the latest when the
    // stream is closed, which fails the attempt. The buffer outlives the stream; a small file gets
    // one no larger than its listed size, which saves mapping and unmapping a large one per file.
    const auto bufferSize =
        static_cast<std::size_t>(std::clamp<uint64_t>(entry.size, kMinWriteBufferSize, kWriteBufferSize));
    const auto writeBuffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    // The old copy stays untouched until a verified file replaces it. The temporary file is made
    // afresh, never written through a link, by one call where its directory is there and nothing
    // holds its name; a missing directory is made, one that a killed run left behind goes first.
    TemporaryFile temporary(fs::path(path) += kTemporaryDownloadSuffix);
    const char* const temporaryName = temporary.Path().c_str();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporaryName, "wbxe"));
    if (!file && errno == ENOENT && !parent.empty())
    {
        // A parent that cannot be made fails the attempt like an output that cannot be opened.
        std::error_code error;
        if (fs::create_directories(parent, error), error)
            return FileFailure(url, "cannot create the directory " + named(parent), error.value());
        file.reset(std::fopen(temporaryName, "wbxe"));
    }
    if (!file && errno == EEXIST && ::unlink(temporaryName) == 0)
        file.reset(std::fopen(temporaryName, "wbxe"));
    if (!file)
        return FileFailure(url, "cannot create " + named(temporary.Path()), errno);
    std::setvbuf(file.get(), writeBuffer.get(), _IOFBF, bufferSize);

    CURL* h = connection.Prepare();
    if (h == nullptr)
    {
        ReportFailedRequest(url, SharedCurlLibrary() == nullptr ? "libcurl is not loaded"
                                                                : "libcurl made no handle");
        return AttemptResult::Failed;
    }
    const CurlLibrary& curl = connection.Curl();
    XXH64_state_t hash;
    XXH64_reset(&hash, 0);
    DownloadContext context{&hash, file.get(), downloadedSize, speedCounter, entry.size};

    // Every option of this request, set each time on the kept handle.
    curl.easy_setopt(h, CURLOPT_URL, url.c_str());
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &DownloadWriteCallback);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &context);
    // An answer that announces more than the listed size ends before its body (0 means no limit:
    // the write callback still refuses every byte of a longer answer).
    curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(entry.size));
    // Fewer, larger blocks: less per-block work on a fast link. A file that fits libcurl's default
    // buffer keeps it: a run of small files then never allocates the large one.
    curl.easy_setopt(h, CURLOPT_BUFFERSIZE,
                     entry.size > CURL_MAX_WRITE_SIZE ? kReceiveBufferSize : long{CURL_MAX_WRITE_SIZE});

    const CURLcode result = curl.easy_perform(h);
    long status = 0;
    curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    errno = 0;
    if (std::fclose(file.release()) != 0 && context.writeError == 0)
        context.writeError = errno != 0 ? errno : EIO;

    const AttemptResult outcome = [&]()
    {
        if (status >= 400)
        {
            ReportFailedRequest(url, "HTTP status " + std::to_string(status));
            return AttemptResult::Failed;
        }
        if (context.writeError != 0)
            return FileFailure(url, "cannot write " + named(temporary.Path()), context.writeError);
        if (context.longerThanListed || result == CURLE_FILESIZE_EXCEEDED)
        {
            ReportFailedRequest(url, "the answer is longer than the listed " + std::to_string(entry.size) +
                                         " bytes");
            return AttemptResult::Failed;
        }
        if (result != CURLE_OK)
        {
            // A transfer the stop ended failed no one.
            if (isRunning.load() != 0)
                ReportFailedRequest(url, TransferErrorText(curl, h, result));
            return AttemptResult::Failed;
        }
        if (context.attemptBytes != entry.size || XXH64_digest(&hash) != entry.hash)
        {
            ReportFailedRequest(url, "the answer (HTTP status " + std::to_string(status) + ", " +
                                         std::to_string(context.attemptBytes) +
                                         " bytes) is not the listed file (" + std::to_string(entry.size) +
                                         " bytes, XXH64 " + std::to_string(entry.hash) + ")");
            return AttemptResult::Failed;
        }
        // A fresh file has no execute bit; the launcher starts these. It is set before the file
        // takes its name, so a program by that name is always one that can be started.
        if (parent.empty() && IsSiblingProgramName(path.native()))
        {
            const std::string program = named(temporary.Path());
            if (!makeExecutable(program))
                WriteLineToStderr("cannot make " + program +
                                  " executable: " + std::generic_category().message(errno));
        }
        if (const int renameError = temporary.RenameTo(path); renameError != 0)
            return FileFailure(url, "cannot rename " + named(temporary.Path()) + " to " + named(path),
                               renameError);
        return AttemptResult::Verified;
    }();
    if (outcome != AttemptResult::Verified)
        downloadedSize.fetch_sub(context.attemptBytes);
    return outcome;
}
