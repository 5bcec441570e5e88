// The surfaces of the IGES entities, against scipy and the definitions.
#include <cmath>
#include <numbers>
#include <utility>

#include "tests/toolkit/nurbs/nurbs_support.h"

using namespace nurbs_test;

namespace {


double ulo(const NL_Surface& s) { return s.U[s.p]; }
double uhi(const NL_Surface& s) { return s.U[s.n + 1]; }
double vhi(const NL_Surface& s) { return s.V[s.m + 1]; }

TEST(IgesSurfaces, RationalBSplineSurfaceEqualsScipyOnItsRange) {
  Memory mem;
  const int k1 = 3, k2 = 4, m1 = 2, m2 = 3;
  const std::vector<double> U{0, 0, 0, 0.4, 1, 1, 1}, V{0, 0, 0, 0, 0.5, 2, 2, 2, 2};
  double** W = S_getr2d(k1, k2, &mem);
  NL_Point3** P = S_getp2d(k1, k2, &mem);
  std::string rows = "[";
  for (int i = 0; i <= k1; ++i) {
    std::vector<P4> row;
    for (int j = 0; j <= k2; ++j) {
      W[i][j] = 1 + 0.3 * ((i + 2 * j) % 3);
      P[i][j] = {double(i), double(j), std::sin(i + 0.5 * j)};
      row.push_back({P[i][j].x, P[i][j].y, P[i][j].z, W[i][j]});
    }
    rows += (i ? "," : "") + json(row);
  }
  rows += "]";
  const double ur[] = {0.1, 0.9}, vr[] = {0.3, 1.7};
  NL_Surface s;
  ASSERT_EQ(N_igs128(k1, k2, m1, m2, U.data(), V.data(), W, P, ur, vr, &s, &mem), 0);
  EXPECT_EQ(U_issurr(&s), 1);
  EXPECT_DOUBLE_EQ(ulo(s), 0.1);
  EXPECT_DOUBLE_EQ(vhi(s), 1.7);
  std::string uv = "[";
  std::vector<std::pair<double, double>> params;
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      params.push_back({0.1 + 0.8 * i / 6, 0.3 + 1.4 * j / 6});
      uv += std::string(params.size() > 1 ? "," : "") + json({params.back().first, params.back().second});
    }
  uv += "]";
  const auto want = oracle("surface", "{\"p\":2,\"q\":3,\"U\":" + json(U) + ",\"V\":" + json(V) + ",\"P\":" + rows +
                                          ",\"uv\":" + uv + "}");
  ASSERT_EQ(want.size(), params.size() * 9);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const NL_Point3 q = at(s, params[i].first, params[i].second);
    EXPECT_NEAR(q.x, want[9 * i], 1e-12);
    EXPECT_NEAR(q.y, want[9 * i + 1], 1e-12);
    EXPECT_NEAR(q.z, want[9 * i + 2], 1e-12);
  }
  // A degree above the last index is refused before allocation.
  Memory other;
  E_clrerr();
  EXPECT_EQ(N_igs128(k1, k2, 4, m2, U.data(), V.data(), W, P, ur, vr, &s, &other), 1);
  EXPECT_EQ(last_error(), "N_IGS128 1");
  EXPECT_EQ(other.mem.used, 0u);
}

TEST(IgesSurfaces, SplineSurfaceEqualsItsPolynomials) {
  Memory mem;
  const int M = 2, N = 1;
  const double ub[] = {0, 1, 3}, vb[] = {-1, 1};
  double*** coef = S_getr3d(M - 1, N - 1, 47, &mem);
  // One polynomial over both patches, so that they meet.
  double poly[3][16];
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 16; ++k) poly[c][k] = std::cos(1.0 + k + 7 * c) * (k < 4 ? 2 : 0.5);
  for (int i = 0; i < M; ++i)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 16; ++k) coef[i][0][16 * c + k] = shifted(poly, ub[i], vb[0], c, k);
  NL_Surface s;
  ASSERT_EQ(N_igs114(M, N, ub, vb, coef, &s, &mem), 0);
  for (int a = 0; a <= 12; ++a)
    for (int b = 0; b <= 6; ++b) {
      const double u = 3.0 * a / 12, v = -1 + 2.0 * b / 6;
      double want[3] = {0, 0, 0};
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 16; ++k) want[c] += poly[c][k] * std::pow(u, k % 4) * std::pow(v, k / 4);
      EXPECT_NEAR(distance(at(s, u, v), {want[0], want[1], want[2]}), 0, 1e-9) << u << " " << v;
    }
}

TEST(IgesSurfaces, SurfaceOfRevolutionTurnsAlongU) {
  Memory mem;
  const NL_Point3 a0{0, 0, 0}, a1{0, 0, 1}, g0{2, 0, 0}, g1{2, 0, 1};
  NL_Curve line;
  ASSERT_EQ(N_igs110(&g0, &g1, &line, &mem), 0);
  NL_Surface s;
  ASSERT_EQ(N_igs120(&a0, &a1, &line, 0, 90, &s, &mem), 0);
  EXPECT_DOUBLE_EQ(ulo(s), 0);
  EXPECT_DOUBLE_EQ(uhi(s), 1);
  double last_angle = -1;
  for (int i = 0; i <= 20; ++i) {
    const double u = i / 20.0;
    for (double v : {0.0, 0.3, 1.0}) {
      const NL_Point3 q = at(s, u, v);
      EXPECT_NEAR(std::hypot(q.x, q.y), 2, 1e-12);
      EXPECT_NEAR(q.z, v, 1e-12);
    }
    const NL_Point3 q = at(s, u, 0.5);
    const double angle = std::atan2(q.y, q.x);
    EXPECT_GT(angle, last_angle - 1e-15);
    last_angle = angle;
  }
  EXPECT_NEAR(distance(at(s, 0, 0.5), {2, 0, 0.5}), 0, 1e-12);
  EXPECT_NEAR(distance(at(s, 1, 0.5), {0, 2, 0.5}), 0, 1e-12);
  // u and v exchanged.
  ASSERT_EQ(U_swapuv(&s), 0);
  EXPECT_NEAR(distance(at(s, 0.5, 1), {0, 2, 0.5}), 0, 1e-12);
  // Angles that run backwards are refused (the caller swaps them).
  EXPECT_EQ(N_igs120(&a0, &a1, &line, 90, 0, &s, &mem), 1);
}

// A prism of degree 1 around z, its first and last row of points one row
// (closed) or not, over u 0..4 as its knots give it; v 0..1 up the side.
struct Prism {
  Memory mem;
  NL_Point3** P = S_getp2d(4, 1, &mem);
  double** W = S_getr2d(4, 1, &mem);
  const double U[7] = {0, 0, 1, 2, 3, 4, 4}, V[4] = {0, 0, 1, 1};
  explicit Prism(bool closed) {
    const double corner[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, closed ? 0 : -0.5}};
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 1; ++j) P[i][j] = {corner[i][0], corner[i][1], double(j)}, W[i][j] = 1;
  }
  int build(double u0, double u1, NL_Surface* s) {
    const double ur[2] = {u0, u1}, vr[2] = {0, 1};
    return N_igs128(4, 1, 1, 1, U, V, W, P, ur, vr, s, &mem);
  }
};

// A range past the knots (as OCCT writes a periodic surface's) is taken
// around the period of a surface that meets itself there, so that the
// surface runs on from its start; any other is cut to the knots.
TEST(IgesSurfaces, AClosedSurfaceIsTakenAroundItsPeriodPastItsKnots) {
  const struct {
    const char* what;
    bool closed;
    double u0, u1, lo, hi;
  } cases[] = {{"past the end", true, 2, 6, 2, 6},
               {"before the start", true, -1, 3, -1, 3},
               {"two periods on", true, 9, 13, 9, 13},
               {"longer than a period", true, 1, 6, 1, 4},
               {"not closed", false, 2, 6, 2, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Prism prism(c.closed);
    NL_Surface whole, s;
    ASSERT_EQ(prism.build(0, 4, &whole), 0);
    ASSERT_EQ(prism.build(c.u0, c.u1, &s), 0) << last_error();
    EXPECT_DOUBLE_EQ(ulo(s), c.lo);
    EXPECT_DOUBLE_EQ(uhi(s), c.hi);
    EXPECT_EQ(N_surface_closed(&s, 0), c.closed && c.hi - c.lo == 4);
    EXPECT_FALSE(N_surface_closed(&s, 1));
    // Each point is the whole surface's a whole number of periods away,
    // in 0 < u <= 4.
    for (int k = 0; k <= 16; ++k) {
      const double u = c.lo + (c.hi - c.lo) * k / 16, v = 0.25 + 0.5 * (k % 2);
      EXPECT_NEAR(distance(at(s, u, v), at(whole, u - 4 * std::ceil(u / 4) + 4, v)), 0, 1e-12) << u;
    }
  }
  Prism closed(true);
  NL_Surface whole;
  ASSERT_EQ(closed.build(0, 4, &whole), 0);
  EXPECT_TRUE(N_surface_closed(&whole, 0));
}

// A sphere turned from a half circle collapses at its poles, along the
// whole line of the angle there, and nowhere else; a cone at its tip.
TEST(IgesSurfaces, ASurfaceCollapsesAtAPoleOrATip) {
  Memory mem;
  const NL_Point3 a0{0, 0, -1}, a1{0, 0, 1}, tip{0, 0, 5}, rim{3, 0, 0};
  NL_Curve half, side;
  ASSERT_EQ(N_igs100(0, 0, 0, 0, -3, 0, 3, 2, 0.001, &half, &mem), 0);  // in the xy plane, about z
  for (int i = 0; i <= half.n; ++i) std::swap(half.Pw[i].y, half.Pw[i].z);  // into the xz plane
  ASSERT_EQ(N_igs110(&rim, &tip, &side, &mem), 0);
  NL_Surface sphere, cone;
  ASSERT_EQ(N_igs120(&a0, &a1, &half, 0, 360, &sphere, &mem), 0);
  ASSERT_EQ(N_igs120(&a0, &a1, &side, 0, 360, &cone, &mem), 0);
  // u runs around the axis, v along the curve turned.
  const struct {
    const char* what;
    const NL_Surface* s;
    double from[2], to[2];
    bool collapses;
  } cases[] = {{"south pole", &sphere, {0, 0}, {1, 0}, true},
               {"north pole, backwards", &sphere, {1, 1}, {0, 1}, true},
               {"part of the pole line", &sphere, {0.2, 1}, {0.7, 1}, true},
               {"equator", &sphere, {0, 0.5}, {1, 0.5}, false},
               {"near the pole", &sphere, {0, 0.999}, {1, 0.999}, false},
               // Where OCCT's trim curves end at a pole, written to 9 digits.
               {"a few millionths off the pole", &sphere, {0, 1 - 3e-6}, {1, 1 - 3e-6}, true},
               {"a hundred-thousandth off the pole", &sphere, {0, 1 - 1e-5}, {1, 1 - 1e-5}, false},
               {"a meridian", &sphere, {0.25, 0}, {0.25, 1}, false},
               {"from the pole away", &sphere, {0, 1}, {1, 0.9}, false},
               {"cone's tip", &cone, {0, 1}, {1, 1}, true},
               {"cone's rim", &cone, {0, 0}, {1, 0}, false}};
  for (const auto& c : cases) EXPECT_EQ(N_surface_collapses(c.s, c.from, c.to), c.collapses) << c.what;
  const double far[2] = {0, std::nan("")};
  EXPECT_FALSE(N_surface_collapses(&sphere, far, far));
  EXPECT_FALSE(N_surface_collapses(nullptr, far, far));
}

TEST(IgesSurfaces, RuledSurfaceEdgesAreItsCurves) {
  Memory mem;
  const NL_Point3 a{0, 0, 0}, b{3, 0, 0};
  NL_Curve line, arc;
  ASSERT_EQ(N_igs110(&a, &b, &line, &mem), 0);
  ASSERT_EQ(N_igs100(2, 1.5, 0, 3, 0, 0, 0, 2, 0, &arc, &mem), 0);  // half circle above the line
  NL_Surface s;
  ASSERT_EQ(N_igs118(&line, &arc, &s, &mem), 0);
  for (int i = 0; i <= 20; ++i) {
    const double u = i / 20.0;
    EXPECT_NEAR(distance(at(s, u, 0), point(line, lo(line) + u * (hi(line) - lo(line)))), 0, 1e-12);
    EXPECT_NEAR(distance(at(s, u, 1), point(arc, lo(arc) + u * (hi(arc) - lo(arc)))), 0, 1e-12);
  }
}

TEST(IgesSurfaces, TabulatedCylinder) {
  Memory mem;
  NL_Curve arc;
  ASSERT_EQ(N_igs100(0, 0, 0, 1, 0, 0, 1, 2, 0, &arc, &mem), 0);
  const NL_Point3 L{1, 1, 5};
  NL_Surface s;
  ASSERT_EQ(N_igs122(&arc, &L, &s, &mem), 0);
  const NL_Point3 start = point(arc, lo(arc));
  for (int i = 0; i <= 10; ++i)
    for (double v : {0.0, 0.4, 1.0}) {
      const double t = lo(arc) + (hi(arc) - lo(arc)) * i / 10;
      const NL_Point3 c = point(arc, t);
      const NL_Point3 want{c.x + v * (L.x - start.x), c.y + v * (L.y - start.y), c.z + v * (L.z - start.z)};
      EXPECT_NEAR(distance(at(s, t, v), want), 0, 1e-12);
    }
}

TEST(IgesSurfaces, PlaneOverABox) {
  Memory mem;
  NL_Surface s;
  ASSERT_EQ(N_igs108(0, 0, 1, 2, 0, 3, 1, 2, 2, 2, &s, &mem), 0);
  EXPECT_EQ(U_issurr(&s), 0);
  EXPECT_EQ(s.n, 1);
  EXPECT_EQ(s.m, 1);
  EXPECT_EQ(s.p, 1);
  EXPECT_EQ(s.q, 1);
  NL_Point3 corner[2][2];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) A_euclid(&s.Pw[i][j], &corner[i][j]);
  EXPECT_NEAR(distance(corner[0][0], {0, 1, 2}), 0, 1e-15);
  EXPECT_NEAR(distance(corner[1][1], {3, 2, 2}), 0, 1e-15);
  // A tilted plane: the corners lie in it and the box projects inside.
  ASSERT_EQ(N_igs108(1, 2, 2, 3, -1, 1, 0, 2, -3, -1, &s, &mem), 0);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      NL_Point3 q;
      A_euclid(&s.Pw[i][j], &q);
      EXPECT_NEAR(q.x + 2 * q.y + 2 * q.z, 3, 1e-12);
    }
  EXPECT_EQ(N_igs108(0, 0, 0, 1, 0, 1, 0, 1, 0, 1, &s, &mem), 1);
}

}  // namespace
