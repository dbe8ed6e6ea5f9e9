// Reader of shader binaries (the format and its writer: renderer/ShaderBinary.h); it also takes
// the older versions down to 5 (3 for compute shaders).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace renderer::detail {

struct ShaderUniformInfo {
  std::string name;
  uint8_t type = 0;  // low nibble: bgfx::UniformType; 0x10 fragment, 0x20 sampler
  uint8_t num = 0;
  uint16_t regIndex = 0;
  uint16_t regCount = 0;
};

struct ShaderBinary {
  char kind = 0;  // 'V', 'F' or 'C'
  uint8_t version = 0;
  uint32_t hashIn = 0;
  uint32_t hashOut = 0;
  std::vector<ShaderUniformInfo> uniforms;
  bool hasCode = false;  // the no-op placeholder ends before the code
  std::string code;
};

// false when the bytes are not a well-formed shader binary; every read is bounds-checked.
bool parseShaderBinary(const uint8_t* data, uint32_t size, ShaderBinary& out);

}  // namespace renderer::detail
