// The interface between the front end (handles, validation, frame assembly) and a back-end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ShaderBinary.h"
#include "bgfx/bgfx.h"

namespace renderer::detail {

inline constexpr uint16_t kMaxViews = 256;
inline constexpr uint8_t kMaxStages = 16;
inline constexpr uint8_t kMaxStreams = 4;

struct ViewState {
  uint16_t rect[4] = {0, 0, 1, 1};
  uint16_t scissor[4] = {0, 0, 0, 0};
  uint16_t clearFlags = 0;
  uint32_t clearRgba = 0;
  float clearDepth = 0.0f;
  uint8_t clearStencil = 0;
  bgfx::ViewMode::Enum mode = bgfx::ViewMode::Default;
  float view[16];
  float proj[16];
};

struct StageBinding {
  uint16_t texture = UINT16_MAX;
  uint16_t sampler = UINT16_MAX;
  uint32_t flags = 0;
};

struct StreamBinding {
  bool set = false;
  uint32_t startVertex = 0;  // in the transient vertex pool, in vertices of `stride`
  uint32_t numVertices = 0;
  uint16_t layout = UINT16_MAX;
};

// One submitted item. A touch (or a submit with an invalid program) has program UINT16_MAX.
struct DrawItem {
  bgfx::ViewId view = 0;
  uint16_t program = UINT16_MAX;
  uint64_t state = BGFX_STATE_DEFAULT;
  uint32_t rgba = 0;
  uint32_t depth = 0;
  uint32_t sequence = 0;
  std::array<StageBinding, kMaxStages> stages{};
  std::array<StreamBinding, kMaxStreams> streams{};
  bool indexed = false;
  bool index32 = false;
  uint32_t startIndex = 0;  // in elements of the transient index pool
  uint32_t numIndices = 0;
  uint64_t sortKey = 0;
};

struct TextureDesc {
  bgfx::TextureInfo info;
  uint64_t flags;
  bool is3D;
};

// What a back-end needs to render one frame.
struct RenderFrame {
  const ViewState* views;  // kMaxViews entries, as captured at frame()
  const DrawItem* items;   // sorted: ascending view, then the view's order
  uint32_t numItems;
  const bgfx::VertexLayout* layouts;  // indexed by StreamBinding::layout
  const uint8_t* vertexData;
  uint32_t vertexBytes;
  const uint8_t* indexData;
  uint32_t indexBytes;
  bool screenShot;  // read back the back buffer after rendering
};

struct ScreenShot {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // top row first
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bgfx::RendererType::Enum type() const = 0;
  // Fills the back-end's part of caps (type, flags, limits, formats).
  virtual bool init(const bgfx::Init& init, bgfx::Caps& caps) = 0;
  virtual void shutdown() = 0;

  virtual bool createTexture(uint16_t idx, const TextureDesc& desc, const uint8_t* data, uint32_t size) = 0;
  // Copies a region of one mip and layer; the front end has checked it against the texture, and
  // data holds height rows of width pixels, pitch bytes apart.
  virtual void updateTexture(uint16_t idx, uint16_t layer, uint8_t mip, uint16_t x, uint16_t y, uint16_t width,
                             uint16_t height, const uint8_t* data, uint32_t pitch) = 0;
  virtual void destroyTexture(uint16_t idx) = 0;
  virtual bool createShader(uint16_t idx, const ShaderBinary& binary) = 0;
  virtual void destroyShader(uint16_t idx) = 0;
  virtual bool createProgram(uint16_t idx, uint16_t vsh, uint16_t fsh) = 0;
  virtual void destroyProgram(uint16_t idx) = 0;
  virtual void createUniform(uint16_t idx, const std::string& name, bgfx::UniformType::Enum type, uint16_t num) = 0;
  virtual void destroyUniform(uint16_t idx) = 0;

  // Renders and presents. shot is filled when frame.screenShot is set and the back-end has pixels.
  virtual void render(const RenderFrame& frame, ScreenShot* shot) = 0;
};

Backend* createNoopBackend();
// nullptr when this build has no OpenGL back-end.
Backend* createGlBackend();

}  // namespace renderer::detail
