/*
 * Computes the quad for drawing an image tile. ComputeTileExtent turns a pixel sub-rectangle of
 * the image into texture coordinates and an unsigned size. ComputeTileQuad fits that tile to a
 * surface, aligns it, cuts away any overhang together with the matching texture range, and rounds
 * the edges to whole pixels. Orientation swaps texture corners; the geometry does not move.
 */
#include "RmlUi/Core/TileGeometry.h"

#include <algorithm>
#include <cmath>

namespace Rml {

namespace {

// Texture corners (top-left, bottom-right) as fractions of the image rectangle, per orientation.
constexpr float kOrientationCorners[4][4] = {
    {0, 0, 1, 1},  // none
    {1, 0, 0, 1},  // flip-horizontal
    {0, 1, 1, 0},  // flip-vertical
    {1, 1, 0, 0},  // rotate-180
};

}  // namespace

TileExtent ComputeTileExtent(Vector2f dims, Vector2f position, Vector2f size) {
    TileExtent extent;
    // Zero image dimensions give the default extent and avoid dividing by zero.
    if (dims.x == 0 || dims.y == 0) return extent;
    // A zero size at the origin selects the whole image: dims 64x32 give t0 (0,0), t1 (1,1) and
    // size 64x32, while position (16,0) with size 32x32 gives t0 (0.25,0) and t1 (0.75,1).
    const bool whole = size == Vector2f(0, 0) && position == Vector2f(0, 0);
    const Vector2f rect_size = whole ? dims : size;
    extent.t0 = position / dims;
    extent.t1 = extent.t0 + rect_size / dims;
    // A negative rect size runs the texture coordinates backwards (t1 below t0) but still gives a
    // positive quad size.
    extent.size = Vector2f(std::fabs(rect_size.x), std::fabs(rect_size.y));
    return extent;
}

std::optional<TileQuad> ComputeTileQuad(Vector2f origin, Vector2f surface, Vector2f tile, Vector2f t0, Vector2f t1,
                                        int orientation, int fit, const Style::LengthPercentage (&align)[2]) {
    if (surface.x <= 0 || surface.y <= 0) return std::nullopt;

    // An orientation outside 0 to 3 is treated as none.
    const float* corners = kOrientationCorners[orientation >= 0 && orientation < 4 ? orientation : 0];
    Vector2f a = t0 + Vector2f(corners[0], corners[1]) * (t1 - t0);
    Vector2f b = t0 + Vector2f(corners[2], corners[3]) * (t1 - t0);

    Vector2f size(0, 0);
    Vector2f offset(0, 0);
    bool place = true;
    const float kx = surface.x / tile.x, ky = surface.y / tile.y;
    switch (fit) {
        // Fill stretches the tile over the whole surface, so it skips both alignment and clipping.
        case TILE_FIT_FILL:
            size = surface;
            place = false;
            break;
        case TILE_FIT_CONTAIN:
            size = tile * std::min(kx, ky);
            break;
        case TILE_FIT_COVER:
            size = tile * std::max(kx, ky);
            break;
        case TILE_FIT_SCALE_NONE:
            size = tile;
            break;
        // Scale-down shrinks only a tile that is too big: a 200x100 tile on a 100x100 surface
        // gives k 0.5 and size 100x50, while a smaller tile keeps its own size.
        case TILE_FIT_SCALE_DOWN: {
            const float k = std::min(kx, ky);
            size = k < 1.f ? tile * k : tile;
            break;
        }
        default:
            place = false;
            break;
    }

    if (place) {
        for (int axis = 0; axis < 2; ++axis) {
            // A length is used as the offset directly. A percentage places that point of the tile
            // on the same point of the surface: surface 100, size 50 and 50% give 25.
            offset[axis] = align[axis].type == Style::LengthPercentage::Length
                               ? align[axis].value
                               : (surface[axis] - size[axis]) * align[axis].value * 0.01f;
            offset[axis] = std::round(offset[axis]);
        }
        // Cut away what hangs over the surface, with the matching part of the texture.
        for (int axis = 0; axis < 2; ++axis) {
            // Example: cover puts a 200x100 tile on a 100x100 surface, and 50% gives offset -50.
            // Then lead 50 and trail 50, the size becomes 100 at offset 0, and the texture range
            // shrinks to its middle half.
            const float lead = std::max(0.f, -offset[axis]);
            const float trail = std::max(0.f, offset[axis] + size[axis] - surface[axis]);
            if (lead > 0 || trail > 0) {
                const float full = size[axis];
                const float d = b[axis] - a[axis];
                size[axis] = full - (lead + trail);
                offset[axis] += lead;
                a[axis] += lead / full * d;
                b[axis] -= trail / full * d;
            }
        }
    }

    // The start and the far edge are rounded apart, and the size follows from them.
    const Vector2f start = origin + offset;
    TileQuad quad;
    // Start 10.4 and end 20.6 give position 10 and size 11, where rounding the size on its own
    // would give 10.
    quad.position = Vector2f(std::round(start.x), std::round(start.y));
    const Vector2f end = start + size;
    quad.size = Vector2f(std::round(end.x), std::round(end.y)) - quad.position;
    quad.tex_top_left = a;
    quad.tex_bottom_right = b;
    return quad;
}

}  // namespace Rml
