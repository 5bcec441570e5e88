// Curve tools: reversal, transformation, projection, the plane fit, knot
// removal against scipy's insertion, splitting, unclamping, interpolation.
#include <cmath>
#include <iterator>
#include <numbers>

#include "tests/toolkit/nurbs/nurbs_support.h"

using namespace nurbs_test;

namespace {

// A rational cubic in space with uneven knots.
NL_Curve sample_curve(NL_Memory* mem) {
  // Six control points of degree 3 need 6 + 3 + 1 = 10 knots. The domain runs from 0 to 2 with
  // inner knots at 0.3 and 1.1, and weights other than 1 make the curve rational.
  return curve(mem, 3, {0, 0, 0, 0, 0.3, 1.1, 2, 2, 2, 2},
               {{0, 0, 0, 1}, {1, 2, 1, 0.7}, {2, 2, -1, 1.4}, {3, 0, 0, 1}, {4, 1, 2, 0.9}, {5, 3, 1, 1}});
}

TEST(CurveTools, ReverseRunsBackwards) {
  Memory mem;
  const NL_Curve c = sample_curve(&mem);
  NL_Curve r;
  ASSERT_EQ(N_currev(&c, &r, &mem), 0);
  for (int i = 0; i <= 20; ++i) {
    const double t = 2.0 * i / 20;
    // Reversal keeps the parameter range, so r(t) equals c(lo + hi - t): at t = 0.5 the reversed
    // curve must give the original's point at 1.5.
    EXPECT_NEAR(distance(point(r, t), point(c, lo(c) + hi(c) - t)), 0, 1e-12);
  }
}

TEST(CurveTools, TransformTakesColumnVectors) {
  Memory mem;
  // The arguments are the highest indices, not the counts, so this is a 4 by 4 matrix.
  double** M = S_getrma(3, 3, &mem);
  const double turn[4][4] = {{0, -1, 0, 5}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};  // 90 degrees about z, then x + 5
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) M[i][j] = turn[i][j];
  NL_Curve c = curve(&mem, 1, {0, 0, 1, 1}, {{1, 0, 0, NL_NOWEIGHT}, {1, 0, 3, NL_NOWEIGHT}});
  // Input and output are the same curve, so this also covers transforming in place.
  ASSERT_EQ(N_curtra(&c, M, &c), 0);
  // (1, 0, 0) turns to (0, 1, 0) and then moves by 5 along x.
  EXPECT_NEAR(distance(point(c, 0), {5, 1, 0}), 0, 1e-15);
  // A curve without weights must not gain any: the mark stays a mark.
  EXPECT_EQ(c.Pw[0].w, NL_NOWEIGHT);
  // A parameter-space curve stays one: its z mark is kept, never used.
  M[0][3] = 0;
  NL_Curve t = curve(&mem, 1, {0, 0, 1, 1}, {{1, 0, NL_NOZ, 2}, {0.5, 0.5, NL_NOZ, 1}});
  ASSERT_EQ(N_curtra(&t, M, &t), 0);
  EXPECT_EQ(t.Pw[0].z, NL_NOZ);
  EXPECT_NEAR(distance(point(t, 0), {0, 1, 0}), 0, 1e-15);
  double box[6];
  ASSERT_EQ(N_curbox(&t, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5]), 0);
  // The mark in z must not leak into the box; a parameter-space curve counts as lying at z = 0.
  EXPECT_EQ(box[4], 0.0);
  EXPECT_EQ(box[5], 0.0);
  NL_Point3 e;
  A_euclid(&t.Pw[0], &e);
  EXPECT_NEAR(distance(e, {0, 1, 0}), 0, 1e-15);
}

TEST(CurveTools, ProjectionLandsOnThePlane) {
  Memory mem;
  NL_Curve c = sample_curve(&mem);
  const NL_Point3 P0{1, -2, 0.5};
  NL_Point3 N{1, 2, 3}, D{0.2, 0.1, 1};
  // With N at unit length, the dot product in the loop is the distance from the plane. D is left
  // as it is, since only its direction matters.
  G_vecnip(&N);
  ASSERT_EQ(N_curprj(&c, &P0, &N, &D, &c), 0);
  for (int i = 0; i <= 20; ++i) {
    const NL_Point3 q = point(c, 2.0 * i / 20);
    const NL_Point3 rel{q.x - P0.x, q.y - P0.y, q.z - P0.z};
    EXPECT_NEAR(A_dotcpt(&rel, &N), 0, 1e-12);
  }
  // Along a direction inside the plane there is no projection.
  const NL_Point3 along{2, -1, 0};
  // 2 * 1 - 1 * 2 + 0 * 3 = 0, so this direction is perpendicular to the normal and never meets
  // the plane.
  EXPECT_EQ(N_curprj(&c, &P0, &N, &along, &c), 1);
}

TEST(CurveTools, PlaneFitMatchesNumpy) {
  const std::vector<NL_Point3> pts{{0, 0, 1.1}, {1, 0, 1.9}, {0, 1, 0.2}, {1, 1, 1.0}, {2, 1, 1.6}, {0.5, 2, -0.7}};
  double a, b, c, d;
  // The second argument is the index of the last point, hence the size minus one.
  ASSERT_EQ(G_lsqpln(pts.data(), static_cast<int>(pts.size()) - 1, &a, &b, &c, &d), 0);
  std::string text = "{\"points\":[";
  for (std::size_t i = 0; i < pts.size(); ++i) text += (i ? "," : "") + json({pts[i].x, pts[i].y, pts[i].z});
  const auto want = oracle("plane", text + "]}");
  ASSERT_EQ(want.size(), 4u);
  // A plane's normal may point either way. The sign is taken from the dot product with the
  // expected normal and applied to all four coefficients, since flipping only some would describe
  // another plane.
  const double sign = a * want[0] + b * want[1] + c * want[2] > 0 ? 1 : -1;
  EXPECT_NEAR(sign * a, want[0], 1e-12);
  EXPECT_NEAR(sign * b, want[1], 1e-12);
  EXPECT_NEAR(sign * c, want[2], 1e-12);
  EXPECT_NEAR(sign * d, want[3], 1e-12);
  const std::vector<NL_Point3> line{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
  // Points on one line lie in endless planes, so no fit is possible.
  EXPECT_EQ(G_lsqpln(line.data(), 3, &a, &b, &c, &d), 1);
  NL_Point3 zero{0, 0, 0};
  // Clears what the failed fit may have left, so that the text checked below comes from G_vecnip.
  E_clrerr();
  EXPECT_EQ(G_vecnip(&zero), 1);
  EXPECT_EQ(last_error(), "G_VECNIP 17");
}

TEST(CurveTools, KnotsAddedByScipyAreRemovedAgain) {
  Memory mem;
  const NL_Curve c = sample_curve(&mem);
  std::vector<P4> hom;
  for (int i = 0; i <= c.n; ++i) hom.push_back({c.Pw[i].x, c.Pw[i].y, c.Pw[i].z, c.Pw[i].w});
  // The knot vector has n + p + 2 entries, here 5 + 3 + 2 = 10.
  const std::vector<double> knots(c.U, c.U + c.n + c.p + 2);
  // Eight knots go in: 0.3 is already present and becomes double, 0.75 is added twice and 1.9
  // three times, so removal has to cope with repeats too.
  const auto out = oracle("insert", "{\"p\":3,\"U\":" + json(knots) + ",\"P\":" + json(hom) +
                                        ",\"X\":[0.1,0.3,0.75,0.75,1.5,1.9,1.9,1.9]}");
  ASSERT_GT(out.size(), 2u);
  const int nk = static_cast<int>(out[0]);
  const int np = static_cast<int>(out[1 + nk]);
  // The reply is the knot count, the knots, the point count and four numbers per point: with eight
  // knots added, 2 + 18 + 4 * 14 = 76 values.
  ASSERT_EQ(static_cast<int>(out.size()), 2 + nk + 4 * np);
  NL_Curve refined;
  refined.p = 3;
  refined.n = np - 1;
  refined.U = S_getr1d(nk - 1, &mem);
  // The points are laid over a plain array of doubles, four to each, so the highest index is 4 *
  // np - 1.
  refined.Pw = static_cast<NL_HPoint*>(static_cast<void*>(S_getr1d(4 * np - 1, &mem)));
  refined.mem = &mem;
  for (int i = 0; i < nk; ++i) refined.U[i] = out[1 + i];
  for (int i = 0; i < np; ++i)
    refined.Pw[i] = {out[2 + nk + 4 * i], out[3 + nk + 4 * i], out[4 + nk + 4 * i], out[5 + nk + 4 * i]};
  EXPECT_EQ(refined.n, c.n + 8);
  // Shows that the refined curve is still the original before anything is removed, so a later
  // difference can only come from the removal.
  for (int i = 0; i <= 40; ++i) EXPECT_NEAR(distance(point(refined, i / 20.0), point(c, i / 20.0)), 0, 1e-12);
  NL_Curve back;
  ASSERT_EQ(N_toocra(&refined, 1e-9, &back), 0);
  EXPECT_EQ(back.n, c.n);
  for (int i = 0; i <= 40; ++i) EXPECT_NEAR(distance(point(back, i / 20.0), point(c, i / 20.0)), 0, 1e-9);
}

TEST(CurveTools, KnotRemovalStaysWithinItsTolerance) {
  Memory mem;
  // A cubic through 40 points of a wave: many knots, few of them needed.
  std::vector<NL_Point3> pts;
  for (int i = 0; i < 40; ++i) pts.push_back({i / 39.0, 0.2 * std::sin(6.0 * i / 39.0), 0});
  NL_Curve c;
  ASSERT_EQ(N_fitgci(pts.data(), 39, 3, 2, &c, &mem), 0);
  NL_Curve r;
  ASSERT_EQ(N_toocra(&c, 1e-3, &r), 0);
  // Without this a removal that did nothing would pass the tolerance check below.
  EXPECT_LT(r.n, c.n - 10);
  // With 401 samples there are about ten between neighbouring data points, so a deviation between
  // them is seen as well.
  for (int i = 0; i <= 400; ++i) {
    const double t = i / 400.0;
    EXPECT_LE(distance(point(r, t), point(c, t)), 1e-3) << t;
  }
}

TEST(CurveTools, SurfaceKnotRemovalBySelector) {
  // One cubic polynomial given as 3 by 2 patches: every inner knot can go.
  Memory mem;
  const double ub[] = {0, 1, 2, 3}, vb[] = {0, 0.5, 1};
  // Highest indices again: 3 by 2 patches with 48 numbers each, 16 coefficients for each of x, y
  // and z.
  double*** coef = S_getr3d(2, 1, 47, &mem);
  const double poly[3][16] = {{0, 1, 0.2, 0.05, 0.5, 0, 0, 0, 0.1, 0.3, 0, 0, 0.02, 0, 0, 0.01},
                              {1, 0, 0.1, 0, 1, 0.4, 0, 0, 0, 0, 0.2, 0, 0.3, 0, 0, 0},
                              {2, 0.5, 0, 0.1, 0, 0.2, 0.2, 0, 0.3, 0, 0, 0.1, 0, 0.2, 0, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j)
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 16; ++k) coef[i][j][16 * c + k] = shifted(poly, ub[i], vb[j], c, k);
  struct Case {
    int selector, n, m;
  };
  // Selector 1 removes knots in u only, 2 in v only, 3 in both. Three cubic patches give n = 9 and
  // two give m = 6; a direction freed of its inner knots drops to 3.
  for (const Case& cs : {Case{1, 3, 6}, Case{2, 9, 3}, Case{3, 3, 3}}) {
    NL_Surface s;
    ASSERT_EQ(N_igs114(3, 2, ub, vb, coef, &s, &mem), 0);
    ASSERT_EQ(s.n, 9);
    ASSERT_EQ(s.m, 6);
    NL_Surface r;
    ASSERT_EQ(N_toosra(&s, 1e-9, cs.selector, &r), 0);
    EXPECT_EQ(r.n, cs.n) << cs.selector;
    EXPECT_EQ(r.m, cs.m) << cs.selector;
    for (int a = 0; a <= 6; ++a)
      for (int b = 0; b <= 4; ++b) {
        NL_Point3 p, q, d1, d2, nn;
        N_surnor(&s, 3.0 * a / 6, b / 4.0, 1, 1, &p, &d1, &d2, &nn);
        N_surnor(&r, 3.0 * a / 6, b / 4.0, 1, 1, &q, &d1, &d2, &nn);
        EXPECT_NEAR(distance(p, q), 0, 1e-9);
      }
  }
}

TEST(CurveTools, UnclampKeepsCountAndShape) {
  Memory mem;
  NL_Curve c = sample_curve(&mem);
  // This copies the structure but not the arrays behind its pointers, so only the counts are
  // compared with it. The shape is kept as points sampled before the call.
  const NL_Curve before = c;
  std::vector<NL_Point3> samples;
  for (int i = 0; i <= 20; ++i) samples.push_back(point(c, 2.0 * i / 20));
  ASSERT_EQ(N_curunc(&c), 0);
  EXPECT_EQ(c.n, before.n);
  // A clamped curve starts with equal knots from U[0] to U[p]; after unclamping the first one must
  // lie before the domain, and the last one beyond its end.
  EXPECT_LT(c.U[0], c.U[c.p]);
  EXPECT_GT(c.U[c.n + c.p + 1], c.U[c.n + 1]);
  for (int i = 0; i <= 20; ++i) EXPECT_NEAR(distance(point(c, 2.0 * i / 20), samples[i]), 0, 1e-9);
}

TEST(CurveTools, SplitHalvesLieOnTheCurve) {
  Memory mem;
  const NL_Curve c = sample_curve(&mem);
  NL_Curve a, b;
  ASSERT_EQ(N_toocsp(&c, 0.8, &a, &b, &mem), 0);
  EXPECT_DOUBLE_EQ(hi(a), 0.8);
  EXPECT_DOUBLE_EQ(lo(b), 0.8);
  for (int i = 0; i <= 10; ++i) {
    // The halves keep the original parameters instead of restarting at 0: a runs from 0 to 0.8 and
    // b over the remaining 1.2 up to 2.
    const double ta = 0.8 * i / 10, tb = 0.8 + 1.2 * i / 10;
    EXPECT_NEAR(distance(point(a, ta), point(c, ta)), 0, 1e-12);
    EXPECT_NEAR(distance(point(b, tb), point(c, tb)), 0, 1e-12);
  }
  // A split at the end of the domain would leave an empty second half and is refused.
  EXPECT_EQ(N_toocsp(&c, 2.0, &a, &b, &mem), 1);
}

TEST(CurveTools, InterpolationPassesThroughItsPoints) {
  Memory mem;
  const std::vector<NL_Point3> pts{{0, 0, NL_NOZ}, {1, 0.5, NL_NOZ}, {2, 0.4, NL_NOZ}, {3, 1.5, NL_NOZ}, {3.5, 3, NL_NOZ}};
  NL_Curve c;
  ASSERT_EQ(N_fitgci(pts.data(), 4, 3, 2, &c, &mem), 0);
  EXPECT_EQ(c.p, 3);
  EXPECT_EQ(c.n, 4);
  EXPECT_EQ(c.Pw[0].z, NL_NOZ);
  // Chord-length parameters.
  std::vector<double> t{0};
  // Each parameter is the distance travelled so far. The first chord is about 1.118 of 5.191 in
  // all, so the second point is expected at about 0.215.
  for (std::size_t i = 1; i < pts.size(); ++i)
    t.push_back(t.back() + std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y));
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const NL_Point3 q = point(c, t[i] / t.back());
    EXPECT_NEAR(std::hypot(q.x - pts[i].x, q.y - pts[i].y), 0, 1e-9) << i;
  }
  // Two points make a line whatever degree is asked.
  ASSERT_EQ(N_fitgci(pts.data(), 1, 3, 2, &c, &mem), 0);
  EXPECT_EQ(c.p, 1);
  const std::vector<NL_Point3> same{{1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
  // Points that all coincide have a total chord length of zero, which leaves nothing to divide the
  // parameters by.
  EXPECT_EQ(N_fitgci(same.data(), 2, 2, 2, &c, &mem), 1);
}

}  // namespace

namespace {

TEST(CurveTools, SegmentsIntersect) {
  struct Case {
    const char* what;
    double s1[2], e1[2], s2[2], e2[2];
    int want;
  };
  const Case cases[] = {
      {"crossing", {0, 0}, {1, 1}, {0, 1}, {1, 0}, 1},
      {"apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0},
      {"touching at an end", {0, 0}, {1, 0}, {1, 0}, {2, 5}, 1},
      {"end on the other's middle", {0, 0}, {2, 0}, {1, 0}, {1, 3}, 1},
      {"collinear, overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, 1},
      {"collinear, apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, 0},
      {"parallel", {0, 0}, {1, 1}, {0, 0.5}, {1, 1.5}, 0},
  };
  // Any non-zero result counts as a hit, so it is reduced to true or false before comparing.
  // Touching and overlapping count as intersecting.
  for (const Case& c : cases) EXPECT_EQ(G_dolsin(c.s1, c.e1, c.s2, c.e2, 1e-12) != 0, c.want == 1) << c.what;
}

TEST(CurveTools, TextFormOfCurvesAndSurfaces) {
  Memory mem;
  NL_Curve c = curve(&mem, 1, {0, 0, 1, 1}, {{0.25, 0.5, NL_NOZ, NL_NOWEIGHT}, {0.75, 0.5, NL_NOZ, NL_NOWEIGHT}});
  NL_Curve* curves[] = {&c, &c};
  // The process number keeps test runs that share the temporary folder from writing over each
  // other's file.
  const std::string path = ::testing::TempDir() + "nurbs_text_" + std::to_string(::getpid());
  ASSERT_EQ(U_outcua(curves, 1, path.c_str()), 0);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("curve 1 n 1 p 1 rational 0"), std::string::npos) << text;
  // The marks for a missing z and a missing weight are written as the words noz and now, not as
  // their numeric values.
  EXPECT_NE(text.find(" 0.25 0.5 noz now"), std::string::npos) << text;
  NL_Surface s;
  ASSERT_EQ(N_igs108(0, 0, 1, 0, 0, 1, 0, 1, 0, 0, &s, &mem), 0);
  // This goes to the same path as the curves, so the heading found on the first line below also
  // shows that the old text was replaced and not added to.
  ASSERT_EQ(U_outsur(&s, path.c_str()), 0);
  std::ifstream again(path);
  std::string first;
  std::getline(again, first);
  EXPECT_EQ(first, "surface n 1 m 1 p 1 q 1 rational 0");
  std::remove(path.c_str());
  EXPECT_EQ(U_outsur(&s, "/nonexistent-folder/x"), 1);
}

}  // namespace
