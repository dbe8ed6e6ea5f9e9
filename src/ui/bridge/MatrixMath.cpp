#include "ui/bridge/MatrixMath.h"

#include <algorithm>
#include <bx/math.h>

float* MultiplyMat4(float* out, const float* a, const float* b)
{
    // bx stores the same bytes in the row-vector convention, where a x b here is b then a.
    bx::mtxMul(out, b, a);
    return out;
}

float* InverseMat4(float* out, const float* m)
{
    bx::mtxInverse(out, m);
    return out;
}

float* CopyMat4(float* dst, const float* src)
{
    std::copy(src, src + 16, dst);
    return dst;
}
