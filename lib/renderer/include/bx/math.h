// Matrix helpers. Matrices are 16 floats in row-vector convention (v' = v * M, element
// [row * 4 + col], translation in elements 12..14); the same bytes read column-major are what
// OpenGL expects, so they upload without a transpose.
#pragma once

namespace bx {

struct Handedness {
  enum Enum { Left, Right };
};

// result = a then b (v' = v * a * b); result may be a or b.
void mtxMul(float* result, const float* a, const float* b);

// The inverse: the adjugate divided by the determinant, whose reciprocal is taken without a test
// (a singular matrix gives entries that are infinite or not a number).
void mtxInverse(float* result, const float* a);

// Orthographic projection: x maps left -> -1 and right -> +1, y maps bottom -> -1 and top -> +1,
// z maps near..far to -1..1 when homogeneousNdc, else to 0..1; right-handed looks down -z.
// offset is added to the x translation.
void mtxOrtho(float* result, float left, float right, float bottom, float top, float near_, float far_, float offset,
              bool homogeneousNdc, Handedness::Enum handedness = Handedness::Left);

}  // namespace bx
