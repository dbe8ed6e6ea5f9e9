// The file download: every marked file in list order, up to three attempts each, written in
// place and verified by XXH64 while the bytes arrive.

#include "update/FileDownload.h"

#include "core/Running.h"
#include "core/StringCipher.h"
#include "platform/Platform.h"
#include "update/ServerLists.h"
#include "update/ServerRequest.h"
#include "update/UpdateManager.h"

#include <curl/curl.h>
#include <memory>

namespace fs = std::filesystem;

namespace
{

constexpr int kAttemptsPerFile = 3;
constexpr std::size_t kWriteBufferSize = 256 * 1024;
constexpr long kReceiveBufferSize = 128 * 1024;

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct HashStateFreer
{
    void operator()(XXH64_state_t* state) const { XXH64_freeState(state); }
};

struct CurlCleaner
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

} // namespace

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
    for (const PatchEntry& entry : patchList)
    {
        if (isRunning.load() == 0)
            return EResult::Success;
        if (!entry.needsDownload)
            continue;
        for (int attempt = 0; attempt < kAttemptsPerFile; ++attempt)
        {
            if (isRunning.load() == 0)
                break;
            if (DownloadFile(entry))
                break;
        }
    }
    return EResult::Success;
}

bool UpdateManager::DownloadFile(const PatchEntry& entry)
{
    std::string url = g_baseUrl.Decrypt();
    {
        const auto filesPath = OBFUSCATED(RUNEVA_FILES_PATH_TEXT);
        url += filesPath.Decrypt();
    }
    url += '/';
    url += entry.name;
    return DownloadFileFromUrl(url, entry);
}

bool UpdateManager::DownloadFileFromUrl(const std::string& url, const PatchEntry& entry)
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
    // stream is closed, which fails the attempt. The buffer outlives the stream; it is left
    // uninitialised, so a small file touches only its first pages.
    const auto writeBuffer = std::make_unique_for_overwrite<char[]>(kWriteBufferSize);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    std::setvbuf(file.get(), writeBuffer.get(), _IOFBF, kWriteBufferSize);

    EnsureCurlInitialised();
    std::unique_ptr<CURL, CurlCleaner> handle(curl_easy_init());
    if (!handle)
        return false;
    std::unique_ptr<XXH64_state_t, HashStateFreer> hash(XXH64_createState());
    if (!hash)
        return false;
    XXH64_reset(hash.get(), 0);
    DownloadContext context{hash.get(), file.get(), downloadedSize, speedCounter, 0};

    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &DownloadWriteCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &context);
    ApplyTransferLimits(h); // also ends a transfer that receives nothing once the launcher stops
    // Fewer, larger blocks: less per-block work on a fast link.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBufferSize);

    const CURLcode result = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    handle.reset();

    bool ok = result == CURLE_OK && status < 400 && XXH64_digest(hash.get()) == entry.hash;
    if (std::fclose(file.release()) != 0)
        ok = false;
    if (!ok)
        downloadedSize.fetch_sub(context.attemptBytes);
    else if (path.parent_path() == base && platform::IsSiblingProgramName(path.filename().native()))
        platform::MakeExecutable(path.native()); // a fresh file has no execute bit; the launcher starts these
    return ok;
}
