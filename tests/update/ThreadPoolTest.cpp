// The file check's worker pool.

#include "update/ThreadPool.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

TEST(GetWorkerThreadCount, TwoFewerThanHardwareThreadsButAtLeastFour)
{
    const std::pair<uint32_t, uint64_t> cases[] = {{0, 4}, {1, 4},   {2, 4},  {6, 4},
                                                   {7, 5}, {16, 14}, {64, 62}};
    for (auto [hardware, workers] : cases)
        EXPECT_EQ(GetWorkerThreadCount(hardware), workers) << hardware << " hardware threads";
    EXPECT_EQ(GetWorkerThreadCount(), GetWorkerThreadCount(std::thread::hardware_concurrency()));
}

TEST(ThreadPool, WaitIdleWithoutJobsReturnsAtOnce)
{
    ThreadPool pool(4);
    pool.WaitIdle();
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
