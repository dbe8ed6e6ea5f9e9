#include "ui/bridge/MatrixMath.h"

#include <algorithm>

float* MultiplyMat4(float* out, const float* a, const float* b)
{
    float r[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            r[4 * j + i] = a[i] * b[4 * j] + a[4 + i] * b[4 * j + 1] + a[8 + i] * b[4 * j + 2] +
                           a[12 + i] * b[4 * j + 3];
    // Through a temporary, so `out` may be one of the inputs.
    std::copy(r, r + 16, out);
    return out;
}

float* InverseMat4(float* out, const float* m)
{
    // 2 x 2 minors of the column pairs of the lower and upper two rows.
    const float s0 = m[0] * m[5] - m[4] * m[1];
    const float s1 = m[0] * m[9] - m[8] * m[1];
    const float s2 = m[0] * m[13] - m[12] * m[1];
    const float s3 = m[4] * m[9] - m[8] * m[5];
    const float s4 = m[4] * m[13] - m[12] * m[5];
    const float s5 = m[8] * m[13] - m[12] * m[9];
    const float c5 = m[10] * m[15] - m[14] * m[11];
    const float c4 = m[6] * m[15] - m[14] * m[7];
    const float c3 = m[6] * m[11] - m[10] * m[7];
    const float c2 = m[2] * m[15] - m[14] * m[3];
    const float c1 = m[2] * m[11] - m[10] * m[3];
    const float c0 = m[2] * m[7] - m[6] * m[3];

    float adj[16];
    adj[0] = m[5] * c5 - m[9] * c4 + m[13] * c3;
    adj[4] = -m[4] * c5 + m[8] * c4 - m[12] * c3;
    adj[8] = m[7] * s5 - m[11] * s4 + m[15] * s3;
    adj[12] = -m[6] * s5 + m[10] * s4 - m[14] * s3;
    adj[1] = -m[1] * c5 + m[9] * c2 - m[13] * c1;
    adj[5] = m[0] * c5 - m[8] * c2 + m[12] * c1;
    adj[9] = -m[3] * s5 + m[11] * s2 - m[15] * s1;
    adj[13] = m[2] * s5 - m[10] * s2 + m[14] * s1;
    adj[2] = m[1] * c4 - m[5] * c2 + m[13] * c0;
    adj[6] = -m[0] * c4 + m[4] * c2 - m[12] * c0;
    adj[10] = m[3] * s4 - m[7] * s2 + m[15] * s0;
    adj[14] = -m[2] * s4 + m[6] * s2 - m[14] * s0;
    adj[3] = -m[1] * c3 + m[5] * c1 - m[9] * c0;
    adj[7] = m[0] * c3 - m[4] * c1 + m[8] * c0;
    adj[11] = -m[3] * s3 + m[7] * s1 - m[11] * s0;
    adj[15] = m[2] * s3 - m[6] * s1 + m[10] * s0;

    const float det = m[0] * adj[0] + m[1] * adj[4] + m[2] * adj[8] + m[3] * adj[12];
    const float inv = 1.0f / det;
    for (int k = 0; k < 16; ++k)
        out[k] = adj[k] * inv;
    return out;
}

float* CopyMat4(float* dst, const float* src)
{
    std::copy(src, src + 16, dst);
    return dst;
}
