#pragma once
// One vertex of the geometry handed to the render interface (20 bytes).

#include "RmlUi/Core/Types.h"

namespace Rml {

struct Vertex {
    Vector2f position;
    Colourb colour;
    Vector2f tex_coord;
};

static_assert(sizeof(Vertex) == 20, "Vertex layout is position, colour, tex_coord");

}  // namespace Rml
