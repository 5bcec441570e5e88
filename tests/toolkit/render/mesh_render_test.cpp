// Meshes drawn and hit: a hole contour carries its outer contour's normal,
// an empty surface entry draws with the surface of the polygon before and
// the marker with the surface in force, a too-short contour goes out open;
// the ray test sees through holes to the polygon behind, and the window
// test counts and changes selection bytes by mode.
#include <gtest/gtest.h>

#include <vector>

#include "render_test_support.h"
#include "toolkit/render/clipper.h"
#include "toolkit/render/mesh_hit_tests.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/surface_record.h"

namespace mesh_render_cases {

using render_test::delivered;
using render_test::RenderTest;

struct Seen {
  Surface_Type* surface;
  std::int16_t closed, vertices;
  float normal[3];
  bool has_normal;
};
std::vector<Seen>& seen() {
  static std::vector<Seen> s;
  return s;
}
void see(LX_SendPolyData_Info* info) {
  const LX_Poly_Pipeline_Info* p = info->polygon;
  Seen s{curr_scene->curr_surface, p->closed, p->num_vertices, {0, 0, 0}, p->facet_normal != nullptr};
  if (p->facet_normal) std::copy(p->facet_normal, p->facet_normal + 3, s.normal);
  seen().push_back(s);
}

// A mesh of its vertices, polygon sizes and entries as a new object.
LX_IndexedPolygons_Struct* make_mesh(const char* name, const std::vector<LdVector>& v, const std::vector<std::int16_t>& sizes,
                                     const std::vector<std::int32_t>& entries, bool surfaces = false) {
  LX_IndexedPolygons_Struct* m = render_test::mesh_object(name, static_cast<std::int32_t>(sizes.size()),
                                                          static_cast<std::int32_t>(entries.size()),
                                                          static_cast<std::int32_t>(v.size()), 0, 0, 0, surfaces);
  std::copy(v.begin(), v.end(), m->vertices.values);
  std::copy(sizes.begin(), sizes.end(), m->vertices_per_polygon);
  std::copy(entries.begin(), entries.end(), m->vertices.indices);
  update_indexedpolygon_poly_flags(m);
  return m;
}

class MeshRender : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    seen().clear();
    delivered().clear();
  }
  void TearDown() override {
    ClipSinglePolygonVertices = saved_clipper_;
    RenderTest::TearDown();
  }
  LX_Single_Polygon_Clipper saved_clipper_ = ClipSinglePolygonVertices;
};

// Clockwise square with a square hole: the hole takes the outer's normal.
TEST_F(MeshRender, AHoleCarriesTheNormalOfItsOuterContour) {
  make_mesh("ring", {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}, {1, 1, 0}, {3, 1, 0}, {3, 3, 0}}, {8},
            {1, 2, 3, 4, LX_IP_HOLE, 5, 6, 7});
  ASSERT_EQ(Do_SendPolygonData(render_test::first_primitive("ring"), see, nullptr, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_EQ(seen().size(), 2u);
  EXPECT_FALSE(seen()[0].has_normal);
  ASSERT_TRUE(seen()[1].has_normal);
  EXPECT_FLOAT_EQ(seen()[1].normal[2], -1.0f);
}

TEST_F(MeshRender, EmptyEntriesDrawWithThePolygonBeforeAndTheMarkerWithTheSurfaceInForce) {
  Lx_Surface("red", Lt_CMDEND);
  Surface_Type* red = lookup_surface("red");
  Surface_Type* marker = lookup_surface(LX_INHERITED_SURFACE_MARKER);
  LX_IndexedPolygons_Struct* m = make_mesh("tris", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3, 3, 3},
                                           {1, 2, 3, 1, 2, 3, 1, 2, 3}, true);
  m->surfaces[0] = red;
  m->surfaces[2] = marker;
  LX_Surface_Ref(red);
  LX_Surface_Ref(marker);
  Surface_Type* in_force = LX_Default_Surface();
  curr_scene->curr_surface = in_force;
  ASSERT_EQ(Do_SendPolygonData(render_test::first_primitive("tris"), see, nullptr, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_EQ(seen().size(), 3u);
  EXPECT_EQ(seen()[0].surface, red);
  EXPECT_EQ(seen()[1].surface, red);
  EXPECT_EQ(seen()[2].surface, in_force);
}

TEST_F(MeshRender, AContourTooShortToCloseGoesOutOpen) {
  // Broken hole rules: a hole of two vertices.
  LX_IndexedPolygons_Struct* m = render_test::mesh_object("short", 1, 7, 6);
  const LdVector v[6] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {2, 2, 0}};
  std::copy(v, v + 6, m->vertices.values);
  const std::int32_t e[7] = {1, 2, 3, 4, LX_IP_HOLE, 5, 6};
  std::copy(e, e + 7, m->vertices.indices);
  m->vertices_per_polygon[0] = 7;
  ASSERT_EQ(Do_SendPolygonData(render_test::first_primitive("short"), see, nullptr, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_EQ(seen().size(), 2u);
  EXPECT_EQ(seen()[0].closed, 1);
  EXPECT_EQ(seen()[1].vertices, 2);
  EXPECT_EQ(seen()[1].closed, 0);
}

// A near square with a hole in its middle over a far solid square.
TEST_F(MeshRender, ARayThroughAHoleFindsThePolygonBehind) {
  make_mesh("stack",
            {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0},
             {0, 0, -2}, {4, 0, -2}, {4, 4, -2}, {0, 4, -2}},
            {9, 4}, {1, 2, 3, 4, LX_IP_HOLE, 5, 6, 7, 8, 9, 10, 11, 12});
  LX_Prim_Node* prim = render_test::first_primitive("stack");
  const float down[3] = {0, 0, -1};
  struct Case {
    float x, y;
    int polygon;
    float distance;
  };
  for (const Case& c : {Case{2, 2, 2, 7}, Case{0.5f, 0.5f, 1, 5}, Case{9, 9, 0, 0}}) {
    const float origin[3] = {c.x, c.y, 5};
    float hit[3] = {-1, -1, -1}, distance = -1;
    EXPECT_EQ(LX_IndexedPolyRayHitTest(prim, origin, down, hit, &distance), c.polygon) << c.x;
    if (c.polygon == 0) continue;
    EXPECT_FLOAT_EQ(distance, c.distance);
    EXPECT_FLOAT_EQ(hit[0], c.x);
    EXPECT_FLOAT_EQ(hit[2], 5 - c.distance);
  }
}

// A window over x in [-1, 1]: polygons wholly in it, partly in it, outside.
int window_clipper(LdHVector* points, int count, int* whole) {
  int inside = 0;
  for (int i = 0; i < count; ++i) inside += points[i].x >= -1 && points[i].x <= 1;
  *whole = inside == count;
  return inside;
}

TEST_F(MeshRender, TheWindowTestCountsAndChangesSelectionsByMode) {
  LX_IndexedPolygons_Struct* m =
      make_mesh("row",
                {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0, 0}, {1.5f, 0, 0}, {1.5f, 1, 0}, {0.5f, 1, 0},
                 {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}},
                {4, 4, 4}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  LX_Prim_Node* prim = render_test::first_primitive("row");
  make_identity(&curr_scene->prim_to_eye);
  Lv_Render.world_space_data = 0;
  ClipSinglePolygonVertices = window_clipper;
  EXPECT_EQ(LX_IndexedPolyRectHitTest(prim, 1, Lt_SELECT, 0), 1);
  EXPECT_EQ(LX_IndexedPolyRectHitTest(prim, 0, Lt_SELECT, 0), 2);
  EXPECT_EQ(m->selection, nullptr) << "counting changes nothing";
  EXPECT_EQ(LX_IndexedPolyRectHitTest(prim, 0, Lt_TOGGLE, 1), 2);
  ASSERT_NE(m->selection, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(m->selection, m->selection + 3), (std::vector<unsigned char>{1, 1, 0}));
  EXPECT_EQ(LX_IndexedPolyRectHitTest(prim, 1, Lt_TOGGLE, 1), 1);
  EXPECT_EQ(std::vector<unsigned char>(m->selection, m->selection + 3), (std::vector<unsigned char>{0, 1, 0}));
  EXPECT_EQ(LX_IndexedPolyRectHitTest(prim, 0, Lt_SELECT, 1), 1);
  EXPECT_EQ(LX_IndexedPolyRectHitTest(prim, 0, Lt_UNSELECT, 1), 2);
  EXPECT_EQ(std::vector<unsigned char>(m->selection, m->selection + 3), (std::vector<unsigned char>{0, 0, 0}));
}

TEST_F(MeshRender, TheViewVolumeClipperNarrowsTheWindowTest) {
  // An orthographic box x, y in [-1, 1] beyond depth 0.1: the first
  // triangle lies in it, the second wholly right of it.
  make_mesh("two", {{0, 0, 5}, {0.5f, 0, 5}, {0, 0.5f, 5}, {5, 0, 5}, {6, 0, 5}, {5, 1, 5}}, {3, 3},
            {1, 2, 3, 4, 5, 6});
  make_identity(&curr_scene->prim_to_eye);
  Lv_Render.world_space_data = 0;
  SetUpClipping(0, 10.0f, 2.0f, 2.0f, 0.1f, 100.0f, 1);
  EXPECT_EQ(LX_IndexedPolyRectHitTest(render_test::first_primitive("two"), 0, Lt_SELECT, 0), 1);
  Shutdown_Clipper();
  EXPECT_EQ(render_test::problems(), "");
}

}  // namespace mesh_render_cases
