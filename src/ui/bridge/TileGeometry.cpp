#include "ui/bridge/TileGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
// A.u, A.v, B.u, B.v per orientation: the texture corner of the quad's top-left (A) and
// bottom-right (B), as fractions of the tile's texture rectangle.
constexpr float kOrientationCorners[16] = {
    0, 0, 1, 1, // none
    1, 0, 0, 1, // flip-horizontal
    0, 1, 1, 0, // flip-vertical
    1, 1, 0, 0, // rotate-180
};

float AxisOffset(TileAlign align, float surface, float fitted)
{
    if (align.type == TileAlignType::Length)
        return align.value;
    return (surface - fitted) * align.value * 0.01f;
}
} // namespace

float RoundHalfAway(float value) noexcept
{
    return std::round(value);
}

TileExtent ComputeTileExtent(TileVec2 dims, TileVec2 position, TileVec2 size) noexcept
{
    TileExtent e;
    if (dims.x == 0.0f || dims.y == 0.0f)
        return e;
    TileVec2 s = size;
    if (size.x == 0.0f && size.y == 0.0f && position.x == 0.0f && position.y == 0.0f)
        s = dims;
    e.t0 = {position.x / dims.x, position.y / dims.y};
    e.t1 = {e.t0.x + s.x / dims.x, e.t0.y + s.y / dims.y};
    e.size = {std::fabs(s.x), std::fabs(s.y)};
    return e;
}

std::optional<TileQuad> ComputeTileQuad(TileVec2 origin, TileVec2 surface, TileVec2 tile, TileVec2 t0,
                                        TileVec2 t1, int orientation, int fitMode, TileAlign alignX,
                                        TileAlign alignY) noexcept
{
    if (surface.x <= 0.0f || surface.y <= 0.0f)
        return std::nullopt;

    const int o = (orientation >= 0 && orientation < 4) ? orientation : 0;
    const float* c = &kOrientationCorners[4 * o];
    float a[2] = {t0.x + c[0] * (t1.x - t0.x), t0.y + c[1] * (t1.y - t0.y)};
    float b[2] = {t0.x + c[2] * (t1.x - t0.x), t0.y + c[3] * (t1.y - t0.y)};

    const float s[2] = {surface.x, surface.y};
    const float t[2] = {tile.x, tile.y};
    float f[2] = {0.0f, 0.0f};
    float offset[2] = {0.0f, 0.0f};
    bool place = true;
    switch (fitMode)
    {
    case kTileFitFill:
        f[0] = s[0];
        f[1] = s[1];
        place = false;
        break;
    case kTileFitContain:
    case kTileFitCover:
    case kTileFitScaleDown:
    {
        const float rx = s[0] / t[0];
        const float ry = s[1] / t[1];
        float k = (fitMode == kTileFitCover) ? std::max(rx, ry) : std::min(rx, ry);
        if (fitMode == kTileFitScaleDown && !(k < 1.0f))
            k = 1.0f;
        f[0] = t[0] * k;
        f[1] = t[1] * k;
        break;
    }
    case kTileFitScaleNone:
        f[0] = t[0];
        f[1] = t[1];
        break;
    default:
        place = false;
        break;
    }

    if (place)
    {
        const TileAlign align[2] = {alignX, alignY};
        for (int axis = 0; axis < 2; ++axis)
            offset[axis] = RoundHalfAway(AxisOffset(align[axis], s[axis], f[axis]));
        for (int axis = 0; axis < 2; ++axis)
        {
            const float lead = std::max(0.0f, -offset[axis]);
            const float trail = std::max(0.0f, offset[axis] + f[axis] - s[axis]);
            if (lead > 0.0f || trail > 0.0f)
            {
                const float f0 = f[axis];
                const float d = b[axis] - a[axis];
                f[axis] = f0 - (lead + trail);
                offset[axis] += lead;
                a[axis] += lead / f0 * d;
                b[axis] -= trail / f0 * d;
            }
        }
    }

    TileQuad q;
    const TileVec2 p = {origin.x + offset[0], origin.y + offset[1]};
    q.position = {RoundHalfAway(p.x), RoundHalfAway(p.y)};
    q.size = {RoundHalfAway(p.x + f[0]) - q.position.x, RoundHalfAway(p.y + f[1]) - q.position.y};
    q.texTopLeft = {a[0], a[1]};
    q.texBottomRight = {b[0], b[1]};
    return q;
}

uint8_t TileAlpha(uint8_t alpha, float opacity) noexcept
{
    const float v = static_cast<float>(alpha) * opacity;
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(v);
}
