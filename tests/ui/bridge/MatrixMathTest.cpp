/*
 * Checks the 4x4 float matrix helpers on column-major arrays: element k is at row k % 4, column k
 * / 4, so a translation sits in elements 12 to 14. Multiply, inverse and copy each write into
 * their first argument and return it.
 */
#include "ui/bridge/MatrixMath.h"

#include <gtest/gtest.h>

namespace
{

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void ExpectNear(const float* got, const float* want, float tolerance = 1e-5f)
{
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(got[k], want[k], tolerance)
            << "index " << k << " (row " << k % 4 << ", column " << k / 4 << ")";
}

TEST(MatrixMath, MultiplyIsColumnMajor)
{
    // a: scale x by 2 then translate by (3, 4); b: translate by (1, 0). a × b maps x to 2(x + 1) + 3.
    const float a[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
    const float b[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    float out[16];
    // MultiplyMat4 returns its output pointer.
    EXPECT_EQ(MultiplyMat4(out, a, b), out);
    // Translation column: x becomes 2 * 1 + 3 = 5, y stays 4.
    const float want[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 4, 0, 1};
    ExpectNear(out, want);

    float id[16];
    MultiplyMat4(id, kIdentity, b);
    ExpectNear(id, b);

    // The result may overwrite an input.
    float inPlace[16];
    CopyMat4(inPlace, a);
    // Output aliasing the first input must still give the same product.
    MultiplyMat4(inPlace, inPlace, b);
    ExpectNear(inPlace, want);
}

TEST(MatrixMath, InverseOfSpriteMatrix)
{
    // Columns (0.5, 0, 0, 0), (0, 0.5, 0, 0), (0.5, 0, 1, 0), (0, 0, 0, 1).
    const float s[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1};
    // Inverting scale 0.5 gives 2, and the third column's x term becomes -0.5 / 0.5 = -1.
    const float want[16] = {2, 0, 0, 0, 0, 2, 0, 0, -1, 0, 1, 0, 0, 0, 0, 1};
    float inv[16];
    EXPECT_EQ(InverseMat4(inv, s), inv);
    ExpectNear(inv, want);
}

TEST(MatrixMath, ProductWithInverseIsIdentity)
{
    const float m[4][16] = {
        {4, 7, 2, 0, 3, 6, 1, 0, 2, 5, 3, 0, 1, 2, 3, 1},
        {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, // a rotation
        {2, -1, 0, 3, 1, 3, 2, 0, 0, 1, 4, -2, 5, 0, 1, 1},
        {0.25f, 0, 0, 0, 0, -0.125f, 0, 0, 0.3f, 0.6f, 1, 0, 0, 0, 0, 1}, // a mirrored sprite frame
    };
    for (const auto& mat : m)
    {
        float inv[16], product[16];
        InverseMat4(inv, mat);
        MultiplyMat4(product, mat, inv);
        // A looser tolerance than the default, since general matrices lose more precision through
        // inversion; both product orders are checked.
        ExpectNear(product, kIdentity, 1e-4f);
        MultiplyMat4(product, inv, mat);
        ExpectNear(product, kIdentity, 1e-4f);
    }
}

TEST(MatrixMath, Copy)
{
    float src[16], dst[16] = {};
    for (int k = 0; k < 16; ++k)
        src[k] = static_cast<float>(k) * 1.5f;
    EXPECT_EQ(CopyMat4(dst, src), dst);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(dst[k], src[k]);
}

} // namespace
