#pragma once

// The process-wide cache and loader of resources. Every operation that touches the cache runs on
// the owner thread (the one that built the manager); one loader thread serves asynchronous
// requests and hands owner-thread work back through a completion queue.

#include "core/Singleton.h"
#include "core/StringCipher.h"
#include "resources/ImageResource.h"
#include "resources/JsonResource.h"
#include "resources/ResourceBase.h"
#include "resources/SpriteRegistry.h"

#include <atomic>
#include <concurrentqueue.h>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

class ResourceManager : public tavlib::singleton<ResourceManager>
{
public:
    using Queue = moodycamel::ConcurrentQueue<std::shared_ptr<ResourceBase>>;

    ResourceManager();
    ~ResourceManager() override;

    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The cached resource of this path, made (and loaded as mode says) on a miss. Empty when the
    // path is cached as another kind. T is ImageResource or JsonResource.
    template <typename T>
    std::shared_ptr<T> Get(const std::string& path, LoadMode mode, const ResourceCallback& callback,
                           CallbackMode callbackMode);

    std::shared_ptr<ResourceBase> GetByHash(uint64_t key);
    // Finishes queued completions on the owner thread. 0 means no limit, for either argument.
    void ProcessCompleted(int64_t budgetMs, uint64_t maxCount);
    // Puts the resource back to New and loads it again as mode says.
    void Reload(const std::shared_ptr<ResourceBase>& resource, LoadMode mode);
    // Puts every cached image back to New (textures destroyed); JSON and sprites stay.
    void ResetImages();
    // Empties the sprite registry, then the cache.
    void Clear();

    std::unique_ptr<moodycamel::ProducerToken> MakeCompletionToken();
    // Stops the loader threads, then starts count new ones.
    void StartWorkers(uint64_t count);
    // Loads every queued request, then joins and removes every loader thread.
    void StopWorkers();

    std::size_t CacheSize() const { return cache.size(); }
    std::size_t WorkerCount() const { return workers.size(); }

private:
    std::shared_ptr<ResourceBase> FindCached(uint64_t key) const;
    void Submit(const std::shared_ptr<ResourceBase>& resource, LoadMode mode);

    template <std::size_t N> void AssertOwnerThread(const ObfuscatedString<N>& site, int32_t line) const
    {
        static_assert(N == 53 || N == 55, "call-site texts are 52 or 54 characters");
        if (std::this_thread::get_id() != ownerThreadId)
            ThrowWrongThread(site.Decrypt(), line);
    }
    [[noreturn]] static void ThrowWrongThread(const std::string& site, int32_t line);

    static void WorkerLoop(std::unique_ptr<moodycamel::ProducerToken> token, std::size_t index,
                           ResourceManager* manager);
    bool ProcessNextRequest(std::shared_ptr<ResourceBase>& slot, moodycamel::ProducerToken& token);

    // Declaration order is construction order; members go in reverse.
    std::thread::id ownerThreadId;
    Queue requestQueue;
    Queue completionQueue;
    std::unique_ptr<moodycamel::ConsumerToken> completionConsumer;
    std::unique_ptr<moodycamel::ProducerToken> requestProducer;
    std::unordered_map<uint64_t, std::shared_ptr<ResourceBase>> cache;
    std::vector<std::thread> workers;
    std::atomic<uint32_t> stop{0};
    std::atomic<uint64_t> pending{0};

public:
    // Last member, so it is destroyed first: sprites release their images before the cache does.
    SpriteRegistry sprites;
};
