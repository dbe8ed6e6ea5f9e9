/*
 * Exercises the launcher's render interface on bgfx's no-op back-end. Each fixture test starts
 * bgfx, builds the UI vertex layout and shader program, and installs a draw observer that copies
 * every submitted vertex, index and texture index into draws; teardown undoes this in reverse
 * order. Tests call the interface as the document library would and end a frame with bgfx::frame,
 * which starts a new frame's transient buffers.
 */
#include "ui/bridge/DefaultRenderInterface.h"
#include "ui/bridge/RenderContext.h"

#include <RmlUi/Core/Vertex.h>
#include <bgfx/bgfx.h>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// Before the program exists its handle is invalid, so destroying it must not reach the renderer,
// which is not even running here.
TEST(UiProgram, DestroyBeforeCreateDoesNothing)
{
    // No bgfx instance exists in this test; the handle index stays UINT16_MAX, bgfx's invalid
    // value.
    DestroyUiProgram();
    EXPECT_EQ(GetUiProgram().idx, UINT16_MAX);
}

struct Draw
{
    std::vector<UiVertex> vertices;
    std::vector<int32_t> indices;
    uint16_t texture;
};

class NoopRenderer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bgfx::Init init;
        init.type = bgfx::RendererType::Noop;
        ASSERT_TRUE(bgfx::init(init));
        BuildUiVertexLayout();
        CreateUiProgram();
        // The observer captures this, so teardown clears it first, before anything else is torn
        // down.
        DefaultRenderInterface::SetDrawObserver(
            [this](const UiVertex* v, uint32_t n, const int32_t* i, uint32_t m, bgfx::TextureHandle t) {
                draws.push_back({std::vector<UiVertex>(v, v + n), std::vector<int32_t>(i, i + m), t.idx});
            });
    }

    void TearDown() override
    {
        DefaultRenderInterface::SetDrawObserver({});
        DestroyUiProgram();
        bgfx::shutdown();
    }

    static std::vector<Rml::Vertex> Quad(std::size_t copies = 1)
    {
        std::vector<Rml::Vertex> v;
        for (std::size_t c = 0; c < copies; ++c)
            for (int k = 0; k < 4; ++k)
            {
                Rml::Vertex vertex;
                // k = 0..3 gives corners (0,0), (30,0), (0,15), (30,15), with texture coordinates
                // 0 or 1 and red 0, 10, 20, 30.
                vertex.position = {float(k % 2) * 30.0f, float(k / 2) * 15.0f};
                vertex.tex_coord = {float(k % 2), float(k / 2)};
                vertex.colour = Rml::Colourb(static_cast<uint8_t>(10 * k), 200, 7, 128);
                v.push_back(vertex);
            }
        return v;
    }

    static std::vector<int> QuadIndices(std::size_t copies = 1)
    {
        std::vector<int> i;
        for (std::size_t c = 0; c < copies; ++c)
            for (int k : {0, 3, 1, 1, 3, 2})
                i.push_back(static_cast<int>(4 * c) + k);
        return i;
    }

    DefaultRenderInterface ri;
    std::vector<Draw> draws;
};

TEST_F(NoopRenderer, ProgramAndLayout)
{
    EXPECT_NE(GetUiProgram().idx, UINT16_MAX) << "both shader names resolve on the no-op back-end";
    EXPECT_NE(GetUiTextureUniform().idx, UINT16_MAX);
    EXPECT_TRUE(g_uiVertexLayoutReady);
    // Stride 20: two position floats (8 bytes), two texture floats (8), then four colour bytes at
    // offset 16.
    EXPECT_EQ(g_uiVertexLayout.getStride(), 20);
    EXPECT_EQ(g_uiVertexLayout.getOffset(bgfx::Attrib::Position), 0);
    EXPECT_EQ(g_uiVertexLayout.getOffset(bgfx::Attrib::TexCoord0), 8);
    EXPECT_EQ(g_uiVertexLayout.getOffset(bgfx::Attrib::Color0), 16);
}

TEST_F(NoopRenderer, CompiledAndImmediateDrawsLandOnTheSameVertices)
{
    auto v = Quad();
    auto i = QuadIndices();
    // The same quad is drawn immediately, then compiled and drawn twice, all with translation (10,
    // 20); every draw must show positions shifted exactly once.
    ri.RenderGeometry(v.data(), 4, i.data(), 6, 0, {10.0f, 20.0f});
    const Rml::CompiledGeometryHandle compiled = ri.CompileGeometry(v.data(), 4, i.data(), 6, 0);
    ASSERT_NE(compiled, 0u);
    ri.RenderCompiledGeometry(compiled, {10.0f, 20.0f});
    ri.RenderCompiledGeometry(compiled, {10.0f, 20.0f}); // the record itself is not moved
    ri.ReleaseCompiledGeometry(compiled);
    bgfx::frame();

    ASSERT_EQ(draws.size(), 3u);
    for (const Draw& d : draws)
    {
        ASSERT_EQ(d.vertices.size(), 4u);
        EXPECT_EQ(d.indices, (std::vector<int32_t>{0, 3, 1, 1, 3, 2}));
        EXPECT_EQ(d.texture, UINT16_MAX) << "no texture handle binds no texture";
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(d.vertices[k].x, v[k].position.x + 10.0f);
            EXPECT_EQ(d.vertices[k].y, v[k].position.y + 20.0f);
            EXPECT_EQ(d.vertices[k].u, v[k].tex_coord.x);
            EXPECT_EQ(d.vertices[k].v, v[k].tex_coord.y);
            EXPECT_EQ(d.vertices[k].colour[0], 10 * k);
            EXPECT_EQ(d.vertices[k].colour[1], 200);
            EXPECT_EQ(d.vertices[k].colour[2], 7);
            EXPECT_EQ(d.vertices[k].colour[3], 128);
        }
    }
}

TEST_F(NoopRenderer, CompilingNothingGivesNoHandle)
{
    auto v = Quad();
    auto i = QuadIndices();
    // Zero vertices or zero indices yields handle 0, and releasing 0 is accepted.
    EXPECT_EQ(ri.CompileGeometry(v.data(), 0, i.data(), 6, 0), 0u);
    EXPECT_EQ(ri.CompileGeometry(v.data(), 4, i.data(), 0, 0), 0u);
    ri.ReleaseCompiledGeometry(0);
}

TEST_F(NoopRenderer, ADrawThatNoLongerFitsIsSkippedWholeAndFitsNextFrame)
{
    // Two thirds of the frame's transient vertex buffer each: the second does not fit after the first.
    const uint32_t capacity = bgfx::getAvailTransientVertexBuffer(UINT32_MAX / 2, g_uiVertexLayout);
    const std::size_t quads = (capacity * 2 / 3) / 4;
    auto big = Quad(quads);
    auto bigIndices = QuadIndices(quads);
    auto small = Quad();
    auto smallIndices = QuadIndices();
    const int n = static_cast<int>(big.size());
    const int m = static_cast<int>(bigIndices.size());

    ri.RenderGeometry(big.data(), n, bigIndices.data(), m, 0, {0, 0});
    ri.RenderGeometry(big.data(), n, bigIndices.data(), m, 0, {0, 0});
    // Compiling the big geometry also needs room in this frame, so it gives 0 too.
    EXPECT_EQ(ri.CompileGeometry(big.data(), n, bigIndices.data(), m, 0), 0u) << "no room to compile now";
    ri.RenderGeometry(small.data(), 4, smallIndices.data(), 6, 0, {0, 0}); // smaller draws still fit
    // Only the first big draw and the small one reach the observer; the second big draw is dropped
    // entirely, not cut short.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertices.size(), big.size());
    EXPECT_EQ(draws[1].vertices.size(), 4u);
    // After the frame ends, the same big draw fits again.
    bgfx::frame();

    draws.clear();
    ri.RenderGeometry(big.data(), n, bigIndices.data(), m, 0, {0, 0});
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices.size(), big.size());
    bgfx::frame();
}

TEST_F(NoopRenderer, GeneratedTextureRecord)
{
    // 4 by 3 pixels at four bytes each, 48 bytes of opaque white.
    const std::vector<Rml::byte> pixels(4 * 3 * 4, 0xff);
    Rml::TextureHandle handle = 0;
    ASSERT_TRUE(ri.GenerateTexture(handle, pixels.data(), {4, 3}));
    ASSERT_NE(handle, 0u);
    const auto* record = reinterpret_cast<const TextureHandleData*>(handle);
    EXPECT_NE(record->texture.idx, UINT16_MAX);
    EXPECT_EQ(record->width, 4);
    EXPECT_EQ(record->height, 3);
    // A generated texture keeps its size and is not marked as a sprite.
    EXPECT_FALSE(record->sprite);

    auto v = Quad();
    auto i = QuadIndices();
    ri.RenderGeometry(v.data(), 4, i.data(), 6, handle, {0, 0});
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, record->texture.idx);
    ri.ReleaseTexture(handle);
    // Releasing handle 0 is accepted.
    ri.ReleaseTexture(0);
    bgfx::frame();
}

TEST(PackColour, Channels)
{
    // From high byte to low: alpha, red, green, blue, each channel times 255 truncated, so 0.5
    // gives 127.5, stored as 0x7F.
    EXPECT_EQ(PackColour(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u);
    EXPECT_EQ(PackColour(2.0f, 0.0f, 0.0f, 0.0f), 0x00FE0000u); // 510 keeps its low 8 bits
    EXPECT_EQ(PackColour(0.0f, 0.0f, 0.0f, 0.0f), 0u);
}

} // namespace
