#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetgen
{

// A colour with straight (not premultiplied) alpha, components 0..1.
struct Colour
{
    float r = 0, g = 0, b = 0, a = 1;
};

Colour Hex(uint32_t rgb, float alpha = 1.0f);
Colour Mix(const Colour& a, const Colour& b, float t);
Colour WithAlpha(Colour c, float alpha);

float Clamp01(float v);
float Smoothstep(float edge0, float edge1, float x);
// Anti-aliased coverage of a pixel whose centre lies at signed distance d from a shape's edge.
float Coverage(float d);

// Signed distances (negative inside) at point (px, py).
float RoundedBoxDistance(float px, float py, float cx, float cy, float halfW, float halfH, float radius);
float CircleDistance(float px, float py, float cx, float cy, float radius);
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by, float halfWidth);

// Deterministic noise in 0..1.
float Hash(int x, int y, int seed);
float ValueNoise(float x, float y, int seed);
float Fbm(float x, float y, int seed, int octaves);

// An RGBA image held as premultiplied floats; row 0 is the top row.
class Canvas
{
public:
    Canvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Composites colour over the pixel with the given coverage (0..1).
    void Blend(int x, int y, const Colour& colour, float coverage = 1.0f);
    // Runs shade(x, y) for every pixel centre and composites what it returns.
    template <typename Shade> void Paint(Shade shade)
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
            {
                float coverage = 0;
                Colour c = shade(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, coverage);
                if (coverage > 0)
                    Blend(x, y, c, coverage);
            }
    }
    // Straight-alpha colour of a pixel.
    Colour Get(int x, int y) const;

private:
    struct Premultiplied
    {
        float r = 0, g = 0, b = 0, a = 0;
    };
    size_t Index(int x, int y) const
    {
        return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    }

    int width_;
    int height_;
    std::vector<Premultiplied> pixels_;
};

// 8-bit RGBA pixels, straight alpha, top row first.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* Pixel(int x, int y) const
    {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
    uint8_t* Pixel(int x, int y)
    {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

// Rounds to 8 bits with a little noise that hides gradient bands; opaque drops the alpha (over black).
Image ToImage(const Canvas& canvas, int ditherSeed, bool opaque);

} // namespace assetgen
