// Polygon geometry: Newell normals, areas, convexity, and ray tests
// against polygons and boxes.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/vecmath.h"

namespace {

// Small polygons and boxes with results known by hand check the normal, area, convexity and ray
// routines. Points go in either plain or, through hpoints, with a w of 1, and the normal test runs
// both forms on the same points. Expected values fix the conventions callers depend on: the
// winding decides which way a normal points, a polygon without area reports 0 but still yields a
// usable normal, and the ray tests write the distance through the pointer they are given. The
// tests share no state.
std::vector<LdHVector> hpoints(std::initializer_list<LdVector> points) {
  std::vector<LdHVector> out;
  for (const auto& p : points) out.push_back({p.x, p.y, p.z, 1.0f});
  return out;
}

TEST(Newell, NormalsOfPolygons) {
  // The winding gives the sign. For (0,0,5), (0,0,6), (0,1,6) the edges are (0,0,1) and (0,1,0),
  // and their cross product is (-1,0,0). The second square is the first walked backwards, so its
  // normal flips.
  struct {
    std::vector<LdHVector> points;
    float normal[3];
    // 1 when a normal was found; 0 for coincident or collinear points, where the normal is set to
    // (0, 0, 1) rather than left unwritten.
    int result;
  } cases[] = {
      {hpoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), {0, 0, 1}, 1},
      {hpoints({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}), {0, 0, -1}, 1},
      {hpoints({{0, 0, 5}, {0, 0, 6}, {0, 1, 6}}), {-1, 0, 0}, 1},
      // Too small for the first pass: the scaled sums still find it.
      {hpoints({{0, 0, 0}, {0.001f, 0, 0}, {0.001f, 0.001f, 0}}), {0, 0, 1}, 1},
      {hpoints({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}), {0, 0, 1}, 0},
      {hpoints({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}), {0, 0, 1}, 0},  // collinear
  };
  for (const auto& c : cases) {
    float n[3];
    // The count is narrowed to 16 bits for this call, so a polygon in the table must stay within
    // 32767 points.
    EXPECT_EQ(makenormal(c.points.data(), static_cast<std::int16_t>(c.points.size()), n), c.result);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.normal[i], 1e-6f);

    // The same points without w must give the same normal and result through the plain entry
    // point.
    std::vector<LdVector> plain;
    for (const auto& p : c.points) plain.push_back({p.x, p.y, p.z});
    LdVector pn;
    EXPECT_EQ(Lx_Compute_Normal(plain.data(), static_cast<int>(plain.size()), &pn), c.result);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pn[i], c.normal[i], 1e-6f);
  }
}

TEST(Newell, ZeroCountIsDegenerate) {
  float n[3];
  // With a count of 0 the null pointer is not read, and the fallback normal is still written.
  EXPECT_EQ(makenormal(nullptr, 0, n), 0);
  EXPECT_EQ(n[2], 1.0f);
}

TEST(Area, FanAndShoelace) {
  const LdVector square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  EXPECT_FLOAT_EQ(Lx_Compute_Polygon_Area(square, 4), 1.0f);
  // Two points make no polygon, and the answer is -1, which no real area can be; compute_poly_area
  // below answers 0 for no points. A caller summing areas has to tell the two apart.
  EXPECT_FLOAT_EQ(Lx_Compute_Polygon_Area(square, 2), -1.0f);
  const auto h = hpoints({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}});
  EXPECT_FLOAT_EQ(compute_poly_area(h.data(), 4), 6.0f);
  EXPECT_FLOAT_EQ(compute_poly_area(h.data(), 0), 0.0f);
  // Indices count from 1 after the offset.
  const std::int32_t indices[4] = {3, 4, 5, 6};
  // With offset 0, index 3 means pool[2], so indices 3 to 6 pick the unit square behind the two
  // filler points.
  const LdVector pool[6] = {{9, 9, 9}, {9, 9, 9}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  EXPECT_FLOAT_EQ(compute_indexed_poly_area(indices, pool, 4, 0), 1.0f);
  // An L shape: the shoelace area is exact where the fan is not.
  const auto l = hpoints({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
  // The L is a 2 by 1 bar plus a unit square. The cross terms along its edges are 0, 2, 1, 1, 2
  // and 0; half their sum of 6 is 3.
  EXPECT_FLOAT_EQ(compute_2d_concave_poly_area(l.data(), 6), 3.0f);
  // Triangles below the area threshold are skipped.
  const LdVector tiny[3] = {{0, 0, 0}, {0.001f, 0, 0}, {0, 0.001f, 0}};
  // The true area is 5e-7, yet the result is exactly 0. A triangle of the same size still gets a
  // normal in the Newell test, so zero area here does not mean that there is no normal.
  EXPECT_EQ(Lx_Compute_Polygon_Area(tiny, 3), 0.0f);
}

TEST(Concavity, ConvexBothSensesAndConcave) {
  const auto ccw = hpoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  const auto cw = hpoints({{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
  const auto l = hpoints({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}});
  // Without a normal, -1 means convex and counter-clockwise seen from +z, 1 convex and clockwise,
  // and 0 concave. The L turns left at its other corners but right at (1, 1), and that mix of
  // signs makes it concave.
  EXPECT_EQ(LX_Check_For_Polygon_Concavity(ccw.data(), 4, nullptr), -1);
  EXPECT_EQ(LX_Check_For_Polygon_Concavity(cw.data(), 4, nullptr), 1);
  EXPECT_EQ(LX_Check_For_Polygon_Concavity(l.data(), 6, nullptr), 0);
  // The same L in the yz plane, with the normal given.
  const auto lyz = hpoints({{5, 0, 0}, {5, 2, 0}, {5, 2, 1}, {5, 1, 1}, {5, 1, 2}, {5, 0, 2}});
  // Each x is 5, so seen along z this L collapses to a line; the normal tells that its shape lies
  // in y and z.
  const float nx[3] = {1, 0, 0};
  EXPECT_EQ(LX_Check_For_Polygon_Concavity(lyz.data(), 6, nx), 0);
}

TEST(PolygonRay, HitsMissesAndDistanceBound) {
  const LdVector square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const float n[3] = {0, 0, 1};
  const float down[3] = {0, 0, -1};
  struct {
    float origin[3];
    // Goes in as the starting distance, and a hit farther away does not count. From z = 3 the
    // plane is 3 away: a bound of 10 admits it, a bound of 2 does not.
    float bound;
    int result;
  } cases[] = {
      {{0.25f, 0.75f, 3}, 10, 1},
      {{0.5f, 0.5f, 3}, 10, 1},   // on the fan diagonal
      {{0.0f, 0.0f, 3}, 10, 1},   // on the corner P0
      {{1.5f, 0.5f, 3}, 10, 0},
      {{0.25f, 0.25f, 3}, 2, 0},  // beyond the distance bound
      {{0.25f, 0.25f, -1}, 10, 0},  // behind the ray
  };
  for (const auto& c : cases) {
    float distance = c.bound, hit[3] = {};
    EXPECT_EQ(LX_ComputePolygonIntersection(square, 4, n, c.origin, down, &distance, hit), c.result)
        << c.origin[0] << " " << c.origin[1];
    if (c.result) {
      EXPECT_FLOAT_EQ(distance, 3.0f);
      EXPECT_FLOAT_EQ(hit[0], c.origin[0]);
      EXPECT_FLOAT_EQ(hit[2], 0.0f);
    } else {
      // A miss leaves the distance as it was, so one variable can carry the nearest hit from
      // polygon to polygon.
      EXPECT_EQ(distance, c.bound);
    }
  }
  // Parallel to the square: the direction has no part along the normal, so the ray stays at z =
  // 0.5 and never meets the plane.
  const float along[3] = {1, 0, 0};
  float distance = 100, hit[3];
  const float origin[3] = {-1, 0.5f, 0.5f};
  EXPECT_EQ(LX_ComputePolygonIntersection(square, 4, n, origin, along, &distance, hit), 0);
}

TEST(PolygonRay, ConcaveByParity) {
  // An L shape fanned from (1, 2): fan triangles reach into the notch, where
  // points are covered twice and must miss; the arms are covered once.
  const LdVector l[6] = {{1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
  const float n[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  // (1.3, 1.3) lies in the fan triangles (1,2),(0,0),(2,0) and (1,2),(2,1),(1,1): covered twice,
  // an even count, so a miss. (1.5, 0.5) lies in the first of them only, so it is a hit.
  const struct {
    float x, y;
    int result;
  } cases[] = {{1.3f, 1.3f, 0}, {1.8f, 1.1f, 0}, {1.5f, 0.5f, 1}, {0.5f, 1.5f, 1}, {0.3f, 0.2f, 1}};
  for (const auto& c : cases) {
    const float origin[3] = {c.x, c.y, 1};
    float distance = 5, hit[3];
    EXPECT_EQ(LX_ComputePolygonIntersection(l, 6, n, origin, down, &distance, hit), c.result)
        << c.x << " " << c.y;
  }
}

TEST(BoxRay, CandidatePlaneAndFaceTests) {
  const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
  const float up[3] = {0, 0, 1};
  {
    const float origin[3] = {0, 0, -5};
    float hit[3], distance = 100;
    // Going up from z = -5, the ray enters through the face at z = -1, which is 4 away.
    EXPECT_EQ(LX_BoundingBoxHitTest(lo, hi, origin, up, hit, &distance), 1);
    EXPECT_FLOAT_EQ(hit[2], -1.0f);
    EXPECT_FLOAT_EQ(distance, 4.0f);
  }
  {
    const float origin[3] = {0, 0, 0};
    // An origin inside the box returns 0 but still overwrites both outputs, with the origin as hit
    // point and 0 as distance. The 9s and the 100 are there to make those writes visible.
    float hit[3] = {9, 9, 9}, distance = 100;
    EXPECT_EQ(LX_BoundingBoxHitTest(lo, hi, origin, up, hit, &distance), 0);
    EXPECT_EQ(hit[0], 0.0f);
    EXPECT_EQ(hit[2], 0.0f);
    EXPECT_EQ(distance, 0.0f);
  }
  {
    // An origin on the centre of the top face, leaving through it.
    const float origin[3] = {0, 0, 1};
    float hit[3], distance = 100;
    // On a face the distance is 0 as well, but the result is 1; only the return value tells this
    // case from an origin inside.
    EXPECT_EQ(LX_BoundingBoxHitTest(lo, hi, origin, up, hit, &distance), 1);
    EXPECT_EQ(distance, 0.0f);
  }
  {
    const float origin[3] = {3, 0, -5};  // passes beside the box
    float hit[3], distance = 100;
    EXPECT_EQ(LX_BoundingBoxHitTest(lo, hi, origin, up, hit, &distance), 0);
  }
  {
    const float origin[3] = {0, 0, -5}, away[3] = {0, 0, -1};
    float hit[3], distance = 100;
    // The box lies behind the origin: along this direction its nearest face would be at distance
    // -4.
    EXPECT_EQ(LX_BoundingBoxHitTest(lo, hi, origin, away, hit, &distance), 0);
  }
}

TEST(BoxRay, NaNNeverHits) {
  // Comparisons such as < and > are false for NaN, so a test that only rejects values found
  // outside the box would let NaN through as a hit.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
  const float origin[3] = {0, 0, -5};
  const float nan_dir[3] = {nan, nan, nan};
  // The z part alone would reach the face at z = -1, so the NaN in x has to be what turns this
  // into a miss.
  const float dir_nan_x[3] = {nan, 0, 1};
  float hit[3], distance = 100;
  EXPECT_EQ(LX_BoundingBoxHitTest(lo, hi, origin, nan_dir, hit, &distance), 0);
  // Set again before each call, since a call that returns 0 may still have written the distance.
  distance = 100;
  EXPECT_EQ(LX_BoundingBoxHitTest(lo, hi, origin, dir_nan_x, hit, &distance), 0);
  const float nan_origin[3] = {nan, nan, nan}, up[3] = {0, 0, 1};
  distance = 100;
  EXPECT_EQ(LX_BoundingBoxHitTest(lo, hi, nan_origin, up, hit, &distance), 0);
}

}  // namespace
