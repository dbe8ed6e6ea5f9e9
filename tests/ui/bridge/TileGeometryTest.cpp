/*
 * Checks the tile geometry functions against tables of worked cases. ComputeTileExtent turns a
 * texture's pixel dimensions plus a position and size into a tile size and texture coordinates.
 * ComputeTileQuad places such a tile on a surface by fit mode, alignment and orientation; it
 * returns the on-screen rectangle with its texture corners, or nothing for a surface without area.
 * TileAlpha and RoundHalfAway are checked on their own.
 */
#include "ui/bridge/TileGeometry.h"

#include <gtest/gtest.h>

namespace
{

// Percentage alignments: 0 puts the tile at the left or top edge and 50 centres it. Both axes use
// the same values.
constexpr TileAlign kLeft{TileAlignType::Percentage, 0.0f};
constexpr TileAlign kCentre{TileAlignType::Percentage, 50.0f};

// Compares both components with an absolute tolerance of 1e-5 and tags any failure with the row's
// reason.
void ExpectVec(TileVec2 got, TileVec2 want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
}

TEST(TileGeometry, Extent)
{
    struct Row
    {
        TileVec2 dims, position, size;
        TileVec2 wantSize, wantT0, wantT1;
        const char* why;
    };
    // Texture coordinates are position and position plus size, each divided by dims. For example,
    // 128x32 with position 32,8 and size 32,16 gives t0 = (0.25, 0.25) and t1 = (64/128, 24/32) =
    // (0.5, 0.75). A zero size takes the whole texture. A width of -64 from x 64 swaps the ends,
    // giving t0.x 0.5, t1.x 0 and size 64. A zero dimension gives all zeros.
    const Row rows[] = {
        {.dims = {128, 32},
         .position = {0, 0},
         .size = {0, 0},
         .wantSize = {128, 32},
         .wantT0 = {0, 0},
         .wantT1 = {1, 1},
         .why = "all zero: the whole texture"},
        {.dims = {128, 32},
         .position = {64, 0},
         .size = {-64, 32},
         .wantSize = {64, 32},
         .wantT0 = {0.5f, 0},
         .wantT1 = {0, 1},
         .why = "negative width mirrors x"},
        {.dims = {128, 32},
         .position = {32, 8},
         .size = {32, 16},
         .wantSize = {32, 16},
         .wantT0 = {0.25f, 0.25f},
         .wantT1 = {0.5f, 0.75f},
         .why = "a sub-rectangle"},
        {.dims = {0, 32},
         .position = {0, 0},
         .size = {0, 0},
         .wantSize = {0, 0},
         .wantT0 = {0, 0},
         .wantT1 = {0, 0},
         .why = "a texture without width"},
        {.dims = {16, 0},
         .position = {1, 1},
         .size = {2, 2},
         .wantSize = {0, 0},
         .wantT0 = {0, 0},
         .wantT1 = {0, 0},
         .why = "a texture without height"},
    };
    for (const Row& r : rows)
    {
        const TileExtent e = ComputeTileExtent(r.dims, r.position, r.size);
        ExpectVec(e.size, r.wantSize, r.why);
        ExpectVec(e.t0, r.wantT0, r.why);
        ExpectVec(e.t1, r.wantT1, r.why);
    }
}

TEST(TileGeometry, FitAlignAndOrientation)
{
    struct Row
    {
        TileVec2 surface, tile;
        int orientation, fit;
        TileAlign ax, ay;
        TileVec2 pos, size, texA, texB;
        const char* why;
    };
    // Worked cases. Contain takes the smaller scale, min(100/50, 60/50) = 1.2, so the tile is
    // 60x60, centred at x = (100-60)/2 = 20. Cover takes the larger scale, 2, giving 100x100; the
    // part past 60 is cut off together with its texture, leaving v up to 0.6. A 40x40 tile with
    // scale-none on a 30x30 surface is clipped to 30, which is u and v 0.75. Orientation 1 swaps
    // the x texture ends, 2 swaps the y ends and 3 swaps both.
    const Row rows[] = {
        {.surface = {100, 50},
         .tile = {7, 9},
         .orientation = 0,
         .fit = kTileFitFill,
         .ax = kCentre,
         .ay = kCentre,
         .pos = {0, 0},
         .size = {100, 50},
         .texA = {0, 0},
         .texB = {1, 1},
         .why = "fill covers the surface whatever the tile and alignment"},
        {.surface = {100, 60},
         .tile = {50, 50},
         .orientation = 0,
         .fit = kTileFitContain,
         .ax = kCentre,
         .ay = kCentre,
         .pos = {20, 0},
         .size = {60, 60},
         .texA = {0, 0},
         .texB = {1, 1},
         .why = "contain, centred: k = 1.2"},
        {.surface = {100, 60},
         .tile = {50, 50},
         .orientation = 0,
         .fit = kTileFitCover,
         .ax = kLeft,
         .ay = kLeft,
         .pos = {0, 0},
         .size = {100, 60},
         .texA = {0, 0},
         .texB = {1, 0.6f},
         .why = "cover: k = 2, the overflow at the bottom is cut with its texture"},
        {.surface = {30, 30},
         .tile = {40, 40},
         .orientation = 0,
         .fit = kTileFitScaleNone,
         .ax = kLeft,
         .ay = kLeft,
         .pos = {0, 0},
         .size = {30, 30},
         .texA = {0, 0},
         .texB = {0.75f, 0.75f},
         .why = "scale-none larger than the surface, left and top"},
        {.surface = {100, 100},
         .tile = {40, 20},
         .orientation = 0,
         .fit = kTileFitScaleDown,
         .ax = kCentre,
         .ay = kCentre,
         .pos = {30, 40},
         .size = {40, 20},
         .texA = {0, 0},
         .texB = {1, 1},
         .why = "scale-down keeps a smaller tile's size"},
        {.surface = {100, 100},
         .tile = {200, 100},
         .orientation = 0,
         .fit = kTileFitScaleDown,
         .ax = kLeft,
         .ay = kLeft,
         .pos = {0, 0},
         .size = {100, 50},
         .texA = {0, 0},
         .texB = {1, 1},
         .why = "scale-down shrinks a larger tile keeping its aspect"},
        {.surface = {64, 64},
         .tile = {64, 64},
         .orientation = 1,
         .fit = kTileFitFill,
         .ax = kLeft,
         .ay = kLeft,
         .pos = {0, 0},
         .size = {64, 64},
         .texA = {1, 0},
         .texB = {0, 1},
         .why = "flip-horizontal"},
        {.surface = {64, 64},
         .tile = {64, 64},
         .orientation = 2,
         .fit = kTileFitFill,
         .ax = kLeft,
         .ay = kLeft,
         .pos = {0, 0},
         .size = {64, 64},
         .texA = {0, 1},
         .texB = {1, 0},
         .why = "flip-vertical"},
        {.surface = {64, 64},
         .tile = {64, 64},
         .orientation = 3,
         .fit = kTileFitFill,
         .ax = kLeft,
         .ay = kLeft,
         .pos = {0, 0},
         .size = {64, 64},
         .texA = {1, 1},
         .texB = {0, 0},
         .why = "rotate-180"},
        {.surface = {100, 100},
         .tile = {20, 20},
         .orientation = 0,
         .fit = kTileFitScaleNone,
         .ax = {TileAlignType::Length, 2.5f},
         .ay = {TileAlignType::Length, -2.5f},
         .pos = {3, 0},
         .size = {20, 17},
         .texA = {0, 0.15f},
         .texB = {1, 1},
         .why = "pixel offsets 2.5 / -2.5 round away from zero; the negative one clips"},
        {.surface = {100, 100},
         .tile = {20, 20},
         .orientation = 0,
         .fit = kTileFitScaleNone,
         .ax = {TileAlignType::Percentage, 100.0f},
         .ay = {TileAlignType::Percentage, 100.0f},
         .pos = {80, 80},
         .size = {20, 20},
         .texA = {0, 0},
         .texB = {1, 1},
         .why = "right and bottom"},
        {.surface = {100, 100},
         .tile = {20, 20},
         .orientation = 0,
         .fit = 9,
         .ax = kCentre,
         .ay = kCentre,
         .pos = {0, 0},
         .size = {0, 0},
         .texA = {0, 0},
         .texB = {1, 1},
         .why = "an unknown fit mode"},
    };
    for (const Row& r : rows)
    {
        // Every row uses origin 0,0 and the full texture span, so each expectation depends only on
        // that row's own values.
        const auto q =
            ComputeTileQuad({0, 0}, r.surface, r.tile, {0, 0}, {1, 1}, r.orientation, r.fit, r.ax, r.ay);
        ASSERT_TRUE(q.has_value()) << r.why;
        ExpectVec(q->position, r.pos, r.why);
        ExpectVec(q->size, r.size, r.why);
        ExpectVec(q->texTopLeft, r.texA, r.why);
        ExpectVec(q->texBottomRight, r.texB, r.why);
    }
}

// Both corners are rounded separately: the left edge 10.5 goes to 11 and the right edge 37.5 to
// 38, so the width stays 27 even though the origin moved by half a pixel.
TEST(TileGeometry, OriginSnapsToThePixelGrid)
{
    const auto q =
        ComputeTileQuad({10.5f, 20.4f}, {27, 27}, {27, 27}, {0, 0}, {1, 1}, 0, kTileFitFill, kLeft, kLeft);
    ASSERT_TRUE(q);
    ExpectVec(q->position, {11, 20}, "origin");
    ExpectVec(q->size, {27, 27}, "size: round(37.5) - 11 and round(47.4) - 20");
}

TEST(TileGeometry, SurfaceWithoutAreaGivesNoQuad)
{
    // A zero or negative width or height gives an empty optional, whatever the tile.
    for (TileVec2 s : {TileVec2{0, 10}, TileVec2{10, 0}, TileVec2{-1, 10}, TileVec2{10, -3}})
        EXPECT_FALSE(
            ComputeTileQuad({0, 0}, s, {5, 5}, {0, 0}, {1, 1}, 0, kTileFitFill, kLeft, kLeft).has_value());
}

TEST(TileGeometry, TextureSpanIsTheTilesRectangle)
{
    // A tile showing u 0.25..0.75 (mirrored: t1 < t0 on x), flipped horizontally, fills the surface.
    const auto q = ComputeTileQuad({0, 0}, {10, 10}, {10, 10}, {0.75f, 0.0f}, {0.25f, 1.0f}, 1, kTileFitFill,
                                   kLeft, kLeft);
    ASSERT_TRUE(q);
    // The two mirrorings cancel out: the horizontal flip swaps the reversed x ends back, so the
    // quad reads u from 0.25 to 0.75.
    ExpectVec(q->texTopLeft, {0.25f, 0}, "A");
    ExpectVec(q->texBottomRight, {0.75f, 1}, "B");
}

TEST(TileGeometry, Alpha)
{
    // The alpha is scaled by the factor: 200 * 0.5 = 100, while 3 * 0.5 = 1.5 comes out as 1, so
    // halves are not rounded up. A factor of 2 is limited to 255 and a factor of 0 gives 0.
    EXPECT_EQ(TileAlpha(200, 0.5f), 100);
    EXPECT_EQ(TileAlpha(255, 1.0f), 255);
    EXPECT_EQ(TileAlpha(3, 0.5f), 1);
    EXPECT_EQ(TileAlpha(255, 0.0f), 0);
    EXPECT_EQ(TileAlpha(255, 2.0f), 255);
}

TEST(TileGeometry, RoundHalfAwayFromZero)
{
    // Halves move away from zero for both signs, so 2.5 gives 3 and -2.5 gives -3, while 2.49
    // stays 2.
    EXPECT_EQ(RoundHalfAway(2.5f), 3.0f);
    EXPECT_EQ(RoundHalfAway(-2.5f), -3.0f);
    EXPECT_EQ(RoundHalfAway(2.49f), 2.0f);
}

} // namespace
