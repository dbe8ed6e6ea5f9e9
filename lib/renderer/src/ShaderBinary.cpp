/*
 * Parses a shader binary from a byte buffer into a ShaderBinary using a Reader that tracks its
 * position and refuses any read longer than what remains. The fields come in order: a four-byte
 * magic and version, the input hash, an output hash from version 6, an optional uniform table,
 * then optional code. The first failed read returns false and leaves `out` partly filled.
 */
#include "ShaderBinary.h"

#include <cstring>

namespace renderer::detail {
namespace {

class Reader {
 public:
  Reader(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}
  bool read(void* out, uint32_t n) {
    // m_pos never passes m_size, so the subtraction cannot wrap; a failed read leaves the position
    // where it was.
    if (m_size - m_pos < n) return false;
    std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return true;
  }
  template <class T>
  bool read(T& out) {
    return read(&out, sizeof(T));
  }
  bool atEnd() const { return m_pos == m_size; }

 private:
  const uint8_t* m_data;
  uint32_t m_size;
  uint32_t m_pos = 0;
};

}  // namespace

bool parseShaderBinary(const uint8_t* data, uint32_t size, ShaderBinary& out) {
  out = ShaderBinary{};
  // Eight bytes is the magic plus the input hash, the least a valid binary holds.
  if (data == nullptr || size < 8) return false;
  Reader in(data, size);
  uint8_t magic[4];
  if (!in.read(magic, 4)) return false;
  if ((magic[0] != 'V' && magic[0] != 'F' && magic[0] != 'C') || magic[1] != 'S' || magic[2] != 'H') return false;
  out.kind = static_cast<char>(magic[0]);
  out.version = magic[3];
  // Compute shaders are accepted from version 3, vertex and fragment shaders from version 5.
  if (out.version < (out.kind == 'C' ? 3 : 5)) return false;

  if (!in.read(out.hashIn)) return false;
  // Before version 6 the output hash equals the input hash, so createProgram's match between
  // vertex output and fragment input still works.
  out.hashOut = out.hashIn;
  if (out.version >= 6 && !in.read(out.hashOut)) return false;

  uint16_t count = 0;
  // A binary that ends right after the hashes is accepted, with no uniforms and hasCode false.
  if (in.atEnd()) return true;  // no uniform table, no code
  if (!in.read(count)) return false;
  out.uniforms.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    ShaderUniformInfo u;
    uint8_t nameLen = 0;
    if (!in.read(nameLen)) return false;
    u.name.resize(nameLen);
    if (nameLen && !in.read(u.name.data(), nameLen)) return false;
    if (!in.read(u.type) || !in.read(u.num) || !in.read(u.regIndex) || !in.read(u.regCount)) return false;
    // These texture fields are read only to step past them.
    if (out.version >= 8) {
      uint8_t texComponent = 0, texDimension = 0;
      if (!in.read(texComponent) || !in.read(texDimension)) return false;
    }
    if (out.version >= 10) {
      uint16_t texFormat = 0;
      if (!in.read(texFormat)) return false;
    }
    out.uniforms.push_back(std::move(u));
  }

  if (in.atEnd()) return true;  // the placeholder form: no code
  uint32_t codeSize = 0;
  if (!in.read(codeSize)) return false;
  out.code.resize(codeSize);
  if (codeSize && !in.read(out.code.data(), codeSize)) return false;
  // Text shaders may carry their own terminator inside codeSize; drop it.
  while (!out.code.empty() && out.code.back() == '\0') out.code.pop_back();
  out.hasCode = true;
  return true;
}

}  // namespace renderer::detail
