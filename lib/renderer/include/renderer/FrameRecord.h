// Test hook: a copy of what the last frame() rendered, on any back-end (the no-op one included).
// Recording is off by default and costs nothing then.
#pragma once

#include <cstdint>
#include <vector>

#include "bgfx/bgfx.h"

namespace renderer {

struct RecordedView {
  bgfx::ViewId id;
  uint16_t rect[4];     // x, y, width, height
  uint16_t scissor[4];  // all zero: no scissor
  uint16_t clearFlags;
  uint32_t clearRgba;
  float clearDepth;
  uint8_t clearStencil;
  bgfx::ViewMode::Enum mode;
  float view[16];
  float proj[16];
};

struct RecordedDraw {
  bgfx::ViewId view;
  uint16_t program;  // program handle index
  uint64_t state;
  uint32_t rgba;
  uint16_t texture[16];  // texture handle index bound per stage; 0xffff: none
  uint16_t sampler[16];  // sampler uniform handle index per stage; 0xffff: none
  uint32_t samplerFlags[16];
  uint16_t stride;
  uint32_t numVertices;
  std::vector<uint8_t> vertices;  // numVertices * stride bytes of stream 0
  std::vector<uint32_t> indices;  // empty for a non-indexed draw
};

struct FrameRecord {
  uint32_t frameNumber = 0;
  // Whether the back-end rendered and presented the frame; false when nothing was submitted (not
  // even a touch) and no screenshot was asked for: the window keeps what it shows.
  bool presented = false;
  std::vector<RecordedView> views;  // the views processed, in order
  std::vector<RecordedDraw> draws;  // in rendering order (touch items excluded)
};

void setFrameRecording(bool enabled);
// The record of the last frame() rendered while recording was on.
const FrameRecord& lastFrameRecord();

}  // namespace renderer
