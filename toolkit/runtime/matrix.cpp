// The toolkit's 4x4 matrix library: products, the elementary operations
// multiplied into a matrix, inversion and adjoint, classification, special
// frames, spline bases and the public Lx_Matrix_ calls. All arithmetic is
// single precision; trigonometry is taken in double and stored as floats.
#include <cmath>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"

namespace {

// pi/180 rounded to a float, as every degree conversion uses it.
constexpr float kDegToRad = 0.0174532924f;

LdMatrix identity() {
  LdMatrix m;
  make_identity(&m);
  return m;
}

// Multiplies op into m before or after it.
void multiply_in(LdMatrix* m, const LdMatrix& op, std::int16_t pre) {
  // Row vectors meet the left factor first. With m a translation by 5 along x and op a scale by 2,
  // x = 1 goes to 2 and then 7 when pre is set, but to 6 and then 12 when it is not.
  if (pre) {
    LdMatrix result;
    matrix_mult_2(&op, m, &result);
    *m = result;
  } else {
    matrix_mult(m, &op);
  }
}

// The sine signs suit row vectors: row i is the image of axis i. A positive angle turns Y towards
// Z, Z towards X and X towards Y, so 90 degrees about Z takes (1, 0, 0) to (0, 1, 0). An unknown
// axis leaves the identity, which makes rot_matrix a no-op.
LdMatrix principal_rotation(std::int16_t axis, float degrees) {
  LdMatrix r = identity();
  const double radians = degrees * kDegToRad;
  const float c = static_cast<float>(std::cos(radians));
  const float s = static_cast<float>(std::sin(radians));
  switch (axis) {
    case LX_CODE_XAXIS:
      r[1][1] = c, r[1][2] = s, r[2][1] = -s, r[2][2] = c;
      break;
    case LX_CODE_YAXIS:
      r[0][0] = c, r[0][2] = -s, r[2][0] = s, r[2][2] = c;
      break;
    case LX_CODE_ZAXIS:
      r[0][0] = c, r[0][1] = s, r[1][0] = -s, r[1][1] = c;
      break;
    default:
      break;
  }
  return r;
}

}  // namespace

void make_identity(LdMatrix* m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
}

void reset_matrix(LdMatrix* m) {
  for (auto& row : m->m)
    for (float& v : row) v = 0.0f;
}

void copy_ctm(const LdMatrix* src, LdMatrix* dst) { *dst = *src; }
void LX_Matrix_Convert(const LdMatrix* src, LdMatrix* dst) { *dst = *src; }
void LX_Matrix_Unconvert(const LdMatrix* src, LdMatrix* dst) { *dst = *src; }

void matrix_mult_2(const LdMatrix* a, const LdMatrix* b, LdMatrix* c) {
  // Summed into a local: the compiler need not assume c overlaps a or b,
  // which makes the product several times faster.
  LdMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = a->m[i][0] * b->m[0][j];
      sum += a->m[i][1] * b->m[1][j];
      sum += a->m[i][2] * b->m[2][j];
      sum += a->m[i][3] * b->m[3][j];
      r.m[i][j] = sum;
    }
  *c = r;
}

// Passing a as both factor and result works because matrix_mult_2 stores its result after its last
// read.
void matrix_mult(LdMatrix* a, const LdMatrix* b) { matrix_mult_2(a, b, a); }

void trans_matrix(LdMatrix* m, float x, float y, float z, std::int16_t pre) {
  LdMatrix t = identity();
  t[3][0] = x, t[3][1] = y, t[3][2] = z;
  multiply_in(m, t, pre);
}

// A zero factor flattens an axis and makes the matrix singular, so InvertMatrix then refuses it.
void scale_matrix(LdMatrix* m, float x, float y, float z, std::int16_t pre) {
  LdMatrix s = identity();
  s[0][0] = x, s[1][1] = y, s[2][2] = z;
  multiply_in(m, s, pre);
}

void rot_matrix(LdMatrix* m, std::int16_t axis, float degrees, std::int16_t pre) {
  multiply_in(m, principal_rotation(axis, degrees), pre);
}

// Moves p to the origin, turns the axis onto +Z, rotates about Z, then undoes the turns and the
// move in reverse order. The inverse turns are written out directly, since a rotation's inverse is
// its transpose.
int create_3d_rot_matrix(float degrees, const float* p, const float* q, LdMatrix* out) {
  float d[3];
  vecsub(q, p, d);
  // The squares are summed in double, where the square of a large or tiny float neither overflows
  // nor vanishes. The negated test below also catches a NaN length.
  const double length = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
  // The points may come from files: equal points have no axis to turn about.
  if (!(length > 0.0) || !std::isfinite(length)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ROTATION_AXIS_POINTS", "create_3d_rot_matrix()");
    return 1;
  }
  const float dx = static_cast<float>(d[0] / length);
  const float dy = static_cast<float>(d[1] / length);
  const float dz = static_cast<float>(d[2] / length);
  // Length of the unit direction's projection on the YZ plane. It is 0 for an axis along X, where
  // r1 would divide by zero; r1 is then left out, as the axis already lies in the XZ plane.
  const float l = std::sqrt(dy * dy + dz * dz);

  LdMatrix r1 = identity(), r1_inv = identity(), r2 = identity(), r2_inv = identity();
  if (l > 0.0f) {
    // r1 turns about X and takes the direction (dx, dy, dz) to (dx, 0, l).
    r1[1][1] = r1[2][2] = dz / l;
    r1[1][2] = dy / l;
    r1[2][1] = -dy / l;
    r1_inv[1][1] = r1_inv[2][2] = dz / l;
    r1_inv[1][2] = -dy / l;
    r1_inv[2][1] = dy / l;
  }
  // r2 turns about Y and takes (dx, 0, l) to (0, 0, 1), because dx * dx + l * l is 1. For an axis
  // along +X, l is 0 and dx is 1, so X goes straight to Z.
  r2[0][0] = r2[2][2] = l;
  r2[0][2] = dx;
  r2[2][0] = -dx;
  r2_inv[0][0] = r2_inv[2][2] = l;
  r2_inv[0][2] = -dx;
  r2_inv[2][0] = dx;

  LdMatrix m = identity();
  trans_matrix(&m, -p[0], -p[1], -p[2], 0);
  if (l > 0.0f) matrix_mult(&m, &r1);
  matrix_mult(&m, &r2);
  rot_matrix(&m, LX_CODE_ZAXIS, degrees, 0);
  matrix_mult(&m, &r2_inv);
  if (l > 0.0f) matrix_mult(&m, &r1_inv);
  trans_matrix(&m, p[0], p[1], p[2], 0);
  *out = m;
  return 0;
}

int rot_3d_matrix(LdMatrix* m, float degrees, const float* p, const float* q, std::int16_t pre) {
  LdMatrix r;
  // The rotation is built in a local first, so a failure returns before m is touched.
  if (create_3d_rot_matrix(degrees, p, q, &r)) return 1;
  multiply_in(m, r, pre);
  return 0;
}

// Builds p' = p + tan(degrees) * (p . q) * w, where w is the unit v2 and q the part of the unit v1
// at right angles to it. With v1 along X, v2 along Y and 45 degrees, (2, 0, 0) goes to (2, 2, 0).
int shear_matrix(LdMatrix* m, const float* v1, const float* v2, float degrees, std::int16_t pre) {
  float u[3] = {v1[0], v1[1], v1[2]};
  float w[3] = {v2[0], v2[1], v2[2]};
  // The vectors are normalised as copies, so the caller's stay as they were. The final argument of
  // the report tells which of the two failed.
  if (LX_Normalize(u) < 0.0f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SHEAR_AXIS", "shear_matrix()", 1);
    return 1;
  }
  if (LX_Normalize(w) < 0.0f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SHEAR_AXIS", "shear_matrix()", 2);
    return 1;
  }
  LdHVector k, q;
  // The two cross products leave q = u - (u . w) w. Parallel vectors make q zero, and the shear is
  // then the identity.
  cross_prod(w, u, &k);
  cross_prod(&k.x, w, &q);
  const float tangent = static_cast<float>(std::tan(double(degrees * kDegToRad)));
  LdMatrix tensor, shear;
  MatrixTensorProduct(&q.x, w, tangent, &tensor);
  // The tensor has w by row and q by column; row vectors need q by row and w by column, hence the
  // transpose.
  TransposeMatrix(&tensor, &shear);
  // The tensor product overwrote the 3x3 diagonal, so the identity part is added back here.
  // Element [3][3] is already 1.
  for (int i = 0; i < 3; ++i) shear[i][i] += 1.0f;
  multiply_in(m, shear, pre);
  return 0;
}

// Writes the transposed cofactors, so the 3x3 parts satisfy src x dst = determinant x identity.
// For a diagonal of 2, 3, 4 the result is 12, 8, 6 with determinant 24. The translation of src is
// ignored. dst must not be src, as elements of s are still read after the first writes to d.
float Calc_Adjoint(const LdMatrix* src, LdMatrix* dst) {
  const auto& s = src->m;
  auto& d = dst->m;
  d[0][0] = s[1][1] * s[2][2] - s[2][1] * s[1][2];
  d[1][0] = -(s[1][0] * s[2][2] - s[2][0] * s[1][2]);
  d[2][0] = s[1][0] * s[2][1] - s[2][0] * s[1][1];
  d[0][1] = -(s[0][1] * s[2][2] - s[2][1] * s[0][2]);
  d[1][1] = s[0][0] * s[2][2] - s[2][0] * s[0][2];
  d[2][1] = -(s[0][0] * s[2][1] - s[2][0] * s[0][1]);
  d[0][2] = s[0][1] * s[1][2] - s[1][1] * s[0][2];
  d[1][2] = -(s[0][0] * s[1][2] - s[1][0] * s[0][2]);
  d[2][2] = s[0][0] * s[1][1] - s[1][0] * s[0][1];
  d[0][3] = d[1][3] = d[2][3] = 0.0f;
  d[3][0] = d[3][1] = d[3][2] = 0.0f;
  d[3][3] = 1.0f;
  // Expands along row 0 of src, reusing the cofactors just stored in column 0 of dst.
  return s[0][0] * d[0][0] + s[0][1] * d[1][0] + s[0][2] * d[2][0];
}

double LX_Determinant_3x3(const LdMatrix& m) {
  const auto& s = m.m;
  // A uniform scale of 1e-16 has determinant 1e-48, which a float would round to 0 and a double
  // holds.
  const auto at = [&](int i, int j) { return static_cast<double>(s[i][j]); };
  return at(0, 0) * (at(1, 1) * at(2, 2) - at(2, 1) * at(1, 2)) - at(0, 1) * (at(1, 0) * at(2, 2) - at(2, 0) * at(1, 2)) +
         at(0, 2) * (at(1, 0) * at(2, 1) - at(2, 0) * at(1, 1));
}

// A determinant of exactly 0 does not count as mirroring.
bool LX_Mirrors(const LdMatrix& m) { return LX_Determinant_3x3(m) < 0.0; }

std::int16_t InvertMatrix(const LdMatrix* src, LdMatrix* dst) {
  const float det = Calc_Adjoint(src, dst);
  // The cut-off is absolute, not relative to the matrix's size: a uniform scale of 1e-11 has
  // determinant 1e-33 and counts as singular.
  if (det > -1e-30f && det < 1e-30f) return -1;
  const float inv_det = 1.0f / det;
  auto& d = dst->m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d[i][j] *= inv_det;
  // From p' = pA + t follows p = p'A^-1 - tA^-1, so row 3 needs the 3x3 inverse finished first. A
  // scale of 2 with translation 6 inverts to a scale of 0.5 with translation -3.
  const float* t = src->m[3];
  for (int j = 0; j < 3; ++j) d[3][j] = -(t[0] * d[0][j] + t[1] * d[1][j] + t[2] * d[2][j]);
  d[0][3] = d[1][3] = d[2][3] = 0.0f;
  d[3][3] = 1.0f;
  return 0;
}

void MatrixTensorProduct(const float* a, const float* b, float factor, LdMatrix* out) {
  make_identity(out);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out->m[i][j] = a[j] * b[i] * factor;
}

// dst must not be src: writing [j][i] would destroy an element not yet read.
void TransposeMatrix(const LdMatrix* src, LdMatrix* dst) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) dst->m[j][i] = src->m[i][j];
}

std::int16_t Create_Line2Yaxis_Matrix(const float* p1, const float* p2, LdMatrix* out,
                                      LdMatrix* inverse, std::int16_t reverse) {
  float d[3];
  if (reverse)
    vecsub(p1, p2, d);
  else
    vecsub(p2, p1, d);
  // Written as a negated comparison so that NaN is refused too. Neither out nor inverse has been
  // written at this point.
  if (!(LX_Normalize(d) >= 1e-6f)) return 0;
  const float dx = d[0], dy = d[1], dz = d[2];
  const float l = std::sqrt(dy * dy + dz * dz);
  // h and j are the direction's Y and Z shares within the YZ plane. For a line along X they have
  // no meaning, and the defaults 1 and 0 give a quarter turn about Z that takes the line onto +Y.
  float h = 1.0f, j = 0.0f;
  if (!(std::fabs(l) < 1e-6f || dx == 1.0f)) {
    h = dy / l;
    j = dz / l;
  }
  LdMatrix& m = *out;
  m[0][0] = l, m[0][1] = dx, m[0][2] = 0.0f, m[0][3] = 0.0f;
  m[1][0] = -h * dx, m[1][1] = h * l, m[1][2] = -j, m[1][3] = 0.0f;
  m[2][0] = -j * dx, m[2][1] = j * l, m[2][2] = h, m[2][3] = 0.0f;
  // Row 3 is -p1 times the 3x3 part, which sends p1 to the origin whichever way the line is
  // reversed. This sum is shared by its first two elements.
  const float along = h * p1[1] + j * p1[2];
  m[3][0] = -p1[0] * l + dx * along;
  m[3][1] = -p1[0] * dx - l * along;
  m[3][2] = j * p1[1] - h * p1[2];
  m[3][3] = 1.0f;
  // The result needs no test, since the 3x3 part is a rotation with a determinant of about 1.
  InvertMatrix(out, inverse);
  return 1;
}

// The axis is used as given, so it must already have unit length. The sense matches
// principal_rotation: for the Z axis, [0][1] is the sine and [1][0] its negative.
void create_axis_rotate_matrix(LdMatrix* out, const float* axis, double radians) {
  const double x = axis[0], y = axis[1], z = axis[2];
  const double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
  make_identity(out);
  auto& m = out->m;
  m[0][0] = static_cast<float>(x * x + (1.0 - x * x) * c);
  m[0][1] = static_cast<float>(x * y * t + z * s);
  m[0][2] = static_cast<float>(x * z * t - y * s);
  m[1][0] = static_cast<float>(x * y * t - z * s);
  m[1][1] = static_cast<float>(y * y + (1.0 - y * y) * c);
  m[1][2] = static_cast<float>(y * z * t + x * s);
  m[2][0] = static_cast<float>(x * z * t + y * s);
  m[2][1] = static_cast<float>(y * z * t - x * s);
  m[2][2] = static_cast<float>(z * z + (1.0 - z * z) * c);
}

// Rows run from the cubic power of the curve parameter down to the constant, columns over the four
// control points. The work is done in double and rounded once at the end. BEZIER ignores both
// shapes, and BETA alone reads shape2.
void setup_bicubic_matrix(LdMatrix* out, std::int16_t basis, float shape1, float shape2) {
  double v[4][4];
  const double b = shape1, c = shape2;
  switch (basis) {
    case LX_CODE_BEZIER: {
      const double rows[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) v[i][j] = rows[i][j];
      break;
    }
    case LX_CODE_BETA: {
      const double b2 = b * b, b3 = b2 * b;
      // Dividing by delta makes the bottom row's weights sum to 1. Shapes 1 and 0 give delta 12
      // and a bottom row of 1/6, 4/6, 1/6, the uniform cubic B-spline.
      const double delta = c + 2 * b3 + 4 * b2 + 4 * b + 2;
      const double rows[4][4] = {
          {-2 * b3, 2 * (c + b3 + b2 + b), -2 * (c + b2 + b + 1), 2},
          {6 * b3, -3 * (c + 2 * b3 + 2 * b2), 3 * (c + 2 * b2), 0},
          {-6 * b3, 6 * (b3 - b), 6 * b, 0},
          {2 * b3, c + 4 * (b2 + b), 2, 0}};
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) v[i][j] = rows[i][j] / delta;
      break;
    }
    case LX_CODE_BETA2: {
      // This is BETA with its first shape fixed at 1, so shape1 here plays the part that shape2
      // plays there.
      const double delta = b + 12;
      const double rows[4][4] = {{-2, 2 * (b + 3), -2 * (b + 3), 2},
                                 {6, -3 * (b + 4), 3 * (b + 2), 0},
                                 {-6, 0, 6, 0},
                                 {2, b + 8, 2, 0}};
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) v[i][j] = rows[i][j] / delta;
      break;
    }
    case LX_CODE_CARDINAL: {
      // The floor keeps the linear row (-t, 0, t, 0) from vanishing, so the curve has a tangent at
      // its joints. A value of 0.5 gives the Catmull-Rom spline.
      const double t = shape1 < 0.001f ? 0.001f : shape1;
      const double rows[4][4] = {
          {-t, 2 - t, t - 2, t}, {2 * t, t - 3, 3 - 2 * t, -t}, {-t, 0, t, 0}, {0, 1, 0, 0}};
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) v[i][j] = rows[i][j];
      break;
    }
    case LX_CODE_TENSION: {
      // The floor keeps the terms in t from vanishing; 1 gives the uniform cubic B-spline.
      const double t = shape1 < 1e-8f ? 1e-8f : shape1;
      const double rows[4][4] = {{-t / 6, 2 - 1.5 * t, 1.5 * t - 2, t / 6},
                                 {t / 2, 2 * t - 3, 3 - 2.5 * t, 0},
                                 {-t / 2, 0, t / 2, 0},
                                 {t / 6, 1 - t / 3, t / 6, 0}};
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) v[i][j] = rows[i][j];
      break;
    }
    default:
      LX_Default_Reached("setup_bicubic_matrix()");
      // An unknown basis still leaves a defined matrix in out.
      make_identity(out);
      return;
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(v[i][j]);
}

// Picks the simplest class that fits within the tolerances, so an identity class means close to
// the identity, not equal to it. Column 3 is not examined.
LX_Matrix_Class LX_DetermineMatrixClassification(const LdMatrix* matrix) {
  const auto& m = matrix->m;
  const bool translation =
      std::fabs(m[3][0]) > 1e-5f || std::fabs(m[3][1]) > 1e-5f || std::fabs(m[3][2]) > 1e-5f;
  bool scale = false;
  // A diagonal element of -1 also counts as a scale.
  for (int i = 0; i < 3; ++i)
    if (m[i][i] < 0.999999f || m[i][i] > 1.00001f) scale = true;
  const bool general = std::fabs(m[0][1]) > 1e-5f || std::fabs(m[0][2]) > 1e-5f ||
                       std::fabs(m[1][0]) > 1e-5f || std::fabs(m[1][2]) > 1e-5f ||
                       std::fabs(m[2][0]) > 1e-5f || std::fabs(m[2][1]) > 1e-5f;
  // Off-diagonal terms outrank the scale test. A diagonal of 2 with translation (0, 0, 5) and
  // nothing else is LX_MATRIX_SCALE_TRANSLATE.
  if (general) return translation ? LX_MATRIX_GENERAL : LX_MATRIX_GENERAL_3X3;
  if (scale) return translation ? LX_MATRIX_SCALE_TRANSLATE : LX_MATRIX_SCALE;
  return translation ? LX_MATRIX_TRANSLATE : LX_MATRIX_IDENTITY;
}

// Public calls: they need no initialised toolkit and work on copies, so
// their outputs may be their inputs.

void Lx_Matrix_Identity(LdMatrix* m) { make_identity(m); }
void Lx_Matrix_Copy(const LdMatrix* src, LdMatrix* dst) { *dst = *src; }

// A non-zero order gives a x b, which applies a first; zero gives b x a.
void Lx_Matrix_Multiply(std::int16_t order, const LdMatrix* a, const LdMatrix* b, LdMatrix* out) {
  LdMatrix result;
  if (order)
    matrix_mult_2(a, b, &result);
  else
    matrix_mult_2(b, a, &result);
  *out = result;
}

// Returns 1 for success and 0 for singular, unlike InvertMatrix with its 0 and -1. dst is written
// in both cases and holds the unscaled adjoint when singular.
int Lx_Matrix_Invert(const LdMatrix* src, LdMatrix* dst) {
  LdMatrix in, inv;
  LX_Matrix_Convert(src, &in);
  const std::int16_t r = InvertMatrix(&in, &inv);
  LX_Matrix_Unconvert(&inv, dst);
  return r == 0 ? 1 : 0;
}

float Lx_Matrix_Adjoint(const LdMatrix* src, LdMatrix* dst) {
  LdMatrix in, adj;
  LX_Matrix_Convert(src, &in);
  const float det = Calc_Adjoint(&in, &adj);
  LX_Matrix_Unconvert(&adj, dst);
  return det;
}

void Lx_Matrix_Transpose(const LdMatrix* src, LdMatrix* dst) {
  LdMatrix t;
  TransposeMatrix(src, &t);
  *dst = t;
}

// The angle is in radians, unlike the degrees of rot_matrix. An axis that cannot be normalised
// gives the identity and no report.
void Lx_Matrix_Create_Axis_Rotation(float angle, const LdVector* axis, LdMatrix* out) {
  LdVector unit = *axis;
  if (LX_Normalize(&unit.x) < 0.0f) {
    make_identity(out);
    return;
  }
  LdMatrix m;
  create_axis_rotate_matrix(&m, &unit.x, angle);
  LX_Matrix_Unconvert(&m, out);
}

void Lx_Matrix_Create_Line2YaxisMatrix(const LdVector* p1, const LdVector* p2, LdMatrix* out,
                                       LdMatrix* inverse, int* status) {
  LdMatrix m, inv;
  const std::int16_t ok = Create_Line2Yaxis_Matrix(&p1->x, &p2->x, &m, &inv, 0);
  // On failure out and inverse keep their old contents, so callers must look at status before
  // using them.
  if (ok) {
    LX_Matrix_Unconvert(&m, out);
    LX_Matrix_Unconvert(&inv, inverse);
  }
  *status = ok;
}
