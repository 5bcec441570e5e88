// Matrix decompositions: scale, shear, Euler rotation and translation by
// orthogonalising rows; and the building blocks of the polar decomposition
// (Higham-Schreiber iteration, rank-deficient factors by Householder
// reflections), the Jacobi spectral decomposition and the quaternion of a
// rotation matrix, after the polar-decomposition method of Graphics Gems IV.
// Polar and spectral work on the column-vector layout and the 3x3 part.
#include <algorithm>
#include <cmath>

#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"

namespace {

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross3(const float* a, const float* b, float* out) {
  // The products go to locals first, so out may be a or b.
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}

// Row 3 and column 3 of the identity.
void pad(LdMatrix* m) {
  m->m[0][3] = m->m[1][3] = m->m[2][3] = 0.0f;
  m->m[3][0] = m->m[3][1] = m->m[3][2] = 0.0f;
  m->m[3][3] = 1.0f;
}

// Writes the 3x3 part only, so callers set row and column 3 themselves. src and dst must be
// different matrices.
void transpose3(const LdMatrix& src, LdMatrix* dst) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) dst->m[i][j] = src.m[j][i];
}

// Householder vector that takes v onto the third axis.
void make_reflector(const float* v, float* u) {
  const float s = std::sqrt(dot3(v, v));
  u[0] = v[0];
  u[1] = v[1];
  // Adding the length with the sign of v[2] avoids cancellation, so v lands on the negative side
  // of the axis when v[2] is positive: (3, 0, 4) gives u along (3, 0, 9) and is reflected to (0,
  // 0, -5). v must not be zero, and u may be v.
  u[2] = v[2] + (v[2] < 0.0f ? -s : s);
  // Scaled to a squared length of 2, u makes I - u*uT the reflection, with no further factor in
  // the two functions below.
  const float scale = std::sqrt(2.0 / dot3(u, u));
  u[0] *= scale, u[1] *= scale, u[2] *= scale;
}

// Multiplies by the reflection from the left, one column at a time; d is taken before its column
// changes.
void reflect_cols(LdMatrix* m, const float* u) {
  for (int i = 0; i < 3; ++i) {
    const float d = u[0] * m->m[0][i] + u[1] * m->m[1][i] + u[2] * m->m[2][i];
    for (int j = 0; j < 3; ++j) m->m[j][i] -= u[j] * d;
  }
}

// Multiplies by the reflection from the right, one row at a time.
void reflect_rows(LdMatrix* m, const float* u) {
  for (int i = 0; i < 3; ++i) {
    const float d = dot3(u, m->m[i]);
    for (int j = 0; j < 3; ++j) m->m[i][j] -= u[j] * d;
  }
}

}  // namespace

float Lx_Matrix_Norm(const LdMatrix* m, std::int16_t column_sums) {
  float max = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float sum =
        column_sums ? std::fabs(m->m[0][i]) + std::fabs(m->m[1][i]) + std::fabs(m->m[2][i])
                    : std::fabs(m->m[i][0]) + std::fabs(m->m[i][1]) + std::fabs(m->m[i][2]);
    if (max < sum) max = sum;
  }
  return max;
}

float Lx_Matrix_NormInf(const LdMatrix* m) { return Lx_Matrix_Norm(m, 0); }
float Lx_Matrix_NormOne(const LdMatrix* m) { return Lx_Matrix_Norm(m, 1); }

// The column holding the element of largest magnitude, the first in row order on a tie. -1 means
// no element is above zero, which the rank functions take as a zero matrix.
int Lx_Matrix_FindMaxColumnIndex(const LdMatrix* m) {
  float max = 0.0f;
  int column = -1;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const float a = std::fabs(m->m[i][j]);
      if (a > max) {
        max = a;
        column = j;
      }
    }
  return column;
}

// For rank 1 or 0: two reflections leave a single element at [2][2], whose sign becomes that of Q.
// A zero matrix gives the identity. M is overwritten unless it is also Q.
void Lx_Matrix_DoRank1(LdMatrix* m, LdMatrix* q) {
  // Q is set to the identity before M is read: with M and Q one matrix the
  // input would be lost, so work on a copy then.
  LdMatrix copy;
  if (m == q) {
    copy = *m;
    m = &copy;
  }
  make_identity(q);
  const int column = Lx_Matrix_FindMaxColumnIndex(m);
  if (column < 0) return;
  float v1[3] = {m->m[0][column], m->m[1][column], m->m[2][column]};
  make_reflector(v1, v1);
  reflect_cols(m, v1);
  // Row 2 must be read after the first reflection, which gathered the matrix into it; it cannot be
  // zero, since the chosen column was not.
  float v2[3] = {m->m[2][0], m->m[2][1], m->m[2][2]};
  make_reflector(v2, v2);
  reflect_rows(m, v2);
  if (m->m[2][2] < 0.0f) q->m[2][2] = -1.0f;
  // A reflection is its own inverse, so the same two applied to Q undo the change of axes.
  reflect_cols(q, v1);
  reflect_rows(q, v2);
}

void Lx_Matrix_DoRank2(LdMatrix* m, const LdMatrix* adjoint_transpose, LdMatrix* q) {
  LdMatrix copy;
  if (m == q) {
    copy = *m;
    m = &copy;
  }
  // With rank 2, the columns of this matrix are multiples of the vector that M sends to zero from
  // the left. With a lower rank it is all zero, and the rank 1 path takes over.
  const int column = Lx_Matrix_FindMaxColumnIndex(adjoint_transpose);
  if (column < 0) {
    Lx_Matrix_DoRank1(m, q);
    return;
  }
  float v1[3] = {adjoint_transpose->m[0][column], adjoint_transpose->m[1][column],
                 adjoint_transpose->m[2][column]};
  make_reflector(v1, v1);
  reflect_cols(m, v1);
  float v2[3];
  // The first reflection cleared row 2, so the normal of rows 0 and 1 is the direction to move
  // onto the third axis. Only the upper left 2x2 block remains after that.
  cross3(m->m[0], m->m[1], v2);
  make_reflector(v2, v2);
  reflect_rows(m, v2);
  const float w = m->m[0][0], x = m->m[0][1], y = m->m[1][0], z = m->m[1][1];
  float c, s;
  // The sign of the 2x2 determinant chooses a rotation or a reflection as the orthogonal factor.
  // For w = 2, z = 3 and x = y = 0, c becomes 1 and the block is the identity; with z = -3 it is
  // diag(1, -1). d is zero only for a zero block.
  if (w * z > x * y) {
    c = z + w;
    s = y - x;
    const float d = std::sqrt(c * c + s * s);
    c /= d, s /= d;
    q->m[0][0] = q->m[1][1] = c;
    q->m[1][0] = s;
    q->m[0][1] = -s;
  } else {
    c = z - w;
    s = y + x;
    const float d = std::sqrt(c * c + s * s);
    c /= d, s /= d;
    q->m[0][0] = -c;
    q->m[1][1] = c;
    q->m[0][1] = q->m[1][0] = s;
  }
  q->m[0][2] = q->m[2][0] = q->m[1][2] = q->m[2][1] = 0.0f;
  q->m[2][2] = 1.0f;
  reflect_cols(q, v1);
  reflect_rows(q, v2);
}

// Splits the 3x3 part so that m = q * s, with q orthogonal and s symmetric. q keeps a reflection
// if m has one. The results are stored at the end, so q or s may be m.
float Lx_Matrix_PolarDecomposition(const LdMatrix* m, LdMatrix* q, LdMatrix* s) {
  constexpr float kTolerance = 1e-6f;
  // The iteration converges quadratically; the cap only guards against
  // input that makes it oscillate in single precision.
  constexpr int kMaxIterations = 100;
  const LdMatrix input = *m;
  LdMatrix mk, e;
  make_identity(&mk);
  transpose3(input, &mk);
  float m_one = Lx_Matrix_NormOne(&mk), m_inf = Lx_Matrix_NormInf(&mk);
  double det = 0.0;
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    // The adjoint, determinant and scale factors are kept in double: for a
    // nearly singular matrix (determinant 1e-31) the first step scales the
    // iterate by about 1e15, and its determinant would overflow a float.
    double adj[3][3];
    for (int r = 0; r < 3; ++r) {
      const float* a = mk.m[(r + 1) % 3];
      const float* b = mk.m[(r + 2) % 3];
      // Row r is the cross product of the other two rows, so adj / det is the inverse transpose
      // that the iteration averages with.
      adj[r][0] = double(a[1]) * b[2] - double(a[2]) * b[1];
      adj[r][1] = double(a[2]) * b[0] - double(a[0]) * b[2];
      adj[r][2] = double(a[0]) * b[1] - double(a[1]) * b[0];
    }
    det = mk.m[0][0] * adj[0][0] + mk.m[0][1] * adj[0][1] + mk.m[0][2] * adj[0][2];
    // A singular iterate has no inverse to average with, so its orthogonal factor is built
    // directly from reflections.
    if (det == 0.0) {
      LdMatrix adj_f, work = mk;
      make_identity(&adj_f);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) adj_f.m[i][j] = static_cast<float>(adj[i][j]);
      Lx_Matrix_DoRank2(&work, &adj_f, &mk);
      break;
    }
    double adj_one = 0.0, adj_inf = 0.0;
    for (int i = 0; i < 3; ++i) {
      adj_one = std::max(adj_one, std::fabs(adj[0][i]) + std::fabs(adj[1][i]) + std::fabs(adj[2][i]));
      adj_inf = std::max(adj_inf, std::fabs(adj[i][0]) + std::fabs(adj[i][1]) + std::fabs(adj[i][2]));
    }
    // The scale brings the iterate near unit size, which saves steps: for diag(2, 2, 2), gamma is
    // 0.5, g1 is 0.25 and g2 is 0.125, so one step gives 0.25 * 2 + 0.125 * 4 = 1.
    const double gamma = std::sqrt(std::sqrt((adj_one * adj_inf) / (double(m_one) * m_inf)) / std::fabs(det));
    const double g1 = gamma * 0.5;
    const double g2 = 0.5 / (gamma * det);
    e = mk;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) mk.m[i][j] = static_cast<float>(g1 * mk.m[i][j] + g2 * adj[i][j]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) e.m[i][j] -= mk.m[i][j];
    const float e_one = Lx_Matrix_NormOne(&e);
    m_one = Lx_Matrix_NormOne(&mk);
    m_inf = Lx_Matrix_NormInf(&mk);
    // Written as a negation so that a NaN ends the loop too.
    if (!(e_one > m_one * kTolerance)) break;
  }
  LdMatrix q_out, s_out;
  transpose3(mk, &q_out);
  pad(&q_out);
  // mk is the transpose of q, hence the inverse of an orthogonal q, so this product is s.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      s_out.m[i][j] = mk.m[i][0] * input.m[0][j] + mk.m[i][1] * input.m[1][j] + mk.m[i][2] * input.m[2][j];
  pad(&s_out);
  // Averaging mirrored elements removes the asymmetry left by rounding.
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) s_out.m[i][j] = s_out.m[j][i] = 0.5f * (s_out.m[i][j] + s_out.m[j][i]);
  *q = q_out;
  *s = s_out;
  // This is the determinant of the last iterate tested, not of m: near 1 or -1 after convergence,
  // 0 on the singular path.
  return static_cast<float>(det);
}

// Returns the eigenvalues, unsorted, with their eigenvectors in the matching columns of u. s must
// be symmetric, as one element of each mirrored pair is read. It is read before u is set, so both
// may be one matrix.
LdDoubleVector Lx_Matrix_SpectralDecomposition(const LdMatrix* s, LdMatrix* u) {
  static constexpr int kNext[3] = {1, 2, 0};
  double diag[3] = {s->m[0][0], s->m[1][1], s->m[2][2]};
  // off[i] is the element that omits index i.
  double off[3] = {s->m[1][2], s->m[2][0], s->m[0][1]};
  make_identity(u);
  // At most 20 sweeps, so NaN input ends too.
  for (int sweep = 20; sweep > 0; --sweep) {
    const float sum = static_cast<float>(std::fabs(off[0]) + std::fabs(off[1]) + std::fabs(off[2]));
    if (sum == 0.0f) break;
    for (int i = 2; i >= 0; --i) {
      // p and q are the two indices other than i, so this rotation clears the element that joins
      // them.
      const int p = kNext[i], q = kNext[p];
      const double abs_off = std::fabs(off[i]);
      if (!(abs_off > 0.0)) continue;
      const double h = diag[q] - diag[p];
      const double abs_h = std::fabs(h);
      double t;
      // When the off-diagonal element is negligible beside h, the tangent is taken as a plain
      // quotient, which avoids squaring a huge theta.
      if (abs_h + 100.0 * abs_off == abs_h) {
        t = off[i] / h;
      } else {
        const double theta = 0.5 * h / off[i];
        // The smaller root keeps the turn within 45 degrees. Two diagonal elements of 2 joined by
        // 1 give t = 1, and so the values 1 and 3.
        t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        if (theta < 0.0) t = -t;
      }
      const double c = 1.0 / std::sqrt(t * t + 1.0);
      const double sn = t * c;
      const double tau = sn / (c + 1.0);
      const double a = t * off[i];
      off[i] = 0.0;
      diag[p] -= a;
      diag[q] += a;
      // The next line overwrites off[q], but off[p] needs its old value.
      const double old_q = off[q];
      off[q] -= sn * (off[p] + tau * off[q]);
      off[p] += sn * (old_q - tau * off[p]);
      for (int j = 2; j >= 0; --j) {
        const double x = u->m[j][p], y = u->m[j][q];
        u->m[j][p] = static_cast<float>(x - sn * (y + tau * x));
        u->m[j][q] = static_cast<float>(y + sn * (x - tau * y));
      }
    }
  }
  return {diag[0], diag[1], diag[2]};
}

// Quaternion of a rotation in the column-vector layout; not rescaled.
LdQuaternion LX_Quaternion_Of_Column_Matrix(const LdMatrix& matrix) {
  const auto& m = matrix.m;
  LdQuaternion q;
  const double tr = double(m[0][0]) + m[1][1] + m[2][2];
  // s is twice w here. For a negative trace w may be near zero and the division unstable, so the
  // largest diagonal element leads instead.
  if (tr >= 0.0) {
    double s = std::sqrt(tr + 1.0);
    q.w = s * 0.5;
    s = 0.5 / s;
    q.x = (double(m[2][1]) - m[1][2]) * s;
    q.y = (double(m[0][2]) - m[2][0]) * s;
    q.z = (double(m[1][0]) - m[0][1]) * s;
    return q;
  }
  int h = 0;
  if (m[1][1] > m[0][0]) h = 1;
  if (m[2][2] > m[h][h]) h = 2;
  const int j = (h + 1) % 3, k = (h + 2) % 3;
  // Relies on m[3][3] being 1. A half turn about x, diag(1, -1, -1), gives s = 2, x = 1 and w = 0.
  double s = std::sqrt(double(m[h][h]) - (double(m[j][j]) + m[k][k]) + m[3][3]);
  double part[3];
  part[h] = s * 0.5;
  s = 0.5 / s;
  part[j] = (double(m[h][j]) + m[j][h]) * s;
  part[k] = (double(m[k][h]) + m[h][k]) * s;
  q.w = (double(m[k][j]) - m[j][k]) * s;
  q.x = part[0], q.y = part[1], q.z = part[2];
  return q;
}

void Lx_Matrix_RotationMatrix2Q(const LdMatrix* m, LdQuaternion* q) {
  LdMatrix column;
  // The helper reads the column-vector layout, so the row-vector matrix is transposed first.
  TransposeMatrix(m, &column);
  *q = LX_Quaternion_Of_Column_Matrix(column);
}

void Lx_Matrix_Decompose(const LdMatrix* m, LdVector* scale, LdVector* shear, LdVector* rotation,
                         LdVector* translation) {
  const LdMatrix in = *m;
  *translation = {in[3][0], in[3][1], in[3][2]};
  LdVector r0 = {in[0][0], in[0][1], in[0][2]};
  LdVector r1 = {in[1][0], in[1][1], in[1][2]};
  LdVector r2 = {in[2][0], in[2][1], in[2][2]};

  scale->x = Lx_Vector_Normalize(&r0);
  // Each row loses its part along the earlier rows before it is measured. Rows (2, 0, 0) and (3,
  // 4, 0) give scales 2 and 4 and a shear of 3 / 4 = 0.75.
  shear->x = dot3(&r0.x, &r1.x);
  for (int i = 0; i < 3; ++i) r1[i] -= shear->x * r0[i];
  scale->y = Lx_Vector_Normalize(&r1);
  // A zero scale leaves the shear undivided.
  if (scale->y != 0.0f) shear->x /= scale->y;

  shear->y = dot3(&r0.x, &r2.x);
  shear->z = dot3(&r1.x, &r2.x);
  for (int i = 0; i < 3; ++i) r2[i] -= shear->y * r0[i] + shear->z * r1[i];
  scale->z = Lx_Vector_Normalize(&r2);
  if (scale->z != 0.0f) {
    shear->y /= scale->z;
    shear->z /= scale->z;
  }

  float c[3];
  cross3(&r1.x, &r2.x, c);
  // A negative triple product means the rows mirror. Negating all three rows and scales makes them
  // a proper rotation and leaves the shears as they are.
  if (dot3(&r0.x, c) < 0.0f) {
    for (int i = 0; i < 3; ++i) {
      (*scale)[i] = -(*scale)[i];
      r0[i] = -r0[i];
      r1[i] = -r1[i];
      r2[i] = -r2[i];
    }
  }

  float r0z = r0.z;
  // Rounding can push the element just past 1, where asin would return NaN.
  if (r0z > 1.0f) r0z = 1.0f;
  if (r0z < -1.0f) r0z = -1.0f;
  rotation->y = std::asin(-r0z);
  // Near 90 degrees either way, the arguments of both atan2 calls vanish and x and z turn about
  // one axis, so z is fixed at 0.
  if (std::fabs(std::cos(rotation->y)) > 1e-6f) {
    rotation->x = std::atan2(r1.z, r2.z);
    rotation->z = std::atan2(r0.y, r0.x);
  } else {
    rotation->x = std::atan2(r1.x, r1.y);
    rotation->z = 0.0f;
  }
  // Radians to degrees.
  for (int i = 0; i < 3; ++i) (*rotation)[i] = static_cast<float>((*rotation)[i] * 57.29577951308232);
}
