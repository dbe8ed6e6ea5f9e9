#pragma once
// The application's drawing back-end. The engine hands it triangles, textures and transforms.

#include "RmlUi/Core/Types.h"
#include "RmlUi/Core/Vertex.h"

namespace Rml {

class RenderInterface {
public:
    RenderInterface();
    virtual ~RenderInterface();

    // Draws the triangles at once, moved by the translation (whole pixels).
    virtual void RenderGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices,
                                TextureHandle texture, const Vector2f& translation) = 0;
    // Keeps the triangles for later draws; 0 (the default) means compiling is not supported, and the
    // engine then draws that geometry through RenderGeometry every frame.
    virtual CompiledGeometryHandle CompileGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices,
                                                   TextureHandle texture);
    virtual void RenderCompiledGeometry(CompiledGeometryHandle geometry, const Vector2f& translation);
    virtual void ReleaseCompiledGeometry(CompiledGeometryHandle geometry);

    virtual void EnableScissorRegion(bool enable) = 0;
    virtual void SetScissorRegion(int x, int y, int width, int height) = 0;

    // Loads an image file (source already joined with the referencing document's path). Default: false.
    virtual bool LoadTexture(TextureHandle& texture_handle, Vector2i& texture_dimensions, const String& source);
    // Makes a texture of straight-alpha RGBA bytes (glyph atlases). Default: false.
    virtual bool GenerateTexture(TextureHandle& texture_handle, const byte* source, const Vector2i& source_dimensions);
    virtual void ReleaseTexture(TextureHandle texture);

    // Only called once transforms are in use; nullptr means identity.
    virtual void SetTransform(const Matrix4f* transform);

    // The context being rendered; valid only during render calls.
    Context* GetContext() const;

private:
    Context* context = nullptr;
    friend class Context;
};

}  // namespace Rml
