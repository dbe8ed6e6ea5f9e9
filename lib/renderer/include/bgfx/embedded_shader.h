// Tables of shader binaries embedded in the program, one blob per renderer back-end.
#pragma once

#include <cstdint>

#include "bgfx/bgfx.h"

namespace bgfx {

struct EmbeddedShader {
  struct Data {
    RendererType::Enum type;
    const uint8_t* data;
    uint32_t size;
  };
  const char* name;                // nullptr ends a table
  Data data[RendererType::Count];  // ends at the first entry of type Count
};

// The blob every shader has under the no-op back-end: "VSH", version 5, six zero bytes.
inline constexpr uint8_t kNoopShaderBlob[10] = {'V', 'S', 'H', 5, 0, 0, 0, 0, 0, 0};

// Finds `name` in the table and creates the shader from the first entry of renderer type `type`
// (larger than one byte). An unknown name or a missing entry gives an invalid handle; there is
// no fallback to another renderer's entry. The blob is referenced, not copied.
ShaderHandle createEmbeddedShader(const EmbeddedShader* table, RendererType::Enum type, const char* name);

}  // namespace bgfx

// One table record for shader `name`, built from arrays `name_glsl` (OpenGL: GLSL text in a shader
// binary) and the no-op placeholder. The back-ends this library can start are OpenGL and Noop.
#define BGFX_EMBEDDED_SHADER(name)                                                                      \
  {                                                                                                     \
#name, {                                                                                            \
      {bgfx::RendererType::OpenGL, name##_glsl, uint32_t(sizeof(name##_glsl))},                         \
          {bgfx::RendererType::Noop, bgfx::kNoopShaderBlob, uint32_t(sizeof(bgfx::kNoopShaderBlob))}, { \
        bgfx::RendererType::Count, nullptr, 0                                                           \
      }                                                                                                 \
    }                                                                                                   \
  }

#define BGFX_EMBEDDED_SHADER_END()              \
  {                                             \
    nullptr, {                                  \
      { bgfx::RendererType::Count, nullptr, 0 } \
    }                                           \
  }
