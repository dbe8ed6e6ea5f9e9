// The shader-binary format that bgfx::createShader reads: magic "VSH"/"FSH"/"CSH" and the format
// version, input and output hashes, the uniform table, then the code (GLSL text for OpenGL) and a
// terminating zero byte. The writer serves at compile time (shaders embedded in a program) and at
// run time alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace renderer::shader_binary {

inline constexpr uint8_t kFormatVersion = 11;

// Uniform type byte: bgfx::UniformType in the low nibble, plus where it is used.
inline constexpr uint8_t kTypeSampler = 0;
inline constexpr uint8_t kTypeMat4 = 4;
inline constexpr uint8_t kFragmentBit = 0x10;
inline constexpr uint8_t kSamplerBit = 0x20;

struct Uniform {
  std::string_view name;
  uint8_t type = 0;
  uint8_t num = 1;
  uint16_t regIndex = 0;
  uint16_t regCount = 1;
};

// Hands the binary to put(uint8_t) byte by byte. `kind` is 'V', 'F' or 'C'.
template <class Put>
constexpr void writeBinary(char kind, uint32_t hashIn, uint32_t hashOut, std::span<const Uniform> uniforms,
                           std::string_view code, Put&& put) {
  const auto le = [&](uint32_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) put(static_cast<uint8_t>(value >> (8 * b)));
  };
  put(static_cast<uint8_t>(kind));
  put(uint8_t{'S'});
  put(uint8_t{'H'});
  put(kFormatVersion);
  le(hashIn, 4);
  le(hashOut, 4);
  le(static_cast<uint32_t>(uniforms.size()), 2);
  for (const Uniform& u : uniforms) {
    le(static_cast<uint32_t>(u.name.size()), 1);
    for (char c : u.name) put(static_cast<uint8_t>(c));
    le(u.type, 1);
    le(u.num, 1);
    le(u.regIndex, 2);
    le(u.regCount, 2);
    le(0, 1);  // texture component
    le(0, 1);  // texture dimension
    le(0, 2);  // texture format
  }
  le(static_cast<uint32_t>(code.size()), 4);
  for (char c : code) put(static_cast<uint8_t>(c));
  put(uint8_t{0});  // GLSL binaries end at this zero
}

// Bytes of a binary with these uniforms and this code.
constexpr std::size_t binarySize(std::span<const Uniform> uniforms, std::string_view code) {
  std::size_t size = 0;
  writeBinary('V', 0, 0, uniforms, code, [&size](uint8_t) { ++size; });
  return size;
}

// The binary as an array, for shaders built into a program; N is binarySize(uniforms, code).
template <std::size_t N>
constexpr std::array<uint8_t, N> makeBinary(char kind, uint32_t hashIn, uint32_t hashOut,
                                            std::span<const Uniform> uniforms, std::string_view code) {
  std::array<uint8_t, N> out{};
  std::size_t at = 0;
  writeBinary(kind, hashIn, hashOut, uniforms, code, [&](uint8_t b) { out[at++] = b; });
  return out;
}

}  // namespace renderer::shader_binary
