#pragma once

// Shared pieces of the update engine's tests: a private working directory, a message-box
// recorder, file helpers and a driver that steps an UpdateManager like the main loop does.

#include "update/ServerRequest.h"
#include "update/UpdateManager.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Reaches the manager's private parts: the lists, the clock of the speed sample, the starters.
// Tests and benchmarks share this one definition.
struct UpdateManagerTestAccess
{
    static std::vector<PatchEntry>& PatchList(UpdateManager& m) { return m.patchList; }
    static std::vector<std::string>& DeleteList(UpdateManager& m) { return m.deleteList; }
    static std::vector<std::string>& UnreadNames(UpdateManager& m) { return m.unreadNames; }
    static std::atomic<uint64_t>& TotalSize(UpdateManager& m) { return m.totalSize; }
    static std::atomic<uint64_t>& DownloadedSize(UpdateManager& m) { return m.downloadedSize; }
    static std::atomic<uint64_t>& SpeedCounter(UpdateManager& m) { return m.speedCounter; }
    static uint64_t& DownloadSpeed(UpdateManager& m) { return m.downloadSpeed; }
    static std::chrono::steady_clock::time_point& LastSample(UpdateManager& m) { return m.lastSpeedSample; }
    static void SampleSpeed(UpdateManager& m, std::chrono::steady_clock::time_point now)
    {
        m.SampleSpeed(now);
    }
    static void StartCheckFiles(UpdateManager& m) { m.CheckFiles(); }
    static auto& HashFunction(UpdateManager& m) { return m.hashFile; }
    static void StartDownloadFiles(UpdateManager& m) { m.DownloadFiles(); }
};

// Puts `settings` in place for every request during the object's life; the settings in force
// before come back at its end.
class ScopedRequestSettings
{
public:
    explicit ScopedRequestSettings(RequestSettings settings);
    ~ScopedRequestSettings();
    ScopedRequestSettings(const ScopedRequestSettings&) = delete;
    ScopedRequestSettings& operator=(const ScopedRequestSettings&) = delete;

private:
    RequestSettings previous;
};

// Requests trust only the authority in `caFile` for the object's life.
class TrustedAuthority : public ScopedRequestSettings
{
public:
    explicit TrustedAuthority(const std::filesystem::path& caFile);
};

// A fresh directory made the working directory for the object's life; the previous one comes
// back and the directory is removed afterwards. `Root()` is its parent, private to the test too.
class TempWorkDir
{
public:
    TempWorkDir();
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    const std::filesystem::path& Path() const { return work; }
    const std::filesystem::path& Root() const { return root; }

private:
    std::filesystem::path previous;
    std::filesystem::path root;
    std::filesystem::path work;
};

struct RecordedBox
{
    bool error;
    std::string text;
    std::string caption;
    bool operator==(const RecordedBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RecordedBox& box)
{
    return out << (box.error ? "error" : "info") << " box \"" << box.text << "\" captioned \"" << box.caption
               << "\"";
}

// Puts a recorder in place of the dialogs for the object's life.
class BoxRecorder
{
public:
    BoxRecorder();
    ~BoxRecorder();
    std::vector<RecordedBox> Boxes() const;

private:
    mutable std::mutex mutex;
    std::vector<RecordedBox> boxes;
};

// Records the names of the processes the code under test asks to stop, for the object's life, in
// place of stopping them. Outside one no test program linking this support stops anything either:
// the names then go nowhere.
class StopRecorder
{
public:
    // `onStop` runs at each request, on the thread that makes it.
    explicit StopRecorder(std::function<void()> onStop = {});
    ~StopRecorder();
    StopRecorder(const StopRecorder&) = delete;
    StopRecorder& operator=(const StopRecorder&) = delete;
    std::vector<std::string> Names() const;

private:
    std::function<void()> onStop;
    mutable std::mutex mutex;
    std::vector<std::string> names;
};

void WriteFile(const std::filesystem::path& path, const std::string& content);
std::string ReadFile(const std::filesystem::path& path);
uint64_t Xxh64(const std::string& bytes);
// Deterministic pseudo-random bytes.
std::string RandomBytes(std::size_t size, uint32_t seed);

// A patch-list line for `name` holding `content`.
std::string ListLine(const std::string& name, const std::string& content);

// The patch entry that ListLine(name, content) reads as.
PatchEntry Entry(const std::string& name, const std::string& content);

// Steps `manager` every ~33 ms until it reaches state 6 or `limit` passes; calls `perPass` after
// every step. Returns whether it finished.
template <typename PerPass>
bool RunUntilFinished(UpdateManager& manager, std::chrono::milliseconds limit, PerPass&& perPass)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (manager.GetState() != static_cast<int32_t>(UpdateState::Finished))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        manager.Update();
        perPass();
        if (manager.GetState() != static_cast<int32_t>(UpdateState::Finished))
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    return true;
}

inline bool RunUntilFinished(UpdateManager& manager,
                             std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    return RunUntilFinished(manager, limit, []() {});
}

// Sets the stall limit (seconds below 1 byte/s) for the object's life.
class ShortStallLimit : public ScopedRequestSettings
{
public:
    explicit ShortStallLimit(long seconds);
};

// Sets the connect time limit for the object's life.
class ShortConnectLimit : public ScopedRequestSettings
{
public:
    explicit ShortConnectLimit(long seconds);
};
