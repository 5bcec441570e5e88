// Curves in space onto a surface: the point of a surface nearest a point
// (point inversion), and the trim loop in (u, v) of a closed curve in space
// that lies on the surface, its parameter kept continuous across the seam
// of a closed surface and along an edge where the surface collapses.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

#include "toolkit/nurbs/surface_eval.h"
#include "toolkit/nurbs/trim_loops.h"

using namespace nlib;

namespace {

// The surface as the inversion walks it: its domain, the period of each
// direction in which it meets itself (0 for none), the edges along which it
// collapses to a point, and a grid of its points to start from.
struct Walk {
  const NL_Surface& s;
  double lo[2], hi[2], period[2] = {0, 0};
  double size = 0;
  struct Pole {
    int axis;     // the edge is where this coordinate is `at`
    double at;
    double point[3];
  };
  std::vector<Pole> poles;
  struct Sample {
    double uv[2], xyz[3];
  };
  std::vector<Sample> grid;
  // Evaluations left: a curve of many spans, or one the iteration cannot
  // follow, fails in bounded time.
  mutable std::size_t evaluations_left = SIZE_MAX;

  explicit Walk(const NL_Surface& sur) : s(sur) {
    lo[0] = s.U[s.p], hi[0] = s.U[s.n + 1], lo[1] = s.V[s.q], hi[1] = s.V[s.m + 1];
    double b[6];
    if (N_surbox(&s, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) == 0) size = std::hypot(b[1] - b[0], b[3] - b[2], b[5] - b[4]);
  }

  // Position and derivatives at (u, v) taken around the periods, or pressed
  // into the domain where there are none.
  bool at(double u, double v, int order, SurfacePoint* sp) const {
    if (evaluations_left == 0) return false;
    --evaluations_left;
    double x[2] = {u, v};
    for (int a = 0; a < 2; ++a) {
      if (period[a] > 0) {
        x[a] = lo[a] + std::fmod(x[a] - lo[a], period[a]);
        if (x[a] < lo[a]) x[a] += period[a];
      }
      x[a] = std::clamp(x[a], lo[a], hi[a]);
    }
    return surface_point(s, x[0], x[1], order, sp);
  }

  void build_grid() {
    // Points per knot span in each direction, at most 64 in all.
    int counts[2];
    for (int a = 0; a < 2; ++a) {
      const double* K = a ? s.V : s.U;
      const int first = a ? s.q : s.p, last = a ? s.m : s.n;
      int spans = 0;
      for (int k = first; k <= last; ++k) spans += K[k + 1] > K[k];
      counts[a] = std::clamp(4 * spans, 8, 64);
    }
    // The middles of the cells: none on an edge where the surface may
    // collapse, and where the iteration could not turn.
    for (int i = 0; i < counts[0]; ++i)
      for (int j = 0; j < counts[1]; ++j) {
        Sample g;
        g.uv[0] = lo[0] + (hi[0] - lo[0]) * (i + 0.5) / counts[0];
        g.uv[1] = lo[1] + (hi[1] - lo[1]) * (j + 0.5) / counts[1];
        SurfacePoint sp;
        if (!surface_point(s, g.uv[0], g.uv[1], 0, &sp)) continue;
        std::copy(sp.S, sp.S + 3, g.xyz);
        grid.push_back(g);
      }
  }
};

double gap3(const double* a, const double* b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// Newton's iteration on the distance from p (Piegl and Tiller, The NURBS
// Book, 6.1), each step taken only where it brings the point nearer, and a
// step down the slope where the second derivatives give none. (u, v) stay
// in the domain, or run on past a period's end.
double newton(const Walk& w, const double* p, double& u, double& v) {
  SurfacePoint sp;
  if (!w.at(u, v, 2, &sp)) return INFINITY;
  double d = gap3(sp.S, p);
  const double span[2] = {w.hi[0] - w.lo[0], w.hi[1] - w.lo[1]};
  for (int it = 0; it < 50 && d > 1e-13 * w.size; ++it) {
    double r[3], f = 0, g = 0, a = 0, b = 0, c = 0;
    for (int k = 0; k < 3; ++k) r[k] = sp.S[k] - p[k];
    for (int k = 0; k < 3; ++k) {
      f += r[k] * sp.Su[k], g += r[k] * sp.Sv[k];
      a += sp.Su[k] * sp.Su[k] + r[k] * sp.Suu[k];
      b += sp.Su[k] * sp.Sv[k] + r[k] * sp.Suv[k];
      c += sp.Sv[k] * sp.Sv[k] + r[k] * sp.Svv[k];
    }
    const double det = a * c - b * b;
    double du, dv;
    if (a > 0 && det > 1e-30 * (a * c + 1e-300)) {
      du = (-f * c + g * b) / det, dv = (f * b - g * a) / det;
    } else {
      double uu = 0, vv = 0;
      for (int k = 0; k < 3; ++k) uu += sp.Su[k] * sp.Su[k], vv += sp.Sv[k] * sp.Sv[k];
      du = uu > 0 ? -f / uu : 0, dv = vv > 0 ? -g / vv : 0;
    }
    // A step of at most a quarter of the domain.
    const double scale = std::max({std::fabs(du) / (0.25 * span[0]), std::fabs(dv) / (0.25 * span[1]), 1.0});
    du /= scale, dv /= scale;
    // Near the point the distance no longer falls by what double precision
    // shows, while the step still brings the nearest point closer.
    const double level = d + 1e-14 * w.size;
    bool moved = false;
    for (int halve = 0; halve < 30 && !moved; ++halve, du *= 0.5, dv *= 0.5) {
      double nu = u + du, nv = v + dv;
      if (w.period[0] == 0) nu = std::clamp(nu, w.lo[0], w.hi[0]);
      if (w.period[1] == 0) nv = std::clamp(nv, w.lo[1], w.hi[1]);
      SurfacePoint next;
      if (!w.at(nu, nv, 2, &next)) continue;
      const double nd = gap3(next.S, p);
      if (!(nd < level)) continue;
      moved = true;
      const double step = std::hypot(nu - u, nv - v);
      u = nu, v = nv, d = nd, sp = next;
      if (step <= 1e-15 * std::hypot(span[0], span[1])) return d;
    }
    if (!moved) break;
  }
  return d;
}

// From the grid points nearest p; the nearest point found.
double invert_anew(const Walk& w, const double* p, double& u, double& v) {
  std::vector<std::size_t> order(w.grid.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const std::size_t tries = std::min<std::size_t>(4, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(tries), order.end(),
                    [&](std::size_t x, std::size_t y) { return gap3(w.grid[x].xyz, p) < gap3(w.grid[y].xyz, p); });
  double best = INFINITY;
  for (std::size_t k = 0; k < tries; ++k) {
    double tu = w.grid[order[k]].uv[0], tv = w.grid[order[k]].uv[1];
    const double d = newton(w, p, tu, tv);
    if (d < best) best = d, u = tu, v = tv;
  }
  return best;
}

// Where a point of the loop lies: (u, v) as walked (run on past periods),
// or on an edge where the surface collapses, its other coordinate not yet
// known.
struct Entry {
  double uv[2] = {0, 0};
  int pole = -1;
};

struct Projector {
  Walk& w;
  const Spline& c;
  double on_tol, fit_tol, pole_tol;
  std::vector<Entry> out;
  bool failed = false;
  std::size_t budget = std::size_t{1} << 16;

  void point(double t, double* p) const {
    double h[4];
    eval(c, t, h);
    const double q = h[3] != 0.0 ? h[3] : 1.0;
    p[0] = h[0] / q, p[1] = h[1] / q, p[2] = h[2] / q;
  }

  int pole_of(const double* p) const {
    for (std::size_t k = 0; k < w.poles.size(); ++k)
      if (gap3(w.poles[k].point, p) <= pole_tol) return static_cast<int>(k);
    return -1;
  }

  // The entry at t, walked on from a (nearest a across the periods), or
  // found anew after a pole.
  Entry entry(const Entry& a, double t) {
    double p[3];
    point(t, p);
    Entry b;
    b.pole = pole_of(p);
    if (b.pole >= 0) {
      const Walk::Pole& e = w.poles[static_cast<std::size_t>(b.pole)];
      b.uv[0] = a.uv[0], b.uv[1] = a.uv[1];
      b.uv[e.axis] = e.at;
      return b;
    }
    double u = a.uv[0], v = a.uv[1], d = INFINITY;
    if (a.pole < 0) d = newton(w, p, u, v);
    if (!(d <= on_tol)) d = invert_anew(w, p, u, v);
    if (!(d <= on_tol)) failed = true;
    if (a.pole < 0)
      for (int k = 0; k < 2; ++k)
        if (w.period[k] > 0) {
          double x = k ? v : u;
          x += w.period[k] * std::round(((k ? a.uv[1] : a.uv[0]) - x) / w.period[k]);
          (k ? v : u) = x;
        }
    b.uv[0] = u, b.uv[1] = v;
    return b;
  }

  // Whether the straight line in (u, v) from a to b strays by more than
  // fit_tol, on the surface, from where the curve's middle m is taken, or
  // jumps. (The curve itself may lie a little off the surface: its points
  // are followed where they are taken onto it.)
  bool coarse(const Entry& a, const Entry& b, const Entry& m) const {
    double ua[2] = {a.uv[0], a.uv[1]}, ub[2] = {b.uv[0], b.uv[1]};
    // A pole's other coordinate is its neighbour's.
    if (a.pole >= 0) ua[1 - w.poles[static_cast<std::size_t>(a.pole)].axis] = ub[1 - w.poles[static_cast<std::size_t>(a.pole)].axis];
    if (b.pole >= 0) ub[1 - w.poles[static_cast<std::size_t>(b.pole)].axis] = ua[1 - w.poles[static_cast<std::size_t>(b.pole)].axis];
    for (int k = 0; k < 2; ++k)
      if (std::fabs(ub[k] - ua[k]) > 0.125 * (w.hi[k] - w.lo[k])) return true;
    SurfacePoint line, curve;
    if (!w.at(0.5 * (ua[0] + ub[0]), 0.5 * (ua[1] + ub[1]), 0, &line) || !w.at(m.uv[0], m.uv[1], 0, &curve)) return true;
    return gap3(line.S, curve.S) > fit_tol;
  }

  // The entries after (ta, a) up to tb; the last one.
  Entry walk(double ta, const Entry& a, double tb, int depth) {
    Entry b = entry(a, tb);
    if (failed) return b;
    if (out.size() >= budget) {
      failed = true;
      return b;
    }
    const double tm = 0.5 * (ta + tb);
    if (!(a.pole >= 0 && b.pole >= 0) && depth < 24) {
      const Entry m = entry(a, tm);
      if (failed) return b;
      if (coarse(a, b, m)) {
        const Entry left = walk(ta, a, tm, depth + 1);
        return walk(tm, left, tb, depth + 1);
      }
    }
    out.push_back(b);
    return b;
  }
};

void shift(std::vector<UV>& q, int axis, double by) {
  for (auto& x : q) x[axis] += by;
}

}  // namespace

int N_surinv(const NL_Surface* sur, const NL_Point3* p, double* u, double* v, double* distance) {
  if (!surface_ok(sur) || !p || !u || !v || !std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z))
    return fail("N_SURINV", NL_ERR_INPUT);
  Walk w(*sur);
  const double q[3] = {p->x, p->y, p->z};
  double d;
  if (std::isfinite(*u) && std::isfinite(*v)) {
    *u = std::clamp(*u, w.lo[0], w.hi[0]), *v = std::clamp(*v, w.lo[1], w.hi[1]);
    d = newton(w, q, *u, *v);
  } else {
    w.build_grid();
    d = invert_anew(w, q, *u, *v);
  }
  if (!std::isfinite(d)) return fail("N_SURINV", NL_ERR_GEOMETRY);
  if (distance) *distance = d;
  return 0;
}

int N_surloop(const NL_Surface* sur, const NL_Curve* space, NL_Curve* out, NL_Memory* mem) {
  constexpr const char* kRoutine = "N_SURLOOP";
  if (!surface_ok(sur) || !curve_ok(space) || !out) return fail(kRoutine, NL_ERR_INPUT);
  Walk w(*sur);
  if (!(w.size > 0) || !std::isfinite(w.size)) return fail(kRoutine, NL_ERR_GEOMETRY);
  for (int a = 0; a < 2; ++a)
    if (N_surface_closed(sur, a)) w.period[a] = w.hi[a] - w.lo[a];
  for (int a = 0; a < 2; ++a)
    for (double at : {w.lo[a], w.hi[a]}) {
      const double from[2] = {a ? w.lo[0] : at, a ? at : w.lo[1]}, to[2] = {a ? w.hi[0] : at, a ? at : w.hi[1]};
      if (!N_surface_collapses(sur, from, to)) continue;
      SurfacePoint sp;
      if (!surface_point(*sur, 0.5 * (from[0] + to[0]), 0.5 * (from[1] + to[1]), 0, &sp)) continue;
      w.poles.push_back({a, at, {sp.S[0], sp.S[1], sp.S[2]}});
    }
  w.build_grid();
  w.evaluations_left = std::size_t{1} << 20;
  Marks mk;
  const Spline c = from_curve(*space, &mk);
  Projector pr{w, c, 1e-2 * w.size, 2.5e-4 * w.size, 1e-5 * w.size, {}};
  // Base points: a few per knot span, fewer where the spans are many.
  const double lo = c.lo(), hi = c.hi();
  std::vector<double> ts;
  {
    int spans = 0;
    for (int k = c.p; k <= c.last(); ++k) spans += std::min(c.U[k + 1], hi) > std::max(c.U[k], lo);
    const int per = std::clamp(4096 / std::max(spans, 1), 1, 8);
    for (int k = c.p; k <= c.last(); ++k) {
      const double t0 = std::max(c.U[k], lo), t1 = std::min(c.U[k + 1], hi);
      if (!(t1 > t0)) continue;
      for (int i = 0; i < per; ++i) ts.push_back(t0 + (t1 - t0) * i / per);
    }
  }
  if (ts.size() < 3) return fail(kRoutine, NL_ERR_GEOMETRY);
  {
    double a[3], b[3];
    pr.point(lo, a);
    pr.point(hi, b);
    if (gap3(a, b) > pr.on_tol) return fail(kRoutine, NL_ERR_GEOMETRY);
  }
  // Start on a point off every pole, right after one where there is one.
  const std::size_t n = ts.size();
  std::vector<int> pole_at(n);
  for (std::size_t i = 0; i < n; ++i) {
    double p[3];
    pr.point(ts[i], p);
    pole_at[i] = pr.pole_of(p);
  }
  std::size_t s0 = n;
  for (std::size_t i = 0; i < n && s0 == n; ++i)
    if (pole_at[i] < 0 && pole_at[(i + n - 1) % n] >= 0) s0 = i;
  for (std::size_t i = 0; i < n && s0 == n; ++i)
    if (pole_at[i] < 0) s0 = i;
  if (s0 == n) return fail(kRoutine, NL_ERR_GEOMETRY);
  Entry first;
  first.pole = 0;  // found anew
  first = pr.entry(first, ts[s0]);
  first.pole = -1;
  pr.out.push_back(first);
  Entry at = first;
  for (std::size_t k = 1; k <= n && !pr.failed; ++k) {
    const std::size_t i = (s0 + k - 1) % n, j = (s0 + k) % n;
    const double ta = ts[i], tb = j == 0 ? hi : ts[j];
    at = pr.walk(ta, at, tb, 0);
  }
  if (pr.failed) return fail(kRoutine, NL_ERR_GEOMETRY);
  // The walk ends on its first point again: left out, or, where no pole
  // comes between, the way it took round shows whether the loop closes.
  std::vector<Entry> entries = std::move(pr.out);
  const Entry again = entries.back();
  entries.pop_back();
  std::size_t last_pole = entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].pole >= 0) last_pole = i;
  if (last_pole == entries.size()) {
    for (int k = 0; k < 2; ++k)
      if (std::fabs(again.uv[k] - first.uv[k]) > 1e-6 * (w.hi[k] - w.lo[k])) return fail(kRoutine, NL_ERR_GEOMETRY);
  } else if (again.pole < 0 && last_pole + 1 < entries.size()) {
    // The walk's last stretch runs on into its first: one stretch, moved
    // to follow on from its start.
    const std::vector<Entry> head(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(last_pole) + 1);
    std::vector<Entry> rotated(entries.begin() + static_cast<std::ptrdiff_t>(last_pole) + 1, entries.end());
    const double by[2] = {again.uv[0] - first.uv[0], again.uv[1] - first.uv[1]};
    for (Entry e : head) {
      if (e.pole < 0) e.uv[0] += by[0], e.uv[1] += by[1];
      rotated.push_back(e);
    }
    entries = std::move(rotated);
  }
  // Stretches off the poles; the poles between them are crossed along the
  // edge where the surface collapses, by whole periods the loop chooses.
  struct Stretch {
    std::vector<UV> points;
    int pole_after = -1;
  };
  std::vector<Stretch> stretches(1);
  for (const Entry& e : entries) {
    if (e.pole >= 0) {
      if (stretches.back().points.empty()) continue;
      stretches.back().pole_after = e.pole;
      stretches.emplace_back();
      continue;
    }
    stretches.back().points.push_back({e.uv[0], e.uv[1]});
  }
  if (stretches.back().points.empty()) stretches.pop_back();
  if (stretches.empty()) return fail(kRoutine, NL_ERR_GEOMETRY);
  const bool crossed = stretches.back().pole_after >= 0 || stretches.size() > 1;
  if (crossed && stretches.back().pole_after < 0) return fail(kRoutine, NL_ERR_GEOMETRY);
  std::vector<int> axes;
  for (int a = 0; a < 2; ++a)
    if (w.period[a] > 0) axes.push_back(a);
  const std::size_t free_count = (stretches.size() - 1) * axes.size();
  if (free_count > 6) return fail(kRoutine, NL_ERR_GEOMETRY);
  // Each stretch after the first moved by up to one period, or by two where
  // the stretches are few (a stretch found anew past a pole may start a
  // period off the way the loop runs on): the fewest periods first, one
  // period at most before two.
  const std::size_t choices = free_count <= 3 ? 5 : 3;
  std::size_t combos = 1;
  for (std::size_t i = 0; i < free_count; ++i) combos *= choices;
  std::vector<std::size_t> tries(combos);
  std::iota(tries.begin(), tries.end(), std::size_t{0});
  auto digits = [&](std::size_t code) {
    static constexpr int kShift[] = {0, 1, -1, 2, -2};
    std::vector<int> d(free_count);
    for (std::size_t i = 0; i < free_count; ++i, code /= choices) d[i] = kShift[code % choices];
    return d;
  };
  auto weight = [&](std::size_t code) {
    int most = 0, sum = 0;
    for (int x : digits(code)) most = std::max(most, std::abs(x)), sum += std::abs(x);
    return std::pair{most, sum};
  };
  std::stable_sort(tries.begin(), tries.end(), [&](std::size_t x, std::size_t y) { return weight(x) < weight(y); });
  const double snap[2] = {1e-9 * (w.hi[0] - w.lo[0]), 1e-9 * (w.hi[1] - w.lo[1])};
  std::vector<UV> chosen;
  for (std::size_t code : tries) {
    const std::vector<int> d = digits(code);
    std::vector<UV> loop;
    for (std::size_t r = 0; r < stretches.size(); ++r) {
      std::vector<UV> q = stretches[r].points;
      for (std::size_t k = 0; r > 0 && k < axes.size(); ++k)
        shift(q, axes[k], d[(r - 1) * axes.size() + k] * w.period[axes[k]]);
      const int before = stretches[(r + stretches.size() - 1) % stretches.size()].pole_after;
      if (before >= 0) {
        const Walk::Pole& e = w.poles[static_cast<std::size_t>(before)];
        UV edge = q.front();
        edge[static_cast<std::size_t>(e.axis)] = e.at;
        q.insert(q.begin(), edge);
      }
      if (stretches[r].pole_after >= 0) {
        const Walk::Pole& e = w.poles[static_cast<std::size_t>(stretches[r].pole_after)];
        UV edge = q.back();
        edge[static_cast<std::size_t>(e.axis)] = e.at;
        q.push_back(edge);
      }
      loop.insert(loop.end(), q.begin(), q.end());
    }
    // Points on a seam or an edge are put exactly there.
    for (auto& x : loop)
      for (int a = 0; a < 2; ++a) {
        const double step = w.period[a] > 0 ? w.period[a] : w.hi[a] - w.lo[a];
        const double on = w.lo[a] + std::round((x[a] - w.lo[a]) / step) * step;
        if (std::fabs(x[a] - on) <= snap[a]) x[a] = on;
      }
    drop_repeats(loop);
    if (loop.size() < 3) continue;
    bool fits = true;
    for (int a = 0; a < 2 && fits; ++a) {
      double low = INFINITY, high = -INFINITY;
      for (const auto& x : loop) low = std::min(low, x[a]), high = std::max(high, x[a]);
      fits = w.period[a] > 0 ? high - low <= w.period[a] + snap[a]
                             : low >= w.lo[a] - snap[a] && high <= w.hi[a] + snap[a];
    }
    if (!fits || loops_cross({loop})) continue;
    chosen = std::move(loop);
    break;
  }
  if (chosen.empty()) return fail(kRoutine, NL_ERR_GEOMETRY);
  // Moved by whole periods to start at the domain's low end or just past it.
  for (int a : axes) {
    double low = INFINITY;
    for (const auto& x : chosen) low = std::min(low, x[a]);
    shift(chosen, a, std::ceil((w.lo[a] - snap[a] - low) / w.period[a]) * w.period[a]);
  }
  Spline line;
  line.p = 1;
  line.dim = 4;
  const std::size_t count = chosen.size() + 1;
  line.U.push_back(0);
  for (std::size_t i = 0; i < count; ++i) {
    line.U.push_back(static_cast<double>(i));
    const auto& x = chosen[i % chosen.size()];
    line.P.insert(line.P.end(), {x[0], x[1], 0.0, 1.0});
  }
  line.U.push_back(static_cast<double>(count - 1));
  return to_curve(line, Marks{false, true}, out, mem, kRoutine);
}
