// bx matrix helpers.
#include "bx/math.h"

namespace bx {

void mtxOrtho(float* result, float left, float right, float bottom, float top, float near_, float far_, float offset,
              bool homogeneousNdc, Handedness::Enum handedness) {
  const float aa = 2.0f / (right - left);
  const float bb = 2.0f / (top - bottom);
  const float cc = (homogeneousNdc ? 2.0f : 1.0f) / (far_ - near_);
  const float dd = (left + right) / (left - right);
  const float ee = (top + bottom) / (bottom - top);
  const float ff = homogeneousNdc ? (near_ + far_) / (near_ - far_) : near_ / (near_ - far_);

  for (int i = 0; i < 16; ++i) result[i] = 0.0f;
  result[0] = aa;
  result[5] = bb;
  result[10] = handedness == Handedness::Right ? -cc : cc;
  result[12] = dd + offset;
  result[13] = ee;
  result[14] = ff;
  result[15] = 1.0f;
}

}  // namespace bx
