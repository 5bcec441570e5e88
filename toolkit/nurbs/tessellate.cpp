// Trimmed, adaptive tessellation of a surface. The trim loops are flattened
// into closed polylines in (u, v); the parameter domain gets a grid whose
// spacing keeps the chordal deviation within eps (from the surface's second
// derivatives); the region inside the loops (even-odd rule, so the loop
// direction does not matter) is cut into trapezoids between the loops'
// vertices, and each trapezoid is clipped by the grid cells into convex
// pieces that become triangles. Vertices are shared by exact (u, v).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "toolkit/nurbs/nlib_internal.h"
#include "toolkit/nurbs/surface_eval.h"
#include "toolkit/nurbs/trim_loops.h"

using namespace nlib;

namespace {

// Equal values hash alike (-0 and +0 included).
std::size_t uv_hash(double u, double v) {
  std::uint64_t a, b;
  u += 0.0;
  v += 0.0;
  std::memcpy(&a, &u, sizeof a);
  std::memcpy(&b, &v, sizeof b);
  std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull >> 16);
}

// Budgets: grid lines per direction, triangles. Passing one fails the
// tessellation.
constexpr int kMaxGridLines = 20'000;
constexpr std::size_t kMaxTriangles = 40'000'000;

const char* const kRoutine = "N_TESSUR";

// Grid lines over [lo, hi] in one direction: per knot span, as many as the
// second-derivative bound m[k] asks for with step limit h = sqrt(8 e / m).
bool grid_lines(const double* K, int first, int last_span, const std::vector<double>& bound, double e, double lo,
                double hi, std::vector<double>& lines) {
  lines.clear();
  lines.push_back(lo);
  for (int k = first; k <= last_span; ++k) {
    const double a = K[k], b = K[k + 1];
    if (!(b > a) || b <= lo || a >= hi) continue;
    const double m = bound[k - first];
    int pieces = 1;
    if (m > 0) {
      const double step = std::sqrt(8.0 * e / m);
      const double want = std::ceil((b - a) / step);
      if (!(want < kMaxGridLines)) return false;
      pieces = std::max(1, static_cast<int>(want));
    }
    for (int i = 0; i <= pieces; ++i) {
      const double x = i == pieces ? b : a + (b - a) * i / pieces;
      if (x > lines.back() && x < hi) lines.push_back(x);
    }
    if (static_cast<int>(lines.size()) > kMaxGridLines) return false;
  }
  lines.push_back(hi);
  return true;
}

struct Edge {
  UV lo, hi;  // lo[1] < hi[1]
  double x_at(double y) const {
    if (y == lo[1]) return lo[0];
    if (y == hi[1]) return hi[0];
    return lo[0] + (hi[0] - lo[0]) * ((y - lo[1]) / (hi[1] - lo[1]));
  }
};

struct Mesher {
  std::vector<UV> corners;  // three per triangle
  const std::vector<double>& cols;
  bool over = false;
  // Scratch polygons, reused for every trapezoid.
  std::vector<UV> quad, piece, tmp, rest;

  explicit Mesher(const std::vector<double>& c) : cols(c) {}

  void emit_convex(const std::vector<UV>& poly) {
    if (poly.size() < 3) return;
    for (std::size_t i = 1; i + 1 < poly.size(); ++i) {
      const UV& a = poly[0];
      const UV& b = poly[i];
      const UV& c = poly[i + 1];
      const double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
      if (!(area > 0.0)) continue;
      if (corners.size() / 3 >= kMaxTriangles) {
        over = true;
        return;
      }
      corners.push_back(a);
      corners.push_back(b);
      corners.push_back(c);
    }
  }

  static void clip(const std::vector<UV>& in, double x, bool keep_above, std::vector<UV>& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
      const UV& P = in[i];
      const UV& Q = in[(i + 1) % in.size()];
      const bool pin = keep_above ? P[0] >= x : P[0] <= x;
      const bool qin = keep_above ? Q[0] >= x : Q[0] <= x;
      if (pin) out.push_back(P);
      if (pin != qin) {
        // Computed from the end with the smaller x, so that both sides of
        // a cut find the same point.
        const UV& L = P[0] < Q[0] ? P : Q;
        const UV& R = P[0] < Q[0] ? Q : P;
        const double y = L[1] + (R[1] - L[1]) * ((x - L[0]) / (R[0] - L[0]));
        const UV X{x, y};
        if (out.empty() || out.back() != X) out.push_back(X);
      }
    }
    if (out.size() > 1 && out.front() == out.back()) out.pop_back();
  }

  // The trapezoid between two edges from y0 to y1, cut by the grid columns.
  void trapezoid(const Edge& L, const Edge& R, double y0, double y1) {
    quad.clear();
    const UV p0{L.x_at(y0), y0}, p1{R.x_at(y0), y0}, p2{R.x_at(y1), y1}, p3{L.x_at(y1), y1};
    for (const UV& q : {p0, p1, p2, p3})
      if (quad.empty() || quad.back() != q) quad.push_back(q);
    if (quad.size() > 1 && quad.front() == quad.back()) quad.pop_back();
    if (quad.size() < 3) return;
    double xmin = quad[0][0], xmax = quad[0][0];
    for (const UV& q : quad) xmin = std::min(xmin, q[0]), xmax = std::max(xmax, q[0]);
    auto first = std::upper_bound(cols.begin(), cols.end(), xmin);
    rest = quad;
    // Walk the columns left to right, cutting off one cell's piece at a time.
    for (auto it = first; it != cols.end() && *it < xmax; ++it) {
      clip(rest, *it, false, piece);
      emit_convex(piece);
      clip(rest, *it, true, tmp);
      rest.swap(tmp);
      if (rest.size() < 3) return;
    }
    emit_convex(rest);
  }

  void region(const std::vector<std::vector<UV>>& loops, const std::vector<double>& rows) {
    std::vector<Edge> edges;
    std::vector<double> ys(rows.begin(), rows.end());
    for (const auto& L : loops)
      for (std::size_t i = 0; i < L.size(); ++i) {
        const UV& a = L[i];
        const UV& b = L[(i + 1) % L.size()];
        ys.push_back(a[1]);
        if (a[1] == b[1]) continue;
        edges.push_back(a[1] < b[1] ? Edge{a, b} : Edge{b, a});
      }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return x.lo[1] < y.lo[1]; });
    std::vector<const Edge*> active;
    std::size_t next = 0;
    // Open trapezoids: a pair of edges and where it started.
    struct Open {
      const Edge* l;
      const Edge* r;
      double y0;
    };
    std::vector<Open> open, now;
    auto is_row = [&](double y) { return std::binary_search(rows.begin(), rows.end(), y); };
    for (std::size_t k = 0; k + 1 < ys.size() && !over; ++k) {
      const double y0 = ys[k], y1 = ys[k + 1], ym = 0.5 * (y0 + y1);
      active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->hi[1] <= y0; }),
                   active.end());
      while (next < edges.size() && edges[next].lo[1] <= y0) {
        if (edges[next].hi[1] > y0) active.push_back(&edges[next]);
        ++next;
      }
      std::sort(active.begin(), active.end(), [&](const Edge* a, const Edge* b) {
        const double xa = a->x_at(ym), xb = b->x_at(ym);
        if (xa != xb) return xa < xb;
        return a < b;
      });
      now.clear();
      const bool cut = is_row(y0);
      for (std::size_t i = 0; i + 1 < active.size(); i += 2) {
        const Edge* l = active[i];
        const Edge* r = active[i + 1];
        double start = y0;
        if (!cut)
          for (Open& o : open)
            if (o.l == l && o.r == r) {
              start = o.y0;
              o.l = nullptr;  // continued
              break;
            }
        now.push_back({l, r, start});
      }
      for (const Open& o : open)
        if (o.l) trapezoid(*o.l, *o.r, o.y0, y0);
      open.swap(now);
    }
    if (!ys.empty())
      for (const Open& o : open)
        if (o.l) trapezoid(*o.l, *o.r, o.y0, ys.back());
  }
};

// A loop built and pressed onto the domain: one that runs a little past it
// (a trim curve on a surface of revolution off the kit's quarter-turn
// knots) is pressed onto its edge; the points that then repeat add nothing.
bool add_pressed_loop(Flattener& fl, NL_Curve* const* curves, int last, double gap_tol,
                      std::vector<std::vector<UV>>& loops) {
  std::vector<UV> loop;
  if (!build_loop(fl, curves, last, gap_tol, loop)) return false;
  const NL_Surface& s = fl.sur;
  for (UV& q : loop) q = {std::clamp(q[0], s.U[s.p], s.U[s.n + 1]), std::clamp(q[1], s.V[s.q], s.V[s.m + 1])};
  drop_repeats(loop);
  if (loop.size() < 3) return false;
  loops.push_back(std::move(loop));
  return true;
}

// The widest gap between a loop's curves the lenient try closes: the
// floor, the curve deviation or a thousandth of the domain's extent.
double lenient_gap_tol(double floor, double epc, double extent) {
  return std::max({floor, epc, 1e-3 * extent});
}

// The deviation of a trim curve's image the tessellation allows by
// default: a thousandth of the surface's largest extent.
double default_curve_deviation(const NL_Surface& sur) {
  double b[6];
  if (N_surbox(&sur, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5])) return 1e-4;
  const double extent = std::max({b[1] - b[0], b[3] - b[2], b[5] - b[4]});
  return std::isfinite(extent) ? std::max(1e-3 * extent, 1e-4) : 1e-4;
}

struct Request {
  const NL_Surface* sur;
  NL_Curve*** outer;
  NL_Curve**** inner;
  int last_outer;
  const int* outer_counts;
  const int* inner_counts;
  int* const* inner_curve_counts;
  double epc, eps, tol;
};

int tessellate(const Request& rq, bool lenient, double** u_out, double** v_out, int* last_vertex, int** tri_out,
               int* last_triangle, NL_Memory* mem) {
  const NL_Surface* sur = rq.sur;
  if (!surface_ok(sur) || !u_out || !v_out || !last_vertex || !tri_out || !last_triangle)
    return fail(kRoutine, NL_ERR_INPUT);
  if (!(rq.epc > 0.0) || !(rq.eps > 0.0) || !std::isfinite(rq.epc) || !std::isfinite(rq.eps) || !(rq.tol >= 0.0))
    return fail(kRoutine, NL_ERR_INPUT);
  const double u0 = sur->U[sur->p], u1 = sur->U[sur->n + 1], v0 = sur->V[sur->q], v1 = sur->V[sur->m + 1];
  const double extent = std::max(u1 - u0, v1 - v0);
  const double gap_tol = lenient ? lenient_gap_tol(rq.tol, rq.epc, extent) : std::max(rq.tol, 1e-12) * std::max(1.0, extent);
  // Second-derivative bounds per knot span, sampled on each patch.
  const int nu = sur->n - sur->p + 1, nv = sur->m - sur->q + 1;
  if (double(nu) * nv > 2e6) return fail(kRoutine, NL_ERR_GEOMETRY);
  std::vector<double> muu(nu, 0.0), mvv(nv, 0.0);
  double muv = 0.0;
  constexpr int kSamples = 5;
  for (int i = 0; i < nu; ++i) {
    const double a = sur->U[sur->p + i], b = sur->U[sur->p + i + 1];
    if (!(b > a)) continue;
    for (int j = 0; j < nv; ++j) {
      const double c = sur->V[sur->q + j], d = sur->V[sur->q + j + 1];
      if (!(d > c)) continue;
      for (int si = 0; si < kSamples; ++si)
        for (int sj = 0; sj < kSamples; ++sj) {
          SurfacePoint sp;
          if (!surface_point(*sur, a + (b - a) * si / (kSamples - 1), c + (d - c) * sj / (kSamples - 1), 2, &sp))
            continue;
          muu[i] = std::max(muu[i], std::hypot(sp.Suu[0], sp.Suu[1], sp.Suu[2]));
          mvv[j] = std::max(mvv[j], std::hypot(sp.Svv[0], sp.Svv[1], sp.Svv[2]));
          muv = std::max(muv, std::hypot(sp.Suv[0], sp.Suv[1], sp.Suv[2]));
        }
    }
  }
  // A margin for maxima between the samples; each term gets a third of eps.
  constexpr double kMargin = 1.3;
  for (double& m : muu) m *= kMargin;
  for (double& m : mvv) m *= kMargin;
  muv *= kMargin;
  // The grid over the whole domain must fit the budget before any work
  // on the loops.
  {
    std::vector<double> g;
    if (!grid_lines(sur->U, sur->p, sur->n, muu, rq.eps / 3.0, u0, u1, g) ||
        !grid_lines(sur->V, sur->q, sur->m, mvv, rq.eps / 3.0, v0, v1, g))
      return fail(kRoutine, NL_ERR_GEOMETRY);
  }
  Flattener fl{*sur, rq.epc};
  std::vector<std::vector<UV>> loops;
  auto add_loop = [&](NL_Curve* const* curves, int last) { return add_pressed_loop(fl, curves, last, gap_tol, loops); };
  bool any_outer = false;
  for (int k = 0; k <= rq.last_outer; ++k) {
    if (!rq.outer || !rq.outer_counts) return fail(kRoutine, NL_ERR_INPUT);
    if (rq.outer_counts[k] < 0) continue;
    if (!add_loop(rq.outer[k], rq.outer_counts[k])) return fail(kRoutine, NL_ERR_GEOMETRY);
    any_outer = true;
    const int holes = rq.inner && rq.inner_counts && rq.inner[k] ? rq.inner_counts[k] : -1;
    for (int h = 0; h <= holes; ++h) {
      const int count = rq.inner_curve_counts && rq.inner_curve_counts[k] ? rq.inner_curve_counts[k][h] : -1;
      if (count < 0) continue;
      if (!add_loop(rq.inner[k][h], count)) return fail(kRoutine, NL_ERR_GEOMETRY);
    }
  }
  if (!any_outer) loops.insert(loops.begin(), std::vector<UV>{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
  // A crossing loop has no inside: both tessellators refuse it.
  if (loops_cross(loops)) return fail(kRoutine, NL_ERR_GEOMETRY);

  double lu = DBL_MAX, hu = -DBL_MAX, lv = DBL_MAX, hv = -DBL_MAX;
  for (const auto& L : loops)
    for (const UV& q : L) lu = std::min(lu, q[0]), hu = std::max(hu, q[0]), lv = std::min(lv, q[1]), hv = std::max(hv, q[1]);
  const double e3 = rq.eps / 3.0;
  std::vector<double> cols, rows;
  if (lenient) {
    // The fallback: one uniform step per direction from the largest bound.
    const double mu = *std::max_element(muu.begin(), muu.end()), mv = *std::max_element(mvv.begin(), mvv.end());
    std::vector<double> bu(nu, mu), bv(nv, mv);
    if (!grid_lines(sur->U, sur->p, sur->n, bu, e3, lu, hu, cols) || !grid_lines(sur->V, sur->q, sur->m, bv, e3, lv, hv, rows))
      return fail(kRoutine, NL_ERR_GEOMETRY);
  } else if (!grid_lines(sur->U, sur->p, sur->n, muu, e3, lu, hu, cols) ||
             !grid_lines(sur->V, sur->q, sur->m, mvv, e3, lv, hv, rows)) {
    return fail(kRoutine, NL_ERR_GEOMETRY);
  }
  // The mixed term: cells are split further while hu hv muv / 4 > eps / 3.
  if (muv > 0) {
    auto widest = [](const std::vector<double>& g) {
      double w = 0;
      for (std::size_t i = 1; i < g.size(); ++i) w = std::max(w, g[i] - g[i - 1]);
      return w;
    };
    for (int round = 0; round < 40 && widest(cols) * widest(rows) * muv / 4 > e3; ++round) {
      auto halve = [](std::vector<double>& g) {
        std::vector<double> h;
        for (std::size_t i = 0; i + 1 < g.size(); ++i) h.insert(h.end(), {g[i], 0.5 * (g[i] + g[i + 1])});
        h.push_back(g.back());
        g.swap(h);
      };
      if (widest(cols) >= widest(rows))
        halve(cols);
      else
        halve(rows);
      if (static_cast<int>(cols.size()) > kMaxGridLines || static_cast<int>(rows.size()) > kMaxGridLines)
        return fail(kRoutine, NL_ERR_GEOMETRY);
    }
  }
  Mesher mesher(cols);
  mesher.region(loops, rows);
  if (mesher.over) return fail(kRoutine, NL_ERR_GEOMETRY);
  const std::size_t count = mesher.corners.size();
  if (count == 0) return fail(kRoutine, NL_ERR_GEOMETRY);
  // Shared vertices: equal corners merged (through a hash of their values,
  // as each vertex is the corner of about six triangles), then numbered in
  // (u, v) order.
  const auto& C = mesher.corners;
  std::vector<std::uint32_t> first_of;  // a corner of each distinct (u, v)
  std::vector<std::uint32_t> group(count);
  {
    std::size_t table_size = 64;
    while (table_size < 2 * count) table_size <<= 1;
    const std::size_t mask = table_size - 1;
    std::vector<std::uint32_t> table(table_size, UINT32_MAX);
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t at = uv_hash(C[i][0], C[i][1]) & mask;
      for (; table[at] != UINT32_MAX; at = (at + 1) & mask) {
        const auto& f = C[first_of[table[at]]];
        if (f[0] == C[i][0] && f[1] == C[i][1]) break;
      }
      if (table[at] == UINT32_MAX) {
        table[at] = static_cast<std::uint32_t>(first_of.size());
        first_of.push_back(static_cast<std::uint32_t>(i));
      }
      group[i] = table[at];
    }
  }
  std::vector<std::uint32_t> order(first_of.size());
  for (std::size_t g = 0; g < order.size(); ++g) order[g] = static_cast<std::uint32_t>(g);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto& x = C[first_of[a]];
    const auto& y = C[first_of[b]];
    return x[0] != y[0] ? x[0] < y[0] : x[1] < y[1];
  });
  std::vector<int> rank(order.size());
  for (std::size_t r = 0; r < order.size(); ++r) rank[order[r]] = static_cast<int>(r);
  std::vector<int> id(count);
  for (std::size_t i = 0; i < count; ++i) id[i] = rank[group[i]];
  const int vertices = static_cast<int>(order.size());
  double* U = S_getr1d(vertices - 1, mem);
  double* V = U ? S_getr1d(vertices - 1, mem) : nullptr;
  int* T = V ? S_geti1d(static_cast<int>(count) - 1, mem) : nullptr;
  if (!T) return 1;
  for (std::size_t i = 0; i < count; ++i) {
    U[id[i]] = C[i][0];
    V[id[i]] = C[i][1];
    T[i] = id[i];
  }
  *u_out = U;
  *v_out = V;
  *last_vertex = vertices - 1;
  *tri_out = T;
  *last_triangle = static_cast<int>(count / 3) - 1;
  return 0;
}

}  // namespace

int N_tessur(const NL_Surface* sur, NL_Curve*** outer, NL_Curve**** inner, int last_outer, const int* outer_counts,
             const int* inner_counts, int* const* inner_curve_counts, double epc, double eps, double tol, double** u,
             double** v, int* last_vertex, int** triangles, int* last_triangle, NL_Memory* mem) {
  const Request rq{sur, outer, inner, last_outer, outer_counts, inner_counts, inner_curve_counts, epc, eps, tol};
  return tessellate(rq, false, u, v, last_vertex, triangles, last_triangle, mem);
}

int N_tesesu(const NL_Surface* sur, NL_Curve*** outer, NL_Curve**** inner, int last_outer, const int* outer_counts,
             const int* inner_counts, int* const* inner_curve_counts, double epc, double eps, double tol, double** u,
             double** v, int* last_vertex, int** triangles, int* last_triangle, NL_Memory* mem) {
  const Request rq{sur, outer, inner, last_outer, outer_counts, inner_counts, inner_curve_counts, epc, eps, tol};
  return tessellate(rq, true, u, v, last_vertex, triangles, last_triangle, mem);
}

int N_tesbat(const int* triangles, int last_triangle, int last_vertex, int** first, int** second, int** third,
             int* out_last_triangle, NL_Memory* mem) {
  if (!triangles || last_triangle < 0 || last_vertex < 0 || !first || !second || !third || !out_last_triangle)
    return fail("N_TESBAT", NL_ERR_INPUT);
  int* a = S_geti1d(last_triangle, mem);
  int* b = a ? S_geti1d(last_triangle, mem) : nullptr;
  int* c = b ? S_geti1d(last_triangle, mem) : nullptr;
  if (!c) return 1;
  for (int t = 0; t <= last_triangle; ++t) {
    const int* k = &triangles[static_cast<std::size_t>(t) * 3];
    for (int j = 0; j < 3; ++j)
      if (k[j] < 0 || k[j] > last_vertex) return fail("N_TESBAT", NL_ERR_INPUT);
    a[t] = k[0], b[t] = k[1], c[t] = k[2];
  }
  *first = a, *second = b, *third = c;
  *out_last_triangle = last_triangle;
  return 0;
}

int N_tesptc(const NL_Surface* sur, const NL_Curve* cur, double epc, double** u, double** v, int* last,
             NL_Memory* mem) {
  if (!surface_ok(sur) || !curve_ok(cur) || !(epc > 0.0) || !std::isfinite(epc) || !u || !v || !last)
    return fail("N_TESPTC", NL_ERR_INPUT);
  Flattener fl{*sur, epc};
  std::vector<UV> pts;
  if (!fl.flatten(*cur, pts)) return fail("N_TESPTC", NL_ERR_GEOMETRY);
  const int n = static_cast<int>(pts.size()) - 1;
  double* U = S_getr1d(n, mem);
  double* V = U ? S_getr1d(n, mem) : nullptr;
  if (!V) return 1;
  for (int i = 0; i <= n; ++i) U[i] = pts[i][0], V[i] = pts[i][1];
  *u = U, *v = V, *last = n;
  return 0;
}

bool N_trim_loops_usable(const NL_Surface* sur, NL_Curve* const* loops, int count) {
  if (!surface_ok(sur) || !loops || count < 1) return false;
  const double u0 = sur->U[sur->p], u1 = sur->U[sur->n + 1], v0 = sur->V[sur->q], v1 = sur->V[sur->m + 1];
  const double epc = default_curve_deviation(*sur);
  // The most forgiving of the tessellation's tries.
  const double gap_tol = lenient_gap_tol(1e-9, epc, std::max(u1 - u0, v1 - v0));
  Flattener fl{*sur, epc};
  std::vector<std::vector<UV>> pressed;
  const double past[2] = {1e-2 * (u1 - u0), 1e-2 * (v1 - v0)};
  for (int i = 0; i < count; ++i) {
    std::vector<UV> points;
    if (!loops[i] || !fl.flatten(*loops[i], points)) return false;
    for (const UV& q : points)
      if (q[0] < u0 - past[0] || q[0] > u1 + past[0] || q[1] < v0 - past[1] || q[1] > v1 + past[1]) return false;
    if (!add_pressed_loop(fl, &loops[i], 0, gap_tol, pressed)) return false;
  }
  return !loops_cross(pressed);
}
