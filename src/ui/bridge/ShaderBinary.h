#pragma once

// Shader binaries (format version 11) built by the compiler around shader source text: magic,
// input and output hashes, the uniform records, the code and its terminating zero. The OpenGL
// back-end takes GLSL text in this wrapping.

#include <array>
#include <cstddef>
#include <cstdint>

namespace shader_binary
{

inline constexpr uint8_t kFormatVersion = 11;

// Uniform type byte: the type in the low nibble, plus where it is used.
inline constexpr uint8_t kTypeSampler = 0;
inline constexpr uint8_t kTypeMat4 = 4;
inline constexpr uint8_t kFragmentBit = 0x10;
inline constexpr uint8_t kSamplerBit = 0x20;

template <std::size_t N>
constexpr void Put(std::array<uint8_t, N>& out, std::size_t& at, uint32_t value, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out[at++] = static_cast<uint8_t>(value >> (8 * b));
}

// One uniform record: name length, name, type, count, register index and count, texture
// component and dimension, texture format.
template <std::size_t NameN>
constexpr std::array<uint8_t, NameN - 1 + 11> UniformRecord(const char (&name)[NameN], uint8_t type,
                                                            uint8_t num, uint16_t regIndex, uint16_t regCount)
{
    std::array<uint8_t, NameN - 1 + 11> out{};
    std::size_t at = 0;
    Put(out, at, NameN - 1, 1);
    for (std::size_t k = 0; k + 1 < NameN; ++k)
        out[at++] = static_cast<uint8_t>(name[k]);
    Put(out, at, type, 1);
    Put(out, at, num, 1);
    Put(out, at, regIndex, 2);
    Put(out, at, regCount, 2);
    Put(out, at, 0, 1); // texture component
    Put(out, at, 0, 1); // texture dimension
    Put(out, at, 0, 2); // texture format
    return out;
}

// The whole binary of one shader with one uniform record. `kind` is 'V' or 'F'.
template <std::size_t UniformN, std::size_t CodeN>
constexpr std::array<uint8_t, 14 + UniformN + 4 + CodeN>
MakeBinary(char kind, uint32_t hashIn, uint32_t hashOut, const std::array<uint8_t, UniformN>& uniform,
           const char (&code)[CodeN])
{
    std::array<uint8_t, 14 + UniformN + 4 + CodeN> out{};
    std::size_t at = 0;
    out[at++] = static_cast<uint8_t>(kind);
    out[at++] = 'S';
    out[at++] = 'H';
    out[at++] = kFormatVersion;
    Put(out, at, hashIn, 4);
    Put(out, at, hashOut, 4);
    Put(out, at, 1, 2); // one uniform
    for (uint8_t b : uniform)
        out[at++] = b;
    Put(out, at, static_cast<uint32_t>(CodeN - 1), 4);
    for (std::size_t k = 0; k + 1 < CodeN; ++k)
        out[at++] = static_cast<uint8_t>(code[k]);
    out[at++] = 0; // GLSL binaries end at this zero
    return out;
}

} // namespace shader_binary
