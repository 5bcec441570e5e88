// Surfaces of the IGES entities: plane (108), parametric spline surface
// (114), ruled surface (118), surface of revolution (120), tabulated
// cylinder (122) and rational B-spline surface (128).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/nurbs/nlib_internal.h"

using namespace nlib;

namespace {

// The same net seen along the other direction.
Spline transpose(const Spline& su, int q, const std::vector<double>& V) {
  // A row of su holds the m + 1 points across, four numbers each. With n = 2 and m = 1, three rows
  // of 8 numbers become two rows of 12.
  const int n = su.last(), m = su.dim / 4 - 1;
  Spline sv;
  sv.p = q;
  sv.dim = 4 * (n + 1);
  sv.U = V;
  sv.P.resize(static_cast<std::size_t>(m + 1) * sv.dim);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= m; ++j)
      for (int d = 0; d < 4; ++d)
        sv.P[static_cast<std::size_t>(j) * sv.dim + i * 4 + d] = su.P[static_cast<std::size_t>(i) * su.dim + j * 4 + d];
  return sv;
}

// As with the curves, *out is assigned after the build has succeeded.
int store(const Spline& su, int q, const std::vector<double>& V, const Marks& marks, NL_Surface* out, NL_Memory* mem,
          const char* routine) {
  NL_Surface fresh;
  if (from_u_spline(su, q, V, marks, &fresh, mem, routine)) return 1;
  *out = fresh;
  return 0;
}

// The extent of a spline's points, for tolerances that scale with it.
double net_size(const Spline& s) {
  double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
  for (std::size_t g = 0; g + 3 < s.P.size(); g += 4) {
    const double w = s.P[g + 3];
    // Points without a positive weight have no usable Euclidean position and are left out.
    if (!(w > 0)) continue;
    for (int c = 0; c < 3; ++c) lo[c] = std::min(lo[c], s.P[g + c] / w), hi[c] = std::max(hi[c], s.P[g + c] / w);
  }
  // If no point was usable, the bounds are still inverted and the size is 0.
  return lo[0] <= hi[0] ? std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]) : 0.0;
}

// A surface's spline along one direction over the range its entity gives:
// cut to it where it lies inside the knots, taken around the period where a
// closed surface's range runs past them (as a periodic surface's may), else
// cut to where range and knots meet. 1 when s changed, 0 when it is whole,
// -1 when nothing of it is left.
int take_range(Spline& s, const double range[2], double tol) {
  const double lo = s.lo(), hi = s.hi(), slack = 1e-12 * (hi - lo);
  // Wrapping comes before clipping, because clipping would lose the part of a closed surface that
  // lies past the seam. If wrap declines, knots 0..1 with a range of 0.25 to 1.5 are cut to
  // 0.25..1.
  if ((range[0] < lo - slack || range[1] > hi + slack) && wrap(s, range[0], range[1], tol)) return 1;
  const double a = std::max(range[0], lo), b = std::min(range[1], hi);
  if (!(a < b)) return -1;
  // A range that matches the knots up to rounding leaves s unchanged, so the caller may go on
  // using its own net.
  if (a <= lo + slack && b >= hi - slack) return 0;
  return extract(s, a, b) ? 1 : -1;
}

// Two curves made alike: same degree, parameters 0..1, same knots.
bool make_compatible(Spline& a, Spline& b) {
  // The order matters: degrees are matched first, then the ranges, then the knots. The knots are
  // compared for exact equality, so both curves must already run from 0 to 1.
  clamp(a);
  clamp(b);
  const int p = std::max(a.p, b.p);
  if (elevate(a, p - a.p) || elevate(b, p - b.p)) return false;
  reparam(a, 0, 1);
  reparam(b, 0, 1);
  auto missing = [](const Spline& from, const Spline& into) {
    std::vector<double> X;
    // Inner knots alone: p + 1 are skipped at either end.
    for (std::size_t i = from.p + 1; i + from.p + 1 < from.U.size(); ++i) {
      const double t = from.U[i];
      // Counts respect multiplicity, including what X already holds. If a knot occurs twice in
      // from and once in into, the first pass adds it and the second finds the count complete.
      const auto want = std::count(from.U.begin(), from.U.end(), t);
      const auto have = std::count(into.U.begin(), into.U.end(), t) +
                        std::count(X.begin(), X.end(), t);
      if (have < want) X.push_back(t);
    }
    return X;
  };
  // With inner knots 0.5 in a and 0.3 in b, a gains 0.3 and b gains 0.5.
  const std::vector<double> xa = missing(b, a), xb = missing(a, b);
  refine(a, xa);
  refine(b, xb);
  return a.U.size() == b.U.size() && a.P.size() == b.P.size();
}

}  // namespace

// Turns the plane a x + b y + c z = d into a flat four-point patch large enough to cover the part
// of it inside the given box.
int N_igs108(double a, double b, double c, double d, double xmin, double xmax, double ymin, double ymax, double zmin,
             double zmax, NL_Surface* out, NL_Memory* mem) {
  for (double v : {a, b, c, d, xmin, xmax, ymin, ymax, zmin, zmax})
    if (!std::isfinite(v)) return fail("N_IGS108", NL_ERR_INPUT);
  NL_Point3 n{a, b, c};
  const double len = A_magcpt(&n);
  if (!(len > 0.0)) return fail("N_IGS108", NL_ERR_INPUT);
  // With a unit normal, d / len is the signed distance from the origin and n * dist is a point of
  // the plane.
  n = {a / len, b / len, c / len};
  const double dist = d / len;
  // In-plane axes: x projected into the plane, or y when x is nearly normal.
  NL_Point3 e1 = std::fabs(n.x) < 0.9 ? NL_Point3{1 - n.x * n.x, -n.x * n.y, -n.x * n.z}
                                      : NL_Point3{-n.y * n.x, 1 - n.y * n.y, -n.y * n.z};
  // Before this, e1 has a length of at least 0.43 whichever axis was chosen, so scaling it to unit
  // length loses no accuracy.
  if (G_vecnip(&e1)) return fail("N_IGS108", NL_ERR_GEOMETRY);
  NL_Point3 e2;
  A_crocpo(&n, &e1, &e2);
  double lo1 = DBL_MAX, hi1 = -DBL_MAX, lo2 = DBL_MAX, hi2 = -DBL_MAX;
  // The bits of k pick a corner: k = 5 is xmax, ymin, zmax. e1 and e2 lie in the plane, so the
  // coordinates along them are those of the corner's shadow on it. The patch spans the extremes of
  // the eight shadows and can reach beyond the box.
  for (int k = 0; k < 8; ++k) {
    const NL_Point3 q{k & 1 ? xmax : xmin, k & 2 ? ymax : ymin, k & 4 ? zmax : zmin};
    const double s = A_dotcpt(&q, &e1), t = A_dotcpt(&q, &e2);
    lo1 = std::min(lo1, s), hi1 = std::max(hi1, s), lo2 = std::min(lo2, t), hi2 = std::max(hi2, t);
  }
  Spline su;
  su.p = 1;
  su.dim = 8;
  su.U = {0, 0, 1, 1};
  su.P.resize(16);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const double s = i ? hi1 : lo1, t = j ? hi2 : lo2;
      double* P = &su.P[i * 8 + j * 4];
      P[0] = n.x * dist + s * e1.x + t * e2.x;
      P[1] = n.y * dist + s * e1.y + t * e2.y;
      P[2] = n.z * dist + s * e1.z + t * e2.z;
      P[3] = 1;
    }
  return store(su, 1, {0, 0, 1, 1}, Marks{false, false}, out, mem, "N_IGS108");
}

// Builds one bicubic net from M by N patches. coef[i][j] holds 48 numbers, 16 for each of x, y and
// z, with the power of the first parameter running fastest.
int N_igs114(int M, int N, const double* ub, const double* vb, double*** coef, NL_Surface* out, NL_Memory* mem) {
  // M and N are bounded before their product is formed, and the product uses 64 bits so that it
  // cannot overflow.
  if (!ub || !vb || !coef || !out || M < 1 || N < 1 || M > kMaxPoints / 3 || N > kMaxPoints / 3 ||
      (std::int64_t{3} * M + 1) * (std::int64_t{3} * N + 1) >= kMaxPoints)
    return fail("N_IGS114", NL_ERR_INPUT);
  for (int i = 0; i <= M; ++i)
    if (!std::isfinite(ub[i]) || (i > 0 && !(ub[i] > ub[i - 1]))) return fail("N_IGS114", NL_ERR_INPUT);
  for (int j = 0; j <= N; ++j)
    if (!std::isfinite(vb[j]) || (j > 0 && !(vb[j] > vb[j - 1]))) return fail("N_IGS114", NL_ERR_INPUT);
  for (int i = 0; i < M; ++i)
    for (int j = 0; j < N; ++j)
      for (int k = 0; k < 48; ++k)
        if (!std::isfinite(coef[i][j][k])) return fail("N_IGS114", NL_ERR_INPUT);
  // Power form to Bezier form: b_k = sum over r <= k of C(k, r) / C(3, r) a_r.
  static constexpr double T[4][4] = {{1, 0, 0, 0}, {1, 1.0 / 3, 0, 0}, {1, 2.0 / 3, 1.0 / 3, 0}, {1, 1, 1, 1}};
  const int rows = 3 * M + 1, cols = 3 * N + 1;
  Spline su;
  su.p = 3;
  su.dim = 4 * cols;
  // The filling value of 1 remains as the weight; x, y and z are overwritten.
  su.P.assign(static_cast<std::size_t>(rows) * su.dim, 1.0);
  for (int i = 0; i < M; ++i)
    for (int j = 0; j < N; ++j) {
      // Patch parameters start at 0 at the patch's own corner. A coefficient of s^2 over a width
      // of 2 is multiplied by 4 to move it to the unit square.
      const double hu = ub[i + 1] - ub[i], hv = vb[j + 1] - vb[j];
      for (int c = 0; c < 3; ++c) {
        double A[4][4];  // A[r][s]: coefficient of s^r t^s, scaled to the unit square
        for (int r = 0; r < 4; ++r)
          for (int s = 0; s < 4; ++s) A[r][s] = coef[i][j][16 * c + 4 * s + r] * std::pow(hu, r) * std::pow(hv, s);
        for (int k = 0; k < 4; ++k)
          for (int l = 0; l < 4; ++l) {
            double v = 0;
            // T has zeros above its diagonal, so the sums may stop at k and l. In one direction,
            // coefficients 0, 3, 0, 0 become the points 0, 1, 2, 3.
            for (int r = 0; r <= k; ++r)
              for (int s = 0; s <= l; ++s) v += T[k][r] * A[r][s] * T[l][s];
            // Neighbouring patches write the same border points, and the later patch's value
            // stands; N_igs112 takes the mean instead.
            su.P[static_cast<std::size_t>(3 * i + k) * su.dim + (3 * j + l) * 4 + c] = v;
          }
      }
    }
  // Tripled inner knots keep the patches as separate cubics that meet along shared borders.
  auto knots = [](const double* b, int count) {
    std::vector<double> U = {b[0], b[0], b[0], b[0]};
    for (int i = 1; i < count; ++i) U.insert(U.end(), {b[i], b[i], b[i]});
    U.insert(U.end(), {b[count], b[count], b[count], b[count]});
    return U;
  };
  su.U = knots(ub, M);
  return store(su, 3, knots(vb, N), Marks{false, false}, out, mem, "N_IGS114");
}

// Joins points of equal parameter on the two curves by straight lines: v = 0 gives the first curve
// and v = 1 the second.
int N_igs118(const NL_Curve* first, const NL_Curve* second, NL_Surface* out, NL_Memory* mem) {
  if (!curve_ok(first) || !curve_ok(second) || !out) return fail("N_IGS118", NL_ERR_INPUT);
  Marks m1, m2;
  Spline a = from_curve(*first, &m1), b = from_curve(*second, &m2);
  // The net pairs control points by index, so both curves first need the same degree, knots and
  // point count.
  if (!make_compatible(a, b)) return fail("N_IGS118", NL_ERR_INPUT);
  const int n = a.last();
  Spline su;
  su.p = a.p;
  su.dim = 8;
  su.U = a.U;
  su.P.resize(static_cast<std::size_t>(n + 1) * 8);
  for (int i = 0; i <= n; ++i) {
    // The points are copied with their own weights, so the two edges reproduce the curves exactly
    // even where the weights differ.
    std::copy(&a.P[i * 4], &a.P[i * 4] + 4, &su.P[i * 8]);
    std::copy(&b.P[i * 4], &b.P[i * 4] + 4, &su.P[i * 8 + 4]);
  }
  const Marks marks{m1.rational || m2.rational, m1.no_z && m2.no_z};
  return store(su, 1, {0, 0, 1, 1}, marks, out, mem, "N_IGS118");
}

// Turns the generating curve about the axis from s0 to s1. u runs along the rotation and v along
// the curve; the angles are in degrees, with the end above the start by at most a full turn.
int N_igs120(const NL_Point3* s0, const NL_Point3* s1, const NL_Curve* gen, double start_deg, double end_deg,
             NL_Surface* out, NL_Memory* mem) {
  if (!s0 || !s1 || !curve_ok(gen) || !out || !std::isfinite(start_deg) || !std::isfinite(end_deg))
    return fail("N_IGS120", NL_ERR_INPUT);
  const double a0 = start_deg * std::numbers::pi / 180, a1 = end_deg * std::numbers::pi / 180;
  if (!(a1 > a0) || a1 - a0 > 2 * std::numbers::pi * (1 + 1e-12)) return fail("N_IGS120", NL_ERR_INPUT);
  NL_Point3 axis{s1->x - s0->x, s1->y - s0->y, s1->z - s0->z};
  if (G_vecnip(&axis)) return fail("N_IGS120", NL_ERR_GEOMETRY);
  Marks mg;
  const Spline g = from_curve(*gen, &mg);
  const int m = g.last();
  // The unit circle arc, made the same way as the circular arc entity.
  const double theta = std::min(a1 - a0, 2 * std::numbers::pi);
  const int arcs = theta <= std::numbers::pi / 2 + 1e-12 ? 1 : theta <= std::numbers::pi + 1e-12 ? 2
                   : theta <= 1.5 * std::numbers::pi + 1e-12                                ? 3
                                                                                             : 4;
  const double step = theta / arcs, wm = std::cos(step / 2);
  std::vector<double> ax, ay, aw;  // Euclidean unit-arc points and weights
  ax.push_back(std::cos(a0)), ay.push_back(std::sin(a0)), aw.push_back(1);
  for (int i = 1; i <= arcs; ++i) {
    const double end = a0 + step * i, mid = end - step / 2;
    // Unlike unit_arc, the points are kept without their weights, because the weight applied below
    // is a product with that of the generating curve.
    ax.push_back(std::cos(mid) / wm), ay.push_back(std::sin(mid) / wm), aw.push_back(wm);
    ax.push_back(std::cos(end)), ay.push_back(std::sin(end)), aw.push_back(1);
  }
  Spline su;
  su.p = 2;
  su.dim = 4 * (m + 1);
  su.U = {0, 0, 0};
  for (int i = 1; i < arcs; ++i) su.U.insert(su.U.end(), {double(i) / arcs, double(i) / arcs});
  su.U.insert(su.U.end(), {1, 1, 1});
  su.P.resize(static_cast<std::size_t>(2 * arcs + 1) * su.dim);
  // A control point of the generating curve is carried round its own circle, with centre O on the
  // axis and radius r.
  for (int j = 0; j <= m; ++j) {
    const double* G = &g.P[j * 4];
    const double wj = G[3];
    const NL_Point3 P{G[0] / wj, G[1] / wj, G[2] / wj};
    const NL_Point3 rel{P.x - s0->x, P.y - s0->y, P.z - s0->z};
    // A length along the axis, which holds because G_vecnip has made the axis a unit vector.
    const double along = A_dotcpt(&rel, &axis);
    const NL_Point3 O{s0->x + along * axis.x, s0->y + along * axis.y, s0->z + along * axis.z};
    NL_Point3 X{P.x - O.x, P.y - O.y, P.z - O.z};
    // X points from the axis to the curve's own position, so angle 0 leaves the point where it
    // was.
    const double r = A_magcpt(&X);
    // With r = 0 the points of the ring coincide in O; this branch avoids dividing by zero.
    if (r > 0) {
      X = {X.x / r, X.y / r, X.z / r};
    } else {
      // On the axis: any direction across it.
      X = std::fabs(axis.x) < 0.9 ? NL_Point3{1, 0, 0} : NL_Point3{0, 1, 0};
      const double dd = A_dotcpt(&X, &axis);
      X = {X.x - dd * axis.x, X.y - dd * axis.y, X.z - dd * axis.z};
      G_vecnip(&X);
    }
    NL_Point3 Y;
    // Y completes the right-handed frame, so growing angles turn counter-clockwise as seen against
    // the axis direction.
    A_crocpo(&axis, &X, &Y);
    for (std::size_t i = 0; i < ax.size(); ++i) {
      // The weights of arc and curve multiply: a quarter turn's middle weight 0.707 and a curve
      // weight of 2 give 1.414.
      const double w = aw[i] * wj;
      double* Q = &su.P[i * su.dim + j * 4];
      Q[0] = w * (O.x + r * (ax[i] * X.x + ay[i] * Y.x));
      Q[1] = w * (O.y + r * (ax[i] * X.y + ay[i] * Y.y));
      Q[2] = w * (O.z + r * (ax[i] * X.z + ay[i] * Y.z));
      Q[3] = w;
    }
  }
  // Marked rational even for a plain generating curve, because the arcs' middle weights differ
  // from 1.
  return store(su, g.p, g.U, Marks{true, false}, out, mem, "N_IGS120");
}

// Slides the directrix along a straight line. L is the point where the line from the curve's start
// ends, not a direction, so the offset D is L minus that start.
int N_igs122(const NL_Curve* directrix, const NL_Point3* L, NL_Surface* out, NL_Memory* mem) {
  if (!curve_ok(directrix) || !L || !out || !std::isfinite(L->x) || !std::isfinite(L->y) || !std::isfinite(L->z))
    return fail("N_IGS122", NL_ERR_INPUT);
  Marks mk;
  const Spline c = from_curve(*directrix, &mk);
  double start[4];
  // The start is evaluated rather than read from the first control point, which an unclamped curve
  // does not pass through.
  eval(c, c.lo(), start);
  const double D[3] = {L->x - start[0] / start[3], L->y - start[1] / start[3], L->z - start[2] / start[3]};
  const int n = c.last();
  Spline su;
  su.p = c.p;
  su.dim = 8;
  su.U = c.U;
  su.P.resize(static_cast<std::size_t>(n + 1) * 8);
  for (int i = 0; i <= n; ++i) {
    const double* P = &c.P[i * 4];
    std::copy(P, P + 4, &su.P[i * 8]);
    // Homogeneous points move by weight times offset: x = 4 with weight 2, moved by 1, gives 6,
    // and 6 / 2 = 3 is one more than 2.
    for (int d = 0; d < 3; ++d) su.P[i * 8 + 4 + d] = P[d] + P[3] * D[d];
    su.P[i * 8 + 7] = P[3];
  }
  // The surface has a z even if the directrix lacks one, as the offset may leave its plane.
  return store(su, 1, {0, 0, 1, 1}, Marks{mk.rational, false}, out, mem, "N_IGS122");
}

// k1 and k2 are last point indices, m1 and m2 the degrees. The full net is built first, then cut
// to the u range, and then, seen the other way, to the v range.
int N_igs128(int k1, int k2, int m1, int m2, const double* uk, const double* vk, double** weights,
             NL_Point3** points, const double u_range[2], const double v_range[2], NL_Surface* out, NL_Memory* mem) {
  if (!uk || !vk || !weights || !points || !u_range || !v_range || !out) return fail("N_IGS128", NL_ERR_INPUT);
  if (m1 < 1 || m2 < 1 || m1 > kMaxDegree || m2 > kMaxDegree || k1 < m1 || k2 < m2 || k1 >= kMaxPoints ||
      k2 >= kMaxPoints || (std::int64_t{k1} + 1) * (std::int64_t{k2} + 1) >= kMaxPoints)
    return fail("N_IGS128", NL_ERR_INPUT);
  if (!knots_ok(uk, k1, m1) || !knots_ok(vk, k2, m2)) return fail("N_IGS128", NL_ERR_INPUT);
  bool equal = true;
  for (int i = 0; i <= k1; ++i)
    for (int j = 0; j <= k2; ++j) {
      const double w = weights[i][j];
      const NL_Point3& q = points[i][j];
      if (!std::isfinite(w) || !(w > 0.0) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
        return fail("N_IGS128", NL_ERR_INPUT);
      // If the weights agree throughout, they cancel, and the surface is stored as non-rational
      // with weight 1.
      equal = equal && w == weights[0][0];
    }
  for (double v : {u_range[0], u_range[1], v_range[0], v_range[1]})
    if (!std::isfinite(v)) return fail("N_IGS128", NL_ERR_INPUT);
  Spline su;
  su.p = m1;
  su.dim = 4 * (k2 + 1);
  su.U.assign(uk, uk + k1 + m1 + 2);
  su.P.resize(static_cast<std::size_t>(k1 + 1) * su.dim);
  for (int i = 0; i <= k1; ++i)
    for (int j = 0; j <= k2; ++j) {
      const double w = equal ? 1.0 : weights[i][j];
      double* P = &su.P[static_cast<std::size_t>(i) * su.dim + j * 4];
      P[0] = points[i][j].x * w, P[1] = points[i][j].y * w, P[2] = points[i][j].z * w, P[3] = w;
    }
  // The tolerance for closing a surface follows its size: an extent of 10 gives 1e-6. The floor
  // keeps it above zero for a net shrunk to a point.
  const double tol = 1e-7 * std::max(net_size(su), 1e-6);
  const int u_cut = take_range(su, u_range, tol);
  if (u_cut < 0) return fail("N_IGS128", NL_ERR_INPUT);
  std::vector<double> V(vk, vk + k2 + m2 + 2);
  // Transposed after the u cut, so that sv already holds it. V still fits, as cutting in u leaves
  // the v knots alone.
  Spline sv = transpose(su, m2, V);
  const int v_cut = take_range(sv, v_range, tol);
  if (v_cut < 0) return fail("N_IGS128", NL_ERR_INPUT);
  // After a v cut the result is in sv, with both cuts; otherwise su is still valid and is stored
  // below with the knots V as given.
  if (v_cut) {
    NL_Surface fresh;
    if (from_v_spline(sv, su.p, su.U, Marks{!equal, false}, &fresh, mem, "N_IGS128")) return 1;
    *out = fresh;
    return 0;
  }
  return store(su, m2, V, Marks{!equal, false}, out, mem, "N_IGS128");
}
