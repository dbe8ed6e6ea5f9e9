// Builds shader binaries for tests: "VSH"/"FSH" + version 11, hashes, uniform table, code, 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace renderer_test {

struct BlobUniform {
  std::string name;
  uint8_t type;  // bgfx::UniformType | 0x10 fragment | 0x20 sampler
  uint8_t num;
};

inline std::vector<uint8_t> makeShaderBlob(char kind, uint32_t hashIn, uint32_t hashOut, const std::string& code,
                                           const std::vector<BlobUniform>& uniforms = {}) {
  std::vector<uint8_t> b;
  auto u8 = [&](uint8_t v) { b.push_back(v); };
  auto u16 = [&](uint16_t v) {
    u8(uint8_t(v & 0xff));
    u8(uint8_t(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(uint16_t(v & 0xffff));
    u16(uint16_t(v >> 16));
  };
  u8(uint8_t(kind));
  u8('S');
  u8('H');
  u8(11);
  u32(hashIn);
  u32(hashOut);
  u16(uint16_t(uniforms.size()));
  for (const BlobUniform& u : uniforms) {
    u8(uint8_t(u.name.size()));
    b.insert(b.end(), u.name.begin(), u.name.end());
    u8(u.type);
    u8(u.num);
    u16(0);  // register index
    u16(1);  // register count
    u8(0);   // texture component
    u8(0);   // texture dimension
    u16(0);  // texture format
  }
  u32(uint32_t(code.size()));
  b.insert(b.end(), code.begin(), code.end());
  u8(0);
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
