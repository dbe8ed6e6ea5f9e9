/*
 * Implements the document library's render interface on bgfx, with a shared 20-byte vertex layout
 * and per-handle heap records for textures and compiled geometry. Both immediate and compiled
 * geometry are converted to UiVertex, shifted by their translation on the CPU, checked against the
 * space left in this frame's transient buffers, and passed to Submit. Submit copies them into
 * transient buffers, shows them to the optional draw observer and submits them on view 0.
 * BeginFrame must set up view 0 before any draw, and EndFrame then hands the frame to bgfx.
 */
#include "ui/bridge/DefaultRenderInterface.h"

#include "resources/ImageResource.h"
#include "resources/ResourceManager.h"
#include "resources/SpriteObject.h"
#include "ui/bridge/RenderContext.h"
#include "ui/window/WindowContext.h"

#include <bx/math.h>
#include <cstring>

// Built once by BuildUiVertexLayout; its attribute order and sizes must match the UiVertex fields,
// because Submit copies UiVertex memory straight into buffers of this layout.
bgfx::VertexLayout g_uiVertexLayout;
bool g_uiVertexLayoutReady = false;

namespace
{
// Function-local static, constructed on first call; it stays empty until SetDrawObserver is
// called, and Submit skips it while empty.
DefaultRenderInterface::DrawObserver& Observer()
{
    static DefaultRenderInterface::DrawObserver observer;
    return observer;
}

DefaultRenderInterface::InterpolationObserver& InterpolationObserverSlot()
{
    static DefaultRenderInterface::InterpolationObserver observer;
    return observer;
}

// Resolves the bgfx texture for a draw. Handle 0 gives the invalid handle UINT16_MAX. A record
// whose sprite has an image uses that image's texture; any other record uses its own texture.
bgfx::TextureHandle TextureOf(Rml::TextureHandle handle)
{
    if (handle == 0)
        return bgfx::TextureHandle{UINT16_MAX};
    const auto* data = reinterpret_cast<const TextureHandleData*>(handle);
    if (data->sprite && data->sprite->image)
        return data->sprite->image->texture;
    return data->texture;
}

// Clamps a count from the library to unsigned, so a negative count becomes 0 rather than a huge
// value.
uint32_t Count(int n)
{
    return n > 0 ? static_cast<uint32_t>(n) : 0u;
}
} // namespace

void BuildUiVertexLayout()
{
    if (g_uiVertexLayoutReady)
        return;
    // Position 2 floats (8 bytes), texture coordinate 2 floats (8), colour 4 normalised bytes (4):
    // 20 bytes, the size UiVertex is asserted to have.
    g_uiVertexLayout.begin()
        .add(bgfx::Attrib::Position, 2, bgfx::AttribType::Float)
        .add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float)
        .add(bgfx::Attrib::Color0, 4, bgfx::AttribType::Uint8, true)
        .end();
    g_uiVertexLayoutReady = true;
}

bool CheckAvailTransientBuffers(uint32_t vertexCount, uint32_t indexCount)
{
    // bgfx reports how many of the requested elements still fit, so equality means the whole draw
    // fits; the true argument asks about 32-bit indices, matching the int32_t indices copied in
    // Submit.
    return bgfx::getAvailTransientVertexBuffer(vertexCount, g_uiVertexLayout) == vertexCount &&
           bgfx::getAvailTransientIndexBuffer(indexCount, true) == indexCount;
}

// Example: (r, g, b, a) = (1, 0.5, 0, 1) gives channels 255, 127, 0, 255, so the result is
// 0xFFFF7F00.
uint32_t PackColour(float r, float g, float b, float a) noexcept
{
    const auto channel = [](float c) -> uint32_t
    {
        const float scaled = c * 255.0f;
        // Out of range of the conversion (or not a number): nothing to keep.
        if (!(scaled > -9.2e18f && scaled < 9.2e18f))
            return 0;
        return static_cast<uint32_t>(static_cast<int64_t>(scaled)) & 0xffu;
    };
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

DefaultRenderInterface::~DefaultRenderInterface() = default;

void DefaultRenderInterface::SetDrawObserver(DrawObserver observer)
{
    Observer() = std::move(observer);
}

void DefaultRenderInterface::ConvertVertices(const Rml::Vertex* vertices, int count, UiVertex* out)
{
    for (int k = 0; k < count; ++k)
    {
        out[k].x = vertices[k].position.x;
        out[k].y = vertices[k].position.y;
        out[k].u = vertices[k].tex_coord.x;
        out[k].v = vertices[k].tex_coord.y;
        out[k].colour[0] = vertices[k].colour.red;
        out[k].colour[1] = vertices[k].colour.green;
        out[k].colour[2] = vertices[k].colour.blue;
        out[k].colour[3] = vertices[k].colour.alpha;
    }
}

// Callers must check CheckAvailTransientBuffers first, since the allocations here are not checked.
// Colour is not premultiplied; blending is left to kUiDrawState.
void DefaultRenderInterface::Submit(const UiVertex* vertices, uint32_t vertexCount, const int32_t* indices,
                                    uint32_t indexCount, Rml::TextureHandle texture)
{
    bgfx::TransientVertexBuffer tvb;
    bgfx::TransientIndexBuffer tib;
    bgfx::allocTransientVertexBuffer(&tvb, vertexCount, g_uiVertexLayout);
    bgfx::allocTransientIndexBuffer(&tib, indexCount, true);
    if (vertexCount > 0)
        std::memcpy(tvb.data, vertices, vertexCount * sizeof(UiVertex));
    if (indexCount > 0)
        std::memcpy(tib.data, indices, indexCount * sizeof(int32_t));

    const bgfx::TextureHandle tex = TextureOf(texture);
    // The observer sees the translated CPU-side vertices and the resolved bgfx handle, exactly as
    // they are about to be drawn.
    if (Observer())
        Observer()(vertices, vertexCount, indices, indexCount, tex);

    // UINT32_MAX keeps the texture's own sampler flags instead of overriding them.
    bgfx::setTexture(0, GetUiTextureUniform(), tex, UINT32_MAX);
    bgfx::setState(kUiDrawState, 0);
    bgfx::setIndexBuffer(&tib);
    bgfx::setVertexBuffer(0, &tvb);
    // BGFX_DISCARD_ALL resets the bound state after the submit, so each draw binds its own
    // texture, buffers and state from scratch.
    bgfx::submit(0, GetUiProgram(), 0, BGFX_DISCARD_ALL);
}

void DefaultRenderInterface::RenderGeometry(Rml::Vertex* vertices, int num_vertices, int* indices,
                                            int num_indices, Rml::TextureHandle texture,
                                            const Rml::Vector2f& translation)
{
    const uint32_t n = Count(num_vertices);
    const uint32_t m = Count(num_indices);
    // A draw that does not fit in this frame's transient buffers is dropped whole rather than
    // partly drawn.
    if (!CheckAvailTransientBuffers(n, m))
        return;
    // A local copy takes the translation, so the caller's vertices are left unchanged.
    std::vector<UiVertex> moved(n);
    ConvertVertices(vertices, num_vertices, moved.data());
    for (UiVertex& v : moved)
    {
        v.x += translation.x;
        v.y += translation.y;
    }
    Submit(moved.data(), n, reinterpret_cast<const int32_t*>(indices), m, texture);
}

Rml::CompiledGeometryHandle DefaultRenderInterface::CompileGeometry(Rml::Vertex* vertices, int num_vertices,
                                                                    int* indices, int num_indices,
                                                                    Rml::TextureHandle texture)
{
    // Handle 0 means nothing was compiled; RenderCompiledGeometry and ReleaseCompiledGeometry both
    // accept 0.
    if (num_vertices <= 0 || num_indices <= 0)
        return 0;
    if (!CheckAvailTransientBuffers(Count(num_vertices), Count(num_indices)))
        return 0;
    // The record keeps untranslated vertices and belongs to the library until
    // ReleaseCompiledGeometry. Example: 4 vertices and 6 indices give vertexCount 4 and
    // triangleCount 2.
    auto* data = new CompiledGeometryData;
    data->vertices.resize(Count(num_vertices));
    ConvertVertices(vertices, num_vertices, data->vertices.data());
    data->indices.assign(indices, indices + num_indices);
    data->texture = texture;
    data->vertexCount = num_vertices;
    data->triangleCount = num_indices / 3;
    return reinterpret_cast<Rml::CompiledGeometryHandle>(data);
}

void DefaultRenderInterface::RenderCompiledGeometry(Rml::CompiledGeometryHandle geometry,
                                                    const Rml::Vector2f& translation)
{
    if (geometry == 0)
        return;
    const auto* data = reinterpret_cast<const CompiledGeometryData*>(geometry);
    const uint32_t n = Count(data->vertexCount);
    const uint32_t m = static_cast<uint32_t>(data->indices.size());
    if (!CheckAvailTransientBuffers(n, m))
        return;
    // Copies the stored vertices for each render, so the record stays untranslated and can be
    // drawn again at other offsets.
    std::vector<UiVertex> moved(data->vertices.begin(), data->vertices.begin() + n);
    for (UiVertex& v : moved)
    {
        v.x += translation.x;
        v.y += translation.y;
    }
    Submit(moved.data(), n, data->indices.data(), m, data->texture);
}

void DefaultRenderInterface::ReleaseCompiledGeometry(Rml::CompiledGeometryHandle geometry)
{
    delete reinterpret_cast<CompiledGeometryData*>(geometry);
}

// Scissor requests are accepted and ignored; BeginFrame sets a view scissor covering the whole
// window.
void DefaultRenderInterface::EnableScissorRegion(bool) {}

void DefaultRenderInterface::SetScissorRegion(int, int, int, int) {}

// Loads synchronously through the resource manager and fails while there is none. The new record
// only refers to the image's texture.
bool DefaultRenderInterface::LoadTexture(Rml::TextureHandle& texture_handle,
                                         Rml::Vector2i& texture_dimensions, const Rml::String& source)
{
    ResourceManager* manager = ResourceManager::instance;
    if (manager == nullptr)
        return false;
    std::shared_ptr<ImageResource> image =
        manager->Get<ImageResource>(source, LoadMode::Sync, ResourceCallback{}, CallbackMode::OwnerThread);
    if (!image)
        return false;
    texture_dimensions.x = image->info.width;
    texture_dimensions.y = image->info.height;
    auto* data = new TextureHandleData;
    data->texture = image->texture;
    data->width = image->info.width;
    data->height = image->info.height;
    texture_handle = reinterpret_cast<Rml::TextureHandle>(data);
    return true;
}

bool DefaultRenderInterface::GenerateTexture(Rml::TextureHandle& texture_handle, const Rml::byte* source,
                                             const Rml::Vector2i& source_dimensions)
{
    // Non-positive dimensions become 0. Example: 16 x 8 pixels need 16 * 8 * 4 = 512 bytes of
    // RGBA8; bgfx::copy takes its own copy, so the caller's buffer may be freed after return.
    const uint32_t w = static_cast<uint32_t>(source_dimensions.x > 0 ? source_dimensions.x : 0);
    const uint32_t h = static_cast<uint32_t>(source_dimensions.y > 0 ? source_dimensions.y : 0);
    const bgfx::Memory* memory = bgfx::copy(source, w * h * 4);
    auto* data = new TextureHandleData;
    data->texture = bgfx::createTexture2D(static_cast<uint16_t>(w), static_cast<uint16_t>(h), false, 1,
                                          bgfx::TextureFormat::RGBA8, 0, memory);
    data->width = source_dimensions.x;
    data->height = source_dimensions.y;
    texture_handle = reinterpret_cast<Rml::TextureHandle>(data);
    return true;
}

void DefaultRenderInterface::ReleaseTexture(Rml::TextureHandle texture)
{
    // Frees the record only: a loaded image's texture belongs to the image cache, and the last
    // releases come after the renderer has shut down.
    delete reinterpret_cast<TextureHandleData*>(texture);
}

void DefaultRenderInterface::SetTransform(const Rml::Matrix4f*) {}

// Sets view 0 up afresh for each frame. Sequential mode keeps the submission order, which is the
// library's painting order.
bool DefaultRenderInterface::BeginFrame(bool clear)
{
    bgfx::resetView(0);
    bgfx::setViewMode(0, bgfx::ViewMode::Sequential);
    // Transparent black colour, depth 1 and stencil 0, only when asked.
    if (clear)
        bgfx::setViewClear(0, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH | BGFX_CLEAR_STENCIL, 0x00000000, 1.0f, 0);
    int w = 0;
    int h = 0;
    // Without a window or window data the view is 0 x 0.
    if (WindowContext::instance != nullptr && WindowContext::instance->windowData)
    {
        w = WindowContext::instance->windowData->width;
        h = WindowContext::instance->windowData->height;
    }
    bgfx::setViewRect(0, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
    bgfx::setViewScissor(0, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
    // Makes bgfx process view 0, and so its clear, even in a frame with no draws.
    bgfx::touch(0);
    float proj[16];
    // Left 0, right w, bottom h, top 0, so y grows downwards from the top-left corner, as in the
    // library's pixel coordinates.
    bx::mtxOrtho(proj, 0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f, 0.0f, 1000.0f, 0.0f,
                 bgfx::getCaps()->homogeneousDepth, bx::Handedness::Left);
    bgfx::setViewTransform(0, nullptr, proj);
    return true;
}

void DefaultRenderInterface::BeginRender(int, int) {}

bool DefaultRenderInterface::EndRender()
{
    return true;
}

bool DefaultRenderInterface::EndFrame()
{
    // Hands the frame to the render thread; false asks for no capture.
    bgfx::frame(false);
    return true;
}

// Draws nothing itself; the only effect is the call to the interpolation observer, and only when
// one is set.
void DefaultRenderInterface::SetInterpolationState(bool enabled, float amount, Rml::TextureHandle destination,
                                                   const float* uvMatrix)
{
    if (InterpolationObserverSlot())
        InterpolationObserverSlot()(enabled, amount, destination, uvMatrix);
}

void DefaultRenderInterface::SetInterpolationObserver(InterpolationObserver observer)
{
    InterpolationObserverSlot() = std::move(observer);
}
