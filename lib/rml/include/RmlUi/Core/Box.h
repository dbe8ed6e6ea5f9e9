#pragma once
// The CSS box of an element: content size plus padding, border and margin edges.

#include "RmlUi/Core/Types.h"

namespace Rml {

class Box {
public:
    enum Area { MARGIN = 0, BORDER = 1, PADDING = 2, CONTENT = 3, NUM_AREAS = 3 };
    enum Edge { TOP = 0, RIGHT = 1, BOTTOM = 2, LEFT = 3, NUM_EDGES = 4 };

    Box() = default;
    explicit Box(Vector2f content_) : content(content_) {}

    // Offset of the area's top-left corner from the border box's top-left corner.
    Vector2f GetPosition(Area area = CONTENT) const;
    // The content size.
    Vector2f GetSize() const { return content; }
    // The size of the area: the content plus every edge from the area inward.
    Vector2f GetSize(Area area) const;

    void SetContent(Vector2f content_) { content = content_; }
    void SetEdge(Area area, Edge edge, float size) { area_edges[area][edge] = size; }
    float GetEdge(Area area, Edge edge) const { return area_edges[area][edge]; }
    // Sum of the edges from the margin inward up to and including the area.
    float GetCumulativeEdge(Area area, Edge edge) const;

    bool operator==(const Box& o) const;
    bool operator!=(const Box& o) const { return !(*this == o); }

private:
    Vector2f content;
    float area_edges[NUM_AREAS][NUM_EDGES] = {};
};

}  // namespace Rml
