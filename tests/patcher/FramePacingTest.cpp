/*
 * Tests frame pacing at 30 frames per second. DecidePacing turns the elapsed frame time into
 * either a sleep for the rest of the budget or no sleep. SleepMilliseconds, templated on a clock,
 * sleeps in whole-millisecond steps rounded up and checks its clock after each step, sleeping
 * again if it woke early. FakeClock advances only inside the sleep callback, so the steps can be
 * checked exactly.
 */
#include "patcher/FramePacing.h"

#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace
{

TEST(FramePacing, SleepsTheRestOfTheBudgetOrYields)
{
    EXPECT_EQ(kFrameBudgetMs, 1000.0 / 30.0);
    const PacingStep fast = DecidePacing(10.0);
    EXPECT_TRUE(fast.sleep);
    // The sleep is the budget minus the elapsed time: 33.333... - 10 = 23.333...
    EXPECT_DOUBLE_EQ(fast.sleepMs, 23.333333333333336);
    // Once the elapsed time reaches or exceeds the budget, no sleep is chosen.
    EXPECT_FALSE(DecidePacing(33.333333333333336).sleep);
    EXPECT_FALSE(DecidePacing(50.0).sleep);
    EXPECT_TRUE(DecidePacing(0.0).sleep);
    EXPECT_DOUBLE_EQ(DecidePacing(0.0).sleepMs, kFrameBudgetMs);
}

// A clock that moves only when the sleeper says so, plus an optional extra drift per reading.
struct FakeClock
{
    using rep = int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<FakeClock>;
    // The clock state is static, so every case must reset it before use.
    static inline duration now_ = duration::zero();
    static time_point now() { return time_point(now_); }
};

TEST(FramePacing, SleepsInWholeMillisecondStepsRoundedUp)
{
    struct Case
    {
        double ms;
        std::vector<std::chrono::nanoseconds> oversleep; // how much longer than asked each step lasts
        std::vector<long long> steps;
    };
    using namespace std::chrono_literals;
    // In the 5.5 ms case the first step is ceil(5.5) = 6, but the clock moves only 3 ms. The
    // remaining 2.5 ms rounds up to a second step of 3.
    const Case cases[] = {
        {.ms = 23.333333333333336, .oversleep = {0ns}, .steps = {24}}, // one step, rounded up
        {.ms = 2.0, .oversleep = {0ns}, .steps = {2}},                 // already whole
        {.ms = 5.5,
         .oversleep = {-3ms, 0ns},
         .steps = {6, 3}},                         // woken early: sleeps again for the rest, rounded up
        {.ms = 0.0, .oversleep = {}, .steps = {}}, // nothing to wait for
        {.ms = -1.0, .oversleep = {}, .steps = {}},
    };
    for (const Case& c : cases)
    {
        FakeClock::now_ = 1s;
        const auto start = FakeClock::now();
        std::vector<long long> steps;
        std::size_t k = 0;
        SleepMilliseconds<FakeClock>(c.ms,
                                     [&](std::chrono::milliseconds step)
                                     {
                                         steps.push_back(step.count());
                                         // Each step advances the clock by its own length plus
                                         // that step's oversleep entry, or plus nothing once the
                                         // entries run out.
                                         FakeClock::now_ +=
                                             step + (k < c.oversleep.size() ? c.oversleep[k] : 0ns);
                                         ++k;
                                     });
        EXPECT_EQ(steps, c.steps) << c.ms;
        const double slept = std::chrono::duration<double, std::milli>(FakeClock::now() - start).count();
        // Whatever the steps were, the total time slept must not fall short of the request, within
        // 1e-6 ms.
        EXPECT_GE(slept, c.ms - 1e-6) << c.ms;
    }
}

TEST(FramePacing, RealSleepLastsAtLeastTheTimeAsked)
{
    const auto t0 = std::chrono::steady_clock::now();
    // The clock-free overload uses a real sleep, which must last at least the requested 2.3 ms.
    SleepMilliseconds(2.3);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::microseconds(2300));
}

} // namespace
