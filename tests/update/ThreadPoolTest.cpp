// The file check's worker pool.

#include "update/ThreadPool.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

TEST(GetWorkerThreadCount, TwoFewerThanHardwareThreadsButAtLeastFour)
{
    const std::pair<uint32_t, uint64_t> cases[] = {{0, 4}, {1, 4},   {2, 4},  {6, 4},
                                                   {7, 5}, {16, 14}, {64, 62}};
    for (auto [hardware, workers] : cases)
        EXPECT_EQ(GetWorkerThreadCount(hardware), workers) << hardware << " hardware threads";
}

TEST(GetWorkerThreadCount, FollowsThisMachinesOnlineProcessors)
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    ASSERT_GT(online, 0);
    const uint64_t expected = online - 2 > 4 ? static_cast<uint64_t>(online - 2) : 4u;
    EXPECT_EQ(GetWorkerThreadCount(), expected) << online << " processors online";
}

// Waits on another thread; a wait that does not return within the bound fails the test and is
// then released by one job, whose end makes the pool idle again.
bool WaitIdleReturns(ThreadPool& pool)
{
    auto waiting = std::async(std::launch::async, [&pool]() { pool.WaitIdle(); });
    const bool returned = waiting.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!returned)
    {
        pool.enqueue([]() {});
        waiting.wait();
    }
    return returned;
}

TEST(ThreadPool, WaitIdleOnAnIdlePoolReturnsAtOnce)
{
    ThreadPool pool(4);
    EXPECT_TRUE(WaitIdleReturns(pool)) << "a pool that never got a job";
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i)
        pool.enqueue([&done]() { done.fetch_add(1); });
    pool.WaitIdle();
    EXPECT_EQ(done.load(), 8);
    EXPECT_TRUE(WaitIdleReturns(pool)) << "a pool whose jobs have all ended";
}

TEST(ThreadPool, WaitIdleWaitsForEveryJobToFinish)
{
    std::atomic<int> done{0};
    ThreadPool pool(4);
    for (int i = 0; i < 64; ++i)
        pool.enqueue(
            [&done]()
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                done.fetch_add(1);
            });
    pool.WaitIdle();
    EXPECT_EQ(done.load(), 64);
}

TEST(ThreadPool, JobsRunInParallelOnEveryWorker)
{
    // Every job waits until all four are running at once: only four parallel workers get there.
    constexpr int n = 4;
    std::atomic<int> running{0};
    std::atomic<bool> allSeen{false};
    ThreadPool pool(n);
    for (int i = 0; i < n; ++i)
        pool.enqueue(
            [&]()
            {
                running.fetch_add(1);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (running.load() < n && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                if (running.load() == n)
                    allSeen.store(true);
            });
    pool.WaitIdle();
    EXPECT_TRUE(allSeen.load());
}

TEST(ThreadPool, ResultsAndErrorsReachTheFutures)
{
    ThreadPool pool(4);
    auto sum = pool.enqueue([](int a, int b) { return a + b; }, 2, 3);
    auto failing = pool.enqueue([]() -> int { throw std::logic_error("job failed"); });
    auto after = pool.enqueue([]() { return 7; });
    EXPECT_EQ(sum.get(), 5);
    try
    {
        failing.get();
        ADD_FAILURE() << "the job's error was lost";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "job failed");
    }
    // The worker that ran the failing job carries on.
    EXPECT_EQ(after.get(), 7);
    pool.WaitIdle();
}

TEST(ThreadPool, DestructorRunsEveryQueuedJob)
{
    std::atomic<int> done{0};
    {
        ThreadPool pool(1);
        for (int i = 0; i < 100; ++i)
            pool.enqueue(
                [&done]()
                {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    done.fetch_add(1);
                });
    }
    EXPECT_EQ(done.load(), 100);
}

TEST(ThreadPool, EnqueueAfterDestructionBeganThrows)
{
    std::string message;
    std::atomic<bool> started{false};
    {
        ThreadPool pool(1);
        // The job keeps queueing until the destructor has set the stop flag (bounded in time).
        pool.enqueue(
            [&]()
            {
                started.store(true);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (std::chrono::steady_clock::now() < deadline)
                {
                    try
                    {
                        pool.enqueue([]() {});
                    }
                    catch (const std::runtime_error& error)
                    {
                        message = error.what();
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        while (!started.load())
            std::this_thread::yield();
    }
    EXPECT_EQ(message, "enqueue on stopped ThreadPool");
}
