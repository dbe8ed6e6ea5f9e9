#pragma once

#include "Canvas.h"

#include <string>

namespace assetgen
{

// Coverage of a line of text rendered with FreeType: one float (0..1) per pixel of a canvas-sized mask.
struct TextMask
{
    int width = 0, height = 0;
    std::vector<float> coverage;
    float Get(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0.0f;
        return coverage[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Renders text with the font file at pixelSize, its baseline starting at (x, baseline), with extra
// tracking (pixels) between letters. Throws when the font cannot be read.
TextMask RenderText(int width, int height, const std::string& fontPath, int pixelSize,
                    const std::string& text, float x, float baseline, float tracking);
// The width the text would take.
float MeasureText(const std::string& fontPath, int pixelSize, const std::string& text, float tracking);

// A blurred copy of the mask (three box passes, each of the given radius).
TextMask Blur(const TextMask& mask, int radius);

} // namespace assetgen
