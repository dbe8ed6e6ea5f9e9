// The resource cache and its loader thread: identity by path key, both load roads, the
// completion queue and its limits, the owner-thread check, and shutdown.

#include "resources/ResourceManager.h"

#include "ResourceTestSupport.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <xxhash.h>

namespace
{

// The same renderer environment as the resource-kind tests, so images made by the manager can
// create textures.
const auto* const kRenderer = ::testing::AddGlobalTestEnvironment(new restest::NoopRendererEnvironment);

// XXH3 64-bit with seed 0 over the raw path bytes. GetByHash with this key returns what Get
// returned, so it matches the manager's key for a path spelled exactly the same way.
uint64_t Key(const std::string& path)
{
    return XXH3_64bits_withSeed(path.data(), path.size(), 0);
}

// A fresh manager for each test. It is built after cwd and, by reverse member order, destroyed
// before it.
class Manager : public ::testing::Test
{
protected:
    // Forwards to the typed Get, defaulting to a synchronous load with no callback; the mode
    // matters only when a callback is given.
    std::shared_ptr<ImageResource> Image(const std::string& path, LoadMode mode = LoadMode::Sync,
                                         const ResourceCallback& callback = {},
                                         CallbackMode callbackMode = CallbackMode::OwnerThread)
    {
        return manager->Get<ImageResource>(path, mode, callback, callbackMode);
    }
    std::shared_ptr<JsonResource> Json(const std::string& path, LoadMode mode = LoadMode::Sync,
                                       const ResourceCallback& callback = {},
                                       CallbackMode callbackMode = CallbackMode::OwnerThread)
    {
        return manager->Get<JsonResource>(path, mode, callback, callbackMode);
    }

    // Queues async image requests with an owner-thread callback each, then lets the loader thread
    // drain them, so every one of them waits in the completion queue.
    std::vector<std::shared_ptr<ImageResource>> QueueImageCompletions(int count,
                                                                      const ResourceCallback& callback)
    {
        // Each image gets its own file, C:img0.tga, C:img1.tga and so on, so every request makes a
        // new cache entry.
        std::vector<std::shared_ptr<ImageResource>> images;
        for (int i = 0; i < count; ++i)
        {
            const std::string path = "C:img" + std::to_string(i) + ".tga";
            restest::WriteFile(path, restest::MakeTga(2, 2));
            images.push_back(Image(path, LoadMode::Async, callback, CallbackMode::OwnerThread));
        }
        // Stopping the loader thread waits until every queued request has been read. Owner-thread
        // work is left, so each image stays Loaded until ProcessCompleted.
        manager->StopWorkers();
        for (const auto& image : images)
            EXPECT_EQ(image->GetState(), ResourceState::Loaded);
        return images;
    }

    restest::TempWorkingDirectory cwd;
    std::unique_ptr<ResourceManager> manager = std::make_unique<ResourceManager>();
};

} // namespace

// Constructing the manager makes it the singleton instance with one loader thread; destroying it
// clears the instance.
TEST_F(Manager, IsTheSingletonWithOneLoaderThread)
{
    EXPECT_EQ(tavlib::singleton<ResourceManager>::instance, manager.get());
    EXPECT_EQ(manager->WorkerCount(), 1u);
    manager.reset();
    EXPECT_EQ(tavlib::singleton<ResourceManager>::instance, nullptr);
}

// A second Get for the same path and kind returns the cached object without reading the file
// again, so the rewritten contents never reach it.
TEST_F(Manager, SamePathAndKindGivesTheSameObjectLoadedOnce)
{
    restest::WriteFile("C:a.json", R"({"v": 1})");
    const auto first = Json("C:a.json");
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->GetJson());
    restest::WriteFile("C:a.json", R"({"v": 2})");
    const auto second = Json("C:a.json");
    EXPECT_EQ(first, second);
    EXPECT_EQ((*second->GetJson())["v"], 1) << "not read again";
    // An unrequested path has no entry, so its key gives null.
    EXPECT_EQ(manager->GetByHash(Key("C:a.json")), first);
    EXPECT_EQ(manager->GetByHash(Key("C:b.json")), nullptr);
    EXPECT_EQ(manager->CacheSize(), 1u);
}

// A cached path requested as the other kind gives null, does not run the callback and leaves the
// original entry alone; this holds in both directions.
TEST_F(Manager, AnotherKindUnderACachedPathGivesNothing)
{
    restest::WriteFile("C:a.tga", restest::MakeTga(1, 1));
    const auto image = Image("C:a.tga");
    int runs = 0;
    auto count = [&runs](ResourceBase*, CallbackMode) { ++runs; };
    EXPECT_EQ(Json("C:a.tga", LoadMode::Sync, count), nullptr);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(manager->GetByHash(Key("C:a.tga")), image);

    const auto json = Json("C:x.json");
    EXPECT_EQ(Image("C:x.json", LoadMode::Sync, count), nullptr);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(manager->CacheSize(), 2u);
}

TEST_F(Manager, TwoSpellingsOfOneFileAreTwoEntries)
{
    // The directory C: must exist before C:/a.tga can be written inside it.
    std::filesystem::create_directories("C:");
    restest::WriteFile("C:/a.tga", restest::MakeTga(3, 3));
    const auto one = Image("C:/a.tga");
    const auto other = Image("C://a.tga");
    EXPECT_NE(one, other);
    EXPECT_TRUE(one->IsValid());
    EXPECT_TRUE(other->IsValid());
    EXPECT_NE(one->texture.idx, other->texture.idx);
    EXPECT_EQ(manager->CacheSize(), 2u);
}

// The embedded reader accepts both spellings, but the cache keys on the spelling given, so one
// embedded file yields two textures.
TEST_F(Manager, TwoSpellingsOfOneEmbeddedFileAreTwoTextures)
{
    const auto one = Image("assets/img/x.tga");
    const auto other = Image("/assets/img/x.tga");
    ASSERT_NE(one, other);
    EXPECT_TRUE(one->IsValid());
    EXPECT_TRUE(other->IsValid());
    EXPECT_NE(one->texture.idx, other->texture.idx);
    EXPECT_EQ(one->info.width, 27);
}

// A failed load is cached as Ready with no texture. A later Get does not retry even after the file
// appears; only Reload does.
TEST_F(Manager, MissingFileStaysCachedWithoutContentAndIsNotRetried)
{
    const auto first = Image("C:late.tga");
    EXPECT_TRUE(first->IsReady());
    EXPECT_FALSE(first->IsValid());
    restest::WriteFile("C:late.tga", restest::MakeTga(1, 1));
    const auto again = Image("C:late.tga");
    EXPECT_EQ(again, first);
    EXPECT_FALSE(again->IsValid());

    manager->Reload(again, LoadMode::Sync);
    EXPECT_TRUE(again->IsValid()) << "only a reload tries again";
    // Reload accepts a null resource and does nothing with it.
    manager->Reload(nullptr, LoadMode::Sync); // nothing to reload
}

// A callback for an already Ready resource runs on the calling thread, in AnyThread mode and with
// the cached object, before Get returns; the rewritten file is not read.
TEST_F(Manager, CallbackForAReadyResourceRunsBeforeGetReturns)
{
    restest::WriteFile("C:a.json", "[]");
    const auto json = Json("C:a.json");
    restest::WriteFile("C:a.json", "[1]");
    std::thread::id ranOn;
    int runs = 0;
    Json(
        "C:a.json", LoadMode::Sync,
        [&](ResourceBase* r, CallbackMode mode)
        {
            ++runs;
            ranOn = std::this_thread::get_id();
            EXPECT_EQ(r, json.get());
            EXPECT_EQ(mode, CallbackMode::AnyThread);
        },
        CallbackMode::AnyThread);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(json->GetJson()->empty()) << "nothing loaded";
}

// Each manager call from a thread other than the one that built it throws std::runtime_error with
// exactly the message listed, and leaves the cache and the loaded resource as they were.
TEST_F(Manager, WrongThreadCallsThrowTheSiteAndChangeNothing)
{
    restest::WriteFile("C:a.json", "{}");
    const auto json = Json("C:a.json");
    struct Case
    {
        const char* message;
        std::function<void()> call;
    };
    const Case cases[] = {
        {.message =
             "invalid ResourceManager usage - ResourceManager::Get called outside the owner thread:155",
         .call = [&] { Json("C:other.json"); }},
        {.message =
             "invalid ResourceManager usage - ResourceManager::Get called outside the owner thread:155",
         .call = [&] { Image("C:other.tga"); }},
        {.message =
             "invalid ResourceManager usage - ResourceManager::GetByHash called off the owner thread:47",
         .call = [&] { manager->GetByHash(Key("C:a.json")); }},
        {.message =
             "invalid ResourceManager usage - ResourceManager::ProcessCompleted off the owner thread:60",
         .call = [&] { manager->ProcessCompleted(0, 0); }},
        {.message =
             "invalid ResourceManager usage - ResourceManager::Reload: used outside the owner thread:86",
         .call = [&] { manager->Reload(json, LoadMode::Sync); }},
        {.message =
             "invalid ResourceManager usage - ResourceManager::ResetImages used off the owner thread:52",
         .call = [&] { manager->ResetImages(); }},
        {.message =
             "invalid ResourceManager usage - ResourceManager::Clear called outside the owner thread:190",
         .call = [&] { manager->Clear(); }},
        {.message =
             "invalid ResourceManager usage - ResourceManager::MakeCompletionToken: off owner thread:42",
         .call = [&] { manager->MakeCompletionToken(); }},
    };
    // Each call runs on a fresh thread; the exception is caught there and only its text is carried
    // back.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::string message;
        bool threw = false;
        std::thread other(
            [&]
            {
                try
                {
                    c.call();
                }
                catch (const std::runtime_error& error)
                {
                    threw = true;
                    message = error.what();
                }
            });
        other.join();
        EXPECT_TRUE(threw);
        EXPECT_EQ(message, c.message);
        // The cache still holds only C:a.json, so the refused Get calls added nothing.
        EXPECT_EQ(manager->CacheSize(), 1u);
        EXPECT_EQ(json->GetState(), ResourceState::Ready);
        EXPECT_TRUE(json->GetJson());
    }
}

// ProcessCompleted takes a time budget and a count. As these checks show, a negative budget
// finishes nothing, a count of 3 finishes three in request order, and 0 for both finishes
// everything queued.
TEST_F(Manager, ProcessCompletedHonoursCountAndTimeLimits)
{
    int finished = 0;
    auto count = [&finished](ResourceBase*, CallbackMode) { ++finished; };

    // With nothing queued, this returns without effect.
    manager->ProcessCompleted(0, 0); // empty queue: returns at once
    auto images = QueueImageCompletions(5, count);

    manager->ProcessCompleted(-1, 0);
    EXPECT_EQ(finished, 0) << "a negative budget finishes none";
    manager->ProcessCompleted(0, 3);
    EXPECT_EQ(finished, 3);
    EXPECT_TRUE(images[0]->IsValid() && images[1]->IsValid() && images[2]->IsValid()) << "in request order";
    EXPECT_EQ(images[3]->GetState(), ResourceState::Loaded);
    manager->ProcessCompleted(0, 0);
    EXPECT_EQ(finished, 5);
    for (const auto& image : images)
        EXPECT_TRUE(image->IsValid());
}

TEST_F(Manager, ProcessCompletedStopsOnceTheBudgetIsSpent)
{
    int finished = 0;
    // Each completion outlasts the whole 5 ms budget, so the check after the first one stops.
    auto slow = [&finished](ResourceBase*, CallbackMode)
    {
        ++finished;
        std::this_thread::sleep_for(std::chrono::milliseconds(6));
    };
    QueueImageCompletions(3, slow);
    // Each call with a 5 ms budget still finishes exactly one completion, so the budget is checked
    // after a completion rather than before the first.
    manager->ProcessCompleted(5, 0);
    EXPECT_EQ(finished, 1);
    manager->ProcessCompleted(5, 0);
    EXPECT_EQ(finished, 2);
}

// Two Get calls made while the loader thread is busy share one load. The AnyThread callback runs
// on the loader thread after stage 1 only, and the OwnerThread callback waits for
// ProcessCompleted.
TEST_F(Manager, AsyncRequestsTakeTheLoaderThreadRoad)
{
    // Keep the loader thread busy so both callbacks are registered before it reaches the file.
    restest::WriteFile("C:gate.json", "{}");
    std::atomic<bool> open{false};
    // This callback runs on the loader thread and spins until open, keeping the loader thread away
    // from C:a.json.
    Json(
        "C:gate.json", LoadMode::Async,
        [&open](ResourceBase*, CallbackMode)
        {
            while (!open)
                std::this_thread::yield();
        },
        CallbackMode::AnyThread);

    restest::WriteFile("C:a.json", "[1]");
    const std::thread::id owner = std::this_thread::get_id();
    std::thread::id anyRanOn;
    int anyRuns = 0;
    int ownerRuns = 0;
    const auto json = Json(
        "C:a.json", LoadMode::Async, [&](ResourceBase*, CallbackMode) { ++ownerRuns; },
        CallbackMode::OwnerThread);
    // A second request for the cached resource only adds its callback; the later checks see a
    // single load.
    Json(
        "C:a.json", LoadMode::Async,
        [&](ResourceBase*, CallbackMode)
        {
            anyRanOn = std::this_thread::get_id();
            ++anyRuns;
        },
        CallbackMode::AnyThread);
    open = true;
    manager->StopWorkers(); // returns once both requests were loaded
    EXPECT_EQ(anyRuns, 1);
    EXPECT_NE(anyRanOn, owner) << "processed and called back on the loader thread";
    EXPECT_TRUE(json->IsReady());
    EXPECT_EQ(json->GetFlags(), 2) << "stage First only";
    EXPECT_EQ(ownerRuns, 0);
    // The owner callback runs here, once, on the owner thread.
    manager->ProcessCompleted(0, 0);
    EXPECT_EQ(ownerRuns, 1);
}

// With no loader threads, an async request loads at once on the calling thread.
TEST_F(Manager, AsyncRequestWithoutLoaderThreadsLoadsAtOnce)
{
    restest::WriteFile("C:a.tga", restest::MakeTga(1, 1));
    manager->StopWorkers();
    EXPECT_EQ(manager->WorkerCount(), 0u);
    const auto image = Image("C:a.tga", LoadMode::Async);
    EXPECT_TRUE(image->IsValid());
    // Workers can be started again after stopping, and the count follows the argument.
    manager->StartWorkers(2);
    EXPECT_EQ(manager->WorkerCount(), 2u);
}

// ResetImages returns only image resources to New; the JSON stays Ready and both stay cached.
TEST_F(Manager, ResetImagesLeavesJsonAndAsyncHitsAlone)
{
    restest::WriteFile("C:a.tga", restest::MakeTga(1, 1));
    restest::WriteFile("C:a.json", "{}");
    const auto image = Image("C:a.tga");
    const auto json = Json("C:a.json");
    manager->ResetImages();
    EXPECT_EQ(image->GetState(), ResourceState::New);
    EXPECT_FALSE(image->IsValid());
    EXPECT_EQ(json->GetState(), ResourceState::Ready);
    EXPECT_EQ(manager->CacheSize(), 2u);

    // An async Get of a cached New image returns it but queues no load, so the image is still New
    // after the loader thread stops. A sync Get then loads it.
    EXPECT_EQ(Image("C:a.tga", LoadMode::Async), image);
    manager->StopWorkers();
    EXPECT_EQ(image->GetState(), ResourceState::New) << "an async hit queues nothing";
    manager->StartWorkers(1);
    Image("C:a.tga", LoadMode::Sync);
    EXPECT_TRUE(image->IsValid());
}

// StopWorkers returns only after all 200 queued requests have been read and processed.
TEST_F(Manager, StopWorkersLoadsEveryQueuedRequestFirst)
{
    std::vector<std::shared_ptr<JsonResource>> files;
    for (int i = 0; i < 200; ++i)
    {
        const std::string number = std::to_string(i);
        const std::string path = "C:f" + number + ".json";
        restest::WriteFile(path, "[" + number + "]");
        files.push_back(Json(path, LoadMode::Async));
    }
    manager->StopWorkers();
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(files[i]->IsReady()) << i;
        // Each file holds its own index, so a mix-up between requests would show here.
        EXPECT_EQ((*files[i]->GetJson())[0], i);
    }
}

TEST_F(Manager, RequestQueuedRightAfterStartIsLoadedByStopWorkers)
{
    // The loader thread may not even have started, or may be on its way to sleep, when
    // StopWorkers comes; the request must be loaded all the same.
    restest::WriteFile("C:a.json", "[7]");
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        manager->StartWorkers(1);
        auto json = std::make_shared<JsonResource>("C:a.json");
        // Reload accepts a resource that was never cached and, in Async mode, hands it to the
        // loader thread.
        manager->Reload(json, LoadMode::Async);
        manager->StopWorkers();
        ASSERT_TRUE(json->IsReady());
        ASSERT_TRUE(json->GetJson());
    }
}

// Destroying the manager with completions queued releases them without owner-thread work: the
// images stay Loaded with their callback still pending.
TEST_F(Manager, DestructionReleasesQueuedCompletionsWithoutOwnerWork)
{
    int runs = 0;
    auto images = QueueImageCompletions(3, [&runs](ResourceBase*, CallbackMode) { ++runs; });
    manager.reset();
    EXPECT_EQ(runs, 0);
    for (const auto& image : images)
    {
        EXPECT_EQ(image->GetState(), ResourceState::Loaded);
        EXPECT_EQ(image->PendingCallbackCount(), 1u);
    }
}

// Clear empties the cache, but a caller's pointer keeps its resource and texture alive; the next
// Get builds a new object.
TEST_F(Manager, ClearDropsTheCacheButNotOutsideHolders)
{
    restest::WriteFile("C:a.tga", restest::MakeTga(2, 2));
    const auto old = Image("C:a.tga");
    manager->Clear();
    EXPECT_EQ(manager->CacheSize(), 0u);
    EXPECT_TRUE(old->IsValid());
    const auto fresh = Image("C:a.tga");
    EXPECT_NE(fresh, old);
    EXPECT_TRUE(fresh->IsValid());
}

// StopWorkers called from a loader-thread callback throws std::system_error with
// resource_deadlock_would_occur, and the loader thread carries on with its queue.
TEST_F(Manager, StopWorkersFromALoaderThreadIsRefused)
{
    restest::WriteFile("C:a.json", "{}");
    restest::WriteFile("C:b.json", "{}");
    std::atomic<bool> refused{false};
    Json(
        "C:a.json", LoadMode::Async,
        [&](ResourceBase*, CallbackMode)
        {
            try
            {
                manager->StopWorkers();
            }
            catch (const std::system_error& error)
            {
                // Set true only for this exact code; any other error code leaves it false.
                refused = error.code() == std::errc::resource_deadlock_would_occur;
            }
        },
        CallbackMode::AnyThread);
    const auto b = Json("C:b.json", LoadMode::Async);
    manager->StopWorkers();
    EXPECT_TRUE(refused.load());
    EXPECT_TRUE(b->IsReady()) << "the loader thread went on";
}

// Stress test: 300 files, every third an image, each requested twice asynchronously with one
// callback per mode, while the owner thread drains completions and makes sync requests. In the end
// every callback has run exactly once.
TEST_F(Manager, ManyAsyncRequestsCompleteExactlyOnce)
{
    constexpr int kFiles = 300;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i)
    {
        paths.push_back(i % 3 == 0 ? "C:s" + std::to_string(i) + ".tga"
                                   : "C:s" + std::to_string(i) + ".json");
        if (i % 3 == 0)
            restest::WriteFile(paths.back(), restest::MakeTga(2, 1));
        else
            restest::WriteFile(paths.back(), "{\"i\": " + std::to_string(i) + "}");
    }
    // Atomic because the loader thread bumps these; ownerRuns is touched only on the owner thread.
    std::vector<std::atomic<int>> anyRuns(kFiles);
    std::vector<int> ownerRuns(kFiles, 0);
    // Keeps the first request's result, so every resource outlives the loop.
    std::vector<std::shared_ptr<ResourceBase>> held;
    for (int i = 0; i < kFiles; ++i)
    {
        auto onAny = [&anyRuns, i](ResourceBase*, CallbackMode) { ++anyRuns[i]; };
        auto onOwner = [&ownerRuns, i](ResourceBase*, CallbackMode) { ++ownerRuns[i]; };
        if (i % 3 == 0)
        {
            held.push_back(Image(paths[i], LoadMode::Async, onAny, CallbackMode::AnyThread));
            Image(paths[i], LoadMode::Async, onOwner, CallbackMode::OwnerThread);
        }
        else
        {
            held.push_back(Json(paths[i], LoadMode::Async, onAny, CallbackMode::AnyThread));
            Json(paths[i], LoadMode::Async, onOwner, CallbackMode::OwnerThread);
        }
        // On every seventh request the owner drains completed work part way through.
        if (i % 7 == 0)
            manager->ProcessCompleted(0, 0);
        // When paths[i - 1] is an image the JSON request asks for the wrong kind and gets null.
        // For example, i = 22 asks for C:s21.tga.
        if (i % 11 == 0 && i > 0)
            Json(paths[i - 1], LoadMode::Sync); // may meet the loader thread on the same resource
    }
    // Stop first, then drain, so every queued load and every owner completion has run before
    // counting.
    manager->StopWorkers();
    manager->ProcessCompleted(0, 0);
    for (int i = 0; i < kFiles; ++i)
    {
        SCOPED_TRACE(paths[i]);
        EXPECT_TRUE(held[i]->IsReady());
        EXPECT_EQ(anyRuns[i].load(), 1);
        EXPECT_EQ(ownerRuns[i], 1);
    }
}
