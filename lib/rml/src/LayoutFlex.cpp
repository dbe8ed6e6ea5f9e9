// Flexible boxes: one line of items along the main axis, grown or shrunk to fill it, then aligned
// on both axes (justify-content, align-items / align-self, auto margins). The layout runs in the
// steps of CSS Flexbox 9: collect the items, find their flex base sizes, resolve the flexible
// lengths, find the cross sizes, align and place.

#include <algorithm>
#include <cmath>

#include "ElementAccess.h"
#include "LayoutBox.h"
#include "RmlUi/Core/ElementText.h"

namespace Rml::Layout {

using namespace Style;

namespace {

struct Item {
    Element* element;
    bool is_text = false;  // an anonymous item around a text
    BoxSizes s;
    float grow = 0, shrink = 0;
    float base = 0;          // flex base size (content box)
    float hypothetical = 0;  // the base size within the min and max main sizes
    float main = 0;          // final content-box main size
    float cross = 0;         // final content-box cross size
    bool frozen = false;
    float violation = 0;  // how far the min or max main size moved the share of the free space
    float main_margin_start = 0, main_margin_end = 0, cross_margin_start = 0, cross_margin_end = 0;
    bool auto_main_start = false, auto_main_end = false, auto_cross_start = false, auto_cross_end = false;
    float main_edges = 0, cross_edges = 0;
    AlignItems align = AlignItems::Stretch;
    bool stretched = false;

    float MainOuter(float size) const { return size + main_edges + main_margin_start + main_margin_end; }
    float CrossOuter(float size) const { return size + cross_edges + cross_margin_start + cross_margin_end; }
    float ClampMain(bool row, float size) const { return row ? s.ClampWidth(size) : s.ClampHeight(size); }
};

// The container's sizes and direction, shared by the steps.
struct FlexLine {
    Element* container;
    float cw, ch;  // the container's content size (ch may be indefinite)
    bool row, reverse;
    const Frame& frame;
};

bool IsWhitespaceText(Element* child) {
    return child->GetTagName() == "#text" &&
           static_cast<ElementText*>(child)->GetText().find_first_not_of(" \t\r\n") == String::npos;
}

// Lays out a text item's lines at the given width from place in the container's content box; returns
// their height.
float LayoutTextItem(const FlexLine& line, const Item& item, float width, Vector2f place) {
    FloatContext floats;
    Frame inner{&floats, {0, 0}, line.frame.absolutes};
    return LayoutInlineRun(line.container, {item.element}, width, place, inner);
}

// The auto content height of an item at the given content width, for sizing only.
float MeasureItem(const FlexLine& line, Item& item, float width) {
    if (item.is_text) return LayoutTextItem(line, item, width, Vector2f());
    SetBox(item.element, item.s, width, 0);
    return MeasureRoot(item.element, width);
}

// A column item's width (its cross size): set, stretched to the line, or shrunk to fit.
float ColumnItemWidth(const FlexLine& line, Item& item) {
    const float room = std::max(0.0f, line.cw - item.CrossOuter(0));
    if (item.is_text) {
        const IntrinsicWidths w = InlineRunWidths({item.element}, 0);
        return item.align == AlignItems::Stretch ? room : std::min(std::max(w.min, room), w.max);
    }
    if (item.s.width >= 0) return item.s.width;
    const bool stretch = item.align == AlignItems::Stretch && !item.auto_cross_start && !item.auto_cross_end;
    return item.s.ClampWidth(stretch ? room : ShrinkToFit(item.element, room));
}

Vector<Item> CollectItems(const FlexLine& line) {
    const auto& cd = line.container->GetComputedValues().d;
    Vector<Item> items;
    for (int i = 0; i < line.container->GetNumChildren(); ++i) {
        Element* child = line.container->GetChild(i);
        if (child->GetComputedValues().display() == Display::None || IsWhitespaceText(child)) {
            MarkOutOfLayout(child);
            continue;
        }
        Item item;
        item.element = child;
        item.is_text = child->GetTagName() == "#text";
        item.align = cd.align_items;
        if (item.is_text) {
            // An anonymous item: flex 0 1 auto.
            item.shrink = 1;
            items.push_back(item);
            continue;
        }
        if (IsPositionedOut(child)) {
            line.frame.absolutes->push_back({child, line.container, Vector2f(0, 0)});
            ElementAccess::SetInLayout(child, true);
            continue;
        }
        const auto& d = child->GetComputedValues().d;
        if (d.align_self != AlignSelf::Auto) item.align = AlignItems(int(d.align_self) - 1);
        item.grow = d.flex_grow;
        item.shrink = d.flex_shrink;
        item.s = ResolveBox(child, line.cw, line.ch);
        const BoxSizes& s = item.s;
        // Margins and edges as main/cross: top, right, bottom, left.
        const float margins[4] = {s.margin.top, s.margin.right, s.margin.bottom, s.margin.left};
        const int main_start = line.row ? 3 : 0, main_end = line.row ? 1 : 2;
        const int cross_start = line.row ? 0 : 3, cross_end = line.row ? 2 : 1;
        item.auto_main_start = s.margin_auto[main_start];
        item.auto_main_end = s.margin_auto[main_end];
        item.auto_cross_start = s.margin_auto[cross_start];
        item.auto_cross_end = s.margin_auto[cross_end];
        item.main_margin_start = item.auto_main_start ? 0 : margins[main_start];
        item.main_margin_end = item.auto_main_end ? 0 : margins[main_end];
        item.cross_margin_start = item.auto_cross_start ? 0 : margins[cross_start];
        item.cross_margin_end = item.auto_cross_end ? 0 : margins[cross_end];
        item.main_edges = line.row ? s.HorizontalEdges() : s.VerticalEdges();
        item.cross_edges = line.row ? s.VerticalEdges() : s.HorizontalEdges();
        items.push_back(item);
    }
    if (line.reverse) std::reverse(items.begin(), items.end());
    return items;
}

// CSS Flexbox 9.2.3: the flex base size from flex-basis, else the main size property, else the
// content (a row item's max-content width, a column item's height at its width); the hypothetical
// main size is that within the item's min and max main sizes.
void FindBaseSizes(const FlexLine& line, Vector<Item>& items) {
    const float main_size = line.row ? line.cw : line.ch;
    for (Item& item : items) {
        if (item.is_text) {
            if (line.row) {
                // As narrow as its longest word at the least, as an element item below.
                const IntrinsicWidths w = InlineRunWidths({item.element}, 0);
                item.base = w.max;
                item.s.min_width = w.min;
            } else {
                item.base = MeasureItem(line, item, ColumnItemWidth(line, item));
            }
            item.hypothetical = item.ClampMain(line.row, item.base);
            continue;
        }
        const auto& d = item.element->GetComputedValues().d;
        float basis = indefinite;
        if (d.flex_basis.type == LengthPercentageAuto::Length)
            basis = d.flex_basis.value;
        else if (d.flex_basis.type == LengthPercentageAuto::Percentage && main_size >= 0)
            basis = d.flex_basis.value * main_size * 0.01f;
        if (basis >= 0 && d.box_sizing == BoxSizing::BorderBox) basis = std::max(0.0f, basis - item.main_edges);
        if (basis < 0) basis = line.row ? item.s.width : item.s.height;
        if (basis < 0)
            basis = line.row ? ContentWidths(item.element).max : MeasureItem(line, item, ColumnItemWidth(line, item));
        item.base = basis;

        // CSS Flexbox 4.5 Automatic Minimum Size of Flex Items: an item whose min main size is
        // not given and that does not clip its content is at least as large as its content (a
        // row item's min-content width, a column item's height at its width), or its specified
        // size when that is smaller.
        const bool clips = d.overflow_x != Overflow::Visible || d.overflow_y != Overflow::Visible;
        if (!clips && !item.element->GetLocalProperty(line.row ? PropertyId::MinWidth : PropertyId::MinHeight)) {
            if (line.row) {
                float automatic = ContentWidths(item.element).min;
                if (item.s.width >= 0) automatic = std::min(automatic, item.s.width);
                item.s.min_width = std::max(item.s.min_width, std::min(automatic, item.s.max_width));
            } else {
                float automatic = MeasureItem(line, item, ColumnItemWidth(line, item));
                if (item.s.height >= 0) automatic = std::min(automatic, item.s.height);
                item.s.min_height = std::max(item.s.min_height, std::min(automatic, item.s.max_height));
            }
        }
        item.hypothetical = item.ClampMain(line.row, item.base);
    }
}

// The items' outer hypothetical main sizes added up.
float HypotheticalTotal(const Vector<Item>& items) {
    float total = 0;
    for (const Item& item : items) total += item.MainOuter(item.hypothetical);
    return total;
}

// CSS Flexbox 9.7 Resolving Flexible Lengths: share the free space by the grow or the shrink
// factors, freeze the items that their min or max size stops, and share again.
void ResolveFlexibleLengths(const FlexLine& line, Vector<Item>& items, float line_main) {
    const bool growing = HypotheticalTotal(items) < line_main;
    auto factor = [&](const Item& item) { return growing ? item.grow : item.shrink; };
    for (Item& item : items) {
        item.main = item.hypothetical;
        item.frozen = factor(item) <= 0 || (growing && item.base > item.hypothetical) ||
                      (!growing && item.base < item.hypothetical);
    }
    auto free_space = [&]() {
        float free = line_main;
        for (const Item& item : items) free -= item.MainOuter(item.frozen ? item.main : item.base);
        return free;
    };
    const float initial_free = free_space();
    // Each round freezes at least one item; the bound holds also where sizes are not numbers.
    for (size_t round = 0; round <= items.size(); ++round) {
        float factors = 0, scaled_shrink = 0;
        for (const Item& item : items) {
            if (item.frozen) continue;
            factors += factor(item);
            scaled_shrink += item.shrink * item.base;
        }
        if (factors <= 0) break;
        float free = free_space();
        // Factors that add up to less than 1 take only that share of the free space.
        if (factors < 1 && std::abs(initial_free * factors) < std::abs(free)) free = initial_free * factors;
        float violation = 0;
        for (Item& item : items) {
            if (item.frozen) continue;
            float target = item.base;
            if (growing)
                target += free * item.grow / factors;
            else if (scaled_shrink > 0)
                target += free * item.shrink * item.base / scaled_shrink;
            item.main = item.ClampMain(line.row, target);
            item.violation = item.main - target;
            violation += item.violation;
        }
        for (Item& item : items) {
            if (item.frozen) continue;
            if (std::abs(violation) < 0.001f || (violation > 0 && item.violation > 0) ||
                (violation < 0 && item.violation < 0))
                item.frozen = true;
        }
        if (std::abs(violation) < 0.001f) break;
    }
}

// CSS Flexbox 9.4: each item's cross size at its main size, and the line's: the container's
// definite cross size, else the tallest item within the container's min and max cross sizes.
float FindCrossSizes(const FlexLine& line, Vector<Item>& items) {
    float line_cross = 0;
    for (Item& item : items) {
        if (item.is_text)
            item.cross = line.row ? MeasureItem(line, item, item.main) : ColumnItemWidth(line, item);
        else if (!line.row)
            item.cross = ColumnItemWidth(line, item);
        else
            item.cross = item.s.ClampHeight(item.s.height >= 0 ? item.s.height : MeasureItem(line, item, item.main));
        line_cross = std::max(line_cross, item.CrossOuter(item.cross));
    }
    const float container_cross = line.row ? line.ch : line.cw;
    if (container_cross >= 0) return container_cross;
    const BoxSizes container = ResolveBox(line.container, line.cw, indefinite);
    return line.row ? container.ClampHeight(line_cross) : container.ClampWidth(line_cross);
}

// Stretches the items with an auto cross size to the line (CSS Flexbox 9.4 step 11). An item whose
// cross size is a percentage of an indefinite size is not auto and keeps its content size.
void Stretch(const FlexLine& line, Vector<Item>& items, float line_cross) {
    for (Item& item : items) {
        if (item.is_text || item.align != AlignItems::Stretch || item.auto_cross_start || item.auto_cross_end) continue;
        if (!line.row) continue;  // a column item's width is stretched when it is found
        if (item.s.height >= 0 || item.element->GetComputedValues().height().type != LengthPercentageAuto::Auto)
            continue;
        item.cross = item.s.ClampHeight(line_cross - item.CrossOuter(0));
        item.stretched = true;
    }
}

// Main-axis start and the space between items: auto margins take the free space first, else
// justify-content shares it.
void JustifyItems(const FlexLine& line, Vector<Item>& items, float free, float& position, float& gap) {
    position = gap = 0;
    int auto_margins = 0;
    for (const Item& item : items) auto_margins += int(item.auto_main_start) + int(item.auto_main_end);
    if (free > 0 && auto_margins > 0) {
        const float each = free / float(auto_margins);
        for (Item& item : items) {
            if (item.auto_main_start) item.main_margin_start = each;
            if (item.auto_main_end) item.main_margin_end = each;
        }
        return;
    }
    if (items.empty()) return;
    JustifyContent justify = line.container->GetComputedValues().d.justify_content;
    if (line.reverse && justify == JustifyContent::FlexStart)
        justify = JustifyContent::FlexEnd;
    else if (line.reverse && justify == JustifyContent::FlexEnd)
        justify = JustifyContent::FlexStart;
    switch (justify) {
        case JustifyContent::FlexStart:
            break;
        case JustifyContent::FlexEnd:
            position = free;
            break;
        case JustifyContent::Center:
            position = free / 2;
            break;
        case JustifyContent::SpaceBetween:
            if (items.size() > 1 && free > 0) gap = free / float(items.size() - 1);
            break;
        case JustifyContent::SpaceAround:
            if (free > 0) {
                gap = free / float(items.size());
                position = gap / 2;
            } else {
                position = free / 2;
            }
            break;
    }
}

// Aligns each item on both axes and lays it out at its final size.
void PlaceItems(const FlexLine& line, Vector<Item>& items, float line_main, float line_cross) {
    float used = 0;
    for (const Item& item : items) used += item.MainOuter(item.main);
    float position, gap;
    JustifyItems(line, items, line_main - used, position, gap);
    const Vector2f content_offset = line.container->GetBox().GetPosition(Box::CONTENT);
    float baseline = 0;
    for (Item& item : items) {
        position += item.main_margin_start;
        const float cross_free = line_cross - item.CrossOuter(item.cross);
        float cross_position = item.cross_margin_start;
        if (item.auto_cross_start || item.auto_cross_end) {
            const int n = int(item.auto_cross_start) + int(item.auto_cross_end);
            if (cross_free > 0 && item.auto_cross_start) cross_position += cross_free / float(n);
        } else if (item.align == AlignItems::FlexEnd) {
            cross_position += cross_free;
        } else if (item.align == AlignItems::Center) {
            cross_position += cross_free / 2;
        }
        const float width = line.row ? item.main : item.cross;
        const float height = line.row ? item.cross : item.main;
        const Vector2f place = line.row ? Vector2f(position, cross_position) : Vector2f(cross_position, position);
        if (item.is_text) {
            LayoutTextItem(line, item, width, place);
            // The text's lines set the container's baseline.
            if (&item == &items.front()) baseline = ElementAccess::Of(line.container).baseline;
        } else {
            // After flexing, the main size is definite, and so is a stretched cross size; a row
            // item's cross size otherwise is its content's.
            const float layout_height = line.row && !item.stretched ? item.s.height : height;
            SetBox(item.element, item.s, width, height);
            LayoutRoot(item.element, width, layout_height, line.frame.absolutes);
            SetBox(item.element, item.s, width, height);
            SetOffset(item.element, line.container, content_offset + place);
            ResolveRelative(item.element, line.cw, line.ch);
            // CSS Flexbox 8.5: the container's baseline is its first item's, else that item's
            // bottom border edge.
            if (&item == &items.front()) {
                const float item_baseline = item.element->GetBaseline();
                baseline = place.y + (item_baseline > 0 ? item.s.border.top + item.s.padding.top + item_baseline
                                                        : height + item.s.VerticalEdges());
            }
        }
        position += (line.row ? width : height) + item.main_edges + item.main_margin_end + gap;
    }
    ElementAccess::Of(line.container).baseline = baseline;
}

}  // namespace

float LayoutFlexContent(Element* container, float cw, float ch, const Frame& frame) {
    const auto& cd = container->GetComputedValues().d;
    const bool row = cd.flex_direction == FlexDirection::Row || cd.flex_direction == FlexDirection::RowReverse;
    const bool reverse =
        cd.flex_direction == FlexDirection::RowReverse || cd.flex_direction == FlexDirection::ColumnReverse;
    const FlexLine line{container, cw, ch, row, reverse, frame};

    Vector<Item> items = CollectItems(line);
    FindBaseSizes(line, items);
    // An auto-height column is as tall as its items, within its own min-height and max-height.
    float line_main = row ? cw : ch;
    if (line_main < 0) {
        line_main = ResolveBox(container, cw, indefinite).ClampHeight(HypotheticalTotal(items));
    }
    ResolveFlexibleLengths(line, items, line_main);
    const float line_cross = FindCrossSizes(line, items);
    Stretch(line, items, line_cross);
    PlaceItems(line, items, line_main, line_cross);
    return row ? line_cross : line_main;
}

// Intrinsic widths of a single-line flex container: a row's items side by side, a column's widest
// item.
IntrinsicWidths FlexContentWidths(Element* container) {
    const auto& cd = container->GetComputedValues().d;
    const bool row = cd.flex_direction == FlexDirection::Row || cd.flex_direction == FlexDirection::RowReverse;
    IntrinsicWidths out;
    for (int i = 0; i < container->GetNumChildren(); ++i) {
        Element* child = container->GetChild(i);
        if (child->GetComputedValues().display() == Display::None || IsWhitespaceText(child)) continue;
        const bool text = child->GetTagName() == "#text";
        if (!text && IsPositionedOut(child)) continue;
        const IntrinsicWidths w = text ? InlineRunWidths({child}, 0) : OuterWidths(child);
        out.min = row ? out.min + w.min : std::max(out.min, w.min);
        out.max = row ? out.max + w.max : std::max(out.max, w.max);
    }
    return out;
}

}  // namespace Rml::Layout
