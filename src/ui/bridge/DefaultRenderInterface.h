#pragma once

// The document library's render interface: every draw goes through this frame's transient
// buffers and is submitted at once on view 0 with the UI program, alpha-blended, in painting order.

#include <RmlUi/Core/NonCopyMoveable.h>
#include <RmlUi/Core/RenderInterface.h>
#include <bgfx/bgfx.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SpriteObject;

struct UiVertex
{
    float x;
    float y;
    float u;
    float v;
    uint8_t colour[4]; // r, g, b, a; not premultiplied
};
static_assert(sizeof(UiVertex) == 20);

extern bgfx::VertexLayout g_uiVertexLayout;
extern bool g_uiVertexLayoutReady;

// Builds g_uiVertexLayout unless it is ready; then marks it ready.
void BuildUiVertexLayout();

// What an Rml::TextureHandle of this interface points at.
struct TextureHandleData
{
    bgfx::TextureHandle texture{UINT16_MAX};
    int32_t width = 0;
    int32_t height = 0;
    // When set, draws use the sprite's atlas texture instead.
    std::shared_ptr<SpriteObject> sprite;
};

// What an Rml::CompiledGeometryHandle of this interface points at.
struct CompiledGeometryData
{
    std::vector<UiVertex> vertices;
    std::vector<int32_t> indices;
    Rml::TextureHandle texture = 0;
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
};

// Colour, alpha and the same source-alpha / inverse-source-alpha blend for both, MSAA; no depth,
// no culling, triangle lists.
inline constexpr uint64_t kUiDrawState = 0x010000000656500Full;

// True when this frame's transient buffers can still take n vertices and m 32-bit indices.
bool CheckAvailTransientBuffers(uint32_t vertexCount, uint32_t indexCount);

// Each channel times 255, truncated, low 8 bits as 0xAARRGGBB.
uint32_t PackColour(float r, float g, float b, float a) noexcept;

class DefaultRenderInterface : public Rml::RenderInterface, public Rml::NonCopyMoveable
{
public:
    ~DefaultRenderInterface() override;

    void RenderGeometry(Rml::Vertex* vertices, int num_vertices, int* indices, int num_indices,
                        Rml::TextureHandle texture, const Rml::Vector2f& translation) override;
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Vertex* vertices, int num_vertices, int* indices,
                                                int num_indices, Rml::TextureHandle texture) override;
    void RenderCompiledGeometry(Rml::CompiledGeometryHandle geometry,
                                const Rml::Vector2f& translation) override;
    void ReleaseCompiledGeometry(Rml::CompiledGeometryHandle geometry) override;

    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(int x, int y, int width, int height) override;

    bool LoadTexture(Rml::TextureHandle& texture_handle, Rml::Vector2i& texture_dimensions,
                     const Rml::String& source) override;
    bool GenerateTexture(Rml::TextureHandle& texture_handle, const Rml::byte* source,
                         const Rml::Vector2i& source_dimensions) override;
    void ReleaseTexture(Rml::TextureHandle texture) override;

    void SetTransform(const Rml::Matrix4f* transform) override;

    // Frame operations, called by the window context around Rml::Context::Render.
    bool BeginFrame(bool clear);
    void BeginRender(int width, int height);
    bool EndRender();
    bool EndFrame();

    // The image-interpolation decorator's hook around its draw; this interface draws the source
    // image only, so it only tells the interpolation observer.
    void SetInterpolationState(bool enabled, float amount, Rml::TextureHandle destination,
                               const float* uvMatrix);

    static void ConvertVertices(const Rml::Vertex* vertices, int count, UiVertex* out);

    // Called with every draw just before it is submitted; for tests and diagnostics.
    using DrawObserver =
        std::function<void(const UiVertex* vertices, uint32_t vertexCount, const int32_t* indices,
                           uint32_t indexCount, bgfx::TextureHandle texture)>;
    static void SetDrawObserver(DrawObserver observer);

    // Called with every SetInterpolationState call; for tests and diagnostics.
    using InterpolationObserver = std::function<void(bool enabled, float amount,
                                                     Rml::TextureHandle destination, const float* uvMatrix)>;
    static void SetInterpolationObserver(InterpolationObserver observer);

private:
    void Submit(const UiVertex* vertices, uint32_t vertexCount, const int32_t* indices, uint32_t indexCount,
                Rml::TextureHandle texture);
};
