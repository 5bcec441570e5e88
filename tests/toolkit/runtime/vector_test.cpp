// Vector kernel: tolerant normalisation, powers, point transforms, the
// random-number sequence and CRC-16.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/vecmath.h"

namespace {

// A length of -1 marks a vector with no usable direction; out then holds the fallback axis.
struct NormalizeCase {
  float in[3];
  float out[3];
  float length;
};

// One short component beside zeros snaps to its own axis, keeping its sign, and the true length is
// returned. Two short components, a zero vector or a NaN give (0, 1, 0) and -1. An ordinary vector
// is divided by its length: (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
TEST(Normalize, DegenerateAndOrdinaryVectors) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const NormalizeCase cases[] = {
      {{0, 0, 0}, {0, 1, 0}, -1.0f},
      {{0.0005f, 0, 0}, {1, 0, 0}, 0.0005f},
      {{0, -0.0005f, 0}, {0, -1, 0}, 0.0005f},
      {{0.0005f, 0.0005f, 0}, {0, 1, 0}, -1.0f},  // two short components: no axis
      {{3, 4, 0}, {0.6f, 0.8f, 0}, 5.0f},
      {{nan, 0, 0}, {0, 1, 0}, -1.0f},
  };
  for (const auto& c : cases) {
    LdVector v = {c.in[0], c.in[1], c.in[2]};
    const float length = Lx_Vector_Normalize(&v);
    EXPECT_FLOAT_EQ(length, c.length) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v[i], c.out[i]);
  }
}

// Equal points give a negative result and the x axis, unlike the y axis that normalising a zero
// vector gives.
TEST(Normalize, DirectionOfEqualPointsIsX) {
  LdVector p = {2, 2, 2}, out;
  EXPECT_LT(Lx_Vector_Direction(&p, &p, &out), 0.0f);
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.y, 0.0f);
  LdVector q = {2, 2, 0};
  EXPECT_FLOAT_EQ(Lx_Vector_Direction(&p, &q, &out), 2.0f);
  // The direction runs from the second point to the first: 2 - 0 in z is +2, hence +1 here.
  EXPECT_EQ(out.z, 1.0f);
}

// Output and input share storage, so all components must be computed before one is written. The
// cross product comes to (-3, 6, -3).
TEST(VectorOps, ResultsMayOverwriteArguments) {
  LdVector a = {1, 2, 3}, b = {4, 5, 6};
  Lx_Vector_Add(&a, &b, &a);
  EXPECT_EQ(a.z, 9.0f);
  Lx_Compute_Cross_Product(&a, &b, &a);  // (5, 7, 9) x (4, 5, 6)
  EXPECT_EQ(a.x, 7 * 6 - 9 * 5);
  EXPECT_EQ(a.y, 9 * 4 - 5 * 6);
  EXPECT_EQ(a.z, 5 * 5 - 7 * 4);
  float v[3] = {0.005f, -0.009f, 0.011f};
  // Components close to zero become exactly 0, whatever their sign: 0.009 is cleared and 0.011
  // stays.
  clamp_vector(v);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[1], 0.0f);
  EXPECT_EQ(v[2], 0.011f);
}

TEST(Power, RepeatedSquaring) {
  struct {
    float x;
    std::int16_t n;
    float expected;
  } cases[] = {{0.5f, 3, 0.125f}, {-2.0f, 3, 0.0f}, {7.0f, 0, 1.0f}, {7.0f, -4, 1.0f},
               {2.0f, 10, 1024.0f}, {1e-3f, 5, 0.0f}, {0.9f, 200, std::pow(0.9f, 200)}};
  // The tolerance is relative, so an expected 0 must be met exactly. That covers the negative base
  // and 1e-3 to the 5th, whose tiny result is cut to 0, while 0.9 to the 200th, about 7e-10, is
  // kept. Exponents of zero or below give 1.
  for (const auto& c : cases) EXPECT_NEAR(Lx_Compute_Power(c.x, c.n), c.expected, 1e-5f * c.expected);
}

LdMatrix identity() {
  LdMatrix m = {};
  m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
  return m;
}

LdMatrix perspective() {
  LdMatrix m = {};
  m[0][0] = m[1][1] = m[2][2] = 1.0f;
  m[2][3] = 1.0f;  // w' = z for row vectors
  m[3][0] = 1.0f;
  return m;
}

TEST(Transform, RowVectorDividesByW) {
  const LdMatrix m = perspective();
  const LdVector in[2] = {{2, 4, 2}, {1, 1, 1}};
  LdVector out[2];
  Lx_Vector_Transform(2, 1, 0, 1, 1, 1, in, &m, out);
  EXPECT_FLOAT_EQ(out[0].x, 1.5f);  // (2 + 1) / 2
  EXPECT_FLOAT_EQ(out[0].y, 2.0f);
  EXPECT_FLOAT_EQ(out[0].z, 1.0f);
  EXPECT_FLOAT_EQ(out[1].x, 2.0f);  // w' = 1: no division
  // A third argument of 1 leaves out the division by w', so x stays 2 + 1 = 3.
  Lx_Vector_Transform(1, 1, 1, 1, 1, 1, in, &m, out);
  EXPECT_FLOAT_EQ(out[0].x, 3.0f);
}

TEST(Transform, ColumnVectorAndFlags) {
  LdMatrix m = identity();
  m[0][3] = 5.0f;  // column-vector translation in x
  m[3][0] = 7.0f;  // ignored for column vectors except in w'
  LdVector p = {1, 2, 3};
  // The -1 values show which components are written: the last three arguments select x, y and z,
  // and here only x is asked for.
  LdVector out = {-1, -1, -1};
  // A second argument of 0 treats p as a column vector, so x = 1 + 5 = 6. w' would be 7 * 1 + 1 =
  // 8, but the third argument turns the division off.
  Lx_Vector_Transform(1, 0, 1, 1, 0, 0, &p, &m, &out);
  EXPECT_FLOAT_EQ(out.x, 6.0f);
  EXPECT_EQ(out.y, -1.0f);
  EXPECT_EQ(out.z, -1.0f);
}

TEST(Transform, InPlaceAndDouble) {
  LdMatrix m = identity();
  m[0][0] = 0.0f, m[0][1] = 1.0f, m[1][0] = -1.0f, m[1][1] = 0.0f;  // 90 degrees about z
  m[3][2] = 10.0f;
  LdVector p[1] = {{1, 2, 3}};
  // Source and destination are the same array. x' is -2 and y' is the old x, so writing x' before
  // y' is computed would give y' = -2 instead of 1.
  Lx_Vector_Transform(1, 1, 0, 1, 1, 1, p, &m, p);
  EXPECT_FLOAT_EQ(p[0].x, -2.0f);
  EXPECT_FLOAT_EQ(p[0].y, 1.0f);
  EXPECT_FLOAT_EQ(p[0].z, 13.0f);
  LdDoubleVector d[1] = {{1e8 + 1, 0, 0}};
  // 1e8 + 1 has no exact float value, so the result would come out as 1e8 if it passed through
  // single precision on the way.
  Lx_DblVector_Transform(1, 1, 0, 1, 1, 1, d, &m, d);
  EXPECT_EQ(d[0].y, 1e8 + 1);  // kept in double precision
}

// Pins the seeds after one step, so a change to the generator shows at once, then checks the range
// [0, 1) and the mean.
TEST(Random, SequenceFromResetSeeds) {
  LX_Random_Seeds seeds;
  Reset_Random_Seeds(&seeds);
  const float first = LX_Random_Next(&seeds);
  EXPECT_EQ(seeds.s1, 171);
  EXPECT_EQ(seeds.s2, 2194);
  EXPECT_EQ(seeds.s3, 18509);
  EXPECT_NEAR(first, 0.68844f, 1e-5f);
  double sum = 0.0;
  for (int i = 0; i < 10000; ++i) {
    const float r = LX_Random_Next(&seeds);
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    sum += r;
  }
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);
  Reset_Random_Seeds(LX_Scene_Random_Seeds());
  // The scene's seeds start from the same reset, so the first number is equal bit for bit.
  EXPECT_EQ(Lumora_Random(), first);
}

// 0xBB3D is the well-known check value of CRC-16/ARC for "123456789". Empty and negative lengths
// both give 0.
TEST(Crc16, ArcCheckValue) {
  EXPECT_EQ(Lx_Crc16("123456789", 9), 0xBB3D);
  EXPECT_EQ(Lx_Crc16("", 0), 0);
  EXPECT_EQ(Lx_Crc16("123456789", -3), 0);
  // The length is taken modulo 65536.
  std::string big(65536 + 9, 'x');
  // 65545 modulo 65536 is 9, so only these nine bytes count and the filling of x does not change
  // the result.
  std::memcpy(big.data(), "123456789", 9);
  EXPECT_EQ(Lx_Crc16(big.data(), 65536 + 9), 0xBB3D);
}

}  // namespace
