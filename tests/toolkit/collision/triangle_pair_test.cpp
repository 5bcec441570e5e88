// The triangle-pair tests against CGAL's exact predicates and distances on
// random pairs, and the closest-feature kinds of chosen configurations.
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>

#include <algorithm>
#include <array>
#include <random>

#include <gtest/gtest.h>

#include "toolkit/collision/col_records.h"
#include "toolkit/collision/col_triangles.h"

namespace {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Tri = std::array<float, 9>;

K::Point_3 point(const Tri& t, int k, float dx = 0, float dy = 0, float dz = 0) {
  return {double(t[3 * k]) + dx, double(t[3 * k + 1]) + dy, double(t[3 * k + 2]) + dz};
}
K::Triangle_3 triangle(const Tri& t, float dx = 0, float dy = 0, float dz = 0) {
  return {point(t, 0, dx, dy, dz), point(t, 1, dx, dy, dz), point(t, 2, dx, dy, dz)};
}

Tri random_triangle(std::mt19937& rng, float spread, float offset) {
  std::uniform_real_distribution<float> u(-spread, spread);
  Tri t;
  for (int i = 0; i < 9; ++i) t[i] = u(rng) + (i % 3 == 0 ? offset : 0.0f);
  return t;
}

// Whether CGAL's answer holds when B moves by 1e-4 along each axis: only
// then is the pair away from a touching configuration.
bool stable(const Tri& a, const Tri& b, bool answer) {
  const K::Triangle_3 ta = triangle(a);
  for (int axis = 0; axis < 3; ++axis)
    for (float s : {-1e-4f, 1e-4f}) {
      const float d[3] = {axis == 0 ? s : 0, axis == 1 ? s : 0, axis == 2 ? s : 0};
      if (CGAL::do_intersect(ta, triangle(b, d[0], d[1], d[2])) != answer) return false;
    }
  return true;
}

// The exact distance of two triangles that do not meet: the least of the
// six vertex-triangle and nine edge-edge distances.
double exact_distance(const Tri& a, const Tri& b) {
  const K::Triangle_3 ta = triangle(a), tb = triangle(b);
  double best = 1e300;
  for (int k = 0; k < 3; ++k) {
    best = std::min(best, CGAL::to_double(CGAL::squared_distance(point(a, k), tb)));
    best = std::min(best, CGAL::to_double(CGAL::squared_distance(point(b, k), ta)));
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const K::Segment_3 sa(point(a, i), point(a, (i + 1) % 3)), sb(point(b, j), point(b, (j + 1) % 3));
      best = std::min(best, CGAL::to_double(CGAL::squared_distance(sa, sb)));
    }
  return best;
}

TEST(TrianglePairs, IntersectionAgreesWithCgalAwayFromTouching) {
  std::mt19937 rng(88);
  int compared = 0, intersecting = 0;
  for (int i = 0; i < 4000; ++i) {
    const Tri a = random_triangle(rng, 1.0f, 0.0f);
    const Tri b = random_triangle(rng, 1.0f, (i % 4) * 0.6f);
    const bool exact = CGAL::do_intersect(triangle(a), triangle(b));
    if (!stable(a, b, exact)) continue;
    ++compared;
    intersecting += exact;
    ASSERT_EQ(Col_Detect_Triangle_Triangle_Intersection(a.data(), b.data()), exact ? 1 : 0) << "pair " << i;
  }
  EXPECT_GT(compared, 3500);
  EXPECT_GT(intersecting, 300);
  EXPECT_LT(intersecting, compared - 300);
}

TEST(TrianglePairs, TouchingAndCoplanarPairsIntersect) {
  const Tri a = {0, 0, 0, 2, 0, 0, 0, 2, 0};
  const struct {
    const char* what;
    Tri b;
    int expected;
  } cases[] = {
      {"shared vertex only", {0, 0, 0, -1, -1, 1, -1, 1, -1}, 1},
      {"coplanar overlap", {0.5f, 0.5f, 0, 3, 0.5f, 0, 0.5f, 3, 0}, 1},
      {"coplanar, part of an edge shared", {0.5f, 0, 0, 1.5f, 0, 0, 1, -1, 0}, 1},
      {"coplanar apart", {3, 3, 0, 4, 3, 0, 3, 4, 0}, 0},
      {"grazing the plane within 1e-6", {0.5f, 0.5f, 1e-7f, 1, 0.5f, 1, 0.5f, 1, 1}, 1},
      {"above the plane", {0.5f, 0.5f, 1e-3f, 1, 0.5f, 1, 0.5f, 1, 1}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Col_Detect_Triangle_Triangle_Intersection(a.data(), c.b.data()), c.expected) << c.what;
}

TEST(TrianglePairs, DistancesAgreeWithCgal) {
  std::mt19937 rng(881);
  int compared = 0;
  for (int i = 0; i < 3000; ++i) {
    const Tri a = random_triangle(rng, 1.0f, 0.0f);
    const Tri b = random_triangle(rng, 1.0f, 1.5f + (i % 3) * 0.5f);
    if (CGAL::do_intersect(triangle(a), triangle(b))) continue;
    const double exact = exact_distance(a, b);
    LX_Col_Contact contact{};
    const float ours = Col_Distance_Squared_Triangle_Triangle(&contact, a.data(), b.data());
    ++compared;
    ASSERT_NEAR(ours, exact, 1e-4 * std::max(exact, 1e-3)) << "pair " << i << " kind " << contact.kind;
    EXPECT_EQ(contact.distance, ours);
  }
  EXPECT_GT(compared, 2000);
}

TEST(TrianglePairs, ParallelEdgesGiveTheDistanceOfTheirLines) {
  const float p0[3] = {0, 0, 0}, p1[3] = {4, 0, 0};
  const float q0[3] = {1, 3, 0}, q1[3] = {2, 3, 0};
  EXPECT_FLOAT_EQ(Col_Distance_Squared_Edge_Edge(p0, p1, q0, q1), 9.0f);
  EXPECT_FLOAT_EQ(Col_Distance_Squared_Edge_Edge(p0, p1, q1, q0), 9.0f);
  const float r0[3] = {6, 3, 0}, r1[3] = {7, 3, 0};  // beyond P1 on the same line
  EXPECT_FLOAT_EQ(Col_Distance_Squared_Edge_Edge(p0, p1, r0, r1), 13.0f);
}

TEST(TrianglePairs, ClosestFeatureKinds) {
  // Two triangles in parallel planes, turned so that no vertex lies over
  // the other's inside and all nine edge pairs are equally far (both
  // triangles degenerate to points on one line seen from the other).
  const Tri a = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Tri b = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  LX_Col_Contact c{};
  c.kind = -1;
  EXPECT_FLOAT_EQ(Col_Distance_Squared_Triangle_Triangle(&c, a.data(), b.data()), 1.0f);
  EXPECT_EQ(c.kind, 2);
  EXPECT_EQ((std::array<int, 4>{c.features[0], c.features[1], c.features[2], c.features[3]}),
            (std::array<int, 4>{0, 1, 0, 1}));

  // Vertex 2 of B hangs 0.5 over the inside of A.
  const Tri floor = {0, 0, 0, 4, 0, 0, 0, 4, 0};
  const Tri above = {5, 5, 3, 6, 5, 3, 1, 1, 0.5f};
  LX_Col_Contact v{};
  EXPECT_FLOAT_EQ(Col_Distance_Squared_Triangle_Triangle(&v, floor.data(), above.data()), 0.25f);
  EXPECT_EQ(v.kind, 1);
  EXPECT_EQ(v.features[2], 2);
}

}  // namespace
namespace {

Tri scaled(const Tri& t, float s) {
  Tri out;
  for (int i = 0; i < 9; ++i) out[i] = t[i] * s;
  return out;
}

// The same pairs, shrunk to the size of the triangles of a fine mesh (a
// unit sphere of a million has edges of about 0.006) or grown: touching,
// intersection and distance do not depend on the unit of length.
TEST(TrianglePairs, AnswersDoNotDependOnTheUnitOfLength) {
  for (const float s : {0.002f, 0.05f, 300.0f}) {
    std::mt19937 rng(89);
    int compared = 0;
    for (int i = 0; i < 500; ++i) {
      const Tri a = scaled(random_triangle(rng, 1.0f, 0.0f), s);
      const Tri b = scaled(random_triangle(rng, 1.0f, (i % 4) * 0.6f), s);
      const bool exact = CGAL::do_intersect(triangle(a), triangle(b));
      bool stable_here = true;
      for (int axis = 0; axis < 3 && stable_here; ++axis)
        for (float d : {-1e-4f * s, 1e-4f * s}) {
          const float o[3] = {axis == 0 ? d : 0, axis == 1 ? d : 0, axis == 2 ? d : 0};
          stable_here = stable_here && CGAL::do_intersect(triangle(a), triangle(b, o[0], o[1], o[2])) == exact;
        }
      if (!stable_here) continue;
      ++compared;
      ASSERT_EQ(Col_Detect_Triangle_Triangle_Intersection(a.data(), b.data()), exact ? 1 : 0)
          << "scale " << s << " pair " << i;
      if (exact) continue;
      LX_Col_Contact contact{};
      const double d2 = exact_distance(a, b);
      ASSERT_NEAR(Col_Distance_Squared_Triangle_Triangle(&contact, a.data(), b.data()), d2,
                  1e-4 * std::max(d2, 1e-3 * s * s))
          << "scale " << s << " pair " << i << " kind " << contact.kind;
    }
    EXPECT_GT(compared, 430) << s;
  }
  // Parallel triangles of edge 0.006 a little apart, face to face, and
  // crossing edges of that length 0.001 apart.
  const Tri lower = {0, 0, 0, 0.006f, 0, 0, 0, 0.006f, 0};
  const Tri upper = {0, 0, 0.005f, 0.006f, 0, 0.005f, 0, 0.006f, 0.005f};
  EXPECT_EQ(Col_Detect_Triangle_Triangle_Intersection(lower.data(), upper.data()), 0);
  LX_Col_Contact c{};
  EXPECT_NEAR(Col_Distance_Squared_Triangle_Triangle(&c, lower.data(), upper.data()), 0.005f * 0.005f, 1e-9f);
  const float p0[3] = {0, 0, 0}, p1[3] = {0.006f, 0, 0};
  const float q0[3] = {0.003f, -0.003f, 0.001f}, q1[3] = {0.003f, 0.003f, 0.001f};
  EXPECT_NEAR(Col_Distance_Squared_Edge_Edge(p0, p1, q0, q1), 1e-6f, 1e-9f);
}

}  // namespace
