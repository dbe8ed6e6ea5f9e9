// Views, transient buffers and the draw being set up, up to submit.
#include <algorithm>
#include <cstring>

#include "Context.h"

namespace renderer::detail {

// i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal of a 4x4 matrix, whichever of row or
// column order is used.
void identity(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void resetDrawState(DrawItem& draw) {
  draw = DrawItem{};
}

// Returns the index of an existing entry when hash, stride, offsets and attributes all match, so
// allocating the same layout every frame does not grow the table. A new layout is appended.
// UINT16_MAX is returned once the table holds kMaxVertexLayouts distinct layouts.
uint16_t registerLayout(Context& ctx, const bgfx::VertexLayout& layout) {
  for (size_t i = 0; i < ctx.layouts.size(); ++i) {
    const bgfx::VertexLayout& l = ctx.layouts[i];
    if (l.m_hash == layout.m_hash && l.m_stride == layout.m_stride &&
        std::memcmp(l.m_offset, layout.m_offset, sizeof(l.m_offset)) == 0 &&
        std::memcmp(l.m_attributes, layout.m_attributes, sizeof(l.m_attributes)) == 0)
      return static_cast<uint16_t>(i);
  }
  if (ctx.layouts.size() >= kMaxVertexLayouts) return UINT16_MAX;
  ctx.layouts.push_back(layout);
  return static_cast<uint16_t>(ctx.layouts.size() - 1);
}

namespace {

// Elements of `elementSize` bytes that fit after `offset` (rounded up to the element size).
uint32_t available(uint32_t poolSize, uint32_t offset, uint32_t elementSize, uint32_t num, uint32_t* alignedOut) {
  // Rounds offset up to a multiple of elementSize, so the returned start is a whole number of
  // elements. For example, offset 10 with element size 12 rounds to 12; a 100-byte pool then holds
  // (100-12)/12 = 7 elements, so asking for 9 gives 7. alignedOut is clamped to poolSize and
  // written before the full-pool return, so callers still get a start position when the count is
  // 0.
  if (elementSize == 0 || num == 0) return 0;
  const uint64_t aligned = (uint64_t(offset) + elementSize - 1) / elementSize * elementSize;
  if (alignedOut) *alignedOut = aligned > poolSize ? poolSize : static_cast<uint32_t>(aligned);
  if (aligned >= poolSize) return 0;
  return std::min<uint32_t>(num, static_cast<uint32_t>((poolSize - aligned) / elementSize));
}

bool validView(bgfx::ViewId id) {
  return id < kMaxViews;
}

}  // namespace
}  // namespace renderer::detail

namespace bgfx {

using namespace renderer::detail;

// ---- Transient buffers -------------------------------------------------------------------------

uint32_t getAvailTransientVertexBuffer(uint32_t num, const VertexLayout& layout) {
  // A query only: vertexOffset does not move, and the result may be less than num.
  const Context* ctx = context();
  if (ctx == nullptr) return 0;
  return available(static_cast<uint32_t>(ctx->vertexPool.size()), ctx->vertexOffset, layout.m_stride, num, nullptr);
}

uint32_t getAvailTransientIndexBuffer(uint32_t num, bool index32) {
  const Context* ctx = context();
  if (ctx == nullptr) return 0;
  return available(static_cast<uint32_t>(ctx->indexPool.size()), ctx->indexOffset, index32 ? 4 : 2, num, nullptr);
}

void allocTransientVertexBuffer(TransientVertexBuffer* tvb, uint32_t num, const VertexLayout& layout) {
  if (tvb == nullptr) return;
  Context* ctx = context();
  *tvb = TransientVertexBuffer{nullptr, 0, 0, layout.m_stride, BGFX_INVALID_HANDLE, BGFX_INVALID_HANDLE};
  // tvb was reset just above, so this early return leaves null data and size 0 but keeps the
  // stride.
  if (ctx == nullptr || layout.m_stride == 0) return;
  uint32_t aligned = 0;
  const uint32_t count =
      available(static_cast<uint32_t>(ctx->vertexPool.size()), ctx->vertexOffset, layout.m_stride, num, &aligned);
  // A short pool gives fewer vertices than asked, and size counts only those. With a count of 0,
  // data points at the end of the pool.
  tvb->data = ctx->vertexPool.data() + aligned;
  tvb->size = count * layout.m_stride;
  // startVertex is counted in this stride, which is why available rounds the offset to a multiple
  // of it.
  tvb->startVertex = aligned / layout.m_stride;
  tvb->handle.idx = 0;  // the frame's one transient vertex buffer
  // This can be UINT16_MAX when the layout table is full; submit then rejects draws that use this
  // buffer.
  tvb->layoutHandle.idx = registerLayout(*ctx, layout);
  // The offset advances to the aligned end of what was handed out; with a count of 0 it still
  // moves to the aligned position.
  ctx->vertexOffset = aligned + tvb->size;
}

void allocTransientIndexBuffer(TransientIndexBuffer* tib, uint32_t num, bool index32) {
  if (tib == nullptr) return;
  Context* ctx = context();
  *tib = TransientIndexBuffer{nullptr, 0, 0, BGFX_INVALID_HANDLE, !index32};
  if (ctx == nullptr) return;
  const uint32_t elementSize = index32 ? 4 : 2;
  uint32_t aligned = 0;
  const uint32_t count =
      available(static_cast<uint32_t>(ctx->indexPool.size()), ctx->indexOffset, elementSize, num, &aligned);
  tib->data = ctx->indexPool.data() + aligned;
  tib->size = count * elementSize;
  tib->startIndex = aligned / elementSize;
  tib->handle.idx = 0;
  ctx->indexOffset = aligned + tib->size;
}

bool allocTransientBuffers(TransientVertexBuffer* tvb, const VertexLayout& layout, uint32_t numVertices,
                           TransientIndexBuffer* tib, uint32_t numIndices, bool index32) {
  // All or nothing: both pools are checked first, so neither offset moves when either pool falls
  // short or a count is zero.
  if (getAvailTransientVertexBuffer(numVertices, layout) != numVertices ||
      getAvailTransientIndexBuffer(numIndices, index32) != numIndices || numVertices == 0 || numIndices == 0)
    return false;
  allocTransientVertexBuffer(tvb, numVertices, layout);
  allocTransientIndexBuffer(tib, numIndices, index32);
  return true;
}

// ---- Views -------------------------------------------------------------------------------------

void resetView(ViewId id) {
  // Back to the defaults: a 1x1 rect at the origin, no scissor, no clear and Default mode. The
  // matrices are set to identity because ViewState leaves them unset.
  Context* ctx = context();
  if (ctx == nullptr || !validView(id)) return;
  ViewState& v = ctx->views[id];
  v = ViewState{};
  identity(v.view);
  identity(v.proj);
}

void setViewMode(ViewId id, ViewMode::Enum mode) {
  Context* ctx = context();
  // Out-of-range modes are ignored, and the view keeps its current mode.
  if (ctx == nullptr || !validView(id) || mode < 0 || mode >= ViewMode::Count) return;
  ctx->views[id].mode = mode;
}

void setViewClear(ViewId id, uint16_t flags, uint32_t rgba, float depth, uint8_t stencil) {
  Context* ctx = context();
  if (ctx == nullptr || !validView(id)) return;
  ViewState& v = ctx->views[id];
  // Flags other than colour, depth and stencil are dropped, and depth is clamped to 0..1.
  v.clearFlags = flags & (BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH | BGFX_CLEAR_STENCIL);
  v.clearRgba = rgba;
  v.clearDepth = std::clamp(depth, 0.0f, 1.0f);
  v.clearStencil = stencil;
}

void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  Context* ctx = context();
  if (ctx == nullptr || !validView(id)) return;
  ViewState& v = ctx->views[id];
  v.rect[0] = x;
  v.rect[1] = y;
  // A width or height of 0 becomes 1. The scissor below keeps zeros, because all zero means no
  // scissor.
  v.rect[2] = std::max<uint16_t>(width, 1);
  v.rect[3] = std::max<uint16_t>(height, 1);
}

void setViewScissor(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  Context* ctx = context();
  if (ctx == nullptr || !validView(id)) return;
  ViewState& v = ctx->views[id];
  v.scissor[0] = x;
  v.scissor[1] = y;
  v.scissor[2] = width;
  v.scissor[3] = height;
}

void setViewTransform(ViewId id, const void* view, const void* proj) {
  Context* ctx = context();
  if (ctx == nullptr || !validView(id)) return;
  ViewState& v = ctx->views[id];
  // A null matrix resets that matrix to identity rather than leaving it unchanged.
  if (view != nullptr)
    std::memcpy(v.view, view, sizeof(v.view));
  else
    identity(v.view);
  if (proj != nullptr)
    std::memcpy(v.proj, proj, sizeof(v.proj));
  else
    identity(v.proj);
}

void touch(ViewId id) {
  // An invalid program makes submit keep an item that only marks the view as used this frame.
  submit(id, ProgramHandle BGFX_INVALID_HANDLE);
}

// ---- Draw state --------------------------------------------------------------------------------

void setState(uint64_t state, uint32_t rgba) {
  Context* ctx = context();
  if (ctx == nullptr) return;
  ctx->draw.state = state;
  ctx->draw.rgba = rgba;
}

void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags) {
  Context* ctx = context();
  if (ctx == nullptr || stage >= kMaxStages) return;
  StageBinding& b = ctx->draw.stages[stage];
  // A handle that is not live is stored as UINT16_MAX, which means nothing is bound.
  b.texture = ctx->textureHandles.isLive(handle.idx) ? handle.idx : UINT16_MAX;
  b.sampler = ctx->uniformHandles.isLive(sampler.idx) ? sampler.idx : UINT16_MAX;
  b.flags = flags;
}

void setIndexBuffer(const TransientIndexBuffer* tib) {
  setIndexBuffer(tib, 0, UINT32_MAX);
}

void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex, uint32_t numIndices) {
  Context* ctx = context();
  if (ctx == nullptr || tib == nullptr) return;
  const uint32_t elementSize = tib->isIndex16 ? 2 : 4;
  const uint32_t total = tib->size / elementSize;
  // first is clamped to the end of the buffer and the count to what remains. For example, 30
  // indices with first 25 and num 10 give startIndex + 25 and 5 indices.
  const uint32_t first = std::min(firstIndex, total);
  DrawItem& d = ctx->draw;
  d.indexed = true;
  d.index32 = !tib->isIndex16;
  d.startIndex = tib->startIndex + first;
  d.numIndices = std::min(numIndices, total - first);
}

void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb) {
  setVertexBuffer(stream, tvb, 0, UINT32_MAX, VertexLayoutHandle BGFX_INVALID_HANDLE);
}

void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex, uint32_t numVertices,
                     VertexLayoutHandle layoutHandle) {
  Context* ctx = context();
  if (ctx == nullptr || tvb == nullptr || stream >= kMaxStreams) return;
  // A buffer with stride 0 counts as holding no vertices, which avoids a division by zero.
  const uint32_t total = tvb->stride ? tvb->size / tvb->stride : 0;
  const uint32_t start = std::min(startVertex, total);
  StreamBinding& s = ctx->draw.streams[stream];
  s.set = true;
  s.startVertex = tvb->startVertex + start;
  s.numVertices = std::min(numVertices, total - start);
  // An explicit layout handle overrides the one the buffer was allocated with.
  s.layout = isValid(layoutHandle) ? layoutHandle.idx : tvb->layoutHandle.idx;
}

void submit(ViewId id, ProgramHandle program, uint32_t depth, uint8_t flags) {
  Context* ctx = context();
  if (ctx == nullptr) return;
  DrawItem& d = ctx->draw;
  // A submit to an invalid view, or past kMaxDrawCalls items, keeps nothing, but the discard flags
  // below still apply.
  bool keep = validView(id) && ctx->items.size() < kMaxDrawCalls;
  if (keep && ctx->programHandles.isLive(program.idx)) {
    // Every range must lie inside what this frame's transient pools hold.
    const StreamBinding& s0 = d.streams[0];
    // Stream 0 must be bound with a registered layout of non-zero stride and at least one vertex.
    const bool layoutOk = s0.set && s0.layout < ctx->layouts.size() && ctx->layouts[s0.layout].m_stride != 0;
    if (!layoutOk || s0.numVertices == 0) keep = false;
    if (keep) {
      const uint64_t stride = ctx->layouts[s0.layout].m_stride;
      // The range must end within vertexOffset, that is, inside this frame's allocations; 64-bit
      // maths avoids wrap-around. For example, startVertex 10 with 5 vertices of stride 16 needs
      // 240 bytes.
      keep = (uint64_t(s0.startVertex) + s0.numVertices) * stride <= ctx->vertexOffset;
    }
    if (keep && d.indexed) {
      const uint64_t elementSize = d.index32 ? 4 : 2;
      keep = d.numIndices != 0 && (uint64_t(d.startIndex) + d.numIndices) * elementSize <= ctx->indexOffset;
    }
    // When a live program fails any range check, the item is dropped entirely rather than kept as
    // a touch.
    if (keep) d.program = program.idx;
  } else {
    d.program = UINT16_MAX;  // an item that only makes the view count for this frame
  }
  if (keep) {
    DrawItem item = d;
    item.view = id;
    item.depth = depth;
    item.sequence = ctx->viewSequence[id]++;
    // Touch items drop the index range but keep the streams and stages copied from the draw.
    if (item.program == UINT16_MAX) {
      item.indexed = false;
      item.numIndices = 0;
    }
    ctx->items.push_back(item);
  }

  // Each discard flag resets only its own part of the draw, so whatever is not discarded carries
  // over to the next submit.
  if (flags & BGFX_DISCARD_BINDINGS) d.stages = {};
  if (flags & BGFX_DISCARD_INDEX_BUFFER) {
    d.indexed = false;
    d.index32 = false;
    d.startIndex = 0;
    d.numIndices = 0;
  }
  if (flags & BGFX_DISCARD_VERTEX_STREAMS) d.streams = {};
  if (flags & BGFX_DISCARD_STATE) {
    d.state = BGFX_STATE_DEFAULT;
    d.rgba = 0;
  }
  // The program is cleared after every submit, whatever the flags, so each submit names its own
  // program.
  d.program = UINT16_MAX;
}

}  // namespace bgfx
