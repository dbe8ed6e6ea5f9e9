// bx matrix helpers.
#include "bx/math.h"

#include <cstring>

namespace bx {

// r[row][col] is the sum over k of a[row][k] * b[k][col]; it is built in a local array and copied
// out, so result may alias a or b.
void mtxMul(float* result, const float* a, const float* b) {
  float r[16];
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + col];
      r[row * 4 + col] = sum;
    }
  std::memcpy(result, r, sizeof(r));
}

void mtxInverse(float* result, const float* m) {
  // 2 x 2 minors of the row pairs of the first two and the last two columns. The inverse of the
  // transpose is the transpose of the inverse: the same steps serve either storage order.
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

  // adj holds the cofactors transposed, each entry built from one row of m and three of the minors
  // above.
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

  // Expansion along the first row, reusing the cofactors in adj[0], adj[4], adj[8] and adj[12]; a
  // singular matrix gives det 0, and the division then fills the result with infinities or NaNs,
  // with no error reported.
  const float det = m[0] * adj[0] + m[1] * adj[4] + m[2] * adj[8] + m[3] * adj[12];
  const float inv = 1.0f / det;
  for (int k = 0; k < 16; ++k) result[k] = adj[k] * inv;
}

// Maps the box linearly onto clip space: with left 0 and right 800, aa is 0.0025 and dd is -1, so
// x = 0 lands on -1 and x = 800 on 1.
void mtxOrtho(float* result, float left, float right, float bottom, float top, float near_, float far_, float offset,
              bool homogeneousNdc, Handedness::Enum handedness) {
  const float aa = 2.0f / (right - left);
  const float bb = 2.0f / (top - bottom);
  // Depth range [-1, 1] when homogeneousNdc, else [0, 1]: with near 0 and far 1, homogeneous gives
  // cc 2 and ff -1, so z 0 maps to -1 and z 1 to 1; otherwise cc 1 and ff 0.
  const float cc = (homogeneousNdc ? 2.0f : 1.0f) / (far_ - near_);
  const float dd = (left + right) / (left - right);
  const float ee = (top + bottom) / (bottom - top);
  const float ff = homogeneousNdc ? (near_ + far_) / (near_ - far_) : near_ / (near_ - far_);

  for (int i = 0; i < 16; ++i) result[i] = 0.0f;
  result[0] = aa;
  result[5] = bb;
  // The right-handed case negates the z scale, since that view looks down negative z.
  result[10] = handedness == Handedness::Right ? -cc : cc;
  // The translation sits in elements 12 to 14; offset shifts x after scaling.
  result[12] = dd + offset;
  result[13] = ee;
  result[14] = ff;
  result[15] = 1.0f;
}

}  // namespace bx
