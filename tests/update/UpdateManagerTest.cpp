// The state machine without a server: figures, the speed sample, a stage that fails with an error,
// the free-space rule, file hashing and the wait at destruction.

#include "update/UpdateManager.h"

#include "UpdateTestSupport.h"
#include "core/Running.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace fs = std::filesystem;
using Access = UpdateManagerTestAccess;
using namespace std::chrono_literals;

TEST(UpdateManager, FreshInstanceIsIdleWithZeroFigures)
{
    UpdateManager manager;
    EXPECT_EQ(manager.GetState(), 0);
    EXPECT_EQ(manager.GetTotalSize(), 0u);
    EXPECT_EQ(manager.GetDownloadedSize(), 0u);
    EXPECT_EQ(manager.GetDownloadSpeed(), 0u);
    EXPECT_EQ(manager.GetProgress(), 0.0f);
    EXPECT_EQ(manager.GetTimeRemaining(), 0u);
    // Nothing is polled before Start.
    EXPECT_TRUE(manager.Update());
    EXPECT_EQ(manager.GetState(), 0);
}

TEST(UpdateManager, ProgressAndTimeRemaining)
{
    struct Case
    {
        uint64_t total, downloaded, speed;
        float progress;
        uint64_t remaining;
    };
    const Case cases[] = {
        {0, 0, 0, 0.0f, 0},
        {0, 10, 5, 0.0f, 0},
        {200, 50, 0, 25.0f, 0},
        {1000, 400, 100, 40.0f, 6},
        {1000, 400, 7, 40.0f, 85},
        {1000, 1000, 7, 100.0f, 0},
        // More received than listed: never past 100 %, never a wrapped time.
        {1000, 1500, 7, 100.0f, 0},
        {1, std::numeric_limits<uint64_t>::max(), 1, 100.0f, 0},
    };
    for (const Case& c : cases)
    {
        UpdateManager manager;
        Access::TotalSize(manager) = c.total;
        Access::DownloadedSize(manager) = c.downloaded;
        Access::DownloadSpeed(manager) = c.speed;
        EXPECT_FLOAT_EQ(manager.GetProgress(), c.progress) << c.total << "/" << c.downloaded;
        EXPECT_EQ(manager.GetTimeRemaining(), c.remaining)
            << c.total << "/" << c.downloaded << " at " << c.speed;
    }
}

TEST(UpdateManager, SpeedSampleAfterMoreThanOneSecond)
{
    UpdateManager manager;
    const auto start = std::chrono::steady_clock::now();
    struct Case
    {
        std::chrono::nanoseconds after;
        bool sampled;
    };
    const Case cases[] = {
        {1000ms, false},
        {1000ms + 900us, false}, // 1000.9 ms is 1000 whole milliseconds
        {1001ms, true},
        {5s, true},
    };
    for (const Case& c : cases)
    {
        Access::LastSample(manager) = start;
        Access::SpeedCounter(manager) = 4096;
        Access::DownloadSpeed(manager) = 1;
        Access::SampleSpeed(manager, start + c.after);
        EXPECT_EQ(manager.GetDownloadSpeed(), c.sampled ? 4096u : 1u) << c.after.count() << " ns";
        EXPECT_EQ(Access::SpeedCounter(manager).load(), c.sampled ? 0u : 4096u);
        EXPECT_EQ(Access::LastSample(manager), c.sampled ? start + c.after : start);
    }
    // Without downloads a sample gives 0.
    Access::LastSample(manager) = start;
    Access::SampleSpeed(manager, start + 2s);
    EXPECT_EQ(manager.GetDownloadSpeed(), 0u);
}

TEST(UpdateManager, StageEndingWithAnErrorShowsItAndFinishes)
{
    TempWorkDir dir;
    BoxRecorder boxes;
    isRunning.exchange(1);
    UpdateManager manager;
    // A working directory that no longer exists makes the file check fail with an error.
    fs::remove(dir.Path());
    Access::StartCheckFiles(manager);
    EXPECT_EQ(manager.GetState(), 4);
    ASSERT_TRUE(RunUntilFinished(manager, 20s));
    EXPECT_EQ(isRunning.load(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].error);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    EXPECT_FALSE(boxes.Boxes()[0].text.empty());
    // Final: further passes change nothing.
    manager.Update();
    EXPECT_EQ(manager.GetState(), 6);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST(IsEnoughFreeSpace, MarginOf100MiBBeyondTheDownloads)
{
    constexpr uint64_t margin = 104857600;
    constexpr uint64_t max = std::numeric_limits<uint64_t>::max();
    struct Case
    {
        std::optional<uint64_t> available;
        uint64_t total;
        bool enough;
    };
    const Case cases[] = {
        {margin + 500, 500, true},  // exactly enough
        {margin + 499, 500, false}, // one byte short
        {margin, 0, true},          {margin - 1, 0, false},
        {std::nullopt, max, true}, // a failed query counts as enough
        {max, max, false},         // no wrap-around of the sum
        {max, max - margin, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsEnoughFreeSpace(c.available, c.total), c.enough)
            << (c.available ? std::to_string(*c.available) : "no answer") << " for " << c.total;
}

TEST(HashFile, MatchesOneShotDigestAcrossBlockBoundaries)
{
    TempWorkDir dir;
    // Reads grow from 32 KiB to 256 KiB: the sizes lie about the ends of the first reads as well.
    const std::size_t sizes[] = {0,      1,      8191,   8192,   8193,   3 * 8192, 32767,
                                 32768,  32769,  98304,  98305,  229376, 229377,   262143,
                                 262144, 262145, 491520, 491521, 1000003};
    for (std::size_t size : sizes)
    {
        const std::string content = RandomBytes(size, static_cast<uint32_t>(size));
        WriteFile("f.bin", content);
        EXPECT_EQ(HashFile("f.bin"), Xxh64(content)) << size << " bytes";
    }
    EXPECT_EQ(HashFile("missing.bin"), 0u);
    fs::create_directory("a-directory");
    EXPECT_EQ(HashFile("a-directory"), 0u);
}

TEST(UpdateManager, DestructionWaitsForTheFileCheck)
{
    TempWorkDir dir;
    BoxRecorder boxes;
    isRunning.exchange(1);
    auto manager = std::make_unique<UpdateManager>();
    auto& list = Access::PatchList(*manager);
    // Enough to hash that the check is still running when destruction begins, as a rule.
    for (int i = 0; i < 16; ++i)
    {
        const std::string content = RandomBytes(2 << 20, static_cast<uint32_t>(i));
        const std::string name = "big" + std::to_string(i) + ".pak";
        WriteFile(name, content);
        list.push_back({name, static_cast<uint32_t>(content.size()), Xxh64(content), false});
    }
    WriteFile("stray.pak", "left over");
    Access::StartCheckFiles(*manager);
    manager.reset();
    // The check ran to its end, the pruning after the hashing included.
    EXPECT_FALSE(fs::exists("stray.pak"));
    EXPECT_TRUE(fs::exists("big0.pak"));
    EXPECT_TRUE(boxes.Boxes().empty());
}
