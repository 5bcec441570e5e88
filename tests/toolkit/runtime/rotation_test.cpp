// Rotations: Euler angles in all 24 orders against an independent
// reference, angle-axis pairs, quaternion algebra and interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"

namespace {

// Checks the toolkit's rotation conversions by comparing each result with a value known some other
// way: a fixture table, a closed form, a round trip, or a second route through the library.
// Quaternions are compared as rotations wherever q and -q may both come back, and angles modulo a
// full turn, so an equivalent answer doesn't fail. Interpolation is judged by sampling a curve
// densely and bounding its largest step. The tests share only constants and pure helpers, so they
// can run in any order. Several library calls change their axis or angle arguments in place, which
// is why fresh copies are made before them.
constexpr double kPi = std::numbers::pi;

// Rows of tests/fixtures/math/euler_reference.txt (made with scipy).
struct EulerReference {
  // Kept as an integer to be read from the text; the tests cast it to double because LdEulerAngles
  // holds its order beside the angles.
  int code;
  double angles[3];
  LdQuaternion q;
  double m[3][3];  // column-vector layout
};

// Each row is 17 numbers: the code, three angles, the quaternion as x y z w, and nine matrix
// entries row by row. A file that can't be opened gives an empty vector rather than an error, so
// the caller must check the count.
std::vector<EulerReference> load_euler_reference() {
  std::ifstream in(std::string(VX_FIXTURES_DIR) + "/math/euler_reference.txt");
  std::vector<EulerReference> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    EulerReference r;
    s >> r.code >> r.angles[0] >> r.angles[1] >> r.angles[2] >> r.q.x >> r.q.y >> r.q.z >> r.q.w;
    for (auto& row : r.m)
      for (double& v : row) s >> v;
    // A failed read leaves the stream failed, so this one test after the last number drops a row
    // that is short or malformed anywhere.
    if (s) rows.push_back(r);
  }
  return rows;
}

// Equal as rotations: q and -q are the same.
double rotation_distance(const LdQuaternion& a, const LdQuaternion& b) {
  // Sums the component differences for b and for -b and keeps the smaller. For (0, 0, 0, 1) and
  // (0, 0, 0, -1) plus is 2 and minus is 0, so the distance is 0.
  const double plus = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w);
  const double minus = std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z) + std::fabs(a.w + b.w);
  return std::min(plus, minus);
}

// Brings an angle difference into [-pi, pi]. Angles 3.1 and -3.1 differ by 6.2, which wraps to
// about -0.083, the real gap between them.
double wrap(double a) { return std::remainder(a, 2 * kPi); }

TEST(Euler, AllOrdersMatchReference) {
  const auto rows = load_euler_reference();
  // Without this count a missing or shortened fixture would let the loop pass having compared
  // little or nothing.
  ASSERT_EQ(rows.size(), 72u);
  for (const auto& r : rows) {
    LdEulerAngles ea = {r.angles[0], r.angles[1], r.angles[2], double(r.code)};
    LdQuaternion q;
    Lx_Euler2Q(&ea, &q);
    EXPECT_LT(rotation_distance(q, r.q), 1e-12) << "code " << r.code;
    LdMatrix m;
    Lx_Euler2Matrix(&ea, &m);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], r.m[i][j], 1e-6) << "code " << r.code;
    EXPECT_EQ(m[3][3], 1.0f);
    EXPECT_EQ(m[0][3], 0.0f);
  }
}

TEST(Euler, AllOrdersRoundTrip) {
  // The middle angles 0.7, 1.2 and 0.4 stay strictly between 0 and pi/2, clear of gimbal lock in
  // repeated and unrepeated orders alike; at lock the three angles could not be recovered one by
  // one.
  const double triples[][3] = {{0.3, 0.7, 1.1}, {-2.5, 1.2, 2.9}, {1.9, 0.4, -0.8}};
  for (int code = 0; code < 24; ++code) {
    // Bit 1 of the code marks a repeated axis and bit 2 odd parity. Code 6 is binary 110, so both
    // are set and a middle angle of 0.7 is used as -0.7.
    const bool repeated = (code >> 1) & 1, odd = (code >> 2) & 1;
    for (const auto& t : triples) {
      // The extracted middle angle of a repeated order lies in [0, pi]
      // (negated for odd parity): pick the triple in that range.
      const double a2 = repeated && odd ? -t[1] : t[1];
      const LdEulerAngles ea = {t[0], a2, t[2], double(code)};
      LdMatrix m;
      Lx_Euler2Matrix(&ea, &m);
      LdEulerAngles back;
      Lx_Matrix2Euler(&m, code, &back);
      EXPECT_EQ(back.order, code);
      EXPECT_NEAR(wrap(back.a1 - ea.a1), 0.0, 2e-6) << code;
      EXPECT_NEAR(wrap(back.a2 - ea.a2), 0.0, 2e-6) << code;
      EXPECT_NEAR(wrap(back.a3 - ea.a3), 0.0, 2e-6) << code;

      LdQuaternion q, from_matrix;
      Lx_Euler2Q(&ea, &q);
      LdMatrix row_vector;
      // Lx_Euler2Matrix gives the column-vector layout while Lx_Matrix_RotationMatrix2Q reads row
      // vectors; without the transpose the quaternion would be that of the inverse rotation.
      TransposeMatrix(&m, &row_vector);
      Lx_Matrix_RotationMatrix2Q(&row_vector, &from_matrix);
      EXPECT_LT(rotation_distance(q, from_matrix), 1e-6) << code;
      Lx_Q2Euler(&q, code, &back);
      EXPECT_NEAR(wrap(back.a1 - ea.a1), 0.0, 2e-6) << code;
      EXPECT_NEAR(wrap(back.a3 - ea.a3), 0.0, 2e-6) << code;

      // The quaternion's row-vector matrix is the transpose.
      LdMatrix qm;
      Lx_Matrix_Q2RotationMatrix(&q, &qm);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(qm[i][j], m[j][i], 1e-6);
    }
  }
}

TEST(Euler, InputUnchangedAndCodesAboveTwentyThree) {
  const LdEulerAngles ea = {0.1, 0.2, 0.3, double(LX_EUL_XZY_R)};
  LdEulerAngles copy = ea;
  LdQuaternion a, b;
  Lx_Euler2Q(&copy, &a);
  // Converting the same struct twice shows a conversion that reorders or negates angles in place:
  // the second result or the byte comparison would differ.
  Lx_Euler2Q(&copy, &b);
  EXPECT_EQ(std::memcmp(&copy, &ea, sizeof ea), 0);
  EXPECT_EQ(a.x, b.x);
  // 29 is 24 + 5, so both structs must be read as the same order.
  LdEulerAngles high = {0.1, 0.2, 0.3, 29.0}, low = {0.1, 0.2, 0.3, 5.0};
  Lx_Euler2Q(&high, &a);
  Lx_Euler2Q(&low, &b);
  EXPECT_EQ(a.w, b.w);
  // An order that no integer holds is read as 0, never undefined.
  LdEulerAngles junk = {0.1, 0.2, 0.3, std::numeric_limits<double>::quiet_NaN()};
  LdEulerAngles zero = {0.1, 0.2, 0.3, 0.0};
  Lx_Euler2Q(&junk, &a);
  Lx_Euler2Q(&zero, &b);
  EXPECT_EQ(a.w, b.w);
  LdEulerAngles set;
  Lx_SetEulerAngles(0.5f, 0, 0, 0, &set);
  Lx_Euler2Q(&set, &a);
  // A turn of 0.5 about x has the half angle 0.25 in its quaternion.
  EXPECT_NEAR(a.x, std::sin(0.25), 1e-7);
  EXPECT_NEAR(a.w, std::cos(0.25), 1e-7);
}

// With a middle angle of 0 both outer turns are about X and only their sum is determined: 0.4 +
// 0.5 comes back as 0.9 in the first angle and exactly 0 in the third.
TEST(Euler, GimbalLockPutsTheTurnInTheFirstAngle) {
  const LdEulerAngles ea = {0.4, 0.0, 0.5, double(LX_EUL_XYX_S)};
  LdMatrix m;
  Lx_Euler2Matrix(&ea, &m);
  LdEulerAngles back;
  Lx_Matrix2Euler(&m, LX_EUL_XYX_S, &back);
  EXPECT_EQ(back.a3, 0.0);
  EXPECT_NEAR(back.a1, 0.9, 1e-6);
}

TEST(Euler, HeadingPitchBank) {
  LdMatrix m;
  make_identity(&m);
  rot_matrix(&m, LX_CODE_YAXIS, 30, 0);
  // Starting values that no correct result equals, so an angle left unwritten would show; the
  // order is expected to keep its 7.
  LdEulerAngles hpb = {9, 9, 9, 7};
  Lx_Matrix2HPB(&m, &hpb);
  EXPECT_NEAR(hpb.a1, 0.0, 1e-6);
  EXPECT_NEAR(std::fabs(hpb.a2), 30 * kPi / 180, 1e-6);
  EXPECT_EQ(hpb.order, 7);  // not written
}

TEST(AngleAxis, ConversionsAndClamping) {
  LdVector zero = {0, 0, 0};
  LdQuaternion q;
  // A zero axis has no direction, so the result is the identity whatever the angle, and the axis
  // stays zero.
  Lx_AngleAxis2Q(&zero, 1.0, &q, 0);
  EXPECT_EQ(q.w, 1.0);
  EXPECT_EQ(zero.z, 0.0f);
  LdVector z2 = {0, 0, 2};
  Lx_AngleAxis2Q(&z2, kPi / 2, &q, 0);
  // The caller's axis is normalized in place, from length 2 to 1.
  EXPECT_EQ(z2.z, 1.0f);
  EXPECT_NEAR(q.z, std::sin(kPi / 4), 1e-7);

  LdQuaternion id = {0, 0, 0, 1}, half = {0, 0, 1, 0};
  LdVector axis;
  double angle;
  Lx_Q2AngleAxis(&id, &axis, &angle);
  EXPECT_EQ(angle, 0.0);
  EXPECT_EQ(axis.x + axis.y + axis.z, 0.0f);
  Lx_Q2AngleAxis(&half, &axis, &angle);
  EXPECT_NEAR(angle, kPi, 1e-12);
  EXPECT_EQ(axis.z, 1.0f);

  // A turn of 3pi/2 about +y equals 2pi - 3pi/2 = pi/2 about -y, so the axis flips; 5pi only loses
  // two full turns and keeps it. An out of -1 marks angles too large for an exact answer, where
  // NaN or a value in [0, pi] is accepted.
  const struct {
    double in;
    double out;
    float axis_y;
  } cases[] = {{3 * kPi / 2, kPi / 2, -1}, {-kPi / 2, kPi / 2, -1}, {kPi / 4, kPi / 4, 1},
               {5 * kPi, kPi, 1}, {1e300, -1, 0}, {std::numeric_limits<double>::infinity(), -1, 0}};
  for (const auto& c : cases) {
    LdVector y = {0, 1, 0};
    double a = c.in;
    Lx_ClampAngleAxisTo180(&y, &a);  // huge and infinite angles end too
    if (c.out >= 0) {
      EXPECT_NEAR(a, c.out, 1e-9) << c.in;
      EXPECT_EQ(y.y, c.axis_y) << c.in;
    } else {
      EXPECT_TRUE(std::isnan(a) || (a >= 0 && a <= kPi)) << c.in;
    }
  }
  LdQuaternion big;
  LdVector x = {1, 0, 0};
  Lx_AngleAxis2Q(&x, 1.5 * kPi, &big, 0);
  Lx_QClampAngleAxisTo180(&big);
  Lx_Q2AngleAxis(&big, &axis, &angle);
  EXPECT_NEAR(angle, kPi / 2, 1e-6);
  EXPECT_NEAR(axis.x, -1.0f, 1e-6);
}

TEST(Quaternions, Algebra) {
  LdQuaternion q;
  Lx_QSet(&q, 0, 0, 0, 1.5f);
  EXPECT_EQ(q.w, 1.0);
  LdVector axis = {1, 2, 3};
  LdQuaternion a, d;
  Lx_AngleAxis2Q(&axis, 0.8, &a, 0);
  Lx_QDivide(&a, &a, &d);
  EXPECT_NEAR(d.x, 0, 1e-7);
  EXPECT_NEAR(d.w, 1, 1e-7);
  LdQuaternion inv, prod;
  Lx_QInvert(&a, &inv);
  Lx_QMultiply(&a, &inv, &prod);
  EXPECT_NEAR(prod.w, 1, 1e-7);
  LdQuaternion zero = {0, 0, 0, 0}, n;
  EXPECT_EQ(Lx_QNormalize(&zero, &n), 0.0);
  EXPECT_EQ(n.w, 1.0);
  LdMatrix m;
  Lx_Matrix_Q2RotationMatrix(&zero, &m);
  EXPECT_EQ(m[0][0], 1.0f);
  EXPECT_EQ(m[0][1], 0.0f);
  // exp(log q) = q for a unit quaternion.
  LdQuaternion lg, back;
  Lx_QLog(&a, &lg);
  // Lx_QExp takes only the three vector components, so the logarithm's w is left out.
  const double v[3] = {lg.x, lg.y, lg.z};
  Lx_QExp(v, &back);
  EXPECT_LT(rotation_distance(back, a), 1e-7);
  LdQuaternion diff;
  LX_QLogDifference(&a, &a, &diff);
  EXPECT_NEAR(diff.x, 0.0, 1e-7);
  // The product agrees with matrix products (row vectors: a x b applies a first).
  LdVector other_axis = {0, 1, -1};
  LdQuaternion b, ab;
  // This axis isn't parallel to the first, so the two rotations don't commute and a swapped
  // product order would fail the comparison below.
  Lx_AngleAxis2Q(&other_axis, 1.3, &b, 0);
  Lx_QMultiply(&b, &a, &ab);  // a first, then b
  LdMatrix ma, mb, mab, product;
  Lx_Matrix_Q2RotationMatrix(&a, &ma);
  Lx_Matrix_Q2RotationMatrix(&b, &mb);
  Lx_Matrix_Q2RotationMatrix(&ab, &mab);
  Lx_Matrix_Multiply(1, &ma, &mb, &product);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(product[i][j], mab[i][j], 1e-6);
}

TEST(Slerp, EndsAndSpecialCases) {
  LdVector axis = {0.3f, -1, 0.2f};
  LdQuaternion a, neg, out;
  Lx_AngleAxis2Q(&axis, 1.0, &a, 0);
  for (double t : {0.0, 0.3, 1.0}) {
    Lx_QSlerp(&a, &a, t, &out);
    EXPECT_LT(rotation_distance(out, a), 1e-12);
  }
  Lx_QNegate(&a, &neg);
  // The ends are the same rotation with opposite signs, so components are compared directly:
  // rotation_distance could not tell whether the curve arrives at -a.
  Lx_QSlerp(&a, &neg, 0.0, &out);
  EXPECT_NEAR(out.w, a.w, 1e-12);
  Lx_QSlerp(&a, &neg, 1.0, &out);
  EXPECT_NEAR(out.w, -a.w, 1e-12);
  EXPECT_NEAR(out.x, -a.x, 1e-12);
}

// Largest step between rotations sampled along t: continuity as rotations.
template <typename F>
double largest_step(F sample, int steps) {
  LdQuaternion previous = sample(0.0);
  double largest = 0.0;
  for (int i = 1; i <= steps; ++i) {
    // The cast keeps the division from being an integer one, which would give 0 for each sample
    // but the last.
    const LdQuaternion q = sample(double(i) / steps);
    largest = std::max(largest, rotation_distance(q, previous));
    previous = q;
  }
  return largest;
}

TEST(Slerp, InterpolationIsContinuous) {
  LdVector ax = {1, 0, 0}, ay = {0, 1, 0}, az = {0, 0, 1};
  LdQuaternion k0, c0, c1, k1;
  Lx_AngleAxis2Q(&ax, 0.2, &k0, 0);
  Lx_AngleAxis2Q(&ay, 0.9, &c0, 0);
  Lx_AngleAxis2Q(&az, 1.4, &c1, 0);
  Lx_AngleAxis2Q(&ay, 2.8, &k1, 0);
  const int steps = 2000;
  auto slerp = [&](double t) {
    LdQuaternion q;
    Lx_QSlerp(&k0, &k1, t, &q);
    return q;
  };
  auto spline = [&](double t) {
    LdQuaternion q;
    Lx_QSlerpWithDerivs(&k0, &c0, &c1, &k1, t, &q);
    return q;
  };
  // An arc of at most pi cut into 2000 even steps moves about 0.0016 a step, and at most twice
  // that in summed components, so 0.01 passes smooth motion and catches a jump.
  EXPECT_LT(largest_step(slerp, steps), 0.01);
  EXPECT_LT(largest_step(spline, steps), 0.01);
  // Nearly opposite ends take the perpendicular path.
  LdQuaternion opposite = {-k0.x, -k0.y, -k0.z, -k0.w + 1e-9};
  auto flip = [&](double t) {
    LdQuaternion q;
    Lx_QSlerp(&k0, &opposite, t, &q);
    return q;
  };
  EXPECT_LT(largest_step(flip, steps), 0.01);
}

TEST(Slerp, MultipleTurnsAreContinuous) {
  LdVector axis = {0, 0, 1};
  LdQuaternion k0 = {0, 0, 0, 1};
  for (double total : {2 * kPi, 2.5 * kPi, 5.25 * kPi}) {
    // The end key is the start turned by the total angle about the axis.
    LdQuaternion k1;
    LdVector a = axis;
    Lx_AngleAxis2Q(&a, total, &k1, 0);
    auto multi = [&](double t) {
      LdQuaternion q;
      // Each end key also serves as its neighbouring inner key, so the total angle and axis alone
      // add the extra turns.
      Lx_QMultipleSlerpWithDerivs(total, &k0, &k0, &k1, &k1, &axis, t, &q);
      return q;
    };
    EXPECT_LT(largest_step(multi, 4000), 0.01) << total;
    EXPECT_LT(rotation_distance(multi(0.0), k0), 1e-9);
    EXPECT_LT(rotation_distance(multi(1.0), k1), 1e-9);
    // Halfway the rotation is half the total angle.
    LdQuaternion half;
    LdVector h = axis;
    Lx_AngleAxis2Q(&h, total / 2, &half, 0);
    // For a total of 2pi the end keys are the same rotation, so only this midpoint, a turn of pi,
    // shows that the turn was made at all.
    EXPECT_LT(rotation_distance(multi(0.5), half), 1e-6) << total;
  }
  // Just below a full turn: the plain spline form.
  const double below = std::nextafter(2 * kPi, 0.0);
  LdQuaternion k1 = {0, 0, std::sin(1.0), std::cos(1.0)}, m, s;
  Lx_QMultipleSlerpWithDerivs(below, &k0, &k0, &k1, &k1, &axis, 0.3, &m);
  Lx_QSlerpWithDerivs(&k0, &k0, &k1, &k1, 0.3, &s);
  EXPECT_EQ(m.z, s.z);
  // Huge and infinite angles end.
  Lx_QMultipleSlerpWithDerivs(1e300, &k0, &k0, &k1, &k1, &axis, 0.5, &m);
  Lx_QMultipleSlerpWithDerivs(std::numeric_limits<double>::infinity(), &k0, &k0, &k1, &k1, &axis, 0.5, &m);
}

}  // namespace
