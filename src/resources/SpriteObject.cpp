#include "resources/SpriteObject.h"

#include "resources/ImageResource.h"

#include <cmath>
#include <numbers>
#include <utility>

float* MultiplyMat3(float* out, const float* a, const float* b)
{
    float result[9];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            result[3 * j + i] = a[i] * b[3 * j] + a[3 + i] * b[3 * j + 1] + a[6 + i] * b[3 * j + 2];
    for (int k = 0; k < 9; ++k)
        out[k] = result[k];
    return out;
}

namespace
{

void Translation(float* m, float tx, float ty)
{
    const float values[9] = {1, 0, 0, 0, 1, 0, tx, ty, 1};
    for (int k = 0; k < 9; ++k)
        m[k] = values[k];
}

void Scale(float* m, float sx, float sy)
{
    const float values[9] = {sx, 0, 0, 0, sy, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        m[k] = values[k];
}

void Rotation(float* m, float angle)
{
    // cosf(pi/2) is -4.4e-8, not 0. Rounding to the exact quarter turn keeps the frame's corners
    // on its pixel edges instead of a hair beside them.
    const float c = std::round(std::cos(angle));
    const float s = std::round(std::sin(angle));
    const float values[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        m[k] = values[k];
}

} // namespace

SpriteObject::SpriteObject(std::shared_ptr<ImageResource> atlasImage, uint32_t atlasW, uint32_t atlasH,
                           uint32_t frameW, uint32_t frameH, uint32_t left, uint32_t top, bool isRotated)
    : image(std::move(atlasImage)), atlasWidth(atlasW), atlasHeight(atlasH), frameWidth(frameW),
      frameHeight(frameH), x(left), y(top), rotated(isRotated), uvMatrix{}
{
    const auto aw = static_cast<float>(atlasWidth);
    const auto ah = static_cast<float>(atlasHeight);
    uScale = static_cast<float>(rotated ? frameHeight : frameWidth) / aw;
    vScale = static_cast<float>(rotated ? frameWidth : frameHeight) / ah;
    uOffset = static_cast<float>(x) / aw;
    vOffset = static_cast<float>(y) / ah;

    float scale[9];
    float offset[9];
    Scale(scale, uScale, vScale);
    Translation(offset, uOffset, vOffset);

    float m[9];
    if (!rotated)
    {
        MultiplyMat3(m, offset, scale);
    }
    else
    {
        // The atlas holds the image turned a quarter turn clockwise: source (u, v) lies at
        // (uOffset + uScale * (1 - v), vOffset + vScale * u). Centre the sprite's square, turn it
        // (v down, so +pi/2 is clockwise on screen), scale it to the frame, move it by half the
        // frame so the pivot is the rectangle's centre, then to the frame's corner.
        float centre[9];
        float turn[9];
        float half[9];
        Translation(centre, -0.5f, -0.5f);
        Rotation(turn, std::numbers::pi_v<float> / 2.0f);
        Translation(half, uScale / 2.0f, vScale / 2.0f);
        MultiplyMat3(m, turn, centre);
        MultiplyMat3(m, scale, m);
        MultiplyMat3(m, half, m);
        MultiplyMat3(m, offset, m);
    }

    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            uvMatrix[4 * j + i] = m[3 * j + i];
    uvMatrix[15] = 1.0f;
}
