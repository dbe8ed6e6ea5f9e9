/*
 * Each stage is started through StartStage, which sets the state and runs the stage's task on a
 * thread of its own through std::async. Update, called on the UI thread, polls that future, and
 * once it is ready ActOnResult either starts the next stage or ends the run with a message box.
 * The order is version check, patch list, delete list, file check, file download, then Finished.
 * The stage threads write the atomic size counters, and SampleSpeed turns speedCounter into the
 * shown speed.
 */
#include "update/UpdateManager.h"

#include "core/Program.h"
#include "core/Running.h"

#include <exception>

std::unique_ptr<UpdateManager> g_updateManager;

namespace
{
constexpr const char* kNetworkErrorText = "Network error! Please check your internet connection!";
constexpr const char* kDiskErrorText = "Not enough disk space!";
constexpr const char* kNewVersionText = "New version available! The patcher will update itself!";
} // namespace

UpdateManager::UpdateManager() : lastSpeedSample(std::chrono::steady_clock::now()) {}

UpdateManager::~UpdateManager()
{
    // The stage works on the lists and counters: let it end before they go.
    if (stageFuture.valid())
        stageFuture.wait();
    stageFuture = {};
    deleteList.clear();
    patchList.clear();
}

void UpdateManager::Start()
{
    CheckVersion();
}

void UpdateManager::StartStage(UpdateState stageState, EResult (UpdateManager::*body)())
{
    // The state is set before the task starts, so the next Update polls the future as this stage.
    // When no thread can be made, EndWithBox moves the state to Finished.
    state = stageState;
    try
    {
        stageFuture = std::async(std::launch::async, body, this);
    }
    catch (const std::exception& error)
    {
        // No thread for the stage: end the run as after a stage that failed.
        EndWithBox(error.what());
    }
}

void UpdateManager::CheckVersion()
{
    StartStage(UpdateState::CheckingVersion, &UpdateManager::CheckVersionTask);
}

void UpdateManager::DownloadPatchlist()
{
    StartStage(UpdateState::DownloadingPatchlist, &UpdateManager::DownloadPatchlistTask);
}

void UpdateManager::DownloadDeleteList()
{
    StartStage(UpdateState::DownloadingDeleteList, &UpdateManager::DownloadDeleteListTask);
}

void UpdateManager::CheckFiles()
{
    StartStage(UpdateState::CheckingFiles, &UpdateManager::CheckFilesTask);
}

void UpdateManager::DownloadFiles()
{
    StartStage(UpdateState::DownloadingFiles, &UpdateManager::DownloadFilesTask);
}

void UpdateManager::EndWithBox(const std::string& text)
{
    ShowErrorBox(text, "Error");
    // Setting isRunning to 0 makes the launcher stop, and Finished keeps Update from polling a
    // stage again.
    isRunning.exchange(0);
    state = UpdateState::Finished;
}

bool UpdateManager::Update()
{
    // Only states 1 to 5 are polled, and wait_for with zero time never blocks the UI thread.
    if (state >= UpdateState::CheckingVersion && state <= UpdateState::DownloadingFiles &&
        stageFuture.valid() && stageFuture.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
    {
        EResult result = EResult::Success;
        bool failed = false;
        std::string errorText;
        try
        {
            // get rethrows whatever the stage task threw and leaves the future invalid, so each
            // result is acted on once.
            result = stageFuture.get();
        }
        catch (const std::exception& error)
        {
            failed = true;
            errorText = error.what();
        }
        catch (...)
        {
            failed = true;
            errorText = "Unknown error";
        }
        if (failed)
            EndWithBox(errorText);
        else
            ActOnResult(result);
    }
    SampleSpeed(std::chrono::steady_clock::now());
    return true;
}

void UpdateManager::ActOnResult(EResult result)
{
    const bool success = result == EResult::Success;
    switch (state)
    {
    case UpdateState::CheckingVersion:
        if (success)
            DownloadPatchlist();
        else if (result == EResult::Failure)
        {
            // The server holds another version: the run ends, and the self-updater in the working
            // directory is started without waiting for it.
            ShowInfoBox(kNewVersionText, "Update");
            state = UpdateState::Finished;
            isRunning.exchange(0);
            RunProgram("./patchupdater.exe");
        }
        else
            EndWithBox(kNetworkErrorText);
        break;
    case UpdateState::DownloadingPatchlist:
        if (success)
            DownloadDeleteList();
        else
            EndWithBox(kNetworkErrorText);
        break;
    case UpdateState::DownloadingDeleteList:
        if (success)
            CheckFiles();
        else
            EndWithBox(kNetworkErrorText);
        break;
    case UpdateState::CheckingFiles:
        if (success)
            DownloadFiles();
        else
            EndWithBox(kDiskErrorText);
        break;
    case UpdateState::DownloadingFiles:
        // A file still unverified after its attempts fails the update like any failed stage; a
        // full disk is told as the free-space check tells it.
        if (success)
            state = UpdateState::Finished;
        else if (result == EResult::Failure)
            EndWithBox(kDiskErrorText);
        else
            EndWithBox(kNetworkErrorText);
        break;
    default:
        break;
    }
}

void UpdateManager::SampleSpeed(std::chrono::steady_clock::time_point now)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastSpeedSample).count();
    if (elapsed > 1000)
    {
        // exchange takes the bytes counted since the last sample and restarts the count in one
        // step, so bytes the stage adds meanwhile go to the next sample. E.g. 1200 ms with 3 MB
        // counted gives a speed of 3 MB, not divided by the time.
        downloadSpeed = speedCounter.exchange(0);
        lastSpeedSample = now;
    }
}

float UpdateManager::GetProgress() const
{
    const uint64_t total = totalSize.load();
    if (total == 0)
        return 0.0f;
    const uint64_t downloaded = downloadedSize.load();
    // A server file longer than listed must not show more than everything.
    if (downloaded >= total)
        return 100.0f;
    // E.g. 50 of 200 bytes gives 25.0.
    return static_cast<float>(downloaded) / static_cast<float>(total) * 100.0f;
}

uint64_t UpdateManager::GetTimeRemaining() const
{
    if (downloadSpeed == 0)
        return 0;
    const uint64_t total = totalSize.load();
    const uint64_t downloaded = downloadedSize.load();
    // Guards the unsigned subtraction below when more was downloaded than listed.
    if (downloaded >= total)
        return 0;
    // Seconds, taking downloadSpeed as bytes per second: 600 bytes left at 200 gives 3.
    return (total - downloaded) / downloadSpeed;
}
