// The front end on the headless back-end: handles, memory, transient pools, textures, shaders,
// views and the frame's draw order.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "ShaderBlob.h"
#include "bgfx/bgfx.h"
#include "bgfx/embedded_shader.h"
#include "bx/math.h"
#include "renderer/FrameRecord.h"

namespace {

using renderer_test::makeShaderBlob;

// Only the renderer type is set; every other field keeps the default values that the Defaults test
// pins.
bgfx::Init noopInit() {
  bgfx::Init init;
  init.type = bgfx::RendererType::Noop;
  return init;
}

// Each test starts with a running Noop renderer with small transient pools and a UI vertex layout.
// TearDown turns frame recording off before shutdown, so a test that enabled recording does not
// leak it into the next one.
class NoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bgfx::Init init = noopInit();
    // 20 bytes is the stride of the layout built below, so 2000 bytes holds 100 vertices; the
    // index pool's 600 bytes holds 150 32-bit or 300 16-bit indices.
    init.limits.transientVbSize = 20 * 100;  // 100 UI vertices
    init.limits.transientIbSize = 4 * 150;   // 150 32-bit indices
    // A test that shuts the renderer down must start it again before it ends, because TearDown
    // always calls shutdown.
    ASSERT_TRUE(bgfx::init(init));
    // Position (8 bytes at offset 0), TexCoord0 (8 bytes at offset 8) and four normalized Uint8
    // colours (4 bytes at offset 16) give a stride of 20.
    layout.begin()
        .add(bgfx::Attrib::Position, 2, bgfx::AttribType::Float)
        .add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float)
        .add(bgfx::Attrib::Color0, 4, bgfx::AttribType::Uint8, true)
        .end();
  }
  void TearDown() override {
    renderer::setFrameRecording(false);
    bgfx::shutdown();
  }

  // Both shaders come from the same 10-byte placeholder blob, and passing true hands them to the
  // program, so destroying the program also frees them.
  bgfx::ProgramHandle makeProgram() {
    const bgfx::ShaderHandle vs = bgfx::createShader(bgfx::makeRef(bgfx::kNoopShaderBlob, 10));
    const bgfx::ShaderHandle fs = bgfx::createShader(bgfx::makeRef(bgfx::kNoopShaderBlob, 10));
    return bgfx::createProgram(vs, fs, true);
  }

  // Submits one triangle of n vertices / indices on view 0; false when it did not fit.
  bool submitGeometry(bgfx::ProgramHandle program, uint32_t n, uint32_t m, uint8_t tag = 0) {
    // Room is checked before allocating because an allocation from a full pool returns an empty
    // buffer instead of failing, and a draw built from that buffer would be wrong.
    if (bgfx::getAvailTransientVertexBuffer(n, layout) != n || bgfx::getAvailTransientIndexBuffer(m, true) != m)
      return false;
    bgfx::TransientVertexBuffer tvb;
    bgfx::TransientIndexBuffer tib;
    bgfx::allocTransientVertexBuffer(&tvb, n, layout);
    bgfx::allocTransientIndexBuffer(&tib, m, true);
    // Every vertex byte is set to the tag, so the first byte of a recorded draw's vertices tells
    // which call submitted it.
    std::memset(tvb.data, tag, tvb.size);
    for (uint32_t i = 0; i < m; ++i) {
      // Indices cycle through 0..n-1 as 32-bit values. For example, n = 3 and m = 3 gives 0, 1, 2,
      // and n = 60 and m = 90 gives 0..59 followed by 0..29.
      const uint32_t idx = i % n;
      std::memcpy(tib.data + 4 * i, &idx, 4);
    }
    // This value equals RGB and alpha writes, source-alpha blending and MSAA (see Defaults), so
    // these draws count as blended, and the frame record reports the value back.
    bgfx::setState(0x010000000656500FULL);
    bgfx::setIndexBuffer(&tib);
    bgfx::setVertexBuffer(0, &tvb);
    bgfx::submit(0, program);
    return true;
  }

  bgfx::VertexLayout layout;
};

// This test has no fixture, so the renderer starts down and getCaps returns null until init
// succeeds.
TEST(RendererInit, NoopStartsHeadlessAndOnlyOnce) {
  EXPECT_EQ(bgfx::getCaps(), nullptr);
  ASSERT_TRUE(bgfx::init(noopInit()));
  EXPECT_FALSE(bgfx::init(noopInit())) << "a second init must fail while the first is up";
  EXPECT_EQ(bgfx::getRendererType(), bgfx::RendererType::Noop);
  ASSERT_NE(bgfx::getCaps(), nullptr);
  // The Noop back-end reports non-homogeneous depth, so a projection built with this flag maps the
  // near plane to z = 0.
  EXPECT_FALSE(bgfx::getCaps()->homogeneousDepth);
  EXPECT_EQ(bgfx::getCaps()->rendererType, bgfx::RendererType::Noop);
  bgfx::shutdown();
  EXPECT_EQ(bgfx::getCaps(), nullptr);
  // Calls after shutdown are ignored rather than crashing.
  bgfx::destroy(bgfx::TextureHandle{0});
  EXPECT_FALSE(bgfx::isValid(bgfx::createUniform("s_tex", bgfx::UniformType::Sampler)));
}

// A default Init has type Count and no window handle; the expected choice is Noop, with the stats
// reporting the resolution passed in.
TEST(RendererInit, AutomaticChoiceWithoutWindowFallsBackToNoop) {
  bgfx::Init init;  // type Count, no window
  init.resolution.width = 1034;
  init.resolution.height = 571;
  init.resolution.reset = BGFX_RESET_TRANSPARENT_BACKBUFFER;
  init.resolution.maxFrameLatency = 2;
  ASSERT_TRUE(bgfx::init(init));
  EXPECT_EQ(bgfx::getRendererType(), bgfx::RendererType::Noop);
  EXPECT_EQ(bgfx::getStats()->width, 1034);
  EXPECT_EQ(bgfx::getStats()->height, 571);
  bgfx::shutdown();
}

// Pins default sizes and enum and state values that other tests hard-code. 6291456 bytes is 6 MiB
// and 2097152 bytes is 2 MiB. The composed state equals the literal used by submitGeometry and the
// frame record check.
TEST(RendererInit, Defaults) {
  const bgfx::Init init;
  EXPECT_EQ(init.type, bgfx::RendererType::Count);
  EXPECT_EQ(init.resolution.width, 1280u);
  EXPECT_EQ(init.resolution.height, 720u);
  EXPECT_EQ(init.resolution.format, bgfx::TextureFormat::RGBA8);
  EXPECT_EQ(init.limits.transientVbSize, 6291456u);
  EXPECT_EQ(init.limits.transientIbSize, 2097152u);
  EXPECT_EQ(init.platformData.nwh, nullptr);
  EXPECT_EQ(init.platformData.ndt, nullptr);
  EXPECT_EQ(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A |
                BGFX_STATE_BLEND_FUNC(BGFX_STATE_BLEND_SRC_ALPHA, BGFX_STATE_BLEND_INV_SRC_ALPHA) | BGFX_STATE_MSAA,
            0x010000000656500FULL);
  EXPECT_EQ(BGFX_STATE_DEFAULT, 0x010000500000001FULL);
  EXPECT_EQ(int(bgfx::RendererType::OpenGL), 9);
  EXPECT_EQ(int(bgfx::RendererType::Count), 12);
  EXPECT_EQ(int(bgfx::TextureFormat::RGBA8), 67);
}

// Stride 20 is 2 * 4 + 2 * 4 + 4 * 1, and each offset is the sum of the sizes before it: 0, 8, 16.
TEST(VertexLayoutTest, UiLayoutStrideAndOffsets) {
  bgfx::VertexLayout l;
  l.begin(bgfx::RendererType::Noop)
      .add(bgfx::Attrib::Position, 2, bgfx::AttribType::Float)
      .add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float)
      .add(bgfx::Attrib::Color0, 4, bgfx::AttribType::Uint8, true)
      .end();
  EXPECT_EQ(l.getStride(), 20);
  EXPECT_EQ(l.getOffset(bgfx::Attrib::Position), 0);
  EXPECT_EQ(l.getOffset(bgfx::Attrib::TexCoord0), 8);
  EXPECT_EQ(l.getOffset(bgfx::Attrib::Color0), 16);
  EXPECT_TRUE(l.has(bgfx::Attrib::Color0));
  EXPECT_FALSE(l.has(bgfx::Attrib::Normal));
  uint8_t num;
  bgfx::AttribType::Enum type;
  bool normalized, asInt;
  // decode returns the attribute's stored description, so the normalized flag passed to add is
  // kept.
  l.decode(bgfx::Attrib::Color0, num, type, normalized, asInt);
  EXPECT_EQ(num, 4);
  EXPECT_EQ(type, bgfx::AttribType::Uint8);
  EXPECT_TRUE(normalized);
  EXPECT_FALSE(asInt);

  // Size tables: the GL table packs one Uint8 into 1 byte, the no-op table (before init) into 4.
  bgfx::VertexLayout gl, noop;
  gl.begin(bgfx::RendererType::OpenGL).add(bgfx::Attrib::Color0, 1, bgfx::AttribType::Uint8).end();
  noop.begin(bgfx::RendererType::Noop).add(bgfx::Attrib::Color0, 1, bgfx::AttribType::Uint8).end();
  EXPECT_EQ(gl.getStride(), 1);
  EXPECT_EQ(noop.getStride(), 4);
}

TEST_F(NoopTest, HandlesAreReusedOnlyAfterTheNextFrame) {
  // Each call makes fresh 16-byte contents, which is 2 * 2 pixels of 4 bytes, because the memory
  // is consumed by the texture that receives it.
  const auto rgba = [] { return bgfx::copy(std::vector<uint8_t>(16, 7).data(), 16); };
  const bgfx::TextureHandle a = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::RGBA8, 0, rgba());
  const bgfx::TextureHandle b = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::RGBA8, 0, rgba());
  ASSERT_TRUE(bgfx::isValid(a));
  ASSERT_TRUE(bgfx::isValid(b));
  EXPECT_NE(a.idx, b.idx);
  EXPECT_EQ(bgfx::getStats()->numTextures, 2u);

  // A destroyed index stays reserved until the next frame: c must get a different index, and only
  // d, made after frame(), gets a's index back.
  bgfx::destroy(a);
  bgfx::destroy(a);  // a second destroy of the same handle is ignored
  // The count drops by one, not two, which confirms that the repeated destroy did nothing.
  EXPECT_EQ(bgfx::getStats()->numTextures, 1u);
  const bgfx::TextureHandle c = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::RGBA8, 0, rgba());
  EXPECT_NE(c.idx, a.idx) << "a handle destroyed this frame must not be handed out before frame()";
  bgfx::frame();
  const bgfx::TextureHandle d = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::RGBA8, 0, rgba());
  EXPECT_EQ(d.idx, a.idx);

  const bgfx::TextureHandle invalid = BGFX_INVALID_HANDLE;
  // The invalid handle is all ones in 16 bits; isValid rejects it and destroying it is ignored.
  EXPECT_EQ(invalid.idx, 0xffff);
  EXPECT_FALSE(bgfx::isValid(invalid));
  bgfx::destroy(invalid);
}

// Release callback for makeRef: the user pointer is the counter itself. It counts calls and
// records the released pointer, so a test can check that a block was released exactly once and
// that it was the right block.
struct ReleaseCounter {
  int calls = 0;
  const void* lastPtr = nullptr;
  static void release(void* ptr, void* user) {
    auto* self = static_cast<ReleaseCounter*>(user);
    ++self->calls;
    self->lastPtr = ptr;
  }
};

// Texture contents are consumed during createTexture2D itself: the release runs before the call
// returns. Later frames and destroying the texture must not run it again.
TEST_F(NoopTest, MakeRefReleaseRunsOnceInsideTheUpload) {
  std::vector<uint8_t> pixels(4 * 4 * 4, 0x55);
  ReleaseCounter counter;
  const bgfx::TextureHandle t =
      bgfx::createTexture2D(4, 4, false, 1, bgfx::TextureFormat::RGBA8, 0,
                            bgfx::makeRef(pixels.data(), uint32_t(pixels.size()), &ReleaseCounter::release, &counter));
  ASSERT_TRUE(bgfx::isValid(t));
  EXPECT_EQ(counter.calls, 1) << "the texture holds the contents once it is made";
  bgfx::frame();
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(counter.lastPtr, pixels.data());
  bgfx::frame();
  bgfx::destroy(t);
  bgfx::frame();
  EXPECT_EQ(counter.calls, 1);
}

// Each case is refused. A zero width gives an empty texture, 63 bytes is one short of 4 * 4 * 4 =
// 64, and a width of 20000 exceeds the maximum size. The memory must still be released inside the
// call rather than at the next frame.
TEST_F(NoopTest, RefusedTextureReleasesItsMemoryAtOnce) {
  struct Case {
    const char* why;
    uint16_t w, h;
    uint32_t bytes;
  };
  const Case cases[] = {
      {.why = "zero width", .w = 0, .h = 4, .bytes = 64},
      {.why = "contents shorter than the texture", .w = 4, .h = 4, .bytes = 63},
      {.why = "larger than the maximum texture size", .w = 20000, .h = 1, .bytes = 80000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels(c.bytes);
    // A fresh counter per case keeps the counts of separate cases apart.
    ReleaseCounter counter;
    const bgfx::TextureHandle t =
        bgfx::createTexture2D(c.w, c.h, false, 1, bgfx::TextureFormat::RGBA8, 0,
                              bgfx::makeRef(pixels.data(), c.bytes, &ReleaseCounter::release, &counter));
    EXPECT_FALSE(bgfx::isValid(t)) << c.why;
    EXPECT_EQ(counter.calls, 1) << c.why;
    bgfx::frame();
    EXPECT_EQ(counter.calls, 1) << c.why;
  }
}

TEST_F(NoopTest, TextureUpdateReleasesItsMemoryInsideTheCallWhetherMadeOrRefused) {
  // 8 x 4 RGBA8 with mips (8x4, 4x2, 2x1, 1x1) and no contents: updatable.
  const bgfx::TextureHandle mutableTex = bgfx::createTexture2D(8, 4, true, 1, bgfx::TextureFormat::RGBA8);
  const bgfx::TextureHandle immutableTex = bgfx::createTexture2D(2, 2, false, 1, bgfx::TextureFormat::RGBA8, 0,
                                                                 bgfx::copy(std::vector<uint8_t>(16).data(), 16));
  const bgfx::TextureHandle cube = bgfx::createTextureCube(2, false, 1, bgfx::TextureFormat::RGBA8);
  const bgfx::TextureHandle compressed = bgfx::createTexture2D(8, 8, false, 1, bgfx::TextureFormat::BC1);
  ASSERT_TRUE(bgfx::isValid(mutableTex) && bgfx::isValid(immutableTex) && bgfx::isValid(cube) &&
              bgfx::isValid(compressed));
  const bgfx::TextureHandle invalid = BGFX_INVALID_HANDLE;
  struct Case {
    const char* what;
    bgfx::TextureHandle tex;
    uint16_t layer;
    uint8_t mip;
    uint16_t x, y, w, h;
    uint32_t bytes;
    uint16_t pitch;
  };
  // With pitch UINT16_MAX the byte counts match tightly packed rows, for example 8 * 4 * 4 = 128.
  // In the band case, the first two rows take the 40-byte pitch and the last row only 16 bytes, 96
  // in all. The refused cases are: x 5 + 4 > 8; mip 1 is 4x2, so y 1 + 2 is too tall; mips run
  // only 0..3; there is only one layer; 55 < 40 + 16; and 12 < 4 * 4.
  const Case cases[] = {
      {"whole mip 0", mutableTex, 0, 0, 0, 0, 8, 4, 128, UINT16_MAX},
      {"band with a wider pitch, last row only its own bytes", mutableTex, 0, 0, 2, 1, 4, 3, 40 * 2 + 16, 40},
      {"all of mip 2", mutableTex, 0, 2, 0, 0, 2, 1, 8, UINT16_MAX},
      {"immutable texture", immutableTex, 0, 0, 0, 0, 1, 1, 4, UINT16_MAX},
      {"invalid handle", invalid, 0, 0, 0, 0, 1, 1, 4, UINT16_MAX},
      {"right edge past the mip", mutableTex, 0, 0, 5, 0, 4, 1, 16, UINT16_MAX},
      {"bottom edge past mip 1", mutableTex, 0, 1, 0, 1, 4, 2, 32, UINT16_MAX},
      {"mip beyond the chain", mutableTex, 0, 4, 0, 0, 1, 1, 4, UINT16_MAX},
      {"layer beyond the texture", mutableTex, 1, 0, 0, 0, 1, 1, 4, UINT16_MAX},
      {"memory one byte short", mutableTex, 0, 0, 0, 0, 8, 4, 127, UINT16_MAX},
      {"memory short for the pitch", mutableTex, 0, 0, 0, 0, 4, 2, 40 + 15, 40},
      {"pitch shorter than a row", mutableTex, 0, 0, 0, 0, 4, 2, 64, 12},
      {"empty region", mutableTex, 0, 0, 0, 0, 0, 1, 4, UINT16_MAX},
      {"cube map", cube, 0, 0, 0, 0, 1, 1, 4, UINT16_MAX},
      {"compressed format", compressed, 0, 0, 0, 0, 4, 4, 8, UINT16_MAX},
  };
  // Only the release count is checked, not whether the update was applied, because the memory must
  // be released whether the update is accepted or refused.
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels(c.bytes, 9);
    ReleaseCounter counter;
    bgfx::updateTexture2D(c.tex, c.layer, c.mip, c.x, c.y, c.w, c.h,
                          bgfx::makeRef(pixels.data(), c.bytes, &ReleaseCounter::release, &counter), c.pitch);
    EXPECT_EQ(counter.calls, 1) << c.what;
  }
  // With null memory there is no callback to run; the call must simply return.
  bgfx::updateTexture2D(mutableTex, 0, 0, 0, 0, 1, 1, nullptr);  // no memory: nothing to do

  // An update through a destroyed handle still releases its memory.
  bgfx::destroy(mutableTex);
  ReleaseCounter counter;
  uint8_t pixel[4] = {};
  bgfx::updateTexture2D(mutableTex, 0, 0, 0, 0, 1, 1, bgfx::makeRef(pixel, 4, &ReleaseCounter::release, &counter));
  EXPECT_EQ(counter.calls, 1) << "destroyed texture";
  // The same counter is reused, so the count rises to 2 when an update made with the renderer
  // stopped releases its memory.
  bgfx::shutdown();
  bgfx::updateTexture2D(immutableTex, 0, 0, 0, 0, 1, 1, bgfx::makeRef(pixel, 4, &ReleaseCounter::release, &counter));
  EXPECT_EQ(counter.calls, 2) << "renderer not running";
  // The renderer is started again here because TearDown always calls shutdown.
  ASSERT_TRUE(bgfx::init(noopInit()));  // TearDown shuts down again
}

// Unlike texture contents, shader memory is held until the frame. Shutting down before any frame
// must still release it exactly once.
TEST_F(NoopTest, ShutdownReleasesMemoryStillPending) {
  ReleaseCounter counter;
  bgfx::createShader(bgfx::makeRef(bgfx::kNoopShaderBlob, 10, &ReleaseCounter::release, &counter));
  EXPECT_EQ(counter.calls, 0) << "shader memory waits for the frame";
  bgfx::shutdown();
  EXPECT_EQ(counter.calls, 1);
  ASSERT_TRUE(bgfx::init(noopInit()));  // TearDown shuts down again
}

// Worked sizes. 256x256 with mips has 9 levels, 256 down to 1, and 4 * (65536 + 16384 + ... + 1) =
// 4 * 87381 = 349524. RGB8 3x5 is 3 * 5 * 3 = 45. BC1 5x5 rounds up to 8x8 at 4 bits per pixel,
// giving 64 * 4 / 8 = 32. Depth 4 R8 is 4 * 4 * 4 = 64. Two layers of 8x8 RGBA8 give 512, and zero
// layers give 0.
TEST(TextureSize, CalcTextureSizeTable) {
  struct Case {
    uint16_t w, h, d;
    bool cube, mips;
    uint16_t layers;
    bgfx::TextureFormat::Enum format;
    uint32_t storage;
    uint8_t numMips, bpp;
    uint16_t outW, outH;
  };
  const Case cases[] = {
      {.w = 256,
       .h = 256,
       .d = 1,
       .cube = false,
       .mips = true,
       .layers = 1,
       .format = bgfx::TextureFormat::RGBA8,
       .storage = 349524,
       .numMips = 9,
       .bpp = 32,
       .outW = 256,
       .outH = 256},
      {.w = 1034,
       .h = 571,
       .d = 1,
       .cube = false,
       .mips = false,
       .layers = 1,
       .format = bgfx::TextureFormat::RGBA8,
       .storage = 1034 * 571 * 4,
       .numMips = 1,
       .bpp = 32,
       .outW = 1034,
       .outH = 571},
      {.w = 3,
       .h = 5,
       .d = 1,
       .cube = false,
       .mips = false,
       .layers = 1,
       .format = bgfx::TextureFormat::RGB8,
       .storage = 45,
       .numMips = 1,
       .bpp = 24,
       .outW = 3,
       .outH = 5},
      {.w = 16,
       .h = 16,
       .d = 1,
       .cube = true,
       .mips = false,
       .layers = 1,
       .format = bgfx::TextureFormat::RGBA8,
       .storage = 16 * 16 * 4 * 6,
       .numMips = 1,
       .bpp = 32,
       .outW = 16,
       .outH = 16},
      {.w = 4,
       .h = 4,
       .d = 4,
       .cube = false,
       .mips = false,
       .layers = 1,
       .format = bgfx::TextureFormat::R8,
       .storage = 64,
       .numMips = 1,
       .bpp = 8,
       .outW = 4,
       .outH = 4},
      {.w = 5,
       .h = 5,
       .d = 1,
       .cube = false,
       .mips = false,
       .layers = 1,
       .format = bgfx::TextureFormat::BC1,
       .storage = 4 * 8,
       .numMips = 1,
       .bpp = 4,
       .outW = 8,
       .outH = 8},  // rounded to whole blocks
      {.w = 8,
       .h = 8,
       .d = 1,
       .cube = false,
       .mips = false,
       .layers = 2,
       .format = bgfx::TextureFormat::RGBA8,
       .storage = 512,
       .numMips = 1,
       .bpp = 32,
       .outW = 8,
       .outH = 8},
      {.w = 8,
       .h = 8,
       .d = 1,
       .cube = false,
       .mips = false,
       .layers = 0,
       .format = bgfx::TextureFormat::RGBA8,
       .storage = 0,
       .numMips = 1,
       .bpp = 32,
       .outW = 8,
       .outH = 8},  // no layers, no storage
  };
  for (const Case& c : cases) {
    bgfx::TextureInfo info{};
    bgfx::calcTextureSize(info, c.w, c.h, c.d, c.cube, c.mips, c.layers, c.format);
    // SCOPED_TRACE labels every expectation that follows in this loop pass with the case's size
    // and format.
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.d << " format " << c.format);
    EXPECT_EQ(info.storageSize, c.storage);
    EXPECT_EQ(info.numMips, c.numMips);
    EXPECT_EQ(info.bitsPerPixel, c.bpp);
    EXPECT_EQ(info.width, c.outW);
    EXPECT_EQ(info.height, c.outH);
    EXPECT_EQ(info.depth, c.d);
    EXPECT_EQ(info.numLayers, c.layers);
    EXPECT_EQ(info.cubeMap, c.cube);
    EXPECT_EQ(info.format, c.format);
  }
}

// The final argument passes no creation flags. The table shows that depth together with cube is
// rejected, as are the Unknown and Count formats.
TEST_F(NoopTest, IsTextureValidTable) {
  struct Case {
    uint16_t depth;
    bool cube;
    uint16_t layers;
    bgfx::TextureFormat::Enum format;
    bool valid;
    const char* why;
  };
  const Case cases[] = {
      {.depth = 0, .cube = false, .layers = 1, .format = bgfx::TextureFormat::RGBA8, .valid = true, .why = "plain 2D"},
      {.depth = 0, .cube = true, .layers = 1, .format = bgfx::TextureFormat::RGBA8, .valid = true, .why = "cube"},
      {.depth = 4, .cube = false, .layers = 1, .format = bgfx::TextureFormat::RGBA8, .valid = true, .why = "3D"},
      {.depth = 4,
       .cube = true,
       .layers = 1,
       .format = bgfx::TextureFormat::RGBA8,
       .valid = false,
       .why = "cube and 3D at once"},
      {.depth = 0,
       .cube = false,
       .layers = 1,
       .format = bgfx::TextureFormat::Unknown,
       .valid = false,
       .why = "unknown format"},
      {.depth = 0,
       .cube = false,
       .layers = 1,
       .format = bgfx::TextureFormat::Count,
       .valid = false,
       .why = "not a format"},
  };
  for (const Case& c : cases) EXPECT_EQ(bgfx::isTextureValid(c.depth, c.cube, c.layers, c.format, 0), c.valid) << c.why;
}

TEST_F(NoopTest, TextureKindsFromCreators) {
  // A 4x4 RGBA8 cube has six faces, so 4 * 4 * 4 * 6 = 384 bytes. The 4x4x2 volume needs 4 * 4 * 2
  // * 4 = 128 bytes.
  const bgfx::TextureHandle cube = bgfx::createTextureCube(4, false, 1, bgfx::TextureFormat::RGBA8, 0,
                                                           bgfx::copy(std::vector<uint8_t>(4 * 4 * 4 * 6).data(), 384));
  const bgfx::TextureHandle vol = bgfx::createTexture3D(4, 4, 2, false, bgfx::TextureFormat::RGBA8, 0,
                                                        bgfx::copy(std::vector<uint8_t>(128).data(), 128));
  const bgfx::TextureHandle empty = bgfx::createTexture2D(8, 8, true, 1, bgfx::TextureFormat::RGBA8);
  EXPECT_TRUE(bgfx::isValid(cube));
  EXPECT_TRUE(bgfx::isValid(vol));
  EXPECT_TRUE(bgfx::isValid(empty)) << "no contents: an updatable texture";
  EXPECT_EQ(bgfx::getStats()->numTextures, 3u);
}

// getAvail returns the smaller of the request and the room left. The pools from SetUp hold 100
// vertices, and 150 indices at 32 bits or 300 at 16 bits.
TEST_F(NoopTest, TransientBuffersFillUpAndEmptyAtFrame) {
  const bgfx::ProgramHandle program = makeProgram();
  ASSERT_TRUE(bgfx::isValid(program));
  EXPECT_EQ(bgfx::getAvailTransientVertexBuffer(1000, layout), 100u);
  EXPECT_EQ(bgfx::getAvailTransientIndexBuffer(1000, true), 150u);
  EXPECT_EQ(bgfx::getAvailTransientIndexBuffer(1000, false), 300u);

  // 60 of the 100 vertices are now used, so a second 60 does not fit and submitGeometry returns
  // before allocating. Then 40 vertices and 60 indices fill both pools exactly, since 90 + 60 =
  // 150.
  ASSERT_TRUE(submitGeometry(program, 60, 90));
  EXPECT_EQ(bgfx::getAvailTransientVertexBuffer(60, layout), 40u);
  EXPECT_FALSE(submitGeometry(program, 60, 90)) << "a geometry larger than what is left does not fit";
  EXPECT_TRUE(submitGeometry(program, 40, 60)) << "a smaller one still fits";
  EXPECT_EQ(bgfx::getAvailTransientVertexBuffer(1, layout), 0u);

  bgfx::TransientVertexBuffer tvb;
  bgfx::allocTransientVertexBuffer(&tvb, 10, layout);
  EXPECT_EQ(tvb.size, 0u) << "a full pool gives an empty allocation";

  bgfx::frame();
  // Only two draws were submitted, because the refused geometry never reached submit. All 100
  // vertices * 20 bytes were used; the empty allocation added nothing.
  EXPECT_EQ(bgfx::getStats()->numDraw, 2u);
  EXPECT_EQ(bgfx::getStats()->transientVbUsed, 2000u);
  EXPECT_TRUE(submitGeometry(program, 60, 90)) << "the next frame has the whole pool again";

  // Offsets are rounded up to the stride of the next layout.
  bgfx::frame();
  bgfx::TransientIndexBuffer tib;
  // Three 16-bit indices end at byte 6. The 32-bit allocation starts at byte 8, rounded up to its
  // 4-byte size, which is index 2.
  bgfx::allocTransientIndexBuffer(&tib, 3, false);  // 6 bytes
  bgfx::allocTransientIndexBuffer(&tib, 1, true);
  EXPECT_EQ(tib.startIndex, 2u);
  EXPECT_FALSE(tib.isIndex16);
  bgfx::TransientVertexBuffer a, b;
  // a uses bytes 0..19. b's stride of 12 rounds the start up to 24, which is 24 / 12 = vertex 2.
  bgfx::allocTransientVertexBuffer(&a, 1, layout);
  bgfx::VertexLayout small;
  small.begin().add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float).end();  // stride 12
  bgfx::allocTransientVertexBuffer(&b, 1, small);
  EXPECT_EQ(a.startVertex, 0u);
  EXPECT_EQ(b.startVertex, 2u) << "20 bytes rounded up to 24, vertex 2 of stride 12";
}

// Buffers allocated before frame() belong to the finished frame. Submitting them afterwards, or
// submitting with an empty index range, must add no draw, so the count is 0.
TEST_F(NoopTest, DrawsOutsideThisFramesBuffersAreDropped) {
  const bgfx::ProgramHandle program = makeProgram();
  bgfx::TransientVertexBuffer tvb;
  bgfx::TransientIndexBuffer tib;
  bgfx::allocTransientVertexBuffer(&tvb, 3, layout);
  bgfx::allocTransientIndexBuffer(&tib, 3, true);
  bgfx::frame();
  // Stale buffers of the last frame, and an empty index range.
  bgfx::setIndexBuffer(&tib);
  bgfx::setVertexBuffer(0, &tvb);
  bgfx::submit(0, program);
  bgfx::TransientIndexBuffer none;
  bgfx::allocTransientIndexBuffer(&none, 0, true);
  bgfx::allocTransientVertexBuffer(&tvb, 3, layout);
  bgfx::setIndexBuffer(&none);
  bgfx::setVertexBuffer(0, &tvb);
  bgfx::submit(0, program);
  bgfx::frame();
  EXPECT_EQ(bgfx::getStats()->numDraw, 0u);
}

// Each name lists one blob per renderer, ended by a Count entry, and the table ends with
// BGFX_EMBEDDED_SHADER_END. Lookups need both an exact name and an exact renderer type.
TEST(EmbeddedShaderTest, LookupByNameAndRenderer) {
  static const uint8_t glslVs[] = {'V', 'S', 'H', 11, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, ' ', 0};
  static const uint8_t glslFs[] = {'F', 'S', 'H', 11, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, ' ', 0};
  const bgfx::EmbeddedShader table[] = {{"vs_ui",
                                         {{bgfx::RendererType::OpenGL, glslVs, sizeof(glslVs)},
                                          {bgfx::RendererType::Noop, bgfx::kNoopShaderBlob, 10},
                                          {bgfx::RendererType::Count, nullptr, 0}}},
                                        {"fs_ui",
                                         {{bgfx::RendererType::OpenGL, glslFs, sizeof(glslFs)},
                                          {bgfx::RendererType::Noop, bgfx::kNoopShaderBlob, 10},
                                          {bgfx::RendererType::Count, nullptr, 0}}},
                                        BGFX_EMBEDDED_SHADER_END()};

  ASSERT_TRUE(bgfx::init(noopInit()));
  const bgfx::RendererType::Enum type = bgfx::getRendererType();
  const bgfx::ShaderHandle fs = bgfx::createEmbeddedShader(table, type, "fs_ui");
  const bgfx::ShaderHandle vs = bgfx::createEmbeddedShader(table, type, "vs_ui");
  ASSERT_TRUE(bgfx::isValid(fs));
  ASSERT_TRUE(bgfx::isValid(vs));
  // Both names point at the same placeholder bytes, and the test expects identical contents to
  // give the same handle.
  EXPECT_EQ(vs.idx, fs.idx) << "both names share the one placeholder blob";
  EXPECT_FALSE(bgfx::isValid(bgfx::createEmbeddedShader(table, type, "ps_missing")));
  // Vulkan has no entry under either name, so the lookup fails instead of picking another
  // renderer's blob.
  EXPECT_FALSE(bgfx::isValid(bgfx::createEmbeddedShader(table, bgfx::RendererType::Vulkan, "vs_ui")))
      << "no fallback to another renderer's entry";

  const bgfx::ProgramHandle program = bgfx::createProgram(vs, fs, true);
  ASSERT_TRUE(bgfx::isValid(program));
  // One shader object serves both stages, so the count is 1; after the program is destroyed and a
  // frame passes, both counts are 0.
  EXPECT_EQ(bgfx::getStats()->numShaders, 1u) << "the program keeps its shaders";
  bgfx::destroy(program);
  bgfx::frame();
  EXPECT_EQ(bgfx::getStats()->numShaders, 0u) << "and they go with it";
  EXPECT_EQ(bgfx::getStats()->numPrograms, 0u);

  // The OpenGL entries parse as shader binaries under the same names; hashes must chain.
  const bgfx::ShaderHandle glVs = bgfx::createEmbeddedShader(table, bgfx::RendererType::OpenGL, "vs_ui");
  const bgfx::ShaderHandle glFs = bgfx::createEmbeddedShader(table, bgfx::RendererType::OpenGL, "fs_ui");
  ASSERT_TRUE(bgfx::isValid(glVs));
  ASSERT_TRUE(bgfx::isValid(glFs));
  EXPECT_TRUE(bgfx::isValid(bgfx::createProgram(glVs, glFs))) << "vs hashOut 2 == fs hashIn 2";
  bgfx::shutdown();
}

// Arrays named as the table macro expects: <name>_glsl.
const uint8_t vs_macro_glsl[] = {'V', 'S', 'H', 11, 5, 0, 0, 0, 6, 0, 0, 0, 0, 0, 1, 0, 0, 0, ' ', 0};
const uint8_t fs_macro_glsl[] = {'F', 'S', 'H', 11, 6, 0, 0, 0, 7, 0, 0, 0, 0, 0, 1, 0, 0, 0, ' ', 0};
// BGFX_EMBEDDED_SHADER(name) refers to arrays named after the shader, so the _glsl arrays above
// must keep these exact names. Entry 2 is the terminator with a null name.
const bgfx::EmbeddedShader kMacroTable[] = {BGFX_EMBEDDED_SHADER(vs_macro), BGFX_EMBEDDED_SHADER(fs_macro),
                                            BGFX_EMBEDDED_SHADER_END()};

TEST_F(NoopTest, TableMacroGivesEveryStartableBackEndAnEntry) {
  for (const char* name : {"vs_macro", "fs_macro"}) {
    EXPECT_TRUE(bgfx::isValid(bgfx::createEmbeddedShader(kMacroTable, bgfx::RendererType::Noop, name))) << name;
    EXPECT_TRUE(bgfx::isValid(bgfx::createEmbeddedShader(kMacroTable, bgfx::RendererType::OpenGL, name))) << name;
  }
  // The OpenGL entry of the first shader is its first data slot and points at the array itself,
  // with its full size.
  EXPECT_EQ(kMacroTable[0].data[0].data, vs_macro_glsl);
  EXPECT_EQ(kMacroTable[0].data[0].size, sizeof(vs_macro_glsl));
  EXPECT_EQ(kMacroTable[2].name, nullptr);
}

// The two blobs are built so that their interfaces do not match, so createProgram refuses the
// pair.
TEST_F(NoopTest, ProgramNeedsMatchingShaderInterfaces) {
  const auto vsBlob = makeShaderBlob('V', 1, 7, "void main(){}");
  const auto fsBlob = makeShaderBlob('F', 8, 9, "void main(){}");
  const bgfx::ShaderHandle vs = bgfx::createShader(bgfx::copy(vsBlob.data(), uint32_t(vsBlob.size())));
  const bgfx::ShaderHandle fs = bgfx::createShader(bgfx::copy(fsBlob.data(), uint32_t(fsBlob.size())));
  ASSERT_TRUE(bgfx::isValid(vs));
  ASSERT_TRUE(bgfx::isValid(fs));
  EXPECT_FALSE(bgfx::isValid(bgfx::createProgram(vs, fs, true)));
  bgfx::frame();
  // Because true was passed, the shaders are handed over even though the program was refused, and
  // they are gone after the frame.
  EXPECT_EQ(bgfx::getStats()->numShaders, 0u) << "destroyShaders hands the shaders over even on failure";

  // A blob whose first byte is neither the V nor the F used by valid blobs is rejected, and so are
  // the first 20 bytes of a valid blob.
  const uint8_t junk[] = {'X', 'S', 'H', 11, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(bgfx::isValid(bgfx::createShader(bgfx::copy(junk, sizeof(junk)))));
  const auto truncated = std::vector<uint8_t>(vsBlob.begin(), vsBlob.begin() + 20);
  EXPECT_FALSE(bgfx::isValid(bgfx::createShader(bgfx::copy(truncated.data(), uint32_t(truncated.size())))));
}

// Uniforms are shared by name and reference-counted: a second create returns the same index, and
// only the second destroy frees it. The names that must be refused are predefined uniform names,
// an empty name, a leading digit and a hyphen.
TEST_F(NoopTest, UniformsByName) {
  const bgfx::UniformHandle a = bgfx::createUniform("g_AttribLocationTex", bgfx::UniformType::Sampler, 1);
  const bgfx::UniformHandle b = bgfx::createUniform("g_AttribLocationTex", bgfx::UniformType::Sampler, 1);
  ASSERT_TRUE(bgfx::isValid(a));
  EXPECT_EQ(a.idx, b.idx);
  EXPECT_EQ(bgfx::getStats()->numUniforms, 1u);
  bgfx::destroy(a);
  EXPECT_EQ(bgfx::getStats()->numUniforms, 1u) << "still referenced once";
  bgfx::destroy(b);
  EXPECT_EQ(bgfx::getStats()->numUniforms, 0u);
  for (const char* bad : {"u_viewProj", "u_model", "", "1abc", "a-b"})
    EXPECT_FALSE(bgfx::isValid(bgfx::createUniform(bad, bgfx::UniformType::Vec4))) << "'" << bad << "'";
}

TEST_F(NoopTest, FrameKeepsViewOrderAndSequentialSubmissionOrder) {
  renderer::setFrameRecording(true);
  const bgfx::ProgramHandle program = makeProgram();
  const bgfx::UniformHandle sampler = bgfx::createUniform("s_tex", bgfx::UniformType::Sampler);
  const bgfx::TextureHandle tex =
      bgfx::createTexture2D(1, 1, false, 1, bgfx::TextureFormat::RGBA8, 0, bgfx::copy("\xff\xff\xff\xff", 4));
  float proj[16];
  // The caps' depth flag makes the projection match the renderer's depth range; the record must
  // keep the matrix bytes unchanged.
  bx::mtxOrtho(proj, 0, 100, 50, 0, 0, 1000, 0, bgfx::getCaps()->homogeneousDepth);
  // Views are set up as 1 and then 0, yet the record lists them by ascending id.
  for (bgfx::ViewId id : {bgfx::ViewId(1), bgfx::ViewId(0)}) {
    bgfx::resetView(id);
    bgfx::setViewMode(id, bgfx::ViewMode::Sequential);
    bgfx::setViewClear(id, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH | BGFX_CLEAR_STENCIL, 0x00000000, 1.0f, 0);
    bgfx::setViewRect(id, 0, 0, 100, 50);
    bgfx::setViewTransform(id, nullptr, proj);
    bgfx::touch(id);
  }
  bgfx::setViewRect(2, 0, 0, 10, 10);  // never touched: not processed

  // Blended draws after an opaque one: Sequential keeps submission order.
  bgfx::setTexture(0, sampler, tex);
  ASSERT_TRUE(submitGeometry(program, 3, 3, 1));
  // Only RGB writes and no blending, so this non-indexed draw counts as opaque.
  bgfx::setState(BGFX_STATE_WRITE_RGB);
  bgfx::TransientVertexBuffer tvb;
  bgfx::allocTransientVertexBuffer(&tvb, 3, layout);
  std::memset(tvb.data, 2, tvb.size);
  bgfx::setVertexBuffer(0, &tvb);
  bgfx::submit(0, program);
  ASSERT_TRUE(submitGeometry(program, 3, 3, 3));
  bgfx::frame();

  const renderer::FrameRecord& rec = renderer::lastFrameRecord();
  ASSERT_EQ(rec.views.size(), 2u);
  EXPECT_EQ(rec.views[0].id, 0);
  EXPECT_EQ(rec.views[1].id, 1);
  EXPECT_EQ(rec.views[0].clearRgba, 0u);
  EXPECT_EQ(rec.views[0].rect[2], 100);
  EXPECT_EQ(0, std::memcmp(rec.views[0].proj, proj, sizeof(proj)));
  ASSERT_EQ(rec.draws.size(), 3u);
  EXPECT_EQ(rec.draws[0].vertices[0], 1);
  EXPECT_EQ(rec.draws[1].vertices[0], 2);
  EXPECT_TRUE(rec.draws[1].indices.empty());
  EXPECT_EQ(rec.draws[2].vertices[0], 3);
  EXPECT_EQ(rec.draws[0].texture[0], tex.idx);
  EXPECT_EQ(rec.draws[0].sampler[0], sampler.idx);
  EXPECT_EQ(rec.draws[0].state, 0x010000000656500FULL);
  EXPECT_EQ(rec.draws[1].texture[0], 0xffff) << "BGFX_DISCARD_ALL dropped the binding";
  EXPECT_EQ(rec.draws[2].indices, (std::vector<uint32_t>{0, 1, 2}));

  // Default mode puts opaque draws first; equal keys keep submission order.
  bgfx::setViewMode(0, bgfx::ViewMode::Default);
  ASSERT_TRUE(submitGeometry(program, 3, 3, 1));  // blended
  bgfx::setState(BGFX_STATE_WRITE_RGB);
  bgfx::allocTransientVertexBuffer(&tvb, 3, layout);
  std::memset(tvb.data, 2, tvb.size);
  bgfx::setVertexBuffer(0, &tvb);
  bgfx::submit(0, program);
  bgfx::frame();
  ASSERT_EQ(renderer::lastFrameRecord().draws.size(), 2u);
  EXPECT_EQ(renderer::lastFrameRecord().draws[0].vertices[0], 2);
  // View settings persist across frames, but a view appears in the record only when it has an item
  // in that frame.
  EXPECT_EQ(renderer::lastFrameRecord().views.size(), 1u) << "view 1 had no item this frame";
}

// A frame is presented only if it holds a draw, a touch or a screenshot request; view settings
// alone do not count.
TEST_F(NoopTest, OnlyFramesWithAnItemArePresented) {
  renderer::setFrameRecording(true);
  const auto frameAfter = [](const std::function<void()>& submit) {
    submit();
    bgfx::frame();
    return renderer::lastFrameRecord().presented;
  };
  EXPECT_FALSE(frameAfter([] {})) << "nothing submitted";
  EXPECT_FALSE(frameAfter([] { bgfx::setViewClear(0, BGFX_CLEAR_COLOR, 0xff0000ff); })) << "view settings alone";
  EXPECT_TRUE(frameAfter([] { bgfx::touch(0); })) << "a touch clears the view";
  EXPECT_TRUE(frameAfter([] { bgfx::requestScreenShot(BGFX_INVALID_HANDLE, "x"); })) << "a read-back";
  EXPECT_FALSE(frameAfter([] {}));

  // An empty frame still ends the frame: memory handed over is released, destroyed handles are freed.
  ReleaseCounter counter;
  // The release runs during texture creation. The empty frame that follows must still free the
  // destroyed handle, so the next texture reuses its index.
  uint8_t pixel[4] = {1, 2, 3, 4};
  const bgfx::TextureHandle tex = bgfx::createTexture2D(1, 1, false, 1, bgfx::TextureFormat::RGBA8, 0,
                                                        bgfx::makeRef(pixel, 4, &ReleaseCounter::release, &counter));
  bgfx::destroy(tex);
  EXPECT_FALSE(frameAfter([] {}));
  EXPECT_EQ(counter.calls, 1);
  const bgfx::TextureHandle again =
      bgfx::createTexture2D(1, 1, false, 1, bgfx::TextureFormat::RGBA8, 0, bgfx::copy(pixel, 4));
  EXPECT_EQ(again.idx, tex.idx);
  bgfx::destroy(again);
}

TEST(OrthoTest, MapsCornersOfTheView) {
  // Row-vector convention: clip = (x, y, z, 1) * M.
  auto apply = [](const float* m, float x, float y, float z, float out[4]) {
    // Row vector times matrix, the same rule as in MathTest: clip[c] = x * m[c] + y * m[4 + c] + z
    // * m[8 + c] + m[12 + c].
    for (int c = 0; c < 4; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
  };
  for (bool homogeneous : {false, true}) {
    float m[16];
    // Bottom 571 and top 0 flip y, so window row 0 maps to clip y = 1. Near z maps to -1 with
    // homogeneous depth and to 0 without, and far z maps to 1 in both cases.
    bx::mtxOrtho(m, 0.0f, 1034.0f, 571.0f, 0.0f, 0.0f, 1000.0f, 0.0f, homogeneous, bx::Handedness::Left);
    float p[4];
    apply(m, 0, 0, 0, p);
    EXPECT_FLOAT_EQ(p[0], -1.0f);
    EXPECT_FLOAT_EQ(p[1], 1.0f) << "window top maps to clip top";
    EXPECT_FLOAT_EQ(p[3], 1.0f);
    EXPECT_FLOAT_EQ(p[2], homogeneous ? -1.0f : 0.0f);
    apply(m, 1034, 571, 1000, p);
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[1], -1.0f);
    EXPECT_FLOAT_EQ(p[2], 1.0f);
  }
  float r[16];
  // Right-handed with homogeneous depth: r[10] = -2 / (3 - 1) = -1 and r[14] = (1 + 3) / (1 - 3) =
  // -2. A symmetric x range has zero translation, so r[12] is just the 0.5 offset.
  bx::mtxOrtho(r, -1, 1, -1, 1, 1, 3, 0.5f, true, bx::Handedness::Right);
  EXPECT_FLOAT_EQ(r[10], -1.0f);  // -2 / (f - n)
  EXPECT_FLOAT_EQ(r[12], 0.5f);   // offset added to x translation
  EXPECT_FLOAT_EQ(r[14], -2.0f);  // (n + f) / (n - f)
}

}  // namespace
