#pragma once

// The patcher screen's figures and how one reading of the update engine changes them.

#include "update/UpdateManager.h"

#include <array>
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

struct PatcherStatsField
{
    const char* name;
    std::string PatcherStats::*text;
};

// The texts with the data-model variable each is bound to, in binding order.
inline constexpr std::array<PatcherStatsField, 5> kPatcherStatsFields{{
    {"info_label", &PatcherStats::info_label},
    {"data_max_size", &PatcherStats::data_max_size},
    {"data_downloaded", &PatcherStats::data_downloaded},
    {"download_speed", &PatcherStats::download_speed},
    {"download_time_remaining", &PatcherStats::download_time_remaining},
}};

// One reading of the update engine's state and counters.
// The figures are read in the download; `finalFigures` marks the one reading taken when the
// update has just finished, whose sizes and time left replace the shown ones.
struct UpdateSnapshot
{
    UpdateState state = UpdateState::Idle;
    float progress = 0.0f; // percent
    uint64_t speed = 0;    // bytes in the last sample window
    int64_t timeRemaining = 0;
    uint64_t totalSize = 0;
    uint64_t downloadedSize = 0;
    bool finalFigures = false;
};

// What the screen's elements must do after a reading.
struct ScreenChanges
{
    std::optional<float> progressBarValue;
    bool enableStartButton = false;
};

// Checking files, downloading and finished change the figures; the other states leave them as
// they are.
ScreenChanges ApplyUpdateSnapshot(PatcherStats& stats, uint8_t& downloadPercentage,
                                  const UpdateSnapshot& snapshot);
