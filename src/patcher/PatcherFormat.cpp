/*
 * Turns the update engine's raw counters into the texts the patcher screen shows. Each function
 * picks a unit from fixed thresholds and formats it with fmt, and none of them keeps state.
 */
#include "patcher/PatcherFormat.h"

#include <cmath>
#include <fmt/format.h>

std::string FormatDownloadSpeed(uint64_t bytesPerSecond)
{
    // The boundary itself still prints in KB: 1048576 >> 10 gives "1024 KB", while 1048577 >> 20
    // gives "1 MB".
    if (bytesPerSecond <= 1048576u)
        return fmt::format("{} KB", bytesPerSecond >> 10);
    return fmt::format("{} MB", bytesPerSecond >> 20);
}

std::string FormatTimeRemaining(int64_t seconds)
{
    const int64_t t = seconds;
    if (t <= 60)
        return fmt::format("{}s", t);
    if (t <= 3600)
        return fmt::format("{}m {}s", t / 60, t % 60);
    // Example: 3725 gives 3725/60 = 62 minutes, then 62/60 = 1 h and 62%60 = 2 m, with 3725%60 = 5
    // s, so the text is "1h 2m 5s".
    return fmt::format("{}h {}m {}s", (t / 60) / 60, (t / 60) % 60, t % 60);
}

SizeTexts FormatSizes(uint64_t totalBytes, uint64_t downloadedBytes)
{
    const double total = static_cast<double>(totalBytes);
    const double downloaded = static_cast<double>(downloadedBytes);
    // The total alone picks the unit for both texts, so 500 MiB downloaded of a 2 GiB total prints
    // "0.49 GB".
    if (totalBytes >= 1073741824u)
        return {fmt::format("{:.2f} GB", total / 1073741824.0),
                fmt::format("{:.2f} GB", downloaded / 1073741824.0)};
    if (totalBytes >= 1048576u)
        return {fmt::format("{:.1f} MB", total / 1048576.0),
                fmt::format("{:.1f} MB", downloaded / 1048576.0)};
    return {fmt::format("{:.0f} KB", total / 1024.0), fmt::format("{:.0f} KB", downloaded / 1024.0)};
}

uint8_t PercentFigure(float progress) noexcept
{
    // NaN and negative values read as 0; more than 100 (more bytes than the total) as 100.
    if (!(progress > 0.0f))
        return 0;
    if (progress >= 100.0f)
        return 100;
    return static_cast<uint8_t>(std::trunc(progress));
}
