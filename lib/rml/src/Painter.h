#pragma once
// Drawing of documents: stacking order, geometry generation and the compiled-geometry cache.

#include "FrameState.h"
#include "RmlUi/Core/Element.h"
#include "RmlUi/Core/Vertex.h"

namespace Rml {

// One batch of triangles sharing a texture, kept across frames.
class FontFaceHandle;

struct GeometryBatch {
    Vector<Vertex> vertices;
    Vector<int> indices;
    TextureHandle texture = 0;
    FontFaceHandle* font = nullptr;  // glyph batches: the face and page the texture belongs to
    int font_page = -1;
    uint32_t font_page_version = 0;
    RenderInterface* render_interface = nullptr;
    CompiledGeometryHandle compiled = 0;
    bool compile_tried = false;

    GeometryBatch() = default;
    GeometryBatch(const GeometryBatch&) = delete;
    GeometryBatch& operator=(const GeometryBatch&) = delete;
    GeometryBatch(GeometryBatch&& o) noexcept;
    GeometryBatch& operator=(GeometryBatch&& o) noexcept;
    ~GeometryBatch();
    void Release();
    void Render(RenderInterface* render_interface, Vector2f translation);
};

// The drawn geometry of one element: background and border, then its text.
struct ElementPaintData {
    bool dirty = true;
    int8_t plain_render = -1;  // whether the element's class draws nothing in OnRender; -1 until known
    Box painted_box;
    Vector<Element*> draw_order;  // documents only: the elements in painting order
    bool order_dirty = true;
    uint64_t order_membership = 0;  // Detail::layout_membership when the order was made
    Vector<GeometryBatch> background;
    Vector<GeometryBatch> text;
    Vector2f text_offset;  // text: the subpixel offset its glyphs were placed with
    // Context roots only: the draw calls of the last full frame, valid while nothing changed.
    Vector<Detail::DrawCommand> frame;
    uint64_t frame_epoch = 0;
    RenderInterface* frame_render_interface = nullptr;
    bool frame_valid = false;
};

class Painter {
public:
    static void RenderContext(Context* context);
    // Whether the last RenderContext of the context drew what a new one would (see
    // Context::IsRenderPending).
    static bool FrameCurrent(const Context* context);
    // Drops the compiled geometry of the subtree (it is made again when next drawn).
    static void ReleaseGeometry(Element* element);
    // After a layout: every element's geometry and the document's painting order are made again.
    static void OnLayout(ElementDocument* document);
    // A child was added or removed: the painting order (also used for hit tests) is made again.
    static void OnTreeChange(ElementDocument* document);
    static Element* HitTest(const Context* context, Vector2f point, const Element* ignore, Element* within);
};

}  // namespace Rml
