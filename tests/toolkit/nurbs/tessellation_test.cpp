// Normals against numpy, and the trimmed tessellation: areas against the
// exact value and gmsh's mesh, chordal deviation, repeatability, and the
// loops it must refuse.
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "tests/toolkit/nurbs/nurbs_support.h"

using namespace nurbs_test;

namespace {

// The automatic rectangle of a range, built as the patch code builds it.
NL_Curve rectangle(NL_Memory* mem, double u0, double u1, double v0, double v1) {
  const NL_Point3 pts[] = {{u0, v0, NL_NOZ}, {u1, v0, NL_NOZ}, {u1, v1, NL_NOZ}, {u0, v1, NL_NOZ}, {u0, v0, NL_NOZ}};
  const double knots[] = {0, 0, 0.25, 0.5, 0.75, 1, 1}, weights[] = {1, 1, 1, 1, 1}, range[] = {0, 1};
  NL_Curve c;
  EXPECT_EQ(N_igs126(4, 1, knots, weights, pts, range, &c, mem), 0);
  return c;
}

// A rational circle in parameter space, a given part of a turn.
NL_Curve circle(NL_Memory* mem, double cu, double cv, double r, double turn = 1.0) {
  NL_Curve c;
  const double a = 2 * std::numbers::pi * turn;
  EXPECT_EQ(N_igs100(0, cu, cv, cu + r, cv, cu + r * std::cos(a), cv + r * std::sin(a), 2, 0, &c, mem), 0);
  for (int i = 0; i <= c.n; ++i) c.Pw[i].z = NL_NOZ;
  return c;
}

NL_Surface hill(NL_Memory* mem) {
  const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1}, range[] = {0, 1};
  double** W = S_getr2d(3, 3, mem);
  NL_Point3** P = S_getp2d(3, 3, mem);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      W[i][j] = 1;
      P[i][j] = {i / 3.0, j / 3.0, (i == 1 || i == 2) && (j == 1 || j == 2) ? 0.5 : 0.0};
    }
  NL_Surface s;
  EXPECT_EQ(N_igs128(3, 3, 3, 3, knots, knots, W, P, range, range, &s, mem), 0);
  return s;
}

TEST(Tessellation, NormalsAndDerivativesEqualNumpy) {
  Memory mem;
  const std::vector<double> U{0, 0, 0, 0.5, 1, 1, 1}, V{0, 0, 0, 1, 1, 1};
  double** W = S_getr2d(3, 2, &mem);
  NL_Point3** P = S_getp2d(3, 2, &mem);
  std::string rows = "[";
  for (int i = 0; i <= 3; ++i) {
    std::vector<P4> row;
    for (int j = 0; j <= 2; ++j) {
      W[i][j] = 1 + 0.5 * ((i * j) % 2);
      P[i][j] = {double(i), double(j) + 0.2 * i, std::cos(i - j)};
      row.push_back({P[i][j].x, P[i][j].y, P[i][j].z, W[i][j]});
    }
    rows += (i ? "," : "") + json(row);
  }
  const double range[] = {0, 1};
  NL_Surface s;
  ASSERT_EQ(N_igs128(3, 2, 2, 2, U.data(), V.data(), W, P, range, range, &s, &mem), 0);
  const std::vector<std::pair<double, double>> uv{{0, 0}, {0.25, 0.7}, {0.5, 0.5}, {0.8, 0.1}, {1, 1}};
  std::string text = "[";
  for (std::size_t i = 0; i < uv.size(); ++i) text += (i ? "," : "") + json({uv[i].first, uv[i].second});
  const auto want = oracle("surface", "{\"p\":2,\"q\":2,\"U\":" + json(U) + ",\"V\":" + json(V) + ",\"P\":" + rows +
                                          "],\"uv\":" + text + "]}");
  ASSERT_EQ(want.size(), uv.size() * 9);
  for (std::size_t i = 0; i < uv.size(); ++i) {
    NL_Point3 p, su, sv, n;
    ASSERT_EQ(N_surnor(&s, uv[i].first, uv[i].second, 1, 1, &p, &su, &sv, &n), 0);
    const double* w = &want[9 * i];
    EXPECT_NEAR(distance(p, {w[0], w[1], w[2]}), 0, 1e-9);
    EXPECT_NEAR(distance(su, {w[3], w[4], w[5]}), 0, 1e-9);
    EXPECT_NEAR(distance(sv, {w[6], w[7], w[8]}), 0, 1e-9);
    NL_Point3 cross;
    const NL_Point3 a{w[3], w[4], w[5]}, b{w[6], w[7], w[8]};
    A_crocpo(&a, &b, &cross);
    G_vecnip(&cross);
    EXPECT_NEAR(distance(n, cross), 0, 1e-9);
  }
}

TEST(Tessellation, NoNormalAtACollapsedEdge) {
  Memory mem;
  const NL_Point3 a0{0, 0, 0}, a1{0, 0, 1}, apex{0, 0, 0}, rim{2, 0, 1};
  NL_Curve line;
  ASSERT_EQ(N_igs110(&apex, &rim, &line, &mem), 0);
  NL_Surface cone;
  ASSERT_EQ(N_igs120(&a0, &a1, &line, 0, 360, &cone, &mem), 0);
  NL_Point3 p{9, 9, 9}, su, sv, n;
  E_clrerr();
  EXPECT_EQ(N_surnor(&cone, 0.3, 0, 1, 1, &p, &su, &sv, &n), 1);
  EXPECT_EQ(last_error(), "G_VECNIP 17");
  EXPECT_NEAR(distance(p, {0, 0, 0}), 0, 1e-15);  // the position still comes back
  EXPECT_EQ(N_surnor(&cone, 0.3, 0.5, 1, 1, &p, &su, &sv, &n), 0);
}

TEST(Tessellation, FlatPatchWithACircularHole) {
  Memory mem;
  NL_Surface flat;
  ASSERT_EQ(N_igs108(0, 0, 1, 0, 0, 1, 0, 1, 0, 0, &flat, &mem), 0);
  NL_Curve box = rectangle(&mem, 0, 1, 0, 1);
  const double want = 1 - std::numbers::pi / 16;
  for (bool reversed : {false, true}) {
    NL_Curve hole = circle(&mem, 0.5, 0.5, 0.25);
    if (reversed) {
      ASSERT_EQ(N_currev(&hole, &hole, &mem), 0);
    }
    Loops loops(&mem, &box, {&hole});
    const Mesh m = tessellate(flat, loops, 0.001, 0.001, &mem);
    ASSERT_EQ(m.result, 0) << last_error();
    EXPECT_NEAR(uv_area(m), want, 0.005 * want) << (reversed ? "clockwise" : "counter-clockwise");
    // Nothing inside the hole, no vertex outside the square.
    for (int t = 0; t <= m.last_tri; ++t) {
      double cu = 0, cv = 0;
      for (int k = 0; k < 3; ++k) cu += m.u[m.tri[3 * t + k]] / 3, cv += m.v[m.tri[3 * t + k]] / 3;
      EXPECT_GT(std::hypot(cu - 0.5, cv - 0.5), 0.24);
    }
    for (int i = 0; i <= m.last_vertex; ++i) {
      EXPECT_GE(m.u[i], 0);
      EXPECT_LE(m.u[i], 1);
    }
  }
}

// A line in parameter space.
NL_Curve uv_line(NL_Memory* mem, double u0, double v0, double u1, double v1) {
  const NL_Point3 pts[] = {{u0, v0, NL_NOZ}, {u1, v1, NL_NOZ}};
  const double knots[] = {0, 0, 1, 1}, weights[] = {1, 1}, range[] = {0, 1};
  NL_Curve c;
  EXPECT_EQ(N_igs126(1, 1, knots, weights, pts, range, &c, mem), 0);
  return c;
}

// An outer loop whose four lines meet end to end in another order than
// they are listed, one of them also given backwards, is chained by their
// ends; a loop whose lines leave a gap in any order is still refused; a
// loop that runs past the domain is pressed onto its edge.
TEST(Tessellation, ALoopListedOutOfChainOrderIsChainedByItsEnds) {
  Memory mem;
  NL_Surface flat;
  ASSERT_EQ(N_igs108(0, 0, 1, 0, 0, 1, 0, 1, 0, 0, &flat, &mem), 0);
  NL_Curve right = uv_line(&mem, 1, 0, 1, 1), bottom = uv_line(&mem, 0, 0, 1, 0), left = uv_line(&mem, 0, 1, 0, 0),
           top = uv_line(&mem, 1, 1, 0, 1), bottom_back = uv_line(&mem, 1, 0, 0, 0),
           short_top = uv_line(&mem, 1, 1, 0.5, 1), wide_bottom = uv_line(&mem, 0, 0, 1.2, 0),
           wide_right = uv_line(&mem, 1.2, 0, 1.2, 1), beyond = uv_line(&mem, 1.2, 1, 1.1, 1),
           back_top = uv_line(&mem, 1.1, 1, 0, 1);
  NL_Curve hole = circle(&mem, 0.5, 0.5, 0.25);
  const double want = 1 - std::numbers::pi / 16;
  const struct {
    const char* what;
    std::vector<NL_Curve*> lines;
    bool closes;
  } cases[] = {{"out of order", {&right, &bottom, &left, &top}, true},
               {"out of order, one backwards", {&right, &bottom_back, &left, &top}, true},
               {"with a gap", {&right, &bottom, &left, &short_top}, false},
               // Past the domain (as OCCT's torus loop runs on the kit's
               // surface of revolution): pressed onto the edge, the points
               // of the piece beyond it repeat and are dropped.
               {"past the domain", {&wide_bottom, &wide_right, &beyond, &back_top, &left}, true}};
  for (const auto& c : cases) {
    Loops loops(&mem, c.lines[0], {&hole});
    loops.outer[0] = S_getcua(static_cast<int>(c.lines.size()) - 1, &mem);
    for (std::size_t k = 0; k < c.lines.size(); ++k) loops.outer[0][k] = c.lines[k];
    loops.outer_counts[0] = static_cast<int>(c.lines.size()) - 1;
    const Mesh m = tessellate(flat, loops, 0.001, 0.001, &mem);
    if (!c.closes) {
      EXPECT_NE(m.result, 0) << c.what;
      continue;
    }
    ASSERT_EQ(m.result, 0) << c.what << ": " << last_error();
    EXPECT_NEAR(uv_area(m), want, 0.005 * want) << c.what;
  }
}

// The area inside a closed outline of points (counter-clockwise positive).
double outline_area(const std::vector<std::array<double, 2>>& q) {
  double a = 0;
  for (std::size_t i = 0; i < q.size(); ++i) {
    const auto& p = q[i];
    const auto& n = q[(i + 1) % q.size()];
    a += p[0] * n[1] - n[0] * p[1];
  }
  return a / 2;
}

// A loop that touches itself at a point (a corner of it lying on another of
// its curves, as where a box's corner lies on the edge of the disc it cuts)
// is drawn as the trim says, whether its curves come one by one or as one
// polyline, and whether the corner lies on a line or an arc that the
// flattening cuts short of it; so is one whose corner comes a hair short
// of the arc. A loop that crosses itself through one point is refused.
TEST(Tessellation, ALoopThatTouchesItselfAtAPointIsDrawn) {
  Memory mem;
  NL_Surface flat;
  ASSERT_EQ(N_igs108(0, 0, 1, 0, 0, 1, 0, 1, 0, 0, &flat, &mem), 0);
  using Q = std::array<double, 2>;
  // Lobes that meet where (0.5, 0) lies on the bottom line.
  const std::vector<Q> lobes = {{0, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0.3, 0.5}, {0.5, 0}, {0, 0.5}};
  // Two triangles through (0.5, 0.5), the second way across the first.
  const std::vector<Q> crossing = {{0.5, 0.5}, {1, 1}, {1, 0}, {0.5, 0.5}, {0, 1}, {0, 0}};
  auto lines_of = [&](const std::vector<Q>& q) {
    std::vector<NL_Curve*> out;
    for (std::size_t i = 0; i < q.size(); ++i) {
      const Q& a = q[i];
      const Q& b = q[(i + 1) % q.size()];
      out.push_back(new (S_getcus(&mem)) NL_Curve(uv_line(&mem, a[0], a[1], b[0], b[1])));
    }
    return out;
  };
  auto polyline_of = [&](const std::vector<Q>& q) {
    std::vector<NL_Point3> pts;
    for (const Q& a : q) pts.push_back({a[0], a[1], NL_NOZ});
    pts.push_back(pts.front());
    NL_Curve* c = S_getcus(&mem);
    EXPECT_EQ(N_igs106(static_cast<int>(pts.size()) - 1, pts.data(), 2, c, &mem), 0);
    return std::vector<NL_Curve*>{c};
  };
  // A disc of radius 0.4 less a box whose corner lies on its edge (or a
  // little inside): its arc from 77 degrees round to 11, lines in to the
  // corner at 80.3 degrees, and a chord from there back to the arc's start.
  auto disc_less_box = [&](double corner_radius, std::vector<Q>* outline) {
    const double pi = std::numbers::pi, a0 = 77 * pi / 180, a1 = 371 * pi / 180, at = 80.3 * pi / 180;
    const Q start{0.5 + 0.4 * std::cos(a0), 0.5 + 0.4 * std::sin(a0)}, end{0.5 + 0.4 * std::cos(a1), 0.5 + 0.4 * std::sin(a1)};
    const Q corner{0.5 + corner_radius * std::cos(at), 0.5 + corner_radius * std::sin(at)};
    NL_Curve* arc = S_getcus(&mem);
    EXPECT_EQ(N_igs100(0, 0.5, 0.5, start[0], start[1], end[0], end[1], 2, 0, arc, &mem), 0);
    for (int i = 0; i <= arc->n; ++i) arc->Pw[i].z = NL_NOZ;
    const std::vector<Q> inside = {end, {0.75, 0.45}, {0.55, 0.5}, corner, start};
    std::vector<NL_Curve*> out{arc};
    for (std::size_t i = 0; i + 1 < inside.size(); ++i)
      out.push_back(new (S_getcus(&mem)) NL_Curve(uv_line(&mem, inside[i][0], inside[i][1], inside[i + 1][0], inside[i + 1][1])));
    outline->clear();
    for (int k = 0; k < 100000; ++k) {
      const double t = a0 + (a1 - a0) * k / 100000;
      outline->push_back({0.5 + 0.4 * std::cos(t), 0.5 + 0.4 * std::sin(t)});
    }
    outline->insert(outline->end(), inside.begin(), inside.end() - 1);
    return out;
  };
  std::vector<Q> on_edge, short_of_edge;
  const struct {
    const char* what;
    std::vector<NL_Curve*> curves;
    double area;  // 0: refused
  } cases[] = {{"lines", lines_of(lobes), outline_area(lobes)},
               {"one polyline", polyline_of(lobes), outline_area(lobes)},
               {"a corner on an arc", disc_less_box(0.4, &on_edge), outline_area(on_edge)},
               {"a corner a hair short of an arc", disc_less_box(0.3995, &short_of_edge), outline_area(short_of_edge)},
               {"crossing through a point", lines_of(crossing), 0},
               {"crossing through a point, one polyline", polyline_of(crossing), 0}};
  for (const auto& c : cases) {
    Loops loops(&mem, c.curves[0], {});
    loops.outer[0] = S_getcua(static_cast<int>(c.curves.size()) - 1, &mem);
    for (std::size_t k = 0; k < c.curves.size(); ++k) loops.outer[0][k] = c.curves[k];
    loops.outer_counts[0] = static_cast<int>(c.curves.size()) - 1;
    const Mesh m = tessellate(flat, loops, 0.001, 0.01, &mem);
    const Mesh lenient = tessellate(flat, loops, 0.001, 0.01, &mem, true);
    if (c.area == 0) {
      EXPECT_NE(m.result, 0) << c.what;
      EXPECT_NE(lenient.result, 0) << c.what;
      continue;
    }
    ASSERT_EQ(m.result, 0) << c.what << ": " << last_error();
    EXPECT_NEAR(uv_area(m), c.area, 0.005 * c.area) << c.what;
    ASSERT_EQ(lenient.result, 0) << c.what << ": " << last_error();
    EXPECT_NEAR(uv_area(lenient), c.area, 0.005 * c.area) << c.what;
  }
}

TEST(Tessellation, TrimmedHillFollowsItsToleranceAndGmsh) {
  Memory mem;
  const NL_Surface s = hill(&mem);
  NL_Curve box = rectangle(&mem, 0, 1, 0, 1);
  NL_Curve hole = circle(&mem, 0.5, 0.5, 0.25);
  Loops loops(&mem, &box, {&hole});
  // The curve tolerance a third of the surface's, as the patch code's defaults.
  const double eps = 0.006, epc = 0.002;
  const Mesh m = tessellate(s, loops, epc, eps, &mem);
  ASSERT_EQ(m.result, 0) << last_error();
  std::vector<NL_Point3> xyz;
  for (int i = 0; i <= m.last_vertex; ++i) xyz.push_back(at(s, m.u[i], m.v[i]));
  double area = 0, worst = 0;
  for (int t = 0; t <= m.last_tri; ++t) {
    const int* k = &m.tri[3 * t];
    const NL_Point3 &a = xyz[k[0]], &b = xyz[k[1]], &c = xyz[k[2]];
    const NL_Point3 ab{b.x - a.x, b.y - a.y, b.z - a.z}, ac{c.x - a.x, c.y - a.y, c.z - a.z};
    NL_Point3 n;
    A_crocpo(&ab, &ac, &n);
    area += 0.5 * A_magcpt(&n);
    for (int e = 0; e < 3; ++e) {
      const int i = k[e], j = k[(e + 1) % 3];
      const NL_Point3 mid{(xyz[i].x + xyz[j].x) / 2, (xyz[i].y + xyz[j].y) / 2, (xyz[i].z + xyz[j].z) / 2};
      worst = std::max(worst, distance(mid, at(s, (m.u[i] + m.u[j]) / 2, (m.v[i] + m.v[j]) / 2)));
    }
  }
  EXPECT_LE(worst, eps);
  const auto gmsh = oracle("hill", "{}");
  ASSERT_EQ(gmsh.size(), 1u);
  EXPECT_NEAR(area, gmsh[0], 0.005 * gmsh[0]);

  // Same input, same triangles.
  const Mesh again = tessellate(s, loops, epc, eps, &mem);
  ASSERT_EQ(again.last_vertex, m.last_vertex);
  ASSERT_EQ(again.last_tri, m.last_tri);
  for (int i = 0; i <= m.last_vertex; ++i) ASSERT_TRUE(again.u[i] == m.u[i] && again.v[i] == m.v[i]);
  for (int i = 0; i < 3 * (m.last_tri + 1); ++i) ASSERT_EQ(again.tri[i], m.tri[i]);

  // The three corner arrays.
  int *first, *second, *third, last;
  ASSERT_EQ(N_tesbat(m.tri, m.last_tri, m.last_vertex, &first, &second, &third, &last, &mem), 0);
  ASSERT_EQ(last, m.last_tri);
  EXPECT_EQ(second[last], m.tri[3 * last + 1]);
  EXPECT_EQ(N_tesbat(m.tri, m.last_tri, 2, &first, &second, &third, &last, &mem), 1);
}

TEST(Tessellation, LoopsItRefuses) {
  Memory mem;
  NL_Surface flat;
  ASSERT_EQ(N_igs108(0, 0, 1, 0, 0, 1, 0, 1, 0, 0, &flat, &mem), 0);
  NL_Curve box = rectangle(&mem, 0, 1, 0, 1);
  NL_Curve open_arc = circle(&mem, 0.5, 0.5, 0.25, 0.8);
  const NL_Point3 eight[] = {{0.2, 0.2, NL_NOZ}, {0.8, 0.8, NL_NOZ}, {0.8, 0.2, NL_NOZ}, {0.2, 0.8, NL_NOZ},
                             {0.2, 0.2, NL_NOZ}};
  NL_Curve figure;
  ASSERT_EQ(N_igs106(4, eight, 2, &figure, &mem), 0);
  NL_Curve wide = circle(&mem, 0.9, 0.5, 0.25);  // crosses the boundary
  NL_Curve hole = circle(&mem, 0.5, 0.5, 0.25);
  const NL_Surface curved = hill(&mem);
  struct Case {
    const char* what;
    const NL_Surface* surface;
    NL_Curve* hole;
    double epc, eps;
  };
  for (const Case& cs : {Case{"open loop", &flat, &open_arc, 0.01, 0.01}, Case{"figure eight", &flat, &figure, 0.01, 0.01},
                         Case{"hole across the boundary", &flat, &wide, 0.01, 0.01},
                         Case{"surface refinement budget", &curved, &hole, 0.01, 1e-13},
                         Case{"curve flattening budget", &flat, &hole, 1e-15, 0.01}}) {
    Loops loops(&mem, &box, {cs.hole});
    E_clrerr();
    const Mesh m = tessellate(*cs.surface, loops, cs.epc, cs.eps, &mem);
    EXPECT_EQ(m.result, 1) << cs.what;
    EXPECT_EQ(last_error(), "N_TESSUR 17") << cs.what;
  }
  // The fallback holds the same budgets.
  for (const Case& cs : {Case{"surface refinement budget", &curved, &hole, 0.01, 1e-13},
                         Case{"curve flattening budget", &flat, &hole, 1e-15, 0.01}}) {
    Loops loops(&mem, &box, {cs.hole});
    E_clrerr();
    EXPECT_EQ(tessellate(*cs.surface, loops, cs.epc, cs.eps, &mem, true).result, 1) << cs.what;
    EXPECT_EQ(last_error(), "N_TESSUR 17") << cs.what;
  }
  // The fallback closes a small gap that the first attempt refuses.
  NL_Curve gap = circle(&mem, 0.5, 0.5, 0.25, 0.9999);
  Loops loops(&mem, &box, {&gap});
  EXPECT_EQ(tessellate(flat, loops, 0.01, 0.01, &mem).result, 1);
  const Mesh m = tessellate(flat, loops, 0.01, 0.01, &mem, true);
  ASSERT_EQ(m.result, 0) << last_error();
  EXPECT_NEAR(uv_area(m), 1 - std::numbers::pi / 16, 0.01);
}

// Whether loops would be taken as they stand, asked before any
// tessellation: as the most forgiving try takes them.
TEST(Tessellation, TrimLoopsAreUsableAsTheTessellationTakesThem) {
  Memory mem;
  NL_Surface flat;
  ASSERT_EQ(N_igs108(0, 0, 1, 0, 0, 1, 0, 1, 0, 0, &flat, &mem), 0);
  NL_Curve box = rectangle(&mem, 0, 1, 0, 1), a_little_past = rectangle(&mem, -0.005, 1, 0, 1.005),
           far_past = rectangle(&mem, -0.1, 1, 0, 1);
  NL_Curve hole = circle(&mem, 0.5, 0.5, 0.25), open_arc = circle(&mem, 0.5, 0.5, 0.25, 0.8),
           nearly_shut = circle(&mem, 0.5, 0.5, 0.25, 0.9999), across = circle(&mem, 0.9, 0.5, 0.25);
  const NL_Point3 eight[] = {{0.2, 0.2, NL_NOZ}, {0.8, 0.8, NL_NOZ}, {0.8, 0.2, NL_NOZ}, {0.2, 0.8, NL_NOZ},
                             {0.2, 0.2, NL_NOZ}};
  const NL_Point3 lobes[] = {{0, 0, NL_NOZ},     {1, 0, NL_NOZ},   {1, 1, NL_NOZ},   {0.5, 1, NL_NOZ},
                             {0.3, 0.5, NL_NOZ}, {0.5, 0, NL_NOZ}, {0, 0.5, NL_NOZ}, {0, 0, NL_NOZ}};
  NL_Curve figure, touching;
  ASSERT_EQ(N_igs106(4, eight, 2, &figure, &mem), 0);
  ASSERT_EQ(N_igs106(7, lobes, 2, &touching, &mem), 0);
  const struct {
    const char* what;
    std::vector<NL_Curve*> loops;
    bool usable;
  } cases[] = {{"a square and a hole", {&box, &hole}, true},
               {"a gap the forgiving try closes", {&box, &nearly_shut}, true},
               {"a loop touching itself at a point", {&touching}, true},
               {"an open loop", {&box, &open_arc}, false},
               {"a figure eight", {&figure}, false},
               {"a hole across the boundary", {&box, &across}, false},
               {"a loop a little past the domain, pressed onto it", {&a_little_past}, true},
               {"a loop far past the domain, whose shape pressing would change", {&far_past}, false},
               {"no loop", {nullptr}, false}};
  for (const auto& c : cases)
    EXPECT_EQ(N_trim_loops_usable(&flat, c.loops.data(), static_cast<int>(c.loops.size())), c.usable) << c.what;
}

TEST(Tessellation, UntrimmedPatchCoversItsDomain) {
  Memory mem;
  const NL_Surface s = hill(&mem);
  Mesh m;
  ASSERT_EQ(N_tessur(&s, nullptr, nullptr, -1, nullptr, nullptr, nullptr, 0.01, 0.01, 1e-9, &m.u, &m.v, &m.last_vertex,
                     &m.tri, &m.last_tri, &mem),
            0);
  EXPECT_NEAR(uv_area(m), 1.0, 1e-12);
  // The trim curve as a polyline within epc.
  NL_Curve hole = circle(&mem, 0.5, 0.5, 0.25);
  double *u, *v;
  int last;
  ASSERT_EQ(N_tesptc(&s, &hole, 0.001, &u, &v, &last, &mem), 0);
  EXPECT_GT(last, 8);
  for (int i = 0; i <= last; ++i) EXPECT_NEAR(std::hypot(u[i] - 0.5, v[i] - 0.5), 0.25, 1e-12);
}

}  // namespace
