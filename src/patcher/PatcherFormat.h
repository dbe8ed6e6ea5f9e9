#pragma once

// The texts the patcher screen shows for the update's figures.

#include <cstdint>
#include <string>

// Bytes received in the last second: whole KiB up to and including 1 MiB ("1024 KB"), else
// whole MiB ("1 MB"); both truncated.
std::string FormatDownloadSpeed(uint64_t bytesPerSecond);

// Whole seconds left: "45s", "1m 1s", "1h 2m 5s" (no leading zeros; 60 stays "60s", 3600 "60m 0s").
std::string FormatTimeRemaining(int64_t seconds);

struct SizeTexts
{
    std::string total;
    std::string downloaded;
};

// The total and the downloaded size in the unit the total picks: "{:.2f} GB" from 1 GiB,
// "{:.1f} MB" from 1 MiB, else "{:.0f} KB".
SizeTexts FormatSizes(uint64_t totalBytes, uint64_t downloadedBytes);

// The whole-percent figure of a progress value, truncated and kept within 0..100.
uint8_t PercentFigure(float progress) noexcept;
