// Copy of the last rendered frame for tests.
#include "renderer/FrameRecord.h"

#include <cstring>

#include "Context.h"

namespace renderer {
namespace {
// g_recording is the switch read by frameRecordingEnabled. g_record holds the most recent frame
// captured by recordFrame and is replaced as a whole each time.
bool g_recording = false;
FrameRecord g_record;
}  // namespace

void setFrameRecording(bool enabled) {
  g_recording = enabled;
  // Turning recording off resets the record to a default FrameRecord, so lastFrameRecord returns
  // an empty record until recording is enabled again and another frame is captured.
  if (!enabled) g_record = FrameRecord{};
}

const FrameRecord& lastFrameRecord() {
  return g_record;
}

namespace detail {

bool frameRecordingEnabled() {
  return g_recording;
}

void recordFrame(const Context& ctx, const RenderFrame& frame, bool presented) {
  FrameRecord rec;
  // The record is numbered one past the context's counter; for example, a ctx.frameNumber of 41
  // gives a record numbered 42.
  rec.frameNumber = ctx.frameNumber + 1;
  rec.presented = presented;
  int lastView = -1;
  for (uint32_t i = 0; i < frame.numItems; ++i) {
    const DrawItem& item = frame.items[i];
    // A view entry is added whenever the view index changes from the previous item's. Views with
    // no items are never listed. A view whose items come in two separate runs, such as 0,1,0, is
    // listed twice.
    if (item.view != lastView) {
      lastView = item.view;
      const ViewState& v = frame.views[item.view];
      RecordedView rv{};
      rv.id = item.view;
      std::memcpy(rv.rect, v.rect, sizeof(rv.rect));
      std::memcpy(rv.scissor, v.scissor, sizeof(rv.scissor));
      rv.clearFlags = v.clearFlags;
      rv.clearRgba = v.clearRgba;
      rv.clearDepth = v.clearDepth;
      rv.clearStencil = v.clearStencil;
      rv.mode = v.mode;
      std::memcpy(rv.view, v.view, sizeof(rv.view));
      std::memcpy(rv.proj, v.proj, sizeof(rv.proj));
      rec.views.push_back(rv);
    }
    // Items without a program still open a view entry, so clear-only views show up, but they add
    // no draw.
    if (item.program == UINT16_MAX) continue;
    RecordedDraw rd;
    rd.view = item.view;
    rd.program = item.program;
    rd.state = item.state;
    rd.rgba = item.rgba;
    for (int s = 0; s < kMaxStages; ++s) {
      rd.texture[s] = item.stages[s].texture;
      rd.sampler[s] = item.stages[s].sampler;
      rd.samplerFlags[s] = item.stages[s].flags;
    }
    // Only stream 0 is copied. With startVertex 10 and a stride of 24, the copy starts 240 bytes
    // into vertexData and is numVertices*24 bytes long.
    const StreamBinding& s0 = item.streams[0];
    const bgfx::VertexLayout& layout = frame.layouts[s0.layout];
    rd.stride = layout.m_stride;
    rd.numVertices = s0.numVertices;
    const uint8_t* v = frame.vertexData + size_t(s0.startVertex) * layout.m_stride;
    rd.vertices.assign(v, v + size_t(s0.numVertices) * layout.m_stride);
    if (item.indexed) {
      rd.indices.resize(item.numIndices);
      for (uint32_t k = 0; k < item.numIndices; ++k) {
        // Indices are read with memcpy at 4 or 2 bytes each, so the index data needs no alignment.
        // A 16-bit draw at startIndex 3 reads its first index from bytes 6 and 7.
        if (item.index32) {
          uint32_t idx;
          std::memcpy(&idx, frame.indexData + (size_t(item.startIndex) + k) * 4, 4);
          rd.indices[k] = idx;
        } else {
          uint16_t idx;
          std::memcpy(&idx, frame.indexData + (size_t(item.startIndex) + k) * 2, 2);
          rd.indices[k] = idx;
        }
      }
    }
    rec.draws.push_back(std::move(rd));
  }
  // The record is built in a local and moved in at the end, so g_record changes only once the
  // frame is fully captured.
  g_record = std::move(rec);
}

}  // namespace detail
}  // namespace renderer
