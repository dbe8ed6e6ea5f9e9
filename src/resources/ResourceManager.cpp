/*
 * Caches resources by the XXH3 hash of their path and loads them either on the calling thread or
 * on loader threads. The owner thread enqueues requests through its one producer token. Each
 * loader thread dequeues from that producer and calls Load as a worker. When Load reports owner
 * work left, the loader thread pushes the resource into the completion queue with its own token,
 * and ProcessCompleted drains that queue on the owner thread within a time and count budget. The
 * atomic pending counts queued requests and also wakes idle loader threads; stop tells them to
 * drain and exit.
 */
#include "resources/ResourceManager.h"

#include "resources/DefaultFileLoader.h"

#include <chrono>
#include <fmt/format.h>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <xxhash.h>

namespace
{

// Initial capacity passed to both queues.
constexpr std::size_t kQueueCapacity = 1024;

template <typename T> constexpr ResourceKind KindOf()
{
    // Any other T maps to Json; Get's static_assert admits only the two kinds.
    if constexpr (std::is_same_v<T, ImageResource>)
        return ResourceKind::Image;
    else
        return ResourceKind::Json;
}

} // namespace

ResourceManager::ResourceManager()
    : ownerThreadId(std::this_thread::get_id()), requestQueue(kQueueCapacity), completionQueue(kQueueCapacity)
{
    // Both tokens exist before StartWorkers, because loader threads dequeue through
    // requestProducer as soon as they run.
    completionConsumer = std::make_unique<moodycamel::ConsumerToken>(completionQueue);
    requestProducer = std::make_unique<moodycamel::ProducerToken>(requestQueue);
    try
    {
        StartWorkers(1);
    }
    catch (...)
    {
        // Threads already started must be joined before their std::thread objects go.
        StopWorkers();
        throw;
    }
}

ResourceManager::~ResourceManager()
{
    StopWorkers();
}

void ResourceManager::ThrowWrongThread(const std::string& site, int32_t line)
{
    throw std::runtime_error(fmt::format("invalid ResourceManager usage - {0}:{1}", site, line));
}

template <typename T>
std::shared_ptr<T> ResourceManager::Get(const std::string& path, LoadMode mode,
                                        const ResourceCallback& callback, CallbackMode callbackMode)
{
    static_assert(std::is_same_v<T, ImageResource> || std::is_same_v<T, JsonResource>);
    {
        const auto site = OBFUSCATED("ResourceManager::Get called outside the owner thread");
        AssertOwnerThread(site, 155);
    }

    // Same hash and seed as ResourceBase::pathHash, so GetByHash(resource->pathHash) finds the
    // resource.
    const uint64_t key = XXH3_64bits_withSeed(path.data(), path.size(), 0);
    if (std::shared_ptr<ResourceBase> cached = FindCached(key))
    {
        // A path first requested as the other kind gives an empty pointer, and the cached resource
        // stays as it is.
        if (cached->kind != KindOf<T>())
            return {};
        bool ranNow = false;
        if (callback)
            ranNow = cached->AddCallback(callback, callbackMode);
        // A synchronous request for a cached resource that is not finished loads it here. If a
        // loader thread holds its guard, Load waits for it and then finishes on this thread.
        if ((mode == LoadMode::Sync || workers.empty()) && !ranNow && !cached->IsReady())
            cached->Load(DefaultFileLoader, false);
        return std::static_pointer_cast<T>(std::move(cached));
    }

    auto created = std::make_shared<T>(path);
    // Cached before loading, so a failed load stays cached and later calls return the same object.
    cache.emplace(key, created);
    if (callback)
        created->AddCallback(callback, callbackMode);
    Submit(created, mode);
    return created;
}

template std::shared_ptr<ImageResource>
ResourceManager::Get<ImageResource>(const std::string&, LoadMode, const ResourceCallback&, CallbackMode);
template std::shared_ptr<JsonResource>
ResourceManager::Get<JsonResource>(const std::string&, LoadMode, const ResourceCallback&, CallbackMode);

std::shared_ptr<ResourceBase> ResourceManager::GetByHash(uint64_t key)
{
    {
        const auto site = OBFUSCATED("ResourceManager::GetByHash called off the owner thread");
        AssertOwnerThread(site, 47);
    }
    return FindCached(key);
}

void ResourceManager::ProcessCompleted(int64_t budgetMs, uint64_t maxCount)
{
    {
        const auto site = OBFUSCATED("ResourceManager::ProcessCompleted off the owner thread");
        AssertOwnerThread(site, 60);
    }
    const auto start = std::chrono::steady_clock::now();
    uint64_t finished = 0;
    std::shared_ptr<ResourceBase> slot;
    for (;;)
    {
        if (maxCount != 0 && finished >= maxCount)
            break;
        if (budgetMs != 0)
        {
            // Whole milliseconds by truncation. Example: 4.9 ms reads as 4, so with budgetMs 5 one
            // more completion is taken. Because the budget is checked before each dequeue, one
            // slow completion can overrun it.
            const int64_t elapsedMs =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                    .count() /
                1000000;
            if (elapsedMs >= budgetMs)
                break;
        }
        if (!completionQueue.try_dequeue(*completionConsumer, slot))
            break;
        slot->FinishOnOwnerThread();
        ++finished;
    }
}

void ResourceManager::Reload(const std::shared_ptr<ResourceBase>& resource, LoadMode mode)
{
    {
        const auto site = OBFUSCATED("ResourceManager::Reload: used outside the owner thread");
        AssertOwnerThread(site, 86);
    }
    if (!resource)
        return;
    // Reset keeps pending callbacks, so they run when the reload reaches Ready.
    resource->Reset();
    Submit(resource, mode);
}

void ResourceManager::ResetImages()
{
    {
        const auto site = OBFUSCATED("ResourceManager::ResetImages used off the owner thread");
        AssertOwnerThread(site, 52);
    }
    for (auto& [key, resource] : cache)
        if (resource->kind == ResourceKind::Image)
            resource->Reset();
}

void ResourceManager::Clear()
{
    {
        const auto site = OBFUSCATED("ResourceManager::Clear called outside the owner thread");
        AssertOwnerThread(site, 190);
    }
    // The sprite registry goes first, so sprites release their images before the cache entries go.
    sprites.Clear();
    cache.clear();
}

std::unique_ptr<moodycamel::ProducerToken> ResourceManager::MakeCompletionToken()
{
    {
        const auto site = OBFUSCATED("ResourceManager::MakeCompletionToken: off owner thread");
        AssertOwnerThread(site, 42);
    }
    return std::make_unique<moodycamel::ProducerToken>(completionQueue);
}

void ResourceManager::StartWorkers(uint64_t count)
{
    StopWorkers();
    for (uint64_t index = 0; index < count; ++index)
    {
        std::unique_ptr<moodycamel::ProducerToken> token = MakeCompletionToken();
        // Each thread owns its own completion producer token.
        workers.emplace_back(&ResourceManager::WorkerLoop, std::move(token), static_cast<std::size_t>(index),
                             this);
    }
}

void ResourceManager::StopWorkers()
{
    // Joining itself would never end; refuse before anything is changed.
    for (const std::thread& worker : workers)
        if (worker.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));

    // With pending non-zero, a worker's wait loop returns and does not sleep again while stop is
    // set.
    pending.fetch_add(1); // no loader thread goes to sleep from here on
    stop.exchange(1);
    pending.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    workers.clear();
    // Both are restored so that workers started later wait normally.
    stop.exchange(0);
    pending.fetch_sub(1);
}

std::shared_ptr<ResourceBase> ResourceManager::FindCached(uint64_t key) const
{
    const auto it = cache.find(key);
    return it == cache.end() ? nullptr : it->second;
}

void ResourceManager::Submit(const std::shared_ptr<ResourceBase>& resource, LoadMode mode)
{
    // With no loader thread, every request loads on the calling thread.
    if (mode == LoadMode::Sync || workers.empty())
    {
        resource->Load(DefaultFileLoader, false);
        return;
    }
    // Raised before the enqueue, so a worker never dequeues a request while the count is still 0.
    // Each request a worker handles subtracts one.
    pending.fetch_add(1);
    if (!requestQueue.enqueue(*requestProducer, resource))
    {
        // No memory for another block: load it here rather than lose it.
        pending.fetch_sub(1);
        resource->Load(DefaultFileLoader, false);
        return;
    }
    pending.notify_one();
}

void ResourceManager::WorkerLoop(std::unique_ptr<moodycamel::ProducerToken> token, std::size_t,
                                 ResourceManager* manager)
{
    // A thread that starts while StopWorkers already runs still drains what was queued before:
    // the loop below reads stop only after a drain.
    std::shared_ptr<ResourceBase> slot;
    for (;;)
    {
        while (manager->ProcessNextRequest(slot, *token))
            manager->pending.fetch_sub(1);
        // stop is read only right after the queue was found empty. A request queued between that
        // drain and StopWorkers is still visible to the last drain, since stop is set after it.
        if (manager->stop.load() != 0)
        {
            while (manager->ProcessNextRequest(slot, *token))
                manager->pending.fetch_sub(1);
            break;
        }
        // Sleeps until Submit or StopWorkers raises pending; wait(0) returns at once if pending is
        // already non-zero.
        while (manager->pending.load() == 0)
            manager->pending.wait(0);
    }
    // The last resource and the token are released before the thread ends.
    slot.reset();
    token.reset();
}

bool ResourceManager::ProcessNextRequest(std::shared_ptr<ResourceBase>& slot,
                                         moodycamel::ProducerToken& token)
{
    // Submit enqueues only through requestProducer, so taking from that producer reaches every
    // request.
    if (!requestQueue.try_dequeue_from_producer(*requestProducer, slot))
        return false;
    // True means the owner thread still has stages or callbacks to run for this resource.
    if (slot->Load(DefaultFileLoader, true))
    {
        // The owner thread must get it; a failed enqueue only means no memory for now.
        while (!completionQueue.enqueue(token, slot))
            std::this_thread::yield();
    }
    // Dropping the reference keeps an idle loader thread from holding the resource alive.
    slot.reset();
    return true;
}
