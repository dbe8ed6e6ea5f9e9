#pragma once
// The arithmetic of an image tile, as the image decorators draw it: a rectangle of a texture,
// oriented, fitted and aligned inside a surface, turned into one textured quad.

#include <optional>

#include "RmlUi/Core/ComputedValues.h"
#include "RmlUi/Core/Vector2.h"

namespace Rml {

// Orientations and fit modes by the index of their keywords.
enum TileOrientationIndex : int { TILE_ORIENTATION_NONE, TILE_FLIP_HORIZONTAL, TILE_FLIP_VERTICAL, TILE_ROTATE_180 };
enum TileFitIndex : int { TILE_FIT_FILL, TILE_FIT_CONTAIN, TILE_FIT_COVER, TILE_FIT_SCALE_NONE, TILE_FIT_SCALE_DOWN };

// A texture rectangle in pixels as its absolute size and its normalised corners t0, t1.
struct TileExtent {
    Vector2f size;
    Vector2f t0;
    Vector2f t1;
};

// Position and size all zero mean the whole texture; a negative size mirrors that axis. A texture
// of zero width or height gives an all-zero extent.
TileExtent ComputeTileExtent(Vector2f texture_dimensions, Vector2f position, Vector2f size);

struct TileQuad {
    Vector2f position;  // top-left corner, on the pixel grid
    Vector2f size;
    Vector2f tex_top_left;
    Vector2f tex_bottom_right;
};

// The quad of a tile of natural size `tile` with texture corners t0, t1, fitted into `surface` at
// `origin`; what hangs over the surface is cut away with its part of the texture. An orientation
// out of range counts as none; an unknown fit mode gives an empty quad. Nothing for a surface
// without area.
std::optional<TileQuad> ComputeTileQuad(Vector2f origin, Vector2f surface, Vector2f tile, Vector2f t0, Vector2f t1,
                                        int orientation, int fit, const Style::LengthPercentage (&align)[2]);

}  // namespace Rml
