/*
 * Table-driven checks of the pure text formatters behind the patcher screen: download speed, time
 * remaining, the pair of sizes, and the whole percent figure. Each test walks a row array and
 * compares one call's result with the expected text or number. It streams the input after the
 * check so that a failing row names itself.
 */
#include "patcher/PatcherFormat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{

// Speeds up to and including 1 MiB show as whole KiB rounded down, so 2047 bytes gives 1 KB.
// Larger speeds show as whole MiB rounded down, and UINT64_MAX divides to 2^44 - 1 MB without
// overflowing.
TEST(PatcherFormat, Speed)
{
    const struct
    {
        uint64_t bytes;
        const char* text;
    } rows[] = {
        {.bytes = 0, .text = "0 KB"},
        {.bytes = 1023, .text = "0 KB"},
        {.bytes = 2047, .text = "1 KB"},
        {.bytes = 1048576, .text = "1024 KB"}, // the limit is inclusive
        {.bytes = 1048577, .text = "1 MB"},
        {.bytes = 5u << 20, .text = "5 MB"},
        {.bytes = (3ull << 30) + 5, .text = "3072 MB"},
        {.bytes = UINT64_MAX, .text = "17592186044415 MB"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FormatDownloadSpeed(r.bytes), r.text) << r.bytes;
}

// Up to 60 seconds show as seconds alone, and up to 3600 as minutes and seconds. Beyond that,
// hours are not folded into days, so 90061 is 25h 1m 1s. A negative count passes through as plain
// seconds.
TEST(PatcherFormat, TimeRemaining)
{
    const struct
    {
        int64_t seconds;
        const char* text;
    } rows[] = {
        {.seconds = 0, .text = "0s"},
        {.seconds = 59, .text = "59s"},
        {.seconds = 60, .text = "60s"},
        {.seconds = 61, .text = "1m 1s"},
        {.seconds = 3599, .text = "59m 59s"},
        {.seconds = 3600, .text = "60m 0s"},
        {.seconds = 3601, .text = "1h 0m 1s"},
        {.seconds = 3725, .text = "1h 2m 5s"},
        {.seconds = 90061, .text = "25h 1m 1s"},
        {.seconds = -5, .text = "-5s"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FormatTimeRemaining(r.seconds), r.text) << r.seconds;
}

TEST(PatcherFormat, SizesTakeTheTotalsUnit)
{
    const struct
    {
        uint64_t total, downloaded;
        const char* totalText;
        const char* downloadedText;
    } rows[] = {
        {.total = 0, .downloaded = 0, .totalText = "0 KB", .downloadedText = "0 KB"},
        {.total = 1048575,
         .downloaded = 512,
         .totalText = "1024 KB",
         .downloadedText = "0 KB"}, // still KB below 1 MiB; 0.5 KiB rounds to even
        {.total = 1048575, .downloaded = 1536, .totalText = "1024 KB", .downloadedText = "2 KB"},
        {.total = 1048576, .downloaded = 0, .totalText = "1.0 MB", .downloadedText = "0.0 MB"},
        {.total = 1073741823, .downloaded = 104857, .totalText = "1024.0 MB", .downloadedText = "0.1 MB"},
        {.total = 1073741824, .downloaded = 0, .totalText = "1.00 GB", .downloadedText = "0.00 GB"},
        {.total = 2ull << 30,
         .downloaded = 512ull << 20,
         .totalText = "2.00 GB",
         .downloadedText = "0.50 GB"},
        {.total = 10ull << 20,
         .downloaded = 12ull << 20,
         .totalText = "10.0 MB",
         .downloadedText = "12.0 MB"}, // more received than the total
    };
    for (const auto& r : rows)
    {
        const SizeTexts t = FormatSizes(r.total, r.downloaded);
        EXPECT_EQ(t.total, r.totalText) << r.total;
        EXPECT_EQ(t.downloaded, r.downloadedText) << r.downloaded;
    }
}

// The figure is the progress truncated to a whole number and clamped to 0..100. NaN counts as 0
// and infinity as 100.
TEST(PatcherFormat, PercentFigure)
{
    const struct
    {
        float progress;
        int figure;
    } rows[] = {
        {.progress = 0.0f, .figure = 0},
        {.progress = 0.99f, .figure = 0},
        {.progress = 1.0f, .figure = 1},
        {.progress = 99.9f, .figure = 99},
        {.progress = 100.0f, .figure = 100},
        {.progress = 150.0f, .figure = 100},
        {.progress = -3.0f, .figure = 0},
        {.progress = std::numeric_limits<float>::quiet_NaN(), .figure = 0},
        {.progress = std::numeric_limits<float>::infinity(), .figure = 100},
    };
    for (const auto& r : rows)
        EXPECT_EQ(PercentFigure(r.progress), r.figure) << r.progress;
}

} // namespace
