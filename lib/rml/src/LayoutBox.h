#pragma once
// Shared pieces of the layout modules: resolved box edges, float bookkeeping, and entry points.

#include "RmlUi/Core/Element.h"

namespace Rml::Layout {

constexpr float indefinite = -1.0f;
constexpr float unbounded = 100000.0f;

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

BoxSizes ResolveBox(Element* element, float containing_width, float containing_height);
// Writes the box with the given content size.
void SetBox(Element* element, const BoxSizes& sizes, float content_width, float content_height);
// Places the element's border box at offset from offset_parent's border box.
void SetOffset(Element* element, Element* offset_parent, Vector2f offset);

// Floats of one block formatting context, in that context's content coordinates.
struct FloatContext {
    struct Rect {
        float left, top, right, bottom;
        bool is_left;
    };
    Vector<Rect> floats;
    // Narrows [left, right] to the room beside floats that overlap the band [top, top + height).
    void Available(float top, float height, float& left, float& right) const;
    float Clear(Style::Clear clear, float y) const;
    float Bottom() const;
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

// Lays out the element's content in a content box of the given width (height may be indefinite);
// returns the auto content height. extent receives the widest in-flow content (for shrink-to-fit).
float LayoutContent(Element* element, float content_width, float content_height, const Frame& frame, float& extent);
// The element's max-content content width.
float MaxContentWidth(Element* element, float available);
// The element's min-content content width: its content laid out in no room at all.
float MinContentWidth(Element* element);
// The content as a block formatting root; positioned absolute children are resolved inside.
float LayoutRoot(Element* element, float content_width, float content_height, Vector<PendingAbsolute>* absolutes,
                 float& extent);

// Lays out a float met at y in the container's content box and records it in the frame's floats.
void PlaceFloat(Element* container, Element* child, float cw, float ch, float y, const Frame& frame, float& extent);
// A float's margin-box width in a containing block of the given width.
float FloatOuterWidth(Element* child, float cw);

float LayoutBlockContent(Element* element, float content_width, float content_height, const Frame& frame,
                         float& extent);
float LayoutFlexContent(Element* element, float content_width, float content_height, const Frame& frame, float& extent);

// Inline formatting of a run of inline-level children of the container, starting at y in its
// content box; returns the y after the last line box.
float LayoutInlineRun(Element* container, const Vector<Element*>& items, float content_width, Vector2f start,
                      const Frame& frame, float& extent);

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
