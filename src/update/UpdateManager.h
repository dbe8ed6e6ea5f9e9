#pragma once

// The update engine: five stages run one after another as asynchronous tasks (version check,
// patch list, delete list, file check, file download), stepped once per pass of the main loop.

#include "update/NameSet.h"
#include "update/PatchEntry.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class FileConnection;
struct StageDirectory;

enum class UpdateState : int32_t
{
    Idle = 0,
    CheckingVersion = 1,
    DownloadingPatchlist = 2,
    DownloadingDeleteList = 3,
    CheckingFiles = 4,
    DownloadingFiles = 5,
    Finished = 6,
};

// XXH64 (seed 0) of a file's whole content; 0 when it cannot be opened or read.
uint64_t HashFile(const std::filesystem::path& path);

class UpdateManager
{
public:
    enum class EResult : int32_t
    {
        Success = 0,
        Failure = 1,
        NetworkError = 2,
    };

    // The launcher's own version; another version on the server means a self-update.
    static constexpr int32_t kOwnVersion = 1;

    UpdateManager();
    ~UpdateManager();

    UpdateManager(const UpdateManager&) = delete;
    UpdateManager& operator=(const UpdateManager&) = delete;

    // Starts the version check. Called once, while no stage runs.
    void Start();

    // One step per pass on the UI thread: polls the running stage without waiting, acts on its
    // result and samples the download speed. Always true.
    bool Update();

    int32_t GetState() const { return static_cast<int32_t>(state); }
    uint64_t GetTotalSize() const { return totalSize.load(); }
    uint64_t GetDownloadedSize() const { return downloadedSize.load(); }
    uint64_t GetDownloadSpeed() const { return downloadSpeed; }
    float GetProgress() const;
    uint64_t GetTimeRemaining() const;

    // Stage task bodies; each runs on the stage's own thread.
    EResult CheckVersionTask();
    EResult DownloadPatchlistTask();
    EResult DownloadDeleteListTask();
    EResult CheckFilesTask();
    EResult DownloadFilesTask();

    // The file check's steps: one check per listed file, the list handed to the pool's workers in
    // chunks; meanwhile the stage's own thread walks the working directory for the entries a rule
    // could remove, and once every check has ended it prunes each of them.
    void CheckFileJob(PatchEntry& entry, std::atomic<bool>& downloadNeeded);
    void PruneEntryJob(const std::filesystem::directory_entry& directoryEntry);

    // The download stage's work, every file address being `filesUrl` followed by the entry's
    // percent-encoded name: each marked file over one kept connection, up to three attempts each.
    // Failure (the disk box) at once when a file cannot be created or written because its file
    // system is full; NetworkError when a marked file is still not verified after its attempts;
    // Success when every one is, and when the launcher stopped the stage.
    EResult DownloadFilesFrom(const std::string& filesUrl);

    enum class AttemptResult
    {
        Verified, // the file holds the listed bytes
        Failed,   // the old copy, if any, is as it was
        DiskFull, // failed: the file system has no room (or quota) for the file
    };

    // One download attempt of `entry` from `url` through `connection`, into the working directory
    // (`directory` names it in messages). Every failure but a stop writes one stderr line naming
    // the request and the cause.
    AttemptResult DownloadAttempt(const std::string& url, const PatchEntry& entry,
                                  const StageDirectory& directory, FileConnection& connection);
    // The same on a connection of its own; true when Verified.
    bool DownloadFileFromUrl(const std::string& url, const PatchEntry& entry);

protected:
    void CheckVersion();
    void DownloadPatchlist();
    void DownloadDeleteList();
    void CheckFiles();
    void DownloadFiles();

private:
    friend struct UpdateManagerTestAccess;

    void StartStage(UpdateState stageState, EResult (UpdateManager::*body)());
    void ActOnResult(EResult result);
    void EndWithBox(const std::string& text);
    void SampleSpeed(std::chrono::steady_clock::time_point now);
    void MarkForDownload(PatchEntry& entry, std::atomic<bool>& downloadNeeded);
    void CheckFileByPath(PatchEntry& entry, const std::filesystem::path& path,
                         std::atomic<bool>& downloadNeeded);
    // Checks every listed file on a pool of workers; `meanwhile` runs on this thread until then.
    void CheckListedFiles(std::atomic<bool>& downloadNeeded, const std::function<void()>& meanwhile);
    void BuildListedPaths();
    // The walk's paths ("./a/b") that a rule could remove, in its order; none once the launcher closed.
    std::vector<std::string> FindPruneCandidates();

    UpdateState state = UpdateState::Idle;
    std::future<EResult> stageFuture;
    std::vector<PatchEntry> patchList;
    std::vector<std::string> deleteList;
    // Names of patch-list lines that were skipped because a number did not read.
    std::vector<std::string> unreadNames;
    std::atomic<uint64_t> totalSize{0};
    std::atomic<uint64_t> downloadedSize{0};
    std::atomic<uint64_t> speedCounter{0};
    uint64_t downloadSpeed = 0;
    std::chrono::steady_clock::time_point lastSpeedSample;

    // Built by the file check before it prunes, read-only while it does.
    std::filesystem::path workingDirectory;
    int workingDirectoryFd = -1; // its handle while the files are checked
    std::unordered_set<std::string> deleteLines;
    NameSet listedPaths;                               // every name the patch list gives, read or not
    bool listedPathsBuilt = false;                     // built when the walk first needs them
    std::unordered_set<std::string> listedDirectories; // every directory holding one of them
    bool listNamesArchive = false;                     // the stray-archive rule applies only then
    // What the check jobs hash a file with (tests give one that fails).
    uint64_t (*hashFile)(const std::filesystem::path&) = &HashFile;
    // What a downloaded sibling program gets its execute bit with (tests give one that fails).
    bool (*makeExecutable)(const std::string& path) noexcept; // platform::MakeExecutable
};

// The one instance, created by the entry point.
extern std::unique_ptr<UpdateManager> g_updateManager;

// Bytes that must stay free beyond the downloads.
inline constexpr uint64_t kFreeSpaceMargin = 104857600;

// A failed query (empty) counts as enough; equal counts as enough.
bool IsEnoughFreeSpace(const std::optional<uint64_t>& available, uint64_t bytesToDownload);
