// The file check: marks the files to download, stops running game clients when any must be
// replaced, removes what the delete list names but the patch list does not, stray archives and
// downloads a killed run left, and checks the free space.

#include "core/Program.h"
#include "core/Running.h"
#include "core/StderrLine.h"
#include "platform/Platform.h"
#include "update/ServerLists.h"
#include "update/TemporaryDownload.h"
#include "update/ThreadPool.h"
#include "update/UpdateManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#define XXH_STATIC_LINKING_ONLY // the hash state on the stack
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
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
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

struct DirectoryCloser
{
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using OpenDirectory = std::unique_ptr<DIR, DirectoryCloser>;

// `name` in `parent` opened for reading its entries, without following a link; none when it cannot
// be opened (gone, no rights, no directory).
OpenDirectory OpenChildDirectory(int parent, const char* name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR* directory = ::fdopendir(fd);
    if (directory == nullptr)
        ::close(fd);
    return OpenDirectory(directory);
}

// Whether a directory entry is a directory itself (a link to one is not).
bool IsDirectoryEntry(int parent, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    struct stat status = {};
    return ::fstatat(parent, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// A handle of the directory `path` below `at`, kept by each worker while the names it takes stay in
// that directory (the list names the files of one directory one after another); -1 when it cannot
// be opened, the name's own lookup then says why.
int DirectoryHandle(int at, std::string_view path)
{
    struct Kept
    {
        std::string path;
        int fd = -1;
        ~Kept()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };
    thread_local Kept kept;
    if (kept.fd >= 0 && kept.path == path)
        return kept.fd;
    if (kept.fd >= 0)
        ::close(kept.fd);
    kept.path.assign(path);
    kept.fd = ::openat(at, kept.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return kept.fd;
}

// Creates the parent directory of a listed file with its missing ancestors; every error throws.
// Each worker remembers the last parent it saw in place: the list names the files of one directory
// one after another, so a missing file then costs its own failed lookup only.
void EnsureParentDirectory(const fs::path& path)
{
    thread_local std::string lastPresent;
    const fs::path parent = path.parent_path();
    if (parent.native() == lastPresent)
        return;
    if (!fs::exists(parent))
        fs::create_directories(parent);
    lastPresent = parent.native();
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

// The same for a file name (no separator): its extension starts at its last dot, unless that dot
// starts the name.
bool IsArchiveName(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string_view extension = name.substr(dot);
    return extension == ".idx" || extension == ".pak";
}

// Whether a listed name is a relative path already spelt as its lexically normal generic form
// ("a/b.pak"): no backslash, no leading, doubled or trailing "/", no "." or ".." component.
bool IsNormalRelativeName(std::string_view name)
{
    if (name.empty() || name.find('\\') != std::string_view::npos)
        return false;
    for (std::size_t start = 0;;)
    {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view component = name.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (end == name.size())
            return true;
        start = end + 1;
    }
}

// A listed name's lexically normal generic form, as the walk's paths are compared with it.
std::string NormalName(const std::string& name)
{
    return IsNormalRelativeName(name) ? name : NameToPath(name).lexically_normal().generic_string();
}

constexpr uint64_t kSizeUnknown = std::numeric_limits<uint64_t>::max();

// HashFile of `name` below the directory `at`. `size` is what the file's status said a moment
// before (kSizeUnknown when not asked): a file that one read takes whole asks for no read-ahead, and
// a read that ends short exactly at that size is its end.
uint64_t HashFileAt(int at, const char* name, uint64_t size)
{
    const int fd = ::openat(at, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const FileDescriptor file{fd};
    // Twice the read-ahead for a file read from its first byte to its last.
    if (size > kFirstHashReadSize)
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    XXH64_state_t state;
    XXH64_reset(&state, 0);
    unsigned char* const block = HashBlock();
    uint64_t total = 0;
    for (std::size_t readSize = kFirstHashReadSize;;)
    {
        const ssize_t got = ::read(fd, block, readSize);
        if (got > 0)
        {
            XXH64_update(&state, block, static_cast<std::size_t>(got));
            total += static_cast<uint64_t>(got);
            if (static_cast<std::size_t>(got) < readSize && total == size)
                break;
            readSize = std::min(readSize * 2, kHashBlockSize);
        }
        else if (got == 0)
            break;
        else if (errno != EINTR)
            return 0;
    }
    return XXH64_digest(&state);
}

} // namespace

uint64_t HashFile(const fs::path& path)
{
    return HashFileAt(AT_FDCWD, path.c_str(), kSizeUnknown);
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
    // The name as NameToPath spells it, in a buffer each worker keeps: no path object per file. It
    // is looked up below its directory's handle, so the kernel walks its last component only, not
    // the working directory's path and the name's directories again for every file.
    thread_local std::string name;
    name.assign(entry.name);
    std::replace(name.begin(), name.end(), '\\', '/');
    int at = workingDirectoryFd >= 0 ? workingDirectoryFd : AT_FDCWD;
    const char* last = name.c_str();
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos && slash + 1 < name.size())
        if (const int directory = DirectoryHandle(at, std::string_view(name).substr(0, slash));
            directory >= 0)
        {
            at = directory;
            last = name.c_str() + slash + 1;
        }
    // One status lookup decides a file of another size and a missing one (whose failed lookup is
    // then all it costs); only a file of the listed size is opened, to be hashed. Anything else (no
    // rights, a link loop, a special file) takes the path's own lookups below, which say what is
    // wrong.
    struct stat status = {};
    if (::fstatat(at, last, &status, 0) != 0)
    {
        if (errno != ENOENT && errno != ENOTDIR)
            return CheckFileByPath(entry, workingDirectory / fs::path(name), downloadNeeded);
        EnsureParentDirectory(workingDirectory / fs::path(name));
        MarkForDownload(entry, downloadNeeded);
        return;
    }
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        return CheckFileByPath(entry, workingDirectory / fs::path(name), downloadNeeded);
    // A directory at the path is a file of size 0 that cannot be opened.
    const bool directory = S_ISDIR(status.st_mode);
    const uint64_t size = directory ? 0 : static_cast<uint64_t>(status.st_size);
    if (size != entry.size)
    {
        MarkForDownload(entry, downloadNeeded);
        return;
    }
    const uint64_t digest = directory               ? 0
                            : hashFile == &HashFile ? HashFileAt(at, last, size)
                                                    : hashFile(workingDirectory / fs::path(name));
    if (digest != entry.hash)
        MarkForDownload(entry, downloadNeeded);
}

void UpdateManager::CheckFileByPath(PatchEntry& entry, const fs::path& path,
                                    std::atomic<bool>& downloadNeeded)
{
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
        if (listedPaths.Contains(relative) ||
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
    if (listedPaths.Contains(path.lexically_normal().generic_string()))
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
    WriteLineToStderr(std::string("file check: ") + what + " '" + fs::path(name).generic_string() +
                      "': " + error);
    return false;
}

} // namespace

void UpdateManager::CheckListedFiles(std::atomic<bool>& downloadNeeded,
                                     const std::function<void()>& meanwhile)
{
    // The workers take the list in chunks through one shared index, large ones while much is
    // left and smaller ones towards the end, so that no worker is left alone with a long tail.
    const std::size_t count = patchList.size();
    const std::size_t workers = std::min<std::size_t>(GetWorkerThreadCount(), count);
    if (workers == 0)
        return meanwhile();
    ThreadPool pool(workers);
    std::atomic<std::size_t> next{0};
    const auto work = [this, &next, &downloadNeeded, count, workers]()
    {
        for (;;)
        {
            std::size_t begin = next.load();
            std::size_t chunk = 0;
            do
            {
                if (begin >= count)
                    return;
                chunk = std::clamp<std::size_t>((count - begin) / (workers * 8), 1, 256);
            } while (!next.compare_exchange_weak(begin, begin + chunk));
            for (std::size_t index = begin; index < begin + chunk; ++index)
            {
                // A closed launcher takes no new file.
                if (isRunning.load() == 0)
                    return;
                PatchEntry& entry = patchList[index];
                // A job that ended with an error marks its file: what could not be checked is
                // fetched again rather than trusted.
                if (!RunReportingErrors("cannot check", entry.name,
                                        [&]() { CheckFileJob(entry, downloadNeeded); }) &&
                    !entry.needsDownload)
                    MarkForDownload(entry, downloadNeeded);
            }
        }
    };
    for (std::size_t k = 0; k < workers; ++k)
        pool.enqueue(work);
    meanwhile();
    pool.WaitIdle();
}

void UpdateManager::BuildListedPaths()
{
    listedPaths.Clear();
    listedDirectories.clear();
    listedPaths.Reserve(patchList.size() + unreadNames.size());
    const auto addListed = [this](const std::string& name)
    {
        if (IsNormalRelativeName(name))
            listedPaths.InsertView(name);
        else
            listedPaths.Insert(NormalName(name));
        // Only the delete list asks for the directories.
        if (!deleteLines.empty())
            for (fs::path parent = fs::path(NormalName(name)).parent_path(); !parent.empty();
                 parent = parent.parent_path())
                if (!listedDirectories.insert(parent.generic_string()).second)
                    break; // and its parents before it
    };
    for (const PatchEntry& entry : patchList)
        addListed(entry.name);
    for (const std::string& name : unreadNames)
        addListed(name);
    listedPathsBuilt = true;
}

std::vector<std::string> UpdateManager::FindPruneCandidates()
{
    // One open directory a level, each entry judged as it is read: only what a rule could remove
    // is kept, in the walk's order (parents before their content), so the walk holds no list of the
    // installation. Entries no rule could remove cost their name's look only; a listed archive or
    // temporary name costs one lookup in the listed names.
    std::vector<std::string> candidates;
    struct Level
    {
        OpenDirectory directory;
        std::string path;  // as the walk spells it: "./a/b"
        bool deleteListed; // it or a parent is on the delete list
    };
    std::vector<Level> open;
    if (DIR* root = ::opendir("."))
        open.push_back({OpenDirectory(root), ".", false});
    std::string path;
    while (!open.empty())
    {
        DIR* const directory = open.back().directory.get();
        errno = 0;
        const dirent* const entry = ::readdir(directory);
        if (entry == nullptr)
        {
            // The end, or reading on failed: leave this directory, keep what came before.
            open.pop_back();
            continue;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (isRunning.load() == 0)
            return {};
        path.assign(open.back().path).append("/").append(name);
        const bool deleteListed =
            !deleteLines.empty() && (open.back().deleteListed || deleteLines.contains(path));
        if (deleteListed)
            candidates.push_back(path);
        else if (name.ends_with(kTemporaryDownloadSuffix) || (listNamesArchive && IsArchiveName(name)))
        {
            if (!listedPathsBuilt)
                BuildListedPaths();
            // A listed name on no delete list stays: no rule needs a closer look.
            if (!listedPaths.Contains(std::string_view(path).substr(2)))
                candidates.push_back(path);
        }
        if (IsDirectoryEntry(::dirfd(directory), *entry))
            if (OpenDirectory child = OpenChildDirectory(::dirfd(directory), entry->d_name))
                open.push_back({std::move(child), path, deleteListed});
    }
    return candidates;
}

UpdateManager::EResult UpdateManager::CheckFilesTask()
{
    workingDirectory = fs::current_path();
    deleteLines.clear();
    deleteLines.insert(deleteList.begin(), deleteList.end());
    listedPathsBuilt = false;
    listedPaths.Clear();
    listedDirectories.clear();
    listNamesArchive = false;
    for (const PatchEntry& entry : patchList)
        if (IsNormalRelativeName(entry.name)
                ? IsArchiveName(std::string_view(entry.name).substr(entry.name.rfind('/') + 1))
                : IsArchiveExtension(NameToPath(entry.name).lexically_normal()))
        {
            listNamesArchive = true;
            break;
        }

    // While the workers check the files, this thread reads the working directory for what the
    // rules could remove; nothing is removed before every check has ended. The check creates only
    // directories, parents of listed files, which no rule removes, so whether the walk sees one
    // that is made meanwhile changes nothing.
    std::atomic<bool> downloadNeeded{false};
    std::vector<std::string> candidates;
    {
        workingDirectoryFd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        const FileDescriptor handle{workingDirectoryFd};
        CheckListedFiles(downloadNeeded, [&]() { candidates = FindPruneCandidates(); });
        workingDirectoryFd = -1;
    }

    // Nothing acts on the result once the launcher is closing: the main loop has ended.
    if (isRunning.load() == 0)
        return EResult::Success;

    if (downloadNeeded.load())
        platform::KillProcessesByName(kGameProgramName);

    // One after another on this thread, no queue: a removal is rare, each entry costs a lookup or
    // two. An entry that an earlier removal took along is gone, and removing it again does nothing.
    if (!candidates.empty() && !listedPathsBuilt)
        BuildListedPaths();
    for (const std::string& path : candidates)
    {
        if (isRunning.load() == 0)
            return EResult::Success;
        RunReportingErrors("cannot prune", path,
                           [&]()
                           {
                               std::error_code error;
                               PruneEntryJob(fs::directory_entry(fs::path(path), error));
                           });
    }
    // What only the walk needed.
    candidates = {};
    listedPaths.Clear();
    listedDirectories.clear();
    listedPathsBuilt = false;

    return IsEnoughFreeSpace(platform::FreeSpaceOfWorkingDirectory(), totalSize.load()) ? EResult::Success
                                                                                        : EResult::Failure;
}
