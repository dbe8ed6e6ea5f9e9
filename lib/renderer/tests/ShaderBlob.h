// Shader binaries for tests, and a UI-style GLSL program to wrap in them.
#pragma once

#include <renderer/ShaderBinary.h>

#include <cstdint>
#include <string>
#include <vector>

namespace renderer_test {

// Uniforms of the table: name, type (bgfx::UniformType | 0x10 fragment | 0x20 sampler), count.
inline std::vector<uint8_t> makeShaderBlob(char kind, uint32_t hashIn, uint32_t hashOut, const std::string& code,
                                           const std::vector<renderer::shader_binary::Uniform>& uniforms = {}) {
  std::vector<uint8_t> b;
  renderer::shader_binary::writeBinary(kind, hashIn, hashOut, uniforms, code, [&b](uint8_t v) { b.push_back(v); });
  return b;
}

// The UI-style program: position, texture coordinate and colour in; texture times colour out.
inline const char* kVertexGlsl =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_texcoord0;\n"
    "attribute vec4 a_color0;\n"
    "varying vec2 v_texcoord0;\n"
    "varying vec4 v_color0;\n"
    "uniform mat4 u_viewProj;\n"
    "void main() {\n"
    "  vec4 p = u_viewProj * vec4(a_position, 0.0, 1.0);\n"
    "  gl_Position = vec4(p.xy, 0.0, 1.0);\n"
    "  v_texcoord0 = a_texcoord0;\n"
    "  v_color0 = a_color0;\n"
    "}\n";

inline const char* kFragmentGlsl =
    "varying vec2 v_texcoord0;\n"
    "varying vec4 v_color0;\n"
    "uniform sampler2D s_tex;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(s_tex, v_texcoord0) * v_color0;\n"
    "}\n";

}  // namespace renderer_test
