// Matrix library: elementary operations and their order, inversion,
// classification, special frames, spline bases and matrix text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/text_output.h"

namespace {

// Checks matrices mostly by what they do to points: a test starts from ident(), applies
// operations, then sends points through apply(). Points behave as row vectors with the translation
// in row 3, so an operation multiplied on the right acts after those already there. Refused calls
// are checked with same_bits(), which shows that nothing was written, and with CaptureReports,
// which swaps the global error handler for one scope. Text output is read back from temporary
// files, and the matrix listing gets its nine matrices through a replaced entry in the scene seam.
LdMatrix ident() {
  LdMatrix m;
  make_identity(&m);
  return m;
}

LdVector apply(const LdMatrix& m, LdVector p) {
  LdVector out;
  Lx_Vector_Transform(1, 1, 1, 1, 1, 1, &p, &m, &out);
  return out;
}

// The tolerance is absolute for each coordinate, so tests with larger coordinates or longer chains
// of rounding pass 1e-5.
void expect_point(LdVector got, LdVector want, float tolerance = 1e-6f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// A tolerance of 0 demands equal values, and a NaN fails at any tolerance because its difference
// compares false.
void expect_matrix(const LdMatrix& got, const LdMatrix& want, float tolerance = 1e-6f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[r][c], want[r][c], tolerance) << r << "," << c;
}

// Compares representations, not values: 0 and -0 differ, and a NaN equals an identical NaN. This
// makes it strict enough to show that a matrix was left alone.
bool same_bits(const LdMatrix& a, const LdMatrix& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::memcmp(&a[r][c], &b[r][c], sizeof(float)) != 0) return false;
  return true;
}

// Captures reports so that error paths can be checked.
std::vector<std::string> g_keys;
// Returns to the reporting code, which then carries on to its own status return, so a test can
// check both the key and the status.
void capture(LdErrorReport* r) { g_keys.emplace_back(r->label); }
// The member initialiser reads the old handler before the constructor body replaces it. The
// destructor puts it back even when an ASSERT leaves the test early. The keys are cleared at the
// start, not at the end.
struct CaptureReports {
  LX_Error_Handler saved = Lv_Error_Handler;
  CaptureReports() {
    g_keys.clear();
    Lv_Error_Handler = capture;
  }
  ~CaptureReports() { Lv_Error_Handler = saved; }
};

// The three cases follow the cycle X to Y, Y to Z, Z to X. A wrong sign in one axis would show in
// its own case alone.
TEST(Elementary, PrincipalRotationsAreRightHanded) {
  LdMatrix m = ident();
  rot_matrix(&m, LX_CODE_ZAXIS, 90, 0);
  expect_point(apply(m, {1, 0, 0}), {0, 1, 0});
  m = ident();
  rot_matrix(&m, LX_CODE_XAXIS, 90, 0);
  expect_point(apply(m, {0, 1, 0}), {0, 0, 1});
  m = ident();
  rot_matrix(&m, LX_CODE_YAXIS, 90, 0);
  expect_point(apply(m, {0, 0, 1}), {1, 0, 0});
  m = ident();
  rot_matrix(&m, 17, 90, 0);  // not an axis: nothing changes
  EXPECT_TRUE(same_bits(m, ident()));
}

TEST(Elementary, PreAndPostMultiplication) {
  LdMatrix m = ident();
  scale_matrix(&m, 2, 2, 2, 0);
  LdMatrix pre = m, post = m;
  // A last argument of 1 puts the move before the scaling, so the step of 1 is doubled to 2. With
  // 0 the move comes after the scaling and stays 1.
  trans_matrix(&pre, 1, 0, 0, 1);
  trans_matrix(&post, 1, 0, 0, 0);
  EXPECT_FLOAT_EQ(pre[3][0], 2.0f);
  EXPECT_FLOAT_EQ(post[3][0], 1.0f);
}

TEST(Elementary, RotationAboutALine) {
  const float origin[3] = {0, 0, 0}, z[3] = {0, 0, 1};
  LdMatrix line = ident(), axis = ident();
  ASSERT_EQ(rot_3d_matrix(&line, 90, origin, z, 0), 0);
  rot_matrix(&axis, LX_CODE_ZAXIS, 90, 0);
  expect_matrix(line, axis);
  // Exchanged points turn the other way.
  LdMatrix back = ident();
  // The axis points from the first point to the second, so swapping them reverses the sense of the
  // turn.
  rot_3d_matrix(&back, 90, z, origin, 0);
  expect_point(apply(back, {1, 0, 0}), {0, -1, 0});
  // A line off the origin keeps its points fixed.
  const float p[3] = {1, 2, 3}, q[3] = {2, 4, 5};
  LdMatrix off = ident();
  rot_3d_matrix(&off, 33, p, q, 0);
  expect_point(apply(off, {1, 2, 3}), {1, 2, 3}, 1e-5f);
  // The step from p to q is (1, 2, 2), and p plus twice that is (3, 6, 7): a point on the line
  // beyond q, which must stay fixed too.
  expect_point(apply(off, {3, 6, 7}), {3, 6, 7}, 1e-5f);
  // Along -X: the branch without the first turn.
  const float x0[3] = {0, 0, 0}, xneg[3] = {-2, 0, 0};
  LdMatrix along = ident();
  rot_3d_matrix(&along, 90, x0, xneg, 0);
  // About +X this turn would take Y to +Z, so about -X it takes Y to -Z.
  expect_point(apply(along, {0, 1, 0}), {0, 0, -1});
}

TEST(Elementary, RotationAboutCoincidentOrNaNPointsIsRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float p[3] = {1, 2, 3};
  const float bad[3] = {nan, 2, 3};
  // Each value fits a float, but 3e38 minus -3e38 is 6e38, above the float limit of about 3.4e38,
  // so the difference becomes infinite.
  const float huge[3] = {3e38f, -3e38f, 0}, far[3] = {-3e38f, 3e38f, 0};
  LdMatrix m = ident();
  scale_matrix(&m, 2, 3, 4, 0);
  const LdMatrix before = m;
  CaptureReports reports;
  EXPECT_EQ(rot_3d_matrix(&m, 45, p, p, 0), 1);
  EXPECT_EQ(rot_3d_matrix(&m, 45, p, bad, 1), 1);
  EXPECT_EQ(rot_3d_matrix(&m, 45, huge, far, 0), 1);  // the difference overflows
  EXPECT_TRUE(same_bits(m, before));
  // The creating form must leave its output alone as well when it refuses.
  LdMatrix out = before;
  EXPECT_EQ(create_3d_rot_matrix(45, p, p, &out), 1);
  EXPECT_TRUE(same_bits(out, before));
  // Four refused calls give four reports, one for each.
  ASSERT_EQ(g_keys.size(), 4u);
  EXPECT_EQ(g_keys[0], "ERR_ROTATION_AXIS_POINTS");
}

TEST(Elementary, Shear) {
  const float u[3] = {0, 1, 0}, w[3] = {1, 0, 0};
  LdMatrix m = ident();
  ASSERT_EQ(shear_matrix(&m, u, w, 45, 0), 0);
  // The tangent of 45 degrees is 1, so a point at height 1 along u moves by 1 along w. The next
  // point has no height along u and stays where it is.
  expect_point(apply(m, {0, 1, 0}), {1, 1, 0});
  expect_point(apply(m, {5, 0, 7}), {5, 0, 7});
  // Parallel vectors give the identity.
  LdMatrix parallel = ident();
  shear_matrix(&parallel, w, w, 30, 0);
  expect_matrix(parallel, ident());
}

TEST(Elementary, ShearWithZeroVectorIsRefused) {
  const float zero[3] = {0, 0, 0}, x[3] = {1, 0, 0};
  LdMatrix m = ident();
  CaptureReports reports;
  // Either vector may be the zero one. Each call returns 1, files one report and leaves the matrix
  // as it was.
  EXPECT_EQ(shear_matrix(&m, zero, x, 45, 0), 1);
  EXPECT_EQ(shear_matrix(&m, x, zero, 45, 0), 1);
  EXPECT_TRUE(same_bits(m, ident()));
  ASSERT_EQ(g_keys.size(), 2u);
  EXPECT_EQ(g_keys[1], "ERR_SHEAR_AXIS");
}

TEST(Inverse, ScaledAndTranslated) {
  LdMatrix m = ident(), inv;
  scale_matrix(&m, 2, 4, 8, 0);
  trans_matrix(&m, 1, 2, 3, 0);
  ASSERT_EQ(InvertMatrix(&m, &inv), 0);
  LdMatrix want = ident();
  // Undoing the move after undoing the scale gives -1/2, -2/4 and -3/8 in row 3. The scales are
  // powers of two, so these values are exact in a float and the comparison can use a tolerance of
  // 0.
  want[0][0] = 0.5f, want[1][1] = 0.25f, want[2][2] = 0.125f;
  want[3][0] = -0.5f, want[3][1] = -0.5f, want[3][2] = -0.375f;
  expect_matrix(inv, want, 0.0f);
  LdMatrix product;
  matrix_mult_2(&m, &inv, &product);
  expect_matrix(product, ident());
  // Success is 1 here but 0 from InvertMatrix, so the two results must not be tested alike.
  EXPECT_EQ(Lx_Matrix_Invert(&m, &m), 1);  // on copies: may be the same matrix
  expect_matrix(m, want, 0.0f);
}

TEST(Inverse, SingularMatrices) {
  LdMatrix tiny = ident(), inv;
  tiny[0][0] = 1e-31f;  // determinant 1e-31
  // A singular matrix gives -1 here and 0 from Lx_Matrix_Invert. The output is written even so,
  // which means a caller must look at the status before using it.
  EXPECT_EQ(InvertMatrix(&tiny, &inv), -1);
  EXPECT_EQ(inv[0][0], 1.0f);  // the unscaled adjoint stays
  EXPECT_EQ(Lx_Matrix_Invert(&tiny, &inv), 0);
  LdMatrix zero;
  reset_matrix(&zero);
  EXPECT_EQ(Lx_Matrix_Invert(&zero, &inv), 0);
  LdMatrix adj;
  LdMatrix m = ident();
  scale_matrix(&m, 2, 3, 4, 0);
  // Returns the determinant, 2 * 3 * 4 = 24. The first adjoint entry is 3 * 4 = 12, not yet
  // divided by it.
  EXPECT_FLOAT_EQ(Lx_Matrix_Adjoint(&m, &adj), 24.0f);
  EXPECT_FLOAT_EQ(adj[0][0], 12.0f);
}

TEST(Products, OrderFlagAndAliasing) {
  // A rotation about Z and an uneven scale with a move do not commute, so ab and ba differ and a
  // mistaken order cannot pass.
  LdMatrix a = ident(), b = ident();
  rot_matrix(&a, LX_CODE_ZAXIS, 30, 0);
  trans_matrix(&b, 1, 2, 3, 0);
  scale_matrix(&b, 1, 2, 1, 0);
  LdMatrix ab, ba;
  matrix_mult_2(&a, &b, &ab);
  matrix_mult_2(&b, &a, &ba);
  LdMatrix out = a;
  // Flag 1 multiplies first by second, and 0 second by first. The output is also an input here, so
  // writing entries before all inputs are read would spoil the product.
  Lx_Matrix_Multiply(1, &out, &b, &out);
  EXPECT_TRUE(same_bits(out, ab));
  out = a;
  Lx_Matrix_Multiply(0, &out, &b, &out);
  EXPECT_TRUE(same_bits(out, ba));
  out = a;
  // Both arguments are the same matrix, which is squared in place.
  matrix_mult(&out, &out);
  LdMatrix aa;
  matrix_mult_2(&a, &a, &aa);
  EXPECT_TRUE(same_bits(out, aa));
  LdMatrix t = ab;
  Lx_Matrix_Transpose(&t, &t);
  EXPECT_EQ(t[0][3], ab[3][0]);
  EXPECT_EQ(t[2][1], ab[1][2]);
}

TEST(Classification, Classes) {
  LdMatrix near = ident();
  // Deviations just under 1e-5, both off and on the diagonal, still count as the identity.
  near[0][1] = 9e-6f, near[3][2] = -9e-6f, near[1][1] = 1.000005f;
  LdMatrix scale = ident();
  scale[0][0] = 2;
  LdMatrix scale_move = scale;
  scale_move[3][2] = 3;
  LdMatrix rot = ident();
  rot_matrix(&rot, LX_CODE_XAXIS, 10, 0);
  LdMatrix rot_move = rot;
  rot_move[3][0] = 1;
  // One off-diagonal entry alone must be enough to rule out the scale class.
  LdMatrix only12 = ident();
  only12[1][2] = 0.5f;
  LdMatrix move = ident();
  move[3][1] = -4;
  const struct {
    LdMatrix m;
    LX_Matrix_Class cls;
  } cases[] = {{ident(), LX_MATRIX_IDENTITY},  {near, LX_MATRIX_IDENTITY},
               {move, LX_MATRIX_TRANSLATE},    {scale, LX_MATRIX_SCALE},
               {scale_move, LX_MATRIX_SCALE_TRANSLATE}, {rot, LX_MATRIX_GENERAL_3X3},
               {rot_move, LX_MATRIX_GENERAL},  {only12, LX_MATRIX_GENERAL_3X3}};
  for (const auto& c : cases) EXPECT_EQ(LX_DetermineMatrixClassification(&c.m), c.cls);
}

TEST(Frames, LineToYAxis) {
  const float p1[3] = {1, 1, 1}, p2[3] = {1, 3, 1};
  LdMatrix m, inv;
  // The first point goes to the origin and the second onto the Y axis at its distance from the
  // first, here 2. The last argument chooses the side: 0 gives +Y and 1 gives -Y. Success is 1.
  ASSERT_EQ(Create_Line2Yaxis_Matrix(p1, p2, &m, &inv, 0), 1);
  expect_point(apply(m, {1, 1, 1}), {0, 0, 0});
  expect_point(apply(m, {1, 3, 1}), {0, 2, 0});
  expect_point(apply(inv, {0, 2, 0}), {1, 3, 1});
  ASSERT_EQ(Create_Line2Yaxis_Matrix(p1, p2, &m, &inv, 1), 1);
  expect_point(apply(m, {1, 3, 1}), {0, -2, 0});
  // A general line.
  const LdVector a = {-1, 2, 0.5f}, b = {3, -1, 2};
  int status = 0;
  Lx_Matrix_Create_Line2YaxisMatrix(&a, &b, &m, &inv, &status);
  ASSERT_EQ(status, 1);
  // The points differ by (4, -3, 1.5), whose squares are 16, 9 and 2.25. The mapping is rigid, so
  // the second point lands at that length on the axis.
  const float length = std::sqrt(16.0f + 9.0f + 2.25f);
  expect_point(apply(m, b), {0, length, 0}, 1e-5f);
  // Coinciding points: nothing written.
  LdMatrix untouched = ident();
  Lx_Matrix_Create_Line2YaxisMatrix(&a, &a, &untouched, &inv, &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(same_bits(untouched, ident()));
}

TEST(Frames, AxisRotation) {
  const LdVector axis = {0, 0, 5};
  LdMatrix m;
  // The angle is in radians and the axis need not have unit length: (0, 0, 5) turns just as (0, 0,
  // 1) would.
  Lx_Matrix_Create_Axis_Rotation(static_cast<float>(M_PI / 2), &axis, &m);
  expect_point(apply(m, {1, 0, 0}), {0, 1, 0});
  const LdVector zero = {0, 0, 0};
  // m still holds the previous rotation, so this shows that a zero axis writes the identity and
  // does not merely leave the output alone.
  Lx_Matrix_Create_Axis_Rotation(1.0f, &zero, &m);
  EXPECT_TRUE(same_bits(m, ident()));
  // Agrees with the rotation about a line through the origin.
  const LdVector diag = {1, 1, 1};
  const float o[3] = {0, 0, 0}, d[3] = {1, 1, 1};
  LdMatrix line = ident();
  Lx_Matrix_Create_Axis_Rotation(0.7f, &diag, &m);
  // This function takes degrees, hence the factor 57.2957795: 0.7 radians is about 40.1 degrees.
  rot_3d_matrix(&line, 0.7f * 57.2957795f, o, d, 0);
  expect_matrix(m, line, 1e-5f);
}

TEST(Splines, BasisMatrices) {
  LdMatrix tension, bspline;
  // Tension 1 must give the uniform B-spline, whose entries are the integers below divided by 6.
  setup_bicubic_matrix(&tension, LX_CODE_TENSION, 1, 0);
  const float b[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 0, 3, 0}, {1, 4, 1, 0}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) bspline[r][c] = b[r][c] / 6.0f;
  expect_matrix(tension, bspline);
  LdMatrix zero, small;
  // A cardinal parameter of 0 gives the same matrix, bit for bit, as 0.001.
  setup_bicubic_matrix(&zero, LX_CODE_CARDINAL, 0, 0);
  setup_bicubic_matrix(&small, LX_CODE_CARDINAL, 0.001f, 0);
  EXPECT_TRUE(same_bits(zero, small));
  // Every basis reproduces constants: columns of rows 0..3 sum to 1 at t=1.
  for (std::int16_t code : {LX_CODE_BEZIER, LX_CODE_BETA, LX_CODE_BETA2, LX_CODE_CARDINAL, LX_CODE_TENSION}) {
    LdMatrix m;
    setup_bicubic_matrix(&m, code, 1.0f, 0.5f);
    // At t = 1 all powers of t are 1, so the sum of the 16 entries is the sum of the four weights.
    // For the B-spline the first three rows cancel and the last gives (1 + 4 + 1) / 6 = 1.
    float sum = 0;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) sum += m[r][c];
    EXPECT_NEAR(sum, 1.0f, 1e-6f) << code;
  }
}

TEST(SplinesDeathTest, UnknownBasisIsFatal) {
  LdMatrix m;
  // The call runs in a child process, so its exit does not end the test program. The child's error
  // output must contain the function's name.
  EXPECT_EXIT(setup_bicubic_matrix(&m, 999, 1, 1), testing::ExitedWithCode(1), "setup_bicubic_matrix");
}

std::string read_all(FILE* f) {
  // The file has just been written through the same stream, and C requires a reposition before it
  // may be read. Closing it remains the caller's job.
  std::rewind(f);
  std::string text;
  char buffer[256];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

TEST(Text, ScriptMatrixAndPlainRows) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const LdMatrix m = ident();
  // The script form prints only the first three columns, so the identity's last row shows as zeros
  // without its final 1.
  LX_Lumscript_Show_Matrix2File(f, "  ", &m);
  EXPECT_EQ(read_all(f),
            "  matrix (\n"
            "  \t(1       , 0       , 0       ), \n"
            "  \t(0       , 1       , 0       ), \n"
            "  \t(0       , 0       , 1       ), \n"
            "  \t(0       , 0       , 0       )\n"
            "  ),\n");
  std::fclose(f);
  f = std::tmpfile();
  LdMatrix s = ident();
  // The value is shortened to 0.123 and padded to a column of nine characters.
  s[3][0] = 0.123456f;
  show_matrix_to_file(f, &s);
  const std::string text = read_all(f);
  std::fclose(f);
  EXPECT_NE(text.find("\t\t\t0.123    0        0        1        \n"), std::string::npos) << text;
}

TEST(Text, ConsoleGoesThroughMorePrintf) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  FILE* saved = Lv_more_printf_file_handle;
  Lv_more_printf_file_handle = f;
  LdMatrix m = ident();
  m[0][1] = -2.5f;
  Lx_Matrix_Display(&m, 2);
  show_matrix_to_file(stdout, &m);  // the console: through more_printf too
  // The old handle goes back before the file closes, so later output cannot reach a closed stream.
  Lv_more_printf_file_handle = saved;
  const std::string text = read_all(f);
  std::fclose(f);
  // Two tabs, as asked for by the argument 2, four columns of nine and the newline make 39
  // characters.
  EXPECT_EQ(text.substr(0, 39), "\t\t1        -2.5     0        0        \n");
  EXPECT_NE(text.find("\t\t\t0        0        0        1        \n"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
}

// The scene's side of a matrix listing, as the scene database answers it
// through the runtime's scene seam.
bool g_have_scene = false;
LdMatrix g_scene_matrices[9];

// Answers false without touching the outputs when there is no scene. Otherwise it hands out
// pointers to the global matrices, not copies, so a test must fill them before listing.
bool scene_matrices(const LdMatrix* matrices[9], int* confirm_overwrite) {
  if (!g_have_scene) return false;
  for (int i = 0; i < 9; ++i) matrices[i] = &g_scene_matrices[i];
  *confirm_overwrite = 0;
  return true;
}

// Puts scene_matrices into the seam for one scope.
struct SceneMatrices {
  decltype(Lv_Runtime_Scene_Seam.matrices_for_listing) saved = Lv_Runtime_Scene_Seam.matrices_for_listing;
  SceneMatrices() { Lv_Runtime_Scene_Seam.matrices_for_listing = scene_matrices; }
  ~SceneMatrices() { Lv_Runtime_Scene_Seam.matrices_for_listing = saved; }
};

TEST(Text, MatrixListing) {
  SceneMatrices seam;
  // The process number keeps test runs going on at the same time from sharing a file.
  const std::string path = testing::TempDir() + "matrix_listing_" + std::to_string(::getpid()) + ".txt";
  std::remove(path.c_str());
  g_have_scene = false;
  list_matrices(path.c_str());  // no scene: nothing to list
  EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr);

  g_have_scene = true;
  for (int i = 0; i < 9; ++i) {
    g_scene_matrices[i] = ident();
    // Each matrix carries its index in row 3, so the 8 looked for below proves that the ninth was
    // listed.
    g_scene_matrices[i][3][0] = float(i);
  }
  list_matrices(path.c_str());
  FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  const std::string text = read_all(f);
  std::fclose(f);
  std::remove(path.c_str());
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("\nInternal system matrices (not initialized until first rendering):\n\n"
                       "Primitive space to eye space for last primitive rendered:\n"
                       "\t\t\t1        0        0        0        \n",
                       0),
            0u);
  EXPECT_NE(text.find("Ndc screen space to 2D Texture map space:\n\t\t\t1 "), std::string::npos);
  EXPECT_NE(text.find("\t\t\t8        0        0        1        \n"), std::string::npos);
  // The heading has 3 newlines, and each of the nine matrices adds a title and four rows: 3 + 45 =
  // 48.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 9 * 5);

  CaptureReports reports;
  // The scene is still present, so the listing gets as far as opening the file, which fails for
  // want of the directory.
  list_matrices((testing::TempDir() + "no/such/dir/list.txt").c_str());
  g_have_scene = false;
  ASSERT_FALSE(g_keys.empty());
  EXPECT_EQ(g_keys.back(), "OUTERR_FILE_OPEN_WRITE");
}

}  // namespace
