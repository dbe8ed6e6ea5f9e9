/*
 * Maps one engine reading onto the screen's texts and percentage, changing both in place, and
 * returns what the progress bar and the start button must do. The formatting comes from the
 * PatcherFormat functions.
 */
#include "patcher/PatcherStats.h"

#include "patcher/PatcherFormat.h"

namespace
{
void ApplySizesAndTime(PatcherStats& stats, const UpdateSnapshot& snapshot)
{
    // Shared by the download and the final reading, so the time left and both sizes always change
    // together.
    stats.download_time_remaining = FormatTimeRemaining(snapshot.timeRemaining);
    SizeTexts sizes = FormatSizes(snapshot.totalSize, snapshot.downloadedSize);
    stats.data_max_size = std::move(sizes.total);
    stats.data_downloaded = std::move(sizes.downloaded);
}
} // namespace

ScreenChanges ApplyUpdateSnapshot(PatcherStats& stats, uint8_t& downloadPercentage,
                                  const UpdateSnapshot& snapshot)
{
    ScreenChanges changes;
    switch (snapshot.state)
    {
    case UpdateState::CheckingFiles:
        stats.info_label = "$[[CHECKING_FILES]]$";
        break;
    case UpdateState::DownloadingFiles:
    {
        stats.info_label = "$[[DOWNLOADING]]$";
        const float p = snapshot.progress;
        // Example: progress 99.7 shows the figure 99 because it is truncated, while the bar gets
        // the untruncated 99.7.
        downloadPercentage = PercentFigure(p);
        stats.download_speed = FormatDownloadSpeed(snapshot.speed);
        ApplySizesAndTime(stats, snapshot);
        changes.progressBarValue = p;
        break;
    }
    case UpdateState::Finished:
        // Only the one final reading replaces the sizes. Later Finished readings carry zeros and
        // leave the shown sizes alone.
        if (snapshot.finalFigures)
            ApplySizesAndTime(stats, snapshot);
        stats.info_label = "$[[UPDATING_FINISHED]]$";
        downloadPercentage = 100;
        stats.download_speed = "0 KB";
        changes.progressBarValue = 100.0f;
        changes.enableStartButton = true;
        break;
    default:
        break;
    }
    return changes;
}
