#pragma once
// Helpers that write quads into vertex and index arrays.

#include "RmlUi/Core/Types.h"
#include "RmlUi/Core/Vertex.h"

namespace Rml {

class GeometryUtilities {
public:
    // Writes four vertices (top-left, top-right, bottom-right, bottom-left) and six indices
    // (0, 3, 1) and (1, 3, 2), each index plus index_offset. Texture coordinates span (0,0)-(1,1).
    static void GenerateQuad(Vertex* vertices, int* indices, Vector2f origin, Vector2f dimensions, Colourb colour,
                             int index_offset = 0);
    // As above, with explicit top-left and bottom-right texture coordinates.
    static void GenerateQuad(Vertex* vertices, int* indices, Vector2f origin, Vector2f dimensions, Colourb colour,
                             Vector2f top_left_texcoord, Vector2f bottom_right_texcoord, int index_offset = 0);
};

}  // namespace Rml
