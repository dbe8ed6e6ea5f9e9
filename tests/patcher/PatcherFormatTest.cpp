#include "patcher/PatcherFormat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{

TEST(PatcherFormat, Speed)
{
    const struct
    {
        uint64_t bytes;
        const char* text;
    } rows[] = {
        {0, "0 KB"},
        {1023, "0 KB"},
        {2047, "1 KB"},
        {1048576, "1024 KB"}, // the limit is inclusive
        {1048577, "1 MB"},
        {5u << 20, "5 MB"},
        {(3ull << 30) + 5, "3072 MB"},
        {UINT64_MAX, "17592186044415 MB"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FormatDownloadSpeed(r.bytes), r.text) << r.bytes;
}

TEST(PatcherFormat, TimeRemaining)
{
    const struct
    {
        int64_t seconds;
        const char* text;
    } rows[] = {
        {0, "0s"},        {59, "59s"},        {60, "60s"},        {61, "1m 1s"},        {3599, "59m 59s"},
        {3600, "60m 0s"}, {3601, "1h 0m 1s"}, {3725, "1h 2m 5s"}, {90061, "25h 1m 1s"}, {-5, "-5s"},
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
        {0, 0, "0 KB", "0 KB"},
        {1048575, 512, "1024 KB", "0 KB"}, // still KB below 1 MiB; 0.5 KiB rounds to even
        {1048575, 1536, "1024 KB", "2 KB"},
        {1048576, 0, "1.0 MB", "0.0 MB"},
        {1073741823, 104857, "1024.0 MB", "0.1 MB"},
        {1073741824, 0, "1.00 GB", "0.00 GB"},
        {2ull << 30, 512ull << 20, "2.00 GB", "0.50 GB"},
        {10ull << 20, 12ull << 20, "10.0 MB", "12.0 MB"}, // more received than the total
    };
    for (const auto& r : rows)
    {
        const SizeTexts t = FormatSizes(r.total, r.downloaded);
        EXPECT_EQ(t.total, r.totalText) << r.total;
        EXPECT_EQ(t.downloaded, r.downloadedText) << r.downloaded;
    }
}

TEST(PatcherFormat, PercentFigure)
{
    const struct
    {
        float progress;
        int figure;
    } rows[] = {
        {0.0f, 0},
        {0.99f, 0},
        {1.0f, 1},
        {99.9f, 99},
        {100.0f, 100},
        {150.0f, 100},
        {-3.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 100},
    };
    for (const auto& r : rows)
        EXPECT_EQ(PercentFigure(r.progress), r.figure) << r.progress;
}

} // namespace
