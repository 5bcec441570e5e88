// Trim loops as closed polylines in (u, v): curves flattened by the
// deviation of their images on the surface, chained end to end into loops
// that may touch themselves at a point, and the test of loops that cross.
#include "toolkit/nurbs/trim_loops.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "toolkit/nurbs/surface_eval.h"

namespace nlib {

namespace {

constexpr int kMaxDepth = 20;
// Segment pairs of the crossing test; passing it counts as crossing.
constexpr double kMaxPairChecks = 4e8;
// Corner and segment pairs the search for touching points may try.
constexpr double kMaxTouchChecks = 4e6;

void uv_of(const Spline& c, double t, UV& out) {
  double h[4];
  eval(c, t, h);
  const double w = h[3] != 0.0 ? h[3] : 1.0;
  out = {h[0] / w, h[1] / w};
}

// A flattened curve point and where it came from.
struct Flat {
  std::vector<UV> points;
  std::vector<double> params;
};

struct Splitter {
  Flattener& fl;
  const Spline& c;

  void xyz_of(const UV& q, double* out) const {
    SurfacePoint sp;
    if (surface_point(fl.sur, q[0], q[1], 0, &sp)) {
      out[0] = sp.S[0], out[1] = sp.S[1], out[2] = sp.S[2];
    } else {
      out[0] = out[1] = out[2] = 0.0;
    }
  }

  // Appends points after a (exclusive) up to b (inclusive).
  void split(double ta, const UV& a, const double* xa, double tb, const UV& b, const double* xb, int depth,
             Flat& out) {
    if (fl.exhausted) return;
    const double tm = 0.5 * (ta + tb);
    UV m;
    uv_of(c, tm, m);
    double xm[3];
    xyz_of(m, xm);
    double dev = 0.0;
    for (int d = 0; d < 3; ++d) dev = std::max(dev, std::fabs(xm[d] - 0.5 * (xa[d] + xb[d])));
    if (depth < kMaxDepth && dev > fl.epc) {
      split(ta, a, xa, tm, m, xm, depth + 1, out);
      split(tm, m, xm, tb, b, xb, depth + 1, out);
      return;
    }
    if (fl.made >= fl.budget) {
      fl.exhausted = true;
      return;
    }
    out.points.push_back(b);
    out.params.push_back(tb);
    ++fl.made;
  }

  // From ta (done) to tb: a few pieces first, so that a closed span is not
  // taken for a chord.
  void pieces(double ta, double tb, UV& a, double* xa, Flat& out) {
    constexpr int kStart = 4;
    double tp = ta;
    for (int i = 1; i <= kStart; ++i) {
      const double tn = i == kStart ? tb : ta + (tb - ta) * i / kStart;
      UV b;
      uv_of(c, tn, b);
      double xb[3];
      xyz_of(b, xb);
      split(tp, a, xa, tn, b, xb, 0, out);
      a = b;
      std::copy(xb, xb + 3, xa);
      tp = tn;
    }
  }
};

// With breaks (ascending, inside the range), each is a point too.
bool flatten_curve(Flattener& fl, const NL_Curve& cur, Flat& out, const std::vector<double>& breaks) {
  if (!curve_ok(&cur)) return false;
  Marks mk;
  const Spline c = from_curve(cur, &mk);
  Splitter sp{fl, c};
  const double lo = c.lo(), hi = c.hi();
  UV a;
  uv_of(c, lo, a);
  double xa[3];
  sp.xyz_of(a, xa);
  out.points.push_back(a);
  out.params.push_back(lo);
  ++fl.made;
  std::size_t next = 0;
  for (int k = c.p; k <= c.last(); ++k) {
    const double t0 = std::max(c.U[k], lo), t1 = std::min(c.U[k + 1], hi);
    if (!(t1 > t0)) continue;
    for (double from = t0;;) {
      while (next < breaks.size() && breaks[next] <= from) ++next;
      const bool at_break = next < breaks.size() && breaks[next] < t1;
      const double to = at_break ? breaks[next++] : t1;
      sp.pieces(from, to, a, xa, out);
      if (!at_break) break;
      from = to;
    }
  }
  return !fl.exhausted;
}

// Where each point of a chained loop came from: its curve and its index in
// that curve's flattened points.
struct Origin {
  int piece;
  std::size_t index;
};

// The order of the curves and which are turned: as listed, each turned when
// its end, not its start, meets the loop's end; else in the order their
// ends meet. Empty when neither closes.
std::vector<NL_Chain_Link> chain_order(const std::vector<Flat>& pieces, double gap_tol) {
  auto front = [&](const NL_Chain_Link& l) {
    const auto& p = pieces[static_cast<std::size_t>(l.piece)].points;
    return l.reversed ? p.back() : p.front();
  };
  auto back = [&](const NL_Chain_Link& l) {
    const auto& p = pieces[static_cast<std::size_t>(l.piece)].points;
    return l.reversed ? p.front() : p.back();
  };
  // Each next piece joins the end of the one before, turned where needed;
  // false at a gap.
  auto join = [&](std::vector<NL_Chain_Link>& order) {
    for (std::size_t i = 1; i < order.size(); ++i) {
      const UV end = back(order[i - 1]);
      if (uv_distance(end, front(order[i])) > gap_tol && uv_distance(end, back(order[i])) <= gap_tol)
        order[i].reversed = !order[i].reversed;
      if (uv_distance(end, front(order[i])) > gap_tol) return false;
    }
    return true;
  };
  // A loop of fewer than three points, or whose ends lie apart, is open.
  auto closes = [&](const std::vector<NL_Chain_Link>& order) {
    std::size_t count = 0;
    for (const NL_Chain_Link& l : order) count += pieces[static_cast<std::size_t>(l.piece)].points.size() - 1;
    return count + 1 >= 3 && uv_distance(front(order.front()), back(order.back())) <= gap_tol;
  };
  std::vector<NL_Chain_Link> order;
  for (std::size_t i = 0; i < pieces.size(); ++i) order.push_back({static_cast<int>(i), false});
  if (join(order) && closes(order)) return order;
  std::vector<NL_Chain_Ends> ends;
  for (const Flat& piece : pieces)
    ends.push_back({{{piece.points.front()[0], piece.points.front()[1]}, {piece.points.back()[0], piece.points.back()[1]}}});
  if (N_chain_by_ends(ends, gap_tol, &order) && join(order) && closes(order)) return order;
  return {};
}

// The closed loop of the pieces in that order, each joint kept once (the
// next piece's start), the end that meets the start left out.
void assemble(const std::vector<Flat>& pieces, const std::vector<NL_Chain_Link>& order, std::vector<UV>& loop,
              std::vector<Origin>& origin) {
  loop.clear();
  origin.clear();
  for (const NL_Chain_Link& l : order) {
    const auto& p = pieces[static_cast<std::size_t>(l.piece)].points;
    if (!loop.empty()) loop.pop_back(), origin.pop_back();
    for (std::size_t k = 0; k < p.size(); ++k) {
      const std::size_t i = l.reversed ? p.size() - 1 - k : k;
      loop.push_back(p[i]);
      origin.push_back({l.piece, i});
    }
  }
  loop.pop_back();
  origin.pop_back();
}

// Whether t is where a curve may turn: a knot of full multiplicity.
bool at_corner_knot(const Spline& c, double t) {
  return std::count(c.U.begin(), c.U.end(), t) >= c.p;
}

// The parameter in [a, b] of the point of the curve nearest q, and how far
// it is (the distance is taken as unimodal there).
double nearest_on(const Spline& c, const UV& q, double a, double b, double* distance) {
  auto far = [&](double t) {
    UV p;
    uv_of(c, t, p);
    return uv_distance(p, q);
  };
  for (int i = 0; i < 80 && b - a > 1e-15 * (1 + std::fabs(a)); ++i) {
    const double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
    if (far(m1) <= far(m2)) b = m2;
    else a = m1;
  }
  const double t = 0.5 * (a + b);
  *distance = far(t);
  return t;
}

// A corner of the loop near another part of it: that part's curve gets a
// point where it passes nearest, so that its polyline does not pass the
// corner where the curve does not; within gap_tol that point becomes the
// corner's own (the loop touches itself there).
struct Touch {
  int piece;
  double t;
  bool meets;
  UV corner;
};

std::vector<Touch> find_touches(const std::vector<Spline>& curves, const std::vector<Flat>& pieces,
                                const std::vector<UV>& loop, const std::vector<Origin>& origin, double gap_tol) {
  std::vector<Touch> touches;
  const std::size_t n = loop.size();
  if (n < 4) return touches;
  std::vector<std::size_t> corners;
  for (std::size_t k = 0; k < n; ++k) {
    const Origin& o = origin[k];
    const Origin& before = origin[(k + n - 1) % n];
    if (before.piece != o.piece ||
        at_corner_knot(curves[static_cast<std::size_t>(o.piece)], pieces[static_cast<std::size_t>(o.piece)].params[o.index]))
      corners.push_back(k);
  }
  if (static_cast<double>(corners.size()) * static_cast<double>(n) > kMaxTouchChecks) return touches;
  for (std::size_t k : corners) {
    const UV& v = loop[k];
    // The loop's own way through the corner, as far as it stays near.
    std::size_t ahead = 1, behind = 1;
    while (ahead < n && uv_distance(loop[(k + ahead) % n], v) <= 2 * gap_tol) ++ahead;
    while (behind < n && uv_distance(loop[(k + n - behind) % n], v) <= 2 * gap_tol) ++behind;
    if (ahead + behind + 2 >= n) continue;
    for (std::size_t s = k + ahead + 1; s + 1 < k + n - behind; ++s) {
      const std::size_t i = s % n, j = (s + 1) % n;
      const Origin& a = origin[i];
      const Origin& b = origin[j];
      if (a.piece != b.piece || (a.index + 1 != b.index && b.index + 1 != a.index)) continue;
      // Near the chord first: a curve strays from its chord by little.
      const UV& p = loop[i];
      const UV& q = loop[j];
      const double dx = q[0] - p[0], dy = q[1] - p[1], len2 = dx * dx + dy * dy;
      const double f = len2 > 0 ? std::clamp(((v[0] - p[0]) * dx + (v[1] - p[1]) * dy) / len2, 0.0, 1.0) : 0.0;
      const double chord = std::hypot(p[0] + f * dx - v[0], p[1] + f * dy - v[1]);
      if (chord > std::max(gap_tol, 0.5 * std::sqrt(len2))) continue;
      const Flat& piece = pieces[static_cast<std::size_t>(a.piece)];
      const double ta = piece.params[std::min(a.index, b.index)], tb = piece.params[std::max(a.index, b.index)];
      double d;
      const double t = nearest_on(curves[static_cast<std::size_t>(a.piece)], v, ta, tb, &d);
      touches.push_back({a.piece, t, d <= gap_tol, v});
    }
  }
  return touches;
}

// A point between two equal ones is a spike of no width: the loop goes out
// and comes back the same way.
void drop_spikes(std::vector<UV>& loop) {
  for (bool again = true; again && loop.size() >= 3;) {
    again = false;
    for (std::size_t k = 0; k < loop.size() && loop.size() >= 3; ++k) {
      const std::size_t n = loop.size(), before = (k + n - 1) % n, after = (k + 1) % n;
      if (loop[before] != loop[after]) continue;
      // Drop the point and one of the two equal ones.
      const std::size_t first = std::min(k, after), second = std::max(k, after);
      loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(second));
      loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(first));
      again = true;
      break;
    }
  }
}

struct Segment {
  UV a, b;
  int loop, index;
};

int orient(const UV& a, const UV& b, const UV& c) {
  const double v = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  return (v > 0) - (v < 0);
}

// Two parts from one shared end fold back onto each other: they lie on one
// line and leave the end the same way.
bool folds_back(const UV& shared, const UV& p, const UV& q) {
  return orient(shared, p, q) == 0 && (q[0] - shared[0]) * (p[0] - shared[0]) + (q[1] - shared[1]) * (p[1] - shared[1]) > 0;
}

// Whether two ways through one point (each from the point before to the
// point after) cross or run together there: the second's two directions
// lie on both sides of the first, or one of them is one of the first's.
bool ways_cross(const UV& at, const UV& p1, const UV& n1, const UV& p2, const UV& n2) {
  auto angle = [&](const UV& q) { return std::atan2(q[1] - at[1], q[0] - at[0]); };
  const double a = angle(p1), b = angle(n1), c = angle(p2), d = angle(n2);
  if (a == c || a == d || b == c || b == d) return true;
  constexpr double kTurn = 6.283185307179586;
  // Counter-clockwise from the first way's in-coming to its out-going.
  auto inside = [&](double x) { return std::fmod(x - a + 2 * kTurn, kTurn) < std::fmod(b - a + 2 * kTurn, kTurn); };
  return inside(c) != inside(d);
}

}  // namespace

double uv_distance(const UV& a, const UV& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

bool Flattener::flatten(const NL_Curve& cur, std::vector<UV>& out) {
  Flat flat;
  flat.points = std::move(out);
  const bool ok = flatten_curve(*this, cur, flat, {});
  out = std::move(flat.points);
  return ok;
}

void drop_repeats(std::vector<UV>& loop) {
  loop.erase(std::unique(loop.begin(), loop.end()), loop.end());
  while (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
}

bool build_loop(Flattener& fl, NL_Curve* const* curves, int last, double gap_tol, std::vector<UV>& loop) {
  if (!curves || last < 0) return false;
  const std::size_t count = static_cast<std::size_t>(last) + 1;
  std::vector<Flat> pieces(count);
  std::vector<Spline> splines(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!curves[i] || !flatten_curve(fl, *curves[i], pieces[i], {})) return false;
    Marks mk;
    splines[i] = from_curve(*curves[i], &mk);
  }
  const std::vector<NL_Chain_Link> order = chain_order(pieces, gap_tol);
  if (order.empty()) return false;
  std::vector<Origin> origin;
  assemble(pieces, order, loop, origin);
  // A loop that does not cross itself stands as it is; one that does may
  // only have been flattened too coarsely where it comes near itself.
  drop_repeats(loop);
  if (loop.size() < 3) return false;
  if (!loops_cross({loop})) return true;
  assemble(pieces, order, loop, origin);
  const std::vector<Touch> touches = find_touches(splines, pieces, loop, origin, gap_tol);
  if (touches.empty()) {
    drop_repeats(loop);
    return loop.size() >= 3;
  }
  std::map<int, std::vector<Touch>> by_piece;
  for (const Touch& t : touches) by_piece[t.piece].push_back(t);
  for (auto& [piece, at] : by_piece) {
    std::sort(at.begin(), at.end(), [](const Touch& x, const Touch& y) { return x.t < y.t; });
    std::vector<double> breaks;
    for (const Touch& t : at) breaks.push_back(t.t);
    Flat again;
    if (!flatten_curve(fl, *curves[piece], again, breaks)) return false;
    for (const Touch& t : at) {
      if (!t.meets) continue;
      const auto k = static_cast<std::size_t>(
          std::min_element(again.params.begin(), again.params.end(),
                           [&](double x, double y) { return std::fabs(x - t.t) < std::fabs(y - t.t); }) -
          again.params.begin());
      again.points[k] = t.corner;
    }
    pieces[static_cast<std::size_t>(piece)] = std::move(again);
  }
  assemble(pieces, order, loop, origin);
  drop_repeats(loop);
  drop_spikes(loop);
  return loop.size() >= 3;
}

bool loops_cross(const std::vector<std::vector<UV>>& loops) {
  std::vector<Segment> segs;
  for (int l = 0; l < static_cast<int>(loops.size()); ++l) {
    const auto& L = loops[l];
    for (int i = 0; i < static_cast<int>(L.size()); ++i) segs.push_back({L[i], L[(i + 1) % L.size()], l, i});
  }
  std::sort(segs.begin(), segs.end(), [](const Segment& x, const Segment& y) {
    return std::min(x.a[0], x.b[0]) < std::min(y.a[0], y.b[0]);
  });
  auto on = [](const UV& a, const UV& b, const UV& c) {
    return std::min(a[0], b[0]) <= c[0] && c[0] <= std::max(a[0], b[0]) && std::min(a[1], b[1]) <= c[1] &&
           c[1] <= std::max(a[1], b[1]);
  };
  bool shared_points = false;
  double checks = 0;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const Segment& s = segs[i];
    const double sx = std::max(s.a[0], s.b[0]);
    for (std::size_t j = i + 1; j < segs.size(); ++j) {
      const Segment& t = segs[j];
      if (std::min(t.a[0], t.b[0]) > sx) break;
      if (++checks > kMaxPairChecks) return true;
      if (std::max(std::min(s.a[1], s.b[1]), std::min(t.a[1], t.b[1])) >
          std::min(std::max(s.a[1], s.b[1]), std::max(t.a[1], t.b[1])))
        continue;
      if (s.loop == t.loop) {
        const int n = static_cast<int>(loops[s.loop].size());
        const int d = std::abs(s.index - t.index);
        if (d == 1 || d == n - 1) {
          // Neighbours share one end; they cross only when they fold back.
          const UV& shared = (s.index + 1) % n == t.index ? s.b : s.a;
          const UV& p = shared == s.a ? s.b : s.a;
          const UV& q = shared == t.a ? t.b : t.a;
          if (folds_back(shared, p, q)) return true;
          continue;
        }
      }
      // Two parts through one point: they overlap when they run on together
      // from it, else the point's ways decide below.
      const bool sa = s.a == t.a || s.a == t.b, sb = s.b == t.a || s.b == t.b;
      if (sa && sb) return true;
      if (sa || sb) {
        const UV& shared = sa ? s.a : s.b;
        const UV& p = sa ? s.b : s.a;
        const UV& q = shared == t.a ? t.b : t.a;
        if (folds_back(shared, p, q)) return true;
        shared_points = true;
        continue;
      }
      const int o1 = orient(s.a, s.b, t.a), o2 = orient(s.a, s.b, t.b);
      const int o3 = orient(t.a, t.b, s.a), o4 = orient(t.a, t.b, s.b);
      if (o1 * o2 < 0 && o3 * o4 < 0) return true;
      if ((o1 == 0 && on(s.a, s.b, t.a)) || (o2 == 0 && on(s.a, s.b, t.b)) || (o3 == 0 && on(t.a, t.b, s.a)) ||
          (o4 == 0 && on(t.a, t.b, s.b)))
        return true;
    }
  }
  if (!shared_points) return false;
  // Every point the loops pass more than once: each two ways through it.
  std::map<UV, std::vector<std::pair<int, int>>> passes;
  for (int l = 0; l < static_cast<int>(loops.size()); ++l)
    for (int i = 0; i < static_cast<int>(loops[l].size()); ++i) passes[loops[l][i]].push_back({l, i});
  for (const auto& [at, ways] : passes)
    for (std::size_t x = 0; x < ways.size(); ++x)
      for (std::size_t y = x + 1; y < ways.size(); ++y) {
        auto around = [&](const std::pair<int, int>& w, UV& before, UV& after) {
          const auto& L = loops[static_cast<std::size_t>(w.first)];
          const std::size_t n = L.size(), i = static_cast<std::size_t>(w.second);
          before = L[(i + n - 1) % n], after = L[(i + 1) % n];
        };
        UV p1, n1, p2, n2;
        around(ways[x], p1, n1);
        around(ways[y], p2, n2);
        if (ways_cross(at, p1, n1, p2, n2)) return true;
      }
  return false;
}

}  // namespace nlib
