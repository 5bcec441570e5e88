// The view-volume clipper (polygons with their attributes, bounding boxes,
// the mirror plane, a polygon far larger than the first buffers) and the
// projective texture maps.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <random>
#include <vector>

#include "tests/support/image_reference.h"
#include "tests/toolkit/render/render_test_support.h"
#include "toolkit/render/clipper.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/render/texture_mapping.h"
#include "toolkit/runtime/matrix.h"

namespace clipper_test {

using render_test::RenderTest;

// Eye space is the primitive space here; a 10 x 10 window at distance 10,
// hither 1, yon 1000.
class ClipTest : public RenderTest {
 protected:
  // All four matrices are the identity, so the tests can write eye-space positions directly. A
  // window 10 wide at distance 10 puts the side planes at x = -z/2 and z/2: 5 either side at depth
  // 10, 0.5 at the hither plane.
  void SetUp() override {
    RenderTest::SetUp();
    for (LdMatrix* m : {&curr_scene->prim_to_eye, &curr_scene->eye_to_prim, &curr_scene->world_to_eye,
                        &curr_scene->eye_to_world})
      make_identity(m);
    Lv_Render.world_space_data = 0;
    SetUpClipping(1, 10.0f, 10.0f, 10.0f, 1.0f, 1000.0f, 1);
  }
  // The mirror plane is held by the clipper, so a null point takes it off here, before a later
  // test can meet it.
  void TearDown() override {
    LX_Clip_Set_Mirror(nullptr, nullptr);
    Shutdown_Clipper();
    RenderTest::TearDown();
  }
  // The record borrows the vectors' storage: they must outlive it and not grow while it is in use.
  // Counts are narrowed to 16 bits, so a list may hold at most 32767 points.
  LX_Poly_Pipeline_Info record(std::vector<LdHVector>& points, std::vector<LdHVector>* normals = nullptr) {
    LX_Poly_Pipeline_Info r;
    init_poly_pipeline_info(&r, 0);
    r.vertices = points.data();
    r.num_vertices = static_cast<std::int16_t>(points.size());
    if (normals) r.normals = normals->data(), r.num_normals = static_cast<std::int16_t>(normals->size());
    return r;
  }
};

// The third vertex, at z = 0.5, is dropped, and the two edges that meet in it are cut at z = 1,
// near x = 0.29 and x = 0.18. Both cuts lie within the side planes' 0.5 there, so no other plane
// adds a vertex: 3 - 1 + 2 = 4.
TEST_F(ClipTest, AVertexBehindHitherMakesAQuadOnTheHitherPlane) {
  std::vector<LdHVector> p = {{0, 0, 5, 1}, {1, 0, 5, 1}, {0.2f, 0.1f, 0.5f, 1}};
  const std::vector<LdHVector> given = p;
  LX_Poly_Pipeline_Info r = record(p);
  std::int16_t n = 3;
  // `n` goes in as the given count and comes out as the clipped one. The result is read through
  // r.vertices, which after a cut no longer points at `p`.
  EXPECT_EQ(ClipPolygon(1, &r, &n, nullptr, nullptr, 0), 0);
  ASSERT_EQ(n, 4);
  int on_hither = 0;
  for (int i = 0; i < n; ++i) on_hither += std::fabs(r.vertices[i].z - 1.0f) < 1e-6f;
  EXPECT_EQ(on_hither, 2);
  // The caller's own array is left as it was.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i].z, given[i].z);
}

// A polygon wholly inside returns 1 and leaves the record pointing at the caller's array; one
// wholly behind the eye comes out with a count of 0.
TEST_F(ClipTest, PolygonsInsideOrBehindTheEye) {
  std::vector<LdHVector> inside = {{0, 0, 5, 1}, {1, 0, 5, 1}, {0, 1, 6, 1}};
  LX_Poly_Pipeline_Info r = record(inside);
  std::int16_t n = 3;
  EXPECT_EQ(ClipPolygon(1, &r, &n, nullptr, nullptr, 0), 1);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(r.vertices, inside.data());
  std::vector<LdHVector> behind = {{0, 0, -5, 1}, {1, 0, -5, 1}, {0, 1, -6, 1}};
  r = record(behind);
  n = 3;
  ClipPolygon(1, &r, &n, nullptr, nullptr, 0);
  EXPECT_EQ(n, 0);
}

// Both cut edges cross z = 1 half way, where the blend of (1,0,0) and (-1,0,0) is zero and has no
// direction. The cut takes the normal of the edge's second vertex in polygon order, whether that
// vertex is kept or not: -1 on the edge from 0 to 1, +1 on the edge from 1 to 2.
TEST_F(ClipTest, OppositeNormalsCutMidwayTakeTheSecondVertexs) {
  std::vector<LdHVector> p = {{0, 0, 2, 1}, {0, 0, 0, 1}, {0.5f, 0.1f, 2, 1}};
  std::vector<LdHVector> normals = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {1, 0, 0, 1}};
  LX_Poly_Pipeline_Info r = record(p, &normals);
  std::int16_t n = 3, nn = 3;
  ClipPolygon(0, &r, &n, &nn, nullptr, 0);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(nn, 4);
  EXPECT_FLOAT_EQ(r.vertices[1].z, 1.0f);
  EXPECT_FLOAT_EQ(r.normals[1].x, -1.0f);
  EXPECT_FLOAT_EQ(r.normals[2].x, 1.0f);
}

// A box is its least corner and then its greatest, four floats each. The result is 0 for a box
// wholly outside and 6 for one wholly inside; for a cut box any value from 1 to 5 passes.
TEST_F(ClipTest, BoxesOutsideInsideAndCut) {
  struct Case {
    float box[8];
    bool mirror;
    int expected;  // -1: cut (1 to 5)
  };
  const Case cases[] = {
      {{-1, -1, -5, 1, 1, 1, -3, 1}, false, 0},   // behind the eye
      {{-1, -1, 5, 1, 1, 1, 7, 1}, false, 6},     // wholly inside
      {{-9, -1, 5, 1, 1, 1, 7, 1}, false, -1},    // across the left plane
      {{-1, -1, 5, 1, 1, 1, 7, 1}, true, -1},     // inside, cut by the mirror
      {{-1, -1, 7, 1, 1, 1, 8, 1}, true, 6},      // beyond the mirror
      {{-1, -1, 2, 1, 1, 1, 3, 1}, true, 0},      // on the eye's side of it
      {{-1, -1, 900, 1, 1, 1, 1100, 1}, true, -1} // beyond the mirror, cut by yon
  };
  const float point[3] = {0, 0, 6}, normal[3] = {0, 0, 1};
  for (const Case& c : cases) {
    // Set anew for each case, since the plane stays in force until changed: a null point removes
    // the one an earlier case left.
    LX_Clip_Set_Mirror(c.mirror ? point : nullptr, normal);
    const int got = clip_bounding_box(c.box);
    if (c.expected >= 0) EXPECT_EQ(got, c.expected) << c.box[2];
    else EXPECT_TRUE(got >= 1 && got <= 5) << got << " " << c.box[2];
  }
}

// The edges leaving the vertex at z = 5 meet the mirror plane half way, at (0.5, 0, 6) and (0,
// 0.5, 6), so the triangle becomes a quad with nothing nearer than z = 6.
TEST_F(ClipTest, ThePolygonCutByTheMirrorIsCutThere) {
  const float point[3] = {0, 0, 6}, normal[3] = {0, 0, 1};
  LX_Clip_Set_Mirror(point, normal);
  std::vector<LdHVector> p = {{0, 0, 5, 1}, {1, 0, 7, 1}, {0, 1, 7, 1}};
  LX_Poly_Pipeline_Info r = record(p);
  std::int16_t n = 3;
  ClipPolygon(1, &r, &n, nullptr, nullptr, 0);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < n; ++i) EXPECT_GE(r.vertices[i].z, 6.0f - 1e-5f);
}

// 200 teeth reaching past the left plane at depth 10 (x = -5 there), each
// of 100 points: the buffers grow far beyond their first 256 vertices.
TEST_F(ClipTest, ACombOfTwentyThousandVerticesAcrossTheLeftPlane) {
  std::vector<LdHVector> comb;
  int kept = 0;
  for (int t = 0; t < 200; ++t) {
    // A tooth runs out from x = 0 to -8 along y0 and back along y1. The teeth join at x = 0 and y
    // stays between -4 and 3.98, inside the 5 of the other side planes, so the left plane alone
    // cuts.
    const float y0 = -4.0f + 0.04f * t, y1 = y0 + 0.02f;
    for (int i = 0; i < 50; ++i) comb.push_back({-8.0f * i / 49.0f, y0, 10, 1});
    for (int i = 49; i >= 0; --i) comb.push_back({-8.0f * i / 49.0f, y1, 10, 1});
  }
  // Points are 8/49 apart, so i = 0 to 30 are kept in a row and none falls on x = -5 itself. That
  // makes 31 * 2 * 200 = 12400 kept, and two crossings a tooth bring the result to 12800.
  for (const LdHVector& v : comb) kept += v.x >= -5.0f;
  ASSERT_EQ(comb.size(), 20000u);
  LX_Poly_Pipeline_Info r = record(comb);
  std::int16_t n = 20000;
  ClipPolygon(1, &r, &n, nullptr, nullptr, 0);
  EXPECT_EQ(n, kept + 2 * 200);
  EXPECT_GE(LX_Clipper_Capacity(), n);
  int on_plane = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_GE(r.vertices[i].x, -5.0f - 1e-4f);
    on_plane += std::fabs(r.vertices[i].x + 5.0f) < 1e-4f;
  }
  EXPECT_EQ(on_plane, 400);
}

TEST_F(RenderTest, TriangleTextureMapsAndTheirDegenerateCases) {
  Lv_Projection.projection = LX_PROJ_ORTHOGRAPHIC;
  const LdHVector p[3] = {{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 3, 0, 1}};
  const LdVector t[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  LdMatrix m;
  ASSERT_EQ(pmap_param(p, t, &m), LX_PMAP_AFFINE);
  // Points are row vectors: (u, v, 1) times the first three rows gives (2u, 3v, 0, 1). This map
  // keeps its weight in column 3, while the quadrilateral maps below keep theirs in column 2.
  const float rows[3][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m.m[i][j], rows[i][j]) << i << j;
  // The points run counterclockwise and these texture corners clockwise, so the map would mirror
  // the triangle; it is refused.
  const LdVector clockwise[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  EXPECT_EQ(pmap_param(p, clockwise, &m), LX_PMAP_NONE);
  // Two equal corners: no map, and the scene's matrices stay as they were.
  const LdHVector quad[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
  const LdVector tq[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // Marker values: a refused map that still wrote to either matrix would overwrite them.
  texture_to_ndc.m[1][2] = 7.0f, ndc_to_texture.m[2][1] = 9.0f;
  EXPECT_EQ(make_ndc2texture_matrix(quad, 4, tq, nullptr), LX_PMAP_NONE);
  EXPECT_EQ(texture_to_ndc.m[1][2], 7.0f);
  EXPECT_EQ(ndc_to_texture.m[2][1], 9.0f);
  Lv_Projection.projection = LX_PROJ_PERSPECTIVE;
  EXPECT_EQ(pmap_param(p, t, &m), LX_PMAP_PROJECTIVE);
}

TEST_F(RenderTest, QuadrilateralMapsCarryCornersToCorners) {
  const LdHVector square[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
  LdMatrix m;
  ASSERT_EQ(pmap_square_quad(square, &m), LX_PMAP_AFFINE);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m.m[i][j], i == j ? 1.0f : 0.0f);
  // Random convex quadrilaterals: (x, y, 1) of each corner of the first
  // times the map is the matching corner of the second, up to scale.
  std::mt19937 random(83);
  std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
  // Corners 2 apart move by at most 0.2 in x and y, so the quadrilateral stays convex and keeps
  // its corner order.
  const auto quad = [&](LdHVector* q) {
    for (int i = 0; i < 4; ++i) q[i] = {square[i].x * 2 + jitter(random), square[i].y * 2 + jitter(random), 0, 1};
  };
  for (int trial = 0; trial < 50; ++trial) {
    LdHVector a[4], b[4];
    quad(a), quad(b);
    const std::int16_t code = pmap_quad_quad(a, 4, b, &m);
    ASSERT_NE(code, LX_PMAP_NONE);
    for (int i = 0; i < 4; ++i) {
      double h[3];
      // The map is fixed only up to scale, so h[2] need not be 1 and must be divided out before
      // comparing.
      for (int j = 0; j < 3; ++j) h[j] = a[i].x * m.m[0][j] + a[i].y * m.m[1][j] + m.m[2][j];
      EXPECT_NEAR(h[0] / h[2], b[i].x, 1e-5) << trial;
      EXPECT_NEAR(h[1] / h[2], b[i].y, 1e-5) << trial;
    }
  }
}

// The same maps against numpy's solution of the eight equations.
TEST_F(RenderTest, QuadrilateralMapsMatchNumpysHomography) {
  std::mt19937 random(1983);
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
  const float corners[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  // Ten trials, numpy's answers to all of them from one run.
  constexpr int kTrials = 10;
  LdMatrix maps[kTrials];
  std::string arguments;
  for (LdMatrix& m : maps) {
    LdHVector a[4], b[4];
    for (LdHVector* q : {a, b})
      for (int i = 0; i < 4; ++i) {
        q[i] = {corners[i][0] + jitter(random), corners[i][1] + jitter(random), 0, 1};
        char text[64];
        // Nine significant digits carry a float through text unchanged, so both sides solve for
        // the same corners.
        std::snprintf(text, sizeof text, " %.9g %.9g", q[i].x, q[i].y);
        arguments += text;
      }
    ASSERT_NE(pmap_quad_quad(a, 4, b, &m), LX_PMAP_NONE);
  }
  // Errors go into the same stream, so a script that fails leaves text that does not parse as a
  // number and the assertion below stops the test.
  const auto bytes = image_reference::command_output(std::string("/usr/bin/python3 ") + VX_FIXTURES_DIR +
                                                     "/render/homography_reference.py" + arguments + " 2>&1");
  std::istringstream reference(std::string(bytes.begin(), bytes.end()));
  for (int trial = 0; trial < kTrials; ++trial) {
    const LdMatrix& m = maps[trial];
    double h[9];
    for (double& v : h) ASSERT_TRUE(reference >> v) << "the numpy reference did not run (python3-numpy)";
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j] / m.m[2][2], h[i * 3 + j], 1e-5) << trial << i << j;
  }
}

}  // namespace clipper_test
