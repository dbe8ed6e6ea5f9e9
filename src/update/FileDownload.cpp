// The file download: every marked file in list order, up to three attempts each, written in
// place and verified by XXH64 while the bytes arrive, all over one kept connection.

#include "update/FileDownload.h"

#include "core/Program.h"
#include "core/Running.h"
#include "core/StringCipher.h"
#include "platform/Platform.h"
#include "update/FileConnection.h"
#include "update/ServerLists.h"
#include "update/ServerRequest.h"
#include "update/UpdateManager.h"

#include <algorithm>
#include <memory>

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

struct HashStateFreer
{
    void operator()(XXH64_state_t* state) const { XXH64_freeState(state); }
};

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
    if (std::fwrite(data, 1, n, ctx.file) != n)
        return 0; // a full disk or a failing device fails the attempt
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

UpdateManager::EResult UpdateManager::DownloadFilesFrom(const std::string& filesUrl)
{
    FileConnection connection; // every file of the stage over one kept connection
    bool allVerified = true;
    for (const PatchEntry& entry : patchList)
    {
        if (isRunning.load() == 0)
            break;
        if (!entry.needsDownload)
            continue;
        const std::string url = filesUrl + PercentEncodeName(entry.name);
        bool verified = false;
        for (int attempt = 0; attempt < kAttemptsPerFile && !verified && isRunning.load() != 0; ++attempt)
            verified = DownloadFileFromUrl(url, entry, connection);
        allVerified = allVerified && verified;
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
    return DownloadFileFromUrl(url, entry, connection);
}

bool UpdateManager::DownloadFileFromUrl(const std::string& url, const PatchEntry& entry,
                                        FileConnection& connection)
{
    std::error_code error;
    const fs::path base = fs::current_path(error);
    if (error)
        return false;
    const fs::path path = base / NameToPath(entry.name);
    const fs::path parent = path.parent_path();
    if (!fs::exists(parent, error))
    {
        // A parent that cannot be made fails the attempt like an output that cannot be opened.
        if (error || (fs::create_directories(parent, error), error))
            return false;
    }

    // Blocks are gathered into large writes; a write that fails shows at the latest when the
    // stream is closed, which fails the attempt. The buffer outlives the stream; a small file gets
    // one no larger than its listed size, which saves mapping and unmapping a large one per file.
    const auto bufferSize =
        static_cast<std::size_t>(std::clamp<uint64_t>(entry.size, kMinWriteBufferSize, kWriteBufferSize));
    const auto writeBuffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    std::setvbuf(file.get(), writeBuffer.get(), _IOFBF, bufferSize);

    CURL* h = connection.Prepare();
    if (h == nullptr)
        return false;
    std::unique_ptr<XXH64_state_t, HashStateFreer> hash(XXH64_createState());
    if (!hash)
        return false;
    XXH64_reset(hash.get(), 0);
    DownloadContext context{hash.get(), file.get(), downloadedSize, speedCounter, 0};

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &DownloadWriteCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &context);
    ApplyTransferLimits(h); // also ends a transfer that receives nothing once the launcher stops
    // Fewer, larger blocks: less per-block work on a fast link. A file that fits libcurl's default
    // buffer keeps it: the kept handle would otherwise allocate the large one anew for every file.
    if (entry.size > CURL_MAX_WRITE_SIZE)
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBufferSize);

    const CURLcode result = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

    bool ok = result == CURLE_OK && status < 400 && XXH64_digest(hash.get()) == entry.hash;
    if (std::fclose(file.release()) != 0)
        ok = false;
    if (!ok)
        downloadedSize.fetch_sub(context.attemptBytes);
    else if (path.parent_path() == base && IsSiblingProgramName(path.filename().native()))
        platform::MakeExecutable(path.native()); // a fresh file has no execute bit; the launcher starts these
    return ok;
}
