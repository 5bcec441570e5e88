// The toolkit's own triangulator: fan, splitting and sweep methods, the
// choice of plane and orientation, refusals, and new points on crossing
// edges. Areas are checked against the polygon's own area.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "toolkit/geometry/triangulate.h"

namespace {

struct P3 {
  float x, y, z;
};

// Gathers what both callbacks deliver. Each call appends one entry to both lists and raises one of
// the two counters, so simple plus complex equals the number of triangles, and the counters tell
// which callback the triangulator chose.
struct Result {
  std::vector<std::vector<P3>> triangles;
  std::vector<std::vector<int>> ids;  // input vertex numbers (-1: new point)
  int simple = 0, complex = 0;
  float worst_weight_error = 0;
};

// Vertex user data: the vertex's number and position.
struct Vert {
  int id;
  P3 p;
};

// Receives triangles made of input vertices only. The three pointers are the ones given to the
// triangulator with each vertex, so they can be cast back to Vert.
void on_triangle(void* client, void* a, void* b, void* c) {
  auto* r = static_cast<Result*>(client);
  ++r->simple;
  std::vector<P3> t;
  std::vector<int> ids;
  for (void* v : {a, b, c}) {
    t.push_back(static_cast<Vert*>(v)->p);
    ids.push_back(static_cast<Vert*>(v)->id);
  }
  r->triangles.push_back(t);
  r->ids.push_back(ids);
}

// Receives triangles whose corners may be new points. The position comes from the corner record
// itself, and the vertex number is read from the user data only when the corner is an input
// vertex.
void on_corners(void* client, const LX_DoreTriang_Corner* a, const LX_DoreTriang_Corner* b,
                const LX_DoreTriang_Corner* c) {
  auto* r = static_cast<Result*>(client);
  ++r->complex;
  std::vector<P3> t;
  std::vector<int> ids;
  for (const LX_DoreTriang_Corner* k : {a, b, c}) {
    t.push_back({k->position[0], k->position[1], k->position[2]});
    ids.push_back(k->new_point ? -1 : static_cast<Vert*>(k->first)->id);
    // Keeps the largest distance of the two weights' sum from 1; it stays 0 when no new point was
    // made.
    if (k->new_point) r->worst_weight_error = std::fmax(r->worst_weight_error, std::fabs(k->w1 + k->w2 - 1.0f));
  }
  r->triangles.push_back(t);
  r->ids.push_back(ids);
}

// Runs the triangulator over contours; returns its status.
int run(const std::vector<std::vector<P3>>& contours, int method, Result* r, std::vector<Vert>* store) {
  store->clear();
  std::size_t total = 0;
  for (const auto& c : contours) total += c.size();
  // The triangulator is given pointers into this vector and hands them back in the callbacks.
  // Without room reserved for all vertices, a later push_back could move the elements and leave
  // the earlier pointers dangling.
  store->reserve(total);
  // The calls have a fixed order: initialize, open the polygon, open, fill and close each contour,
  // close the polygon, then triangulate.
  LX_DoreTriang_initialize();
  LX_DoreTriang_create_polygon();
  int id = 0;
  for (const auto& c : contours) {
    LX_DoreTriang_create_contour();
    for (const P3& p : c) {
      // Numbers run on across contours, so the first vertex of a hole behind a square is number 4.
      store->push_back({id++, p});
      LX_DoreTriang_create_contour_vertex(&store->back(), p.x, p.y, p.z);
    }
    LX_DoreTriang_close_contour();
  }
  LX_DoreTriang_close_polygon();
  return LX_DoreTriang_triangulate_polygon(method, on_triangle, on_corners, r);
}

// Area of a triangle, and its signed area in the xy plane.
double area3(const std::vector<P3>& t) {
  // Half the length of the cross product of two edges, which works for a triangle in any plane but
  // loses its orientation.
  const double ux = t[1].x - t[0].x, uy = t[1].y - t[0].y, uz = t[1].z - t[0].z;
  const double vx = t[2].x - t[0].x, vy = t[2].y - t[0].y, vz = t[2].z - t[0].z;
  const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
  return 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
}
double signed_xy(const std::vector<P3>& t) {
  // Positive for a counter-clockwise triangle seen from +z, and blind to z.
  return 0.5 * ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y));
}
// Adds unsigned areas, so an overlap raises the sum above the polygon's area and a gap lowers it;
// comparing with the known area is how most tests check coverage.
double total_area(const Result& r) {
  double a = 0;
  for (const auto& t : r.triangles) a += area3(t);
  return a;
}

const std::vector<P3> kSquare4 = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
// Runs clockwise, against the outer square, and covers 2 x 2 = 4.
const std::vector<P3> kHole = {{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};

TEST(Triangulator, ConvexQuadrilateralSplitsIntoTwoTrianglesOfInputVertices) {
  Result r;
  std::vector<Vert> store;
  ASSERT_EQ(run({kSquare4}, LX_TRIANG_SPLIT, &r, &store), 0);
  EXPECT_EQ(r.simple, 2);
  EXPECT_EQ(r.complex, 0);
  EXPECT_NEAR(total_area(r), 16.0, 1e-5);
}

TEST(Triangulator, FanGivesCornersZeroJAndJPlusOne) {
  Result r;
  std::vector<Vert> store;
  const std::vector<P3> pentagon = {{0, 0, 0}, {2, 0, 0}, {3, 2, 0}, {1, 3, 0}, {-1, 2, 0}};
  ASSERT_EQ(run({pentagon}, LX_TRIANG_FAN, &r, &store), 0);
  // Fatal, because the next lines index the list.
  ASSERT_EQ(r.ids.size(), 3u);
  EXPECT_EQ(r.ids[0], (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(r.ids[1], (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(r.ids[2], (std::vector<int>{0, 3, 4}));
}

TEST(Triangulator, SquareWithHoleGoesThroughTheSweepAndCoversExactlyTheRing) {
  for (int method : {LX_TRIANG_FAN, LX_TRIANG_SPLIT, LX_TRIANG_SWEEP}) {
    Result r;
    std::vector<Vert> store;
    ASSERT_EQ(run({kSquare4, kHole}, method, &r, &store), 0);
    // Whichever method is asked for, a second contour must lead to the corner callback alone.
    EXPECT_EQ(r.simple, 0);
    EXPECT_GT(r.complex, 0);
    EXPECT_NEAR(total_area(r), 12.0, 1e-4) << "method " << method;
    // One orientation for all: that of the outer contour (counter-clockwise).
    for (const auto& t : r.triangles) {
      // The area sum ignores orientation, so it needs this check of its own.
      EXPECT_GT(signed_xy(t), 0.0);
      const double cx = (t[0].x + t[1].x + t[2].x) / 3, cy = (t[0].y + t[1].y + t[2].y) / 3;
      EXPECT_FALSE(cx > 1 && cx < 3 && cy > 1 && cy < 3) << "a triangle lies in the hole";
    }
  }
}

TEST(Triangulator, ConcavePolygonsKeepTheirAreaByBothMethods) {
  // An L shape, a comb with several notches, and a clockwise arrow.
  const std::vector<std::vector<P3>> shapes = {
      {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}},
      {{0, 0, 0}, {7, 0, 0}, {7, 3, 0}, {6, 3, 0}, {6, 1, 0}, {5, 1, 0}, {5, 3, 0}, {4, 3, 0},
       {4, 1, 0}, {3, 1, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}},
      {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {1, 1, 0}},
  };
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    double expected = 0;  // shoelace
    const auto& c = shapes[s];
    for (std::size_t i = 0; i < c.size(); ++i) {
      const P3& a = c[i];
      // The remainder joins the last vertex back to the first, closing the outline.
      const P3& b = c[(i + 1) % c.size()];
      expected += a.x * b.y - b.x * a.y;
    }
    // The sign depends on the direction: the clockwise arrow sums to -2, giving area 1, and the L
    // shape to 10, giving area 5.
    expected = std::fabs(expected) / 2;
    for (int method : {LX_TRIANG_SPLIT, LX_TRIANG_SWEEP}) {
      Result r;
      std::vector<Vert> store;
      ASSERT_EQ(run({c}, method, &r, &store), 0);
      EXPECT_NEAR(total_area(r), expected, 1e-4) << "shape " << s << " method " << method;
      if (method == LX_TRIANG_SPLIT) {
        // Cutting along diagonals alone always gives n - 2 triangles, for example 4 for the L
        // shape of 6 corners. The sweep's count is left open.
        EXPECT_EQ(r.triangles.size(), c.size() - 2);
      }
    }
  }
}

TEST(Triangulator, PolygonInTheYzPlaneIsTriangulatedThere) {
  Result r;
  std::vector<Vert> store;
  // All points have x = 5, so seen in the xy plane this 2 x 2 square would collapse to a line;
  // another plane has to be chosen.
  const std::vector<P3> wall = {{5, 0, 0}, {5, 2, 0}, {5, 2, 2}, {5, 0, 2}};
  ASSERT_EQ(run({wall}, LX_TRIANG_SPLIT, &r, &store), 0);
  EXPECT_NEAR(total_area(r), 4.0, 1e-5);
}

TEST(Triangulator, CollinearPolygonIsRefused) {
  Result r;
  std::vector<Vert> store;
  // Points on one line span no plane, so the status is 1 and no callback runs.
  EXPECT_EQ(run({{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}}, LX_TRIANG_SPLIT, &r, &store), 1);
  EXPECT_TRUE(r.triangles.empty());
  EXPECT_EQ(run({}, LX_TRIANG_SPLIT, &r, &store), 1);
}

TEST(Triangulator, CrossingContoursMakeNewPointsWithWeightsSummingToOne) {
  // Two overlapping squares: their edges cross at four points.
  const std::vector<P3> a = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  // The squares overlap between (2, 2) and (4, 4). The right side of the first meets the bottom of
  // the second at (4, 2), for example, which is no input vertex.
  const std::vector<P3> b = {{2, 2, 0}, {6, 2, 0}, {6, 6, 0}, {2, 6, 0}};
  Result r;
  std::vector<Vert> store;
  ASSERT_EQ(run({a, b}, LX_TRIANG_SWEEP, &r, &store), 0);
  int new_points = 0;
  for (const auto& ids : r.ids)
    for (int id : ids) new_points += id < 0;
  EXPECT_GT(new_points, 0);
  EXPECT_LT(r.worst_weight_error, 1e-5f);
  // Odd winding: the union minus the overlap.
  EXPECT_NEAR(total_area(r), 16 + 16 - 2 * 4, 1e-3);
}

TEST(Triangulator, LargePolygonsGrowTheArrays) {
  // A 200-gon (a star, concave) and ten hole contours.
  std::vector<P3> star;
  for (int i = 0; i < 200; ++i) {
    // Radii 10 and 5 alternate, so every second vertex is a notch.
    const double a = 2 * M_PI * i / 200, radius = i % 2 ? 5.0 : 10.0;
    star.push_back({static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)), 0});
  }
  Result r;
  std::vector<Vert> store;
  ASSERT_EQ(run({star}, LX_TRIANG_SPLIT, &r, &store), 0);
  EXPECT_EQ(r.triangles.size(), 198u);
  std::vector<std::vector<P3>> ring = {{{0, 0, 0}, {40, 0, 0}, {40, 4, 0}, {0, 4, 0}}};
  for (int k = 0; k < 10; ++k) {
    // The holes are 2 wide and start 4 apart, the last from 37 to 39, so they neither touch each
    // other nor leave the 40 x 4 strip.
    const float x = 1 + 4.0f * k;
    ring.push_back({{x, 1, 0}, {x, 3, 0}, {x + 2, 3, 0}, {x + 2, 1, 0}});
  }
  Result h;
  ASSERT_EQ(run(ring, LX_TRIANG_SPLIT, &h, &store), 0);
  EXPECT_NEAR(total_area(h), 160.0 - 10 * 4.0, 1e-3);
}

}  // namespace
