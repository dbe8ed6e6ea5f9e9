#pragma once

// The small vocabulary every resource request and every resource kind shares.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

// How a request is loaded. Only Sync (1) loads on the calling thread; every other value asks for
// the loader thread (when there is one).
enum class LoadMode : uint8_t
{
    Async = 0,
    Sync = 1,
};

// Where a completion callback may run. Values other than these two are refused.
enum class CallbackMode : uint8_t
{
    AnyThread = 1,
    OwnerThread = 2,
};

enum class ResourceKind : uint8_t
{
    Image = 1,
    Json = 2,
};

// Which thread may process the bytes once they are read.
enum class ProcessAffinity : uint8_t
{
    AnyThread = 0,   // whichever thread read them, the loader thread included
    SplitStages = 1, // First on the loader thread, Second on the owner thread
    OwnerThread = 2, // all of it on the owner thread (textures)
};

enum class ResourceState : uint8_t
{
    New = 0,
    Loaded = 1,
    AwaitingFinish = 2,
    Ready = 3,
};

// A bit set of processing stages.
enum class ProcessStage : uint8_t
{
    None = 0,
    First = 1,
    Second = 2,
    Both = 3,
};

constexpr ProcessStage operator|(ProcessStage a, ProcessStage b)
{
    return static_cast<ProcessStage>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}

constexpr bool HasStage(ProcessStage set, ProcessStage stage)
{
    return (static_cast<uint8_t>(set) & static_cast<uint8_t>(stage)) != 0;
}

// Bits of ResourceBase::flags.
namespace ResourceFlag
{
inline constexpr uint8_t RawHeld = 1;    // rawData holds bytes
inline constexpr uint8_t FirstDone = 2;  // a Process call including stage First succeeded
inline constexpr uint8_t SecondDone = 4; // a Process call including stage Second succeeded
} // namespace ResourceFlag

// The bytes of one file as the loader returned them; the buffer comes from malloc.
struct RawData
{
    void* data = nullptr;
    uint64_t size = 0;

    RawData(void* bytes, uint64_t byteCount) noexcept : data(bytes), size(byteCount) {}
    RawData(const RawData&) = delete;
    RawData& operator=(const RawData&) = delete;
    ~RawData() { std::free(data); }
};

class ResourceBase;

// (path, out buffer, out size) -> true when a malloc'd buffer of that size was stored.
using FileLoader = std::function<bool(const std::string& path, void*& data, uint64_t& size)>;

// Receives the resource and the mode the callback was added under.
using ResourceCallback = std::function<void(ResourceBase* resource, CallbackMode mode)>;

struct PendingCallback
{
    ResourceCallback callback;
    CallbackMode mode;
};
