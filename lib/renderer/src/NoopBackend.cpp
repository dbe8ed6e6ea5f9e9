// The headless back-end: accepts everything, draws nothing.
#include "Backend.h"

namespace renderer::detail {
namespace {

class NoopBackend final : public Backend {
 public:
  bgfx::RendererType::Enum type() const override { return bgfx::RendererType::Noop; }

  bool init(const bgfx::Init&, bgfx::Caps& caps) override {
    // Claims every feature and every format, as a back-end with nothing to refuse.
    caps.supported = BGFX_CAPS_INDEX32 | BGFX_CAPS_INSTANCING | BGFX_CAPS_TEXTURE_2D_ARRAY | BGFX_CAPS_TEXTURE_3D |
                     BGFX_CAPS_VERTEX_ATTRIB_HALF;
    caps.homogeneousDepth = false;
    caps.originBottomLeft = false;
    // Fixed limits, not queried from any device.
    caps.limits.maxTextureSize = 16384;
    caps.limits.maxTextureLayers = 2048;
    // Every bit of every format entry is set except the three emulated flags, so each format reads
    // as natively supported.
    for (uint32_t& f : caps.formats)
      f = UINT32_MAX & ~BGFX_CAPS_FORMAT_TEXTURE_2D_EMULATED & ~BGFX_CAPS_FORMAT_TEXTURE_3D_EMULATED &
          ~BGFX_CAPS_FORMAT_TEXTURE_CUBE_EMULATED;
    return true;
  }
  void shutdown() override {}
  // Creation always reports success, so handles the caller allocates stay valid though nothing is
  // stored.
  bool createTexture(uint16_t, const TextureDesc&, const uint8_t*, uint32_t) override { return true; }
  void updateTexture(uint16_t, uint16_t, uint8_t, uint16_t, uint16_t, uint16_t, uint16_t, const uint8_t*,
                     uint32_t) override {}
  void destroyTexture(uint16_t) override {}
  bool createShader(uint16_t, const ShaderBinary&) override { return true; }
  void destroyShader(uint16_t) override {}
  bool createProgram(uint16_t, uint16_t, uint16_t) override { return true; }
  void destroyProgram(uint16_t) override {}
  void createUniform(uint16_t, const std::string&, bgfx::UniformType::Enum, uint16_t) override {}
  void destroyUniform(uint16_t) override {}
  // Frames are accepted and dropped; nothing is written through the ScreenShot pointer.
  void render(const RenderFrame&, ScreenShot*) override {}
};

}  // namespace

// Each call returns a new heap-allocated NoopBackend.
Backend* createNoopBackend() {
  return new NoopBackend();
}

}  // namespace renderer::detail
