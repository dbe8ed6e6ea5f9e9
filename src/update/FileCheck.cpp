// The file check: marks the files to download, stops running game clients when any must be
// replaced, removes what the delete list names and stray archives, and checks the free space.

#include "platform/Platform.h"
#include "update/ServerLists.h"
#include "update/ThreadPool.h"
#include "update/UpdateManager.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <xxhash.h>

namespace fs = std::filesystem;

namespace
{

constexpr std::size_t kHashBlockSize = 8192;
constexpr std::size_t kReadAheadSize = 256 * 1024;

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct HashStateFreer
{
    void operator()(XXH64_state_t* state) const { XXH64_freeState(state); }
};

// Every entry below the working directory, parents before their content; directory links are
// listed but not entered. A directory that cannot be opened or read on is passed over.
std::vector<fs::directory_entry> WalkWorkingDirectory()
{
    std::vector<fs::directory_entry> entries;
    std::vector<fs::directory_iterator> open;
    std::error_code error;
    open.emplace_back(fs::path("."), error);
    if (error)
        return entries;
    while (!open.empty())
    {
        fs::directory_iterator& it = open.back();
        if (it == fs::directory_iterator())
        {
            open.pop_back();
            continue;
        }
        const fs::directory_entry entry = *it;
        it.increment(error);
        if (error)
        {
            // Reading on failed: leave this directory, keep what came before.
            open.pop_back();
            error.clear();
        }
        entries.push_back(entry);
        std::error_code typeError;
        if (!entry.is_symlink(typeError) && entry.is_directory(typeError))
        {
            fs::directory_iterator child(entry.path(), typeError);
            if (!typeError && child != fs::directory_iterator())
                open.push_back(std::move(child));
        }
    }
    return entries;
}

// True when a parent of `path` (a walk path, "./a/b") is on the delete list.
bool HasDeleteListedParent(const fs::path& path, const std::unordered_set<std::string>& deleteLines)
{
    if (deleteLines.empty())
        return false;
    for (fs::path parent = path.parent_path(); !parent.empty() && parent != ".";
         parent = parent.parent_path())
        if (deleteLines.contains(parent.generic_string()))
            return true;
    return false;
}

bool IsArchiveExtension(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".idx" || extension == ".pak";
}

} // namespace

uint64_t HashFile(const fs::path& path)
{
    // The stream reads ahead 256 KiB at a time, so the 8192-byte blocks cost no system call each.
    // The buffer outlives the stream; left uninitialised, a small file touches only its first pages.
    const auto readAhead = std::make_unique_for_overwrite<char[]>(kReadAheadSize);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return 0;
    std::setvbuf(file.get(), readAhead.get(), _IOFBF, kReadAheadSize);
    std::unique_ptr<XXH64_state_t, HashStateFreer> state(XXH64_createState());
    if (!state)
        throw std::bad_alloc();
    XXH64_reset(state.get(), 0);
    unsigned char block[kHashBlockSize];
    for (;;)
    {
        const std::size_t got = std::fread(block, 1, sizeof block, file.get());
        if (got == 0)
            break;
        XXH64_update(state.get(), block, got);
    }
    if (std::ferror(file.get()))
        return 0;
    return XXH64_digest(state.get());
}

bool IsEnoughFreeSpace(const std::optional<uint64_t>& available, uint64_t bytesToDownload)
{
    if (!available)
        return true;
    if (bytesToDownload > std::numeric_limits<uint64_t>::max() - kFreeSpaceMargin)
        return false;
    return *available >= bytesToDownload + kFreeSpaceMargin;
}

void UpdateManager::CheckFileJob(PatchEntry& entry, std::atomic<bool>& downloadNeeded)
{
    const fs::path path = workingDirectory / NameToPath(entry.name);
    std::error_code error;
    const fs::path parent = path.parent_path();
    if (!fs::exists(parent, error))
    {
        if (error)
            return;
        fs::create_directories(parent, error);
        if (error)
            return;
    }
    const fs::file_status status = fs::status(path, error);
    const auto mark = [&]()
    {
        totalSize.fetch_add(entry.size);
        entry.needsDownload = true;
        downloadNeeded.exchange(true);
    };
    if (status.type() == fs::file_type::not_found)
    {
        mark();
        return;
    }
    if (error)
        return;
    // A directory at the path is a file of size 0 that cannot be opened.
    uint64_t size = 0;
    if (!fs::is_directory(status))
    {
        size = fs::file_size(path, error);
        if (error)
            return;
    }
    if (size != entry.size)
    {
        mark();
        return;
    }
    const uint64_t digest = fs::is_directory(status) ? 0 : HashFile(path);
    if (digest != entry.hash)
        mark();
}

void UpdateManager::PruneEntryJob(const fs::directory_entry& directoryEntry)
{
    const fs::path& path = directoryEntry.path();
    std::error_code error;
    // The parent's removal takes the entry along; removing it meanwhile would make that removal
    // stop at the gap and leave the parent behind.
    if (HasDeleteListedParent(path, deleteLines))
        return;
    if (deleteLines.contains(path.generic_string()))
    {
        // A link goes as a link; its target stays.
        fs::remove_all(path, error);
        return;
    }
    // A patch list that names no archive cannot tell a stray one; removing every archive then
    // would empty the installation for good.
    if (!listNamesArchive || !IsArchiveExtension(path))
        return;
    if (!fs::is_regular_file(path, error))
        return;
    if (!listedPaths.contains(path.lexically_normal().generic_string()))
        fs::remove(path, error);
}

UpdateManager::EResult UpdateManager::CheckFilesTask()
{
    workingDirectory = fs::current_path();
    ThreadPool pool(GetWorkerThreadCount());
    std::atomic<bool> downloadNeeded{false};

    for (PatchEntry& entry : patchList)
        pool.enqueue([this, &entry, &downloadNeeded]() { CheckFileJob(entry, downloadNeeded); });
    pool.WaitIdle();

    if (downloadNeeded.load())
        platform::KillProcessesByName("Runeva.exe");

    deleteLines.clear();
    deleteLines.insert(deleteList.begin(), deleteList.end());
    listedPaths.clear();
    listNamesArchive = false;
    for (const PatchEntry& entry : patchList)
    {
        const fs::path listed = NameToPath(entry.name).lexically_normal();
        listNamesArchive = listNamesArchive || IsArchiveExtension(listed);
        listedPaths.insert(listed.generic_string());
    }

    // Everything is listed before anything is removed, so no removal disturbs the walk.
    const std::vector<fs::directory_entry> entries = WalkWorkingDirectory();
    for (const fs::directory_entry& entry : entries)
        pool.enqueue([this, entry]() { PruneEntryJob(entry); });
    pool.WaitIdle();

    return IsEnoughFreeSpace(platform::FreeSpaceOfWorkingDirectory(), totalSize.load()) ? EResult::Success
                                                                                        : EResult::Failure;
}
