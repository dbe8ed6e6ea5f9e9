// PNG and TGA decoding into RGBA8, compared pixel for pixel with the images the files were made from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bimg/decode.h"
#include "bx/allocator.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

using Bytes = std::vector<uint8_t>;

// A 4 x 3 RGBA image, top row first, with runs (equal neighbours, also across rows) and odd pixels.
const uint32_t kW = 4, kH = 3;
const Bytes kImage = {
    255, 0,   0,   255, 255, 0,   0,   255, 255, 0,   0,   255, 0,  255, 0,   128,  // row 0
    0,   255, 0,   128, 0,   0,   255, 0,   10,  20,  30,  40,  10, 20,  30,  40,   // row 1
    10,  20,  30,  40,  10,  20,  30,  40,  255, 255, 255, 255, 0,  0,   0,   255,  // row 2
};

Bytes rgbOf(const Bytes& rgba) {
  Bytes out;
  for (size_t i = 0; i < rgba.size(); i += 4) out.insert(out.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
  return out;
}
Bytes opaque(const Bytes& rgba) {
  Bytes out = rgba;
  for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

// Writes a TGA of kImage: type 2 or 10, 24 or 32 bits, rows top-down or bottom-up. The RLE form
// makes run packets of equal pixels and raw packets otherwise, letting packets cross rows.
Bytes makeTga(bool rle, int bits, bool topLeft) {
  Bytes f = {0, 0, uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(kW), 0, uint8_t(kH), 0, uint8_t(bits),
             uint8_t((bits == 32 ? 8 : 0) | (topLeft ? 0x20 : 0))};
  std::vector<Bytes> pixels;
  for (uint32_t r = 0; r < kH; ++r) {
    const uint32_t row = topLeft ? r : kH - 1 - r;
    for (uint32_t x = 0; x < kW; ++x) {
      const uint8_t* p = &kImage[(row * kW + x) * 4];
      Bytes px = {p[2], p[1], p[0]};
      if (bits == 32) px.push_back(p[3]);
      pixels.push_back(px);
    }
  }
  if (!rle) {
    for (const Bytes& px : pixels) f.insert(f.end(), px.begin(), px.end());
    return f;
  }
  size_t i = 0;
  while (i < pixels.size()) {
    size_t run = 1;
    while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 128) ++run;
    if (run >= 2) {
      f.push_back(uint8_t(0x80 | (run - 1)));
      f.insert(f.end(), pixels[i].begin(), pixels[i].end());
      i += run;
      continue;
    }
    size_t raw = 1;
    while (i + raw < pixels.size() && raw < 128 && !(i + raw + 1 < pixels.size() && pixels[i + raw] == pixels[i + raw + 1]))
      ++raw;
    f.push_back(uint8_t(raw - 1));
    for (size_t k = 0; k < raw; ++k) f.insert(f.end(), pixels[i + k].begin(), pixels[i + k].end());
    i += raw;
  }
  return f;
}

Bytes makePng(const Bytes& pixels, int w, int h, int comp) {
  Bytes out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<Bytes*>(ctx);
        o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, w, h, comp, pixels.data(), w * comp);
  return out;
}

struct Decoded {
  bool ok = false;
  bimg::TextureFormat::Enum format = bimg::TextureFormat::Unknown;
  uint32_t width = 0, height = 0;
  Bytes pixels;
};

Decoded decode(const Bytes& file, bimg::TextureFormat::Enum dst = bimg::TextureFormat::RGBA8) {
  bx::DefaultAllocator allocator;
  Decoded d;
  bimg::ImageContainer* c = bimg::imageParse(&allocator, file.data(), uint32_t(file.size()), dst);
  if (c == nullptr) return d;
  d.ok = true;
  d.format = c->m_format;
  d.width = c->m_width;
  d.height = c->m_height;
  d.pixels.assign(static_cast<uint8_t*>(c->m_data), static_cast<uint8_t*>(c->m_data) + c->m_size);
  EXPECT_EQ(c->m_depth, 1u);
  EXPECT_EQ(c->m_numLayers, 1);
  EXPECT_EQ(c->m_numMips, 1);
  EXPECT_FALSE(c->m_cubeMap);
  EXPECT_EQ(c->m_allocator, &allocator);
  bimg::imageFree(c);
  return d;
}

TEST(TgaDecode, TruecolourRawAndRunLengthBothOrigins) {
  for (bool rle : {false, true})
    for (int bits : {24, 32})
      for (bool topLeft : {false, true}) {
        SCOPED_TRACE(testing::Message() << (rle ? "type 10 " : "type 2 ") << bits << " bits, "
                                        << (topLeft ? "top-left" : "bottom-left"));
        const Bytes file = makeTga(rle, bits, topLeft);
        const Decoded rgba = decode(file);
        ASSERT_TRUE(rgba.ok);
        EXPECT_EQ(rgba.format, bimg::TextureFormat::RGBA8);
        EXPECT_EQ(rgba.width, kW);
        EXPECT_EQ(rgba.height, kH);
        EXPECT_EQ(rgba.pixels, bits == 32 ? kImage : opaque(kImage));

        const Decoded native = decode(file, bimg::TextureFormat::Count);
        ASSERT_TRUE(native.ok);
        EXPECT_EQ(native.format, bits == 32 ? bimg::TextureFormat::RGBA8 : bimg::TextureFormat::RGB8);
        EXPECT_EQ(native.pixels, bits == 32 ? kImage : rgbOf(kImage));
      }
}

TEST(TgaDecode, HandWrittenPacketsCrossingRows) {
  // 2 x 2, type 10, 24 bits, top-left: a run of 3 red (crossing into row 1), then one raw blue.
  const Bytes file = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20,
                      0x82, 0, 0, 255,  // run of 3: B,G,R = red
                      0x00, 255, 0, 0};  // raw 1: blue
  const Decoded d = decode(file);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.pixels, (Bytes{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST(TgaDecode, GreyColourMappedAndSixteenBit) {
  struct Case {
    const char* what;
    Bytes file;
    Bytes rgba;
  };
  const Case cases[] = {
      {"grey, bottom-left",
       {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0, 10, 20, 30, 40},
       {30, 30, 30, 255, 40, 40, 40, 255, 10, 10, 10, 255, 20, 20, 20, 255}},
      {"grey run-length",
       {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20, 0x81, 77},
       {77, 77, 77, 255, 77, 77, 77, 255}},
      {"colour-mapped, 24-bit palette, an id field to skip",
       {3, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20, 'a', 'b', 'c', 0, 0, 255, 255, 0, 0, 1, 0},
       {0, 0, 255, 255, 255, 0, 0, 255}},
      {"colour-mapped run-length",
       {0, 1, 9, 0, 0, 1, 0, 24, 0, 0, 0, 0, 3, 0, 1, 0, 8, 0x20, 0, 255, 0, 0x82, 0},
       {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}},
      {"16-bit A1R5G5B5",
       {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 16, 0x20, 0x00, 0x7c, 0x1f, 0x00},
       {255, 0, 0, 255, 0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    const Decoded d = decode(c.file);
    ASSERT_TRUE(d.ok) << c.what;
    EXPECT_EQ(d.pixels, c.rgba) << c.what;
  }
}

TEST(PngDecode, ChannelsBecomeRgba) {
  const Decoded rgba = decode(makePng(kImage, kW, kH, 4));
  ASSERT_TRUE(rgba.ok);
  EXPECT_EQ(rgba.width, kW);
  EXPECT_EQ(rgba.height, kH);
  EXPECT_EQ(rgba.pixels, kImage);

  const Bytes rgbFile = makePng(rgbOf(kImage), kW, kH, 3);
  EXPECT_EQ(decode(rgbFile).pixels, opaque(kImage));
  const Decoded native = decode(rgbFile, bimg::TextureFormat::Count);
  EXPECT_EQ(native.format, bimg::TextureFormat::RGB8);
  EXPECT_EQ(native.pixels, rgbOf(kImage));

  // Grey and grey + alpha are grey, not red.
  EXPECT_EQ(decode(makePng({0, 128}, 2, 1, 1)).pixels, (Bytes{0, 0, 0, 255, 128, 128, 128, 255}));
  EXPECT_EQ(decode(makePng({9, 50}, 1, 1, 2)).pixels, (Bytes{9, 9, 9, 50}));
  EXPECT_EQ(decode(makePng({1, 2, 3, 4}, 1, 1, 4), bimg::TextureFormat::BGRA8).pixels, (Bytes{3, 2, 1, 4}));
}

TEST(ImageDecode, BadInputGivesNoImage) {
  struct Case {
    const char* why;
    Bytes file;
  };
  const Case cases[] = {
      {"empty", {}},
      {"shorter than a TGA header", {0, 0, 2, 0, 0}},
      {"zero width", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 24, 0}},
      {"unknown image type 4", {0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3}},
      {"truecolour with 12 bits", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 12, 0, 1, 2}},
      {"palette index out of range",
       {0, 1, 1, 0, 0, 1, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 1, 2, 3, 5}},
      {"run-length packet past the last pixel",
       {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0x81, 1, 2, 3}},
      {"PNG signature and nothing else", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!'}},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode(c.file).ok) << c.why;

  bx::DefaultAllocator allocator;
  bx::Error err;
  const Bytes png = makePng(kImage, kW, kH, 4);
  EXPECT_EQ(bimg::imageParse(&allocator, png.data(), uint32_t(png.size()), bimg::TextureFormat::BC1, &err), nullptr);
  EXPECT_FALSE(err.isOk()) << "a target format without a converter is reported";
  EXPECT_EQ(bimg::imageParse(&allocator, nullptr, 100), nullptr);
  bimg::imageFree(nullptr);
}

TEST(ImageDecode, TruncatedFilesGiveNoImage) {
  const Bytes files[] = {makeTga(false, 24, false), makeTga(true, 32, true), makeTga(true, 24, false)};
  for (const Bytes& file : files) {
    for (size_t n = 0; n < file.size(); ++n) {
      EXPECT_FALSE(decode(Bytes(file.begin(), file.begin() + long(n))).ok) << "TGA cut to " << n << " bytes";
    }
  }
  const Bytes png = makePng(kImage, kW, kH, 4);
  for (size_t n = 0; n + 12 < png.size(); ++n) {  // up to the IEND chunk
    EXPECT_FALSE(decode(Bytes(png.begin(), png.begin() + long(n))).ok) << "PNG cut to " << n << " bytes";
  }
}

TEST(ImageDecode, DamagedFilesDoNotCrash) {
  // Deterministic damage: a few bytes of each file overwritten, many times. Whatever decodes
  // must be a whole image of the header's size; the sanitizer builds check the memory accesses.
  const Bytes files[] = {makeTga(false, 32, true), makeTga(true, 24, false), makePng(kImage, kW, kH, 4)};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (const Bytes& file : files) {
    for (int round = 0; round < 400; ++round) {
      Bytes damaged = file;
      const int edits = 1 + int(next() % 4);
      for (int e = 0; e < edits; ++e) damaged[next() % damaged.size()] = uint8_t(next());
      const Decoded d = decode(damaged);
      if (d.ok) {
        EXPECT_EQ(d.pixels.size(), size_t(d.width) * d.height * 4);
      }
    }
  }
}

TEST(Allocator, AlignedBlocksKeepContentsAcrossRealloc) {
  bx::DefaultAllocator allocator;
  for (size_t align : {size_t(0), size_t(8), size_t(16), size_t(64)}) {
    auto* p = static_cast<uint8_t*>(bx::alloc(&allocator, 100, align));
    ASSERT_NE(p, nullptr);
    if (align) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
    }
    for (int i = 0; i < 100; ++i) p[i] = uint8_t(i);
    p = static_cast<uint8_t*>(bx::realloc(&allocator, p, 1000, align));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], uint8_t(i));
    p = static_cast<uint8_t*>(bx::realloc(&allocator, p, 10, align));
    for (int i = 0; i < 10; ++i) ASSERT_EQ(p[i], uint8_t(i));
    EXPECT_EQ(bx::realloc(&allocator, p, 0, align), nullptr);
  }
}

}  // namespace
