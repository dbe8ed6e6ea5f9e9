#pragma once

#include <cstdint>
#include <memory>

class ImageResource;

// out = a x b for 3 x 3 column-major float matrices (row i, column j at 3j + i). out may be a or b.
float* MultiplyMat3(float* out, const float* a, const float* b);

// One frame of a sprite atlas and the transform from the sprite's own texture coordinates into
// the atlas image's.
class SpriteObject : public std::enable_shared_from_this<SpriteObject>
{
public:
    SpriteObject(std::shared_ptr<ImageResource> atlasImage, uint32_t atlasWidth, uint32_t atlasHeight,
                 uint32_t frameWidth, uint32_t frameHeight, uint32_t x, uint32_t y, bool rotated);

    std::shared_ptr<ImageResource> image; // keeps the atlas texture alive
    uint32_t atlasWidth;
    uint32_t atlasHeight;
    uint32_t frameWidth;
    uint32_t frameHeight;
    uint32_t x;
    uint32_t y;
    float uScale; // the frame's extent in the atlas in texture units (turned for a rotated frame)
    float vScale;
    float uOffset; // the frame's top-left corner in texture units
    float vOffset;
    bool rotated;
    // Column-major 4 x 4 taking (u, v, 1, 1) of the sprite to atlas texture coordinates.
    float uvMatrix[16];
};
