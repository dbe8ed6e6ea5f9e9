// Textures, shaders, programs and uniforms: validation, handles, reference counts, and the
// deferred destruction that keeps a resource alive until the frame that used it has rendered.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Context.h"
#include "TextureFormatInfo.h"
#include "bgfx/embedded_shader.h"

namespace renderer::detail {
namespace {

// Content key for createShader's dedupe: equal bytes give equal keys. The final XOR mixes in the
// length.
uint64_t hashBytes(const uint8_t* data, uint32_t size) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a 64
  for (uint32_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash ^ size;
}

// Accepts a letter or underscore followed by letters, digits or underscores, so "u_color0" passes
// and "0color" or "" fail.
bool isIdentifier(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(name[0])) return false;
  for (const char* p = name + 1; *p; ++p)
    if (!alpha(*p) && !(*p >= '0' && *p <= '9')) return false;
  return true;
}

// The comparison is exact and case-sensitive. createShader skips these names and createUniform
// refuses them.
bool isPredefinedUniform(const char* name) {
  static const char* const kPredefined[] = {"u_viewRect", "u_viewTexel", "u_view",          "u_invView",
                                            "u_proj",     "u_invProj",   "u_viewProj",      "u_invViewProj",
                                            "u_model",    "u_modelView", "u_modelViewProj", "u_alphaRef4"};
  for (const char* p : kPredefined)
    if (std::strcmp(p, name) == 0) return true;
  return false;
}

// The handle's back-end object survives until runDeferredDestroys drains this queue.
void deferDestroy(Context& ctx, ResourceKind kind, uint16_t idx) {
  ctx.destroyAfterFrame.emplace_back(kind, idx);
}

// Consumes mem: it is released after the next frame, or at once when nothing took it.
void consumeMemory(Context* ctx, const bgfx::Memory* mem) {
  if (mem == nullptr) return;
  // With a context the block waits in releaseAfterFrame; without one nothing can be using it, so
  // it goes at once.
  if (ctx != nullptr)
    ctx->releaseAfterFrame.push_back(mem);
  else
    releaseMemory(mem);
}

// Uniforms are shared by name. A repeat name adds a reference and raises the record's count to the
// larger one, so num 1 then num 4 gives 4. The first call's type is kept.
uint16_t acquireUniform(Context& ctx, const char* name, bgfx::UniformType::Enum type, uint16_t num) {
  auto it = ctx.uniformByName.find(name);
  if (it != ctx.uniformByName.end()) {
    UniformRecord& rec = ctx.uniforms[it->second];
    ++rec.refs;
    if (num > rec.num) rec.num = num;
    return it->second;
  }
  const uint16_t idx = ctx.uniformHandles.alloc();
  // UINT16_MAX means the pool is full and is passed back as is. createShader checks for it, and
  // createUniform puts it into the handle.
  if (idx == UINT16_MAX) return idx;
  UniformRecord& rec = ctx.uniforms[idx];
  rec.name = name;
  rec.type = type;
  // A count of 0 is stored as 1.
  rec.num = std::max<uint16_t>(num, 1);
  rec.refs = 1;
  // The name is registered before the back-end call, so a later acquire of the same name finds
  // this slot.
  ctx.uniformByName.emplace(rec.name, idx);
  ctx.backend->createUniform(idx, rec.name, type, rec.num);
  return idx;
}

// Shared by the 2D, 3D and cube entry points. Every return path releases mem, either through fail
// or after the back-end copy.
bgfx::TextureHandle createTexture(uint16_t width, uint16_t height, uint16_t depth, bool cubeMap, bool hasMips,
                                  uint16_t numLayers, bgfx::TextureFormat::Enum format, uint64_t flags,
                                  const bgfx::Memory* mem) {
  Context* ctx = context();
  const bgfx::TextureHandle invalid = BGFX_INVALID_HANDLE;
  // The back-end copies the contents inside this call, so the memory is released before it returns:
  // decoded images do not wait for a frame. A texture that cannot be made releases its memory too,
  // so a release callback never goes missing.
  auto fail = [&] {
    releaseMemory(mem);
    return invalid;
  };
  if (ctx == nullptr) return fail();
  // A count of 0 layers or depth is treated as 1.
  numLayers = std::max<uint16_t>(numLayers, 1);
  depth = std::max<uint16_t>(depth, 1);
  if (!bgfx::isTextureValid(depth > 1 ? depth : 0, cubeMap, numLayers, format, flags)) return fail();
  // A texture cannot be both a render target and read back.
  if ((flags & BGFX_TEXTURE_RT_MASK) != 0 && (flags & BGFX_TEXTURE_READ_BACK) != 0) return fail();
  const uint32_t maxSize = ctx->caps.limits.maxTextureSize;
  // For example, with a maxTextureSize of 4096, a width of 8192 fails. Depth is checked against
  // the same limit.
  if (width == 0 || height == 0 || width > maxSize || height > maxSize || depth > maxSize) return fail();

  TextureDesc desc{};
  bgfx::calcTextureSize(desc.info, width, height, depth, cubeMap, hasMips, numLayers, format);
  desc.flags = flags;
  desc.is3D = depth > 1;
  // Contents shorter than the texture's storage would be read past their end.
  if (mem != nullptr && mem->size < desc.info.storageSize) return fail();

  const uint16_t idx = ctx->textureHandles.alloc();
  if (idx == UINT16_MAX) return fail();
  // Without contents the texture is created empty, and only such textures accept updateTexture2D.
  if (!ctx->backend->createTexture(idx, desc, mem ? mem->data : nullptr, mem ? mem->size : 0)) {
    ctx->textureHandles.release(idx);
    return fail();
  }
  ctx->textures[idx].desc = desc;
  ctx->textures[idx].updatable = mem == nullptr;
  // destroy(TextureHandle) subtracts the same storageSize.
  ctx->stats.textureMemoryUsed += desc.info.storageSize;
  releaseMemory(mem);
  return bgfx::TextureHandle{idx};
}

}  // namespace

// An index that is not live, such as an invalid handle or a second release, is ignored. On the
// last reference the name leaves the map, so a later createUniform with that name gets a fresh
// slot.
void releaseUniformRef(Context& ctx, uint16_t idx) {
  if (!ctx.uniformHandles.isLive(idx)) return;
  UniformRecord& rec = ctx.uniforms[idx];
  if (--rec.refs > 0) return;
  ctx.uniformByName.erase(rec.name);
  ctx.uniformHandles.release(idx);
  deferDestroy(ctx, ResourceKind::Uniform, idx);
}

// On the last reference the blob key is erased, so identical bytes create a new shader, and the
// references the shader held on its uniforms are dropped.
void releaseShaderRef(Context& ctx, uint16_t idx) {
  if (!ctx.shaderHandles.isLive(idx)) return;
  ShaderRecord& rec = ctx.shaders[idx];
  if (--rec.refs > 0) return;
  ctx.shaderByBlob.erase(rec.blobHash);
  for (uint16_t u : rec.uniforms) releaseUniformRef(ctx, u);
  // Cleared so a repeat release finds nothing to drop. createShader also resets the record when it
  // reuses the slot.
  rec.uniforms.clear();
  ctx.shaderHandles.release(idx);
  deferDestroy(ctx, ResourceKind::Shader, idx);
}

// Runs the queued back-end destroys in queue order, then empties the queue.
void runDeferredDestroys(Context& ctx) {
  for (auto [kind, idx] : ctx.destroyAfterFrame) {
    switch (kind) {
      case ResourceKind::Texture: ctx.backend->destroyTexture(idx); break;
      case ResourceKind::Shader: ctx.backend->destroyShader(idx); break;
      case ResourceKind::Program: ctx.backend->destroyProgram(idx); break;
      case ResourceKind::Uniform: ctx.backend->destroyUniform(idx); break;
    }
  }
  ctx.destroyAfterFrame.clear();
}

// Holders go before what they hold. Programs release their shader references, and shaders release
// their uniform references. Forcing refs to 1 lets one release drop each object however many
// references were still out. The final drain destroys everything now instead of after a frame.
void destroyAllResources(Context& ctx) {
  for (uint16_t i = 0; i < kMaxPrograms; ++i)
    if (ctx.programHandles.isLive(i)) {
      ctx.programs[i].refs = 1;
      bgfx::destroy(bgfx::ProgramHandle{i});
    }
  for (uint16_t i = 0; i < kMaxShaders; ++i)
    if (ctx.shaderHandles.isLive(i)) {
      ctx.shaders[i].refs = 1;
      releaseShaderRef(ctx, i);
    }
  for (uint16_t i = 0; i < kMaxUniforms; ++i)
    if (ctx.uniformHandles.isLive(i)) {
      ctx.uniforms[i].refs = 1;
      releaseUniformRef(ctx, i);
    }
  for (uint16_t i = 0; i < kMaxTextures; ++i)
    if (ctx.textureHandles.isLive(i)) bgfx::destroy(bgfx::TextureHandle{i});
  runDeferredDestroys(ctx);
}

}  // namespace renderer::detail

namespace bgfx {

using namespace renderer::detail;

// ---- Textures ----------------------------------------------------------------------------------

bool isTextureValid(uint16_t depth, bool cubeMap, uint16_t numLayers, TextureFormat::Enum format, uint64_t flags) {
  const Context* ctx = context();
  if (ctx == nullptr || !isValidFormat(format)) return false;
  const Caps& caps = ctx->caps;
  const bool is3D = depth > 1;
  // A cube map cannot also be 3D.
  if (cubeMap && is3D) return false;
  if (is3D && (caps.supported & BGFX_CAPS_TEXTURE_3D) == 0) return false;
  if (numLayers > 1 && (caps.supported & BGFX_CAPS_TEXTURE_2D_ARRAY) == 0) return false;
  if (numLayers > caps.limits.maxTextureLayers) return false;

  const uint32_t formatCaps = caps.formats[format];
  const bool srgb = (flags & BGFX_TEXTURE_SRGB) != 0;
  // The cap bit depends on the kind. With the sRGB flag only the sRGB variant of that bit is
  // required.
  uint32_t need = cubeMap ? BGFX_CAPS_FORMAT_TEXTURE_CUBE
                  : is3D  ? BGFX_CAPS_FORMAT_TEXTURE_3D
                          : BGFX_CAPS_FORMAT_TEXTURE_2D;
  if (srgb)
    need = cubeMap ? BGFX_CAPS_FORMAT_TEXTURE_CUBE_SRGB
           : is3D  ? BGFX_CAPS_FORMAT_TEXTURE_3D_SRGB
                   : BGFX_CAPS_FORMAT_TEXTURE_2D_SRGB;
  if ((formatCaps & need) == 0) return false;
  // A render-target texture also needs the framebuffer cap for its format.
  if ((flags & BGFX_TEXTURE_RT_MASK) != 0 && (formatCaps & BGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER) == 0) return false;
  return true;
}

// Worked example: BC1 with 4x4 blocks of 8 bytes at 10x6 without mips rounds to 12x8, which is 3×2
// blocks × 8 = 48 bytes.
void calcTextureSize(TextureInfo& info, uint16_t width, uint16_t height, uint16_t depth, bool cubeMap, bool hasMips,
                     uint16_t numLayers, TextureFormat::Enum format) {
  const FormatInfo& fi = formatInfo(format);
  const uint32_t bw = fi.blockWidth, bh = fi.blockHeight;
  const uint32_t minW = bw * fi.minBlockX, minH = bh * fi.minBlockY;

  uint32_t w = std::max<uint32_t>(width, 1);
  uint32_t h = std::max<uint32_t>(height, 1);
  uint32_t d = std::max<uint32_t>(depth, 1);
  // The stored width and height are rounded up to whole blocks. The mip count below uses the
  // unrounded size.
  w = (w + bw - 1) / bw * bw;
  h = (h + bh - 1) / bh * bh;

  uint8_t numMips = 1;
  if (hasMips) {
    // The mip count is floor(log2 of the largest side) + 1, so 256 gives 9 and 300 also gives 9.
    uint32_t largest = std::max({uint32_t(std::max<uint16_t>(width, 1)), uint32_t(std::max<uint16_t>(height, 1)), d});
    numMips = 1;
    while (largest > 1) {
      largest >>= 1;
      ++numMips;
    }
  }

  const uint32_t sides = cubeMap ? 6 : 1;
  uint64_t size = 0;
  uint32_t mw = w, mh = h, md = d;
  for (uint8_t mip = 0; mip < numMips; ++mip) {
    // Each level is rounded up to whole blocks and at least the format's minimum. A PTC14 level is
    // never below 8×8.
    const uint32_t cw = std::max((mw + bw - 1) / bw * bw, minW);
    const uint32_t ch = std::max((mh + bh - 1) / bh * bh, minH);
    // A cube multiplies by 6 faces, and a 3D texture by that level's depth.
    size += uint64_t(cw / bw) * (ch / bh) * fi.blockSize * sides * md;
    mw = std::max<uint32_t>(1, mw >> 1);
    mh = std::max<uint32_t>(1, mh >> 1);
    md = std::max<uint32_t>(1, md >> 1);
  }
  // Layers repeat the whole mip chain.
  size *= numLayers;

  info.format = format;
  // Sizes past 32 bits are clamped to UINT32_MAX.
  info.storageSize = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  info.width = static_cast<uint16_t>(w);
  info.height = static_cast<uint16_t>(h);
  info.depth = static_cast<uint16_t>(d);
  info.numLayers = numLayers;
  info.numMips = numMips;
  info.bitsPerPixel = fi.bitsPerPixel;
  info.cubeMap = cubeMap;
}

TextureHandle createTexture2D(uint16_t width, uint16_t height, bool hasMips, uint16_t numLayers,
                              TextureFormat::Enum format, uint64_t flags, const Memory* mem) {
  return createTexture(width, height, 1, false, hasMips, numLayers, format, flags, mem);
}

TextureHandle createTexture3D(uint16_t width, uint16_t height, uint16_t depth, bool hasMips, TextureFormat::Enum format,
                              uint64_t flags, const Memory* mem) {
  return createTexture(width, height, depth, false, hasMips, 1, format, flags, mem);
}

TextureHandle createTextureCube(uint16_t size, bool hasMips, uint16_t numLayers, TextureFormat::Enum format,
                                uint64_t flags, const Memory* mem) {
  // A cube map uses `size` for both width and height.
  return createTexture(size, size, 1, true, hasMips, numLayers, format, flags, mem);
}

void updateTexture2D(TextureHandle handle, uint16_t layer, uint8_t mip, uint16_t x, uint16_t y, uint16_t width,
                     uint16_t height, const Memory* mem, uint16_t pitch) {
  // Like texture contents at create, the pixels are copied here and mem is released before this
  // returns, whether or not the update is made.
  struct Release {
    // The destructor releases mem on every return path below, including when mem is null.
    const Memory* mem;
    ~Release() { releaseMemory(mem); }
  } release{mem};
  Context* ctx = context();
  if (ctx == nullptr || mem == nullptr || !ctx->textureHandles.isLive(handle.idx)) return;
  const TextureRecord& rec = ctx->textures[handle.idx];
  const TextureInfo& info = rec.desc.info;
  // Only 2D textures created without contents can be updated, and only within their layers and
  // mips.
  if (!rec.updatable || info.cubeMap || rec.desc.is3D || layer >= info.numLayers || mip >= info.numMips) return;
  const FormatInfo& fi = formatInfo(info.format);
  // Only uncompressed formats with whole-byte pixels qualify, so R1 at 1 bit per pixel is refused.
  if (fi.compressed || fi.bitsPerPixel == 0 || fi.bitsPerPixel % 8 != 0) return;
  if (width == 0 || height == 0) return;
  // The mip size comes from the block-rounded width and height.
  const uint32_t mipWidth = std::max<uint32_t>(1, uint32_t(info.width) >> mip);
  const uint32_t mipHeight = std::max<uint32_t>(1, uint32_t(info.height) >> mip);
  if (uint32_t(x) + width > mipWidth || uint32_t(y) + height > mipHeight) return;
  const uint32_t rowBytes = uint32_t(width) * (fi.bitsPerPixel / 8);
  // A pitch of UINT16_MAX means rows are tightly packed.
  const uint32_t stride = pitch == UINT16_MAX ? rowBytes : pitch;
  if (stride < rowBytes) return;
  // The last row is read only up to its own end.
  if (uint64_t(stride) * (height - 1u) + rowBytes > mem->size) return;
  ctx->backend->updateTexture(handle.idx, layer, mip, x, y, width, height, mem->data, stride);
}

// Textures have no reference count: one destroy frees the handle, the memory statistic drops at
// once, and the back-end object goes after the frame.
void destroy(TextureHandle handle) {
  Context* ctx = context();
  if (ctx == nullptr || !ctx->textureHandles.isLive(handle.idx)) return;
  ctx->stats.textureMemoryUsed -= ctx->textures[handle.idx].desc.info.storageSize;
  ctx->textureHandles.release(handle.idx);
  deferDestroy(*ctx, ResourceKind::Texture, handle.idx);
}

// ---- Shaders -----------------------------------------------------------------------------------

ShaderHandle createShader(const Memory* mem) {
  Context* ctx = context();
  const ShaderHandle invalid = BGFX_INVALID_HANDLE;
  // A null mem returns at once and is not released. Without a context the block is released now.
  if (mem == nullptr) return invalid;
  if (ctx == nullptr) {
    releaseMemory(mem);
    return invalid;
  }
  ShaderBinary binary;
  if (!parseShaderBinary(mem->data, mem->size, binary)) {
    std::fprintf(stderr, "renderer: not a shader binary (%u bytes)\n", mem->size);
    // A block that fails to parse is still consumed.
    consumeMemory(ctx, mem);
    return invalid;
  }
  const uint64_t blobHash = hashBytes(mem->data, mem->size);
  // Identical bytes share one record. The new block is consumed and only the reference count
  // grows.
  if (auto it = ctx->shaderByBlob.find(blobHash); it != ctx->shaderByBlob.end()) {
    ++ctx->shaders[it->second].refs;
    consumeMemory(ctx, mem);
    return ShaderHandle{it->second};
  }
  const uint16_t idx = ctx->shaderHandles.alloc();
  if (idx == UINT16_MAX || !ctx->backend->createShader(idx, binary)) {
    // The slot is returned if the back-end refuses the shader.
    if (idx != UINT16_MAX) ctx->shaderHandles.release(idx);
    consumeMemory(ctx, mem);
    return invalid;
  }
  ShaderRecord& rec = ctx->shaders[idx];
  // The record is reset so nothing from a previous occupant of the slot remains.
  rec = ShaderRecord{};
  rec.blobHash = blobHash;
  rec.refs = 1;
  rec.kind = binary.kind;
  rec.hashIn = binary.hashIn;
  rec.hashOut = binary.hashOut;
  for (const ShaderUniformInfo& u : binary.uniforms) {
    if (!isIdentifier(u.name.c_str()) || isPredefinedUniform(u.name.c_str())) continue;
    // The low nibble is the uniform type; the high bits carry flags.
    const auto type = static_cast<UniformType::Enum>(u.type & 0x0f);
    if (type >= UniformType::Count) continue;
    const uint16_t uidx = acquireUniform(*ctx, u.name.c_str(), type, u.num);
    // A uniform that gets no slot is skipped, and the shader is still created.
    if (uidx != UINT16_MAX) rec.uniforms.push_back(uidx);
  }
  ctx->shaderByBlob.emplace(blobHash, idx);
  consumeMemory(ctx, mem);
  return ShaderHandle{idx};
}

ShaderHandle createEmbeddedShader(const EmbeddedShader* table, RendererType::Enum type, const char* name) {
  const ShaderHandle invalid = BGFX_INVALID_HANDLE;
  if (table == nullptr || name == nullptr) return invalid;
  // The table ends at a null name and each data list at RendererType::Count. The first entry whose
  // name matches ends the search, even without data for `type`.
  for (const EmbeddedShader* es = table; es->name != nullptr; ++es) {
    if (std::strcmp(es->name, name) != 0) continue;
    for (const EmbeddedShader::Data& d : es->data) {
      if (d.type == RendererType::Count) break;
      if (d.type == type && d.data != nullptr && d.size > 1) return createShader(makeRef(d.data, d.size));
    }
    return invalid;
  }
  return invalid;
}

void destroy(ShaderHandle handle) {
  Context* ctx = context();
  // This drops one reference; programs built from the shader keep it alive.
  if (ctx != nullptr) releaseShaderRef(*ctx, handle.idx);
}

// ---- Programs ----------------------------------------------------------------------------------

ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders) {
  Context* ctx = context();
  ProgramHandle result = BGFX_INVALID_HANDLE;
  if (ctx == nullptr) return result;
  const bool vsLive = ctx->shaderHandles.isLive(vsh.idx);
  const bool fsLive = ctx->shaderHandles.isLive(fsh.idx);
  // Compute programs (no fragment shader) are not supported.
  if (vsLive && fsLive && ctx->shaders[vsh.idx].hashOut == ctx->shaders[fsh.idx].hashIn) {
    const auto key = std::make_pair(vsh.idx, fsh.idx);
    // A program already built from the same pair is shared, and its count grows.
    if (auto it = ctx->programByPair.find(key); it != ctx->programByPair.end()) {
      ++ctx->programs[it->second].refs;
      result.idx = it->second;
    } else {
      const uint16_t idx = ctx->programHandles.alloc();
      if (idx != UINT16_MAX && ctx->backend->createProgram(idx, vsh.idx, fsh.idx)) {
        ProgramRecord& rec = ctx->programs[idx];
        rec.vsh = vsh.idx;
        rec.fsh = fsh.idx;
        rec.refs = 1;
        // Each new program holds its own reference on both shaders.
        ++ctx->shaders[vsh.idx].refs;
        ++ctx->shaders[fsh.idx].refs;
        ctx->programByPair.emplace(key, idx);
        result.idx = idx;
      } else if (idx != UINT16_MAX) {
        ctx->programHandles.release(idx);
      }
    }
  } else if (vsLive && fsLive) {
    std::fprintf(stderr, "renderer: vertex shader output does not match fragment shader input\n");
  }
  // The caller hands its shader references over whether or not the program came about.
  if (destroyShaders) {
    // For example, vs and fs start with 1 reference each, rise to 2 when the program is built, and
    // drop back to 1 here. Destroying the program then brings them to 0.
    releaseShaderRef(*ctx, vsh.idx);
    releaseShaderRef(*ctx, fsh.idx);
  }
  return result;
}

void destroy(ProgramHandle handle) {
  Context* ctx = context();
  if (ctx == nullptr || !ctx->programHandles.isLive(handle.idx)) return;
  ProgramRecord& rec = ctx->programs[handle.idx];
  // On the last reference the pair leaves the map, the back-end destroy is deferred, and the
  // program's shader references are released.
  if (--rec.refs > 0) return;
  ctx->programByPair.erase(std::make_pair(rec.vsh, rec.fsh));
  ctx->programHandles.release(handle.idx);
  deferDestroy(*ctx, ResourceKind::Program, handle.idx);
  releaseShaderRef(*ctx, rec.vsh);
  releaseShaderRef(*ctx, rec.fsh);
}

// ---- Uniforms ----------------------------------------------------------------------------------

UniformHandle createUniform(const char* name, UniformType::Enum type, uint16_t num) {
  Context* ctx = context();
  UniformHandle result = BGFX_INVALID_HANDLE;
  if (ctx == nullptr || !isIdentifier(name) || isPredefinedUniform(name)) return result;
  // Values outside the enum, and End, are refused.
  if (type < 0 || type >= UniformType::Count || type == UniformType::End) return result;
  // An existing name returns its handle with one more reference.
  result.idx = acquireUniform(*ctx, name, type, num);
  return result;
}

void destroy(UniformHandle handle) {
  Context* ctx = context();
  // This drops one reference; shaders that declared the uniform keep it alive.
  if (ctx != nullptr) releaseUniformRef(*ctx, handle.idx);
}

}  // namespace bgfx
