/*
 * Workers take jobs from one shared deque under the mutex and run them outside it. Enqueue raises
 * `active` for each job and RunTask lowers it once the job returns, so WaitIdle waits until the
 * queue is empty and `active` is 0. Stopping sets `stop` under the mutex, wakes every worker and
 * joins them.
 */
#include "update/ThreadPool.h"

ThreadPool::ThreadPool(uint64_t n)
{
    try
    {
        workers.reserve(n);
        for (uint64_t i = 0; i < n; ++i)
            workers.emplace_back([this]() { WorkerLoop(); });
    }
    catch (...)
    {
        // Joinable threads must not be destroyed: end the ones already started.
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        condition.notify_all();
        for (std::thread& worker : workers)
            worker.join();
        throw;
    }
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    condition.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

void ThreadPool::WorkerLoop()
{
    for (;;)
    {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            condition.wait(lock, [this]() { return stop || !tasks.empty(); });
            // Once stopped, a worker still runs every queued job and returns only when the queue
            // is empty.
            if (stop && tasks.empty())
                return;
            job = std::move(tasks.front());
            tasks.pop_front();
        }
        job();
        {
            // Checked under the mutex so that a WaitIdle that has just seen work left cannot miss
            // this wake-up.
            std::lock_guard lock(mutex);
            if (active.load() == 0 && tasks.empty())
                idleCondition.notify_all();
        }
        job = nullptr;
    }
}

void ThreadPool::WaitIdle()
{
    std::unique_lock lock(mutex);
    idleCondition.wait(lock, [this]() { return tasks.empty() && active.load() == 0; });
}

uint64_t GetWorkerThreadCount(uint32_t hardwareThreads)
{
    // hardware_concurrency gives 0 when the count is unknown. E.g. 16 threads give 14 workers, and
    // 5 give 3, which is raised to 4.
    if (hardwareThreads < 2)
        return 4;
    const uint64_t count = hardwareThreads - 2u;
    return count > 4 ? count : 4;
}

uint64_t GetWorkerThreadCount()
{
    return GetWorkerThreadCount(std::thread::hardware_concurrency());
}
