// Renderer API: a compact subset with a headless no-op back-end and an OpenGL back-end on X11.
// Single-threaded: every call comes from the thread that called init, and frame() renders
// on that thread before it returns. See lib/renderer/README.md for the subset and its limits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bgfx/defines.h"
#include "renderer/TextureFormatList.h"

namespace bx {
struct AllocatorI;
}

namespace bgfx {

// ---- Handles: 16-bit indices, 0xffff is invalid -----------------------------------------------
#define BGFX_RENDERER_HANDLE(name)   \
  struct name {                      \
    uint16_t idx;                    \
  };                                 \
  inline bool isValid(name handle) { \
    return handle.idx != UINT16_MAX; \
  }

BGFX_RENDERER_HANDLE(FrameBufferHandle)
BGFX_RENDERER_HANDLE(IndexBufferHandle)
BGFX_RENDERER_HANDLE(ProgramHandle)
BGFX_RENDERER_HANDLE(ShaderHandle)
BGFX_RENDERER_HANDLE(TextureHandle)
BGFX_RENDERER_HANDLE(UniformHandle)
BGFX_RENDERER_HANDLE(VertexBufferHandle)
BGFX_RENDERER_HANDLE(VertexLayoutHandle)
#undef BGFX_RENDERER_HANDLE

#define BGFX_INVALID_HANDLE \
  { UINT16_MAX }

using ViewId = uint16_t;

// ---- Enumerations ------------------------------------------------------------------------------
struct RendererType {
  enum Enum {
    Noop,
    Agc,
    Direct3D9,
    Direct3D11,
    Direct3D12,
    Gnm,
    Metal,
    Nvn,
    OpenGLES,
    OpenGL,
    Vulkan,
    WebGPU,
    Count  // in Init::type: choose automatically
  };
};

struct Attrib {
  enum Enum {
    Position,
    Normal,
    Tangent,
    Bitangent,
    Color0,
    Color1,
    Color2,
    Color3,
    Indices,
    Weight,
    TexCoord0,
    TexCoord1,
    TexCoord2,
    TexCoord3,
    TexCoord4,
    TexCoord5,
    TexCoord6,
    TexCoord7,
    Count
  };
};

struct AttribType {
  enum Enum { Uint8, Uint10, Int16, Half, Float, Count };
};

// Same numbering as bimg::TextureFormat, so a cast between the two is exact.
struct TextureFormat {
  enum Enum {
#define RENDERER_TF_ENUM(name) name,
    RENDERER_TEXTURE_FORMATS(RENDERER_TF_ENUM)
#undef RENDERER_TF_ENUM
        Count
  };
};

struct UniformType {
  enum Enum { Sampler, End, Vec4, Mat3, Mat4, Count };
};

struct ViewMode {
  enum Enum {
    Default,     // opaque before blended, then by program, then by depth
    Sequential,  // exactly the submission order
    DepthAscending,
    DepthDescending,
    Count
  };
};

struct NativeWindowHandleType {
  enum Enum { Default, Wayland, Count };
};

// ---- Initialisation ----------------------------------------------------------------------------
// X11: ndt is the Display*, nwh the Window (as an integer cast to a pointer).
struct PlatformData {
  PlatformData();
  void* ndt;
  void* nwh;
  void* context;  // not supported: OpenGL refuses a non-null context, so init starts the no-op back-end
  void* backBuffer;
  void* backBufferDS;
  NativeWindowHandleType::Enum type;
};

struct Resolution {
  Resolution();
  TextureFormat::Enum format;  // RGBA8
  uint32_t width;              // 1280
  uint32_t height;             // 720
  uint32_t reset;              // BGFX_RESET_* flags
  uint8_t numBackBuffers;      // 2, clamped to 2..4
  uint8_t maxFrameLatency;     // 0, clamped to at most 3
  uint8_t debugTextScale;
};

// Receives what the renderer reports. Every member has a default that does nothing
// (fatal prints the message and aborts).
struct Fatal {
  enum Enum { DebugCheck, InvalidShader, UnableToInitialize, UnableToCreateTexture, DeviceLost, Count };
};

struct CallbackI {
  virtual ~CallbackI();
  virtual void fatal(const char* filePath, uint16_t line, Fatal::Enum code, const char* str);
  // Pixels of a frame asked for with requestScreenShot: RGBA8, `pitch` bytes per row,
  // top row first when yflip is false (this library always delivers top row first).
  virtual void screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch, const void* data,
                          uint32_t size, bool yflip);
};

struct Init {
  Init();
  RendererType::Enum type;  // Count: OpenGL when a window and a GL driver are there, else Noop
  uint16_t vendorId;
  uint16_t deviceId;
  uint64_t capabilities;  // ANDed into Caps::supported
  bool debug;
  bool profile;
  PlatformData platformData;
  Resolution resolution;
  struct Limits {
    uint16_t maxEncoders;
    uint32_t minResourceCbSize;
    uint32_t transientVbSize;  // bytes of transient vertex data per frame (6 MiB)
    uint32_t transientIbSize;  // bytes of transient index data per frame (2 MiB)
  } limits;
  CallbackI* callback;
  bx::AllocatorI* allocator;
};

// ---- Capabilities ------------------------------------------------------------------------------
struct Caps {
  RendererType::Enum rendererType;
  uint64_t supported;  // BGFX_CAPS_* bits
  uint16_t vendorId;
  uint16_t deviceId;
  bool homogeneousDepth;  // clip-space depth is -1..1 (OpenGL) rather than 0..1
  bool originBottomLeft;
  uint8_t numGPUs;
  struct GPU {
    uint16_t vendorId;
    uint16_t deviceId;
  } gpu[4];
  struct Limits {
    uint32_t maxDrawCalls;
    uint32_t maxBlits;
    uint32_t maxTextureSize;
    uint32_t maxTextureLayers;
    uint32_t maxViews;
    uint32_t maxFrameBuffers;
    uint32_t maxFBAttachments;
    uint32_t maxPrograms;
    uint32_t maxShaders;
    uint32_t maxTextures;
    uint32_t maxTextureSamplers;
    uint32_t maxComputeBindings;
    uint32_t maxVertexLayouts;
    uint32_t maxVertexStreams;
    uint32_t maxIndexBuffers;
    uint32_t maxVertexBuffers;
    uint32_t maxDynamicIndexBuffers;
    uint32_t maxDynamicVertexBuffers;
    uint32_t maxUniforms;
    uint32_t maxOcclusionQueries;
    uint32_t maxEncoders;
    uint32_t minResourceCbSize;
    uint32_t transientVbSize;
    uint32_t transientIbSize;
  } limits;
  uint32_t formats[TextureFormat::Count];  // BGFX_CAPS_FORMAT_TEXTURE_* bits per format
};

// Figures of the last rendered frame and of the live resources.
struct Stats {
  uint32_t numDraw;   // draws rendered in the last frame (touch() items not counted)
  uint32_t numViews;  // views that had at least one item in the last frame
  uint32_t numPrograms;
  uint32_t numShaders;
  uint32_t numTextures;
  uint32_t numUniforms;
  uint32_t transientVbUsed;  // bytes of the transient vertex pool used by the last frame
  uint32_t transientIbUsed;  // bytes of the transient index pool used by the last frame
  int64_t textureMemoryUsed;
  uint16_t width;  // back buffer size
  uint16_t height;
};

// ---- Memory ------------------------------------------------------------------------------------
struct Memory {
  uint8_t* data;
  uint32_t size;
};

using ReleaseFn = void (*)(void* ptr, void* userData);

// A block of `size` bytes owned by the renderer until the command that takes it has run.
const Memory* alloc(uint32_t size);
// alloc + memcpy of `size` bytes from data.
const Memory* copy(const void* data, uint32_t size);
// Refers to the caller's bytes without copying. releaseFn(data, userData), when given, runs exactly
// once, after the renderer is done with the bytes (after the upload inside the next frame()).
// Without releaseFn the bytes must stay valid for two frame() calls.
const Memory* makeRef(const void* data, uint32_t size, ReleaseFn releaseFn = nullptr, void* userData = nullptr);

// ---- Vertex layout -----------------------------------------------------------------------------
class VertexLayout {
 public:
  VertexLayout();
  // Starts a layout; the renderer type picks the table of attribute sizes (Noop: the active one).
  VertexLayout& begin(RendererType::Enum renderer = RendererType::Noop);
  void end();
  // num: 1..4 components; asInt only applies to Uint8, Uint10 and Int16.
  VertexLayout& add(Attrib::Enum attrib, uint8_t num, AttribType::Enum type, bool normalized = false,
                    bool asInt = false);
  VertexLayout& skip(uint8_t num);
  void decode(Attrib::Enum attrib, uint8_t& num, AttribType::Enum& type, bool& normalized, bool& asInt) const;
  bool has(Attrib::Enum attrib) const { return m_attributes[attrib] != UINT16_MAX; }
  uint16_t getOffset(Attrib::Enum attrib) const { return m_offset[attrib]; }
  uint16_t getStride() const { return m_stride; }
  uint32_t getSize(uint32_t num) const { return num * m_stride; }

  uint32_t m_hash;
  uint16_t m_stride;
  uint16_t m_offset[Attrib::Count];
  uint16_t m_attributes[Attrib::Count];  // packed: num-1 (bits 0-1), type (3-5), normalized (7), asInt (8)
};

// ---- Transient buffers (valid until the next frame()) ------------------------------------------
struct TransientVertexBuffer {
  uint8_t* data;
  uint32_t size;
  uint32_t startVertex;
  uint16_t stride;
  VertexBufferHandle handle;
  VertexLayoutHandle layoutHandle;
};

struct TransientIndexBuffer {
  uint8_t* data;
  uint32_t size;
  uint32_t startIndex;
  IndexBufferHandle handle;
  bool isIndex16;
};

// How many of `num` vertices (indices) still fit into this frame's transient pool.
uint32_t getAvailTransientVertexBuffer(uint32_t num, const VertexLayout& layout);
uint32_t getAvailTransientIndexBuffer(uint32_t num, bool index32 = false);
// Reserves min(num, available) elements; a pool that is full gives size 0.
void allocTransientVertexBuffer(TransientVertexBuffer* tvb, uint32_t num, const VertexLayout& layout);
void allocTransientIndexBuffer(TransientIndexBuffer* tib, uint32_t num, bool index32 = false);
// Both or neither.
bool allocTransientBuffers(TransientVertexBuffer* tvb, const VertexLayout& layout, uint32_t numVertices,
                           TransientIndexBuffer* tib, uint32_t numIndices, bool index32 = false);

// ---- Init, shutdown, caps ----------------------------------------------------------------------
// false when already initialised or when no back-end can start.
bool init(const Init& init = {});
void shutdown();
RendererType::Enum getRendererType();
// Valid between init and shutdown; nullptr otherwise.
const Caps* getCaps();
const Stats* getStats();
const char* getRendererName(RendererType::Enum type);

// ---- Textures ----------------------------------------------------------------------------------
struct TextureInfo {
  TextureFormat::Enum format;
  uint32_t storageSize;
  uint16_t width;
  uint16_t height;
  uint16_t depth;
  uint16_t numLayers;
  uint8_t numMips;
  uint8_t bitsPerPixel;
  bool cubeMap;
};

// Whether the active back-end can make such a texture (format, 3D, cube, array and RT support).
bool isTextureValid(uint16_t depth, bool cubeMap, uint16_t numLayers, TextureFormat::Enum format, uint64_t flags);
// Storage of a texture: per layer (per cube face) the whole mip chain, rows tightly packed.
void calcTextureSize(TextureInfo& info, uint16_t width, uint16_t height, uint16_t depth, bool cubeMap, bool hasMips,
                     uint16_t numLayers, TextureFormat::Enum format);

// A non-null mem makes the texture immutable with those contents; without one it starts
// undefined and takes updateTexture2D. mem is released before the call returns, also on failure
// (the handle is then invalid).
TextureHandle createTexture2D(uint16_t width, uint16_t height, bool hasMips, uint16_t numLayers,
                              TextureFormat::Enum format, uint64_t flags = BGFX_TEXTURE_NONE | BGFX_SAMPLER_NONE,
                              const Memory* mem = nullptr);
TextureHandle createTexture3D(uint16_t width, uint16_t height, uint16_t depth, bool hasMips, TextureFormat::Enum format,
                              uint64_t flags = BGFX_TEXTURE_NONE | BGFX_SAMPLER_NONE, const Memory* mem = nullptr);
TextureHandle createTextureCube(uint16_t size, bool hasMips, uint16_t numLayers, TextureFormat::Enum format,
                                uint64_t flags = BGFX_TEXTURE_NONE | BGFX_SAMPLER_NONE, const Memory* mem = nullptr);
// Replaces a width x height region at (x, y) of one mip of a 2D texture made without contents
// (mem == nullptr at create; one with contents is immutable). mem holds the region's rows, top row
// first, pitch bytes apart (UINT16_MAX: width * bytes per pixel); the last row needs only its own
// bytes. The pixels are copied inside the call and mem is released before it returns, also when
// the update is refused (invalid or immutable texture, region outside the mip, short memory,
// compressed format, renderer not running); a refused update changes nothing.
void updateTexture2D(TextureHandle handle, uint16_t layer, uint8_t mip, uint16_t x, uint16_t y, uint16_t width,
                     uint16_t height, const Memory* mem, uint16_t pitch = UINT16_MAX);

// ---- Shaders, programs, uniforms ---------------------------------------------------------------
// A shader binary: "VSH"/"FSH"/"CSH" + version, hashes, uniforms, code (GLSL text for OpenGL).
ShaderHandle createShader(const Memory* mem);
// destroyShaders: the shaders are destroyed together with the program.
ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders = false);
// The same name gives the same handle (reference counted). Names must be identifiers and not
// one of the predefined u_* uniforms.
UniformHandle createUniform(const char* name, UniformType::Enum type, uint16_t num = 1);

void destroy(TextureHandle handle);
void destroy(ShaderHandle handle);
void destroy(ProgramHandle handle);
void destroy(UniformHandle handle);

// ---- Views -------------------------------------------------------------------------------------
void resetView(ViewId id);
void setViewMode(ViewId id, ViewMode::Enum mode = ViewMode::Default);
// rgba is 0xRRGGBBAA.
void setViewClear(ViewId id, uint16_t flags, uint32_t rgba = 0x000000ff, float depth = 1.0f, uint8_t stencil = 0);
void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
// All zeros: no scissor.
void setViewScissor(ViewId id, uint16_t x = 0, uint16_t y = 0, uint16_t width = 0, uint16_t height = 0);
// 16 floats each; nullptr means identity.
void setViewTransform(ViewId id, const void* view, const void* proj);
// Submits an empty item so that the view is processed (cleared) this frame.
void touch(ViewId id);

// ---- Draws -------------------------------------------------------------------------------------
// rgba: blend factor 0xRRGGBBAA for BGFX_STATE_BLEND_FACTOR.
void setState(uint64_t state, uint32_t rgba = 0);
// flags with BGFX_SAMPLER_INTERNAL_DEFAULT (UINT32_MAX included): the texture's own sampler flags.
void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags = UINT32_MAX);
void setIndexBuffer(const TransientIndexBuffer* tib);
void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex, uint32_t numIndices);
void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb);
void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex, uint32_t numVertices,
                     VertexLayoutHandle layoutHandle = BGFX_INVALID_HANDLE);
void submit(ViewId id, ProgramHandle program, uint32_t depth = 0, uint8_t flags = BGFX_DISCARD_ALL);

// Renders the submitted frame (on this thread) and presents it; returns the frame number.
uint32_t frame(bool capture = false);

// Asks for the pixels of the back buffer at the end of the next frame(); they arrive through
// CallbackI::screenShot with filePath as given. Only the back buffer (invalid handle) is supported;
// the no-op back-end has no pixels and never calls back.
void requestScreenShot(FrameBufferHandle handle, const char* filePath);

}  // namespace bgfx
