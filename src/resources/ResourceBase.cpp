/*
 * Drives one resource from New through Loaded and AwaitingFinish to Ready. Load takes an atomic
 * guard so only one thread reads the file, and later callers wait on that guard. Under the
 * exclusive lock the bytes go into rawData and are handed to the virtual Process for the stages
 * this thread may run; then the state moves on. Matching callbacks are moved out of the queue
 * under the lock and run only after it is released, so a callback may call AddCallback or IsReady
 * without blocking on the lock. Reset undoes it all through Unload.
 */
#include "resources/ResourceBase.h"

#include <mutex>
#include <utility>
#include <xxhash.h>

namespace
{

// Releases a taken load guard on every way out of a load and wakes whoever waits on it.
class LoadGuardRelease
{
public:
    explicit LoadGuardRelease(std::atomic<uint32_t>& guard) : guard_(guard) {}
    LoadGuardRelease(const LoadGuardRelease&) = delete;
    LoadGuardRelease& operator=(const LoadGuardRelease&) = delete;
    ~LoadGuardRelease()
    {
        // Storing 0 before notify_all matters: a waiter in wait(1) only returns once it sees a
        // value other than 1.
        guard_.store(0);
        guard_.notify_all();
    }

private:
    std::atomic<uint32_t>& guard_;
};

// A deciphered path that is wiped when it goes.
struct WipedText
{
    std::string text;
    ~WipedText()
    {
        if (!text.empty())
            SecureWipe(text.data(), text.size());
    }
};

} // namespace

ResourceBase::ResourceBase(const std::string& pathText, ResourceKind resourceKind,
                           ProcessAffinity processAffinity)
    : kind(resourceKind), affinity(processAffinity), path(pathText),
      pathHash(XXH3_64bits_withSeed(pathText.data(), pathText.size(), 0))
{
}

ResourceBase::~ResourceBase() = default;

bool ResourceBase::Process(const void*, uint64_t, bool&, ProcessStage)
{
    return true;
}

void ResourceBase::Unload() {}

bool ResourceBase::Load(const FileLoader& loader, bool onWorker)
{
    // exchange returns the old value: 0 means this thread took the guard and does the load, 1
    // means another load is running.
    const uint32_t previous = loadGuard.exchange(1);
    if (previous != 0)
    {
        // Another thread is loading: wait for it, never read the file twice.
        loadGuard.wait(previous);
        // After the other load ends, a loader-thread caller stops here. An owner-thread caller
        // finishes the stages and callbacks itself, unless the kind is AnyThread.
        if (!onWorker && affinity != ProcessAffinity::AnyThread)
            FinishOnOwnerThread();
        return false;
    }

    std::vector<PendingCallback> taken;
    bool remaining = false;
    {
        LoadGuardRelease release(loadGuard); // runs after the lock below is released
        std::unique_lock exclusive(lock);

        if (state == ResourceState::New)
        {
            void* data = nullptr;
            uint64_t size = 0;
            bool loaded = false;
            {
                // A loader that is empty counts as a failed read.
                WipedText text{path.Decrypt()};
                loaded = loader && loader(text.text, data, size);
            }
            // The state becomes Loaded even when nothing was read, so Process still runs with null
            // and 0 and decides the outcome.
            state = ResourceState::Loaded;
            if (loaded)
            {
                // owned frees the buffer if make_shared throws; it lets go only after RawData has
                // taken it.
                std::unique_ptr<void, decltype(&std::free)> owned(data, &std::free);
                rawData = std::make_shared<RawData>(owned.get(), size);
                owned.release();
                flags |= ResourceFlag::RawHeld;
            }
            // For an OwnerThread kind on a loader thread this runs nothing, leaving the state
            // Loaded for the owner thread.
            ProcessLoaded(onWorker);
        }
        else if (onWorker)
        {
            // A loader thread never touches a resource past New.
            return false;
        }
        else if (state == ResourceState::Loaded)
        {
            RunProcessing(ProcessStage::First | ProcessStage::Second, ResourceState::Ready);
        }
        else if (state == ResourceState::AwaitingFinish)
        {
            RunProcessing(ProcessStage::Second, ResourceState::Ready);
        }

        if (state == ResourceState::Ready)
        {
            // Mask 1 takes only AnyThread callbacks and mask 3 takes both modes, so a loader
            // thread leaves OwnerThread callbacks queued.
            TakeCallbacks(onWorker ? 1 : 3, taken);
            remaining = !callbacks.empty();
        }
    }
    RunCallbacks(taken);
    // True makes the loader thread pass the resource to the owner thread. Example: an image
    // (OwnerThread) always gives true on the worker, while a JSON (AnyThread) gives true only when
    // OwnerThread callbacks remain.
    return (onWorker && affinity != ProcessAffinity::AnyThread) || remaining;
}

bool ResourceBase::ProcessLoaded(bool onWorker)
{
    ProcessStage stages = ProcessStage::None;
    if (state == ResourceState::Loaded)
    {
        if (onWorker && affinity == ProcessAffinity::OwnerThread)
            return false;
        // SplitStages on a worker runs First and then waits in AwaitingFinish; the owner thread
        // runs both stages at once.
        stages = onWorker ? ProcessStage::First : ProcessStage::Both;
    }
    else if (state == ResourceState::AwaitingFinish && !onWorker)
    {
        stages = ProcessStage::Second;
    }
    else
    {
        return false;
    }
    // Example: SplitStages on a worker goes to AwaitingFinish; AnyThread on any thread, or
    // anything on the owner thread, goes to Ready.
    const bool finishes = affinity == ProcessAffinity::AnyThread || !onWorker;
    RunProcessing(stages, finishes ? ResourceState::Ready : ResourceState::AwaitingFinish);
    return true;
}

void ResourceBase::FinishOnOwnerThread()
{
    std::vector<PendingCallback> taken;
    {
        std::unique_lock exclusive(lock);
        if (state == ResourceState::Loaded)
            RunProcessing(ProcessStage::Both, ResourceState::Ready);
        else if (state == ResourceState::AwaitingFinish)
            RunProcessing(ProcessStage::Second, ResourceState::Ready);
        if (state == ResourceState::Ready)
            TakeCallbacks(3, taken);
    }
    RunCallbacks(taken);
}

bool ResourceBase::AddCallback(const ResourceCallback& callback, CallbackMode mode)
{
    if (mode != CallbackMode::AnyThread && mode != CallbackMode::OwnerThread)
        return false;
    bool ready = false;
    {
        std::shared_lock shared(lock);
        ready = state == ResourceState::Ready;
    }
    if (!ready)
    {
        std::unique_lock exclusive(lock);
        // The state is checked again under the exclusive lock, because it may have reached Ready
        // between the two locks and a callback queued then would never be taken.
        if (state != ResourceState::Ready)
        {
            callbacks.push_back(PendingCallback{callback, mode});
            return false;
        }
    }
    if (callback)
        callback(this, mode);
    return true;
}

bool ResourceBase::IsReady() const
{
    std::shared_lock shared(lock);
    return state == ResourceState::Ready;
}

void ResourceBase::Reset()
{
    std::unique_lock exclusive(lock);
    ResetLocked();
}

void ResourceBase::ResetLocked()
{
    if (rawData)
    {
        rawData.reset();
        flags &= static_cast<uint8_t>(~ResourceFlag::RawHeld);
    }
    // Unload runs only when some stage succeeded. Pending callbacks are not touched.
    if ((flags & (ResourceFlag::FirstDone | ResourceFlag::SecondDone)) != 0)
    {
        Unload();
        flags &= static_cast<uint8_t>(~(ResourceFlag::FirstDone | ResourceFlag::SecondDone));
    }
    state = ResourceState::New;
}

void ResourceBase::ReleaseRawData()
{
    if (rawData)
    {
        rawData.reset();
        flags &= static_cast<uint8_t>(~ResourceFlag::RawHeld);
    }
}

ResourceState ResourceBase::GetState() const
{
    std::shared_lock shared(lock);
    return state;
}

uint8_t ResourceBase::GetFlags() const
{
    std::shared_lock shared(lock);
    return flags;
}

std::size_t ResourceBase::PendingCallbackCount() const
{
    std::shared_lock shared(lock);
    return callbacks.size();
}

void ResourceBase::RunProcessing(ProcessStage stages, ResourceState next)
{
    bool dropRaw = false;
    const void* data = rawData ? rawData->data : nullptr;
    const uint64_t size = rawData ? rawData->size : 0;
    if (Process(data, size, dropRaw, stages))
    {
        if (HasStage(stages, ProcessStage::Second))
            flags |= ResourceFlag::SecondDone;
        if (HasStage(stages, ProcessStage::First))
            flags |= ResourceFlag::FirstDone;
    }
    // The state advances even when Process fails, so a failed resource still reaches Ready and its
    // callbacks run; only FirstDone and SecondDone record success.
    state = next;
    if (dropRaw && rawData)
    {
        rawData.reset();
        flags &= static_cast<uint8_t>(~ResourceFlag::RawHeld);
    }
}

void ResourceBase::TakeCallbacks(uint8_t mask, std::vector<PendingCallback>& out)
{
    // A stable in-place split in which kept callbacks slide forward in order. Example: modes
    // [1,2,1] with mask 1 give out the first and third, and callbacks keeps the second.
    auto keep = callbacks.begin();
    for (auto it = callbacks.begin(); it != callbacks.end(); ++it)
    {
        if ((static_cast<uint8_t>(it->mode) & mask) != 0)
            out.push_back(std::move(*it));
        else
        {
            if (keep != it)
                *keep = std::move(*it);
            ++keep;
        }
    }
    callbacks.erase(keep, callbacks.end());
}

void ResourceBase::RunCallbacks(std::vector<PendingCallback>& taken)
{
    // Empty callbacks are skipped.
    for (PendingCallback& pending : taken)
        if (pending.callback)
            pending.callback(this, pending.mode);
}
