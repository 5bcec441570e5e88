// Matrix decompositions: row orthogonalisation, polar and spectral
// decompositions and affine parts, checked against scipy's polar
// decomposition of reference matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"

namespace {

// Builds matrices by hand or from a fixture, takes them apart and checks the parts, often by
// multiplying them back together and comparing with the input. Matrices are 4x4 with the
// translation in row 3; the helpers here compare and multiply just the upper 3x3 part and leave
// the rest as identity. Rotations, zero, rank-deficient, mirrored, NaN and nearly singular inputs
// each reach a case where a plain division or iteration would fail or the answer is not unique.
LdMatrix ident() {
  LdMatrix m;
  make_identity(&m);
  return m;
}

// Entries not listed keep their identity values, so a 3x3 list gives an affine matrix without
// translation. At most four rows of four values fit.
LdMatrix from_rows(std::initializer_list<std::initializer_list<float>> rows) {
  LdMatrix m = ident();
  int r = 0;
  for (const auto& row : rows) {
    int c = 0;
    for (float v : row) m[r][c++] = v;
    ++r;
  }
  return m;
}

// 3x3 product in the usual (row times column) sense.
LdMatrix mul3(const LdMatrix& a, const LdMatrix& b) {
  LdMatrix c = ident();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Summed in double, so each entry is rounded to float once and the helper adds little error
      // to the tolerances.
      double s = 0;
      for (int k = 0; k < 3; ++k) s += double(a[i][k]) * b[k][j];
      c[i][j] = float(s);
    }
  return c;
}

void expect_near3(const LdMatrix& got, const LdMatrix& want, double tolerance, const std::string& what) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], want[i][j], tolerance) << what << " " << i << "," << j;
}

// Tests Q times its transpose against identity, which a reflection passes as well as a rotation.
void expect_orthogonal(const LdMatrix& q, const std::string& what) {
  LdMatrix qt;
  TransposeMatrix(&q, &qt);
  expect_near3(mul3(q, qt), ident(), 1e-5, what + " orthogonal");
}

// Rows of tests/fixtures/math/affine_reference.txt (made with scipy).
struct AffineReference {
  LdMatrix m;
  // The sign taken out of the matrix, 1 or -1; r and s describe what remains after it.
  float f;
  double r[3][3], s[3][3], t[3];
};

std::vector<AffineReference> load_affine_reference() {
  std::ifstream in(std::string(VX_FIXTURES_DIR) + "/math/affine_reference.txt");
  std::vector<AffineReference> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    AffineReference a;
    // A row holds 38 numbers in this order: 16 for m, f, nine each for r and s, and three for t.
    for (auto& row : a.m.m)
      for (float& v : row) s >> v;
    s >> a.f;
    for (auto& row : a.r)
      for (double& v : row) s >> v;
    for (auto& row : a.s)
      for (double& v : row) s >> v;
    for (double& v : a.t) s >> v;
    // A short or malformed row leaves the stream failed and is dropped. The caller's check for 20
    // rows catches that, as well as a file that did not open.
    if (s) rows.push_back(a);
  }
  return rows;
}

TEST(Decompose, ScaleShearRotationTranslation) {
  LdMatrix m = ident();
  scale_matrix(&m, 2, 3, 4, 0);
  trans_matrix(&m, 1, 2, 3, 0);
  LdVector scale, shear, rot, move;
  Lx_Matrix_Decompose(&m, &scale, &shear, &rot, &move);
  EXPECT_FLOAT_EQ(scale.x, 2); EXPECT_FLOAT_EQ(scale.y, 3); EXPECT_FLOAT_EQ(scale.z, 4);
  EXPECT_EQ(shear.x, 0); EXPECT_EQ(shear.y, 0); EXPECT_EQ(shear.z, 0);
  EXPECT_EQ(rot.x, 0); EXPECT_EQ(rot.y, 0); EXPECT_EQ(rot.z, 0);
  EXPECT_FLOAT_EQ(move.x, 1); EXPECT_FLOAT_EQ(move.z, 3);

  // The determinant is negative, so all three scales change sign. What remains is diag(1, -1, -1),
  // a half turn about x, whose angle may come out as 180 or -180.
  const LdMatrix mirror = from_rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  Lx_Matrix_Decompose(&mirror, &scale, &shear, &rot, &move);
  EXPECT_FLOAT_EQ(scale.x, -1); EXPECT_FLOAT_EQ(scale.y, -1); EXPECT_FLOAT_EQ(scale.z, -1);
  EXPECT_FLOAT_EQ(std::fabs(rot.x), 180.0f);

  // At 90 degrees about y, turns about x and z share one axis and only their combination is
  // defined; z is expected to be 0.
  LdMatrix y90 = ident();
  rot_matrix(&y90, LX_CODE_YAXIS, 90, 0);
  Lx_Matrix_Decompose(&y90, &scale, &shear, &rot, &move);
  EXPECT_NEAR(rot.y, 90.0f, 1e-3f);
  EXPECT_EQ(rot.z, 0.0f);

  LdMatrix general = ident();
  rot_matrix(&general, LX_CODE_XAXIS, 20, 0);
  rot_matrix(&general, LX_CODE_YAXIS, -35, 0);
  rot_matrix(&general, LX_CODE_ZAXIS, 50, 0);
  Lx_Matrix_Decompose(&general, &scale, &shear, &rot, &move);
  EXPECT_NEAR(rot.x, 20.0f, 1e-3f);
  EXPECT_NEAR(rot.y, -35.0f, 1e-3f);
  EXPECT_NEAR(rot.z, 50.0f, 1e-3f);
}

TEST(Decompose, ZeroRowsDoNotDivide) {
  LdMatrix zero;
  reset_matrix(&zero);
  LdVector scale, shear, rot, move;
  Lx_Matrix_Decompose(&zero, &scale, &shear, &rot, &move);
  EXPECT_FALSE(std::isnan(shear.x) || std::isnan(shear.y) || std::isnan(rot.x));
}

TEST(Norms, RowAndColumnSums) {
  const LdMatrix a = from_rows({{1, -2, 0}, {0, 0, 3}, {0, 0, 0}});
  // Tells the two norms apart: the largest row sum is 1 + 2 = 3, the largest column sum 2. For a
  // both are 3.
  const LdMatrix b = from_rows({{1, -2, 0}, {0, 0, 1}, {0, 0, 0}});
  EXPECT_EQ(Lx_Matrix_NormInf(&a), 3.0f);
  EXPECT_EQ(Lx_Matrix_NormOne(&a), 3.0f);
  EXPECT_EQ(Lx_Matrix_Norm(&b, 0), 3.0f);
  EXPECT_EQ(Lx_Matrix_Norm(&b, 1), 2.0f);
  LdMatrix zero;
  reset_matrix(&zero);
  EXPECT_EQ(Lx_Matrix_FindMaxColumnIndex(&zero), -1);
  // Entries count by magnitude: a signed comparison would pick column 1. In this tie the entry in
  // row 0 wins.
  zero[0][2] = -5, zero[2][1] = 5;
  EXPECT_EQ(Lx_Matrix_FindMaxColumnIndex(&zero), 2);
}

TEST(Polar, RotationAndZero) {
  LdMatrix r = ident(), q, s;
  rot_matrix(&r, LX_CODE_XAXIS, 37, 0);
  rot_matrix(&r, LX_CODE_ZAXIS, -80, 0);
  EXPECT_NEAR(Lx_Matrix_PolarDecomposition(&r, &q, &s), 1.0f, 1e-6f);
  expect_near3(q, r, 1e-6, "Q");
  expect_near3(s, ident(), 1e-6, "S");
  LdMatrix zero;
  reset_matrix(&zero);
  EXPECT_EQ(Lx_Matrix_PolarDecomposition(&zero, &q, &s), 0.0f);
  // Any orthogonal Q fits a zero matrix, so the identity is a fixed choice that callers can rely
  // on.
  expect_near3(q, ident(), 0, "Q of zero");
  expect_near3(s, zero, 0, "S of zero");
}

// The rank-deficient paths: the orthogonal factor must still satisfy
// M = Q S with S symmetric (a rank-1 input is not lost on the way).
TEST(Polar, RankDeficientInputs) {
  const float a[3] = {1, 2, 3}, b[3] = {0.5f, -1, 2};
  LdMatrix rank1 = ident();
  // Each row is a multiple of b, such as (0.5, -1, 2) and (1, -2, 4). These values are exact in
  // float, so the determinant can come out as exactly 0.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rank1[i][j] = a[i] * b[j];
  const LdMatrix rank2 = from_rows({{1, 2, 0}, {0, 1, 3}, {1, 3, 3}});  // row 2 = row 0 + row 1
  for (const LdMatrix& m : {rank1, rank2}) {
    LdMatrix q, s;
    EXPECT_EQ(Lx_Matrix_PolarDecomposition(&m, &q, &s), 0.0f);
    expect_orthogonal(q, "rank-deficient Q");
    expect_near3(mul3(q, s), m, 1e-4, "Q S");
  }
  // Called directly with one matrix as input and output.
  LdMatrix m = rank1;
  // The output overwrites the input, so the result must not depend on entries already replaced;
  // the run with separate matrices below is the comparison.
  Lx_Matrix_DoRank1(&m, &m);
  expect_orthogonal(m, "DoRank1 in place");
  LdMatrix separate = rank1, q;
  Lx_Matrix_DoRank1(&separate, &q);
  expect_near3(m, q, 1e-6, "in place and separate agree");
}

TEST(Spectral, DiagonalAndNaN) {
  const LdMatrix d = from_rows({{3, 0, 0}, {0, -1, 0}, {0, 0, 7}});
  LdMatrix u;
  const LdDoubleVector k = Lx_Matrix_SpectralDecomposition(&d, &u);
  // A diagonal matrix needs no rotation, so the values keep their diagonal order, unsorted, and U
  // is exactly the identity.
  EXPECT_EQ(k.x, 3.0); EXPECT_EQ(k.y, -1.0); EXPECT_EQ(k.z, 7.0);
  expect_near3(u, ident(), 0, "U");
  // Symmetric input: S = U diag(k) U^T.
  const LdMatrix s = from_rows({{4, 1, -2}, {1, 3, 0.5f}, {-2, 0.5f, 5}});
  const LdDoubleVector e = Lx_Matrix_SpectralDecomposition(&s, &u);
  LdMatrix kd = ident(), ut;
  kd[0][0] = float(e.x), kd[1][1] = float(e.y), kd[2][2] = float(e.z);
  TransposeMatrix(&u, &ut);
  expect_near3(mul3(mul3(u, kd), ut), s, 1e-5, "U K U^T");
  // NaN input ends within the sweep limit.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const LdMatrix bad = from_rows({{1, nan, 0}, {nan, 1, nan}, {0, nan, 1}});
  // Comparisons with NaN are false, so a convergence test alone might never end the loop.
  // Returning from these calls is all that is required; no values are checked.
  Lx_Matrix_SpectralDecomposition(&bad, &u);
  LdMatrix q, p;
  Lx_Matrix_PolarDecomposition(&bad, &q, &p);
  LdAffineParts parts;
  Lx_Matrix_DecomposeAffine(&bad, &parts);
}

TEST(Affine, SimpleParts) {
  LdAffineParts parts;
  const LdMatrix id = ident();
  Lx_Matrix_DecomposeAffine(&id, &parts);
  EXPECT_EQ(parts.f, 1.0f);
  EXPECT_EQ(parts.t.x, 0.0);
  // A quaternion and its negative are the same rotation, so the sign of w is left open.
  EXPECT_NEAR(std::fabs(parts.q.w), 1.0, 1e-7);
  EXPECT_NEAR(std::fabs(parts.u.w), 1.0, 1e-7);
  EXPECT_NEAR(parts.k.x, 1.0, 1e-7); EXPECT_NEAR(parts.k.z, 1.0, 1e-7);
  const LdMatrix two = from_rows({{2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
  Lx_Matrix_DecomposeAffine(&two, &parts);
  EXPECT_NEAR(parts.k.x, 2.0, 1e-6); EXPECT_NEAR(parts.k.y, 2.0, 1e-6); EXPECT_NEAR(parts.k.z, 2.0, 1e-6);
  // The mirror goes into f, not into a negative stretch: -1 times a half turn about z, diag(-1,
  // -1, 1), gives diag(1, 1, -1).
  const LdMatrix flip = from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}});
  Lx_Matrix_DecomposeAffine(&flip, &parts);
  EXPECT_EQ(parts.f, -1.0f);
  EXPECT_NEAR(parts.k.x, 1.0, 1e-6); EXPECT_NEAR(parts.k.y, 1.0, 1e-6); EXPECT_NEAR(parts.k.z, 1.0, 1e-6);
}

TEST(Affine, ReferenceMatricesRoundTrip) {
  const auto rows = load_affine_reference();
  // Without this, an empty list would skip the loop and pass.
  ASSERT_EQ(rows.size(), 20u);
  int index = 0;
  for (const auto& ref : rows) {
    const std::string what = "matrix " + std::to_string(index++);
    LdAffineParts parts;
    Lx_Matrix_DecomposeAffine(&ref.m, &parts);
    EXPECT_EQ(parts.f, ref.f) << what;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(parts.t[i], ref.t[i], 1e-6) << what;

    // The rotation and the stretch agree with scipy's polar factors.
    LdMatrix r, u, ut, k = ident();
    Lx_Matrix_Q2RotationMatrix(&parts.q, &r);
    Lx_Matrix_Q2RotationMatrix(&parts.u, &u);
    TransposeMatrix(&u, &ut);
    for (int i = 0; i < 3; ++i) k[i][i] = float(parts.k[i]);
    // The order and signs of the stretch axes are not unique, so the product is compared rather
    // than u and k. Here the matrix from u stands on the right and its transpose on the left, the
    // reverse of the spectral test.
    const LdMatrix stretch = mul3(mul3(ut, k), u);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(r[i][j], ref.r[i][j], 1e-5) << what << " R " << i << j;
        EXPECT_NEAR(stretch[i][j], ref.s[i][j], 1e-5) << what << " S " << i << j;
      }

    LdMatrix rebuilt;
    Lx_Matrix_AffineParts2Matrix(&parts, &rebuilt);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        // Relative for large entries, absolute below 1: an entry of 50 may differ by 5e-4.
        const double tolerance = 1e-5 * std::max(1.0f, std::fabs(ref.m[i][j]));
        EXPECT_NEAR(rebuilt[i][j], ref.m[i][j], tolerance) << what << " " << i << "," << j;
      }

    // The parts of the inverse rebuild the inverse.
    LdAffineParts inverse_parts;
    Lx_Matrix_InvertAffine(&parts, &inverse_parts);
    LdMatrix inverse, product;
    Lx_Matrix_AffineParts2Matrix(&inverse_parts, &inverse);
    Lx_Matrix_Multiply(1, &ref.m, &inverse, &product);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(product[i][j], i == j ? 1.0f : 0.0f, 2e-5) << what;
  }
}

TEST(Affine, ZeroStretchStaysZero) {
  // In order: t, q, u, k and f, with both quaternions the identity. Inverting turns the stretch 2
  // into 0.5, while 0 must stay 0 instead of becoming infinite.
  LdAffineParts parts = {{1, 2, 3}, {0, 0, 0, 1}, {0, 0, 0, 1}, {2, 0, 4}, 1.0f};
  LdAffineParts inverse;
  Lx_Matrix_InvertAffine(&parts, &inverse);
  EXPECT_EQ(inverse.k.y, 0.0);
  EXPECT_EQ(inverse.k.x, 0.5);
}

TEST(Affine, NearlySingularMatrix) {
  // Determinant 1e-31: decomposed without dividing by zero.
  LdMatrix m = ident();
  // Still a normal float, but its square underflows to 0 in float.
  m[0][0] = 1e-31f;
  m[3][1] = 5;
  LdAffineParts parts;
  Lx_Matrix_DecomposeAffine(&m, &parts);
  EXPECT_EQ(parts.t.y, 5.0);
  LdMatrix rebuilt;
  Lx_Matrix_AffineParts2Matrix(&parts, &rebuilt);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(rebuilt[i][j], m[i][j], 1e-5) << i << "," << j;
}

}  // namespace
