/*
 * Derives positions, sizes and edge totals for a box's nested areas from its content size and
 * per-area edge widths. The loops rely on the area enum running outward to inward: margin, border,
 * padding, then content.
 */
#include "RmlUi/Core/Box.h"

namespace Rml {

Vector2f Box::GetPosition(Area area) const {
    // The border area's origin is 0, so the margin area starts at minus the left and top margins.
    if (area == MARGIN) return {-area_edges[MARGIN][LEFT], -area_edges[MARGIN][TOP]};
    Vector2f position;
    for (int i = BORDER; i < area; ++i) {
        position.x += area_edges[i][LEFT];
        position.y += area_edges[i][TOP];
    }
    return position;
}

Vector2f Box::GetSize(Area area) const {
    Vector2f size = content;
    // Both sides of each band from padding outward to the requested area are added. For CONTENT
    // the loop does not run and the bare content size is returned.
    for (int i = PADDING; i >= area; --i) {
        size.x += area_edges[i][LEFT] + area_edges[i][RIGHT];
        size.y += area_edges[i][TOP] + area_edges[i][BOTTOM];
    }
    return size;
}

float Box::GetCumulativeEdge(Area area, Edge edge) const {
    float size = 0;
    const int last = area == CONTENT ? PADDING : area;
    for (int i = MARGIN; i <= last; ++i) size += area_edges[i][edge];
    return size;
}

bool Box::operator==(const Box& o) const {
    if (content != o.content) return false;
    for (int a = 0; a < NUM_AREAS; ++a)
        for (int e = 0; e < NUM_EDGES; ++e)
            if (area_edges[a][e] != o.area_edges[a][e]) return false;
    return true;
}

}  // namespace Rml
