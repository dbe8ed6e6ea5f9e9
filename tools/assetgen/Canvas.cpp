/*
 * Colour helpers, signed-distance shapes, deterministic noise and a float canvas that artwork code
 * paints on and then turns into 8-bit pixels. A shape is drawn by taking a signed distance at a
 * pixel centre, turning it into coverage with Coverage, and passing that to Paint or Blend. Blend
 * composites over premultiplied floats. ToImage then reads each pixel back with straight alpha
 * through Get, adds dither noise and rounds to bytes.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace assetgen
{

Colour Hex(uint32_t rgb, float alpha)
{
    // Each 8-bit channel is mapped to 0..1 by dividing by 255, so 0xff8000 gives (1, 0.502, 0).
    return Colour{static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                  static_cast<float>((rgb >> 8) & 0xff) / 255.0f, static_cast<float>(rgb & 0xff) / 255.0f,
                  alpha};
}

Colour Mix(const Colour& a, const Colour& b, float t)
{
    // Clamping t keeps the result between a and b, so an overshooting t never extrapolates.
    t = Clamp01(t);
    return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Colour WithAlpha(Colour c, float alpha)
{
    c.a = alpha;
    return c;
}

float Clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

float Smoothstep(float edge0, float edge1, float x)
{
    float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

float Coverage(float d)
{
    // Treats the pixel as one unit wide around its centre: d = -0.5 gives 1, d = 0 gives 0.5, d =
    // 0.5 gives 0, which is a one-pixel anti-aliased edge.
    return Clamp01(0.5f - d);
}

float RoundedBoxDistance(float px, float py, float cx, float cy, float halfW, float halfH, float radius)
{
    // qx and qy are the distances past the inner box shrunk by radius; the rounded corner is that
    // box grown by radius. Example: centre (0,0), halfW 10, halfH 5, radius 2, point (12,0): qx 4,
    // qy -3, outer length 4, inner term 0, result 2, which is 2 px outside the right edge.
    float qx = std::fabs(px - cx) - halfW + radius;
    float qy = std::fabs(py - cy) - halfH + radius;
    float ox = std::max(qx, 0.0f);
    float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float CircleDistance(float px, float py, float cx, float cy, float radius)
{
    return std::hypot(px - cx, py - cy) - radius;
}

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by, float halfWidth)
{
    float vx = bx - ax, vy = by - ay;
    float wx = px - ax, wy = py - ay;
    float len2 = vx * vx + vy * vy;
    // t is the point's projection onto the segment, clamped to its ends, which makes the shape a
    // capsule of half-width halfWidth; a zero-length segment falls back to a circle around a.
    float t = len2 > 0 ? Clamp01((wx * vx + wy * vy) / len2) : 0.0f;
    return std::hypot(wx - vx * t, wy - vy * t) - halfWidth;
}

float Hash(int x, int y, int seed)
{
    // Unsigned arithmetic lets the products wrap, so any int inputs, negative ones too, give a
    // defined mix.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Only the low 24 bits are kept so the float division is exact, giving a value in [0, 1).
    return static_cast<float>(h & 0xffffff) / 16777216.0f;
}

float ValueNoise(float x, float y, int seed)
{
    // floor rather than a cast keeps negative coordinates on the correct lattice cell.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    // The smoothstep curve on the fractions removes the visible creases of plain bilinear
    // interpolation at cell borders.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fbm(float x, float y, int seed, int octaves)
{
    float sum = 0, amplitude = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i)
    {
        // Each octave uses its own seed, so octaves do not repeat one pattern at a different
        // scale.
        sum += ValueNoise(x, y, seed + i * 131) * amplitude;
        norm += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    // Dividing by the summed amplitudes keeps the result in 0..1; with 3 octaves the sum is 0.875.
    return sum / norm;
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height))
{
}

void Canvas::Blend(int x, int y, const Colour& colour, float coverage)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    // Source alpha times coverage, so a half-covered edge pixel of an opaque colour composites at
    // alpha 0.5.
    float a = Clamp01(colour.a * coverage);
    if (a <= 0)
        return;
    Premultiplied& p = pixels_[Index(x, y)];
    // The "over" rule on premultiplied values: the source is premultiplied by multiplying with a.
    // Example: an empty pixel blended with red at a 0.5 stores (0.5, 0, 0, 0.5).
    p.r = colour.r * a + p.r * (1 - a);
    p.g = colour.g * a + p.g * (1 - a);
    p.b = colour.b * a + p.b * (1 - a);
    p.a = a + p.a * (1 - a);
}

Colour Canvas::Get(int x, int y) const
{
    const Premultiplied& p = pixels_[Index(x, y)];
    if (p.a <= 0)
        return Colour{0, 0, 0, 0};
    // Dividing by alpha undoes the premultiplication; the red example above reads back as (1, 0,
    // 0, 0.5).
    return Colour{p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

static uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

Image ToImage(const Canvas& canvas, int ditherSeed, bool opaque)
{
    Image image;
    image.width = canvas.Width();
    image.height = canvas.Height();
    image.rgba.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            Colour c = canvas.Get(x, y);
            // The noise spans half an 8-bit step either way, enough to break up bands without
            // visibly changing the colour.
            float noise = (Hash(x, y, ditherSeed) - 0.5f) / 255.0f;
            uint8_t* out = image.Pixel(x, y);
            if (opaque)
            {
                // An opaque image shows its colour over black where it is not covered.
                c = Colour{c.r * c.a, c.g * c.a, c.b * c.a, 1.0f};
            }
            if (c.a <= 0)
            {
                // Fully transparent pixels are written as all zero with no noise, so empty areas
                // stay byte-identical.
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            out[0] = ToByte(c.r + noise);
            out[1] = ToByte(c.g + noise);
            out[2] = ToByte(c.b + noise);
            out[3] = ToByte(c.a);
        }
    return image;
}

} // namespace assetgen
