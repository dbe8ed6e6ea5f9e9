/*
 * Writes one axis-aligned rectangle as four vertices and two triangles into buffers the caller
 * provides, which need room for four vertices and six indices.
 */
#include "RmlUi/Core/GeometryUtilities.h"

namespace Rml {

void GeometryUtilities::GenerateQuad(Vertex* vertices, int* indices, Vector2f origin, Vector2f dimensions,
                                     Colourb colour, int index_offset) {
    // Without texture coordinates, the quad maps the whole texture, from (0,0) to (1,1).
    GenerateQuad(vertices, indices, origin, dimensions, colour, Vector2f(0, 0), Vector2f(1, 1), index_offset);
}

void GeometryUtilities::GenerateQuad(Vertex* vertices, int* indices, Vector2f origin, Vector2f dimensions,
                                     Colourb colour, Vector2f top_left_texcoord, Vector2f bottom_right_texcoord,
                                     int index_offset) {
    const Vector2f far = origin + dimensions;
    vertices[0] = {origin, colour, top_left_texcoord};
    vertices[1] = {{far.x, origin.y}, colour, {bottom_right_texcoord.x, top_left_texcoord.y}};
    vertices[2] = {far, colour, bottom_right_texcoord};
    vertices[3] = {{origin.x, far.y}, colour, {top_left_texcoord.x, bottom_right_texcoord.y}};

    // index_offset is the number of vertices already in front of these in the vertex buffer. For
    // example, an offset of 4 gives 4,7,5,5,7,6. The triangles 0-3-1 and 1-3-2 share the diagonal
    // 1-3.
    indices[0] = index_offset + 0;
    indices[1] = index_offset + 3;
    indices[2] = index_offset + 1;
    indices[3] = index_offset + 1;
    indices[4] = index_offset + 3;
    indices[5] = index_offset + 2;
}

}  // namespace Rml
