// Block formatting: block-level children stacked with collapsing sibling margins, runs of
// inline-level children in line boxes, floats beside them, clearance.

#include "ElementAccess.h"
#include "LayoutBox.h"
#include "RmlUi/Core/ElementText.h"

namespace Rml::Layout {

using namespace Style;

namespace {

float CollapseMargins(float a, float b) {
    const float positive = std::max(std::max(a, b), 0.0f);
    const float negative = std::min(std::min(a, b), 0.0f);
    return positive + negative;
}

void ZeroAutoMargins(BoxSizes& s) {
    if (s.margin_auto[0]) s.margin.top = 0;
    if (s.margin_auto[2]) s.margin.bottom = 0;
}

}  // namespace

namespace {

BoxSizes FloatBox(Element* child, float cw, float ch) {
    BoxSizes s = ResolveBox(child, cw, ch);
    for (int i = 0; i < 4; ++i)
        if (s.margin_auto[i])
            (i == 0 ? s.margin.top : i == 1 ? s.margin.right : i == 2 ? s.margin.bottom : s.margin.left) = 0;
    return s;
}

float FloatContentWidth(Element* child, const BoxSizes& s, float cw) {
    const float hx = s.margin.left + s.margin.right + s.HorizontalEdges();
    return s.width >= 0 ? s.width : s.ClampWidth(MaxContentWidth(child, std::max(0.0f, cw - hx)));
}

}  // namespace

float FloatOuterWidth(Element* child, float cw) {
    const BoxSizes s = FloatBox(child, cw, indefinite);
    return FloatContentWidth(child, s, cw) + s.margin.left + s.margin.right + s.HorizontalEdges();
}

void PlaceFloat(Element* container, Element* child, float cw, float ch, float y, const Frame& frame, float& extent) {
    BoxSizes s = FloatBox(child, cw, ch);
    const float hx = s.margin.left + s.margin.right + s.HorizontalEdges();
    const float width = FloatContentWidth(child, s, cw);
    SetBox(child, s, width, s.height >= 0 ? s.height : 0);
    float child_extent = 0;
    const float content_h = LayoutRoot(child, width, s.height, frame.absolutes, child_extent);
    const float height = s.height >= 0 ? s.height : s.ClampHeight(content_h);
    SetBox(child, s, width, height);
    const float outer_w = width + hx, outer_h = height + s.margin.top + s.margin.bottom + s.VerticalEdges();
    const bool is_left = child->GetComputedValues().float_() == Float::Left;
    float top = frame.floats->Clear(child->GetComputedValues().clear(), y + frame.origin.y);
    // Move down until the float fits beside earlier floats.
    for (int guard = 0; guard < 64; ++guard) {
        float left = frame.origin.x, right = frame.origin.x + cw;
        frame.floats->Available(top, outer_h, left, right);
        if (right - left >= outer_w || right - left >= cw) {
            const float x = is_left ? left : right - outer_w;
            frame.floats->floats.push_back({x, top, x + outer_w, top + outer_h, is_left});
            SetOffset(child, container,
                      container->GetBox().GetPosition(Box::CONTENT) +
                          Vector2f(x - frame.origin.x + s.margin.left, top - frame.origin.y + s.margin.top));
            // For shrink-to-fit: the float and the floats already beside it.
            extent = std::max(extent, outer_w + (left - frame.origin.x) + (frame.origin.x + cw - right));
            ResolveRelative(child, cw, ch);
            return;
        }
        float next = unbounded;
        for (const auto& r : frame.floats->floats)
            if (r.bottom > top) next = std::min(next, r.bottom);
        if (next >= unbounded) break;
        top = next;
    }
    const float x = is_left ? frame.origin.x : frame.origin.x + cw - outer_w;
    frame.floats->floats.push_back({x, top, x + outer_w, top + outer_h, is_left});
    SetOffset(child, container,
              container->GetBox().GetPosition(Box::CONTENT) +
                  Vector2f(x - frame.origin.x + s.margin.left, top - frame.origin.y + s.margin.top));
    ResolveRelative(child, cw, ch);
}

// CSS 2.1 9.5 Floats: the border box of a block that establishes a block formatting context must
// not overlap the margin box of a float in the same context. An auto width narrows to the room
// beside the floats; a box that does not fit there moves down past them.
void AvoidFloats(const BoxSizes& s, float cw, const Frame& frame, float& x, float& top, float& width) {
    const float height = (s.height >= 0 ? s.height : 0) + s.VerticalEdges();
    for (int guard = 0; guard < 64; ++guard) {
        float left = frame.origin.x, right = frame.origin.x + cw;
        frame.floats->Available(frame.origin.y + top, height, left, right);
        const float low = std::max(s.margin.left, left - frame.origin.x);
        const float high = std::min(cw - s.margin.right, right - frame.origin.x);
        if (low <= s.margin.left && high >= cw - s.margin.right) return;  // no float beside it
        const float room = high - low - s.HorizontalEdges();
        const bool fits = s.width >= 0 ? room >= width : room >= s.min_width;
        float next = unbounded;
        for (const auto& r : frame.floats->floats)
            if (r.bottom > frame.origin.y + top) next = std::min(next, r.bottom - frame.origin.y);
        if (fits || next >= unbounded) {
            x = low;
            if (s.width < 0) width = s.ClampWidth(room);
            return;
        }
        top = next;
    }
}

float LayoutBlockContent(Element* element, float cw, float ch, const Frame& frame, float& extent) {
    float y = 0;
    float pending_margin = 0;  // bottom margin of the previous block sibling, not yet applied
    bool has_pending = false;
    Vector<Element*> run;
    float& baseline = ElementAccess::Of(element).baseline;
    baseline = 0;
    const Vector2f content_offset = element->GetBox().GetPosition(Box::CONTENT);

    auto flush = [&]() {
        if (run.empty()) return;
        bool has_content = false;
        for (Element* item : run) {
            if (item->GetTagName() != "#text" || !static_cast<ElementText*>(item)->GetText().empty())
                has_content = true;
        }
        if (has_content) {
            if (has_pending) {
                y += pending_margin;
                has_pending = false;
                pending_margin = 0;
            }
            y = LayoutInlineRun(element, run, cw, Vector2f(0, y), frame, extent);
        }
        run.clear();
    };

    for (int i = 0; i < ElementAccess::NumChildren(element); ++i) {
        Element* child = ElementAccess::Child(element, i);
        if (i >= element->GetNumChildren(false)) continue;  // non-DOM children are placed by their parent
        const auto& d = child->GetComputedValues().d;
        if (d.display == Display::None) {
            MarkOutOfLayout(child);
            continue;
        }
        // Out-of-flow boxes met after inline content are placed by the line they are met on.
        if (!run.empty() && child->GetTagName() != "#text" && (IsPositionedOut(child) || d.float_ != Float::None)) {
            run.push_back(child);
            continue;
        }
        if (IsPositionedOut(child)) {
            frame.absolutes->push_back({child, element, Vector2f(0, y + (has_pending ? pending_margin : 0))});
            ElementAccess::SetInLayout(child, true);
            continue;
        }
        if (d.float_ != Float::None && child->GetTagName() != "#text") {
            flush();
            PlaceFloat(element, child, cw, ch, y + (has_pending ? pending_margin : 0), frame, extent);
            continue;
        }
        if (!IsBlockLevel(child)) {
            run.push_back(child);
            continue;
        }
        flush();

        BoxSizes s = ResolveBox(child, cw, ch);
        ZeroAutoMargins(s);
        // Sibling margins collapse; a parent's and its first child's do not.
        float top = has_pending ? y + CollapseMargins(pending_margin, s.margin.top) : y + s.margin.top;
        if (d.clear != Clear::None) {
            const float cleared = frame.floats->Clear(d.clear, top + frame.origin.y) - frame.origin.y;
            top = std::max(top, cleared);
        }
        // Width: fill the containing block; auto horizontal margins centre a fixed width.
        float width = s.width;
        float margin_left = s.margin_auto[3] ? 0 : s.margin.left, margin_right = s.margin_auto[1] ? 0 : s.margin.right;
        if (width < 0) {
            width = s.ClampWidth(cw - margin_left - margin_right - s.HorizontalEdges());
        } else {
            const float room = cw - width - s.HorizontalEdges();
            if (s.margin_auto[1] && s.margin_auto[3])
                margin_left = margin_right = std::max(0.0f, (room - margin_left - margin_right) / 2);
            else if (s.margin_auto[3])
                margin_left = std::max(0.0f, room - margin_right);
            else if (s.margin_auto[1])
                margin_right = std::max(0.0f, room - margin_left);
        }
        s.margin.left = margin_left;
        s.margin.right = margin_right;
        // x: the border box's left edge in this content box.
        float x = margin_left;
        const bool root = EstablishesRoot(child);
        if (root && !frame.floats->floats.empty()) AvoidFloats(s, cw, frame, x, top, width);
        SetBox(child, s, width, s.height >= 0 ? s.height : 0);
        SetOffset(child, element, content_offset + Vector2f(x, top));

        float child_extent = 0, content_h;
        if (root) {
            content_h = LayoutRoot(child, width, s.height, frame.absolutes, child_extent);
        } else {
            Vector<PendingAbsolute> own;
            const bool positioned = d.position == Position::Relative;
            Frame inner{frame.floats,
                        frame.origin + Vector2f(x + s.border.left + s.padding.left, top + s.border.top + s.padding.top),
                        positioned ? &own : frame.absolutes};
            content_h = LayoutContent(child, width, s.height, inner, child_extent);
            if (positioned && !own.empty()) {
                ElementAccess::Of(child).box.SetContent(
                    Vector2f(width, s.height >= 0 ? s.height : s.ClampHeight(content_h)));
                LayoutAbsolutes(child, own);
            }
        }
        const float height = s.height >= 0 ? s.height : s.ClampHeight(content_h);
        SetBox(child, s, width, height);
        ResolveRelative(child, cw, ch);
        // For shrink-to-fit, an auto-width block is as wide as its content, not as the room it fills.
        const float used_width = s.width >= 0 ? width : s.ClampWidth(child_extent);
        extent = std::max(extent, x + used_width + s.HorizontalEdges() + margin_right);
        if (child->GetBaseline() > 0) baseline = top + s.border.top + s.padding.top + child->GetBaseline();
        y = top + height + s.VerticalEdges();
        pending_margin = s.margin.bottom;
        has_pending = true;
    }
    flush();
    if (has_pending) y += pending_margin;
    return y;
}

}  // namespace Rml::Layout
