#pragma once

// A fixed set of worker threads with one first-in-first-out job queue, a future per job and a
// wait for the moment the pool has run out of work.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

class ThreadPool
{
public:
    explicit ThreadPool(uint64_t n);
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues `job` with its arguments bound; throws "enqueue on stopped ThreadPool" once the
    // destructor has begun.
    template <typename F, typename... Args>
    auto enqueue(F&& job, Args&&... arguments) -> std::future<std::invoke_result_t<F, Args...>>
    {
        using Result = std::invoke_result_t<F, Args...>;
        auto task = std::make_shared<std::packaged_task<Result()>>(
            [job = std::forward<F>(job), ... arguments = std::forward<Args>(arguments)]() mutable
            { return std::invoke(job, arguments...); });
        std::future<Result> future = task->get_future();
        {
            std::unique_lock lock(mutex);
            if (stop)
                throw std::runtime_error("enqueue on stopped ThreadPool");
            active.fetch_add(1);
            queuedInProcess.fetch_add(1, std::memory_order_relaxed);
            tasks.emplace_back([this, task]() { RunTask([&task]() { (*task)(); }); });
        }
        condition.notify_one();
        return future;
    }

    // Returns once no job is queued or running.
    void WaitIdle();

    // Jobs queued on every pool of this process so far.
    static uint64_t JobsQueuedInProcess() { return queuedInProcess.load(std::memory_order_relaxed); }

private:
    void WorkerLoop();

    // Runs one packaged task; its own errors land in its future, anything else is swallowed.
    template <typename Run> void RunTask(Run&& run) noexcept
    {
        try
        {
            run();
        }
        catch (const std::exception&)
        {
        }
        active.fetch_sub(1);
    }

    std::vector<std::thread> workers;
    std::deque<std::function<void()>> tasks;
    std::mutex mutex;
    std::condition_variable condition;
    std::condition_variable idleCondition;
    bool stop = false;
    std::atomic<int64_t> active{0};
    static inline std::atomic<uint64_t> queuedInProcess{0};
};

// Two workers fewer than `hardwareThreads`, never fewer than 4.
uint64_t GetWorkerThreadCount(uint32_t hardwareThreads);

// The worker count for this machine's hardware threads.
uint64_t GetWorkerThreadCount();
