#pragma once
// Shared pieces of the layout modules: resolved box edges, float bookkeeping, and entry points.

#include <limits>

#include "RmlUi/Core/Element.h"

namespace Rml::Layout {

constexpr float indefinite = -1.0f;
constexpr float unbounded = 100000.0f;
// Slack for widths that add up to the room exactly but for rounding.
constexpr float fit_slack = 0.01f;

struct Edges {
    float top = 0, right = 0, bottom = 0, left = 0;
};

// An element's box properties resolved against its containing block.
struct BoxSizes {
    Edges margin, border, padding;
    bool margin_auto[4] = {false, false, false, false};  // top, right, bottom, left
    float width = indefinite, height = indefinite;       // content box, or indefinite for auto
    float min_width = 0, max_width = unbounded, min_height = 0, max_height = unbounded;

    float HorizontalEdges() const { return border.left + border.right + padding.left + padding.right; }
    float VerticalEdges() const { return border.top + border.bottom + padding.top + padding.bottom; }
    float ClampWidth(float w) const { return std::max(0.0f, std::max(min_width, std::min(max_width, w))); }
    float ClampHeight(float h) const { return std::max(0.0f, std::max(min_height, std::min(max_height, h))); }
};

// Auto margins resolve to 0 (margin_auto says which are auto).
BoxSizes ResolveBox(Element* element, float containing_width, float containing_height);
// Writes the box with the given content size.
void SetBox(Element* element, const BoxSizes& sizes, float content_width, float content_height);
// Places the element's border box at offset from offset_parent's border box.
void SetOffset(Element* element, Element* offset_parent, Vector2f offset);

// Floats of one block formatting context, in that context's content coordinates.
class FloatContext {
public:
    struct Rect {
        float left, top, right, bottom;
        bool is_left;
    };
    // Floats come in placement order, so their tops never decrease.
    void Add(const Rect& rect);
    // Narrows [left, right] to the room beside floats that overlap the band [top, top + height).
    void Available(float top, float height, float& left, float& right) const;
    bool Empty() const { return all.empty(); }
    // The nearest float bottom below top (infinity when none).
    float NextBottom(float top) const;
    float Clear(Style::Clear clear, float y) const;
    float Bottom() const { return std::max(left_bottom, right_bottom); }
    // The top of the last float: no later float goes above it.
    float Floor() const { return floor; }

private:
    const Vector<Rect>& Relevant(float top) const { return top >= floor ? reaching : all; }

    Vector<Rect> all;
    // The floats that reach below the floor: the only ones a band at or below it can meet, which
    // keeps placing many floats near-linear.
    Vector<Rect> reaching;
    float floor = -std::numeric_limits<float>::infinity();
    float left_bottom = 0, right_bottom = 0;
};

// An absolutely positioned box waiting for its containing block.
struct PendingAbsolute {
    Element* element;
    Element* static_parent;    // the element in whose content it was met
    Vector2f static_position;  // in static_parent's content box
};

struct Frame {
    FloatContext* floats;
    Vector2f origin;  // this element's content origin in the float context's coordinates
    Vector<PendingAbsolute>* absolutes;
};

// Content-box widths of an element's content: with a line break at every opportunity
// (min-content) and only where forced (max-content).
struct IntrinsicWidths {
    float min = 0, max = 0;
};

// The element's content widths, computed once per layout.
IntrinsicWidths ContentWidths(Element* element);
// The margin-box widths the element adds to its container's intrinsic widths: percentages of the
// container's width count as auto (widths) or 0 (margins, padding), as the container's width is
// what is being found.
IntrinsicWidths OuterWidths(Element* element);
// CSS 2.1 10.3.5: shrink-to-fit content width min(max(min-content, available), max-content).
float ShrinkToFit(Element* element, float available);

// Lays out the element's content in a content box of the given width (height may be indefinite);
// returns the auto content height.
float LayoutContent(Element* element, float content_width, float content_height, const Frame& frame);
// The content as a block formatting root; positioned absolute children are resolved inside. A root
// laid out again at the size of its last layout in the same pass keeps that layout.
float LayoutRoot(Element* element, float content_width, float content_height, Vector<PendingAbsolute>* absolutes);
// The auto content height of the root at the given content width, for sizing only: what the layout
// places is left for a layout that follows at the final size.
float MeasureRoot(Element* element, float content_width);

// Lays out a float met at y in the container's content box and records it in the frame's floats.
void PlaceFloat(Element* container, Element* child, float cw, float ch, float y, const Frame& frame);
// A float's margin-box width in a containing block of the given width.
float FloatOuterWidth(Element* child, float cw);

float LayoutBlockContent(Element* element, float content_width, float content_height, const Frame& frame);
IntrinsicWidths BlockContentWidths(Element* element);
float LayoutFlexContent(Element* element, float content_width, float content_height, const Frame& frame);
IntrinsicWidths FlexContentWidths(Element* element);

// Inline formatting of a run of inline-level children of the container, starting at y in its
// content box; returns the y after the last line box.
float LayoutInlineRun(Element* container, const Vector<Element*>& items, float content_width, Vector2f start,
                      const Frame& frame);
// The run's intrinsic widths; leading_floats is the width of floats beside its first line.
IntrinsicWidths InlineRunWidths(const Vector<Element*>& items, float leading_floats);

bool IsBlockLevel(Element* element);
bool IsPositionedOut(Element* element);  // absolute or fixed
void MarkOutOfLayout(Element* element);
bool EstablishesRoot(Element* element);
// Relative shift of a position: relative element against its containing block.
void ResolveRelative(Element* element, float containing_width, float containing_height);
// Lays out pending absolute boxes whose containing block is the element.
void LayoutAbsolutes(Element* containing_block, Vector<PendingAbsolute>& absolutes);
// Lays out one of them.
void PlaceAbsolute(Element* containing_block, const PendingAbsolute& pending);

}  // namespace Rml::Layout
