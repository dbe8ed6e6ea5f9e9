#pragma once
// A render interface that rasterises what the engine draws into an RGBA image in memory:
// textured triangles with straight-alpha blending, for tests and headless previews.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "RmlUi/Core/RenderInterface.h"

namespace rmlraster {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // RGBA, straight alpha
    Rml::Colourb At(int x, int y) const;
};

class RasterRenderInterface : public Rml::RenderInterface {
public:
    RasterRenderInterface(int width, int height);

    void RenderGeometry(Rml::Vertex* vertices, int num_vertices, int* indices, int num_indices,
                        Rml::TextureHandle texture, const Rml::Vector2f& translation) override;
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Vertex* vertices, int num_vertices, int* indices, int num_indices,
                                                Rml::TextureHandle texture) override;
    void RenderCompiledGeometry(Rml::CompiledGeometryHandle geometry, const Rml::Vector2f& translation) override;
    void ReleaseCompiledGeometry(Rml::CompiledGeometryHandle geometry) override;
    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(int x, int y, int width, int height) override;
    // Image files are read from disk (PNG, TGA, ... through stb_image).
    bool LoadTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions, const Rml::String& source) override;
    bool GenerateTexture(Rml::TextureHandle& handle, const Rml::byte* source, const Rml::Vector2i& dimensions) override;
    void ReleaseTexture(Rml::TextureHandle texture) override;

    // Clears the image to transparent black.
    void Clear();
    const Image& GetImage() const { return image; }
    bool WritePng(const std::string& path) const;

    // When false, CompileGeometry answers 0 and the engine falls back to RenderGeometry.
    bool compile_enabled = true;

    struct Counters {
        int render_geometry = 0, compile_geometry = 0, render_compiled = 0, release_compiled = 0;
        int generate_texture = 0, load_texture = 0, release_texture = 0;
    } counters;
    size_t LiveTextures() const { return textures.size(); }
    size_t LiveGeometries() const { return geometries.size(); }

private:
    struct Texture {
        int width = 0, height = 0;
        std::vector<unsigned char> pixels;
    };
    struct Geometry {
        std::vector<Rml::Vertex> vertices;
        std::vector<int> indices;
        Rml::TextureHandle texture = 0;
    };
    void Draw(const Rml::Vertex* vertices, int num_vertices, const int* indices, int num_indices,
              Rml::TextureHandle texture, Rml::Vector2f translation);

    Image image;
    std::map<Rml::TextureHandle, Texture> textures;
    std::map<Rml::CompiledGeometryHandle, Geometry> geometries;
    uintptr_t next_handle = 1;
    bool scissor_enabled = false;
    int scissor[4] = {0, 0, 0, 0};
};

}  // namespace rmlraster
