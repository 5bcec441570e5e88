// The curves of the IGES entities, against scipy and against the
// definitions of the entities; bad entity data fails before allocation.
#include <climits>
#include <cmath>
#include <numbers>

#include "tests/toolkit/nurbs/nurbs_support.h"

using namespace nurbs_test;

namespace {

// A rational cubic of IGES 126 form with an inner parameter range.
struct Entity126 {
  // k and m are the last point index and the degree: 7 points, 7 weights and k + m + 2 = 11 knots.
  // The lists must be changed together with them.
  int k = 6, m = 3;
  std::vector<double> knots{0, 0, 0, 0, 0.7, 1.5, 2.0, 3, 3, 3, 3};
  std::vector<double> weights{1, 0.5, 2, 1.5, 0.8, 1.2, 1};
  std::vector<NL_Point3> points{{0, 0, 0}, {1, 2, 0.5}, {2, -1, 1}, {3, 3, -1}, {4, 0, 2}, {5, 1, 0}, {6, -2, 1}};
  // Both ends lie inside a knot span, 0.25 before 0.7 and 2.6 after 2.0, so the curve has to be
  // cut where there is no knot.
  double range[2] = {0.25, 2.6};
};

TEST(IgesCurves, RationalBSplineEqualsScipyOnItsRange) {
  Memory mem;
  Entity126 e;
  NL_Curve c;
  ASSERT_EQ(N_igs126(e.k, e.m, e.knots.data(), e.weights.data(), e.points.data(), e.range, &c, &mem), 0);
  EXPECT_DOUBLE_EQ(lo(c), 0.25);
  EXPECT_DOUBLE_EQ(hi(c), 2.6);
  EXPECT_EQ(U_iscurr(&c), 1);
  std::vector<P4> P;
  // The coordinates go over as the entity gives them, with the weight beside them and not
  // multiplied in.
  for (int i = 0; i <= e.k; ++i) P.push_back({e.points[i].x, e.points[i].y, e.points[i].z, e.weights[i]});
  std::vector<double> ts;
  for (int i = 0; i <= 40; ++i) ts.push_back(0.25 + (2.6 - 0.25) * i / 40);
  // The oracle gets the whole knot vector, not the cut one. Agreement at equal t therefore shows
  // that cutting to the range neither moves the curve nor changes its parameter.
  const auto want = oracle("curve", "{\"p\":3,\"U\":" + json(e.knots) + ",\"P\":" + json(P) + ",\"t\":" + json(ts) + "}");
  // This must stop the test on a mismatch, since the loop reads want[3 * i + 2] without a check:
  // 41 samples need 123 numbers.
  ASSERT_EQ(want.size(), ts.size() * 3);
  for (std::size_t i = 0; i < ts.size(); ++i) {
    const NL_Point3 q = point(c, ts[i]);
    EXPECT_NEAR(q.x, want[3 * i], 1e-12) << ts[i];
    EXPECT_NEAR(q.y, want[3 * i + 1], 1e-12) << ts[i];
    EXPECT_NEAR(q.z, want[3 * i + 2], 1e-12) << ts[i];
  }
}

TEST(IgesCurves, ParameterSpaceCurveKeepsItsMarks) {
  Memory mem;
  const double knots[] = {0, 0, 1, 1};
  const double weights[] = {1, 1};
  const NL_Point3 points[] = {{0.1, 0.2, NL_NOZ}, {0.9, 0.4, NL_NOZ}};
  const double range[] = {0, 1};
  NL_Curve c;
  ASSERT_EQ(N_igs126(1, 1, knots, weights, points, range, &c, &mem), 0);
  // The mark for a missing z has to survive in the stored control points, while evaluation below
  // gives a plain 0 in its place.
  EXPECT_EQ(c.Pw[0].z, NL_NOZ);
  EXPECT_EQ(c.Pw[1].w, NL_NOWEIGHT);  // equal weights: not rational
  const NL_Point3 q = point(c, 0.5);
  EXPECT_DOUBLE_EQ(q.z, 0.0);
  EXPECT_NEAR(q.x, 0.5, 1e-15);
}

TEST(IgesCurves, BadEntityDataFailsBeforeAllocation) {
  Entity126 good;
  struct Case {
    const char* what;
    // Spoils one value in place. The lambdas capture nothing, so they convert to this plain
    // function pointer.
    void (*spoil)(Entity126&);
  };
  const Case cases[] = {
      {"degree 0", [](Entity126& e) { e.m = 0; }},
      {"degree above the last index", [](Entity126& e) { e.m = 7; }},
      {"decreasing knots", [](Entity126& e) { e.knots[5] = 0.5; }},
      {"empty domain", [](Entity126& e) { e.range[0] = e.range[1] = 1.0; }},
      {"range outside the knots", [](Entity126& e) { e.range[0] = 5, e.range[1] = 6; }},
      {"zero weight", [](Entity126& e) { e.weights[2] = 0; }},
      {"negative weight", [](Entity126& e) { e.weights[2] = -1; }},
      {"NaN point", [](Entity126& e) { e.points[3].y = std::nan(""); }},
      {"NaN knot", [](Entity126& e) { e.knots[4] = std::nan(""); }},
      {"overflowing count", [](Entity126& e) { e.k = INT_MAX; }},
      {"negative count", [](Entity126& e) { e.k = -5; }},
  };
  for (const Case& cs : cases) {
    Memory mem;
    // A fresh copy for each case, so that a refusal comes from this case's fault and not from one
    // left by an earlier case.
    Entity126 e = good;
    cs.spoil(e);
    NL_Curve c;
    E_clrerr();
    // Spoiling k or m leaves the vectors at their old sizes, so the counts must be refused before
    // they are used to read the arrays. With k = INT_MAX even k + m + 2 overflows an int.
    EXPECT_EQ(N_igs126(e.k, e.m, e.knots.data(), e.weights.data(), e.points.data(), e.range, &c, &mem), 1) << cs.what;
    EXPECT_EQ(last_error(), "N_IGS126 1") << cs.what;
    EXPECT_EQ(mem.mem.used, 0u) << cs.what;
  }
  // A work memory too small for the curve gives 15.
  Memory small;
  // The entity is the good one here, so the ceiling is what makes the call fail.
  small.mem.ceiling = 64;
  NL_Curve c;
  EXPECT_EQ(N_igs126(good.k, good.m, good.knots.data(), good.weights.data(), good.points.data(), good.range, &c,
                     &small),
            1);
  // Compares just the code at the end of the message and leaves open which routine is named before
  // it.
  EXPECT_EQ(last_error().substr(last_error().size() - 3), " 15");
  EXPECT_EQ(S_getr1d(1000, &small), nullptr);
}

TEST(IgesCurves, CircularArc) {
  Memory mem;
  NL_Curve c;
  // Start and terminate point together: the full circle.
  ASSERT_EQ(N_igs100(0.5, 1, 2, -2, 2, -2, 2, 2, 0.001, &c, &mem), 0);
  for (int i = 0; i <= 60; ++i) {
    const NL_Point3 q = point(c, lo(c) + (hi(c) - lo(c)) * i / 60);
    EXPECT_NEAR(std::hypot(q.x - 1, q.y - 2), 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(q.z, 0.5);
  }
  EXPECT_NEAR(distance(point(c, lo(c)), {-2, 2, 0.5}), 0, 1e-12);
  EXPECT_NEAR(distance(point(c, hi(c)), {-2, 2, 0.5}), 0, 1e-12);
  EXPECT_EQ(U_iscurc(&c), 1);
  // A quarter, counter-clockwise from start to terminate point.
  ASSERT_EQ(N_igs100(0, 1, 2, 4, 2, 1, 5, 2, 0.001, &c, &mem), 0);
  // By symmetry the middle parameter of a quarter is its 45 degree point, about (3.12, 4.12). An
  // arc turned the other way from (4, 2) to (1, 5) would have its middle at about (-1.12, -0.12).
  EXPECT_NEAR(distance(point(c, (lo(c) + hi(c)) / 2), {1 + 3 * std::sqrt(0.5), 2 + 3 * std::sqrt(0.5), 0}), 0, 1e-12);
  EXPECT_EQ(U_iscurc(&c), 0);
  // Below the smallest accepted radius.
  E_clrerr();
  // The same circle of radius 3 as above, now refused because the limit is 3.5.
  EXPECT_EQ(N_igs100(0.5, 1, 2, -2, 2, -2, 2, 2, 3.5, &c, &mem), 1);
  EXPECT_EQ(last_error(), "N_IGS100 1");
}

// The arc's own parameter is its angle; the kit's arc runs from 0 to 1
// otherwise. Every angle of the span, and one a turn away, finds the kit's
// parameter of its point.
TEST(IgesCurves, CircularArcParameterOfAnAngle) {
  const double pi = std::numbers::pi;
  const struct {
    const char* what;
    // Start and end angle in radians, with a1 above a0 since the arc runs counter-clockwise.
    double a0, a1;  // about (1, 2), radius 3
  } arcs[] = {{"quarter", 0, pi / 2}, {"half from below", -pi / 2, pi / 2}, {"a sixth", pi / 6, pi / 3},
              {"three quarters", 0.3, 0.3 + 1.5 * pi}, {"nearly whole", -pi, 0.9 * pi}, {"whole", 0, 2 * pi}};
  for (const auto& a : arcs) {
    SCOPED_TRACE(a.what);
    Memory mem;
    NL_Curve c;
    // For the whole circle the sine of 2 pi comes out near -2.4e-16, so y3 is not exactly y2: the
    // two ends meet only to rounding and must still give a full turn.
    const double x2 = 1 + 3 * std::cos(a.a0), y2 = 2 + 3 * std::sin(a.a0), x3 = 1 + 3 * std::cos(a.a1),
                 y3 = 2 + 3 * std::sin(a.a1);
    ASSERT_EQ(N_igs100(0, 1, 2, x2, y2, x3, y3, 2, 0.001, &c, &mem), 0);
    for (int i = 0; i <= 24; ++i) {
      const double angle = a.a0 + (a.a1 - a.a0) * i / 24;
      for (double turned : {angle, angle + 2 * pi, angle - 4 * pi}) {
        double t = -1;
        // At i = 0 and i = 24 the angle sits on an end of the span, and adding or taking off turns
        // can round it to just outside. It must be found there too.
        ASSERT_TRUE(N_igs100_param(1, 2, x2, y2, x3, y3, turned, &t)) << turned;
        // The whole circle's start is its end as well.
        if (a.a1 - a.a0 > 1.99 * pi && (i == 0 || i == 24)) continue;
        // Compares points and not parameters, because the parameter of a rational arc does not
        // grow in proportion to the angle.
        EXPECT_NEAR(distance(point(c, t), {1 + 3 * std::cos(angle), 2 + 3 * std::sin(angle), 0}), 0, 1e-9)
            << angle << " as " << turned;
      }
    }
  }
  double t;
  // The start point is the centre itself, so no angle can be measured from it. The next call has a
  // proper arc but an angle that is not a number.
  EXPECT_FALSE(N_igs100_param(1, 2, 1, 2, 4, 2, 0.5, &t));  // no radius
  EXPECT_FALSE(N_igs100_param(1, 2, 4, 2, 1, 5, std::nan(""), &t));
}

TEST(IgesCurves, ConicArcsStayOnTheirConics) {
  struct Conic {
    const char* what;
    // Coefficients of a x^2 + b xy + c y^2 + d x + e y + f = 0, then start and terminate point.
    // Both points must satisfy the equation; equal points ask for the whole ellipse.
    double a, b, c, d, e, f, x1, y1, x2, y2;
  };
  // With x = 1 the equation becomes 3y^2 + 3y - 9 = 0, or y^2 + y - 3 = 0, whose positive root is
  // about 1.303.
  const double y0 = (-1 + std::sqrt(13.0)) / 2;  // on the tilted ellipse at x = 1
  const Conic conics[] = {
      {"ellipse, full", 1, 0, 4, 0, 0, -4, 2, 0, 2, 0},
      {"ellipse, three quarters", 1, 0, 4, 0, 0, -4, 2, 0, 0, -1},
      {"tilted, shifted ellipse", 2, 1, 3, -1, 2, -10, 1, y0, 1, y0},
      {"parabola", 1, 0, 0, 0, -1, 0, -1, 1, 2, 4},
      {"hyperbola", 1, 0, -1, 0, 0, -1, 1, 0, std::sqrt(5.0), 2},
  };
  for (const Conic& k : conics) {
    Memory mem;
    const double x1 = k.x1, y1 = k.y1, x2 = k.x2, y2 = k.y2;
    NL_Curve cur;
    ASSERT_EQ(N_igs104(k.a, k.b, k.c, k.d, k.e, k.f, 0.25, x1, y1, x2, y2, 2, &cur, &mem), 0) << k.what;
    for (int i = 0; i <= 50; ++i) {
      const NL_Point3 q = point(cur, lo(cur) + (hi(cur) - lo(cur)) * i / 50);
      // Zero here proves that a point is on the conic, not that it is on the right arc. The end
      // points checked after the loop and the direction checked at the end of the test cover that.
      const double value = k.a * q.x * q.x + k.b * q.x * q.y + k.c * q.y * q.y + k.d * q.x + k.e * q.y + k.f;
      EXPECT_NEAR(value, 0, 1e-9) << k.what << " at sample " << i;
      EXPECT_DOUBLE_EQ(q.z, 0.25);
    }
    EXPECT_NEAR(distance(point(cur, lo(cur)), {x1, y1, 0.25}), 0, 1e-9) << k.what;
    EXPECT_NEAR(distance(point(cur, hi(cur)), {x2, y2, 0.25}), 0, 1e-9) << k.what;
  }
  // Counter-clockwise: from (2, 0) to (0, 1) passes the first quadrant.
  Memory mem;
  NL_Curve cur;
  ASSERT_EQ(N_igs104(1, 0, 4, 0, 0, -4, 0, 2, 0, 0, 1, 2, &cur, &mem), 0);
  const NL_Point3 mid = point(cur, (lo(cur) + hi(cur)) / 2);
  // The way round through the other three quadrants also joins these two points, but its middle
  // would not have both coordinates positive.
  EXPECT_GT(mid.x, 0);
  EXPECT_GT(mid.y, 0);
}

TEST(IgesCurves, CopiousDataLineAndSpline) {
  Memory mem;
  const NL_Point3 pts[] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}, {2, -1, 5}};
  NL_Curve c;
  // The count is the last index, so 4 stands for five points. Point k must then lie at parameter
  // k.
  ASSERT_EQ(N_igs106(4, pts, 6, &c, &mem), 0);
  EXPECT_EQ(c.p, 1);
  for (int k = 0; k <= 4; ++k) EXPECT_NEAR(distance(point(c, k), pts[k]), 0, 1e-15) << k;

  const NL_Point3 a{1, 2, 3}, b{4, 6, 3};
  ASSERT_EQ(N_igs110(&a, &b, &c, &mem), 0);
  EXPECT_NEAR(distance(point(c, 0.5), {2.5, 4, 3}), 0, 1e-15);

  // Two cubic segments, meeting with the values and slopes of the first.
  const double T[] = {1, 2, 4};
  double*** coef = S_getr3d(1, 2, 3, &mem);
  const double seg0[3][4] = {{0, 1, 0.5, -0.25}, {1, 0, 2, 1}, {2, -1, 0, 0.125}};
  for (int cdim = 0; cdim < 3; ++cdim) {
    for (int k = 0; k < 4; ++k) coef[0][cdim][k] = seg0[cdim][k];
    const double* s = seg0[cdim];
    // The first segment has length 1, so its end is at s = 1 and the value there is the plain sum
    // of the coefficients: for x, 0 + 1 + 0.5 - 0.25 = 1.25. The next line is the derivative at
    // the same place, for x also 1.25.
    coef[1][cdim][0] = s[0] + s[1] + s[2] + s[3];
    coef[1][cdim][1] = s[1] + 2 * s[2] + 3 * s[3];
    // The two higher coefficients are free, so the second derivative jumps at t = 2: for x from
    // -0.5 to -1. The result has to keep that jump and not smooth it.
    coef[1][cdim][2] = 0.75 * cdim - 0.5;
    coef[1][cdim][3] = 0.1 * cdim;
  }
  ASSERT_EQ(N_igs112(2, T, coef, &c, &mem), 0);
  for (int i = 0; i <= 30; ++i) {
    const double t = 1 + 3.0 * i / 30;
    const int seg = t < 2 ? 0 : 1;
    // Coefficients count from the start of their own segment. At t = 2 the second segment is used
    // with s = 0, where both give the same point.
    const double s = t - T[seg];
    double want[3];
    for (int cdim = 0; cdim < 3; ++cdim) {
      const double* k = coef[seg][cdim];
      want[cdim] = k[0] + s * (k[1] + s * (k[2] + s * k[3]));
    }
    EXPECT_NEAR(distance(point(c, t), {want[0], want[1], want[2]}), 0, 1e-9) << t;
  }
}

// Line, arc, line: the arc's ends meet the lines.
struct Chain {
  Memory mem;
  NL_Curve line1, arc, line2;
  // These point at the members of this same object, so a Chain has to be used where it was built
  // and not copied.
  NL_Curve* parts[3] = {&line1, &arc, &line2};
  // The gap lifts only the start of the second line; the arc still ends at (1, 1).
  explicit Chain(double gap) {
    const NL_Point3 a{-2, 0, 0}, b{0, 0, 0}, c{1, 1 + gap, 0}, d{1, 3, 0};
    N_igs110(&a, &b, &line1, &mem);
    N_igs100(0, 0, 1, 0, 0, 1, 1, 2, 0, &arc, &mem);  // quarter about (0, 1) from (0, 0) to (1, 1)
    N_igs110(&c, &d, &line2, &mem);
  }
};

TEST(IgesCurves, CompositeCurveIsOneCurveThroughItsComponents) {
  Chain chain(0.0);
  NL_Curve joined;
  Memory scratch;
  ASSERT_EQ(N_igs102(2, chain.parts, 2, 5e-6, &joined, &chain.mem, &scratch), 0);
  // One curve has one degree, so the straight lines are carried at the arc's degree 2.
  EXPECT_EQ(joined.p, 2);
  // Parameters run on: each component's range follows the previous one's.
  double shift = lo(joined);
  for (NL_Curve* part : chain.parts) {
    // Keeps t + shift as the joined parameter of the component's t. With components over 0..1 and
    // a joined curve starting at 0, the shifts are 0, 1 and 2, and shift ends at 3, the end of the
    // joined range.
    shift -= lo(*part);
    for (int i = 0; i <= 20; ++i) {
      const double t = lo(*part) + (hi(*part) - lo(*part)) * i / 20;
      EXPECT_NEAR(distance(point(joined, t + shift), point(*part, t)), 0, 1e-9);
    }
    shift += hi(*part);
  }
  EXPECT_NEAR(shift, hi(joined), 1e-12);
}

TEST(IgesCurves, CompositeCurveGapWithinTheTolerance) {
  Memory scratch;
  Chain near(1e-6);
  NL_Curve joined;
  EXPECT_EQ(N_igs102(2, near.parts, 2, 5e-6, &joined, &near.mem, &scratch), 0);
  Chain far(1e-4);
  // Clears the error state first, so that the message checked below belongs to the call with the
  // wide gap.
  E_clrerr();
  EXPECT_EQ(N_igs102(2, far.parts, 2, 5e-6, &joined, &far.mem, &scratch), 1);
  EXPECT_EQ(last_error(), "N_IGS102 17");
}

TEST(IgesCurves, CompositeCurveJoinsEndsOfDifferentWeights) {
  Memory mem, scratch;
  // At the shared point the first curve has weight 4 and the second 0.5. Multiplying all weights
  // of the second by 8, to 4 and 16, makes the ends agree and leaves its points where they were.
  const double knots[] = {0, 0, 1, 1}, w1[] = {1, 4}, w2[] = {0.5, 2}, range[] = {0, 1};
  const NL_Point3 p1[] = {{0, 0, 0}, {1, 0, 0}}, p2[] = {{1, 0, 0}, {1, 2, 0}};
  NL_Curve a, b, joined;
  ASSERT_EQ(N_igs126(1, 1, knots, w1, p1, range, &a, &mem), 0);
  ASSERT_EQ(N_igs126(1, 1, knots, w2, p2, range, &b, &mem), 0);
  NL_Curve* parts[] = {&a, &b};
  ASSERT_EQ(N_igs102(1, parts, 2, 5e-6, &joined, &mem, &scratch), 0);
  for (int i = 0; i <= 10; ++i) {
    // Equal parameters must give equal points, so the uneven speed has to survive: the first curve
    // is at x = 2 / 2.5 = 0.8 for t = 0.5, not at 0.5.
    EXPECT_NEAR(distance(point(joined, i / 10.0), point(a, i / 10.0)), 0, 1e-12);
    EXPECT_NEAR(distance(point(joined, 1 + i / 10.0), point(b, i / 10.0)), 0, 1e-12);
  }
}

}  // namespace
