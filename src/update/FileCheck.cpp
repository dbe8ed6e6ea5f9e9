// The file check: marks the files to download, stops running game clients when any must be
// replaced, removes what the delete list names and stray archives, and checks the free space.

#include "core/Running.h"
#include "platform/Platform.h"
#include "update/ServerLists.h"
#include "update/TemporaryDownload.h"
#include "update/ThreadPool.h"
#include "update/UpdateManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <xxhash.h>

namespace fs = std::filesystem;

namespace
{

// Large reads straight into the hash's input: one copy from the page cache, few system calls.
// Page-aligned so that the kernel's copy runs on whole pages.
constexpr std::size_t kHashBlockSize = 256 * 1024;
// A file's reads start small and double up to the block: the first read's size sets the size of
// the kernel's first read-ahead from disk, which that read waits for whole, so a small one lets
// the hash start sooner while the read-ahead that follows grows on its own.
constexpr std::size_t kFirstHashReadSize = 32 * 1024;
constexpr std::size_t kPageSize = 4096;

struct FileDescriptor
{
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

struct AlignedFreer
{
    void operator()(unsigned char* block) const { std::free(block); }
};

// One block per thread, kept for the thread's life: the check's workers hash many files each, and
// a block of this size freed after every file would go back to the system (and be mapped anew).
unsigned char* HashBlock()
{
    thread_local const std::unique_ptr<unsigned char, AlignedFreer> block(
        static_cast<unsigned char*>(std::aligned_alloc(kPageSize, kHashBlockSize)));
    if (!block)
        throw std::bad_alloc();
    return block.get();
}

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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const FileDescriptor file{fd};
    // Twice the read-ahead for a file read from its first byte to its last.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<XXH64_state_t, HashStateFreer> state(XXH64_createState());
    if (!state)
        throw std::bad_alloc();
    XXH64_reset(state.get(), 0);
    unsigned char* const block = HashBlock();
    for (std::size_t readSize = kFirstHashReadSize;;)
    {
        const ssize_t got = ::read(fd, block, readSize);
        if (got > 0)
        {
            XXH64_update(state.get(), block, static_cast<std::size_t>(got));
            readSize = std::min(readSize * 2, kHashBlockSize);
        }
        else if (got == 0)
            break;
        else if (errno != EINTR)
            return 0;
    }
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

void UpdateManager::MarkForDownload(PatchEntry& entry, std::atomic<bool>& downloadNeeded)
{
    totalSize.fetch_add(entry.size);
    entry.needsDownload = true;
    downloadNeeded.exchange(true);
}

void UpdateManager::CheckFileJob(PatchEntry& entry, std::atomic<bool>& downloadNeeded)
{
    const fs::path path = workingDirectory / NameToPath(entry.name);
    // Every error but the file's absence throws, and the job that ran this marks the file: a file
    // whose state cannot be read (a directory without search rights, a link loop, an I/O error) is
    // fetched again rather than trusted.
    const fs::path parent = path.parent_path();
    if (!fs::exists(parent))
        fs::create_directories(parent);
    const fs::file_status status = fs::status(path);
    if (status.type() == fs::file_type::not_found)
    {
        MarkForDownload(entry, downloadNeeded);
        return;
    }
    // A directory at the path is a file of size 0 that cannot be opened.
    const bool directory = fs::is_directory(status);
    const uint64_t size = directory ? 0 : fs::file_size(path);
    if (size != entry.size)
    {
        MarkForDownload(entry, downloadNeeded);
        return;
    }
    const uint64_t digest = directory ? 0 : hashFile(path);
    if (digest != entry.hash)
        MarkForDownload(entry, downloadNeeded);
}

void UpdateManager::PruneEntryJob(const fs::directory_entry& directoryEntry)
{
    const fs::path& path = directoryEntry.path();
    if (deleteLines.contains(path.generic_string()) || HasDeleteListedParent(path, deleteLines))
    {
        // The delete list removes nothing the patch list names: such a file stays, and so does a
        // directory holding one, whose other content follows it in the walk and goes entry by entry.
        const std::string relative = path.lexically_normal().generic_string();
        if (listedPaths.contains(relative) ||
            (listedDirectories.contains(relative) && directoryEntry.is_directory()))
            return;
        // A link goes as a link; its target stays.
        fs::remove_all(path);
        return;
    }
    // A download that a killed run left behind. A patch list that names no archive cannot tell a
    // stray one; removing every archive then would empty the installation for good.
    const bool temporary = path.filename().string().ends_with(kTemporaryDownloadSuffix);
    if (!temporary && (!listNamesArchive || !IsArchiveExtension(path)))
        return;
    if (listedPaths.contains(path.lexically_normal().generic_string()))
        return;
    std::error_code error;
    if (fs::is_regular_file(path, error))
        fs::remove(path);
}

namespace
{

// Runs `step`; false when it ended with an error, which then goes to stderr as one line naming
// `name` (a listed name or a walk path), written at once so that lines of parallel jobs do not mix.
template <typename Name, typename Step>
bool RunReportingErrors(const char* what, const Name& name, Step&& step)
{
    std::string error;
    try
    {
        step();
        return true;
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    catch (...)
    {
        error = "unknown error";
    }
    const std::string line =
        std::string("file check: ") + what + " '" + fs::path(name).generic_string() + "': " + error + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return false;
}

} // namespace

UpdateManager::EResult UpdateManager::CheckFilesTask()
{
    workingDirectory = fs::current_path();
    ThreadPool pool(GetWorkerThreadCount());
    std::atomic<bool> downloadNeeded{false};

    // A closed launcher takes no new file: what is queued then ends at once.
    for (PatchEntry& entry : patchList)
    {
        if (isRunning.load() == 0)
            break;
        pool.enqueue(
            [this, &entry, &downloadNeeded]()
            {
                if (isRunning.load() == 0)
                    return;
                // A job that ended with an error marks its file: what could not be checked is
                // fetched again rather than trusted.
                if (!RunReportingErrors("cannot check", entry.name,
                                        [&]() { CheckFileJob(entry, downloadNeeded); }) &&
                    !entry.needsDownload)
                    MarkForDownload(entry, downloadNeeded);
            });
    }
    pool.WaitIdle();

    // Nothing acts on the result once the launcher is closing: the main loop has ended.
    if (isRunning.load() == 0)
        return EResult::Success;

    if (downloadNeeded.load())
        platform::KillProcessesByName(platform::kGameProgramName);

    deleteLines.clear();
    deleteLines.insert(deleteList.begin(), deleteList.end());
    listedPaths.clear();
    listedDirectories.clear();
    listNamesArchive = false;
    const auto addListed = [this](const std::string& name)
    {
        const fs::path listed = NameToPath(name).lexically_normal();
        listedPaths.insert(listed.generic_string());
        // Only the delete list asks for the directories.
        if (!deleteLines.empty())
            for (fs::path parent = listed.parent_path(); !parent.empty(); parent = parent.parent_path())
                if (!listedDirectories.insert(parent.generic_string()).second)
                    break; // and its parents before it
        return listed;
    };
    for (const PatchEntry& entry : patchList)
        listNamesArchive = IsArchiveExtension(addListed(entry.name)) || listNamesArchive;
    for (const std::string& name : unreadNames)
        addListed(name);

    // Everything is listed before anything is removed, so no removal disturbs the walk. Each entry
    // costs a lookup or two and rarely a removal: one after another on this thread, no queue.
    const std::vector<fs::directory_entry> entries = WalkWorkingDirectory();
    for (const fs::directory_entry& entry : entries)
    {
        if (isRunning.load() == 0)
            return EResult::Success;
        RunReportingErrors("cannot prune", entry.path(), [&]() { PruneEntryJob(entry); });
    }

    return IsEnoughFreeSpace(platform::FreeSpaceOfWorkingDirectory(), totalSize.load()) ? EResult::Success
                                                                                        : EResult::Failure;
}
