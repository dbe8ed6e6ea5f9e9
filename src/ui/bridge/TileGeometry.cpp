/*
 * Adapts the program's own tile types to the document engine's tile arithmetic and back, so
 * decorator code can reach that arithmetic through plain structs. The two engine functions do the
 * real work and the wrappers only convert fields. Two small helpers add rounding and alpha
 * scaling.
 */
#include "ui/bridge/TileGeometry.h"

#include <RmlUi/Core/TileGeometry.h>
#include <cmath>

// The arithmetic is the document engine's, which draws its own image decorator with it.
namespace
{
Rml::Vector2f ToRml(TileVec2 v)
{
    return {v.x, v.y};
}

TileVec2 ToTile(Rml::Vector2f v)
{
    return {v.x, v.y};
}

// Only Length maps to a length; every other type value is taken as a percentage.
Rml::Style::LengthPercentage ToRml(TileAlign align)
{
    return {align.type == TileAlignType::Length ? Rml::Style::LengthPercentage::Length
                                                : Rml::Style::LengthPercentage::Percentage,
            align.value};
}
} // namespace

float RoundHalfAway(float value) noexcept
{
    return std::round(value);
}

TileExtent ComputeTileExtent(TileVec2 dims, TileVec2 position, TileVec2 size) noexcept
{
    const Rml::TileExtent e = Rml::ComputeTileExtent(ToRml(dims), ToRml(position), ToRml(size));
    return {.size = ToTile(e.size), .t0 = ToTile(e.t0), .t1 = ToTile(e.t1)};
}

std::optional<TileQuad> ComputeTileQuad(TileVec2 origin, TileVec2 surface, TileVec2 tile, TileVec2 t0,
                                        TileVec2 t1, int orientation, int fitMode, TileAlign alignX,
                                        TileAlign alignY) noexcept
{
    // Index 0 holds the horizontal alignment and index 1 the vertical, the order the engine's
    // function reads.
    const Rml::Style::LengthPercentage align[2] = {ToRml(alignX), ToRml(alignY)};
    const auto q = Rml::ComputeTileQuad(ToRml(origin), ToRml(surface), ToRml(tile), ToRml(t0), ToRml(t1),
                                        orientation, fitMode, align);
    // Empty when the engine finds no quad, such as for a surface without area.
    if (!q)
        return std::nullopt;
    return TileQuad{.position = ToTile(q->position),
                    .size = ToTile(q->size),
                    .texTopLeft = ToTile(q->tex_top_left),
                    .texBottomRight = ToTile(q->tex_bottom_right)};
}

uint8_t TileAlpha(uint8_t alpha, float opacity) noexcept
{
    const float v = static_cast<float>(alpha) * opacity;
    // Negative, zero and NaN products all end here as 0. For example alpha 200 at opacity 0.5
    // gives 100, and at opacity 1.5 gives 300, clamped to 255.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(v);
}
