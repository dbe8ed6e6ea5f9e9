// Flexible boxes: one line of items along the main axis, grown or shrunk to fill it, then aligned
// on both axes (justify-content, align-items / align-self, auto margins).

#include <algorithm>

#include "ElementAccess.h"
#include "LayoutBox.h"
#include "RmlUi/Core/ElementText.h"

namespace Rml::Layout {

using namespace Style;

namespace {

struct Item {
    Element* element;
    bool is_text = false;
    BoxSizes s;
    float base = 0;   // content-box main size before flexing
    float main = 0;   // final content-box main size
    float cross = 0;  // final content-box cross size
    float main_margin_start = 0, main_margin_end = 0, cross_margin_start = 0, cross_margin_end = 0;
    bool auto_main_start = false, auto_main_end = false, auto_cross_start = false, auto_cross_end = false;
    float main_edges = 0, cross_edges = 0;
};

// Lays out the item's content at the given content width (and height when definite); returns the
// auto content height.
float LayoutItem(Element* container, Item& item, float width, float height, const Frame& frame) {
    float extent = 0;
    if (item.is_text) {
        FloatContext floats;
        Frame inner{&floats, {0, 0}, frame.absolutes};
        return LayoutInlineRun(container, {item.element}, width, Vector2f(0, 0), inner, extent);
    }
    SetBox(item.element, item.s, width, height >= 0 ? height : 0);
    return LayoutRoot(item.element, width, height, frame.absolutes, extent);
}

float TextWidth(Element* container, Element* text, float available, const Frame& frame) {
    FloatContext floats;
    Frame inner{&floats, {0, 0}, frame.absolutes};
    float extent = 0;
    LayoutInlineRun(container, {text}, available, Vector2f(0, 0), inner, extent);
    return std::min(extent, available);
}

}  // namespace

float LayoutFlexContent(Element* container, float cw, float ch, const Frame& frame, float& extent) {
    const auto& cd = container->GetComputedValues().d;
    const bool row = cd.flex_direction == FlexDirection::Row || cd.flex_direction == FlexDirection::RowReverse;
    const bool reverse =
        cd.flex_direction == FlexDirection::RowReverse || cd.flex_direction == FlexDirection::ColumnReverse;
    const Vector2f content_offset = container->GetBox().GetPosition(Box::CONTENT);
    const float main_size = row ? cw : ch;  // may be indefinite for columns

    Vector<Item> items;
    for (int i = 0; i < container->GetNumChildren(); ++i) {
        Element* child = container->GetChild(i);
        if (child->GetComputedValues().display() == Display::None) {
            MarkOutOfLayout(child);
            continue;
        }
        if (child->GetTagName() != "#text" && IsPositionedOut(child)) {
            frame.absolutes->push_back({child, container, Vector2f(0, 0)});
            ElementAccess::SetInLayout(child, true);
            continue;
        }
        Item item;
        item.element = child;
        item.is_text = child->GetTagName() == "#text";
        if (item.is_text && static_cast<ElementText*>(child)->GetText().find_first_not_of(" \t\r\n") == String::npos) {
            MarkOutOfLayout(child);
            continue;
        }
        if (!item.is_text) {
            item.s = ResolveBox(child, cw, ch);
            const BoxSizes& s = item.s;
            if (row) {
                item.main_margin_start = s.margin.left;
                item.main_margin_end = s.margin.right;
                item.cross_margin_start = s.margin.top;
                item.cross_margin_end = s.margin.bottom;
                item.auto_main_start = s.margin_auto[3];
                item.auto_main_end = s.margin_auto[1];
                item.auto_cross_start = s.margin_auto[0];
                item.auto_cross_end = s.margin_auto[2];
                item.main_edges = s.HorizontalEdges();
                item.cross_edges = s.VerticalEdges();
            } else {
                item.main_margin_start = s.margin.top;
                item.main_margin_end = s.margin.bottom;
                item.cross_margin_start = s.margin.left;
                item.cross_margin_end = s.margin.right;
                item.auto_main_start = s.margin_auto[0];
                item.auto_main_end = s.margin_auto[2];
                item.auto_cross_start = s.margin_auto[3];
                item.auto_cross_end = s.margin_auto[1];
                item.main_edges = s.VerticalEdges();
                item.cross_edges = s.HorizontalEdges();
            }
            if (item.auto_main_start) item.main_margin_start = 0;
            if (item.auto_main_end) item.main_margin_end = 0;
            if (item.auto_cross_start) item.cross_margin_start = 0;
            if (item.auto_cross_end) item.cross_margin_end = 0;
        }
        items.push_back(item);
    }
    if (reverse) std::reverse(items.begin(), items.end());

    auto align_of = [&](const Item& item) {
        if (item.is_text) return cd.align_items;
        const AlignSelf self = item.element->GetComputedValues().align_self();
        if (self == AlignSelf::Auto) return cd.align_items;
        return AlignItems(int(self) - 1);
    };

    // Cross size available to each item before stretching (columns: the container width).
    // Flex base sizes.
    for (Item& item : items) {
        if (item.is_text) {
            if (row)
                item.base = TextWidth(container, item.element, cw, frame);
            else
                item.base = LayoutItem(container, item, cw, indefinite, frame);
            continue;
        }
        const auto& d = item.element->GetComputedValues().d;
        const bool border_box = d.box_sizing == BoxSizing::BorderBox;
        float basis = -1;
        if (d.flex_basis.type == LengthPercentageAuto::Length)
            basis = d.flex_basis.value;
        else if (d.flex_basis.type == LengthPercentageAuto::Percentage && main_size >= 0)
            basis = d.flex_basis.value * main_size * 0.01f;
        if (basis >= 0 && border_box) basis = std::max(0.0f, basis - item.main_edges);
        if (basis < 0) basis = row ? item.s.width : item.s.height;
        if (basis < 0) {
            if (row) {
                basis = MaxContentWidth(
                    item.element, std::max(0.0f, cw - item.main_edges - item.main_margin_start - item.main_margin_end));
            } else {
                float width = item.s.width;
                if (width < 0) {
                    const float room =
                        std::max(0.0f, cw - item.cross_edges - item.cross_margin_start - item.cross_margin_end);
                    width = align_of(item) == AlignItems::Stretch ? room
                                                                  : std::min(room, MaxContentWidth(item.element, room));
                    width = item.s.ClampWidth(width);
                }
                basis = LayoutItem(container, item, width, indefinite, frame);
            }
        }
        item.base = row ? item.s.ClampWidth(basis) : item.s.ClampHeight(basis);
    }

    // CSS Flexbox 4.5 Automatic Minimum Size of Flex Items: a row item whose min-width is not
    // given and that does not clip its content is at least as wide as its min-content width, or
    // its specified width when that is smaller.
    if (row) {
        for (Item& item : items) {
            if (item.is_text) continue;
            const auto& d = item.element->GetComputedValues().d;
            if (d.overflow_x != Overflow::Visible || d.overflow_y != Overflow::Visible) continue;
            if (item.element->GetLocalProperty(PropertyId::MinWidth)) continue;
            float automatic = MinContentWidth(item.element);
            if (item.s.width >= 0) automatic = std::min(automatic, item.s.width);
            item.s.min_width = std::max(item.s.min_width, std::min(automatic, item.s.max_width));
        }
    }

    // CSS Flexbox 9.7 Resolving Flexible Lengths: share the free space by the grow or the shrink
    // factors, freeze the items that their min or max size stops, and share again.
    // Items start at their hypothetical main size: the base size within their min and max sizes.
    auto clamp = [&](const Item& item, float size) { return row ? item.s.ClampWidth(size) : item.s.ClampHeight(size); };
    float used = 0, grow_total = 0;
    for (Item& item : items) {
        item.main = item.is_text ? item.base : clamp(item, item.base);
        used += item.main + item.main_edges + item.main_margin_start + item.main_margin_end;
    }
    // An auto-height column is as tall as its items, within its own min-height and max-height.
    float line_main = main_size;
    if (line_main < 0) line_main = row ? used : ResolveBox(container, cw, indefinite).ClampHeight(used);
    const bool growing = line_main - used > 0;
    Vector<bool> frozen(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.is_text) {
            frozen[i] = true;
            continue;
        }
        const auto& d = item.element->GetComputedValues().d;
        grow_total += d.flex_grow;
        if ((growing ? d.flex_grow : d.flex_shrink) <= 0) frozen[i] = true;
    }
    for (size_t round = 0; round <= items.size(); ++round) {
        float free = line_main, weight_total = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            free -=
                (frozen[i] ? item.main : item.base) + item.main_edges + item.main_margin_start + item.main_margin_end;
            if (frozen[i]) continue;
            const auto& d = item.element->GetComputedValues().d;
            weight_total += growing ? d.flex_grow : d.flex_shrink * item.base;
        }
        if (weight_total <= 0 || (growing && grow_total <= 0)) break;
        float violation = 0;
        Vector<float> unclamped(items.size(), 0);
        for (size_t i = 0; i < items.size(); ++i) {
            if (frozen[i]) continue;
            Item& item = items[i];
            const auto& d = item.element->GetComputedValues().d;
            const float weight = growing ? d.flex_grow : d.flex_shrink * item.base;
            unclamped[i] = item.base + free * weight / weight_total;
            item.main = clamp(item, unclamped[i]);
            violation += item.main - unclamped[i];
        }
        if (std::abs(violation) < 0.001f) break;
        for (size_t i = 0; i < items.size(); ++i) {
            if (frozen[i]) continue;
            const float difference = items[i].main - unclamped[i];
            if ((violation > 0 && difference > 0) || (violation < 0 && difference < 0)) frozen[i] = true;
        }
    }
    used = 0;
    for (const Item& item : items) used += item.main + item.main_edges + item.main_margin_start + item.main_margin_end;
    const float free = line_main - used;

    // Lay out with the final main sizes and find the line's cross size.
    float line_cross = 0;
    for (Item& item : items) {
        if (item.is_text) {
            item.cross = row ? LayoutItem(container, item, item.main, indefinite, frame)
                             : TextWidth(container, item.element, cw, frame);
        } else if (row) {
            item.cross = LayoutItem(container, item, item.main, item.s.height, frame);
            if (item.s.height >= 0) item.cross = item.s.height;
            item.cross = item.s.ClampHeight(item.cross);
        } else {
            float width = item.s.width;
            const float room = std::max(0.0f, cw - item.cross_edges - item.cross_margin_start - item.cross_margin_end);
            if (width < 0)
                width = item.s.ClampWidth(
                    align_of(item) == AlignItems::Stretch ? room : std::min(room, MaxContentWidth(item.element, room)));
            item.cross = width;
        }
        line_cross =
            std::max(line_cross, item.cross + item.cross_edges + item.cross_margin_start + item.cross_margin_end);
    }
    const float container_cross = row ? ch : cw;
    if (container_cross >= 0) line_cross = container_cross;

    // Main-axis placement: auto margins take the free space first, else justify-content.
    int auto_margins = 0;
    for (const Item& item : items) auto_margins += int(item.auto_main_start) + int(item.auto_main_end);
    float position = 0, gap = 0;
    if (free > 0 && auto_margins > 0) {
        const float each = free / float(auto_margins);
        for (Item& item : items) {
            if (item.auto_main_start) item.main_margin_start = each;
            if (item.auto_main_end) item.main_margin_end = each;
        }
    } else if (!items.empty()) {
        JustifyContent justify = cd.justify_content;
        if (reverse) {
            if (justify == JustifyContent::FlexStart)
                justify = JustifyContent::FlexEnd;
            else if (justify == JustifyContent::FlexEnd)
                justify = JustifyContent::FlexStart;
        }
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
                if (items.size() > 1 && free > 0)
                    gap = free / float(items.size() - 1);
                else if (free < 0)
                    position = 0;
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

    for (Item& item : items) {
        position += item.main_margin_start;
        const float outer_cross_edges = item.cross_edges + item.cross_margin_start + item.cross_margin_end;
        const AlignItems align = align_of(item);
        // Stretch an item with an auto cross size to the line.
        const bool cross_auto = item.is_text ? false : (row ? item.s.height < 0 : item.s.width < 0);
        if (align == AlignItems::Stretch && cross_auto)
            item.cross = row ? item.s.ClampHeight(line_cross - outer_cross_edges)
                             : item.s.ClampWidth(line_cross - outer_cross_edges);
        float cross_free = line_cross - item.cross - outer_cross_edges;
        float cross_position = item.cross_margin_start;
        if (item.auto_cross_start || item.auto_cross_end) {
            if (cross_free > 0) {
                const int n = int(item.auto_cross_start) + int(item.auto_cross_end);
                if (item.auto_cross_start) cross_position += cross_free / float(n);
            }
        } else if (align == AlignItems::FlexEnd) {
            cross_position += cross_free;
        } else if (align == AlignItems::Center) {
            cross_position += cross_free / 2;
        }

        const float width = row ? item.main : item.cross;
        const float height = row ? item.cross : item.main;
        const Vector2f place = row ? Vector2f(position, cross_position) : Vector2f(cross_position, position);
        if (item.is_text) {
            FloatContext floats;
            Frame inner{&floats, {0, 0}, frame.absolutes};
            float text_extent = 0;
            LayoutInlineRun(container, {item.element}, width, place, inner, text_extent);
        } else {
            LayoutItem(container, item, width, height, frame);
            SetBox(item.element, item.s, width, height);
            BoxSizes& s = item.s;
            SetOffset(item.element, container, content_offset + place + Vector2f(row ? 0 : 0, 0));
            // place is the margin-box start on the main axis plus the start margin already added.
            (void)s;
            ResolveRelative(item.element, cw, ch);
        }
        position += (row ? width : height) + item.main_edges + item.main_margin_end + gap;
    }
    extent = std::max(extent, row ? used : line_cross);
    return row ? line_cross : line_main;
}

}  // namespace Rml::Layout
