// Knot removal within a tolerance for curves and surfaces, global
// interpolation, and the checks of joined curves and clean surfaces.
#include <algorithm>
#include <cmath>

#include "toolkit/nurbs/nlib_internal.h"

using namespace nlib;

namespace {

// Samples per knot span when a removal is checked against the original.
constexpr int kChecks = 12;
// Evaluations of one removal run, summed over its trials; the run keeps
// what it reached when this is spent.
constexpr double kRemovalBudget = 4e7;

// Largest distance, on [a, b], between the original and a trial spline.
double deviation(const Spline& orig, const Spline& trial, double a, double b) {
  std::vector<double> x(orig.dim), y(orig.dim);
  double worst = 0.0;
  std::vector<double> ts;
  for (std::size_t k = 0; k + 1 < orig.U.size(); ++k) {
    const double t0 = std::max(orig.U[k], a), t1 = std::min(orig.U[k + 1], b);
    if (!(t1 > t0)) continue;
    for (int i = 0; i <= kChecks; ++i) ts.push_back(t0 + (t1 - t0) * i / kChecks);
  }
  for (double t : ts) {
    eval(orig, t, x.data());
    eval(trial, t, y.data());
    worst = std::max(worst, group_distance(x.data(), y.data(), orig.dim));
  }
  return worst;
}

// Removes every interior knot it can while the spline stays within tol of
// its original form.
void remove_knots(Spline& s, double tol) {
  const Spline orig = s;
  double spent = 0.0;
  bool changed = true;
  while (changed && spent < kRemovalBudget) {
    changed = false;
    for (int r = s.last(); r > s.p && spent < kRemovalBudget; --r) {
      if (s.U[r] == s.U[r + 1] || s.U[r] >= s.hi() || s.U[r] <= s.lo()) continue;
      Spline trial = s;
      if (remove_knot(trial, r, 1, tol) != 1) continue;
      const double a = s.U[std::max(0, r - s.p - 1)];
      const double b = s.U[std::min<int>(static_cast<int>(s.U.size()) - 1, r + s.p + 1)];
      spent += (2.0 * s.p + 2) * (kChecks + 1) * (s.p + 1) * orig.dim;
      if (deviation(orig, trial, a, b) <= tol) {
        s = std::move(trial);
        changed = true;
        r = std::min(r, s.last() + 1);
      }
    }
  }
}

}  // namespace

int N_toocra(const NL_Curve* in, double tol, NL_Curve* out) {
  if (!curve_ok(in) || !out || !(tol >= 0.0) || !std::isfinite(tol)) return fail("N_TOOCRA", NL_ERR_INPUT);
  Marks marks;
  Spline s = from_curve(*in, &marks);
  remove_knots(s, tol);
  return to_curve(s, marks, out, in->mem, "N_TOOCRA");
}

int N_toosra(const NL_Surface* in, double tol, int selector, NL_Surface* out) {
  if (!surface_ok(in) || !out || !(tol >= 0.0) || !std::isfinite(tol) || selector < 1 || selector > 3)
    return fail("N_TOOSRA", NL_ERR_INPUT);
  NL_Surface work = *in;
  Marks marks;
  // Both directions share the tolerance, so that their deviations add up
  // to no more than tol.
  const double each = selector == 3 ? tol / 2 : tol;
  if (selector & 1) {
    Spline su = surface_along_u(work, &marks);
    remove_knots(su, each);
    const std::vector<double> V(work.V, work.V + work.m + work.q + 2);
    if (from_u_spline(su, work.q, V, marks, &work, in->mem, "N_TOOSRA")) return 1;
  }
  if (selector & 2) {
    Spline sv = surface_along_v(work, &marks);
    remove_knots(sv, each);
    const std::vector<double> U(work.U, work.U + work.n + work.p + 2);
    if (from_v_spline(sv, work.p, U, marks, &work, in->mem, "N_TOOSRA")) return 1;
  }
  *out = work;
  return 0;
}

int N_fitgci(const NL_Point3* points, int n, int degree, int option, NL_Curve* out, NL_Memory* mem) {
  if (!points || !out || n < 1 || n >= kMaxPoints || degree < 1 || degree > kMaxDegree)
    return fail("N_FITGCI", NL_ERR_INPUT);
  const int p = std::min(degree, n);
  for (int i = 0; i <= n; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) ||
        !(std::isfinite(points[i].z) || points[i].z == NL_NOZ))
      return fail("N_FITGCI", NL_ERR_INPUT);
  const bool no_z = points[0].z == NL_NOZ;
  auto zc = [&](int i) { return no_z ? 0.0 : z_of(points[i].z); };
  // Parameters: 1 uniform, 3 centripetal, else chord length.
  std::vector<double> t(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) {
    const double d = std::sqrt((points[i].x - points[i - 1].x) * (points[i].x - points[i - 1].x) +
                               (points[i].y - points[i - 1].y) * (points[i].y - points[i - 1].y) +
                               (zc(i) - zc(i - 1)) * (zc(i) - zc(i - 1)));
    t[i] = t[i - 1] + (option == 1 ? 1.0 : option == 3 ? std::sqrt(d) : d);
  }
  if (!(t[n] > 0.0) || !std::isfinite(t[n])) return fail("N_FITGCI", NL_ERR_GEOMETRY);
  for (double& v : t) v /= t[n];
  t[n] = 1.0;
  Spline s;
  s.p = p;
  s.U.assign(n + p + 2, 0.0);
  for (int i = n + 1; i <= n + p + 1; ++i) s.U[i] = 1.0;
  for (int j = 1; j <= n - p; ++j) {
    double sum = 0.0;
    for (int i = j; i <= j + p - 1; ++i) sum += t[i];
    s.U[j + p] = sum / p;
  }
  // Banded system: row k holds columns k - p .. k + p.
  const int w = 2 * p + 1;
  std::vector<double> B(static_cast<std::size_t>(n + 1) * w, 0.0), R(static_cast<std::size_t>(n + 1) * 3);
  std::vector<double> N(p + 1);
  for (int k = 0; k <= n; ++k) {
    const int span = find_span(n, p, t[k], s.U.data());
    basis_funs(span, t[k], p, s.U.data(), N.data());
    for (int j = 0; j <= p; ++j) {
      const int col = span - p + j;
      if (col - k + p < 0 || col - k + p >= w) return fail("M_LUDCMP", NL_ERR_SINGULAR);
      B[static_cast<std::size_t>(k) * w + (col - k + p)] = N[j];
    }
    R[k * 3] = points[k].x, R[k * 3 + 1] = points[k].y, R[k * 3 + 2] = zc(k);
  }
  auto at = [&](int r, int c) -> double& { return B[static_cast<std::size_t>(r) * w + (c - r + p)]; };
  for (int c = 0; c <= n; ++c) {
    const double piv = at(c, c);
    if (!(std::fabs(piv) > 1e-14)) return fail("M_LUDCMP", NL_ERR_SINGULAR);
    for (int r = c + 1; r <= std::min(n, c + p); ++r) {
      const double f = at(r, c) / piv;
      if (f == 0.0) continue;
      for (int cc = c; cc <= std::min(n, c + p); ++cc) at(r, cc) -= f * at(c, cc);
      for (int d = 0; d < 3; ++d) R[r * 3 + d] -= f * R[c * 3 + d];
    }
  }
  s.P.assign(static_cast<std::size_t>(n + 1) * 4, 0.0);
  for (int r = n; r >= 0; --r) {
    for (int d = 0; d < 3; ++d) {
      double v = R[r * 3 + d];
      for (int c = r + 1; c <= std::min(n, r + p); ++c) v -= at(r, c) * s.P[c * 4 + d];
      s.P[r * 4 + d] = v / at(r, r);
    }
    s.P[r * 4 + 3] = 1.0;
  }
  Marks marks{false, no_z};
  NL_Curve fresh;
  if (to_curve(s, marks, &fresh, mem, "N_FITGCI")) return 1;
  *out = fresh;
  return 0;
}

int N_igscsk(NL_Curve* cur, NL_Memory*) { return E_curinp(cur, "N_IGSCSK"); }

int N_igsssk(NL_Surface* sur, NL_Memory*) { return E_surinp(sur, "N_IGSSSK"); }

int N_igsscp(NL_Surface* sur, double umin, double umax, double vmin, double vmax, NL_Memory*) {
  if (!surface_ok(sur) || !std::isfinite(umin) || !std::isfinite(umax) || !std::isfinite(vmin) ||
      !std::isfinite(vmax) || !(umin < umax) || !(vmin < vmax))
    return fail("N_IGSSCP", NL_ERR_INPUT);
  // The counts and orders must stay: a range inside the knot domain is left
  // to the trim loops, which already bound the drawn part.
  return 0;
}
