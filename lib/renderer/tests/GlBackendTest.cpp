// The OpenGL back-end in a real window under Xvfb: cleared transparent view, textured and
// untextured draws with alpha blending, submission order, and a frame with only a touch.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include "ShaderBlob.h"
#include "bgfx/bgfx.h"
#include "bgfx/embedded_shader.h"
#include "bx/math.h"

namespace {

// Window and backbuffer size. The ortho projection maps these pixels one to one, and every
// screenshot must come back at this size.
constexpr int kW = 64, kH = 48;

// Matches the layout built in SetUp: two floats of position, two of texture coordinate, then four
// colour bytes, 20 bytes in all.
struct UiVertex {
  float x, y, u, v;
  uint8_t r, g, b, a;
};

// Keeps the last screenshot bgfx delivers. calls lets renderAndCapture check that exactly one
// arrived during a frame.
struct Shot : bgfx::CallbackI {
  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0, calls = 0;
  void screenShot(const char*, uint32_t w, uint32_t h, uint32_t pitch, const void* data, uint32_t size,
                  bool yflip) override {
    ++calls;
    width = w;
    height = h;
    // Rows must arrive top-down and tightly packed, because at() indexes them as (y * width + x) *
    // 4 without a pitch.
    EXPECT_FALSE(yflip);
    EXPECT_EQ(pitch, w * 4);
    pixels.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  }
  // Gives the four bytes of the pixel in the order delivered; expectPixel compares them as R, G,
  // B, A.
  const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * width + size_t(x)) * 4]; }
};

class GlTest : public ::testing::Test {
 protected:
  // Without an X display the whole fixture is skipped rather than failed.
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display (run under scripts/with-xvfb.sh)";
    ASSERT_TRUE(glfwInit());
    // GLFW_NO_API creates the window without a context of its own, leaving bgfx to create the GL
    // context.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    window = glfwCreateWindow(kW, kH, "renderer test", nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    bgfx::Init init;
    init.platformData.nwh = reinterpret_cast<void*>(uintptr_t(glfwGetX11Window(window)));
    init.platformData.ndt = glfwGetX11Display();
    init.resolution.width = kW;
    init.resolution.height = kH;
    // A transparent backbuffer keeps the cleared alpha of 0, which the tests read back.
    init.resolution.reset = BGFX_RESET_TRANSPARENT_BACKBUFFER;
    init.resolution.maxFrameLatency = 2;
    // The callback has to be in Init for bgfx to deliver screenshots to it.
    init.callback = &shot;
    ASSERT_TRUE(bgfx::init(init));
    // Set straight after init, so TearDown still shuts bgfx down if a later assertion in SetUp
    // fails.
    initialised = true;
    ASSERT_EQ(bgfx::getRendererType(), bgfx::RendererType::OpenGL) << "a window and Mesa are there";
    // mtxOrtho in beginFrame takes this flag, so the projection matches the GL depth range.
    ASSERT_TRUE(bgfx::getCaps()->homogeneousDepth);

    // The vertex blob declares a Mat4 u_viewProj uniform, and the fragment blob declares s_tex.
    const auto vs = renderer_test::makeShaderBlob('V', 0x11, 0x22, renderer_test::kVertexGlsl,
                                                  {{"u_viewProj", uint8_t(bgfx::UniformType::Mat4), 1}});
    const auto fs = renderer_test::makeShaderBlob('F', 0x22, 0x33, renderer_test::kFragmentGlsl, {{"s_tex", 0x30, 1}});
    vsBlob = vs;
    fsBlob = fs;
    // createEmbeddedShader picks the entry whose renderer matches the running one. Noop gets a
    // stub blob, and Count ends each list.
    const bgfx::EmbeddedShader table[] = {{"vs_ui",
                                           {{bgfx::RendererType::OpenGL, vsBlob.data(), uint32_t(vsBlob.size())},
                                            {bgfx::RendererType::Noop, bgfx::kNoopShaderBlob, 10},
                                            {bgfx::RendererType::Count, nullptr, 0}}},
                                          {"fs_ui",
                                           {{bgfx::RendererType::OpenGL, fsBlob.data(), uint32_t(fsBlob.size())},
                                            {bgfx::RendererType::Noop, bgfx::kNoopShaderBlob, 10},
                                            {bgfx::RendererType::Count, nullptr, 0}}},
                                          BGFX_EMBEDDED_SHADER_END()};
    const bgfx::RendererType::Enum type = bgfx::getRendererType();
    // true makes the program own both shaders, so destroying the program releases them too.
    program = bgfx::createProgram(bgfx::createEmbeddedShader(table, type, "vs_ui"),
                                  bgfx::createEmbeddedShader(table, type, "fs_ui"), true);
    ASSERT_TRUE(bgfx::isValid(program));
    sampler = bgfx::createUniform("g_AttribLocationTex", bgfx::UniformType::Sampler, 1);
    // Float x2 is 8 bytes and Uint8 x4 is 4 bytes in every size table, so the stride is 20
    // whatever renderer begin() uses.
    layout.begin()
        .add(bgfx::Attrib::Position, 2, bgfx::AttribType::Float)
        .add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float)
        .add(bgfx::Attrib::Color0, 4, bgfx::AttribType::Uint8, true)
        .end();
  }

  void TearDown() override {
    if (initialised) {
      if (bgfx::isValid(program)) bgfx::destroy(program);
      bgfx::shutdown();
    }
    if (window != nullptr) glfwDestroyWindow(window);
    glfwTerminate();
  }

  // The view is rebuilt for each frame. Sequential mode draws in submission order, which the
  // overlap test depends on, and the clear is transparent black.
  void beginFrame() {
    bgfx::resetView(0);
    bgfx::setViewMode(0, bgfx::ViewMode::Sequential);
    bgfx::setViewClear(0, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH | BGFX_CLEAR_STENCIL, 0x00000000, 1.0f, 0);
    bgfx::setViewRect(0, 0, 0, kW, kH);
    bgfx::setViewScissor(0, 0, 0, kW, kH);
    bgfx::touch(0);
    float proj[16];
    // Top 0 and bottom kH make the projection take window pixels with y growing downward, the same
    // as screenshot rows.
    bx::mtxOrtho(proj, 0.0f, float(kW), float(kH), 0.0f, 0.0f, 1000.0f, 0.0f, bgfx::getCaps()->homogeneousDepth,
                 bx::Handedness::Left);
    bgfx::setViewTransform(0, nullptr, proj);
  }

  // An axis-aligned quad in window pixels, as two triangles with 32-bit indices.
  void quad(float x0, float y0, float x1, float y1, const uint8_t rgba[4], bgfx::TextureHandle tex) {
    // Fails the test early if the transient pool cannot hold the quad.
    ASSERT_EQ(bgfx::getAvailTransientVertexBuffer(4, layout), 4u);
    bgfx::TransientVertexBuffer tvb;
    bgfx::TransientIndexBuffer tib;
    bgfx::allocTransientVertexBuffer(&tvb, 4, layout);
    // true asks for 32-bit indices, which matches the uint32_t array below.
    bgfx::allocTransientIndexBuffer(&tib, 6, true);
    const UiVertex v[4] = {{x0, y0, 0, 0, rgba[0], rgba[1], rgba[2], rgba[3]},
                           {x1, y0, 1, 0, rgba[0], rgba[1], rgba[2], rgba[3]},
                           {x1, y1, 1, 1, rgba[0], rgba[1], rgba[2], rgba[3]},
                           {x0, y1, 0, 1, rgba[0], rgba[1], rgba[2], rgba[3]}};
    // Two triangles that share the diagonal from vertex 0 to vertex 2.
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(tvb.data, v, sizeof(v));
    std::memcpy(tib.data, idx, sizeof(idx));
    submit(tvb, tib, tex);
  }

  void submit(const bgfx::TransientVertexBuffer& tvb, const bgfx::TransientIndexBuffer& tib, bgfx::TextureHandle tex) {
    // UINT32_MAX makes the draw use the texture's own sampler flags, such as point sampling and
    // clamping.
    bgfx::setTexture(0, sampler, tex, UINT32_MAX);
    bgfx::setState(0x010000000656500FULL, 0);
    bgfx::setIndexBuffer(&tib);
    bgfx::setVertexBuffer(0, &tvb);
    // BGFX_DISCARD_ALL drops the bound buffers, texture and state after the draw, so each quad
    // sets its own.
    bgfx::submit(0, program, 0, BGFX_DISCARD_ALL);
  }

  // The request is made before frame(false), and the screenshot must be delivered inside that same
  // call, once.
  void renderAndCapture() {
    bgfx::requestScreenShot(bgfx::FrameBufferHandle BGFX_INVALID_HANDLE, "frame");
    const uint32_t before = shot.calls;
    bgfx::frame(false);
    ASSERT_EQ(shot.calls, before + 1);
    ASSERT_EQ(shot.width, uint32_t(kW));
    ASSERT_EQ(shot.height, uint32_t(kH));
  }

  // A tolerance of 1 covers rounding in blending.
  void expectPixel(int x, int y, int r, int g, int b, int a) {
    const uint8_t* p = shot.at(x, y);
    const int got[4] = {p[0], p[1], p[2], p[3]};
    const int want[4] = {r, g, b, a};
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got[c], want[c], 1) << "pixel (" << x << ", " << y << ") channel " << c << ": got (" << got[0] << ", "
                                      << got[1] << ", " << got[2] << ", " << got[3] << ")";
  }

  GLFWwindow* window = nullptr;
  bool initialised = false;
  Shot shot;
  std::vector<uint8_t> vsBlob, fsBlob;
  bgfx::ProgramHandle program = BGFX_INVALID_HANDLE;
  bgfx::UniformHandle sampler = BGFX_INVALID_HANDLE;
  bgfx::VertexLayout layout;
};

TEST_F(GlTest, BlendedFrameReadsBackExpectedPixels) {
  // 2 x 1 texture, point sampled: red on the left half of the quad, blue on the right.
  const uint8_t texels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  // Point sampling and clamping over a quad 32 pixels wide: x below 16 reads the red texel, and x
  // from 16 up reads the blue one.
  const bgfx::TextureHandle tex =
      bgfx::createTexture2D(2, 1, false, 1, bgfx::TextureFormat::RGBA8, BGFX_SAMPLER_POINT | BGFX_SAMPLER_UVW_CLAMP,
                            bgfx::copy(texels, sizeof(texels)));
  ASSERT_TRUE(bgfx::isValid(tex));
  const uint8_t white[4] = {255, 255, 255, 255};
  const uint8_t halfGreen[4] = {0, 128, 0, 128};
  const uint8_t blue[4] = {0, 0, 255, 255};

  beginFrame();
  quad(0, 0, 32, 48, white, tex);                                          // opaque textured quad
  // With no valid texture, the quad shows only its vertex colour, blended over whatever is already
  // drawn.
  quad(4, 4, 12, 44, halfGreen, bgfx::TextureHandle BGFX_INVALID_HANDLE);  // half-transparent, no texture
  {
    // A coloured triangle with no texture, drawn non-indexed through the same program.
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, 3, layout);
    const UiVertex v[3] = {
        {40, 4, 0, 0, 0, 0, 255, 255}, {60, 4, 0, 0, 0, 0, 255, 255}, {40, 24, 0, 0, 0, 0, 255, 255}};
    std::memcpy(tvb.data, v, sizeof(v));
    // State and texture are set again here because BGFX_DISCARD_ALL in the previous submit cleared
    // them.
    bgfx::setTexture(0, sampler, bgfx::TextureHandle BGFX_INVALID_HANDLE);
    bgfx::setState(0x010000000656500FULL);
    bgfx::setVertexBuffer(0, &tvb);
    bgfx::submit(0, program);
  }
  renderAndCapture();

  expectPixel(14, 30, 255, 0, 0, 255);  // texture's left texel, outside the green quad
  expectPixel(2, 2, 255, 0, 0, 255);
  expectPixel(28, 30, 0, 0, 255, 255);  // right texel
  // (0,128,0,128) over opaque red, source-alpha blending for colour and alpha.
  const float a = 128.0f / 255.0f;
  // With a = 128/255 ≈ 0.502, red = 255 * (1 - a) = 127, green = 128 * a ≈ 64, and alpha = 64 +
  // 127 = 191.
  expectPixel(8, 20, int(std::lround(255 * (1 - a))), int(std::lround(128 * a)), 0,
              int(std::lround(128 * a + 255 * (1 - a))));
  // Inside the triangle (40,4), (60,4), (40,24).
  expectPixel(43, 8, blue[0], blue[1], blue[2], blue[3]);
  // x + y = 80 lies beyond the edge x + y = 64, so this pixel is outside the triangle.
  expectPixel(58, 22, 0, 0, 0, 0);  // beside the triangle: transparent clear
  expectPixel(50, 40, 0, 0, 0, 0);

  // Over the transparent clear the same half-transparent colour keeps alpha squared.
  beginFrame();
  quad(0, 0, kW, kH, halfGreen, bgfx::TextureHandle BGFX_INVALID_HANDLE);
  renderAndCapture();
  // Over (0,0,0,0), green and alpha are both 128 * a ≈ 64, which is the source alpha multiplied by
  // itself.
  expectPixel(10, 10, 0, int(std::lround(128 * a)), 0, int(std::lround(128 * a)));
  bgfx::destroy(tex);
}

// The later quad covers the overlap at (25,25) in both orders, while each quad's own corner keeps
// its colour.
TEST_F(GlTest, SequentialOrderDecidesOverlapAndTouchClears) {
  const uint8_t yellow[4] = {255, 255, 0, 255};
  const uint8_t magenta[4] = {255, 0, 255, 255};
  const bgfx::TextureHandle none = BGFX_INVALID_HANDLE;

  beginFrame();
  quad(10, 10, 30, 30, yellow, none);
  quad(20, 20, 40, 40, magenta, none);
  renderAndCapture();
  expectPixel(25, 25, 255, 0, 255, 255);
  expectPixel(15, 15, 255, 255, 0, 255);

  beginFrame();
  quad(20, 20, 40, 40, magenta, none);
  quad(10, 10, 30, 30, yellow, none);
  renderAndCapture();
  expectPixel(25, 25, 255, 255, 0, 255);
  expectPixel(35, 35, 255, 0, 255, 255);

  // No draws, only the view's touch: the frame is cleared to transparent black.
  beginFrame();
  // A frame with only the touch from beginFrame must still run the clear.
  renderAndCapture();
  for (int y = 0; y < kH; y += 7)
    for (int x = 0; x < kW; x += 7) expectPixel(x, y, 0, 0, 0, 0);
}

// makeRef memory is not copied by the test, so the release callback must run exactly once after
// the upload.
TEST_F(GlTest, TextureFromDecodedImageMemoryIsReleasedAfterUpload) {
  struct Counter {
    int calls = 0;
    static void release(void*, void* user) { ++static_cast<Counter*>(user)->calls; }
  } counter;
  std::vector<uint8_t> pixels(4 * 4 * 4, 200);
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  const bgfx::TextureHandle tex =
      bgfx::createTexture2D(4, 4, false, 1, bgfx::TextureFormat::RGBA8, 0,
                            bgfx::makeRef(pixels.data(), uint32_t(pixels.size()), &Counter::release, &counter));
  ASSERT_TRUE(bgfx::isValid(tex));
  const uint8_t white[4] = {255, 255, 255, 255};
  beginFrame();
  quad(0, 0, kW, kH, white, tex);
  renderAndCapture();
  EXPECT_EQ(counter.calls, 1);
  // A white vertex colour leaves the texel (200,200,200,255) as it is.
  expectPixel(30, 30, 200, 200, 200, 255);
  EXPECT_FALSE(bgfx::isTextureValid(0, false, 1, bgfx::TextureFormat::BC1, 0)) << "no compressed formats on GL";
  bgfx::destroy(tex);
  // This frame lets bgfx carry out the destroy before TearDown shuts it down.
  bgfx::frame();
}

TEST_F(GlTest, TextureFilledInBandsDrawsExactlyThePixelsGiven) {
  struct Counter {
    int calls = 0;
    static void release(void*, void* user) { ++static_cast<Counter*>(user)->calls; }
  } counter;
  // The texture covers the window texel for pixel, so the frame shows its pixels one to one.
  const bgfx::TextureHandle tex =
      bgfx::createTexture2D(kW, kH, false, 1, bgfx::TextureFormat::RGBA8, BGFX_SAMPLER_POINT | BGFX_SAMPLER_UVW_CLAMP);
  ASSERT_TRUE(bgfx::isValid(tex));
  std::vector<uint8_t> want(size_t(kW) * kH * 4);
  // salt makes each band's pixels differ from those it overlaps, so a band written to the wrong
  // place shows up.
  auto texel = [](int x, int y, int salt) {
    return std::array<uint8_t, 4>{uint8_t(x * 4 + salt), uint8_t(y * 5), uint8_t((x * 7 + y * 3 + salt) & 0xff), 255};
  };
  // Puts rows [y0, y0 + h) of columns [x0, x0 + w) into the texture from rows `pitch` bytes apart
  // (0: tightly packed), the padding filled with a colour that must never show.
  auto band = [&](int x0, int y0, int w, int h, uint32_t pitch, int salt) {
    const uint32_t stride = pitch != 0 ? pitch : uint32_t(w) * 4;
    // The last row has no padding, so an update that read a full pitch for it would go past the
    // buffer.
    std::vector<uint8_t> src(size_t(stride) * (h - 1) + size_t(w) * 4, 0xee);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const auto p = texel(x0 + x, y0 + y, salt);
        std::memcpy(&src[size_t(y) * stride + size_t(x) * 4], p.data(), 4);
        std::memcpy(&want[(size_t(y0 + y) * kW + size_t(x0 + x)) * 4], p.data(), 4);
      }
    // UINT16_MAX as the pitch means rows are tightly packed.
    bgfx::updateTexture2D(tex, 0, 0, uint16_t(x0), uint16_t(y0), uint16_t(w), uint16_t(h),
                          bgfx::makeRef(src.data(), uint32_t(src.size()), &Counter::release, &counter),
                          pitch != 0 ? uint16_t(pitch) : UINT16_MAX);
  };
  auto expectFrame = [&](bgfx::TextureHandle t, const std::vector<uint8_t>& pixels, uint32_t w, const char* what) {
    const uint8_t white[4] = {255, 255, 255, 255};
    beginFrame();
    quad(0, 0, kW, kH, white, t);
    renderAndCapture();
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // Scales each window pixel to a texel of a texture w wide and size / 4 / w high. For the 2
        // x 1 texture, x below 32 maps to texel 0.
        const uint8_t* p = &pixels[(size_t(y * int(pixels.size() / 4 / w) / kH) * w + size_t(x) * w / kW) * 4];
        if (std::memcmp(shot.at(x, y), p, 4) != 0 && wrong++ < 5)
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") differs";
      }
    EXPECT_EQ(wrong, 0) << what;
  };

  // 268 bytes per row, which is three whole pixels of padding.
  band(0, 0, kW, 10, kW * 4 + 12, 0);  // pitch of whole pixels beyond the row
  // 259 bytes per row, so each row starts 3 bytes off the 4-byte pixel grid.
  band(0, 10, kW, 20, kW * 4 + 3, 1);  // pitch that is no whole number of pixels
  band(0, 30, kW, kH - 30, 0, 2);      // tightly packed
  // Overwrites part of the third band with salt 3, and want records the new pixels.
  band(5, 40, 16, 5, 0, 3);            // a region inside, off the left edge
  // Memory is released once per update.
  EXPECT_EQ(counter.calls, 4);
  expectFrame(tex, want, kW, "bands");

  // Refused: nothing changes, and the memory is released all the same.
  const uint8_t texels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  const bgfx::TextureHandle fixed =
      bgfx::createTexture2D(2, 1, false, 1, bgfx::TextureFormat::RGBA8, BGFX_SAMPLER_POINT | BGFX_SAMPLER_UVW_CLAMP,
                            bgfx::copy(texels, sizeof(texels)));
  ASSERT_TRUE(bgfx::isValid(fixed));
  std::vector<uint8_t> green(size_t(kW) * kH * 4);
  for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
  // Each refused update must still call release exactly once.
  auto refused = [&](bgfx::TextureHandle t, uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint32_t bytes) {
    const int before = counter.calls;
    bgfx::updateTexture2D(t, 0, 0, x, y, w, h, bgfx::makeRef(green.data(), bytes, &Counter::release, &counter));
    EXPECT_EQ(counter.calls, before + 1);
  };
  // fixed was created with contents, so it is immutable.
  refused(fixed, 0, 0, 2, 1, 8);                           // made with contents: immutable
  refused(tex, kW - 4, 0, 8, 1, 32);                       // past the right edge
  refused(tex, 0, kH - 1, 1, 2, 8);                        // past the bottom edge
  refused(tex, 0, 0, kW, kH, uint32_t(green.size() - 1));  // memory one byte short
  expectFrame(tex, want, kW, "after refused updates");
  expectFrame(fixed, std::vector<uint8_t>(texels, texels + 8), 2, "immutable texture");
  bgfx::destroy(fixed);
  bgfx::destroy(tex);
  bgfx::frame();
}

}  // namespace

namespace {

// init still succeeds and falls back to the Noop renderer, and a frame runs without error.
TEST(GlChoice, BadWindowFallsBackToNoopWithoutDying) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display";
  bgfx::Init init;
  init.platformData.nwh = reinterpret_cast<void*>(uintptr_t(0x7fffff));  // no such window
  init.platformData.ndt = nullptr;                                       // the library opens the display
  ASSERT_TRUE(bgfx::init(init));
  EXPECT_EQ(bgfx::getRendererType(), bgfx::RendererType::Noop);
  bgfx::frame();
  bgfx::shutdown();
}

// Only the window is given, without ndt, so bgfx has to open its own display connection. Two
// frames check that it stays usable.
TEST(GlChoice, OwnDisplayConnectionWhenNoneIsGiven) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display";
  ASSERT_TRUE(glfwInit());
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  GLFWwindow* window = glfwCreateWindow(16, 16, "own display", nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  bgfx::Init init;
  init.platformData.nwh = reinterpret_cast<void*>(uintptr_t(glfwGetX11Window(window)));
  init.resolution.width = 16;
  init.resolution.height = 16;
  ASSERT_TRUE(bgfx::init(init));
  EXPECT_EQ(bgfx::getRendererType(), bgfx::RendererType::OpenGL);
  bgfx::touch(0);
  bgfx::frame();
  bgfx::frame();
  bgfx::shutdown();
  glfwDestroyWindow(window);
  glfwTerminate();
}

}  // namespace
