// Box resolution, floats, positioning and the layout entry point.
//
// Sections: boxes and floats; what one layout keeps (intrinsic widths, roots laid out); absolute
// positioning; the entry point (full and partial layouts).

#include "LayoutBox.h"

#include <algorithm>

#include "ElementAccess.h"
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

// ================================================================================================
// Boxes and floats
// ================================================================================================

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
    ElementAccess::SetInLayout(element, true);
}

void SetOffset(Element* element, Element* offset_parent, Vector2f offset) {
    auto& e = ElementAccess::Of(element);
    e.offset_parent = offset_parent;
    e.layout_offset = offset;
}

void FloatContext::Add(const Rect& rect) {
    all.push_back(rect);
    (rect.is_left ? left_bottom : right_bottom) = std::max(rect.is_left ? left_bottom : right_bottom, rect.bottom);
    if (rect.top > floor) {
        floor = rect.top;
        std::erase_if(reaching, [&](const Rect& r) { return r.bottom <= floor; });
    }
    if (rect.bottom > floor) reaching.push_back(rect);
}

void FloatContext::Available(float top, float height, float& left, float& right) const {
    const float bottom = top + std::max(height, 0.01f);
    for (const Rect& r : Relevant(top)) {
        if (r.bottom <= top || r.top >= bottom) continue;
        if (r.is_left)
            left = std::max(left, r.right);
        else
            right = std::min(right, r.left);
    }
}

float FloatContext::NextBottom(float top) const {
    float next = std::numeric_limits<float>::infinity();
    for (const Rect& r : Relevant(top))
        if (r.bottom > top) next = std::min(next, r.bottom);
    return next;
}

float FloatContext::Clear(Style::Clear clear, float y) const {
    if (clear == Style::Clear::Left || clear == Style::Clear::Both) y = std::max(y, left_bottom);
    if (clear == Style::Clear::Right || clear == Style::Clear::Both) y = std::max(y, right_bottom);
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
    ElementAccess::SetInLayout(element, false);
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

float LayoutContent(Element* element, float cw, float ch, const Frame& frame) {
    if (element->GetComputedValues().display() == Display::Flex) return LayoutFlexContent(element, cw, ch, frame);
    return LayoutBlockContent(element, cw, ch, frame);
}

// ================================================================================================
// What one layout keeps
// ================================================================================================

namespace {

// What one layout keeps, so that nested shrink-to-fit and flex boxes are sized and laid out once
// each rather than once for every box around them.
struct RootLayout {
    bool valid = false;
    float width = 0, height = 0;        // the content size it was laid out at
    Box edges;                          // its border and padding then (content and margins zero)
    float content_height = 0;           // what it answered
    Vector<PendingAbsolute> absolutes;  // what it handed to an outer containing block
    Vector<Vector2f> measured;          // auto content heights (y) at content widths (x)
};

struct LayoutPassState {
    UnorderedMap<Element*, IntrinsicWidths> widths;
    UnorderedMap<Element*, RootLayout> roots;
};

LayoutPassState* current_pass = nullptr;

Box EdgesOf(const Box& box) {
    Box edges;
    for (int a = Box::BORDER; a <= Box::PADDING; ++a)
        for (int e = 0; e < Box::NUM_EDGES; ++e)
            edges.SetEdge(Box::Area(a), Box::Edge(e), box.GetEdge(Box::Area(a), Box::Edge(e)));
    return edges;
}

// One layout of a document: what it keeps lives as long as this does.
class LayoutPass {
public:
    LayoutPass() : outer(current_pass) { current_pass = &state; }
    ~LayoutPass() { current_pass = outer; }
    LayoutPass(const LayoutPass&) = delete;
    LayoutPass& operator=(const LayoutPass&) = delete;

private:
    LayoutPassState state;
    LayoutPassState* outer;
};

}  // namespace

IntrinsicWidths ContentWidths(Element* element) {
    if (current_pass) {
        auto found = current_pass->widths.find(element);
        if (found != current_pass->widths.end()) return found->second;
    }
    const IntrinsicWidths widths = element->GetComputedValues().display() == Display::Flex
                                       ? FlexContentWidths(element)
                                       : BlockContentWidths(element);
    if (current_pass) current_pass->widths[element] = widths;
    return widths;
}

IntrinsicWidths OuterWidths(Element* element) {
    const BoxSizes s = ResolveBox(element, indefinite, indefinite);
    IntrinsicWidths w;
    Vector2f intrinsic;
    float ratio = 0;
    if (element->GetIntrinsicDimensions(intrinsic, ratio)) {
        float width = s.width;
        if (width < 0) width = s.height >= 0 && intrinsic.y > 0 ? intrinsic.x * s.height / intrinsic.y : intrinsic.x;
        w.min = w.max = s.ClampWidth(width);
    } else if (s.width >= 0) {
        w.min = w.max = s.width;
    } else {
        const IntrinsicWidths content = ContentWidths(element);
        w.min = s.ClampWidth(content.min);
        w.max = s.ClampWidth(content.max);
    }
    const float edges = s.margin.left + s.margin.right + s.HorizontalEdges();
    w.min += edges;
    w.max += edges;
    return w;
}

float ShrinkToFit(Element* element, float available) {
    const IntrinsicWidths w = ContentWidths(element);
    return std::min(std::max(w.min, available), w.max);
}

float LayoutRoot(Element* element, float cw, float ch, Vector<PendingAbsolute>* absolutes) {
    RootLayout* last = current_pass ? &current_pass->roots[element] : nullptr;
    const Box edges = EdgesOf(element->GetBox());
    if (last && last->valid && last->width == cw && last->height == ch && last->edges == edges) {
        if (absolutes) absolutes->insert(absolutes->end(), last->absolutes.begin(), last->absolutes.end());
        return last->content_height;
    }
    FloatContext floats;
    Vector<PendingAbsolute> own;
    const bool positioned =
        element->GetComputedValues().position() != Position::Static || element->GetOwnerDocument() == element;
    Frame frame{&floats, {0, 0}, positioned || !absolutes ? &own : absolutes};
    const size_t first_handed = frame.absolutes->size();
    float height = LayoutContent(element, cw, ch, frame);
    // A formatting root encloses its floats.
    height = std::max(height, floats.Bottom());
    if (frame.absolutes == &own && !own.empty()) {
        // The element's final size is needed first; the caller sets it afterwards, so size it now.
        const float final_h = ch >= 0 ? ch : height;
        ElementAccess::Of(element).box.SetContent(Vector2f(cw, final_h));
        LayoutAbsolutes(element, own);
    }
    if (last) {
        // Looked up again: the map may have grown while the content was laid out.
        RootLayout& record = current_pass->roots[element];
        record.valid = true;
        record.width = cw;
        record.height = ch;
        record.edges = edges;
        record.content_height = height;
        if (frame.absolutes == &own)
            record.absolutes.clear();
        else
            record.absolutes.assign(absolutes->begin() + std::ptrdiff_t(first_handed), absolutes->end());
        if (ch < 0 &&
            std::none_of(record.measured.begin(), record.measured.end(), [&](const Vector2f& m) { return m.x == cw; }))
            record.measured.push_back({cw, height});
    }
    return height;
}

float MeasureRoot(Element* element, float cw) {
    if (current_pass) {
        for (const Vector2f& m : current_pass->roots[element].measured)
            if (m.x == cw) return m.y;
    }
    // What it hands outwards is handed again by the layout at the final size.
    Vector<PendingAbsolute> ignored;
    return LayoutRoot(element, cw, indefinite, &ignored);
}

// ================================================================================================
// Absolute positioning
// ================================================================================================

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

// One axis of an absolutely positioned box (CSS 2.1 10.3.7 and 10.6.4): offsets, margins and size
// in its containing block.
struct AbsoluteAxis {
    float start, end;  // offsets (left/right or top/bottom)
    bool start_auto, end_auto;
    float margin_start, margin_end;
    bool margin_start_auto, margin_end_auto;
    float edges;  // border and padding
};

AbsoluteAxis ResolveAxis(LengthPercentageAuto start, LengthPercentageAuto end, float containing, float margin_start,
                         float margin_end, bool margin_start_auto, bool margin_end_auto, float edges) {
    AbsoluteAxis a{};
    a.start = ResolveLPA(start, containing, a.start_auto);
    a.end = ResolveLPA(end, containing, a.end_auto);
    a.margin_start = margin_start_auto ? 0 : margin_start;
    a.margin_end = margin_end_auto ? 0 : margin_end;
    a.margin_start_auto = margin_start_auto;
    a.margin_end_auto = margin_end_auto;
    a.edges = edges;
    return a;
}

// The room an auto size fills (both offsets set) or shrinks to fit in (CSS: the auto offset taken
// as 0, the start one at the static position).
float AutoSizeRoom(const AbsoluteAxis& a, float containing, float static_start) {
    const float start = a.start_auto ? (a.end_auto ? static_start : 0) : a.start;
    return std::max(0.0f, containing - start - (a.end_auto ? 0 : a.end) - a.margin_start - a.margin_end - a.edges);
}

// The margin-edge start of the box along the axis once its content size is known; auto margins
// take the room left when both offsets and the size are set.
float SolveAxis(AbsoluteAxis& a, float containing, float size, float static_start, bool horizontal) {
    if (a.start_auto) {
        if (a.end_auto) return static_start;
        return containing - a.end - a.margin_end - a.edges - size - a.margin_start;
    }
    if (!a.end_auto && (a.margin_start_auto || a.margin_end_auto)) {
        const float room = containing - a.start - a.end - size - a.edges - a.margin_start - a.margin_end;
        if (a.margin_start_auto && a.margin_end_auto) {
            // Left-to-right: a box wider than the room keeps its left margin at 0.
            a.margin_start = horizontal && room < 0 ? 0 : room / 2;
            a.margin_end = room - a.margin_start;
        } else if (a.margin_start_auto) {
            a.margin_start = room;
        } else {
            a.margin_end = room;
        }
    }
    // Over-constrained (no auto value): the end offset gives way.
    return a.start;
}

// Sizes and lays out an absolutely positioned box in a containing block of the given padding-box
// size; returns its border-box position there.
Vector2f PlaceAbsoluteBox(Element* e, Vector2f containing, Vector2f static_position) {
    const auto& d = e->GetComputedValues().d;
    BoxSizes s = ResolveBox(e, containing.x, containing.y);
    AbsoluteAxis h = ResolveAxis(d.left, d.right, containing.x, s.margin.left, s.margin.right, s.margin_auto[3],
                                 s.margin_auto[1], s.HorizontalEdges());
    AbsoluteAxis v = ResolveAxis(d.top, d.bottom, containing.y, s.margin.top, s.margin.bottom, s.margin_auto[0],
                                 s.margin_auto[2], s.VerticalEdges());
    float width = s.width;
    if (width < 0) {
        const float room = AutoSizeRoom(h, containing.x, static_position.x);
        width = s.ClampWidth(!h.start_auto && !h.end_auto ? room : ShrinkToFit(e, room));
    }
    float height = s.height;
    if (height < 0 && !v.start_auto && !v.end_auto) height = s.ClampHeight(AutoSizeRoom(v, containing.y, 0));
    const float x = SolveAxis(h, containing.x, width, static_position.x, true);
    s.margin.left = h.margin_start;
    s.margin.right = h.margin_end;
    // Edges first: absolute boxes inside this one are placed against its padding box.
    SetBox(e, s, width, height >= 0 ? height : 0);
    const float content_h = LayoutRoot(e, width, height, nullptr);
    if (height < 0) height = s.ClampHeight(content_h);
    const float y = SolveAxis(v, containing.y, height, static_position.y, false);
    s.margin.top = v.margin_start;
    s.margin.bottom = v.margin_end;
    SetBox(e, s, width, height);
    return Vector2f(x + s.margin.left, y + s.margin.top);
}

}  // namespace

void PlaceAbsolute(Element* cb, const PendingAbsolute& pending) {
    Element* e = pending.element;
    // The static position: where the box would have been in the flow.
    Vector2f static_position = pending.static_position;
    if (pending.static_parent) static_position += OffsetWithin(pending.static_parent, cb);
    const Vector2f position = PlaceAbsoluteBox(e, cb->GetBox().GetSize(Box::PADDING), static_position);
    auto& placed = ElementAccess::Of(e);
    placed.offset_parent = cb;
    placed.layout_offset = cb->GetBox().GetPosition(Box::PADDING) + position;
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

// ================================================================================================
// The entry point
// ================================================================================================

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
    // The document is an absolutely positioned box in the context's rectangle.
    const Vector2f position = PlaceAbsoluteBox(document, viewport, Vector2f());
    auto& e = ElementAccess::Of(document);
    e.offset_parent = nullptr;
    e.layout_offset = {};
    e.absolute_position = position;
    for (int i = 0; i < ElementAccess::NumChildren(document); ++i) PlaceRecursive(ElementAccess::Child(document, i));
    document->OnLayout();
    Painter::OnLayout(document);
}

}  // namespace

void LayoutEngine::LayoutDocument(ElementDocument* document) {
    const Layout::LayoutPass pass;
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
