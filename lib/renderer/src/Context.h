// The renderer's process-wide state between init and shutdown.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Backend.h"
#include "HandleAlloc.h"
#include "bgfx/bgfx.h"
#include "renderer/FrameRecord.h"

namespace renderer::detail {

// Each count sizes both a HandleAlloc and the matching record vector below, so a handle index
// addresses its record directly.
inline constexpr uint16_t kMaxTextures = 4096;
inline constexpr uint16_t kMaxShaders = 512;
inline constexpr uint16_t kMaxPrograms = 512;
inline constexpr uint16_t kMaxUniforms = 512;
inline constexpr uint16_t kMaxVertexLayouts = 64;
// submit keeps at most this many items in one frame.
inline constexpr uint32_t kMaxDrawCalls = 65535;

struct TextureRecord {
  TextureDesc desc{};
  bool updatable = false;  // made without contents
};

struct ShaderRecord {
  // The key of this shader in shaderByBlob; releaseShaderRef works on refs.
  uint64_t blobHash = 0;
  uint32_t refs = 0;
  char kind = 0;
  uint32_t hashIn = 0;
  uint32_t hashOut = 0;
  std::vector<uint16_t> uniforms;  // created from the blob's table; released with the shader
};

// Indices of the two shaders. programByPair maps the same (vsh, fsh) pair back to the program.
struct ProgramRecord {
  uint16_t vsh = UINT16_MAX;
  uint16_t fsh = UINT16_MAX;
  uint32_t refs = 0;
};

struct UniformRecord {
  std::string name;
  bgfx::UniformType::Enum type = bgfx::UniformType::Sampler;
  uint16_t num = 1;
  uint32_t refs = 0;
};

// Tags the entries of destroyAfterFrame with the handle space their index belongs to.
enum class ResourceKind : uint8_t { Texture, Shader, Program, Uniform };

struct Context {
  bgfx::Init init;
  bgfx::Caps caps{};
  bgfx::Stats stats{};
  std::unique_ptr<Backend> backend;

  HandleAlloc textureHandles{kMaxTextures};
  HandleAlloc shaderHandles{kMaxShaders};
  HandleAlloc programHandles{kMaxPrograms};
  HandleAlloc uniformHandles{kMaxUniforms};
  std::vector<TextureRecord> textures = std::vector<TextureRecord>(kMaxTextures);
  std::vector<ShaderRecord> shaders = std::vector<ShaderRecord>(kMaxShaders);
  std::vector<ProgramRecord> programs = std::vector<ProgramRecord>(kMaxPrograms);
  std::vector<UniformRecord> uniforms = std::vector<UniformRecord>(kMaxUniforms);
  // Lookup maps: blob hash to shader, (vertex, fragment) pair to program, and name to uniform.
  std::unordered_map<uint64_t, uint16_t> shaderByBlob;
  std::map<std::pair<uint16_t, uint16_t>, uint16_t> programByPair;
  std::unordered_map<std::string, uint16_t> uniformByName;

  // Indexed by StreamBinding::layout and holds at most kMaxVertexLayouts entries. frame() does not
  // clear it, so indices stay valid across frames.
  std::vector<bgfx::VertexLayout> layouts;  // registered by transient allocations

  std::vector<uint8_t> vertexPool;
  std::vector<uint8_t> indexPool;
  // The bytes of each pool handed out so far this frame; frame() resets both to zero.
  uint32_t vertexOffset = 0;
  uint32_t indexOffset = 0;

  ViewState views[kMaxViews];
  // A per-view count of kept submits. It is the Sequential sort key and is reset by each frame().
  uint32_t viewSequence[kMaxViews] = {};
  // Gathers the set* calls. submit copies it into items, then applies the discard flags and clears
  // the program.
  DrawItem draw;  // the draw being set up
  std::vector<DrawItem> items;

  std::vector<const bgfx::Memory*> releaseAfterFrame;
  // Resources destroyed while a frame is open; runDeferredDestroys frees them after rendering.
  std::vector<std::pair<ResourceKind, uint16_t>> destroyAfterFrame;

  uint32_t frameNumber = 0;
  bool screenShotRequested = false;
  std::string screenShotPath;
};

// nullptr outside init..shutdown.
Context* context();
void setContext(Context* ctx);

// Memory blocks (Memory.cpp).
void releaseMemory(const bgfx::Memory* mem);

// Resource teardown (Resources.cpp).
void releaseShaderRef(Context& ctx, uint16_t idx);
void releaseUniformRef(Context& ctx, uint16_t idx);
void runDeferredDestroys(Context& ctx);
void destroyAllResources(Context& ctx);

// Views and draws (Draws.cpp).
void resetDrawState(DrawItem& draw);
void identity(float* m);
uint16_t registerLayout(Context& ctx, const bgfx::VertexLayout& layout);

// Vertex layout size table for begin(Noop) (VertexLayout.cpp).
void setActiveLayoutRenderer(bgfx::RendererType::Enum type);

// Frame record (FrameRecord.cpp).
bool frameRecordingEnabled();
void recordFrame(const Context& ctx, const RenderFrame& frame, bool presented);

}  // namespace renderer::detail
