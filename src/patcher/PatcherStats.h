#pragma once

// The patcher screen's figures and how one reading of the update engine changes them.

#include <cstdint>
#include <optional>
#include <string>

// The texts bound to the data model "patcher", under the variable names of the same spelling.
struct PatcherStats
{
    std::string info_label = "$[[CHECKING_FILES]]$";
    std::string data_max_size = "0";
    std::string data_downloaded = "0";
    std::string download_speed = "0MB";
    std::string download_time_remaining = "0s";
};

// One reading of the update engine's state and counters.
struct UpdateSnapshot
{
    int32_t state = 0;
    float progress = 0.0f; // percent
    uint64_t speed = 0;    // bytes in the last sample window
    int64_t timeRemaining = 0;
    uint64_t totalSize = 0;
    uint64_t downloadedSize = 0;
};

// What the screen's elements must do after a reading.
struct ScreenChanges
{
    std::optional<float> progressBarValue;
    bool enableStartButton = false;
};

// States 4 (checking files), 5 (downloading) and 6 (finished) change the figures; the others
// leave them as they are.
ScreenChanges ApplyUpdateSnapshot(PatcherStats& stats, uint8_t& downloadPercentage,
                                  const UpdateSnapshot& snapshot);
