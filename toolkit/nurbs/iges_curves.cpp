// Curves of the IGES entities: circular arc (100), composite curve (102),
// conic arc (104), copious data (106), line (110), parametric spline (112)
// and rational B-spline curve (126).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "toolkit/nurbs/nlib_internal.h"

using namespace nlib;

namespace {

bool finite_all(std::initializer_list<double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// *out is assigned after to_curve has succeeded, so a failed call leaves the caller's curve alone.
int store(const Spline& s, const Marks& marks, NL_Curve* out, NL_Memory* mem, const char* routine) {
  NL_Curve fresh;
  if (to_curve(s, marks, &fresh, mem, routine)) return 1;
  *out = fresh;
  return 0;
}

// Rational quadratic arc of the unit circle from angle a0 to a1 (a1 > a0,
// at most a full turn), knots 0..1, points (x w, y w, 0, w).
Spline unit_arc(double a0, double a1) {
  const double theta = a1 - a0;
  // At most a quarter turn per arc keeps the middle weight at about 0.707 or more; one arc over a
  // half turn would bring it to 0 and divide by it. The 1e-12 keeps a rounded quarter turn from
  // being split in two.
  const int arcs = theta <= std::numbers::pi / 2 + 1e-12 ? 1 : theta <= std::numbers::pi + 1e-12 ? 2
                   : theta <= 1.5 * std::numbers::pi + 1e-12                                ? 3
                                                                                             : 4;
  const double step = theta / arcs, w1 = std::cos(step / 2);
  Spline s;
  s.p = 2;
  s.dim = 4;
  // Neighbouring arcs share an end point, hence 2 * arcs + 1 points.
  s.P.assign(static_cast<std::size_t>(2 * arcs + 1) * 4, 0.0);
  auto put = [&](int i, double x, double y, double w) {
    s.P[i * 4] = x * w, s.P[i * 4 + 1] = y * w, s.P[i * 4 + 2] = 0.0, s.P[i * 4 + 3] = w;
  };
  put(0, std::cos(a0), std::sin(a0), 1.0);
  for (int i = 1; i <= arcs; ++i) {
    // The last end is a1 itself rather than a sum of steps, so rounding does not move it.
    const double end = i == arcs ? a1 : a0 + step * i, mid = end - step / 2;
    // The middle point lies where the end tangents meet, at distance 1 / w1. For the quarter from
    // 0 to 90 degrees that is 1.414 at 45 degrees, the corner (1, 1).
    put(2 * i - 1, std::cos(mid) / w1, std::sin(mid) / w1, w1);
    put(2 * i, std::cos(end), std::sin(end), 1.0);
  }
  s.U = {0, 0, 0};
  // An inner knot is doubled to match the degree, so the curve passes through the joint at
  // parameter i / arcs. Two arcs give 0 0 0 0.5 0.5 1 1 1, eight knots for five points.
  for (int i = 1; i < arcs; ++i) {
    s.U.push_back(static_cast<double>(i) / arcs);
    s.U.push_back(static_cast<double>(i) / arcs);
  }
  s.U.insert(s.U.end(), {1, 1, 1});
  return s;
}

// Maps a unit-circle spline by x -> o + a x e1 + b y e2 (+ z).
void map_arc(Spline& s, const double o[3], const double e1[3], const double e2[3], double a, double b) {
  for (int i = 0; i <= s.last(); ++i) {
    double* P = &s.P[i * 4];
    // x and y already carry the weight, so the origin alone is multiplied by w below. They are
    // read out first because P is overwritten in place.
    const double x = P[0], y = P[1], w = P[3];
    for (int d = 0; d < 3; ++d) P[d] = w * o[d] + a * x * e1[d] + b * y * e2[d];
  }
}

// The angles an arc of centre (x1, y1) and radius r runs between, from
// (x2, y2) counter-clockwise to (x3, y3): start and end together make the
// full circle.
std::pair<double, double> arc_span(double x1, double y1, double x2, double y2, double x3, double y3, double r) {
  const double a0 = std::atan2(y2 - y1, x2 - x1);
  double a1 = std::atan2(y3 - y1, x3 - x1);
  // Without the distance test, an end that rounding puts a hair past the start would give a sliver
  // instead of the full circle.
  if (std::hypot(x3 - x2, y3 - y2) <= 1e-12 * r || a1 == a0)
    a1 = a0 + 2 * std::numbers::pi;
  else
    while (a1 <= a0) a1 += 2 * std::numbers::pi;
  return {a0, a1};
}

}  // namespace

// The radius is the distance from centre to start point. The end point gives its direction alone,
// so the arc ends at that radius even if (x3, y3) lies slightly off the circle. The unnamed
// argument is not used.
int N_igs100(double zt, double x1, double y1, double x2, double y2, double x3, double y3, int, double min_radius,
             NL_Curve* out, NL_Memory* mem) {
  if (!out || !finite_all({zt, x1, y1, x2, y2, x3, y3}) || std::isnan(min_radius))
    return fail("N_IGS100", NL_ERR_INPUT);
  const double r = std::hypot(x2 - x1, y2 - y1);
  if (!(r > 0.0) || r < min_radius) return fail("N_IGS100", NL_ERR_INPUT);
  const auto [a0, a1] = arc_span(x1, y1, x2, y2, x3, y3, r);
  Spline s = unit_arc(a0, a1);
  const double o[3] = {x1, y1, zt}, e1[3] = {1, 0, 0}, e2[3] = {0, 1, 0};
  map_arc(s, o, e1, e2, r, r);
  return store(s, Marks{true, false}, out, mem, "N_IGS100");
}

// Gives the parameter, 0 to 1, at which the arc drawn by N_igs100 has the given angle in radians.
// It returns true on success, the opposite sense of the N_ routines that return 0, and records no
// error.
bool N_igs100_param(double x1, double y1, double x2, double y2, double x3, double y3, double angle, double* t) {
  if (!t || !finite_all({x1, y1, x2, y2, x3, y3, angle})) return false;
  const double r = std::hypot(x2 - x1, y2 - y1);
  if (!(r > 0.0)) return false;
  // The span N_igs100 draws, and its split into equal arcs of unit_arc.
  const auto [a0, a1] = arc_span(x1, y1, x2, y2, x3, y3, r);
  const double theta = a1 - a0, turn = 2 * std::numbers::pi, slack = 1e-9 * turn;
  // An angle given a whole turn away from the span is taken within it.
  if (std::fabs(angle) > 1e6) return false;
  while (angle < a0 - slack) angle += turn;
  while (angle > a1 + slack && angle - turn >= a0 - slack) angle -= turn;
  // An angle in the gap the arc leaves open ends up above a1 and is taken as a1: for a span of 0
  // to 90 degrees, 200 gives t = 1.
  angle = std::clamp(angle, a0, a1);
  // This split has to stay equal to the one in unit_arc, or t would refer to other segments than
  // the curve has.
  const int arcs = theta <= std::numbers::pi / 2 + 1e-12     ? 1
                   : theta <= std::numbers::pi + 1e-12       ? 2
                   : theta <= 1.5 * std::numbers::pi + 1e-12 ? 3
                                                             : 4;
  const double step = theta / arcs, half = step / 2;
  // At the far end the division gives arcs itself; the minimum keeps that angle in the last arc.
  const int k = std::min(arcs - 1, static_cast<int>((angle - a0) / step));
  // Within one rational quadratic arc of weights (1, cos h, 1) over -h..h,
  // the point at s lies at the angle 2 atan(tan(h / 2) (2 s - 1)).
  const double psi = angle - (a0 + k * step + half);
  // The formula above solved for s. On a half turn of two arcs, 67.5 degrees past the start gives
  // k = 0, psi = 22.5 and half = 45 degrees, so s is about 0.740 and t about 0.370, where a linear
  // guess would give 0.375.
  const double s = 0.5 * (1.0 + std::tan(psi / 2) / std::tan(half / 2));
  *t = (k + std::clamp(s, 0.0, 1.0)) / arcs;
  return true;
}

// Turns the conic A x^2 + B x y + C y^2 + D x + E y + F = 0 between two points into a rational
// quadratic. A clearly negative discriminant takes the ellipse branch, built on unit_arc and
// map_arc; anything else becomes a single segment made from the end tangents.
int N_igs104(double A, double B, double C, double D, double E, double F, double zt, double x1, double y1, double x2,
             double y2, int, NL_Curve* out, NL_Memory* mem) {
  if (!out || !finite_all({A, B, C, D, E, F, zt, x1, y1, x2, y2})) return fail("N_IGS104", NL_ERR_INPUT);
  const double disc = B * B - 4 * A * C;
  // The discriminant is a product of two coefficients, so its bound uses the square of the largest
  // one. Multiplying the whole equation by a factor then does not change the branch.
  const double scale = std::max({std::fabs(A), std::fabs(B), std::fabs(C)});
  if (!(scale > 0.0)) return fail("N_IGS104", NL_ERR_INPUT);
  Spline s;
  if (disc < -1e-12 * scale * scale) {
    // Ellipse: an affine image of a circle arc, run counter-clockwise.
    const double det = 4 * A * C - B * B;
    // The centre is where the gradient vanishes, and fc is the equation's value there. For x^2 +
    // y^2 - 2x = 0 the centre is (1, 0) and fc is -1, which gives both half axes the length 1.
    const double xc = (-2 * C * D + B * E) / det, yc = (B * D - 2 * A * E) / det;
    const double fc = F + (D * xc + E * yc) / 2;
    // Turning by phi removes the mixed term. In the turned axes the curve reads l1 u^2 + l2 v^2 =
    // -fc.
    const double phi = 0.5 * std::atan2(B, A - C), c = std::cos(phi), sn = std::sin(phi);
    const double l1 = A * c * c + B * c * sn + C * sn * sn, l2 = A * sn * sn - B * c * sn + C * c * c;
    const double a2 = -fc / l1, b2 = -fc / l2;
    // A value that is not positive means a single point or no real curve.
    if (!(a2 > 0.0) || !(b2 > 0.0)) return fail("N_IGS104", NL_ERR_INPUT);
    const double a = std::sqrt(a2), b = std::sqrt(b2);
    const double e1[3] = {c, sn, 0}, e2[3] = {-sn, c, 0}, o[3] = {xc, yc, zt};
    // The angle on the unit circle before map_arc stretches it, not the angle seen from the
    // centre. With a = 2 and b = 1, the point (1.414, 0.707) lies at 45 degrees here, though it is
    // seen at about 27.
    auto angle = [&](double x, double y) {
      const double dx = x - xc, dy = y - yc;
      return std::atan2((dx * e2[0] + dy * e2[1]) / b, (dx * e1[0] + dy * e1[1]) / a);
    };
    const double t0 = angle(x1, y1);
    double t1 = angle(x2, y2);
    if (std::hypot(x2 - x1, y2 - y1) <= 1e-12 * std::max(a, b) || t1 == t0)
      t1 = t0 + 2 * std::numbers::pi;
    else
      while (t1 <= t0) t1 += 2 * std::numbers::pi;
    s = unit_arc(t0, t1);
    map_arc(s, o, e1, e2, a, b);
  } else {
    // Parabola or hyperbola: one rational quadratic segment between the
    // end points, its middle point where the end tangents meet.
    auto grad = [&](double x, double y, double* g) {
      g[0] = 2 * A * x + B * y + D;
      g[1] = B * x + 2 * C * y + E;
    };
    double g0[2], g2[2];
    grad(x1, y1, g0);
    grad(x2, y2, g2);
    // The tangent is the gradient turned by a quarter.
    const double t0[2] = {-g0[1], g0[0]}, t2[2] = {-g2[1], g2[0]};
    const double den = t0[0] * t2[1] - t0[1] * t2[0];
    // Parallel end tangents have no meeting point. Coincident ends and a zero gradient fail here
    // too, as the strict comparison rejects 0 > 0.
    if (!(std::fabs(den) > 1e-14 * std::hypot(t0[0], t0[1]) * std::hypot(t2[0], t2[1])))
      return fail("N_IGS104", NL_ERR_GEOMETRY);
    // k places the start point plus k times its tangent on the tangent line through the end point.
    const double k = ((x2 - x1) * t2[1] - (y2 - y1) * t2[0]) / den;
    const double p1[2] = {x1 + k * t0[0], y1 + k * t0[1]};
    const double q[2] = {(x1 + x2) / 2, (y1 + y2) / 2};
    // The equation's value on the line from the chord's middle (0) to the tangent point (1). Where
    // it is zero, the curve crosses that line.
    auto Fv = [&](double sv) {
      const double x = q[0] + sv * (p1[0] - q[0]), y = q[1] + sv * (p1[1] - q[1]);
      return A * x * x + B * x * y + C * y * y + D * x + E * y + F;
    };
    const double f0 = Fv(0), fh = Fv(0.5), f1 = Fv(1);
    // The coefficients of the quadratic in sv, recovered from its values at 0, 0.5 and 1.
    const double qa = 2 * f1 - 4 * fh + 2 * f0, qb = 4 * fh - f1 - 3 * f0, qc = f0;
    double root = -1;
    // The quadratic term can vanish. For y = x^2 from (-1, 1) to (1, 1) the three values are -1, 0
    // and 1, so qa = 0, qb = 2 and the root is 0.5.
    if (std::fabs(qa) < 1e-300) {
      if (qb != 0) root = -qc / qb;
    } else {
      const double dd = qb * qb - 4 * qa * qc;
      if (dd >= 0) {
        const double r1 = (-qb + std::sqrt(dd)) / (2 * qa), r2 = (-qb - std::sqrt(dd)) / (2 * qa);
        root = (r1 > 0 && r1 < 1) ? r1 : r2;
      }
    }
    if (!(root > 0 && root < 1)) return fail("N_IGS104", NL_ERR_GEOMETRY);
    // The curve's middle point divides that line at w / (1 + w), solved here for w. A root of 0.5
    // gives weight 1, a parabola; 0.75 gives weight 3, a hyperbola.
    const double w = root / (1 - root);
    s.p = 2;
    s.U = {0, 0, 0, 1, 1, 1};
    s.P = {x1, y1, zt, 1, p1[0] * w, p1[1] * w, zt * w, w, x2, y2, zt, 1};
  }
  return store(s, Marks{true, false}, out, mem, "N_IGS104");
}

// A polyline as a degree 1 curve through points 0..n. With option 6 the parameter is the point's
// index; otherwise it is the length run so far.
int N_igs106(int n, const NL_Point3* points, int option, NL_Curve* out, NL_Memory* mem) {
  if (!points || !out || n < 1 || n >= kMaxPoints) return fail("N_IGS106", NL_ERR_INPUT);
  Spline s;
  s.p = 1;
  s.P.resize(static_cast<std::size_t>(n + 1) * 4);
  bool no_z = true;
  for (int i = 0; i <= n; ++i) {
    const NL_Point3& q = points[i];
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !(std::isfinite(q.z) || q.z == NL_NOZ))
      return fail("N_IGS106", NL_ERR_INPUT);
    // The curve counts as having no z if that holds for every point; one real z gives it a z
    // throughout.
    no_z = no_z && q.z == NL_NOZ;
    s.P[i * 4] = q.x, s.P[i * 4 + 1] = q.y, s.P[i * 4 + 2] = z_of(q.z), s.P[i * 4 + 3] = 1;
  }
  // Point i sits at knot i + 1, and the end knots are doubled. Distances of 3 and 4 give 0 0 3 7
  // 7.
  s.U.assign(n + 3, 0.0);
  double t = 0.0;
  for (int i = 1; i <= n; ++i) {
    if (option == 6) {
      t = i;
    } else {
      const double* a = &s.P[(i - 1) * 4];
      const double* b = &s.P[i * 4];
      const double d = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                 (a[2] - b[2]) * (a[2] - b[2]));
      // Coincident points still advance the parameter a little, so that inner knots do not repeat.
      // The step grows with t, since a fixed one would be lost in rounding at large t.
      t += d > 0 ? d : 1e-12 * (1 + t);
    }
    s.U[i + 1] = t;
  }
  s.U[n + 2] = t;
  return store(s, Marks{false, no_z}, out, mem, "N_IGS106");
}

int N_igs110(const NL_Point3* a, const NL_Point3* b, NL_Curve* out, NL_Memory* mem) {
  if (!a || !b || !out || !finite_all({a->x, a->y, a->z, b->x, b->y, b->z})) return fail("N_IGS110", NL_ERR_INPUT);
  Spline s;
  s.p = 1;
  // With these knots the parameter is the fraction of the way from a to b.
  s.U = {0, 0, 1, 1};
  s.P = {a->x, a->y, a->z, 1, b->x, b->y, b->z, 1};
  return store(s, Marks{false, false}, out, mem, "N_IGS110");
}

// coef[i][c][k] is the coefficient of power k for axis c on segment i, in a parameter that starts
// at 0 at T[i]. The breakpoints have to increase strictly, so no segment has zero length.
int N_igs112(int segments, const double* T, double*** coef, NL_Curve* out, NL_Memory* mem) {
  if (!T || !coef || !out || segments < 1 || segments >= kMaxPoints / 3) return fail("N_IGS112", NL_ERR_INPUT);
  for (int i = 0; i <= segments; ++i)
    if (!std::isfinite(T[i]) || (i > 0 && !(T[i] > T[i - 1]))) return fail("N_IGS112", NL_ERR_INPUT);
  for (int i = 0; i < segments; ++i)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 4; ++k)
        if (!std::isfinite(coef[i][c][k])) return fail("N_IGS112", NL_ERR_INPUT);
  // Each cubic segment in power form becomes a Bezier segment.
  Spline s;
  s.p = 3;
  // Filling with 1 sets the weights; the loops below overwrite x, y and z.
  s.P.assign(static_cast<std::size_t>(3 * segments + 1) * 4, 1.0);
  for (int i = 0; i < segments; ++i) {
    const double h = T[i + 1] - T[i];
    for (int c = 0; c < 3; ++c) {
      // Powers of h bring the segment to the range 0..1. With h = 2 and a plain linear term of 1,
      // a1 is 2 and the Bezier values are 0, 2/3, 4/3 and 2.
      const double a0 = coef[i][c][0], a1 = coef[i][c][1] * h, a2 = coef[i][c][2] * h * h,
                   a3 = coef[i][c][3] * h * h * h;
      const double b[4] = {a0, a0 + a1 / 3, a0 + 2 * a1 / 3 + a2 / 3, a0 + a1 + a2 + a3};
      // A later segment leaves out its first point, which is the previous one's last. The shared
      // point then becomes the mean of both, which closes a small gap evenly.
      for (int k = (i == 0 ? 0 : 1); k < 4; ++k) s.P[(3 * i + k) * 4 + c] = b[k];
      if (i > 0) s.P[(3 * i) * 4 + c] = 0.5 * (s.P[(3 * i) * 4 + c] + b[0]);
    }
  }
  s.U = {T[0], T[0], T[0], T[0]};
  // Tripled inner knots keep the segments as separate cubics joined at their end points, matching
  // 3 * segments + 1 points.
  for (int i = 1; i < segments; ++i) s.U.insert(s.U.end(), {T[i], T[i], T[i]});
  s.U.insert(s.U.end(), {T[segments], T[segments], T[segments], T[segments]});
  return store(s, Marks{false, false}, out, mem, "N_IGS112");
}

// k is the last point index and m the degree, so knots holds k + m + 2 values.
int N_igs126(int k, int m, const double* knots, const double* weights, const NL_Point3* points,
             const double range[2], NL_Curve* out, NL_Memory* mem) {
  // Every count and value is checked before anything is allocated.
  if (!knots || !weights || !points || !range || !out) return fail("N_IGS126", NL_ERR_INPUT);
  if (m < 1 || m > kMaxDegree || k < m || k >= kMaxPoints) return fail("N_IGS126", NL_ERR_INPUT);
  if (!knots_ok(knots, k, m)) return fail("N_IGS126", NL_ERR_INPUT);
  bool equal = true, no_z = true;
  for (int i = 0; i <= k; ++i) {
    const double w = weights[i];
    if (!std::isfinite(w) || !(w > 0.0)) return fail("N_IGS126", NL_ERR_INPUT);
    const NL_Point3& q = points[i];
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !(std::isfinite(q.z) || q.z == NL_NOZ))
      return fail("N_IGS126", NL_ERR_INPUT);
    // Equal weights cancel out, so the curve is then stored as non-rational with weight 1.
    equal = equal && w == weights[0];
    no_z = no_z && q.z == NL_NOZ;
  }
  if (!std::isfinite(range[0]) || !std::isfinite(range[1])) return fail("N_IGS126", NL_ERR_INPUT);
  // The curve is defined from knots[m] to knots[k + 1]; a wider range is cut back to that.
  const double lo = std::max(range[0], knots[m]), hi = std::min(range[1], knots[k + 1]);
  if (!(lo < hi)) return fail("N_IGS126", NL_ERR_INPUT);
  Spline s;
  s.p = m;
  s.U.assign(knots, knots + k + m + 2);
  s.P.resize(static_cast<std::size_t>(k + 1) * 4);
  for (int i = 0; i <= k; ++i) {
    const double w = equal ? 1.0 : weights[i];
    const NL_Point3& q = points[i];
    s.P[i * 4] = q.x * w, s.P[i * 4 + 1] = q.y * w, s.P[i * 4 + 2] = z_of(q.z) * w, s.P[i * 4 + 3] = w;
  }
  const double span = knots[k + 1] - knots[m];
  // A range that covers the whole curve up to rounding leaves knots and points as given; extract
  // is called for a real cut.
  if (lo > knots[m] + 1e-12 * span || hi < knots[k + 1] - 1e-12 * span) {
    if (!extract(s, lo, hi)) return fail("N_IGS126", NL_ERR_INPUT);
  }
  return store(s, Marks{!equal, no_z}, out, mem, "N_IGS126");
}

// Joins curves 0..n in the order and direction given; none is turned round to fit. Two checks come
// before joining: the combined point count and, in turn, the gap at each joint.
int N_igs102(int n, NL_Curve** curves, int, double tol, NL_Curve* out, NL_Memory* mem, NL_Memory*) {
  if (!curves || !out || n < 0 || n >= kMaxPoints || !(tol >= 0.0)) return fail("N_IGS102", NL_ERR_INPUT);
  std::vector<Spline> parts;
  Marks all{false, true};
  int p = 1;
  std::int64_t total = 0;
  for (int i = 0; i <= n; ++i) {
    if (!curve_ok(curves[i])) return fail("N_IGS102", NL_ERR_INPUT);
    Marks mk;
    parts.push_back(from_curve(*curves[i], &mk));
    // One rational part makes the result rational, while it lacks z if no part has one.
    all.rational = all.rational || mk.rational;
    all.no_z = all.no_z && mk.no_z;
    p = std::max(p, static_cast<int>(curves[i]->p));
    total += curves[i]->n + 1;
    if (total >= kMaxPoints) return fail("N_IGS102", NL_ERR_INPUT);
  }
  for (Spline& s : parts) {
    // Clamping puts the end control points on the curve's ends, which the gap test below reads.
    // Raising the degrees to the highest lets the parts share one spline.
    clamp(s);
    if (elevate(s, p - s.p)) return fail("N_IGS102", NL_ERR_INPUT);
  }
  Spline joined = parts[0];
  for (int i = 1; i <= n; ++i) {
    Spline& s = parts[i];
    const double* a = &joined.P[joined.P.size() - 4];
    const double* b = &s.P[0];
    // The ends must meet in space; their weights may differ.
    const double gap = std::sqrt((a[0] / a[3] - b[0] / b[3]) * (a[0] / a[3] - b[0] / b[3]) +
                                 (a[1] / a[3] - b[1] / b[3]) * (a[1] / a[3] - b[1] / b[3]) +
                                 (a[2] / a[3] - b[2] / b[3]) * (a[2] / a[3] - b[2] / b[3]));
    // Written as a negation so that a gap of NaN fails as well.
    if (!(gap <= tol)) return fail("N_IGS102", NL_ERR_GEOMETRY);
    join(joined, std::move(s));
  }
  return store(joined, all, out, mem, "N_IGS102");
}
