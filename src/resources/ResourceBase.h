#pragma once

// What every resource kind shares: identity, the raw bytes between reading and processing, the
// load/process state machine and the callbacks waiting for it to end.

#include "core/StringCipher.h"
#include "resources/ResourceTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

class ResourceBase : public std::enable_shared_from_this<ResourceBase>
{
public:
    ResourceBase(const std::string& path, ResourceKind kind, ProcessAffinity affinity);
    virtual ~ResourceBase();

    ResourceBase(const ResourceBase&) = delete;
    ResourceBase& operator=(const ResourceBase&) = delete;

    // Builds the kind's object from the bytes (null and 0 when none were read). Sets dropRaw when
    // the bytes are no longer needed. The base version does nothing and succeeds.
    virtual bool Process(const void* data, uint64_t size, bool& dropRaw, ProcessStage stages);
    // Releases what Process built. The base version does nothing.
    virtual void Unload();

    // Reads and processes as far as this thread may. onWorker tells whether the caller is the
    // loader thread. Returns true when the owner thread still has work here.
    bool Load(const FileLoader& loader, bool onWorker);
    // The owner thread's part: remaining processing, then every pending callback.
    void FinishOnOwnerThread();
    // Runs the callback at once (returning true) when the resource is ready, else queues it.
    // A mode other than AnyThread or OwnerThread is refused and the callback dropped.
    bool AddCallback(const ResourceCallback& callback, CallbackMode mode);
    bool IsReady() const;
    // Back to New: bytes dropped, the built object unloaded. Pending callbacks stay.
    void Reset();
    // Drops the raw bytes without locking; only for a thread that has the resource to itself.
    void ReleaseRawData();

    // Snapshots under the shared lock, for observers on any thread.
    ResourceState GetState() const;
    uint8_t GetFlags() const;
    std::size_t PendingCallbackCount() const;

    const ResourceKind kind;
    const ProcessAffinity affinity;
    const ScrambledString path;
    const uint64_t pathHash;

protected:
    // Runs processing if this thread may; returns true when it ran. Caller holds lock exclusively.
    bool ProcessLoaded(bool onWorker);

    // The guard of the kind's object; taken exclusively around every change of it.
    mutable std::shared_mutex lock;

private:
    // Calls Process for the stages and records the outcome; lock held exclusively.
    void RunProcessing(ProcessStage stages, ResourceState next);
    // Moves every callback whose mode shares a bit with mask into out; lock held exclusively.
    void TakeCallbacks(uint8_t mask, std::vector<PendingCallback>& out);
    // Reset's steps for a caller that already holds lock exclusively.
    void ResetLocked();
    void RunCallbacks(std::vector<PendingCallback>& taken);

    std::shared_ptr<RawData> rawData;
    uint8_t flags = 0;
    ResourceState state = ResourceState::New;
    std::vector<PendingCallback> callbacks;
    std::atomic<uint32_t> loadGuard{0};
};
