// bgfx::VertexLayout: attribute offsets, packed attribute words and per-renderer sizes.
#include "Context.h"

namespace renderer::detail {
namespace {

// Bytes of an attribute with 1..4 components, per type.
using SizeTable = uint8_t[bgfx::AttribType::Count][4];

// Three-component Int16 and Half attributes take 6 bytes here and 8 in the other tables, while
// three Uint8 components are padded to 4 bytes in every table.
constexpr SizeTable kSizesGl = {
    {1, 2, 4, 4},    // Uint8
    {4, 4, 4, 4},    // Uint10
    {2, 4, 6, 8},    // Int16
    {2, 4, 6, 8},    // Half
    {4, 8, 12, 16},  // Float
};
constexpr SizeTable kSizesD3D = {
    {1, 2, 4, 4}, {4, 4, 4, 4}, {2, 4, 8, 8}, {2, 4, 8, 8}, {4, 8, 12, 16},
};
// Used for the no-op renderer, and before init.
constexpr SizeTable kSizesD3D9 = {
    {4, 4, 4, 4}, {4, 4, 4, 4}, {4, 4, 8, 8}, {4, 4, 8, 8}, {4, 8, 12, 16},
};

// The table that tableFor returns for Noop; it starts at the D3D9 sizes and only
// setActiveLayoutRenderer changes it.
const SizeTable* g_activeTable = &kSizesD3D9;

// A layout begun for Noop takes its sizes from whichever renderer was made active last. For
// example, three Int16 components count 6 bytes after setActiveLayoutRenderer(OpenGL) and 8 bytes
// before it.
const SizeTable& tableFor(bgfx::RendererType::Enum type) {
  switch (type) {
    case bgfx::RendererType::Noop: return *g_activeTable;
    case bgfx::RendererType::Direct3D9: return kSizesD3D9;
    case bgfx::RendererType::Direct3D11:
    case bgfx::RendererType::Direct3D12:
    case bgfx::RendererType::Vulkan:
    case bgfx::RendererType::WebGPU: return kSizesD3D;
    default: return kSizesGl;
  }
}

}  // namespace

void setActiveLayoutRenderer(bgfx::RendererType::Enum type) {
  // Noop and Count go straight to D3D9. tableFor(Noop) would hand back the current table, and
  // Count would fall through to the GL sizes.
  g_activeTable = type == bgfx::RendererType::Noop || type == bgfx::RendererType::Count ? &kSizesD3D9 : &tableFor(type);
}

}  // namespace renderer::detail

namespace bgfx {

using namespace renderer::detail;

// UINT16_MAX in an attribute word marks that attribute as absent.
VertexLayout::VertexLayout() : m_hash(0), m_stride(0) {
  for (int i = 0; i < Attrib::Count; ++i) {
    m_offset[i] = 0;
    m_attributes[i] = UINT16_MAX;
  }
}

// Until end() runs, m_hash holds the renderer, which add reads to pick its size table.
VertexLayout& VertexLayout::begin(RendererType::Enum renderer) {
  m_hash = static_cast<uint32_t>(renderer);  // the renderer until end(), then the hash
  m_stride = 0;
  for (int i = 0; i < Attrib::Count; ++i) {
    m_offset[i] = 0;
    m_attributes[i] = UINT16_MAX;
  }
  return *this;
}

// Out-of-range arguments leave the layout unchanged, with no error reported.
VertexLayout& VertexLayout::add(Attrib::Enum attrib, uint8_t num, AttribType::Enum type, bool normalized, bool asInt) {
  if (attrib < 0 || attrib >= Attrib::Count || type < 0 || type >= AttribType::Count || num < 1 || num > 4)
    return *this;
  // The attribute word packs num-1 in bits 0-1, the type in bits 3-5, normalized in bit 7 and
  // asInt in bit 8. asInt is kept only for the integer types, so Half or Float with asInt stores
  // no bit 8.
  const bool intAllowed = type == AttribType::Uint8 || type == AttribType::Uint10 || type == AttribType::Int16;
  const uint16_t encodedNorm = normalized ? 1 << 7 : 0;
  const uint16_t encodedType = static_cast<uint16_t>((type & 7) << 3);
  const uint16_t encodedNum = static_cast<uint16_t>((num - 1) & 3);
  const uint16_t encodedAsInt = (asInt && intAllowed) ? 1 << 8 : 0;
  m_attributes[attrib] = static_cast<uint16_t>(encodedNorm | encodedType | encodedNum | encodedAsInt);
  // Each attribute starts where the stride stood before it was added, so attributes lie in the
  // order of the add calls.
  m_offset[attrib] = m_stride;
  // Once end() has stored a hash, m_hash is usually at least Count, and later adds then use the
  // Noop path, which means the active table.
  const auto renderer = m_hash < RendererType::Count ? static_cast<RendererType::Enum>(m_hash) : RendererType::Noop;
  // For example, Position 2 Float adds 8, TexCoord0 2 Float adds 8 at offset 8, and Color0 4 Uint8
  // adds 4 at offset 16, which gives a stride of 20.
  m_stride = static_cast<uint16_t>(m_stride + tableFor(renderer)[type][num - 1]);
  return *this;
}

// skip adds raw bytes without a table lookup and records no attribute.
VertexLayout& VertexLayout::skip(uint8_t num) {
  m_stride = static_cast<uint16_t>(m_stride + num);
  return *this;
}

void VertexLayout::end() {
  // FNV-1a over the attribute words, offsets and stride.
  uint32_t hash = 2166136261u;
  // Each 16-bit value is hashed as two bytes, low byte first.
  auto mix = [&hash](uint16_t v) {
    hash = (hash ^ (v & 0xff)) * 16777619u;
    hash = (hash ^ (v >> 8)) * 16777619u;
  };
  // Absent attributes are hashed as well, with word UINT16_MAX and offset 0, so which attributes
  // are missing changes the hash.
  for (int i = 0; i < Attrib::Count; ++i) {
    mix(m_attributes[i]);
    mix(m_offset[i]);
  }
  mix(m_stride);
  m_hash = hash;
}

// This reverses the packing in add, reading the same bit positions.
void VertexLayout::decode(Attrib::Enum attrib, uint8_t& num, AttribType::Enum& type, bool& normalized,
                          bool& asInt) const {
  const uint16_t val = m_attributes[attrib];
  num = static_cast<uint8_t>((val & 3) + 1);
  type = static_cast<AttribType::Enum>((val >> 3) & 7);
  normalized = (val & (1 << 7)) != 0;
  asInt = (val & (1 << 8)) != 0;
}

}  // namespace bgfx
