// The load/process state machine and the callbacks of a resource, with a test kind and loaders
// that stand in for the file system.

#include "resources/ResourceBase.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A kind of resource that records every Process call.
class ProbeResource : public ResourceBase
{
public:
    // Every probe gets the same fixed path and the Json kind, so tests vary only the affinity and
    // whether Process may succeed.
    ProbeResource(ProcessAffinity affinityValue, bool processSucceeds = true)
        : ResourceBase("probe/file.bin", ResourceKind::Json, affinityValue), succeeds(processSucceeds)
    {
    }

    // Each call is logged before the outcome is decided, so tests can compare the exact sequence
    // of stages and sizes even when processing fails. dropRaw is set on every call. With succeeds
    // true, a call with null data or size 0 fails unless the stage is Second alone, so a failed
    // read still reaches Process and is recorded.
    bool Process(const void* data, uint64_t size, bool& dropRaw, ProcessStage stages) override
    {
        dropRaw = true;
        stagesSeen.push_back(static_cast<int>(stages));
        // -1 marks a null pointer, so it stays distinct from a real zero-length buffer, which
        // records 0.
        sizesSeen.push_back(data == nullptr ? -1 : static_cast<int64_t>(size));
        // Stage Second alone works on what First built, so it needs no bytes.
        return succeeds && (stages == ProcessStage::Second || (data != nullptr && size != 0));
    }
    // Counting Unload calls lets the Reset tests tell whether processing built anything.
    void Unload() override { ++unloads; }

    // When false, every Process call fails whatever its input.
    bool succeeds;
    // One entry per Process call, in call order, holding the stage value cast to int.
    std::vector<int> stagesSeen;
    // Parallel to stagesSeen: the byte count passed, or -1 when data was null.
    std::vector<int64_t> sizesSeen;
    int unloads = 0;
};

// Hands out a malloc'd copy of the text and counts its calls.
struct TextLoader
{
    std::string text = "bytes";
    bool answer = true;
    // Optional and bumped on every call, failing ones included; it is atomic because loads may run
    // on another thread.
    std::atomic<int>* calls = nullptr;
    // Optional slot that keeps the path the resource passed in, so it can be read after Load
    // returns.
    std::string* seenPath = nullptr;

    // The call is counted and the path stored before the answer is checked, so a failing load
    // still shows up in both. On success the block comes from malloc and size is the text length;
    // for example, "bytes" gives size 5.
    bool operator()(const std::string& path, void*& data, uint64_t& size) const
    {
        if (calls)
            ++*calls;
        if (seenPath)
            *seenPath = path;
        if (!answer)
            return false;
        data = std::malloc(text.size() + 1);
        std::memcpy(data, text.data(), text.size());
        size = text.size();
        return true;
    }
};

// Wraps a TextLoader with no counter and no path slot, for tests that only care about the bytes
// and whether the read succeeds.
FileLoader Loader(std::string text = "bytes", bool answer = true)
{
    TextLoader loader;
    loader.text = std::move(text);
    loader.answer = answer;
    return loader;
}

// One row of the first-Load table. The inputs are the affinity, whether Load is told it runs on
// the loader thread, the loader's answer and the Process outcome; the rest is what Load, GetState,
// GetFlags and stagesSeen must report afterwards.
struct Road
{
    const char* what;
    ProcessAffinity affinity;
    bool onWorker;
    bool loaderAnswers;
    bool processSucceeds;
    ResourceState state;
    uint8_t flags;
    // In the table this is true exactly where the owner thread still has work (AwaitingFinish or
    // Loaded), and false where the resource ended Ready.
    bool loadResult;
    std::vector<int> stages;
};

} // namespace

TEST(ResourceBase, ConstructionHoldsIdentityAndNothingElse)
{
    ProbeResource resource(ProcessAffinity::SplitStages);
    EXPECT_EQ(resource.kind, ResourceKind::Json);
    EXPECT_EQ(resource.affinity, ProcessAffinity::SplitStages);
    EXPECT_EQ(resource.path.Decrypt(), "probe/file.bin");
    // The first 14 stored bytes, the length of "probe/file.bin", must differ from the plain path,
    // while Decrypt still returns it.
    EXPECT_NE(std::memcmp(resource.path.Bytes().data(), "probe/file.bin", 14), 0) << "path kept enciphered";
    EXPECT_EQ(resource.GetState(), ResourceState::New);
    EXPECT_EQ(resource.GetFlags(), 0);
    EXPECT_FALSE(resource.IsReady());
}

TEST(ResourceBase, FirstLoadFollowsTheStateAndFlagTable)
{
    // On the owner thread every affinity ends Ready after one Process call, with flags 6 on
    // success and 0 on failure. On the loader thread, AnyThread ends Ready with flags 2,
    // SplitStages waits in AwaitingFinish after stage 1, and OwnerThread keeps the bytes in Loaded
    // without calling Process.
    const Road roads[] = {
        {.what = "owner thread, any affinity",
         .affinity = ProcessAffinity::AnyThread,
         .onWorker = false,
         .loaderAnswers = true,
         .processSucceeds = true,
         .state = ResourceState::Ready,
         .flags = 6,
         .loadResult = false,
         .stages = {3}},
        {.what = "owner thread, owner affinity",
         .affinity = ProcessAffinity::OwnerThread,
         .onWorker = false,
         .loaderAnswers = true,
         .processSucceeds = true,
         .state = ResourceState::Ready,
         .flags = 6,
         .loadResult = false,
         .stages = {3}},
        {.what = "owner thread, split stages",
         .affinity = ProcessAffinity::SplitStages,
         .onWorker = false,
         .loaderAnswers = true,
         .processSucceeds = true,
         .state = ResourceState::Ready,
         .flags = 6,
         .loadResult = false,
         .stages = {3}},
        {.what = "loader thread, any affinity: First only",
         .affinity = ProcessAffinity::AnyThread,
         .onWorker = true,
         .loaderAnswers = true,
         .processSucceeds = true,
         .state = ResourceState::Ready,
         .flags = 2,
         .loadResult = false,
         .stages = {1}},
        {.what = "loader thread, split stages: First, then wait",
         .affinity = ProcessAffinity::SplitStages,
         .onWorker = true,
         .loaderAnswers = true,
         .processSucceeds = true,
         .state = ResourceState::AwaitingFinish,
         .flags = 2,
         .loadResult = true,
         .stages = {1}},
        {.what = "loader thread, owner affinity: bytes kept, no processing",
         .affinity = ProcessAffinity::OwnerThread,
         .onWorker = true,
         .loaderAnswers = true,
         .processSucceeds = true,
         .state = ResourceState::Loaded,
         .flags = 1,
         .loadResult = true,
         .stages = {}},
        {.what = "missing file: processing runs without bytes and fails",
         .affinity = ProcessAffinity::AnyThread,
         .onWorker = false,
         .loaderAnswers = false,
         .processSucceeds = true,
         .state = ResourceState::Ready,
         .flags = 0,
         .loadResult = false,
         .stages = {3}},
        {.what = "failed processing drops the bytes",
         .affinity = ProcessAffinity::OwnerThread,
         .onWorker = false,
         .loaderAnswers = true,
         .processSucceeds = false,
         .state = ResourceState::Ready,
         .flags = 0,
         .loadResult = false,
         .stages = {3}},
        {.what = "missing file on the loader thread, owner affinity",
         .affinity = ProcessAffinity::OwnerThread,
         .onWorker = true,
         .loaderAnswers = false,
         .processSucceeds = true,
         .state = ResourceState::Loaded,
         .flags = 0,
         .loadResult = true,
         .stages = {}},
    };
    // A fresh resource for each row, so no state carries over between rows.
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.what);
        ProbeResource resource(road.affinity, road.processSucceeds);
        EXPECT_EQ(resource.Load(Loader("bytes", road.loaderAnswers), road.onWorker), road.loadResult);
        EXPECT_EQ(resource.GetState(), road.state);
        EXPECT_EQ(resource.GetFlags(), road.flags);
        EXPECT_EQ(resource.stagesSeen, road.stages);
        // This check covers only rows where the read failed yet Process ran: the single recorded
        // size must be -1.
        if (!road.loaderAnswers && !road.stages.empty())
        {
            EXPECT_EQ(resource.sizesSeen, std::vector<int64_t>{-1}) << "no bytes reach Process";
        }
    }
}

// Whatever the loader thread left, the owner thread completes it with one read in total, either
// through FinishOnOwnerThread or through another Load with onWorker false.
TEST(ResourceBase, OwnerThreadFinishesWhatTheLoaderThreadLeft)
{
    struct Case
    {
        const char* what;
        ProcessAffinity affinity;
        bool finishWithLoad; // a later owner-thread Load instead of FinishOnOwnerThread
        std::vector<int> stages;
    };
    const Case cases[] = {
        {.what = "owner affinity, finished",
         .affinity = ProcessAffinity::OwnerThread,
         .finishWithLoad = false,
         .stages = {3}},
        {.what = "owner affinity, loaded again",
         .affinity = ProcessAffinity::OwnerThread,
         .finishWithLoad = true,
         .stages = {3}},
        {.what = "split stages, finished",
         .affinity = ProcessAffinity::SplitStages,
         .finishWithLoad = false,
         .stages = {1, 2}},
        {.what = "split stages, loaded again",
         .affinity = ProcessAffinity::SplitStages,
         .finishWithLoad = true,
         .stages = {1, 2}},
    };
    // OwnerThread affinity processes once, on the owner thread. SplitStages runs stage 1 on the
    // loader thread and stage 2 on the owner thread.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProbeResource resource(c.affinity);
        std::atomic<int> calls{0};
        TextLoader loader;
        loader.calls = &calls;
        // Both affinities leave owner-thread work behind, so this returns true.
        EXPECT_TRUE(resource.Load(loader, true));
        if (c.finishWithLoad)
            EXPECT_FALSE(resource.Load(loader, false));
        else
            resource.FinishOnOwnerThread();
        // The finishing step uses what the first Load kept instead of calling the loader again.
        EXPECT_EQ(calls.load(), 1) << "the file is read once";
        EXPECT_EQ(resource.GetState(), ResourceState::Ready);
        EXPECT_EQ(resource.GetFlags(), 6);
        EXPECT_EQ(resource.stagesSeen, c.stages);
    }
}

// Once a resource is Ready, neither an owner-thread nor a loader-thread Load reads or processes
// anything.
TEST(ResourceBase, LoadOfAReadyResourceProcessesNothing)
{
    ProbeResource resource(ProcessAffinity::OwnerThread);
    std::atomic<int> calls{0};
    TextLoader loader;
    loader.calls = &calls;
    resource.Load(loader, false);
    EXPECT_FALSE(resource.Load(loader, false));
    EXPECT_FALSE(resource.Load(loader, true)) << "a loader thread leaves a resource past New alone";
    // FinishOnOwnerThread on a Ready resource with no callbacks changes nothing: stages stay {3}
    // and flags stay 6.
    resource.FinishOnOwnerThread();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(resource.stagesSeen, std::vector<int>{3});
    EXPECT_EQ(resource.GetFlags(), 6);
}

TEST(ResourceBase, CallbacksRunOnceInOrderWhetherAddedBeforeOrAfterReady)
{
    ProbeResource resource(ProcessAffinity::OwnerThread);
    std::vector<std::string> log;
    // Each entry is the name plus the mode the callback was invoked with, plus ":not-ready" if
    // IsReady was false at that moment. No expected entry carries that suffix, so callbacks run
    // only after the state is Ready.
    auto record = [&log](const std::string& name)
    {
        return [&log, name](ResourceBase* r, CallbackMode mode)
        {
            log.push_back(name + (mode == CallbackMode::AnyThread ? ":any" : ":owner") +
                          (r->IsReady() ? "" : ":not-ready"));
        };
    };
    // False means the callback was queued, not run; the log stays empty until Load.
    EXPECT_FALSE(resource.AddCallback(record("a"), CallbackMode::OwnerThread));
    EXPECT_FALSE(resource.AddCallback(record("b"), CallbackMode::AnyThread));
    EXPECT_FALSE(resource.AddCallback(record("c"), CallbackMode::OwnerThread));
    // An empty callback is refused and leaves nothing behind: only three entries appear later, and
    // the pending count reaches 0.
    EXPECT_FALSE(resource.AddCallback(ResourceCallback{}, CallbackMode::OwnerThread))
        << "empty entry skipped";
    EXPECT_TRUE(log.empty());

    // The owner-thread Load runs the queue in the order added, mixing modes, and each callback
    // receives the mode it was registered with.
    resource.Load(Loader(), false);
    EXPECT_EQ(log, (std::vector<std::string>{"a:owner", "b:any", "c:owner"}));
    EXPECT_EQ(resource.PendingCallbackCount(), 0u);

    // True means the callback ran inline on this thread.
    EXPECT_TRUE(resource.AddCallback(record("d"), CallbackMode::AnyThread));
    EXPECT_EQ(log.back(), "d:any") << "runs at once, before AddCallback returns";

    // Neither Finish nor a repeat Load on a Ready resource reruns any callback.
    resource.FinishOnOwnerThread();
    resource.Load(Loader(), false);
    EXPECT_EQ(log.size(), 4u) << "nothing runs twice";
}

// The raw values 0, 3 and 255 cast to CallbackMode are refused both before and after Ready; they
// are never queued and never run.
TEST(ResourceBase, CallbackModesOtherThanTheTwoAreRefused)
{
    for (const uint8_t raw : {uint8_t{0}, uint8_t{3}, uint8_t{255}})
    {
        SCOPED_TRACE(static_cast<int>(raw));
        ProbeResource resource(ProcessAffinity::AnyThread);
        int runs = 0;
        auto count = [&runs](ResourceBase*, CallbackMode) { ++runs; };
        EXPECT_FALSE(resource.AddCallback(count, static_cast<CallbackMode>(raw)));
        resource.Load(Loader(), false);
        EXPECT_FALSE(resource.AddCallback(count, static_cast<CallbackMode>(raw))) << "also once ready";
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(resource.PendingCallbackCount(), 0u);
    }
}

// With AnyThread affinity the loader thread processes the resource and makes it Ready, but it runs
// only the AnyThread callback. The OwnerThread callback waits for FinishOnOwnerThread.
TEST(ResourceBase, LoaderThreadRunsOnlyAnyThreadCallbacksOfAJsonLikeResource)
{
    ProbeResource resource(ProcessAffinity::AnyThread);
    const std::thread::id owner = std::this_thread::get_id();
    std::thread::id anyRanOn;
    std::thread::id ownerRanOn;
    int anyRuns = 0;
    int ownerRuns = 0;
    resource.AddCallback([&](ResourceBase*, CallbackMode)
                         { ++ownerRuns, ownerRanOn = std::this_thread::get_id(); },
                         CallbackMode::OwnerThread);
    resource.AddCallback([&](ResourceBase*, CallbackMode)
                         { ++anyRuns, anyRanOn = std::this_thread::get_id(); },
                         CallbackMode::AnyThread);

    bool workLeft = false;
    // Load runs on a real second thread, so anyRanOn can be compared with the owner's id.
    std::thread loader([&] { workLeft = resource.Load(Loader(), true); });
    loader.join();
    EXPECT_TRUE(workLeft) << "an owner-thread callback remains";
    EXPECT_EQ(resource.GetState(), ResourceState::Ready);
    // Flags 2 with stagesSeen {1}: only stage 1 ran.
    EXPECT_EQ(resource.GetFlags(), 2);
    EXPECT_EQ(anyRuns, 1);
    EXPECT_NE(anyRanOn, owner);
    EXPECT_EQ(ownerRuns, 0);

    // Runs the remaining owner callback on this thread.
    resource.FinishOnOwnerThread();
    EXPECT_EQ(ownerRuns, 1);
    EXPECT_EQ(ownerRanOn, owner);
    EXPECT_EQ(resource.stagesSeen, std::vector<int>{1}) << "finishing does not process again";
    // A second Finish finds nothing left: the total stays at 2.
    resource.FinishOnOwnerThread();
    EXPECT_EQ(anyRuns + ownerRuns, 2);
}

// An owner-thread callback may add another callback and reset the resource while Load is still
// running its queue.
TEST(ResourceBase, CallbackMayCallBackIntoTheResource)
{
    ProbeResource resource(ProcessAffinity::AnyThread);
    int inner = 0;
    resource.AddCallback(
        [&inner](ResourceBase* r, CallbackMode)
        {
            // The lock is released before callbacks run, so this neither deadlocks nor queues.
            EXPECT_TRUE(
                r->AddCallback([&inner](ResourceBase*, CallbackMode) { ++inner; }, CallbackMode::AnyThread));
            // The state after Load returns is New, so Load does not set Ready again once its
            // callbacks have run.
            r->Reset();
        },
        CallbackMode::OwnerThread);
    resource.Load(Loader(), false);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(resource.GetState(), ResourceState::New);
}

// Reset calls Unload only when processing built something, clears the state and flags, drops held
// bytes, and keeps queued callbacks for the next load.
TEST(ResourceBase, ResetUnloadsOnlyWhatProcessingBuiltAndKeepsCallbacks)
{
    ProbeResource built(ProcessAffinity::OwnerThread);
    built.Load(Loader(), false);
    built.Reset();
    EXPECT_EQ(built.unloads, 1);
    EXPECT_EQ(built.GetState(), ResourceState::New);
    EXPECT_EQ(built.GetFlags(), 0);

    ProbeResource failed(ProcessAffinity::OwnerThread, false);
    failed.Load(Loader(), false);
    // Processing failed, so Reset has nothing to unload.
    failed.Reset();
    EXPECT_EQ(failed.unloads, 0) << "nothing was built";

    ProbeResource loaded(ProcessAffinity::OwnerThread);
    int runs = 0;
    loaded.AddCallback([&runs](ResourceBase*, CallbackMode) { ++runs; }, CallbackMode::OwnerThread);
    // A loader-thread Load with owner affinity holds the bytes (flags 1) and leaves the owner
    // callback queued.
    loaded.Load(Loader(), true);
    EXPECT_EQ(loaded.GetFlags(), 1);
    loaded.Reset();
    EXPECT_EQ(loaded.GetFlags(), 0) << "raw bytes dropped";
    EXPECT_EQ(loaded.PendingCallbackCount(), 1u);

    // The whole road again after a reset.
    std::atomic<int> calls{0};
    TextLoader loader;
    loader.calls = &calls;
    // After the reset the whole road runs again: one new read, processing, Ready with flags 6, and
    // the kept callback runs once.
    EXPECT_FALSE(loaded.Load(loader, false));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(loaded.GetState(), ResourceState::Ready);
    EXPECT_EQ(loaded.GetFlags(), 6);
    EXPECT_EQ(runs, 1);
}

// The bytes are dropped before finishing, so the owner-thread step runs Process with null data,
// recorded as -1.
TEST(ResourceBase, ReleaseRawDataDropsTheHeldBytes)
{
    ProbeResource resource(ProcessAffinity::OwnerThread);
    resource.Load(Loader(), true);
    ASSERT_EQ(resource.GetFlags(), 1);
    resource.ReleaseRawData();
    EXPECT_EQ(resource.GetFlags(), 0);
    resource.FinishOnOwnerThread();
    EXPECT_EQ(resource.sizesSeen, std::vector<int64_t>{-1});
}

// The loader receives the path as plain text, not the stored bytes.
TEST(ResourceBase, LoaderSeesTheDecipheredPath)
{
    ProbeResource resource(ProcessAffinity::AnyThread);
    std::string seen;
    TextLoader loader;
    loader.seenPath = &seen;
    resource.Load(loader, false);
    EXPECT_EQ(seen, "probe/file.bin");
}

// While one Load is inside the loader, a second Load waits instead of reading. Afterwards, the
// waiting owner-thread call does the owner-affinity processing.
TEST(ResourceBase, SecondLoaderWaitsAndNeverReadsTheFile)
{
    ProbeResource resource(ProcessAffinity::OwnerThread);
    std::atomic<bool> inLoader{false};
    std::atomic<bool> release{false};
    std::atomic<int> calls{0};
    // Counts the call, signals that it has started, then spins until released, which holds the
    // first Load inside the loader.
    FileLoader slow = [&](const std::string&, void*& data, uint64_t& size)
    {
        ++calls;
        inLoader = true;
        while (!release)
            std::this_thread::yield();
        data = std::malloc(1);
        size = 1;
        return true;
    };
    std::thread worker([&] { resource.Load(slow, true); });
    // Wait until the first Load is inside the loader, so the second call has to contend with it.
    while (!inLoader)
        std::this_thread::yield();

    bool ownerResult = true;
    std::thread owner([&] { ownerResult = resource.Load(slow, false); });
    // Give the second caller time to reach the guard; the outcome is the same either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
    worker.join();
    owner.join();

    // One read in total, and the owner call returns false because it left nothing undone.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(ownerResult);
    EXPECT_EQ(resource.GetState(), ResourceState::Ready) << "the waiting owner thread finished it";
    EXPECT_EQ(resource.GetFlags(), 6);
}

TEST(ResourceBase, ALoaderThatThrowsLeavesTheResourceLoadable)
{
    ProbeResource resource(ProcessAffinity::AnyThread);
    FileLoader throwing = [](const std::string&, void*&, uint64_t&) -> bool
    { throw std::runtime_error("disk"); };
    // The loader's exception reaches the caller of Load unchanged, and the resource falls back to
    // New.
    EXPECT_THROW(resource.Load(throwing, false), std::runtime_error);
    EXPECT_EQ(resource.GetState(), ResourceState::New);
    EXPECT_FALSE(resource.Load(Loader(), false)) << "guard and lock were released";
    EXPECT_EQ(resource.GetState(), ResourceState::Ready);
}
