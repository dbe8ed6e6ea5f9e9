#include "ui/bridge/TileGeometry.h"

#include <gtest/gtest.h>

namespace
{

constexpr TileAlign kLeft{TileAlignType::Percentage, 0.0f};
constexpr TileAlign kCentre{TileAlignType::Percentage, 50.0f};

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
    const Row rows[] = {
        {{128, 32}, {0, 0}, {0, 0}, {128, 32}, {0, 0}, {1, 1}, "all zero: the whole texture"},
        {{128, 32}, {64, 0}, {-64, 32}, {64, 32}, {0.5f, 0}, {0, 1}, "negative width mirrors x"},
        {{128, 32}, {32, 8}, {32, 16}, {32, 16}, {0.25f, 0.25f}, {0.5f, 0.75f}, "a sub-rectangle"},
        {{0, 32}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, "a texture without width"},
        {{16, 0}, {1, 1}, {2, 2}, {0, 0}, {0, 0}, {0, 0}, "a texture without height"},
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
    const Row rows[] = {
        {{100, 50},
         {7, 9},
         0,
         kTileFitFill,
         kCentre,
         kCentre,
         {0, 0},
         {100, 50},
         {0, 0},
         {1, 1},
         "fill covers the surface whatever the tile and alignment"},
        {{100, 60},
         {50, 50},
         0,
         kTileFitContain,
         kCentre,
         kCentre,
         {20, 0},
         {60, 60},
         {0, 0},
         {1, 1},
         "contain, centred: k = 1.2"},
        {{100, 60},
         {50, 50},
         0,
         kTileFitCover,
         kLeft,
         kLeft,
         {0, 0},
         {100, 60},
         {0, 0},
         {1, 0.6f},
         "cover: k = 2, the overflow at the bottom is cut with its texture"},
        {{30, 30},
         {40, 40},
         0,
         kTileFitScaleNone,
         kLeft,
         kLeft,
         {0, 0},
         {30, 30},
         {0, 0},
         {0.75f, 0.75f},
         "scale-none larger than the surface, left and top"},
        {{100, 100},
         {40, 20},
         0,
         kTileFitScaleDown,
         kCentre,
         kCentre,
         {30, 40},
         {40, 20},
         {0, 0},
         {1, 1},
         "scale-down keeps a smaller tile's size"},
        {{100, 100},
         {200, 100},
         0,
         kTileFitScaleDown,
         kLeft,
         kLeft,
         {0, 0},
         {100, 50},
         {0, 0},
         {1, 1},
         "scale-down shrinks a larger tile keeping its aspect"},
        {{64, 64},
         {64, 64},
         1,
         kTileFitFill,
         kLeft,
         kLeft,
         {0, 0},
         {64, 64},
         {1, 0},
         {0, 1},
         "flip-horizontal"},
        {{64, 64},
         {64, 64},
         2,
         kTileFitFill,
         kLeft,
         kLeft,
         {0, 0},
         {64, 64},
         {0, 1},
         {1, 0},
         "flip-vertical"},
        {{64, 64}, {64, 64}, 3, kTileFitFill, kLeft, kLeft, {0, 0}, {64, 64}, {1, 1}, {0, 0}, "rotate-180"},
        {{100, 100},
         {20, 20},
         0,
         kTileFitScaleNone,
         {TileAlignType::Length, 2.5f},
         {TileAlignType::Length, -2.5f},
         {3, 0},
         {20, 17},
         {0, 0.15f},
         {1, 1},
         "pixel offsets 2.5 / -2.5 round away from zero; the negative one clips"},
        {{100, 100},
         {20, 20},
         0,
         kTileFitScaleNone,
         {TileAlignType::Percentage, 100.0f},
         {TileAlignType::Percentage, 100.0f},
         {80, 80},
         {20, 20},
         {0, 0},
         {1, 1},
         "right and bottom"},
        {{100, 100}, {20, 20}, 0, 9, kCentre, kCentre, {0, 0}, {0, 0}, {0, 0}, {1, 1}, "an unknown fit mode"},
    };
    for (const Row& r : rows)
    {
        const auto q =
            ComputeTileQuad({0, 0}, r.surface, r.tile, {0, 0}, {1, 1}, r.orientation, r.fit, r.ax, r.ay);
        ASSERT_TRUE(q.has_value()) << r.why;
        ExpectVec(q->position, r.pos, r.why);
        ExpectVec(q->size, r.size, r.why);
        ExpectVec(q->texTopLeft, r.texA, r.why);
        ExpectVec(q->texBottomRight, r.texB, r.why);
    }
}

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
    ExpectVec(q->texTopLeft, {0.25f, 0}, "A");
    ExpectVec(q->texBottomRight, {0.75f, 1}, "B");
}

TEST(TileGeometry, Alpha)
{
    EXPECT_EQ(TileAlpha(200, 0.5f), 100);
    EXPECT_EQ(TileAlpha(255, 1.0f), 255);
    EXPECT_EQ(TileAlpha(3, 0.5f), 1);
    EXPECT_EQ(TileAlpha(255, 0.0f), 0);
    EXPECT_EQ(TileAlpha(255, 2.0f), 255);
}

TEST(TileGeometry, RoundHalfAwayFromZero)
{
    EXPECT_EQ(RoundHalfAway(2.5f), 3.0f);
    EXPECT_EQ(RoundHalfAway(-2.5f), -3.0f);
    EXPECT_EQ(RoundHalfAway(2.49f), 2.0f);
}

} // namespace
