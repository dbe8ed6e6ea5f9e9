// bx's matrix calls in its row-vector convention (v' = v * M, element [row * 4 + col]).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "bx/math.h"

namespace {

// Row-major identity: the ones sit at elements 0, 5, 10 and 15, so it reads the same in either
// storage order.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Compares all 16 elements within 1e-5 and reports a failure's place as row k / 4 and column k %
// 4; for example, element 13 is reported as row 3, column 1.
void expectNear(const float* got, const float* want, const char* what) {
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << what << ", row " << k / 4 << ", column " << k % 4;
}

// A point through r = a then b.
void transform(const float* r, const float (&v)[4], float (&out)[4]) {
  // Multiplies a row vector by the matrix: out[col] = sum of v[k] * r[k * 4 + col]. With
  // translate, row 3 is (3, 4, 0, 1), so (1, 0, 0, 1) becomes (4, 4, 0, 1).
  for (int col = 0; col < 4; ++col) {
    out[col] = 0;
    for (int k = 0; k < 4; ++k) out[col] += v[k] * r[k * 4 + col];
  }
}

// Worked cases: translating (1, 0, 0) by (3, 4, 0) gives (4, 4, 0), and doubling x then gives (8,
// 4, 0). Doubling x first gives (2, 0, 0), and translating then gives (5, 4, 0). So mtxMul(r, a,
// b) applies a before b.
TEST(BxMatrix, MulAppliesTheFirstMatrixFirst) {
  const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
  const float scaleX2[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Row {
    const float* a;
    const float* b;
    float want[4];  // where (1, 0, 0) lands
    const char* why;
  };
  const Row rows[] = {
      {.a = translate, .b = scaleX2, .want = {8, 4, 0, 1}, .why = "translated, then scaled"},
      {.a = scaleX2, .b = translate, .want = {5, 4, 0, 1}, .why = "scaled, then translated"},
      {.a = kIdentity, .b = translate, .want = {4, 4, 0, 1}, .why = "the identity changes nothing"},
  };
  for (const Row& row : rows) {
    float r[16];
    bx::mtxMul(r, row.a, row.b);
    float p[4];
    transform(r, {1, 0, 0, 1}, p);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(p[k], row.want[k]) << row.why << ", component " << k;
  }

  // The result may be one of the inputs.
  float inPlace[16];
  // The copy lets the output array also be the first operand; the product is then checked against
  // the same product written to a separate array.
  std::copy(std::begin(translate), std::end(translate), inPlace);
  bx::mtxMul(inPlace, inPlace, scaleX2);
  float apart[16];
  bx::mtxMul(apart, translate, scaleX2);
  expectNear(inPlace, apart, "in place");
}

// Each matrix is multiplied by its inverse in both orders. The projection case has elements near
// 0.002, which stretches the 1e-5 tolerance of expectNear.
TEST(BxMatrix, InverseUndoesTheMatrix) {
  const float matrices[][16] = {
      {4, 7, 2, 0, 3, 6, 1, 0, 2, 5, 3, 0, 1, 2, 3, 1},
      {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},  // a rotation
      {2, -1, 0, 3, 1, 3, 2, 0, 0, 1, 4, -2, 5, 0, 1, 1},
      {2.0f / 1034, 0, 0, 0, 0, -2.0f / 571, 0, 0, 0, 0, 0.001f, 0, -1, 1, 0, 1},  // a window's projection
  };
  for (const auto& m : matrices) {
    float inverse[16];
    bx::mtxInverse(inverse, m);
    float product[16];
    bx::mtxMul(product, m, inverse);
    expectNear(product, kIdentity, "m then its inverse");
    bx::mtxMul(product, inverse, m);
    expectNear(product, kIdentity, "the inverse then m");
  }
}

// With the y row all zero the determinant is zero; the test requires only that at least one
// element of the result is not finite, not which one or what value.
TEST(BxMatrix, SingularMatrixGivesNoFiniteInverse) {
  const float flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // y collapses
  float inverse[16];
  bx::mtxInverse(inverse, flat);
  bool allFinite = true;
  for (float v : inverse) allFinite = allFinite && std::isfinite(v);
  EXPECT_FALSE(allFinite);
}

}  // namespace
