#pragma once
// Triangles with one texture, compiled through the host element's render interface on first draw.

#include "RmlUi/Core/Types.h"
#include "RmlUi/Core/Vertex.h"

namespace Rml {

class Texture;

class Geometry {
public:
    explicit Geometry(Element* host_element = nullptr);
    ~Geometry();
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;
    Geometry(Geometry&& other) noexcept;
    Geometry& operator=(Geometry&& other) noexcept;

    void SetHostElement(Element* host_element);
    Element* GetHostElement() const { return host_element_; }

    // Draws at the translation (rounded to whole pixels). Compiles once; when the render
    // interface cannot compile, draws through RenderGeometry every time.
    void Render(Vector2f translation);

    // Changing the lists after the first draw needs Release() first.
    Vector<Vertex>& GetVertices() { return vertices_; }
    Vector<int>& GetIndices() { return indices_; }
    const Texture* GetTexture() const { return texture_; }
    // The texture is not owned and must outlive the geometry's draws.
    void SetTexture(const Texture* texture);

    // Drops the compiled form (and, with clear_buffers, the vertices and indices).
    void Release(bool clear_buffers = false);

    explicit operator bool() const { return !indices_.empty(); }

private:
    RenderInterface* GetRenderInterface() const;

    Element* host_element_ = nullptr;
    Vector<Vertex> vertices_;
    Vector<int> indices_;
    const Texture* texture_ = nullptr;
    RenderInterface* compiled_with_ = nullptr;
    CompiledGeometryHandle compiled_ = 0;
    bool compile_attempted_ = false;
};

}  // namespace Rml
