// Painting: documents back to front; inside each, elements in stacking order (negative z-index,
// in-flow blocks, inline content, floats, positioned boxes, positive z-index); per element its
// background, borders, decorators and text. Geometry is made once and compiled; later frames only
// re-submit it until something changes.

#include "Painter.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "ElementAccess.h"
#include "FontFaceHandle.h"
#include "FrameState.h"
#include "InteractionHooks.h"
#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/ElementDocument.h"
#include "RmlUi/Core/ElementHandle.h"
#include "RmlUi/Core/ElementProgress.h"
#include "RmlUi/Core/ElementText.h"
#include "RmlUi/Core/RenderInterface.h"
#include "TextLayout.h"
#include "TextShaping.h"

namespace Rml {

using namespace Style;

// Members start at their defaults, so the Release inside the assignment finds nothing compiled and
// frees nothing.
GeometryBatch::GeometryBatch(GeometryBatch&& o) noexcept { *this = std::move(o); }

// The target's own compiled handle is freed first. The source's handle and compile flag are then
// taken over and cleared in the source.
GeometryBatch& GeometryBatch::operator=(GeometryBatch&& o) noexcept {
    if (this == &o) return *this;
    Release();
    vertices = std::move(o.vertices);
    indices = std::move(o.indices);
    texture = o.texture;
    font = o.font;
    font_page = o.font_page;
    font_page_version = o.font_page_version;
    render_interface = o.render_interface;
    compiled = o.compiled;
    compile_tried = o.compile_tried;
    // Without this the source's destructor would release the same compiled handle a second time.
    o.compiled = 0;
    o.compile_tried = false;
    return *this;
}

GeometryBatch::~GeometryBatch() { Release(); }

// The handle is freed through the interface that compiled it. Resetting compile_tried lets the
// next Render compile again.
void GeometryBatch::Release() {
    if (compiled && render_interface) render_interface->ReleaseCompiledGeometry(compiled);
    compiled = 0;
    compile_tried = false;
}

void GeometryBatch::Render(RenderInterface* ri, Vector2f translation) {
    if (vertices.empty() || indices.empty()) return;
    // A handle belongs to the interface that made it, so switching interfaces drops it and
    // compiles anew on the new one.
    if (render_interface != ri) {
        Release();
        render_interface = ri;
    }
    // Compiling is tried once; a render interface that answers 0 gets the triangles every frame.
    if (!compile_tried) {
        compile_tried = true;
        compiled =
            ri->CompileGeometry(vertices.data(), int(vertices.size()), indices.data(), int(indices.size()), texture);
    }
    // Called with the compiled handle, or 0 when compiling failed, before the draw call itself is
    // made.
    Detail::RecordGeometry(compiled, vertices.data(), int(vertices.size()), indices.data(), int(indices.size()),
                           texture, translation);
    if (compiled)
        ri->RenderCompiledGeometry(compiled, translation);
    else
        ri->RenderGeometry(vertices.data(), int(vertices.size()), indices.data(), int(indices.size()), texture,
                           translation);
}

namespace {

// The alpha is scaled and truncated: alpha 255 at opacity 0.3 gives 76.5, stored as 76.
Colourb WithOpacity(Colourb c, float opacity) {
    c.alpha = byte(float(c.alpha) * opacity);
    return c;
}

// Corners go top-left, top-right, bottom-right, bottom-left. Indices 0,3,1 and 1,3,2 make two
// triangles sharing the 1–3 diagonal. With base 8 they are 8,11,9,9,11,10. A zero or negative size
// adds nothing.
void AddQuad(GeometryBatch& batch, Vector2f origin, Vector2f size, Colourb colour, Vector2f uv0 = {0, 0},
             Vector2f uv1 = {1, 1}) {
    if (size.x <= 0 || size.y <= 0) return;
    const int base = int(batch.vertices.size());
    batch.vertices.push_back({origin, colour, uv0});
    batch.vertices.push_back({{origin.x + size.x, origin.y}, colour, {uv1.x, uv0.y}});
    batch.vertices.push_back({origin + size, colour, uv1});
    batch.vertices.push_back({{origin.x, origin.y + size.y}, colour, {uv0.x, uv1.y}});
    for (int i : {0, 3, 1, 1, 3, 2}) batch.indices.push_back(base + i);
}

// Paint data is created on first use, so any element that is drawn or ordered gets one.
ElementPaintData& Data(Element* e) {
    auto& paint_data = ElementAccess::Of(e).paint_data;
    if (!paint_data) paint_data = MakeUnique<ElementPaintData>();
    return *paint_data;
}

// Coordinates are relative to the element's border-box origin, since borders start at {0,0}.
// Everything goes into one untextured batch, which is kept only if something was added.
void BuildBackground(Element* e, ElementPaintData& data) {
    data.background.clear();
    const auto& d = ElementAccess::Of(e).computed.d;
    GeometryBatch batch;
    const Box& box = e->GetBox();
    const Vector2f padding_pos = box.GetPosition(Box::PADDING);
    const Vector2f padding_size = box.GetSize(Box::PADDING);
    const Vector2f border_size = box.GetSize(Box::BORDER);
    if (d.background_color.alpha > 0)
        AddQuad(batch, padding_pos, padding_size, WithOpacity(d.background_color, d.opacity));
    const float top = box.GetEdge(Box::BORDER, Box::TOP), right = box.GetEdge(Box::BORDER, Box::RIGHT);
    const float bottom = box.GetEdge(Box::BORDER, Box::BOTTOM), left = box.GetEdge(Box::BORDER, Box::LEFT);
    // Borders are solid; the top and bottom edges span the corners.
    if (top > 0 && d.border_top_color.alpha)
        AddQuad(batch, {0, 0}, {border_size.x, top}, WithOpacity(d.border_top_color, d.opacity));
    if (bottom > 0 && d.border_bottom_color.alpha)
        AddQuad(batch, {0, border_size.y - bottom}, {border_size.x, bottom},
                WithOpacity(d.border_bottom_color, d.opacity));
    // Side edges fill the height left between top and bottom. With a border box 100×50, top 2 and
    // bottom 3, the left quad starts at y 2 and is 45 high.
    if (left > 0 && d.border_left_color.alpha)
        AddQuad(batch, {0, top}, {left, border_size.y - top - bottom}, WithOpacity(d.border_left_color, d.opacity));
    if (right > 0 && d.border_right_color.alpha)
        AddQuad(batch, {border_size.x - right, top}, {right, border_size.y - top - bottom},
                WithOpacity(d.border_right_color, d.opacity));
    if (!batch.vertices.empty()) data.background.push_back(std::move(batch));
}

// The part of the element's absolute position that drawing leaves out of its translation (which
// is whole pixels).
Vector2f SubpixelOffset(Element* e) {
    // Position 10.25 rounds to 10, giving 0.25; position 10.75 rounds to 11, giving −0.25.
    const Vector2f position = ElementAccess::Of(e).absolute_position;
    return position - position.Round();
}

// Pen positions are fractional; each glyph's bitmap is put on the pixel grid of the window (the
// element's subpixel offset taken in) so that it stays crisp and glyphs of neighbouring texts line up.
void BuildText(ElementText* text, ElementPaintData& data, RenderInterface* ri) {
    data.text.clear();
    // Set even when nothing is shaped below, so NeedsRebuild compares against the current offset.
    data.text_offset = SubpixelOffset(text);
    const TextLayout* layout = ElementAccess::FindTextLayout(text);
    if (!layout) return;
    const auto& d = ElementAccess::Of(text).computed.d;
    const FontSet fonts = ResolveFontSet(d);
    if (!fonts) return;
    const Colourb colour = WithOpacity(d.color, d.opacity);
    size_t length = 0;
    // The total byte length of all fragments serves only as a size hint for the glyph vector and
    // each batch's reservations.
    for (const TextFragment& fragment : layout->fragments) length += fragment.text.size();
    Vector<ShapedGlyph> glyphs;
    glyphs.reserve(length);
    for (const TextFragment& fragment : layout->fragments) {
        glyphs.clear();
        ShapeText(fonts, fragment.text, &glyphs);
        for (const ShapedGlyph& g : glyphs) {
            // Glyphs with a negative page are skipped; batches are keyed by page, and these get no
            // quad.
            if (g.glyph->page < 0) continue;
            GeometryBatch* batch = nullptr;
            // Each (face, page) pair gets one batch, so each batch needs one texture. The pointer
            // is looked up again per glyph, since emplace_back can move earlier batches.
            for (auto& b : data.text)
                if (b.font == g.face && b.font_page == g.glyph->page) batch = &b;
            if (!batch) {
                data.text.emplace_back();
                batch = &data.text.back();
                batch->font = g.face;
                batch->font_page = g.glyph->page;
                batch->vertices.reserve(length * 4);
                batch->indices.reserve(length * 6);
            }
            // Converts atlas pixel coordinates to 0–1 texture coordinates of the page.
            const float inv = 1.0f / float(GlyphPage::size);
            const Vector2f pen = data.text_offset + fragment.position + Vector2f(g.x, 0);
            // Bearing x is added and bearing y subtracted, as y grows downward. Pen (10.6, 20.2)
            // with bearing (1, 12) gives origin (12, 8).
            const Vector2f origin(std::round(pen.x) + float(g.glyph->bearing.x),
                                  std::round(pen.y) - float(g.glyph->bearing.y));
            const Vector2f size(float(g.glyph->dimensions.x), float(g.glyph->dimensions.y));
            const Vector2f uv0 = Vector2f(float(g.glyph->atlas_position.x), float(g.glyph->atlas_position.y)) * inv;
            AddQuad(*batch, origin, size, colour, uv0, uv0 + size * inv);
        }
    }
    // Textures are taken after every glyph of the element is in its page.
    for (auto& batch : data.text) {
        batch.texture = batch.font->GetTexture(batch.font_page, ri);
        // Stored so that NeedsRebuild notices when the page changes after these quads were made.
        batch.font_page_version = batch.font->GetPageVersion(batch.font_page);
    }
}

// Rebuilds if the element was marked dirty or its box differs from the painted one. Also rebuilds
// if a fractional move changed the glyph grid: moving from x 10.0 to 10.5 changes the text offset
// from 0 to about ±0.5. A font page whose version changed since the batches were made also forces
// it.
bool NeedsRebuild(Element* e, ElementPaintData& data) {
    if (data.dirty || data.painted_box != e->GetBox()) return true;
    if (!data.text.empty() && data.text_offset != SubpixelOffset(e)) return true;
    for (const auto& batch : data.text)
        if (batch.font->GetPageVersion(batch.font_page) != batch.font_page_version) return true;
    return false;
}

// typeid compares exact dynamic types, so subclasses of these classes do not match and get
// OnRender called.
bool PlainRender(const Element* e) {
    const std::type_info& type = typeid(*e);
    return type == typeid(Element) || type == typeid(ElementText) || type == typeid(ElementDocument) ||
           type == typeid(ElementProgress) || type == typeid(ElementHandle) || Detail::IsProgressFill(e);
}

// Draw order per element is background and borders, decorators, OnRender, then text. All of it is
// translated by the rounded absolute position.
void DrawElement(Element* e, RenderInterface* ri) {
    ElementPaintData& data = Data(e);
    if (NeedsRebuild(e, data)) {
        BuildBackground(e, data);
        if (e->GetTagName() == "#text") BuildText(static_cast<ElementText*>(e), data, ri);
        data.painted_box = e->GetBox();
        data.dirty = false;
    }
    const Vector2f translation = ElementAccess::Of(e).absolute_position.Round();
    for (auto& batch : data.background) batch.Render(ri, translation);
    if (ElementAccess::Of(e).computed.d.has_decorator) Detail::RenderDecorators(e);
    // The engine's own elements draw nothing in OnRender; others are called live every frame.
    if (data.plain_render < 0) data.plain_render = PlainRender(e) ? 1 : 0;
    if (!data.plain_render) {
        if (Detail::recording) {
            // Only the OnRender call is recorded. Replay calls it live again.
            Detail::DrawCommand command{Detail::DrawCommand::Kind::OnRender};
            command.element = e;
            Detail::recording->push_back(command);
        }
        // Recording is detached while OnRender runs, so what it draws is not recorded too.
        // Otherwise a replay would draw it twice: once from the record, once from the live call.
        Vector<Detail::DrawCommand>* recording = std::exchange(Detail::recording, nullptr);
        e->OnRender();
        Detail::recording = recording;
    }
    for (auto& batch : data.text) batch.Render(ri, translation);
}

// Re-issues a recorded frame in order: geometry from stored handles or triangles, while decorators
// and OnRender run live.
void Replay(const Vector<Detail::DrawCommand>& commands, RenderInterface* ri) {
    using Kind = Detail::DrawCommand::Kind;
    for (const Detail::DrawCommand& c : commands) {
        switch (c.kind) {
            case Kind::Compiled:
                ri->RenderCompiledGeometry(c.compiled, c.translation);
                break;
            case Kind::Triangles:
                ri->RenderGeometry(c.vertices, c.num_vertices, c.indices, c.num_indices, c.texture, c.translation);
                break;
            case Kind::Decorator:
                Detail::RenderLiveDecorator(c.element, c.index);
                break;
            case Kind::OnRender:
                c.element->OnRender();
                break;
        }
    }
}

// CollectFlow skips a hidden element without descending, so its whole subtree is left out of
// drawing and hit tests.
bool Hidden(Element* e) {
    const auto& s = ElementAccess::Of(e);
    return !s.in_layout || s.computed.d.display == Display::None || s.computed.d.visibility == Visibility::Hidden;
}

// Painting order of one stacking context.
void CollectStackingContext(Element* root, Vector<Element*>& out);

// Walks descendants in tree order into four lists. Elements with a numeric z-index or non-static
// position go to layered, keyed by z-index or 0 for auto, and non-text floats to floats; neither
// is descended into here. The rest become blocks or inlines, and their children are walked into
// the same lists.
void CollectFlow(Element* parent, Vector<Element*>& blocks, Vector<Element*>& inlines, Vector<Element*>& floats,
                 Vector<std::pair<float, Element*>>& layered) {
    for (int i = 0; i < ElementAccess::NumChildren(parent); ++i) {
        Element* child = ElementAccess::Child(parent, i);
        if (Hidden(child)) continue;
        const auto& d = ElementAccess::Of(child).computed.d;
        if (d.z_index.type == ZIndex::Number || d.position != Position::Static) {
            layered.push_back({d.z_index.type == ZIndex::Number ? d.z_index.value : 0.0f, child});
            continue;
        }
        if (d.float_ != Float::None && child->GetTagName() != "#text") {
            floats.push_back(child);
            continue;
        }
        // Every display value from Table onward in the enumeration counts as block, along with
        // Block and Flex.
        const bool block = child->GetTagName() != "#text" &&
                           (d.display == Display::Block || d.display == Display::Flex || d.display >= Display::Table);
        (block ? blocks : inlines).push_back(child);
        if (d.display == Display::InlineBlock) {
            // An inline-block paints like a unit inside the inline layer.
            inlines.pop_back();
            Vector<Element*> unit;
            CollectStackingContext(child, unit);
            inlines.insert(inlines.end(), unit.begin(), unit.end());
            continue;
        }
        CollectFlow(child, blocks, inlines, floats, layered);
    }
}

// The root comes first, then negative-z layered elements, in-flow blocks, inlines, and floats.
// Zero and positive z follow. Children with z −1, auto-relative (0) and 2 come out as: the −1 one,
// blocks, inlines, floats, the 0 one, the 2 one.
void CollectStackingContext(Element* root, Vector<Element*>& out) {
    out.push_back(root);
    Vector<Element*> blocks, inlines, floats;
    Vector<std::pair<float, Element*>> layered;
    CollectFlow(root, blocks, inlines, floats, layered);
    // A stable sort keeps tree order among equal keys.
    std::stable_sort(layered.begin(), layered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [z, e] : layered)
        if (z < 0) CollectStackingContext(e, out);
    out.insert(out.end(), blocks.begin(), blocks.end());
    out.insert(out.end(), inlines.begin(), inlines.end());
    for (Element* f : floats) CollectStackingContext(f, out);
    for (auto& [z, e] : layered)
        if (z >= 0) CollectStackingContext(e, out);
}

// Cached in the document's paint data. It is rebuilt when a tree change marked it or when
// Detail::layout_membership differs from the value stored at the last build.
const Vector<Element*>& DrawOrder(ElementDocument* document) {
    ElementPaintData& data = Data(document);
    if (data.order_dirty || data.order_membership != Detail::layout_membership) {
        data.order_membership = Detail::layout_membership;
        data.draw_order.clear();
        CollectStackingContext(document, data.draw_order);
        data.order_dirty = false;
    }
    return data.draw_order;
}

// Clearing the batch vectors destroys the batches, whose destructors free their compiled geometry.
// The dirty flag forces a rebuild on the next draw.
void ReleaseAll(Element* e) {
    if (ElementPaintData* data = ElementAccess::Of(e).paint_data.get()) {
        data->background.clear();
        data->text.clear();
        data->dirty = true;
    }
    for (int i = 0; i < ElementAccess::NumChildren(e); ++i) ReleaseAll(ElementAccess::Child(e, i));
}

bool DocumentVisible(ElementDocument* document) { return !Hidden(document); }

}  // namespace

// False with no root or no root paint data. Otherwise a frame must be fully recorded, in the
// current change epoch, with the same render interface.
bool Painter::FrameCurrent(const Context* context) {
    const Element* root = context->GetRootElement();
    const ElementPaintData* frame = root ? ElementAccess::Of(root).paint_data.get() : nullptr;
    return frame && frame->frame_valid && frame->frame_epoch == Detail::change_epoch &&
           frame->frame_render_interface == context->GetRenderInterface();
}

void Painter::RenderContext(Context* context) {
    RenderInterface* ri = context->GetRenderInterface();
    // Nothing changed since the last full frame: submit its draw calls again.
    ElementPaintData& frame = Data(context->GetRootElement());
    if (FrameCurrent(context)) {
        Replay(frame.frame, ri);
        return;
    }
    // Changes made while drawing (glyphs added to a page) make the next frame a full one again.
    const uint64_t epoch = Detail::change_epoch;
    frame.frame.clear();
    // Stays false until recording finishes, so a partly recorded frame is never replayed.
    frame.frame_valid = false;
    // The previous recording target is saved and restored after drawing.
    Vector<Detail::DrawCommand>* outer = std::exchange(Detail::recording, &frame.frame);
    // Documents are drawn in index order, so later ones cover earlier ones. Hidden documents are
    // skipped with all their elements.
    for (int i = 0; i < context->GetNumDocuments(); ++i) {
        ElementDocument* document = context->GetDocument(i);
        if (!DocumentVisible(document)) continue;
        for (Element* e : DrawOrder(document)) DrawElement(e, ri);
    }
    Detail::recording = outer;
    frame.frame_epoch = epoch;
    frame.frame_render_interface = ri;
    frame.frame_valid = true;
}

void Painter::ReleaseGeometry(Element* element) {
    // Noted before releasing, since the last recorded frame can hold these batches' compiled
    // handles.
    Detail::NoteChange();
    ReleaseAll(element);
}

void Painter::OnLayout(ElementDocument* document) {
    // Geometry is drawn relative to each element's own origin: a box that only moved keeps it.
    // Boxes that changed size are found by NeedsRebuild, text whose lines changed was marked by layout.
    // The painting order stays: style changes that alter it, tree changes and elements entering or
    // leaving the layout make it again.
    (void)document;
    Detail::NoteChange();
}

void Painter::OnTreeChange(ElementDocument* document) {
    // The next DrawOrder call, from drawing or a hit test, rebuilds the order.
    Data(document).order_dirty = true;
    Detail::NoteChange();
}

// Tests documents from last to first and each order in reverse, so the topmost painted element
// wins. Only the ignored element is skipped, not its descendants, and likewise for pointer-events
// none. With within set, only elements with within among their ancestors or themselves count.
Element* Painter::HitTest(const Context* context, Vector2f point, const Element* ignore, Element* within) {
    for (int i = const_cast<Context*>(context)->GetNumDocuments() - 1; i >= 0; --i) {
        ElementDocument* document = const_cast<Context*>(context)->GetDocument(i);
        if (!DocumentVisible(document)) continue;
        if (within && within->GetOwnerDocument() != document) continue;
        const auto& order = DrawOrder(document);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            Element* e = *it;
            if (e == ignore || ElementAccess::Of(e).computed.d.pointer_events == PointerEvents::None) continue;
            if (within) {
                bool inside = false;
                for (Element* a = e; a; a = a->GetParentNode())
                    if (a == within) inside = true;
                if (!inside) continue;
            }
            const Vector2f pos = ElementAccess::Of(e).absolute_position, size = e->GetBox().GetSize(Box::BORDER);
            // Border-box edges are inclusive: a box at (10,10) sized 20×5 is hit by the point
            // (30,15).
            if (point.x >= pos.x && point.y >= pos.y && point.x <= pos.x + size.x && point.y <= pos.y + size.y)
                return e;
        }
    }
    return nullptr;
}

}  // namespace Rml
