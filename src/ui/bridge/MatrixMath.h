#pragma once

// 4 x 4 float matrices, column-major: row i, column j at index 4j + i. The first argument receives
// the result, which is also returned.

float* MultiplyMat4(float* out, const float* a, const float* b);

// The adjugate divided by the determinant; a singular matrix is not tested for (its entries then
// are infinite or not a number).
float* InverseMat4(float* out, const float* m);

float* CopyMat4(float* dst, const float* src);
