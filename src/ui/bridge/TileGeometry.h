#pragma once

// The arithmetic of one image tile: which part of its texture it shows and where its quad lands
// inside an element, for the five fit modes, the alignments and the four orientations, as the
// document engine computes it for its own image decorator. The decorator classes feed it and turn
// its result into vertices.

#include <cstdint>
#include <optional>

struct TileVec2
{
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const TileVec2&, const TileVec2&) = default;
};

enum class TileAlignType : uint8_t
{
    Length = 0,     // pixels
    Percentage = 1, // of the free room
};

struct TileAlign
{
    TileAlignType type = TileAlignType::Length;
    float value = 0.0f;
};

// Orientation keywords by index: "none", "flip-horizontal", "flip-vertical", "rotate-180".
// Fit keywords by index: "fill", "contain", "cover", "scale-none", "scale-down".
inline constexpr int kTileFitFill = 0, kTileFitContain = 1, kTileFitCover = 2, kTileFitScaleNone = 3,
                     kTileFitScaleDown = 4;

// The tile's rectangle in texture pixels turned into normalised corners and an absolute size.
struct TileExtent
{
    TileVec2 size;
    TileVec2 t0;
    TileVec2 t1;
};

// Size and position all zero mean the whole texture; a negative size mirrors that axis. A texture
// of zero width or height gives an empty extent.
TileExtent ComputeTileExtent(TileVec2 textureDimensions, TileVec2 position, TileVec2 size) noexcept;

struct TileQuad
{
    TileVec2 position; // top-left corner, on the pixel grid
    TileVec2 size;
    TileVec2 texTopLeft;
    TileVec2 texBottomRight;
};

// The quad of a tile of natural size `tile` fitted into `surface` at `origin`; nothing for a
// surface without area.
std::optional<TileQuad> ComputeTileQuad(TileVec2 origin, TileVec2 surface, TileVec2 tile, TileVec2 t0,
                                        TileVec2 t1, int orientation, int fitMode, TileAlign alignX,
                                        TileAlign alignY) noexcept;

// Image colour alpha times opacity, truncated.
uint8_t TileAlpha(uint8_t alpha, float opacity) noexcept;

// Round half away from zero.
float RoundHalfAway(float value) noexcept;
