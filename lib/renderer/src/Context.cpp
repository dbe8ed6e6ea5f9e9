// init, shutdown, frame and the process-wide state.
#include "Context.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "TextureFormatInfo.h"

namespace renderer::detail {
namespace {

Context* g_context = nullptr;

// Resets caps and fills the limits shared by every back-end from the table sizes in Context.h. The
// transient pool sizes and minResourceCbSize are copied from init.limits, so they match the pools
// init allocates. Each back-end's own init runs after this and fills in the rest.
void fillCommonCaps(const bgfx::Init& init, bgfx::Caps& caps) {
  caps = bgfx::Caps{};
  caps.vendorId = init.vendorId;
  caps.deviceId = init.deviceId;
  caps.numGPUs = 1;
  auto& l = caps.limits;
  l.maxDrawCalls = kMaxDrawCalls;
  l.maxBlits = 0;
  l.maxTextureSize = 16384;
  l.maxTextureLayers = 1;
  l.maxViews = kMaxViews;
  l.maxFrameBuffers = 0;
  l.maxFBAttachments = 1;
  l.maxPrograms = kMaxPrograms;
  l.maxShaders = kMaxShaders;
  l.maxTextures = kMaxTextures;
  l.maxTextureSamplers = kMaxStages;
  l.maxComputeBindings = 0;
  l.maxVertexLayouts = kMaxVertexLayouts;
  l.maxVertexStreams = kMaxStreams;
  l.maxIndexBuffers = 0;
  l.maxVertexBuffers = 0;
  l.maxDynamicIndexBuffers = 0;
  l.maxDynamicVertexBuffers = 0;
  l.maxUniforms = kMaxUniforms;
  l.maxOcclusionQueries = 0;
  l.maxEncoders = 1;  // single-threaded
  l.minResourceCbSize = init.limits.minResourceCbSize;
  l.transientVbSize = init.limits.transientVbSize;
  l.transientIbSize = init.limits.transientIbSize;
}

// The back-ends to try, best first. The no-op back-end always starts.
std::vector<bgfx::RendererType::Enum> candidates(const bgfx::Init& init) {
  using RT = bgfx::RendererType;
  // An explicit Noop request skips OpenGL. Any other type, Count included, tries OpenGL first and
  // falls back to Noop.
  if (init.type == RT::Noop) return {RT::Noop};
  return {RT::OpenGL, RT::Noop};
}

// createGlBackend can return nullptr; init then moves on to the next candidate.
Backend* makeBackend(bgfx::RendererType::Enum type) {
  return type == bgfx::RendererType::OpenGL ? createGlBackend() : createNoopBackend();
}

}  // namespace

Context* context() {
  return g_context;
}
void setContext(Context* ctx) {
  g_context = ctx;
}

}  // namespace renderer::detail

namespace bgfx {

using namespace renderer::detail;

// ---- Defaults ----------------------------------------------------------------------------------

PlatformData::PlatformData()
    : ndt(nullptr),
      nwh(nullptr),
      context(nullptr),
      backBuffer(nullptr),
      backBufferDS(nullptr),
      type(NativeWindowHandleType::Default) {}

Resolution::Resolution()
    : format(TextureFormat::RGBA8),
      width(1280),
      height(720),
      reset(BGFX_RESET_NONE),
      numBackBuffers(2),
      maxFrameLatency(0),
      debugTextScale(0) {}

// The limits are maxEncoders 8, minResourceCbSize 64 KiB, transientVbSize 6 MiB and
// transientIbSize 2 MiB. capabilities UINT64_MAX keeps every bit a back-end reports when init
// masks caps.supported with it.
Init::Init()
    : type(RendererType::Count),
      vendorId(BGFX_PCI_ID_NONE),
      deviceId(0),
      capabilities(UINT64_MAX),
      debug(false),
      profile(false),
      platformData(),
      resolution(),
      limits{8, 64u << 10, 6u << 20, 2u << 20},
      callback(nullptr),
      allocator(nullptr) {}

CallbackI::~CallbackI() = default;

// Prints to stderr, then aborts for every code except DebugCheck, which returns to the caller.
void CallbackI::fatal(const char* filePath, uint16_t line, Fatal::Enum code, const char* str) {
  std::fprintf(stderr, "%s(%u): renderer fatal error %d: %s\n", filePath ? filePath : "?", line, int(code),
               str ? str : "");
  if (code != Fatal::DebugCheck) std::abort();
}

void CallbackI::screenShot(const char*, uint32_t, uint32_t, uint32_t, const void*, uint32_t, bool) {}

// ---- Init and shutdown -------------------------------------------------------------------------

bool init(const Init& initArgs) {
  // A second init while a context is live fails and leaves the first context untouched.
  if (context() != nullptr) return false;
  auto ctx = std::make_unique<Context>();
  ctx->init = initArgs;
  Resolution& res = ctx->init.resolution;
  // The stored copy is adjusted: numBackBuffers is clamped to 2..4 and maxFrameLatency is capped
  // at 3. Back-ends see these adjusted values.
  res.numBackBuffers = std::clamp<uint8_t>(res.numBackBuffers, 2, 4);
  res.maxFrameLatency = std::min<uint8_t>(res.maxFrameLatency, 3);

  // Each candidate starts from fresh caps. If a back-end's init fails, unique_ptr destroys it and
  // the next candidate is tried, so a failing OpenGL init ends with Noop.
  for (RendererType::Enum type : candidates(ctx->init)) {
    std::unique_ptr<Backend> backend(makeBackend(type));
    if (!backend) continue;
    Caps caps;
    fillCommonCaps(ctx->init, caps);
    if (!backend->init(ctx->init, caps)) continue;
    caps.rendererType = backend->type();
    caps.supported &= ctx->init.capabilities;
    ctx->caps = caps;
    ctx->backend = std::move(backend);
    break;
  }
  // Reached only when no candidate produced a started back-end; ctx is freed by its unique_ptr.
  if (!ctx->backend) return false;

  // Both pools are sized in bytes, and the offsets into them start at zero.
  ctx->vertexPool.assign(ctx->init.limits.transientVbSize, 0);
  ctx->indexPool.assign(ctx->init.limits.transientIbSize, 0);
  // ViewState leaves its matrices uninitialised, so every view gets identity view and projection
  // matrices here.
  for (ViewState& v : ctx->views) {
    identity(v.view);
    identity(v.proj);
  }
  // Stats hold 16-bit sizes, so a width above 65535 is stored as 65535.
  ctx->stats.width = static_cast<uint16_t>(std::min<uint32_t>(res.width, UINT16_MAX));
  ctx->stats.height = static_cast<uint16_t>(std::min<uint32_t>(res.height, UINT16_MAX));
  setActiveLayoutRenderer(ctx->backend->type());
  // The context becomes reachable only now, fully built.
  setContext(ctx.release());
  return true;
}

void shutdown() {
  Context* ctx = context();
  if (ctx == nullptr) return;
  // Resources are destroyed while the back-end is still up. Pending memory blocks go next, then
  // the back-end itself. The context pointer is cleared before the delete, so later calls find no
  // context.
  destroyAllResources(*ctx);
  for (const Memory* mem : ctx->releaseAfterFrame) releaseMemory(mem);
  ctx->releaseAfterFrame.clear();
  ctx->backend->shutdown();
  setActiveLayoutRenderer(RendererType::Noop);
  setContext(nullptr);
  delete ctx;
}

RendererType::Enum getRendererType() {
  const Context* ctx = context();
  return ctx ? ctx->backend->type() : RendererType::Noop;
}

const Caps* getCaps() {
  const Context* ctx = context();
  return ctx ? &ctx->caps : nullptr;
}

const Stats* getStats() {
  Context* ctx = context();
  if (ctx == nullptr) return nullptr;
  ctx->stats.numPrograms = ctx->programHandles.count();
  ctx->stats.numShaders = ctx->shaderHandles.count();
  ctx->stats.numTextures = ctx->textureHandles.count();
  ctx->stats.numUniforms = ctx->uniformHandles.count();
  return &ctx->stats;
}

const char* getRendererName(RendererType::Enum type) {
  static const char* const kNames[] = {"Noop",   "AGC",    "Direct3D 9", "Direct3D 11", "Direct3D 12",
                                       "GNM",    "Metal",  "NVN",        "OpenGL ES",   "OpenGL",
                                       "Vulkan", "WebGPU", "Unknown"};
  // Values outside 0..Count, such as a negative type, map to "Unknown", the entry at index Count.
  return (type >= 0 && type <= RendererType::Count) ? kNames[type] : kNames[RendererType::Count];
}

void requestScreenShot(FrameBufferHandle handle, const char* filePath) {
  Context* ctx = context();
  // A valid frame-buffer handle is ignored, since only the back buffer is captured. A null path
  // becomes empty, and a second request before frame() replaces the path.
  if (ctx == nullptr || isValid(handle)) return;  // only the back buffer
  ctx->screenShotRequested = true;
  ctx->screenShotPath = filePath ? filePath : "";
}

// ---- Frame -------------------------------------------------------------------------------------

uint32_t frame(bool) {
  Context* ctx = context();
  if (ctx == nullptr) return 0;

  // Views render in ascending id; within a view the mode decides. The sort is stable, so equal
  // keys keep submission order.
  for (DrawItem& item : ctx->items) {
    // How each view mode builds the key. Sequential uses submission order. DepthAscending puts
    // depth in the top 32 bits, then the blended bit, then the program; for example, depth 5,
    // opaque, program 3 gives (5<<32)|(3<<15). DepthDescending inverts depth, so UINT32_MAX sorts
    // first. Default puts opaque before blended, then sorts by program, then by depth. Touches,
    // with program UINT16_MAX, sort after real programs that share their other key bits.
    const ViewState& v = ctx->views[item.view];
    const uint64_t blended = (item.state & BGFX_STATE_BLEND_MASK) != 0 ? 1 : 0;
    const uint64_t program = item.program;
    switch (v.mode) {
      case ViewMode::Sequential: item.sortKey = item.sequence; break;
      case ViewMode::DepthAscending:
        item.sortKey = (uint64_t(item.depth) << 32) | (blended << 31) | (program << 15);
        break;
      case ViewMode::DepthDescending:
        item.sortKey = (uint64_t(UINT32_MAX - item.depth) << 32) | (blended << 31) | (program << 15);
        break;
      default: item.sortKey = (blended << 63) | (program << 47) | (uint64_t(item.depth) << 15); break;
    }
  }
  std::stable_sort(ctx->items.begin(), ctx->items.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.view != b.view ? a.view < b.view : a.sortKey < b.sortKey;
  });

  // RenderFrame only borrows pointers into the context. They stay valid until items is cleared and
  // the offsets are reset below.
  RenderFrame rf{};
  rf.views = ctx->views;
  rf.items = ctx->items.data();
  rf.numItems = static_cast<uint32_t>(ctx->items.size());
  rf.layouts = ctx->layouts.data();
  rf.vertexData = ctx->vertexPool.data();
  // These are only the bytes handed out this frame, not the whole pool.
  rf.vertexBytes = ctx->vertexOffset;
  rf.indexData = ctx->indexPool.data();
  rf.indexBytes = ctx->indexOffset;
  rf.screenShot = ctx->screenShotRequested;

  // A frame with nothing submitted, not even a touch, leaves the window as it is: nothing is
  // uploaded, drawn or presented.
  const bool presented = rf.numItems != 0 || rf.screenShot;
  ScreenShot shot;
  if (presented) ctx->backend->render(rf, rf.screenShot ? &shot : nullptr);
  // The request is cleared even when the back-end leaves shot empty. The callback runs only when
  // there are pixels and a callback is set. The pitch is width * 4 because shot rows are tightly
  // packed RGBA8.
  if (rf.screenShot) {
    ctx->screenShotRequested = false;
    if (!shot.rgba.empty() && ctx->init.callback != nullptr)
      ctx->init.callback->screenShot(ctx->screenShotPath.c_str(), shot.width, shot.height, shot.width * 4,
                                     shot.rgba.data(), static_cast<uint32_t>(shot.rgba.size()), false);
  }

  // A touch is not counted as a draw, but its view is counted. Items are sorted by view, so
  // counting changes of view counts distinct views.
  uint32_t numDraw = 0;
  uint32_t numViews = 0;
  int lastView = -1;
  for (const DrawItem& item : ctx->items) {
    if (item.program != UINT16_MAX) ++numDraw;
    if (item.view != lastView) {
      ++numViews;
      lastView = item.view;
    }
  }
  ctx->stats.numDraw = numDraw;
  ctx->stats.numViews = numViews;
  ctx->stats.transientVbUsed = ctx->vertexOffset;
  ctx->stats.transientIbUsed = ctx->indexOffset;
  // The record sees the sorted items and the pool contents before they are cleared below.
  if (frameRecordingEnabled()) recordFrame(*ctx, rf, presented);

  // The frame has rendered: resources destroyed during it go now, memory handed over is released,
  // and freed handles become reusable.
  runDeferredDestroys(*ctx);
  // Swapping into a local empties releaseAfterFrame before any release runs.
  std::vector<const Memory*> releases;
  releases.swap(ctx->releaseAfterFrame);
  for (const Memory* mem : releases) releaseMemory(mem);
  ctx->textureHandles.endFrame();
  ctx->shaderHandles.endFrame();
  ctx->programHandles.endFrame();
  ctx->uniformHandles.endFrame();

  // Only per-frame state is reset: items, pool offsets and the per-view sequence counters. The
  // draw being set up and all view settings carry over to the next frame.
  ctx->items.clear();
  ctx->vertexOffset = 0;
  ctx->indexOffset = 0;
  std::fill(std::begin(ctx->viewSequence), std::end(ctx->viewSequence), 0u);
  // frameNumber starts at 0, so the first frame() returns 1.
  return ++ctx->frameNumber;
}

}  // namespace bgfx
