/*
 * Checks how ApplyUpdateSnapshot turns an engine reading into the screen's texts, the whole
 * percent figure, and the ScreenChanges for the bar and start button. It also checks how
 * WindowDrag turns cursor positions into window positions. The snapshot tests feed readings in
 * sequence to one PatcherStats and percentage pair, because fields a state does not touch keep
 * what an earlier reading wrote. The drag tests drive Begin, Move and End on one WindowDrag, where
 * Begin records the grab offset that later moves subtract.
 */
#include "patcher/PatcherStats.h"

#include "patcher/WindowDrag.h"

#include <gtest/gtest.h>

namespace
{

TEST(PatcherStats, StartsWithTheInitialTexts)
{
    const PatcherStats stats;
    EXPECT_EQ(stats.info_label, "$[[CHECKING_FILES]]$");
    EXPECT_EQ(stats.data_max_size, "0");
    EXPECT_EQ(stats.data_downloaded, "0");
    EXPECT_EQ(stats.download_speed, "0MB"); // no blank before the first unit
    EXPECT_EQ(stats.download_time_remaining, "0s");
}

// Neither the status nor any figure moves for the states before the file check, or for values
// outside the enum. The returned changes ask for no bar update and no start button.
TEST(PatcherStats, StatesBeforeTheFileCheckChangeNothing)
{
    // The states before the check, and two numbers that are no state.
    for (const UpdateState state :
         {UpdateState::Idle, UpdateState::CheckingVersion, UpdateState::DownloadingPatchlist,
          UpdateState::DownloadingDeleteList, static_cast<UpdateState>(7), static_cast<UpdateState>(-1)})
    {
        SCOPED_TRACE(static_cast<int>(state));
        PatcherStats stats;
        uint8_t percentage = 0;
        const UpdateSnapshot snapshot{.state = state,
                                      .progress = 50.0f,
                                      .speed = 4096,
                                      .timeRemaining = 10,
                                      .totalSize = 1 << 20,
                                      .downloadedSize = 1 << 19};
        const ScreenChanges changes = ApplyUpdateSnapshot(stats, percentage, snapshot);
        EXPECT_EQ(stats.info_label, "$[[CHECKING_FILES]]$");
        EXPECT_EQ(stats.download_speed, "0MB");
        EXPECT_EQ(percentage, 0);
        EXPECT_FALSE(changes.progressBarValue.has_value());
        EXPECT_FALSE(changes.enableStartButton);
    }
}

// One stats object carries through three states, so each step also shows which fields a state
// leaves alone.
TEST(PatcherStats, DownloadingThenCheckingThenFinished)
{
    PatcherStats stats;
    uint8_t percentage = 0;

    ScreenChanges changes = ApplyUpdateSnapshot(stats, percentage,
                                                {.state = UpdateState::DownloadingFiles,
                                                 .progress = 99.9f,
                                                 .speed = 1048577,
                                                 .timeRemaining = 3725,
                                                 .totalSize = 2ull << 30,
                                                 .downloadedSize = 512ull << 20});
    EXPECT_EQ(stats.info_label, "$[[DOWNLOADING]]$");
    // For the figure, 99.9 truncates to 99.
    EXPECT_EQ(percentage, 99);
    ASSERT_TRUE(changes.progressBarValue.has_value());
    EXPECT_FLOAT_EQ(*changes.progressBarValue, 99.9f); // the bar gets the unrounded percent
    // 1048577 bytes per second is just over 1 MiB, so the speed switches to whole MB.
    EXPECT_EQ(stats.download_speed, "1 MB");
    EXPECT_EQ(stats.download_time_remaining, "1h 2m 5s");
    // Both sizes take the GB unit of the 2 GiB total, so 512 MiB reads 0.50 GB.
    EXPECT_EQ(stats.data_max_size, "2.00 GB");
    EXPECT_EQ(stats.data_downloaded, "0.50 GB");
    EXPECT_FALSE(changes.enableStartButton);

    changes = ApplyUpdateSnapshot(stats, percentage,
                                  {.state = UpdateState::CheckingFiles,
                                   .progress = 0,
                                   .speed = 0,
                                   .timeRemaining = 0,
                                   .totalSize = 0,
                                   .downloadedSize = 0});
    EXPECT_EQ(stats.info_label, "$[[CHECKING_FILES]]$");
    EXPECT_EQ(stats.download_speed, "1 MB"); // only the status changes in the check
    EXPECT_FALSE(changes.progressBarValue.has_value());

    // A finished reading without finalFigures fixes the percent at 100 and zeroes the speed,
    // whatever the snapshot's own speed, time and sizes say.
    changes = ApplyUpdateSnapshot(stats, percentage,
                                  {.state = UpdateState::Finished,
                                   .progress = 0,
                                   .speed = 999,
                                   .timeRemaining = 1,
                                   .totalSize = 1,
                                   .downloadedSize = 1});
    EXPECT_EQ(stats.info_label, "$[[UPDATING_FINISHED]]$");
    EXPECT_EQ(percentage, 100);
    // The finished speed reads 0 KB in the speed formatter's units, not the initial 0MB.
    EXPECT_EQ(stats.download_speed, "0 KB");
    ASSERT_TRUE(changes.progressBarValue.has_value());
    EXPECT_FLOAT_EQ(*changes.progressBarValue, 100.0f);
    EXPECT_TRUE(changes.enableStartButton);
    // The sizes and the time keep their last values.
    EXPECT_EQ(stats.data_max_size, "2.00 GB");
    EXPECT_EQ(stats.data_downloaded, "0.50 GB");
    EXPECT_EQ(stats.download_time_remaining, "1h 2m 5s");

    // The reading taken when the update has just ended brings the final sizes and time.
    changes = ApplyUpdateSnapshot(stats, percentage,
                                  {.state = UpdateState::Finished,
                                   .progress = 0,
                                   .speed = 999,
                                   .timeRemaining = 0,
                                   .totalSize = 2ull << 30,
                                   .downloadedSize = 2ull << 30,
                                   .finalFigures = true});
    // With finalFigures set, the finished reading does overwrite the sizes and the time: 2 GiB of
    // 2 GiB, and 0 seconds.
    EXPECT_EQ(stats.data_max_size, "2.00 GB");
    EXPECT_EQ(stats.data_downloaded, "2.00 GB");
    EXPECT_EQ(stats.download_time_remaining, "0s");
    EXPECT_EQ(stats.download_speed, "0 KB") << "no speed once finished";
    EXPECT_TRUE(changes.enableStartButton);
}

// A progress of 120, with 150 of 100 bytes received, still leaves the percent figure at its upper
// bound of 100.
TEST(PatcherStats, MoreReceivedThanTheTotalStaysWithinBounds)
{
    PatcherStats stats;
    uint8_t percentage = 0;
    ApplyUpdateSnapshot(stats, percentage,
                        {.state = UpdateState::DownloadingFiles,
                         .progress = 120.0f,
                         .speed = 0,
                         .timeRemaining = 0,
                         .totalSize = 100,
                         .downloadedSize = 150});
    EXPECT_EQ(percentage, 100);
}

// Begin stores the cursor minus the window spot, here (10, 20), and each held move returns the
// cursor minus that offset, so (500, 300) gives (490, 280). After End, moves return nothing.
TEST(WindowDrag, GrabAndMove)
{
    WindowDrag drag;
    drag.Begin(0, ScreenPoint{110, 220}, WindowSpot{100, 200}); // grabbed at (10, 20) inside
    EXPECT_TRUE(drag.dragging);
    EXPECT_EQ(drag.Move(ScreenPoint{500, 300}, true), (WindowSpot{490, 280}));
    EXPECT_EQ(drag.Move(ScreenPoint{110, 220}, true), (WindowSpot{100, 200})); // back where it began
    drag.End(0);
    EXPECT_FALSE(drag.dragging);
    EXPECT_FALSE(drag.Move(ScreenPoint{600, 600}, true).has_value());
}

// Only button 0 starts or ends a drag; presses and releases of 1, 2 or -1 are ignored.
TEST(WindowDrag, OnlyTheLeftButtonDrags)
{
    WindowDrag drag;
    drag.Begin(1, ScreenPoint{5, 5}, WindowSpot{0, 0});
    drag.Begin(2, ScreenPoint{5, 5}, WindowSpot{0, 0});
    EXPECT_FALSE(drag.dragging);
    EXPECT_FALSE(drag.Move(ScreenPoint{50, 50}, true).has_value()); // a move without a left press

    drag.Begin(0, ScreenPoint{5, 5}, WindowSpot{0, 0});
    drag.End(1); // other buttons' releases do not end a left drag
    drag.End(-1);
    EXPECT_TRUE(drag.dragging);
}

// The release happened where the document did not see it (outside the window): the first move
// after it, with no button held, ends the drag and leaves the window in place.
TEST(WindowDrag, AMoveWithoutTheLeftButtonHeldEndsTheDrag)
{
    WindowDrag drag;
    drag.Begin(0, ScreenPoint{110, 220}, WindowSpot{100, 200});
    EXPECT_FALSE(drag.Move(ScreenPoint{500, 300}, false).has_value());
    EXPECT_FALSE(drag.dragging);
    EXPECT_FALSE(drag.Move(ScreenPoint{510, 310}, true).has_value()) << "a later held button is no drag";
}

// A cursor that cannot be read leaves Begin without a drag, and during a drag it makes Move return
// no position.
TEST(WindowDrag, UnreadableCursor)
{
    WindowDrag drag;
    drag.Begin(0, std::nullopt, WindowSpot{0, 0});
    EXPECT_FALSE(drag.dragging);
    drag.Begin(0, ScreenPoint{1, 1}, WindowSpot{0, 0});
    EXPECT_FALSE(drag.Move(std::nullopt, true).has_value()); // the window stays
}

// A second Begin replaces the first offset: 10.75 - 5 and 10.25 - 5 give (5.75, 5.25). A move to
// (100, 100) then lands at 94.25 and 94.75, both truncated to 94.
TEST(WindowDrag, RegrabTakesTheOffsetAgainAndTruncates)
{
    WindowDrag drag;
    drag.Begin(0, ScreenPoint{10, 10}, WindowSpot{0, 0});
    drag.Begin(0, ScreenPoint{10.75f, 10.25f}, WindowSpot{5, 5}); // offset (5.75, 5.25)
    EXPECT_EQ(drag.Move(ScreenPoint{100, 100}, true), (WindowSpot{94, 94}));
    EXPECT_EQ(drag.Move(ScreenPoint{2, 2}, true), (WindowSpot{-3, -3})); // -3.75 and -3.25 toward zero
}

} // namespace
