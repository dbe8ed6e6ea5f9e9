// Block formatting: block-level children stacked with collapsing sibling margins, runs of
// inline-level children in line boxes, floats beside them, clearance.

#include <cmath>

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

float FloatContentWidth(Element* child, const BoxSizes& s, float cw) {
    const float hx = s.margin.left + s.margin.right + s.HorizontalEdges();
    return s.width >= 0 ? s.width : s.ClampWidth(ShrinkToFit(child, std::max(0.0f, cw - hx)));
}

}  // namespace

float FloatOuterWidth(Element* child, float cw) {
    const BoxSizes s = ResolveBox(child, cw, indefinite);
    return FloatContentWidth(child, s, cw) + s.margin.left + s.margin.right + s.HorizontalEdges();
}

// CSS 2.1 9.5.1: a float goes as high as it can, but never above the line it is met on nor above an
// earlier float; there as far to its side as it can; and lower down, past the floats in its way,
// where it does not fit beside them.
void PlaceFloat(Element* container, Element* child, float cw, float ch, float y, const Frame& frame) {
    const BoxSizes s = ResolveBox(child, cw, ch);
    const float hx = s.margin.left + s.margin.right + s.HorizontalEdges();
    const float width = FloatContentWidth(child, s, cw);
    SetBox(child, s, width, s.height >= 0 ? s.height : 0);
    const float content_h = LayoutRoot(child, width, s.height, frame.absolutes);
    const float height = s.height >= 0 ? s.height : s.ClampHeight(content_h);
    SetBox(child, s, width, height);
    const float outer_w = width + hx, outer_h = height + s.margin.top + s.margin.bottom + s.VerticalEdges();
    const bool is_left = child->GetComputedValues().float_() == Float::Left;
    FloatContext& floats = *frame.floats;
    float top = std::max(floats.Clear(child->GetComputedValues().clear(), y + frame.origin.y), floats.Floor());
    float left, right;
    for (;;) {
        left = frame.origin.x;
        right = frame.origin.x + cw;
        floats.Available(top, outer_h, left, right);
        if (right - left + fit_slack >= std::min(outer_w, cw)) break;
        const float next = floats.NextBottom(top);
        if (!(next > top) || std::isinf(next)) break;
        top = next;
    }
    const float x = is_left ? left : right - outer_w;
    floats.Add({x, top, x + outer_w, top + outer_h, is_left});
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
    for (;;) {
        float left = frame.origin.x, right = frame.origin.x + cw;
        frame.floats->Available(frame.origin.y + top, height, left, right);
        const float low = std::max(s.margin.left, left - frame.origin.x);
        const float high = std::min(cw - s.margin.right, right - frame.origin.x);
        if (low <= s.margin.left && high >= cw - s.margin.right) return;  // no float beside it
        const float room = high - low - s.HorizontalEdges();
        const bool fits = (s.width >= 0 ? room - width : room - s.min_width) + fit_slack >= 0;
        const float next = frame.floats->NextBottom(frame.origin.y + top) - frame.origin.y;
        if (fits || !(next > top) || std::isinf(next)) {
            x = low;
            if (s.width < 0) width = s.ClampWidth(room);
            return;
        }
        top = next;
    }
}

namespace {

// CSS 2.1 10.3.3: an auto width fills the containing block; a width that is set, or that min-width
// or max-width sets, leaves the room to the auto margins.
float ResolveBlockWidth(BoxSizes& s, float cw) {
    float margin_left = s.margin_auto[3] ? 0 : s.margin.left, margin_right = s.margin_auto[1] ? 0 : s.margin.right;
    float width = s.width;
    if (width < 0) {
        const float fill = cw - margin_left - margin_right - s.HorizontalEdges();
        width = s.ClampWidth(fill);
        if (width == fill) {
            s.margin.left = margin_left;
            s.margin.right = margin_right;
            return width;
        }
    }
    const float room = cw - width - s.HorizontalEdges();
    if (s.margin_auto[1] && s.margin_auto[3])
        margin_left = margin_right = std::max(0.0f, room / 2);
    else if (s.margin_auto[3])
        margin_left = std::max(0.0f, room - margin_right);
    else if (s.margin_auto[1])
        margin_right = std::max(0.0f, room - margin_left);
    s.margin.left = margin_left;
    s.margin.right = margin_right;
    return width;
}

}  // namespace

// Intrinsic widths of block content, as browsers size it: the widest child, with floats beside
// one another and beside the box after them when it avoids floats (or the first line of inline
// content after them); a box that does not avoid floats sits below them and is measured alone.
IntrinsicWidths BlockContentWidths(Element* element) {
    IntrinsicWidths out;
    float float_left = 0, float_right = 0;  // the widths of the floats side by side at this point
    Vector<Element*> run;
    // Later boxes go below the floats of the cleared sides.
    auto clear = [&](Clear side) {
        out.max = std::max(out.max, float_left + float_right);
        if (side == Clear::Left || side == Clear::Both) float_left = 0;
        if (side == Clear::Right || side == Clear::Both) float_right = 0;
    };
    auto flush = [&]() {
        if (run.empty()) return;
        const IntrinsicWidths w = InlineRunWidths(run, float_left + float_right);
        out.min = std::max(out.min, w.min);
        out.max = std::max(out.max, w.max);
        float_left = float_right = 0;
        run.clear();
    };
    for (int i = 0; i < element->GetNumChildren(); ++i) {
        Element* child = element->GetChild(i);
        if (child->GetTagName() == "#text") {
            run.push_back(child);
            continue;
        }
        const auto& d = child->GetComputedValues().d;
        if (d.display == Display::None || IsPositionedOut(child)) continue;
        // A float met after inline content stands on its line.
        if (!IsBlockLevel(child) || (d.float_ != Float::None && !run.empty())) {
            run.push_back(child);
            continue;
        }
        const IntrinsicWidths w = OuterWidths(child);
        out.min = std::max(out.min, w.min);
        if (d.float_ != Float::None) {
            clear(d.clear);
            (d.float_ == Float::Left ? float_left : float_right) += w.max;
            continue;
        }
        flush();
        if (EstablishesRoot(child)) {
            clear(d.clear);
            out.max = std::max(out.max, w.max + float_left + float_right);
        } else {
            clear(Clear::Both);
            out.max = std::max(out.max, w.max);
        }
        float_left = float_right = 0;
    }
    flush();
    clear(Clear::Both);
    return out;
}

float LayoutBlockContent(Element* element, float cw, float ch, const Frame& frame) {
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
            y = LayoutInlineRun(element, run, cw, Vector2f(0, y), frame);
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
            PlaceFloat(element, child, cw, ch, y + (has_pending ? pending_margin : 0), frame);
            continue;
        }
        if (!IsBlockLevel(child)) {
            run.push_back(child);
            continue;
        }
        flush();

        BoxSizes s = ResolveBox(child, cw, ch);
        // Sibling margins collapse; a parent's and its first child's do not.
        float top = has_pending ? y + CollapseMargins(pending_margin, s.margin.top) : y + s.margin.top;
        if (d.clear != Clear::None) {
            const float cleared = frame.floats->Clear(d.clear, top + frame.origin.y) - frame.origin.y;
            top = std::max(top, cleared);
        }
        float width = ResolveBlockWidth(s, cw);
        // x: the border box's left edge in this content box.
        float x = s.margin.left;
        const bool root = EstablishesRoot(child);
        if (root && !frame.floats->Empty()) AvoidFloats(s, cw, frame, x, top, width);
        SetBox(child, s, width, s.height >= 0 ? s.height : 0);
        SetOffset(child, element, content_offset + Vector2f(x, top));

        float content_h;
        if (root) {
            content_h = LayoutRoot(child, width, s.height, frame.absolutes);
        } else {
            Vector<PendingAbsolute> own;
            const bool positioned = d.position == Position::Relative;
            Frame inner{frame.floats,
                        frame.origin + Vector2f(x + s.border.left + s.padding.left, top + s.border.top + s.padding.top),
                        positioned ? &own : frame.absolutes};
            content_h = LayoutContent(child, width, s.height, inner);
            if (positioned && !own.empty()) {
                ElementAccess::Of(child).box.SetContent(
                    Vector2f(width, s.height >= 0 ? s.height : s.ClampHeight(content_h)));
                LayoutAbsolutes(child, own);
            }
        }
        const float height = s.height >= 0 ? s.height : s.ClampHeight(content_h);
        SetBox(child, s, width, height);
        ResolveRelative(child, cw, ch);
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
