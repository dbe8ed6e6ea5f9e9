// Box resolution, floats, positioning and the layout entry point.

#include "LayoutBox.h"

#include <algorithm>

#include "ElementAccess.h"
#include "FrameState.h"
#include "LayoutEngine.h"
#include "LengthRange.h"
#include "Painter.h"
#include "RmlUi/Core/Context.h"
#include "RmlUi/Core/ElementDocument.h"
#include "RmlUi/Core/ElementText.h"

namespace Rml::Layout {

using namespace Style;

namespace {

// Percentages are kept in the length range too: a huge percentage of a huge box stays finite.
float ResolveLP(LengthPercentage v, float base) {
    return v.type == LengthPercentage::Percentage ? (base > 0 ? ClampLength(v.value * base * 0.01f) : 0.0f) : v.value;
}

float ResolveLPA(LengthPercentageAuto v, float base, bool& is_auto) {
    is_auto = v.type == LengthPercentageAuto::Auto || (v.type == LengthPercentageAuto::Percentage && base < 0);
    if (is_auto) return 0;
    return v.type == LengthPercentageAuto::Percentage ? ClampLength(v.value * base * 0.01f) : v.value;
}

float ResolveMax(MaxSize v, float base) {
    if (v.type == MaxSize::None || (v.type == MaxSize::Percentage && base < 0)) return unbounded;
    return v.type == MaxSize::Percentage ? ClampLength(v.value * base * 0.01f) : v.value;
}

}  // namespace

BoxSizes ResolveBox(Element* element, float cw, float ch) {
    const auto& d = element->GetComputedValues().d;
    BoxSizes s;
    const float base = cw < 0 ? 0 : cw;
    s.padding = {ResolveLP(d.padding_top, base), ResolveLP(d.padding_right, base), ResolveLP(d.padding_bottom, base),
                 ResolveLP(d.padding_left, base)};
    s.border = {d.border_top_width, d.border_right_width, d.border_bottom_width, d.border_left_width};
    // Margin percentages refer to the containing block's width on every side.
    s.margin.top = ResolveLPA(d.margin_top, base, s.margin_auto[0]);
    s.margin.right = ResolveLPA(d.margin_right, base, s.margin_auto[1]);
    s.margin.bottom = ResolveLPA(d.margin_bottom, base, s.margin_auto[2]);
    s.margin.left = ResolveLPA(d.margin_left, base, s.margin_auto[3]);
    const bool border_box = d.box_sizing == BoxSizing::BorderBox;
    bool is_auto = false;
    const float w = ResolveLPA(d.width, cw, is_auto);
    if (!is_auto) s.width = std::max(0.0f, border_box ? w - s.HorizontalEdges() : w);
    const float h = ResolveLPA(d.height, ch, is_auto);
    if (!is_auto) s.height = std::max(0.0f, border_box ? h - s.VerticalEdges() : h);
    const float hx = border_box ? s.HorizontalEdges() : 0, vx = border_box ? s.VerticalEdges() : 0;
    s.min_width = std::max(0.0f, ResolveLP(d.min_width, base) - hx);
    s.max_width = ResolveMax(d.max_width, cw);
    if (s.max_width < unbounded) s.max_width = std::max(0.0f, s.max_width - hx);
    s.min_height = std::max(0.0f, ResolveLP(d.min_height, ch < 0 ? 0 : ch) - vx);
    s.max_height = ResolveMax(d.max_height, ch);
    if (s.max_height < unbounded) s.max_height = std::max(0.0f, s.max_height - vx);
    if (s.width >= 0) s.width = s.ClampWidth(s.width);
    if (s.height >= 0) s.height = s.ClampHeight(s.height);
    return s;
}

void SetBox(Element* element, const BoxSizes& s, float cw, float ch) {
    Box box(Vector2f(std::max(0.0f, cw), std::max(0.0f, ch)));
    const Edges* edges[3] = {&s.margin, &s.border, &s.padding};
    for (int a = 0; a < 3; ++a) {
        box.SetEdge(Box::Area(a), Box::TOP, edges[a]->top);
        box.SetEdge(Box::Area(a), Box::RIGHT, edges[a]->right);
        box.SetEdge(Box::Area(a), Box::BOTTOM, edges[a]->bottom);
        box.SetEdge(Box::Area(a), Box::LEFT, edges[a]->left);
    }
    auto& e = ElementAccess::Of(element);
    e.box = box;
    Detail::SetInLayout(e.in_layout, true);
}

void SetOffset(Element* element, Element* offset_parent, Vector2f offset) {
    auto& e = ElementAccess::Of(element);
    e.offset_parent = offset_parent;
    e.layout_offset = offset;
}

void FloatContext::Available(float top, float height, float& left, float& right) const {
    const float bottom = top + std::max(height, 0.01f);
    for (const Rect& r : floats) {
        if (r.bottom <= top || r.top >= bottom) continue;
        if (r.is_left)
            left = std::max(left, r.right);
        else
            right = std::min(right, r.left);
    }
}

float FloatContext::Clear(Style::Clear clear, float y) const {
    for (const Rect& r : floats) {
        if ((clear == Style::Clear::Left || clear == Style::Clear::Both) && r.is_left) y = std::max(y, r.bottom);
        if ((clear == Style::Clear::Right || clear == Style::Clear::Both) && !r.is_left) y = std::max(y, r.bottom);
    }
    return y;
}

float FloatContext::Bottom() const {
    float y = 0;
    for (const Rect& r : floats) y = std::max(y, r.bottom);
    return y;
}

bool IsBlockLevel(Element* element) {
    if (element->GetTagName() == "#text") return false;
    const Display display = element->GetComputedValues().display();
    return display == Display::Block || display == Display::Flex || (display >= Display::Table);
}

bool IsPositionedOut(Element* element) {
    const Position p = element->GetComputedValues().position();
    return p == Position::Absolute || p == Position::Fixed;
}

bool EstablishesRoot(Element* element) {
    const auto& d = element->GetComputedValues().d;
    return d.display == Display::InlineBlock || d.display == Display::Flex || d.float_ != Float::None ||
           d.position == Position::Absolute || d.position == Position::Fixed || d.overflow_x != Overflow::Visible ||
           d.overflow_y != Overflow::Visible || element->GetOwnerDocument() == element;
}

void MarkOutOfLayout(Element* element) {
    Detail::SetInLayout(ElementAccess::Of(element).in_layout, false);
    for (int i = 0; i < ElementAccess::NumChildren(element); ++i) MarkOutOfLayout(ElementAccess::Child(element, i));
}

void ResolveRelative(Element* element, float cw, float ch) {
    const auto& d = element->GetComputedValues().d;
    Vector2f& offset = ElementAccess::Of(element).relative_offset;
    offset = {};
    if (d.position != Position::Relative) return;
    bool left_auto, right_auto, top_auto, bottom_auto;
    const float left = ResolveLPA(d.left, cw, left_auto), right = ResolveLPA(d.right, cw, right_auto);
    const float top = ResolveLPA(d.top, ch, top_auto), bottom = ResolveLPA(d.bottom, ch, bottom_auto);
    offset.x = !left_auto ? left : (!right_auto ? -right : 0);
    offset.y = !top_auto ? top : (!bottom_auto ? -bottom : 0);
}

float LayoutContent(Element* element, float cw, float ch, const Frame& frame, float& extent) {
    if (element->GetComputedValues().display() == Display::Flex)
        return LayoutFlexContent(element, cw, ch, frame, extent);
    return LayoutBlockContent(element, cw, ch, frame, extent);
}

float LayoutRoot(Element* element, float cw, float ch, Vector<PendingAbsolute>* absolutes, float& extent) {
    FloatContext floats;
    Vector<PendingAbsolute> own;
    const bool positioned =
        element->GetComputedValues().position() != Position::Static || element->GetOwnerDocument() == element;
    Frame frame{&floats, {0, 0}, positioned || !absolutes ? &own : absolutes};
    float height = LayoutContent(element, cw, ch, frame, extent);
    // A formatting root encloses its floats.
    height = std::max(height, floats.Bottom());
    if (frame.absolutes == &own && !own.empty()) {
        // The element's final size is needed first; the caller sets it afterwards, so size it now.
        const float final_h = ch >= 0 ? ch : height;
        ElementAccess::Of(element).box.SetContent(Vector2f(cw, final_h));
        LayoutAbsolutes(element, own);
    }
    return height;
}

float MaxContentWidth(Element* element, float available) {
    float extent = 0;
    Vector<PendingAbsolute> ignored;
    LayoutRoot(element, available, indefinite, &ignored, extent);
    return std::min(extent, available);
}

float MinContentWidth(Element* element) {
    float extent = 0;
    Vector<PendingAbsolute> ignored;
    LayoutRoot(element, 0, indefinite, &ignored, extent);
    return extent;
}

namespace {

// Position of the element's content origin relative to the containing block's padding box origin.
Vector2f OffsetWithin(Element* element, Element* containing_block) {
    Vector2f offset;
    for (Element* e = element; e && e != containing_block; e = ElementAccess::Of(e).offset_parent) {
        offset += ElementAccess::Of(e).layout_offset;
        if (!ElementAccess::Of(e).offset_parent) break;
    }
    offset += element->GetBox().GetPosition(Box::CONTENT);
    offset -= containing_block->GetBox().GetPosition(Box::PADDING);
    return offset;
}

}  // namespace

void PlaceAbsolute(Element* cb, const PendingAbsolute& pending) {
    const Vector2f padding_size = cb->GetBox().GetSize(Box::PADDING);
    const float wc = padding_size.x, hc = padding_size.y;
    Element* e = pending.element;
    const auto& d = e->GetComputedValues().d;
    BoxSizes s = ResolveBox(e, wc, hc);
    for (int i = 0; i < 4; ++i)
        if (s.margin_auto[i])
            (i == 0 ? s.margin.top : i == 1 ? s.margin.right : i == 2 ? s.margin.bottom : s.margin.left) = 0;
    bool la, ra, ta, ba;
    const float left = ResolveLPA(d.left, wc, la), right = ResolveLPA(d.right, wc, ra);
    const float top = ResolveLPA(d.top, hc, ta), bottom = ResolveLPA(d.bottom, hc, ba);
    const float hx = s.margin.left + s.margin.right + s.HorizontalEdges();
    const float vx = s.margin.top + s.margin.bottom + s.VerticalEdges();
    float width = s.width;
    if (width < 0) {
        if (!la && !ra)
            width = s.ClampWidth(wc - left - right - hx);
        else
            width = s.ClampWidth(MaxContentWidth(e, std::max(0.0f, wc - (la ? 0 : left) - (ra ? 0 : right) - hx)));
    }
    float height = s.height;
    if (height < 0 && !ta && !ba) height = s.ClampHeight(hc - top - bottom - vx);
    float extent = 0;
    // Edges first: absolute boxes inside this one are placed against its padding box.
    SetBox(e, s, width, height >= 0 ? height : 0);
    const float content_h = LayoutRoot(e, width, height, nullptr, extent);
    if (height < 0) height = s.ClampHeight(content_h);
    SetBox(e, s, width, height);
    // The static position: where the box would have been in the flow.
    Vector2f static_position = pending.static_position;
    if (pending.static_parent) static_position += OffsetWithin(pending.static_parent, cb);
    const float border_w = width + s.HorizontalEdges(), border_h = height + s.VerticalEdges();
    float x =
        !la ? left + s.margin.left : (!ra ? wc - right - s.margin.right - border_w : static_position.x + s.margin.left);
    float y =
        !ta ? top + s.margin.top : (!ba ? hc - bottom - s.margin.bottom - border_h : static_position.y + s.margin.top);
    auto& placed = ElementAccess::Of(e);
    placed.offset_parent = cb;
    placed.layout_offset = cb->GetBox().GetPosition(Box::PADDING) + Vector2f(x, y);
    placed.relative_offset = {};
    placed.abs_containing_block = cb;
    placed.abs_static_parent = pending.static_parent;
    placed.abs_static_position = pending.static_position;
    ElementDocument* document = e->GetOwnerDocument();
    placed.abs_layout_generation = document ? ElementAccess::DocumentOf(document).layout_generation : 0;
}

void LayoutAbsolutes(Element* cb, Vector<PendingAbsolute>& absolutes) {
    for (const PendingAbsolute& pending : absolutes) PlaceAbsolute(cb, pending);
    absolutes.clear();
}

}  // namespace Rml::Layout

namespace Rml {

namespace {

void PlaceRecursive(Element* element) {
    auto& e = ElementAccess::Of(element);
    if (e.offset_parent) {
        Vector2f shift = e.relative_offset;
        for (Element* a = element->GetParentNode(); a && a != e.offset_parent; a = a->GetParentNode())
            shift += ElementAccess::Of(a).relative_offset;
        e.absolute_position = ElementAccess::Of(e.offset_parent).absolute_position + e.layout_offset + shift;
    }
    for (int i = 0; i < ElementAccess::NumChildren(element); ++i) PlaceRecursive(ElementAccess::Child(element, i));
    if (e.in_layout) element->OnLayout();
}

}  // namespace

namespace {

// The nearest absolutely positioned box around the element that the last layout placed and that
// is still positioned so: a change inside it leaves everything outside it as it is.
Element* LayoutBoundary(Element* element, ElementDocument* document) {
    if (element->GetOwnerDocument() != document) return nullptr;
    for (Element* e = element; e && e != document; e = e->GetParentNode()) {
        const auto& placed = ElementAccess::Of(e);
        if (placed.abs_layout_generation != ElementAccess::DocumentOf(document).layout_generation ||
            !placed.in_layout || !placed.abs_containing_block)
            continue;
        const auto& d = e->GetComputedValues().d;
        if (d.display == Style::Display::None) continue;
        if (d.position != Style::Position::Absolute && d.position != Style::Position::Fixed) continue;
        return e;
    }
    return nullptr;
}

// Lays out the subtrees of the boundaries around the dirty elements; false when some dirty element
// has none (the whole document has to be laid out).
bool LayoutDirtySubtrees(ElementDocument* document) {
    auto& layout = ElementAccess::DocumentOf(document);
    if (layout.layout_full || layout.layout_dirty_elements.empty() || layout.layout_generation == 0) return false;
    Vector<Element*> boundaries;
    for (Element* dirty : layout.layout_dirty_elements) {
        Element* boundary = LayoutBoundary(dirty, document);
        if (!boundary) return false;
        if (std::find(boundaries.begin(), boundaries.end(), boundary) == boundaries.end())
            boundaries.push_back(boundary);
    }
    // Boundaries inside another one are laid out with it.
    auto inside_other = [&](Element* b) {
        for (Element* a = b->GetParentNode(); a && a != document; a = a->GetParentNode())
            if (std::find(boundaries.begin(), boundaries.end(), a) != boundaries.end()) return true;
        return false;
    };
    Vector<Element*> roots;
    for (Element* b : boundaries)
        if (!inside_other(b)) roots.push_back(b);
    ++layout.layout_generation;
    for (Element* root : roots) {
        const auto& placed = ElementAccess::Of(root);
        Layout::PlaceAbsolute(placed.abs_containing_block,
                              {root, placed.abs_static_parent, placed.abs_static_position});
        PlaceRecursive(root);
    }
    return true;
}

}  // namespace

namespace {

void LayoutFull(ElementDocument* document) {
    using namespace Layout;
    Context* context = document->GetContext();
    const Vector2f viewport =
        context ? Vector2f(float(context->GetDimensions().x), float(context->GetDimensions().y)) : Vector2f();
    const auto& d = document->GetComputedValues().d;
    if (d.display == Style::Display::None) {
        MarkOutOfLayout(document);
        return;
    }
    BoxSizes s = ResolveBox(document, viewport.x, viewport.y);
    for (int i = 0; i < 4; ++i)
        if (s.margin_auto[i])
            (i == 0 ? s.margin.top : i == 1 ? s.margin.right : i == 2 ? s.margin.bottom : s.margin.left) = 0;
    bool la, ra, ta, ba;
    const float left = ResolveLPA(d.left, viewport.x, la), right = ResolveLPA(d.right, viewport.x, ra);
    const float top = ResolveLPA(d.top, viewport.y, ta), bottom = ResolveLPA(d.bottom, viewport.y, ba);
    const float hx = s.margin.left + s.margin.right + s.HorizontalEdges();
    float width = s.width;
    // Auto width shrinks to fit, unless left and right are both set.
    if (width < 0) {
        if (!la && !ra)
            width = s.ClampWidth(viewport.x - left - right - hx);
        else
            width = s.ClampWidth(MaxContentWidth(document, std::max(0.0f, viewport.x - hx - (la ? 0 : left))));
    }
    float height = s.height;
    if (height < 0 && !ta && !ba)
        height = s.ClampHeight(viewport.y - top - bottom - s.margin.top - s.margin.bottom - s.VerticalEdges());
    SetBox(document, s, width, height < 0 ? 0 : height);
    float extent = 0;
    const float content_h = LayoutRoot(document, width, height, nullptr, extent);
    if (height < 0) height = s.ClampHeight(content_h);
    SetBox(document, s, width, height);
    auto& e = ElementAccess::Of(document);
    e.offset_parent = nullptr;
    e.layout_offset = {};
    e.absolute_position = Vector2f(
        la ? (ra ? 0 : viewport.x - right - s.margin.right - width - s.HorizontalEdges()) : left + s.margin.left,
        ta ? (ba ? 0 : viewport.y - bottom - s.margin.bottom - height - s.VerticalEdges()) : top + s.margin.top);
    for (int i = 0; i < ElementAccess::NumChildren(document); ++i) PlaceRecursive(ElementAccess::Child(document, i));
    document->OnLayout();
    Painter::OnLayout(document);
}

}  // namespace

void LayoutEngine::LayoutDocument(ElementDocument* document) {
    const bool partial = LayoutDirtySubtrees(document);
    auto& layout = ElementAccess::DocumentOf(document);
    layout.layout_full = false;
    layout.layout_dirty_elements.clear();
    if (partial) {
        Painter::OnLayout(document);
        return;
    }
    ++layout.layout_generation;
    LayoutFull(document);
}

}  // namespace Rml
