// Curve operations: reversal, transformation, projection, box, evaluation,
// splitting, knot insertion and removal, unclamping; the plane fit and the
// segment test of the trim-loop tools.
#include <algorithm>
#include <cmath>

#include "toolkit/nurbs/nlib_internal.h"

using namespace nlib;

namespace {

// The copy is built in a local curve and handed to *out once to_curve has succeeded, so a failure
// leaves *out as it was. When in and out are the same curve nothing is copied, and the caller then
// edits that curve in place. A null mem falls back to the memory of the input curve.
int copy_curve(const NL_Curve* in, NL_Curve* out, NL_Memory* mem, const char* routine) {
  if (in == out) return 0;
  Marks marks;
  const Spline s = from_curve(*in, &marks);
  NL_Curve fresh;
  if (to_curve(s, marks, &fresh, mem ? mem : in->mem, routine)) return 1;
  *out = fresh;
  return 0;
}

// Euclidean point of a homogeneous one; a missing z counts as 0.
NL_Point3 euclid(const NL_HPoint& h) {
  NL_Point3 p;
  A_euclid(&h, &p);
  return p;
}

}  // namespace

int N_currev(const NL_Curve* in, NL_Curve* out, NL_Memory* mem) {
  if (!curve_ok(in) || !out) return fail("N_CURREV", NL_ERR_INPUT);
  Marks marks;
  Spline s = from_curve(*in, &marks);
  // The spline is a working copy, so the input curve keeps its direction unless out names the same
  // curve.
  reverse(s);
  return to_curve(s, marks, out, mem ? mem : in->mem, "N_CURREV");
}

// Applies the upper three rows of a 4x4 matrix to a copy of the curve. The points are homogeneous,
// so the translation column is multiplied by the weight. A point at x = 2 with weight 2 is stored
// as 4; moving it by 5 gives 4 + 5 * 2 = 14, and 14 / 2 = 7. The weights are not changed.
int N_curtra(const NL_Curve* in, double** M, NL_Curve* out) {
  if (!curve_ok(in) || !out || !M) return fail("N_CURTRA", NL_ERR_INPUT);
  if (copy_curve(in, out, in->mem, "N_CURTRA")) return 1;
  for (int i = 0; i <= out->n; ++i) {
    NL_HPoint& h = out->Pw[i];
    // Marked values must not enter the sums: a missing z counts as 0 and a missing weight as 1.
    const bool no_z = h.z == NL_NOZ;
    const double w = h.w == NL_NOWEIGHT ? 1.0 : h.w;
    const double x = h.x, y = h.y, z = no_z ? 0.0 : h.z;
    h.x = M[0][0] * x + M[0][1] * y + M[0][2] * z + M[0][3] * w;
    h.y = M[1][0] * x + M[1][1] * y + M[1][2] * z + M[1][3] * w;
    // A point in parameter space stays there: the mark is kept.
    if (!no_z) h.z = M[2][0] * x + M[2][1] * y + M[2][2] * z + M[2][3] * w;
  }
  return 0;
}

// Moves the control points along D onto the plane through P0 with normal N. A parallel projection
// is affine, so moving the control points and keeping their weights projects the whole curve.
int N_curprj(const NL_Curve* in, const NL_Point3* P0, const NL_Point3* N, const NL_Point3* D, NL_Curve* out) {
  if (!curve_ok(in) || !out || !P0 || !N || !D) return fail("N_CURPRJ", NL_ERR_INPUT);
  const double dn = A_dotcpt(D, N);
  // D must not run parallel to the plane. The bound scales with both lengths, so long or short
  // vectors are judged alike, and the negated test also rejects a zero vector and NaN.
  if (!(std::fabs(dn) > 1e-14 * A_magcpt(D) * A_magcpt(N))) return fail("N_CURPRJ", NL_ERR_GEOMETRY);
  if (copy_curve(in, out, in->mem, "N_CURPRJ")) return 1;
  for (int i = 0; i <= out->n; ++i) {
    NL_HPoint& h = out->Pw[i];
    const NL_Point3 p = euclid(h);
    const NL_Point3 rel{P0->x - p.x, P0->y - p.y, P0->z - p.z};
    // t solves (p + t D - P0) . N = 0. With P0 at the origin, N = D = (0, 0, 1) and p.z = 3, t is
    // -3 and the point lands at z = 0.
    const double t = A_dotcpt(&rel, N) / dn;
    const double w = h.w == NL_NOWEIGHT ? 1.0 : h.w;
    // The shift was found in Euclidean space, so the weight is multiplied back in. z is written
    // even where the input had none, since the plane may lie anywhere.
    h.x = (p.x + t * D->x) * w;
    h.y = (p.y + t * D->y) * w;
    h.z = (p.z + t * D->z) * w;
  }
  return 0;
}

// The box is that of the control points, not of the curve itself. With positive weights the curve
// lies within it, but it can be larger: a parabola with points (0, 0), (1, 2), (2, 0) reports ymax
// 2 although the curve peaks at 1.
int N_curbox(const NL_Curve* cur, double* xmin, double* xmax, double* ymin, double* ymax, double* zmin,
             double* zmax) {
  if (!curve_ok(cur)) return fail("N_CURBOX", NL_ERR_INPUT);
  double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
  for (int i = 0; i <= cur->n; ++i) {
    const NL_Point3 p = euclid(cur->Pw[i]);
    const double c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  *xmin = lo[0], *xmax = hi[0], *ymin = lo[1], *ymax = hi[1], *zmin = lo[2], *zmax = hi[2];
  return 0;
}

// Writes the point and its derivatives up to order count, so out needs room for count + 1 entries.
int N_curder(const NL_Curve* cur, double t, int count, NL_Point3* out) {
  if (!curve_ok(cur) || count < 0 || count > 3 || !std::isfinite(t)) return fail("N_CURDER", NL_ERR_INPUT);
  Marks marks;
  const Spline s = from_curve(*cur, &marks);
  const double span = s.hi() - s.lo();
  // A parameter just outside the range, by up to 1e-9 of its length, is accepted as rounding and
  // then moved to the end.
  if (t < s.lo() - 1e-9 * span || t > s.hi() + 1e-9 * span) return fail("N_CURDER", NL_ERR_INPUT);
  t = std::clamp(t, s.lo(), s.hi());
  // Four numbers x, y, z, w for each order from 0 to 3.
  double A[16];
  eval_ders(s, t, count, A);
  // Derivatives of the rational curve from those of its homogeneous form.
  NL_Point3 C[4];
  const double bin[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
  // Quotient rule, solved for one order at a time: C2 = (A2 - 2 w1 C1 - w2 C0) / w0. An order uses
  // the lower ones, so k has to ascend.
  for (int k = 0; k <= count; ++k) {
    double v[3] = {A[k * 4], A[k * 4 + 1], A[k * 4 + 2]};
    for (int i = 1; i <= k; ++i) {
      const double wi = A[i * 4 + 3] * bin[k][i];
      v[0] -= wi * C[k - i].x;
      v[1] -= wi * C[k - i].y;
      v[2] -= wi * C[k - i].z;
    }
    const double w = A[3];
    // The same w is tested for k = 0 first, so a zero weight is reported before anything is
    // written to out.
    if (w == 0.0) return fail("N_CURDER", NL_ERR_GEOMETRY);
    C[k] = {v[0] / w, v[1] / w, v[2] / w};
    out[k] = C[k];
  }
  return 0;
}

// The point alone, as order 0 of N_curder; the unnamed argument is not used. On failure the code
// is read back and reported again, so that the error carries this routine's name.
int N_curevn(const NL_Curve* cur, double t, int, NL_Point3* out) {
  if (N_curder(cur, t, 0, out)) {
    const char* r;
    int code;
    E_GetNLibError(&r, &code);
    return fail("N_CUREVN", code);
  }
  return 0;
}

int N_curins(const NL_Curve* in, double t, int times, NL_Curve* out, NL_Memory* mem) {
  if (!curve_ok(in) || !out || !std::isfinite(t) || times < 0) return fail("N_CURINS", NL_ERR_INPUT);
  Marks marks;
  Spline s = from_curve(*in, &marks);
  // The test is against the whole knot vector, not the range lo..hi that N_curder uses; on an
  // unclamped curve the two differ.
  if (t < s.U.front() || t > s.U.back()) return fail("N_CURINS", NL_ERR_INPUT);
  insert_knot(s, t, times);
  return to_curve(s, marks, out, mem ? mem : in->mem, "N_CURINS");
}

int N_toocsp(const NL_Curve* cur, double t, NL_Curve* first, NL_Curve* second, NL_Memory* mem) {
  if (!curve_ok(cur) || !first || !second || !std::isfinite(t)) return fail("N_TOOCSP", NL_ERR_INPUT);
  Marks marks;
  const Spline s = from_curve(*cur, &marks);
  // t has to lie strictly inside the range, since at either end one of the pieces would be empty.
  if (!(t > s.lo() && t < s.hi())) return fail("N_TOOCSP", NL_ERR_INPUT);
  // extract changes the spline it is given, so each piece is cut from its own full copy.
  Spline a = s, b = s;
  if (!extract(a, s.lo(), t) || !extract(b, t, s.hi())) return fail("N_TOOCSP", NL_ERR_INPUT);
  // Both pieces are finished before either output is assigned, so a failure on the second leaves
  // first and second untouched.
  NL_Curve ca, cb;
  if (to_curve(a, marks, &ca, mem, "N_TOOCSP") || to_curve(b, marks, &cb, mem, "N_TOOCSP")) return 1;
  *first = ca;
  *second = cb;
  return 0;
}

int N_curunc(NL_Curve* cur) {
  if (!curve_ok(cur)) return fail("N_CURUNC", NL_ERR_INPUT);
  Marks marks;
  Spline s = from_curve(*cur, &marks);
  // The curve is written back over itself. When unclamp refuses, the return comes before that, and
  // cur is unchanged.
  if (!unclamp(s)) return fail("N_CURUNC", NL_ERR_GEOMETRY);
  return to_curve(s, marks, cur, cur->mem, "N_CURUNC");
}

// The selector is a pair of bits: 1 treats u, 2 treats v, 3 does both.
int N_surunc(NL_Surface* sur, int selector) {
  if (!surface_ok(sur) || selector < 1 || selector > 3) return fail("N_SURUNC", NL_ERR_INPUT);
  Marks marks;
  if (selector & 1) {
    Spline su = surface_along_u(*sur, &marks);
    if (!unclamp(su)) return fail("N_SURUNC", NL_ERR_GEOMETRY);
    // sur is both source and target of the write below, so the knots of the other direction are
    // copied out first. There are m + q + 2 of them.
    const std::vector<double> V(sur->V, sur->V + sur->m + sur->q + 2);
    if (from_u_spline(su, sur->q, V, marks, sur, sur->mem, "N_SURUNC")) return 1;
  }
  if (selector & 2) {
    // The spline is taken from sur anew, so with selector 3 this pass starts from the net the u
    // pass has written.
    Spline sv = surface_along_v(*sur, &marks);
    if (!unclamp(sv)) return fail("N_SURUNC", NL_ERR_GEOMETRY);
    const std::vector<double> U(sur->U, sur->U + sur->n + sur->p + 2);
    if (from_v_spline(sv, sur->p, U, marks, sur, sur->mem, "N_SURUNC")) return 1;
  }
  return 0;
}

// Fits the plane a x + b y + c z = d through the centroid, its normal being the direction in which
// the points scatter least. n is the last index, so n = 2 means three points.
int G_lsqpln(const NL_Point3* points, int n, double* a, double* b, double* c, double* d) {
  if (!points || n < 2 || n >= kMaxPoints) return fail("G_LSQPLN", NL_ERR_INPUT);
  double m[3] = {0, 0, 0};
  for (int i = 0; i <= n; ++i) {
    m[0] += points[i].x, m[1] += points[i].y, m[2] += points[i].z;
  }
  for (double& v : m) v /= (n + 1);
  // The symmetric scatter matrix, sums of products of the offsets from the centroid.
  double A[3][3] = {};
  for (int i = 0; i <= n; ++i) {
    const double r[3] = {points[i].x - m[0], points[i].y - m[1], points[i].z - m[2]};
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) A[j][k] += r[j] * r[k];
  }
  // Catches non-finite coordinates as well as finite ones whose squares overflow.
  for (auto& row : A)
    for (double v : row)
      if (!std::isfinite(v)) return fail("G_LSQPLN", NL_ERR_INPUT);
  // Jacobi rotations: the eigenvector of the smallest eigenvalue is the normal.
  double V[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int sweep = 0; sweep < 64; ++sweep) {
    const double off = A[0][1] * A[0][1] + A[0][2] * A[0][2] + A[1][2] * A[1][2];
    if (off < 1e-300) break;
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (A[p][q] == 0.0) continue;
        // t is the tangent of the rotation angle that turns A[p][q] to zero, the smaller of two
        // solutions, so the turn is at most 45 degrees. With both diagonal entries 2 and A[p][q] =
        // 1, theta is 0, t is 1, and the diagonal becomes 1 and 3.
        const double theta = (A[q][q] - A[p][p]) / (2.0 * A[p][q]);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double cs = 1.0 / std::sqrt(t * t + 1.0), sn = t * cs;
        // Columns first, then rows: together they keep A symmetric and its eigenvalues unchanged.
        for (int k = 0; k < 3; ++k) {
          const double akp = A[k][p], akq = A[k][q];
          A[k][p] = cs * akp - sn * akq;
          A[k][q] = sn * akp + cs * akq;
        }
        for (int k = 0; k < 3; ++k) {
          const double apk = A[p][k], aqk = A[q][k];
          A[p][k] = cs * apk - sn * aqk;
          A[q][k] = sn * apk + cs * aqk;
        }
        // V gathers the same rotations, so its column k ends as the eigenvector that belongs to
        // A[k][k].
        for (int k = 0; k < 3; ++k) {
          const double vkp = V[k][p], vkq = V[k][q];
          V[k][p] = cs * vkp - sn * vkq;
          V[k][q] = sn * vkp + cs * vkq;
        }
      }
  }
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int x, int y) { return A[x][x] < A[y][y]; });
  // Eigenvalues are sums of squared distances, so the ratio 1e-20 below stands for 1e-10 in
  // length.
  const double largest = A[order[2]][order[2]];
  // Collinear (or coincident) points leave the plane undetermined.
  if (!(largest > 0.0) || A[order[1]][order[1]] <= 1e-20 * largest) return fail("G_LSQPLN", NL_ERR_GEOMETRY);
  // The column has unit length; its sign is whatever the rotations left, so callers cannot count
  // on a side.
  const int k = order[0];
  *a = V[0][k], *b = V[1][k], *c = V[2][k];
  *d = *a * m[0] + *b * m[1] + *c * m[2];
  return 0;
}

// Returns 1 when two plane segments cross, or touch within tol, and 0 otherwise.
int G_dolsin(const double s1[2], const double e1[2], const double s2[2], const double e2[2], double tol) {
  // Twice the signed area of the triangle: positive when c lies to the left of the line from a to
  // b.
  auto orient = [](const double* a, const double* b, const double* c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  };
  auto within = [&](const double* a, const double* b, const double* c) {
    return std::min(a[0], b[0]) - tol <= c[0] && c[0] <= std::max(a[0], b[0]) + tol &&
           std::min(a[1], b[1]) - tol <= c[1] && c[1] <= std::max(a[1], b[1]) + tol;
  };
  const double l1 = std::hypot(e1[0] - s1[0], e1[1] - s1[1]), l2 = std::hypot(e2[0] - s2[0], e2[1] - s2[1]);
  const double d1 = orient(s1, e1, s2), d2 = orient(s1, e1, e2);
  const double d3 = orient(s2, e2, s1), d4 = orient(s2, e2, e1);
  // The area value is segment length times distance from the line, so the tolerance is scaled by
  // the length. For a segment of length 10 and tol 0.01 the bound is 0.1.
  const double t1 = tol * std::max(l1, 1e-300), t2 = tol * std::max(l2, 1e-300);
  auto sgn = [](double v, double t) { return v > t ? 1 : (v < -t ? -1 : 0); };
  const int o1 = sgn(d1, t1), o2 = sgn(d2, t1), o3 = sgn(d3, t2), o4 = sgn(d4, t2);
  // A plain crossing: the ends of each segment lie clearly on opposite sides of the other.
  if (o1 * o2 < 0 && o3 * o4 < 0) return 1;
  // What remains is an end point near the other line. It also has to fall in that segment's box
  // grown by tol, since the line runs on past the segment. Overlapping collinear segments are
  // caught here too.
  if (o1 == 0 && within(s1, e1, s2)) return 1;
  if (o2 == 0 && within(s1, e1, e2)) return 1;
  if (o3 == 0 && within(s2, e2, s1)) return 1;
  if (o4 == 0 && within(s2, e2, e1)) return 1;
  return 0;
}
