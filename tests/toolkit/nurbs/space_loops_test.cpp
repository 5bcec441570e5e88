// Curves in space onto a surface: points found on a sphere and a hill where
// they lie, and trim loops made from closed curves in space on a sphere (its
// seam, its poles, a domain that starts elsewhere in its period) that
// tessellate to the area of the spherical caps they bound.
#include <cmath>
#include <numbers>

#include "tests/toolkit/nurbs/nurbs_support.h"

using namespace nurbs_test;

namespace {

constexpr double kRadius = 5;
const double kPi = std::numbers::pi;

// A sphere of radius 5 about the origin, the rational net of nine by five
// points: u once round the z axis from the x axis (over u_range, part of a
// period 0..1 or past it), v from the south pole to the north.
NL_Surface sphere(NL_Memory* mem, double u0 = 0, double u1 = 1) {
  const double U[] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}, V[] = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
  const double s = std::sqrt(0.5);
  const double cx[] = {1, 1, 0, -1, -1, -1, 0, 1, 1}, cy[] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
  const double cw[] = {1, s, 1, s, 1, s, 1, s, 1};
  const double rz[] = {-1, -1, 0, 1, 1}, rr[] = {0, 1, 1, 1, 0}, rw[] = {1, s, 1, s, 1};
  double** W = S_getr2d(8, 4, mem);
  NL_Point3** P = S_getp2d(8, 4, mem);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 4; ++j) {
      P[i][j] = {kRadius * cx[i] * rr[j], kRadius * cy[i] * rr[j], kRadius * rz[j]};
      W[i][j] = cw[i] * rw[j];
    }
  const double ur[] = {u0, u1}, vr[] = {0, 1};
  NL_Surface out;
  EXPECT_EQ(N_igs128(8, 4, 2, 2, U, V, W, P, ur, vr, &out, mem), 0) << last_error();
  return out;
}

// The circle where the plane through `centre` square to the line from the
// sphere's centre cuts the sphere, as a curve in space from `from` (a point
// of it) once round, or half round from there (half 1) or back to there
// from the point across (half 2).
NL_Curve circle_on_sphere(NL_Memory* mem, NL_Point3 centre, NL_Point3 from, int half = 0) {
  const double r = distance(centre, from);
  const double start = half == 2 ? -r : r, end = half == 1 ? -r : r;
  NL_Curve c;
  EXPECT_EQ(N_igs100(0, 0, 0, start, 0, end, 0, 2, 0, &c, mem), 0);
  // The plane's axes: from the centre to `from`, and across.
  NL_Point3 n{centre.x, centre.y, centre.z}, e1{(from.x - centre.x) / r, (from.y - centre.y) / r, (from.z - centre.z) / r};
  if (A_magcpt(&n) == 0) n = {0, 0, 1};
  G_vecnip(&n);
  NL_Point3 e2;
  A_crocpo(&n, &e1, &e2);
  double** M = S_getrma(3, 3, mem);
  const double axes[3][3] = {{e1.x, e2.x, n.x}, {e1.y, e2.y, n.y}, {e1.z, e2.z, n.z}};
  const double at[3] = {centre.x, centre.y, centre.z};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) M[i][j] = axes[i][j];
    M[i][3] = at[i];
  }
  M[3][0] = M[3][1] = M[3][2] = 0, M[3][3] = 1;
  EXPECT_EQ(N_curtra(&c, M, &c), 0);
  return c;
}

// The arc of the meridian in the xz plane from latitude a to latitude b.
NL_Curve meridian(NL_Memory* mem, double a, double b) {
  NL_Curve c;
  const bool rising = b > a;
  const double lo = std::min(a, b), hi = std::max(a, b);
  EXPECT_EQ(N_igs100(0, 0, 0, kRadius * std::cos(lo), kRadius * std::sin(lo), kRadius * std::cos(hi),
                     kRadius * std::sin(hi), 2, 0, &c, mem),
            0);
  double** M = S_getrma(3, 3, mem);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) M[i][j] = 0;
  M[0][0] = 1, M[2][1] = 1, M[3][3] = 1;  // (x, y) to (x, 0, y)
  EXPECT_EQ(N_curtra(&c, M, &c), 0);
  if (!rising) EXPECT_EQ(N_currev(&c, &c, mem), 0);
  return c;
}

// Curves joined end to end into one.
NL_Curve joined(NL_Memory* mem, std::vector<NL_Curve> parts) {
  std::vector<NL_Curve*> p;
  for (NL_Curve& c : parts) p.push_back(&c);
  NL_Curve out;
  U_inicur(&out);
  Memory scratch;
  EXPECT_EQ(N_igs102(static_cast<int>(p.size()) - 1, p.data(), 2, 1e-9, &out, mem, &scratch), 0) << last_error();
  return out;
}

// The area in space of a surface trimmed by one loop.
double trimmed_area(const NL_Surface& s, NL_Curve* loop, NL_Memory* mem) {
  Loops loops(mem, loop, {});
  const Mesh m = tessellate(s, loops, 0.005, 0.005, mem);
  EXPECT_EQ(m.result, 0) << last_error();
  double area = 0;
  for (int t = 0; t <= m.last_tri; ++t) {
    const int* k = &m.tri[3 * t];
    const NL_Point3 a = at(s, m.u[k[0]], m.v[k[0]]), b = at(s, m.u[k[1]], m.v[k[1]]), c = at(s, m.u[k[2]], m.v[k[2]]);
    const NL_Point3 ab{b.x - a.x, b.y - a.y, b.z - a.z}, ac{c.x - a.x, c.y - a.y, c.z - a.z};
    NL_Point3 n;
    A_crocpo(&ab, &ac, &n);
    area += 0.5 * A_magcpt(&n);
  }
  return area;
}

double cap_area(double height) { return 2 * kPi * kRadius * height; }

TEST(SpaceLoops, PointsAreFoundOnTheSurfaceWhereTheyLie) {
  Memory mem;
  const NL_Surface ball = sphere(&mem);
  const double knots[] = {0, 0, 0, 0, 1, 1, 1, 1}, range[] = {0, 1};
  double** W = S_getr2d(3, 3, &mem);
  NL_Point3** P = S_getp2d(3, 3, &mem);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) W[i][j] = 1, P[i][j] = {i / 3.0, j / 3.0, (i == 1 || i == 2) && (j == 1 || j == 2) ? 0.5 : 0.0};
  NL_Surface hill;
  ASSERT_EQ(N_igs128(3, 3, 3, 3, knots, knots, W, P, range, range, &hill, &mem), 0);
  const struct {
    const char* what;
    const NL_Surface* s;
    double u, v, off;  // the point at (u, v), moved off along the normal
    bool start_near;   // the search starts near it, else anew
  } cases[] = {{"sphere, anew", &ball, 0.3, 0.6, 0, false},      {"sphere, off it", &ball, 0.81, 0.2, 0.3, false},
               {"sphere, inside", &ball, 0.55, 0.45, -1, false}, {"sphere, from near", &ball, 0.1, 0.7, 0, true},
               {"hill, anew", &hill, 0.4, 0.7, 0, false},        {"hill, off it", &hill, 0.6, 0.3, 0.05, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NL_Point3 p, su, sv, n;
    ASSERT_EQ(N_surnor(c.s, c.u, c.v, 1, 1, &p, &su, &sv, &n), 0);
    const NL_Point3 q{p.x + c.off * n.x, p.y + c.off * n.y, p.z + c.off * n.z};
    double u = c.start_near ? c.u + 0.03 : NAN, v = c.start_near ? c.v - 0.03 : NAN, d = -1;
    ASSERT_EQ(N_surinv(c.s, &q, &u, &v, &d), 0);
    EXPECT_NEAR(d, std::fabs(c.off), 1e-9);
    EXPECT_NEAR(distance(at(*c.s, u, v), p), 0, 1e-9);
  }
  const NL_Point3 nowhere{NAN, 0, 0};
  double u = NAN, v = NAN;
  EXPECT_EQ(N_surinv(&ball, &nowhere, &u, &v, nullptr), 1);
}

// A cap about the north pole as a CAD program bounds it: up the seam from
// its rim to the pole, down the seam again, round the rim; a cap off the
// seam; one across it, whose loop runs past the domain's end and is drawn
// on the sphere taken from where it starts; one through the pole and
// across the seam; and the same cap on a sphere whose domain starts a
// third of a turn on; all but a cap across the seam, its loop down the
// seam to each pole and up again. A circle round the sphere alone winds round it and
// bounds nothing in (u, v), and a curve off the sphere is not on it.
TEST(SpaceLoops, ClosedCurvesOnASphereBoundTheCapsTheyCut) {
  Memory mem;
  const double rim = std::asin(0.6);  // latitude of z = 3
  const NL_Curve rim_circle = circle_on_sphere(&mem, {0, 0, 3}, {4, 0, 3});
  const NL_Curve seam_cap = joined(&mem, {meridian(&mem, rim, kPi / 2), meridian(&mem, kPi / 2, rim), rim_circle});
  const NL_Curve off_seam = circle_on_sphere(&mem, {0, 4, 0}, {0, 4, 3});
  const NL_Curve across_seam = circle_on_sphere(&mem, {4, 0, 0}, {4, 0, 3});
  const double d = kRadius / std::sqrt(2.0);  // the plane x + z = 5
  const NL_Curve through_pole = circle_on_sphere(&mem, {d / std::sqrt(2.0), 0, d / std::sqrt(2.0)}, {0, 0, kRadius});
  const NL_Curve off_sphere = circle_on_sphere(&mem, {0, 4, 0}, {0, 4, 3.5});
  // The sphere but a cap across the seam, as a CAD program bounds it: down
  // the seam from the north pole to the cap, half round its rim, down the
  // seam to the south pole and up again, round the rim's other half and up
  // to the north pole.
  const NL_Curve but_a_cap = joined(
      &mem, {meridian(&mem, kPi / 2, rim), circle_on_sphere(&mem, {4, 0, 0}, {4, 0, 3}, 1), meridian(&mem, -rim, -kPi / 2),
             meridian(&mem, -kPi / 2, -rim), circle_on_sphere(&mem, {4, 0, 0}, {4, 0, 3}, 2), meridian(&mem, rim, kPi / 2)});
  const struct {
    const char* what;
    const NL_Curve* curve;
    double u0;     // where the sphere's domain starts
    double area;   // 0: no loop
  } cases[] = {{"a cap bounded over the seam", &seam_cap, 0, cap_area(2)},
               {"a cap off the seam", &off_seam, 0, cap_area(1)},
               {"a cap across the seam", &across_seam, 0, cap_area(1)},
               {"a cap through the pole, across the seam", &through_pole, 0, cap_area(kRadius - d)},
               {"a cap bounded over the seam, the domain a third on", &seam_cap, 1.0 / 3, cap_area(2)},
               {"all but a cap across the seam, through both poles", &but_a_cap, 0, cap_area(2 * kRadius) - cap_area(1)},
               {"a circle round the sphere", &rim_circle, 0, 0},
               {"a curve off the sphere", &off_sphere, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const NL_Surface ball = sphere(&mem, c.u0, c.u0 + 1);
    NL_Curve loop;
    U_inicur(&loop);
    const int failed = N_surloop(&ball, c.curve, &loop, &mem);
    if (c.area == 0) {
      EXPECT_EQ(failed, 1);
      continue;
    }
    ASSERT_EQ(failed, 0) << last_error();
    double box[6];
    ASSERT_EQ(N_curbox(&loop, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5]), 0);
    EXPECT_GE(box[0], c.u0 - 1e-9);
    EXPECT_LE(box[1] - box[0], 1 + 1e-9);
    EXPECT_GE(box[2], -1e-9);
    EXPECT_LE(box[3], 1 + 1e-9);
    // A loop past the domain's end lies on the sphere taken from its start.
    const NL_Surface on = box[1] > c.u0 + 1 + 1e-9 ? sphere(&mem, box[0], box[0] + 1) : ball;
    EXPECT_NEAR(trimmed_area(on, &loop, &mem), c.area, 0.005 * c.area);
  }
}

}  // namespace
