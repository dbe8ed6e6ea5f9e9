#pragma once

// The main loop's pacing: at most 30 passes a second.

#include <chrono>
#include <cmath>
#include <thread>

// The double nearest to 1000 / 30.
inline constexpr double kFrameBudgetMs = 33.333333333333336;

struct PacingStep
{
    bool sleep = false;   // false: yield once instead
    double sleepMs = 0.0; // the rest of the budget when sleeping
};

// What follows a pass that took `elapsedMs`: the rest of the budget asleep, or (a pass that used
// the whole budget or more) a single yield.
constexpr PacingStep DecidePacing(double elapsedMs) noexcept
{
    if (elapsedMs < kFrameBudgetMs)
        return {true, kFrameBudgetMs - elapsedMs};
    return {false, 0.0};
}

// Sleeps until at least `ms` milliseconds have passed on `Clock`, in whole-millisecond steps,
// each the time still left rounded up. `sleepStep` is called with each step.
template <typename Clock, typename SleepStep> void SleepMilliseconds(double ms, SleepStep&& sleepStep)
{
    const auto deadline = Clock::now() + std::chrono::duration_cast<typename Clock::duration>(
                                             std::chrono::duration<double, std::milli>(ms));
    for (auto now = Clock::now(); now < deadline; now = Clock::now())
    {
        const auto left = std::chrono::duration<double, std::milli>(deadline - now).count();
        sleepStep(std::chrono::milliseconds(static_cast<long long>(std::ceil(left))));
    }
}

// The real sleep on the steady clock.
inline void SleepMilliseconds(double ms)
{
    SleepMilliseconds<std::chrono::steady_clock>(ms, [](std::chrono::milliseconds step)
                                                 { std::this_thread::sleep_for(step); });
}
