// OpenGL back-end on an X11 window: GLSL 1.20/1.30 shaders from the shader binaries, one stream
// vertex and index buffer per frame holding the transient pools, draws in the order given.
//
// Index
//   1. Loading and small helpers
//   2. Textures
//   3. Shaders and programs
//   4. Rendering: views, state, bindings, draws, read-back
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Backend.h"
#include "GlFunctions.h"
#include "GlxSurface.h"
#include "TextureFormatInfo.h"
#include "bx/math.h"

namespace renderer::detail {

// ---- 1. Loading and small helpers -----------------------------------------------------------------

bool GlFunctions::load(void* (*getProcAddress)(const char* name)) {
  // Each entry in RENDERER_GL_FUNCTIONS is looked up by its own name. A missing entry is logged
  // and makes the result false, but loading goes on, so one call reports every missing name.
  bool ok = true;
#define RENDERER_GL_LOAD(type, name)                                    \
  name = reinterpret_cast<type>(getProcAddress(#name));                 \
  if (name == nullptr) {                                                \
    std::fprintf(stderr, "renderer: OpenGL entry %s missing\n", #name); \
    ok = false;                                                         \
  }
  RENDERER_GL_FUNCTIONS(RENDERER_GL_LOAD)
#undef RENDERER_GL_LOAD
  return ok;
}

namespace {

// Drops queued errors (bounded: a lost context keeps reporting one).
void clearGlErrors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// Holds the three values passed to glTexImage*: the internal storage format, then the client pixel
// layout and component type of the uploaded data.
struct GlFormat {
  GLint internalFormat;
  GLenum format;
  GLenum type;
};

// Returns false for any format outside the six listed. init uses this to advertise format support,
// and createTexture and updateTexture use it to refuse other formats. BGRA8 is stored as RGBA8 and
// only its upload order differs.
bool glFormatFor(bgfx::TextureFormat::Enum f, GlFormat& out) {
  using TF = bgfx::TextureFormat;
  switch (f) {
    case TF::A8: out = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE}; return true;
    case TF::R8: out = {GL_R8, GL_RED, GL_UNSIGNED_BYTE}; return true;
    case TF::RG8: out = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE}; return true;
    case TF::RGB8: out = {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}; return true;
    case TF::RGBA8: out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}; return true;
    case TF::BGRA8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    default: return false;
  }
}

// Indexed in bgfx::Attrib order. createProgram looks up each name to fill GlProgram::attrib.
const char* const kAttribNames[bgfx::Attrib::Count] = {
    "a_position",  "a_normal",    "a_tangent",   "a_bitangent", "a_color0",    "a_color1",
    "a_color2",    "a_color3",    "a_indices",   "a_weight",    "a_texcoord0", "a_texcoord1",
    "a_texcoord2", "a_texcoord3", "a_texcoord4", "a_texcoord5", "a_texcoord6", "a_texcoord7"};

// These indices address both GlProgram::predefined and kPredefinedNames, so the two must stay in
// the same order. kAlphaRef pairs with "u_alphaRef4".
enum Predefined {
  kViewRect,
  kViewTexel,
  kView,
  kInvView,
  kProj,
  kInvProj,
  kViewProj,
  kInvViewProj,
  kModel,
  kModelView,
  kModelViewProj,
  kAlphaRef,
  kPredefinedCount
};
const char* const kPredefinedNames[kPredefinedCount] = {"u_viewRect", "u_viewTexel", "u_view",          "u_invView",
                                                        "u_proj",     "u_invProj",   "u_viewProj",      "u_invViewProj",
                                                        "u_model",    "u_modelView", "u_modelViewProj", "u_alphaRef4"};

// The argument is a 4-bit field from the state word. Entries 12 and 13 are the constant-colour
// factors that applyState checks for. Values 14 and 15 fall past the table and give GL_ONE.
GLenum blendFactor(uint64_t v) {
  static const GLenum kFactors[] = {GL_ZERO,
                                    GL_ZERO,
                                    GL_ONE,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_DST_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_CONSTANT_COLOR,
                                    GL_ONE_MINUS_CONSTANT_COLOR};
  return v < sizeof(kFactors) / sizeof(kFactors[0]) ? kFactors[v] : GL_ONE;
}

// The argument is a 3-bit field, so values 5 to 7 are possible and fall back to GL_FUNC_ADD.
GLenum blendEquation(uint64_t v) {
  static const GLenum kEquations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
  return v < 5 ? kEquations[v] : GL_FUNC_ADD;
}

// applyState never passes 0, because it handles a zero test field itself. Values of 9 or more give
// GL_ALWAYS.
GLenum depthFunc(uint64_t v) {
  static const GLenum kFuncs[] = {GL_ALWAYS,  GL_LESS,     GL_LEQUAL, GL_EQUAL, GL_GEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_NEVER,  GL_ALWAYS};
  return v < 9 ? kFuncs[v] : GL_ALWAYS;
}

// Every type not listed, including Float, is sent as GL_FLOAT.
GLenum attribType(bgfx::AttribType::Enum t) {
  switch (t) {
    case bgfx::AttribType::Uint8: return GL_UNSIGNED_BYTE;
    case bgfx::AttribType::Uint10: return GL_UNSIGNED_INT_2_10_10_10_REV;
    case bgfx::AttribType::Int16: return GL_SHORT;
    case bgfx::AttribType::Half: return GL_HALF_FLOAT;
    default: return GL_FLOAT;
  }
}

// The argument is the wrap field extracted from the sampler flags. A field value of 0, or any
// value above 3, means GL_REPEAT.
GLint wrapMode(uint32_t v) {
  switch (v) {
    case 1: return GL_MIRRORED_REPEAT;
    case 2: return GL_CLAMP_TO_EDGE;
    case 3: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// creationSampler holds the flags used when a draw asks for the default sampler. currentSampler
// starting at UINT32_MAX marks that nothing has been applied yet, so applySampler sets the
// parameters on its first call.
struct GlTexture {
  GLuint id = 0;
  GLenum target = GL_TEXTURE_2D;
  bgfx::TextureFormat::Enum format = bgfx::TextureFormat::RGBA8;
  uint8_t numMips = 1;
  uint32_t creationSampler = 0;
  uint32_t currentSampler = UINT32_MAX;  // sampler flags last applied
};

// unit caches the value last sent with glUniform1i. It starts at 0, which matches the value GL
// gives sampler uniforms after linking.
struct SamplerSlot {
  std::string name;
  GLint location = -1;
  GLint unit = 0;
};

// attrib and predefined hold -1 for names the linked program does not use, and draw and
// uploadPredefined skip those. samplers lists only the program's own 2D, 3D and cube samplers.
struct GlProgram {
  GLuint id = 0;
  GLint attrib[bgfx::Attrib::Count];
  GLint predefined[kPredefinedCount];
  std::vector<SamplerSlot> samplers;
};

struct GlShader {
  GLuint id = 0;
};

// GLSL as stored in the shader binaries is written without a #version line: pick 1.20 unless the
// code needs 1.30, and make the precision qualifiers of shared GLSL/ESSL sources disappear.
bool containsWord(const std::string& code, const char* word) {
  const size_t n = std::strlen(word);
  auto isIdent = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1))
    if ((at == 0 || !isIdent(code[at - 1])) && (at + n == code.size() || !isIdent(code[at + n]))) return true;
  return false;
}

// Source that already starts with a #version line is passed through unchanged. Any one of the
// listed words selects 1.30. The precision keywords are then defined empty ahead of the code.
std::string prepareSource(const std::string& code) {
  if (code.rfind("#version", 0) == 0) return code;
  static const char* const k130Words[] = {"texelFetch",  "uint",          "uvec2",          "uvec3",         "uvec4",
                                          "gl_VertexID", "gl_InstanceID", "flat",           "noperspective", "smooth",
                                          "isampler2D",  "usampler2D",    "sampler2DArray", "sampler3D"};
  bool needs130 = false;
  for (const char* word : k130Words)
    if (containsWord(code, word)) needs130 = true;
  std::string src = needs130 ? "#version 130\n" : "#version 120\n";
  src += "#define lowp\n#define mediump\n#define highp\n";
  src += code;
  return src;
}

// ---- The back-end ---------------------------------------------------------------------------------

class GlBackend final : public Backend {
 public:
  bgfx::RendererType::Enum type() const override { return bgfx::RendererType::OpenGL; }

  // init fails before creating anything unless it gets a window handle, no external context and
  // the default handle type. If the GL entry points fail to load, the surface is destroyed again
  // before returning false.
  bool init(const bgfx::Init& init, bgfx::Caps& caps) override {
    const bgfx::PlatformData& pd = init.platformData;
    if (pd.nwh == nullptr || pd.context != nullptr || pd.type != bgfx::NativeWindowHandleType::Default) return false;
    if (!m_surface.create(pd.ndt, reinterpret_cast<uintptr_t>(pd.nwh))) return false;
    if (!m_gl.load(&GlxSurface::getProcAddress)) {
      m_surface.destroy();
      return false;
    }
    m_width = init.resolution.width;
    m_height = init.resolution.height;

    GLint maxTextureSize = 0, maxUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &maxUnits);
    // The unit count is clamped to at least 1 and at most kMaxStages. A driver reporting 0 still
    // gives 1, and draw never looks past kMaxStages stages.
    m_maxUnits = std::min<GLint>(std::max<GLint>(maxUnits, 1), kMaxStages);

    caps.supported = BGFX_CAPS_INDEX32 | BGFX_CAPS_TEXTURE_3D | BGFX_CAPS_VERTEX_ATTRIB_HALF;
    caps.homogeneousDepth = true;
    caps.originBottomLeft = true;
    caps.limits.maxTextureSize = static_cast<uint32_t>(std::max<GLint>(maxTextureSize, 1));
    caps.limits.maxTextureLayers = 1;
    caps.limits.maxTextureSamplers = static_cast<uint32_t>(m_maxUnits);
    // Each format that glFormatFor accepts is advertised for 2D, 3D and cube use. Every other
    // format is marked as unsupported.
    for (int f = 0; f < bgfx::TextureFormat::Count; ++f) {
      GlFormat gf;
      caps.formats[f] = glFormatFor(static_cast<bgfx::TextureFormat::Enum>(f), gf)
                            ? BGFX_CAPS_FORMAT_TEXTURE_2D | BGFX_CAPS_FORMAT_TEXTURE_3D | BGFX_CAPS_FORMAT_TEXTURE_CUBE
                            : BGFX_CAPS_FORMAT_TEXTURE_NONE;
    }
    // A renderer string naming one of these software rasterizers sets the vendor ID to the
    // software rasterizer ID.
    if (const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
      if (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"))
        caps.vendorId = BGFX_PCI_ID_SOFTWARE_RASTERIZER;

    // An alignment of 1 lets rows of any byte width be tightly packed. For example, a 3-pixel RGB8
    // row is 9 bytes with no padding. updateTexture and readBack rely on this.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // One vertex buffer and one index buffer are reused for every frame, and render refills them
    // with the whole frame's data.
    m_gl.glGenBuffers(1, &m_vbo);
    m_gl.glGenBuffers(1, &m_ibo);
    // This 1x1 opaque white texture uses nearest filtering, so it is complete without mipmaps.
    // bindUnit binds it to any unit whose stage has no valid texture.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Errors raised during setup are dropped here, so later glGetError checks do not see them.
    clearGlErrors();
    return true;
  }

  // The context is made current before deleting, because GL objects can only be deleted through
  // it. Handles are zeroed afterwards, so a second shutdown skips the buffer and texture deletes.
  void shutdown() override {
    m_surface.makeCurrent();
    for (auto& [idx, t] : m_textures) glDeleteTextures(1, &t.id);
    for (auto& [idx, p] : m_programs) m_gl.glDeleteProgram(p.id);
    for (auto& [idx, s] : m_shaders) m_gl.glDeleteShader(s.id);
    m_textures.clear();
    m_programs.clear();
    m_shaders.clear();
    if (m_white) glDeleteTextures(1, &m_white);
    if (m_vbo) m_gl.glDeleteBuffers(1, &m_vbo);
    if (m_ibo) m_gl.glDeleteBuffers(1, &m_ibo);
    m_white = m_vbo = m_ibo = 0;
    m_surface.destroy();
  }

  // ---- 2. Textures --------------------------------------------------------------------------------

  bool createTexture(uint16_t idx, const TextureDesc& desc, const uint8_t* data, uint32_t size) override {
    // An unsupported format is rejected before any GL object is created. Queued errors are then
    // cleared, so the single check after the upload sees only errors from this texture.
    m_surface.makeCurrent();
    GlFormat gf;
    if (!glFormatFor(desc.info.format, gf)) return false;
    const FormatInfo& fi = formatInfo(desc.info.format);
    clearGlErrors();
    GlTexture t;
    // When a texture is both a cube map and 3D, the cube map wins.
    t.target = desc.info.cubeMap ? GL_TEXTURE_CUBE_MAP : desc.is3D ? GL_TEXTURE_3D : GL_TEXTURE_2D;
    t.format = desc.info.format;
    t.numMips = desc.info.numMips;
    t.creationSampler = static_cast<uint32_t>(desc.flags & BGFX_SAMPLER_BITS_MASK);
    glGenTextures(1, &t.id);
    glBindTexture(t.target, t.id);
    // MAX_LEVEL is capped at the last uploaded level, so the texture is complete with only the
    // mips that were given.
    glTexParameteri(t.target, GL_TEXTURE_MAX_LEVEL, t.numMips - 1);

    // The data holds all mips of side 0, then all mips of side 1, and so on. A 4x4 RGBA8 texture
    // with 2 mips takes 64 bytes, then 16, for 80 in all. Once one level does not fit in size, the
    // offset has passed the end, so no later level is uploaded either; those levels get storage
    // with no data.
    const uint32_t sides = desc.info.cubeMap ? 6 : 1;
    uint64_t offset = 0;
    for (uint32_t side = 0; side < sides; ++side) {
      uint32_t w = desc.info.width, h = desc.info.height, d = desc.info.depth;
      for (uint8_t mip = 0; mip < t.numMips; ++mip) {
        const uint64_t bytes = uint64_t(w) * h * d * fi.bitsPerPixel / 8;
        const uint8_t* pixels = nullptr;
        if (data != nullptr && offset + bytes <= size) pixels = data + offset;
        offset += bytes;
        const GLint level = mip;
        if (t.target == GL_TEXTURE_3D)
          m_gl.glTexImage3D(GL_TEXTURE_3D, level, gf.internalFormat, GLsizei(w), GLsizei(h), GLsizei(d), 0, gf.format,
                            gf.type, pixels);
        else
          glTexImage2D(t.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + side : GL_TEXTURE_2D, level,
                       gf.internalFormat, GLsizei(w), GLsizei(h), 0, gf.format, gf.type, pixels);
        // Each dimension halves with a floor of 1, so 5x3 becomes 2x1 and then 1x1. The depth of a
        // 2D texture stays 1.
        w = std::max<uint32_t>(1, w >> 1);
        h = std::max<uint32_t>(1, h >> 1);
        d = std::max<uint32_t>(1, d >> 1);
      }
    }
    // applySampler needs the texture bound to its target, which it still is here.
    applySampler(t, t.creationSampler);
    glBindTexture(t.target, 0);
    // Binding here changed the active unit behind bindUnit's cache, so the next draw must rebind.
    m_boundUnitsDirty = true;
    // Any GL error during creation deletes the new texture and leaves m_textures unchanged.
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &t.id);
      return false;
    }
    m_textures[idx] = t;
    return true;
  }

  // Only plain 2D textures are updated. Unknown indices, cube maps and 3D textures are ignored,
  // and the side argument is unused.
  void updateTexture(uint16_t idx, uint16_t, uint8_t mip, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                     const uint8_t* data, uint32_t pitch) override {
    m_surface.makeCurrent();
    auto it = m_textures.find(idx);
    if (it == m_textures.end() || it->second.target != GL_TEXTURE_2D) return;
    const GlTexture& t = it->second;
    GlFormat gf;
    if (!glFormatFor(t.format, gf)) return;
    const GLenum format = gf.format, type = gf.type;
    const uint32_t pixelBytes = formatInfo(t.format).bitsPerPixel / 8;
    glBindTexture(GL_TEXTURE_2D, t.id);
    // Unpack alignment stays 1 (set at init). A pitch of whole pixels is one upload through the
    // row length; any other pitch goes row by row.
    if (pitch % pixelBytes == 0) {
      // For RGBA8 at width 10 with a pitch of 48, the row length becomes 12 pixels. A pitch of 42
      // is not a whole number of pixels, so it takes the row-by-row path. The row length is reset
      // to 0 afterwards, so other uploads are unaffected.
      if (pitch != uint32_t(width) * pixelBytes) glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / pixelBytes));
      glTexSubImage2D(GL_TEXTURE_2D, mip, x, y, width, height, format, type, data);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
      for (uint32_t row = 0; row < height; ++row)
        glTexSubImage2D(GL_TEXTURE_2D, mip, x, GLint(y + row), width, 1, format, type, data + size_t(row) * pitch);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    m_boundUnitsDirty = true;
  }

  void destroyTexture(uint16_t idx) override {
    m_surface.makeCurrent();
    auto it = m_textures.find(idx);
    if (it == m_textures.end()) return;
    glDeleteTextures(1, &it->second.id);
    m_textures.erase(it);
    m_boundUnitsDirty = true;
  }

  // ---- 3. Shaders and programs --------------------------------------------------------------------

  bool createShader(uint16_t idx, const ShaderBinary& binary) override {
    m_surface.makeCurrent();
    // The binary must carry GLSL code and be a vertex ('V') or fragment ('F') shader. Anything
    // else is logged and refused.
    if (!binary.hasCode || binary.code.empty() || (binary.kind != 'V' && binary.kind != 'F')) {
      std::fprintf(stderr, "renderer: shader binary has no GLSL code for OpenGL\n");
      return false;
    }
    const std::string src = prepareSource(binary.code);
    const GLuint id = m_gl.glCreateShader(binary.kind == 'V' ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = src.c_str();
    m_gl.glShaderSource(id, 1, &text, nullptr);
    m_gl.glCompileShader(id);
    GLint ok = 0;
    m_gl.glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
    // On a failed compile the log is printed, cut to fit the buffer, and the shader is deleted, so
    // m_shaders gains no entry.
    if (!ok) {
      char log[2048] = {};
      m_gl.glGetShaderInfoLog(id, sizeof(log) - 1, nullptr, log);
      std::fprintf(stderr, "renderer: shader compile failed:\n%s\n", log);
      m_gl.glDeleteShader(id);
      return false;
    }
    m_shaders[idx] = GlShader{id};
    return true;
  }

  void destroyShader(uint16_t idx) override {
    m_surface.makeCurrent();
    auto it = m_shaders.find(idx);
    if (it == m_shaders.end()) return;
    m_gl.glDeleteShader(it->second.id);
    m_shaders.erase(it);
  }

  // Both shader indices must already be created. The shaders are detached after linking, so the
  // linked program does not depend on them staying attached.
  bool createProgram(uint16_t idx, uint16_t vsh, uint16_t fsh) override {
    m_surface.makeCurrent();
    auto vs = m_shaders.find(vsh), fs = m_shaders.find(fsh);
    if (vs == m_shaders.end() || fs == m_shaders.end()) return false;
    GlProgram p;
    p.id = m_gl.glCreateProgram();
    m_gl.glAttachShader(p.id, vs->second.id);
    m_gl.glAttachShader(p.id, fs->second.id);
    m_gl.glLinkProgram(p.id);
    GLint ok = 0;
    m_gl.glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    m_gl.glDetachShader(p.id, vs->second.id);
    m_gl.glDetachShader(p.id, fs->second.id);
    if (!ok) {
      char log[2048] = {};
      m_gl.glGetProgramInfoLog(p.id, sizeof(log) - 1, nullptr, log);
      std::fprintf(stderr, "renderer: program link failed:\n%s\n", log);
      m_gl.glDeleteProgram(p.id);
      return false;
    }
    for (int a = 0; a < bgfx::Attrib::Count; ++a) p.attrib[a] = m_gl.glGetAttribLocation(p.id, kAttribNames[a]);
    for (int u = 0; u < kPredefinedCount; ++u) p.predefined[u] = -1;

    GLint count = 0;
    m_gl.glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[256] = {};
      GLint arraySize = 0;
      GLenum type = 0;
      m_gl.glGetActiveUniform(p.id, GLuint(i), sizeof(name) - 1, nullptr, &arraySize, &type, name);
      // Array uniforms are reported as "name[0]". Cutting at the bracket makes the name match
      // kPredefinedNames and the stored sampler names. The location of the base name is that of
      // element 0.
      if (char* bracket = std::strchr(name, '[')) *bracket = '\0';
      const GLint location = m_gl.glGetUniformLocation(p.id, name);
      bool predefined = false;
      for (int u = 0; u < kPredefinedCount; ++u)
        if (std::strcmp(name, kPredefinedNames[u]) == 0) {
          p.predefined[u] = location;
          predefined = true;
        }
      // Predefined names never become sampler slots, and only 2D, 3D and cube sampler types do.
      const bool sampler = type == GL_SAMPLER_2D || type == GL_SAMPLER_3D || type == GL_SAMPLER_CUBE;
      if (!predefined && sampler) p.samplers.push_back(SamplerSlot{name, location, 0});
    }
    m_programs[idx] = std::move(p);
    // The current program is reset, so the next draw calls glUseProgram even if it uses the same
    // index.
    m_currentProgram = UINT16_MAX;
    return true;
  }

  void destroyProgram(uint16_t idx) override {
    m_surface.makeCurrent();
    auto it = m_programs.find(idx);
    if (it == m_programs.end()) return;
    m_gl.glDeleteProgram(it->second.id);
    m_programs.erase(it);
    m_currentProgram = UINT16_MAX;
  }

  // Only the name is kept, because draw uses it to match a stage's sampler uniform with a program
  // sampler of the same name. The type and count are ignored.
  void createUniform(uint16_t idx, const std::string& name, bgfx::UniformType::Enum, uint16_t) override {
    m_uniformNames[idx] = name;
  }
  void destroyUniform(uint16_t idx) override { m_uniformNames.erase(idx); }

  // ---- 4. Rendering -------------------------------------------------------------------------------

  void render(const RenderFrame& frame, ScreenShot* shot) override {
    // The frame's vertex and index bytes are uploaded whole into the shared buffers. Draws then
    // address them by startVertex and startIndex, and a zero size uploads no data.
    m_surface.makeCurrent();
    m_gl.glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    m_gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.vertexBytes), frame.vertexBytes ? frame.vertexData : nullptr,
                      GL_STREAM_DRAW);
    m_gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    m_gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(frame.indexBytes),
                      frame.indexBytes ? frame.indexData : nullptr, GL_STREAM_DRAW);
    // With clockwise front faces, CULL_CW in applyState culls GL_FRONT, which removes clockwise
    // triangles.
    glFrontFace(GL_CW);
    // All caches are reset at the start of each frame. This way the first draw sets state, program
    // and texture bindings no matter what happened between frames.
    m_stateValid = false;
    m_currentProgram = UINT16_MAX;
    m_gl.glUseProgram(0);
    m_boundUnitsDirty = true;

    // A view begins, with its clear and scissor, when the view index differs from the previous
    // item's. Items with no program still trigger this.
    int currentView = -1;
    for (uint32_t i = 0; i < frame.numItems; ++i) {
      const DrawItem& item = frame.items[i];
      if (item.view != currentView) {
        currentView = item.view;
        beginView(frame.views[item.view]);
      }
      if (item.program == UINT16_MAX) continue;
      draw(frame, frame.views[item.view], item);
    }

    // The screenshot is read before the swap, while the back buffer still holds this frame.
    if (shot != nullptr) readBack(*shot);
    m_surface.swap();
  }

 private:
  // These matrices and the view rect are computed once per view in beginView and read by
  // uploadPredefined for each draw.
  struct ViewMatrices {
    float view[16], invView[16], proj[16], invProj[16], viewProj[16], invViewProj[16];
    float rect[4];
  } m_vm{};
  GLint m_viewport[4] = {0, 0, 1, 1};

  // The view rect clipped to the back buffer, in GL's bottom-up coordinates.
  void toGlRect(const uint16_t* r, GLint* out) const {
    // With an 800x600 back buffer, the rect {700,500,200,200} clips to x 700..800 and y 500..600,
    // giving {700, 0, 100, 100}. The y origin flips through H - y1. A rect starting past the edge
    // gets a width or height of 0.
    const int64_t W = m_width, H = m_height;
    const int64_t x0 = std::min<int64_t>(r[0], W), y0 = std::min<int64_t>(r[1], H);
    const int64_t x1 = std::min<int64_t>(int64_t(r[0]) + r[2], W), y1 = std::min<int64_t>(int64_t(r[1]) + r[3], H);
    out[0] = GLint(x0);
    out[1] = GLint(H - y1);
    out[2] = GLint(x1 - x0);
    out[3] = GLint(y1 - y0);
  }

  void beginView(const ViewState& v) {
    toGlRect(v.rect, m_viewport);
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    std::memcpy(m_vm.view, v.view, sizeof(m_vm.view));
    std::memcpy(m_vm.proj, v.proj, sizeof(m_vm.proj));
    bx::mtxMul(m_vm.viewProj, v.view, v.proj);
    bx::mtxInverse(m_vm.invView, v.view);
    bx::mtxInverse(m_vm.invProj, v.proj);
    bx::mtxInverse(m_vm.invViewProj, m_vm.viewProj);
    for (int k = 0; k < 4; ++k) m_vm.rect[k] = v.rect[k];

    if (v.clearFlags != 0) {
      // The clear covers the view rect only; the view's scissor does not apply to it.
      glEnable(GL_SCISSOR_TEST);
      glScissor(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
      GLbitfield bits = 0;
      if (v.clearFlags & BGFX_CLEAR_COLOR) {
        // glClear obeys the write masks, and the last draw may have turned them off, so each
        // cleared buffer's mask is forced on here. m_stateValid is then cleared, so the next
        // applyState restores the draw masks. For example, clearRgba 0xff0000ff gives r=1, g=0,
        // b=0, a=1.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const uint32_t c = v.clearRgba;
        glClearColor(float((c >> 24) & 0xff) / 255.0f, float((c >> 16) & 0xff) / 255.0f,
                     float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
      }
      if (v.clearFlags & BGFX_CLEAR_DEPTH) {
        glDepthMask(GL_TRUE);
        glClearDepth(v.clearDepth);
        bits |= GL_DEPTH_BUFFER_BIT;
      }
      if (v.clearFlags & BGFX_CLEAR_STENCIL) {
        glStencilMask(0xff);
        glClearStencil(v.clearStencil);
        bits |= GL_STENCIL_BUFFER_BIT;
      }
      glClear(bits);
      m_stateValid = false;
    }
    // Draw scissor: the view's, when set.
    if (v.scissor[2] != 0 && v.scissor[3] != 0) {
      GLint s[4];
      toGlRect(v.scissor, s);
      glEnable(GL_SCISSOR_TEST);
      glScissor(s[0], s[1], s[2], s[3]);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
  }

  void applyState(uint64_t state, uint32_t rgba) {
    // State is skipped only when the cache is valid and both the state word and the blend colour
    // match the last ones applied.
    if (m_stateValid && state == m_state && rgba == m_rgba) return;
    m_stateValid = true;
    m_state = state;
    m_rgba = rgba;
    glColorMask((state & BGFX_STATE_WRITE_R) ? GL_TRUE : GL_FALSE, (state & BGFX_STATE_WRITE_G) ? GL_TRUE : GL_FALSE,
                (state & BGFX_STATE_WRITE_B) ? GL_TRUE : GL_FALSE, (state & BGFX_STATE_WRITE_A) ? GL_TRUE : GL_FALSE);
    const uint64_t depthTest = (state & BGFX_STATE_DEPTH_TEST_MASK) >> BGFX_STATE_DEPTH_TEST_SHIFT;
    const bool writeZ = (state & BGFX_STATE_WRITE_Z) != 0;
    // Depth writes happen only while GL_DEPTH_TEST is enabled. So the test is enabled for writes
    // too, and with no test field set it passes every fragment through GL_ALWAYS.
    if (depthTest != 0 || writeZ) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(depthTest != 0 ? depthFunc(depthTest) : GL_ALWAYS);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(writeZ ? GL_TRUE : GL_FALSE);

    const uint64_t cull = state & BGFX_STATE_CULL_MASK;
    if (cull == BGFX_STATE_CULL_CW) {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
    } else if (cull == BGFX_STATE_CULL_CCW) {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
    } else {
      glDisable(GL_CULL_FACE);
    }

    const uint64_t blend = (state & BGFX_STATE_BLEND_MASK) >> BGFX_STATE_BLEND_SHIFT;
    if (blend != 0) {
      const uint64_t srcRgb = blend & 0xf, dstRgb = (blend >> 4) & 0xf;
      uint64_t srcA = (blend >> 8) & 0xf, dstA = (blend >> 12) & 0xf;
      // When both alpha factors are 0, the alpha channel reuses the RGB factors.
      if (srcA == 0 && dstA == 0) {
        srcA = srcRgb;
        dstA = dstRgb;
      }
      glEnable(GL_BLEND);
      m_gl.glBlendFuncSeparate(blendFactor(srcRgb), blendFactor(dstRgb), blendFactor(srcA), blendFactor(dstA));
      const uint64_t eq = (state & BGFX_STATE_BLEND_EQUATION_MASK) >> BGFX_STATE_BLEND_EQUATION_SHIFT;
      // The low 3 bits of the field select the RGB equation, and the next 3 bits select the alpha
      // one.
      m_gl.glBlendEquationSeparate(blendEquation(eq & 7), blendEquation((eq >> 3) & 7));
      // Factor indices 12 and 13 are the constant-colour entries, so the blend colour is set from
      // rgba only when one of them is used. The red byte is the highest.
      if (srcRgb >= 12 || dstRgb >= 12 || srcA >= 12 || dstA >= 12)
        m_gl.glBlendColor(float((rgba >> 24) & 0xff) / 255.0f, float((rgba >> 16) & 0xff) / 255.0f,
                          float((rgba >> 8) & 0xff) / 255.0f, float(rgba & 0xff) / 255.0f);
    } else {
      glDisable(GL_BLEND);
    }
  }

  // The texture must be bound to its target on the active unit. Mipmapped min filters are chosen
  // only when there is more than one level; a single level uses a plain filter.
  void applySampler(GlTexture& t, uint32_t flags) {
    if (t.currentSampler == flags) return;
    t.currentSampler = flags;
    const GLint wrapU = wrapMode((flags & BGFX_SAMPLER_U_MASK) >> BGFX_SAMPLER_U_SHIFT);
    const GLint wrapV = wrapMode((flags & BGFX_SAMPLER_V_MASK) >> BGFX_SAMPLER_V_SHIFT);
    const GLint wrapW = wrapMode((flags & BGFX_SAMPLER_W_MASK) >> BGFX_SAMPLER_W_SHIFT);
    const bool minPoint = (flags & BGFX_SAMPLER_MIN_MASK) == BGFX_SAMPLER_MIN_POINT;
    const bool magPoint = (flags & BGFX_SAMPLER_MAG_MASK) == BGFX_SAMPLER_MAG_POINT;
    const bool mipPoint = (flags & BGFX_SAMPLER_MIP_MASK) == BGFX_SAMPLER_MIP_POINT;
    GLint minFilter = minPoint ? GL_NEAREST : GL_LINEAR;
    if (t.numMips > 1)
      minFilter = minPoint ? (mipPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR)
                           : (mipPoint ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_S, wrapU);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_T, wrapV);
    // WRAP_R is set only for cube and 3D targets.
    if (t.target != GL_TEXTURE_2D) glTexParameteri(t.target, GL_TEXTURE_WRAP_R, wrapW);
    glTexParameteri(t.target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(t.target, GL_TEXTURE_MAG_FILTER, magPoint ? GL_NEAREST : GL_LINEAR);
  }

  // A missing or unknown texture binds the white texture on GL_TEXTURE_2D, and no sampler is
  // applied. When a unit switches targets, the old target is unbound first, so a unit never keeps
  // two targets bound.
  void bindUnit(GLint unit, const StageBinding& b) {
    GLuint id = m_white;
    GLenum target = GL_TEXTURE_2D;
    GlTexture* tex = nullptr;
    if (b.texture != UINT16_MAX) {
      auto it = m_textures.find(b.texture);
      if (it != m_textures.end()) tex = &it->second;
    }
    if (tex != nullptr) {
      id = tex->id;
      target = tex->target;
    }
    m_gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    if (m_boundUnitsDirty || m_bound[unit] != id) {
      if (m_boundTarget[unit] != target && m_bound[unit] != 0) glBindTexture(m_boundTarget[unit], 0);
      glBindTexture(target, id);
      m_bound[unit] = id;
      m_boundTarget[unit] = target;
    }
    // A stage carrying the internal-default flag uses the texture's creation flags. Otherwise its
    // own masked sampler flags are used.
    if (tex != nullptr)
      applySampler(
          *tex, (b.flags & BGFX_SAMPLER_INTERNAL_DEFAULT) ? tex->creationSampler : (b.flags & BGFX_SAMPLER_BITS_MASK));
  }

  void draw(const RenderFrame& frame, const ViewState& view, const DrawItem& item) {
    auto pit = m_programs.find(item.program);
    // An unknown program skips the draw without error.
    if (pit == m_programs.end()) return;
    GlProgram& p = pit->second;
    applyState(item.state, item.rgba);
    if (m_currentProgram != item.program) {
      m_gl.glUseProgram(p.id);
      m_currentProgram = item.program;
    }

    // Samplers: a sampler named like the uniform bound to a stage reads that stage; others keep
    // their unit (0 unless set). A unit without a valid texture reads opaque white.
    for (SamplerSlot& slot : p.samplers) {
      // For each program sampler, the first stage below m_maxUnits whose sampler uniform has the
      // same name sets its unit. For example, slot "s_tex" with stage 2 bound to a uniform named
      // "s_tex" reads unit 2. glUniform1i is sent only when the unit changes, and the program is
      // already in use at this point.
      GLint unit = slot.unit;
      for (int s = 0; s < m_maxUnits; ++s) {
        const uint16_t u = item.stages[s].sampler;
        if (u == UINT16_MAX) continue;
        auto nit = m_uniformNames.find(u);
        if (nit != m_uniformNames.end() && nit->second == slot.name) {
          unit = s;
          break;
        }
      }
      if (unit != slot.unit) {
        m_gl.glUniform1i(slot.location, unit);
        slot.unit = unit;
      }
      bindUnit(unit, item.stages[unit]);
    }
    // A program with no sampler slots still gets stage 0's texture bound, when one is set.
    if (p.samplers.empty() && item.stages[0].texture != UINT16_MAX) bindUnit(0, item.stages[0]);
    // The dirty flag is cleared only after a draw has rebound its units from the cache reset.
    m_boundUnitsDirty = false;

    uploadPredefined(p, view, item);

    const StreamBinding& s0 = item.streams[0];
    const bgfx::VertexLayout& layout = frame.layouts[s0.layout];
    // Attribute pointers start at the draw's first vertex in the shared buffer. For example,
    // startVertex 100 with stride 32 gives a base of 3200, which is why glDrawArrays starts at 0.
    const uintptr_t base = uintptr_t(s0.startVertex) * layout.m_stride;
    m_gl.glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    for (int a = 0; a < bgfx::Attrib::Count; ++a) {
      const GLint loc = p.attrib[a];
      if (loc < 0) continue;
      const auto attr = static_cast<bgfx::Attrib::Enum>(a);
      if (layout.has(attr)) {
        uint8_t num;
        bgfx::AttribType::Enum type;
        bool normalized, asInt;
        layout.decode(attr, num, type, normalized, asInt);
        m_gl.glEnableVertexAttribArray(GLuint(loc));
        m_gl.glVertexAttribPointer(GLuint(loc), num, attribType(type), normalized ? GL_TRUE : GL_FALSE, layout.m_stride,
                                   reinterpret_cast<const void*>(base + layout.m_offset[a]));
      } else {
        m_gl.glDisableVertexAttribArray(GLuint(loc));
      }
    }

    const uint64_t pt = (item.state & BGFX_STATE_PT_MASK) >> BGFX_STATE_PT_SHIFT;
    static const GLenum kPrims[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_LINES, GL_LINE_STRIP, GL_POINTS};
    // The primitive field has 5 table entries, and any other value draws triangles.
    const GLenum prim = pt < 5 ? kPrims[pt] : GL_TRIANGLES;
    if (item.indexed) {
      m_gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
      // The start index is scaled to bytes, so a 32-bit draw at startIndex 6 starts at byte 24.
      // Index values count from the draw's own first vertex, because the attribute pointers
      // already include base.
      const uintptr_t offset = uintptr_t(item.startIndex) * (item.index32 ? 4 : 2);
      glDrawElements(prim, GLsizei(item.numIndices), item.index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                     reinterpret_cast<const void*>(offset));
    } else {
      glDrawArrays(prim, 0, GLsizei(s0.numVertices));
    }
  }

  // The model matrix is always identity, so model-view reuses the view matrix and
  // model-view-projection reuses the view-projection matrix. Uniforms with location -1 are
  // skipped. u_viewTexel holds the reciprocal rect size with a floor of 1, so a 640-wide rect
  // gives 1/640. The alpha reference is the state field divided by 255.
  void uploadPredefined(const GlProgram& p, const ViewState&, const DrawItem& item) {
    auto mat = [&](int which, const float* m) {
      if (p.predefined[which] >= 0) m_gl.glUniformMatrix4fv(p.predefined[which], 1, GL_FALSE, m);
    };
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    mat(kView, m_vm.view);
    mat(kInvView, m_vm.invView);
    mat(kProj, m_vm.proj);
    mat(kInvProj, m_vm.invProj);
    mat(kViewProj, m_vm.viewProj);
    mat(kInvViewProj, m_vm.invViewProj);
    mat(kModel, kIdentity);
    mat(kModelView, m_vm.view);
    mat(kModelViewProj, m_vm.viewProj);
    if (p.predefined[kViewRect] >= 0) m_gl.glUniform4fv(p.predefined[kViewRect], 1, m_vm.rect);
    if (p.predefined[kViewTexel] >= 0) {
      const float texel[4] = {1.0f / std::max(m_vm.rect[2], 1.0f), 1.0f / std::max(m_vm.rect[3], 1.0f), 0, 0};
      m_gl.glUniform4fv(p.predefined[kViewTexel], 1, texel);
    }
    if (p.predefined[kAlphaRef] >= 0) {
      const float ref = float((item.state & BGFX_STATE_ALPHA_REF_MASK) >> BGFX_STATE_ALPHA_REF_SHIFT) / 255.0f;
      const float v[4] = {ref, 0, 0, 0};
      m_gl.glUniform4fv(p.predefined[kAlphaRef], 1, v);
    }
  }

  // The whole back buffer is read as packed RGBA8 rows, using pack alignment 1. Rows are then
  // flipped so row 0 is the top: with a height of 600, output row 0 comes from GL row 599.
  void readBack(ScreenShot& shot) {
    shot.width = m_width;
    shot.height = m_height;
    const size_t rowBytes = size_t(m_width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * m_height);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    shot.rgba.resize(bottomUp.size());
    for (uint32_t y = 0; y < m_height; ++y)
      std::memcpy(shot.rgba.data() + size_t(y) * rowBytes, bottomUp.data() + size_t(m_height - 1 - y) * rowBytes,
                  rowBytes);
  }

  GlxSurface m_surface;
  GlFunctions m_gl;
  // Set once from the init resolution. Viewport clipping and readBack rely on these values.
  uint32_t m_width = 1;
  uint32_t m_height = 1;
  GLint m_maxUnits = 1;
  GLuint m_vbo = 0, m_ibo = 0, m_white = 0;
  std::unordered_map<uint16_t, GlTexture> m_textures;
  std::unordered_map<uint16_t, GlShader> m_shaders;
  std::unordered_map<uint16_t, GlProgram> m_programs;
  std::unordered_map<uint16_t, std::string> m_uniformNames;
  uint16_t m_currentProgram = UINT16_MAX;
  bool m_stateValid = false;
  uint64_t m_state = 0;
  uint32_t m_rgba = 0;
  // These are per-unit caches of the bound texture id and target that bindUnit uses to skip
  // redundant binds. They are trusted only while m_boundUnitsDirty is false.
  GLuint m_bound[kMaxStages] = {};
  GLenum m_boundTarget[kMaxStages] = {};
  bool m_boundUnitsDirty = true;
};

}  // namespace

// The back-end is allocated with new and not yet initialized. Its init call loads the GL entry
// points and creates the surface that the other methods use.
Backend* createGlBackend() {
  return new GlBackend();
}

}  // namespace renderer::detail
