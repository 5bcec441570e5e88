// Welding: grouping within the tolerance, index rewriting, sharing,
// degenerate polygons, a mesh welded away, and interrupts that must leave
// the mesh as it was.
#include <cstring>

#include "mesh_test_support.h"

using namespace mesh_test;

namespace {

// One triangle whose texture coordinates are the given values.
LX_IndexedPolygons_Struct* with_textures(std::vector<LdVector> values) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  s.vpp = {3};
  s.indices = {1, 2, 3};
  s.textures.values = std::move(values);
  s.textures.indices = {1, 2, 3};
  return build(s, "tex");
}

// A deep copy of what a weld may touch.
struct Snapshot {
  std::vector<std::vector<std::int32_t>> indices;
  std::vector<std::vector<float>> values;
  std::vector<std::int32_t> shared, sizes;
  explicit Snapshot(const LX_IndexedPolygons_Struct* m) {
    for (int s = 0; s < LX_IP_SLOTS; ++s) {
      const LX_IP_Attribute* a = LX_IP_Slot_Of(m, s);
      indices.push_back(ints(a->indices, a->indices ? m->indices : 0));
      const float* f = a->values ? &a->values[0].x : nullptr;
      values.emplace_back(f, f + 3 * a->count);
      shared.push_back(a->shared);
    }
    sizes = mesh_test::sizes(m);
  }
  bool operator==(const Snapshot& o) const {
    return indices == o.indices && values == o.values && shared == o.shared && sizes == o.sizes;
  }
};

int g_calls = 0;
int g_stop_at = 0;
void stop_at_call(LX_User_Interrupt_Struct*, int* answer) {
  if (++g_calls == g_stop_at) *answer = 1;
}

}  // namespace

TEST_F(MeshTest, WeldGroupsValuesWithinTheTolerance) {
  struct Case {
    std::vector<LdVector> values;
    float tolerance;
    int removed;
    std::vector<std::int32_t> indices;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {0.00005f, 0, 0}, {0, 0, 0}}, 1e-4f, 2, {1, 1, 1}},
      {{{0, 0, 0}, {0.00005f, 0, 0}, {0, 0, 0}}, 0.0f, 1, {1, 2, 1}},
      {{{0, 0, 0}, {0, 0, 0}, {-0.0f, 0, 0}}, 0.0f, 2, {1, 1, 1}},  // 0 and -0 are equal
      // Every value within the tolerance of an earlier group's leader joins it,
      // whatever lies between them in any sort order.
      {{{0, 0, 0}, {0, 1, 0}, {0.00005f, 0, 0}}, 1e-4f, 1, {1, 2, 1}},
      {{{0, 0, 0}, {0.00008f, 0, 0}, {0.00016f, 0, 0}}, 1e-4f, 1, {1, 1, 2}},  // compared with the leader only
  };
  for (const Case& c : cases) {
    LX_IndexedPolygons_Struct* m = with_textures(c.values);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(LX_Combine_Coordinates_FrontEnd(&m, Lt_TEXTURE, c.tolerance), c.removed);
    EXPECT_EQ(m->textures.count, 3 - c.removed);
    EXPECT_EQ(effective(m, LX_IP_TEXTURES), c.indices);
    EXPECT_VALID_MESH(m);
    delete_object(lookup_name(&curr_scene->objects, "tex"));
  }
}

TEST_F(MeshTest, VertexWeldRemovesOnlyPolygonsItFlattens) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1.00005f, 0}, {0, 1, 0}};
  s.vpp = {4, 3, 3};
  s.indices = {1, 2, 3, 4,  2, 3, 4,  1, 3, 5};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(LX_Combine_Coordinates_FrontEnd(&m, Lt_VERTEX, 1e-4f), 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->polygons, 2);
  EXPECT_EQ(vertex_indices(m), (std::vector<std::int32_t>{1, 2, 3, 3, 1, 3, 4}));
  EXPECT_VALID_MESH(m);
  primitive("mesh")->data = m;
}

// Asked to keep them, a vertex weld leaves every polygon: the one it
// flattens and one that had no area before (three points on a line).
TEST_F(MeshTest, VertexWeldKeepsFlatPolygonsWhenAsked) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1.00005f, 0}, {0, 1, 0}, {2, 0, 0}};
  s.vpp = {4, 3, 3, 3};
  s.indices = {1, 2, 3, 4,  2, 3, 4,  1, 3, 5,  1, 2, 6};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(LX_Combine_Coordinates_FrontEnd(&m, Lt_VERTEX, 1e-4f, LX_Flat_Polygons::keep), 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->polygons, 4);
  EXPECT_EQ(vertex_indices(m), (std::vector<std::int32_t>{1, 2, 3, 3, 2, 3, 3, 1, 3, 4, 1, 2, 5}));
  EXPECT_VALID_MESH(m);
  primitive("mesh")->data = m;
}

// A weld that takes out a polygon leaves the surface list compressed (an
// empty entry repeats the polygon before): every polygon still reads its
// own surface, whatever surface is in force; an empty first entry and the
// inherited-surface marker read as the surface in force.
TEST_F(MeshTest, AfterAWeldEveryPolygonReadsItsOwnSurface) {
  Spec s;
  s.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {2.000001f, 1, 0}};
  s.vpp = {4, 4, 3, 3, 3};
  s.indices = {1, 2, 3, 4,  2, 5, 6, 3,  5, 6, 7,  1, 3, 4,  2, 5, 3};
  s.surfaces = {"red", "red", "red", "blue", "blue"};
  for (const char* name : {"red", "blue", "green"}) surface(name);
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(LX_Combine_Coordinates_FrontEnd(&m, Lt_VERTEX, 1e-5f), 1);
  ASSERT_NE(m, nullptr);
  primitive("mesh")->data = m;
  ASSERT_EQ(m->polygons, 4);
  ASSERT_NE(m->surfaces, nullptr);
  EXPECT_EQ(m->surfaces[1], nullptr);  // compressed
  curr_scene->curr_surface = surface("green");
  const std::vector<Surface_Type*> read = LX_IP_Polygon_Surfaces(m);
  EXPECT_EQ(read, (std::vector<Surface_Type*>{surface("red"), surface("red"), surface("blue"), surface("blue")}));

  // The inherited surface: the first entry empty, or the marker.
  Surface_Type* kept = m->surfaces[0];
  m->surfaces[0] = nullptr;
  EXPECT_EQ(LX_IP_Polygon_Surfaces(m)[1], surface("green"));
  m->surfaces[0] = lookup_surface(LX_INHERITED_SURFACE_MARKER);
  EXPECT_EQ(LX_IP_Polygon_Surfaces(m)[0], surface("green"));
  m->surfaces[0] = kept;
  curr_scene->curr_surface = nullptr;
}

TEST_F(MeshTest, AWeldThatFlattensEveryPolygonRemovesTheMeshPrimitiveAndObject) {
  Spec s;
  s.vertices = {{0, 0, 0}, {0.00001f, 0, 0}, {0, 0.00001f, 0}, {5, 5, 5}};
  s.vpp = {3};
  s.indices = {1, 2, 3};
  LX_IndexedPolygons_Struct* m = build(s, "dust");
  ASSERT_NE(m, nullptr);
  LX_IndexedPolygons_Struct* alone = nullptr;
  ASSERT_EQ(LX_Copy_Flagged_IndexedPolygons_Variation2(m, &alone, nullptr, 0, 0), 1);
  EXPECT_EQ(LX_Combine_Coordinates_FrontEnd(&alone, Lt_ALL, 1e-3f), -999);
  EXPECT_EQ(alone, nullptr);

  float tolerance = 1e-3f;
  EXPECT_EQ(Lx_Manipulate_IndexedPolygons("dust", 0, Lt_COMBINE, Lt_VERTEX, &tolerance, Lt_CMDSEP,
                                          Lt_FLIPALLNORMALS, Lt_CMDEND),
            -2);
  EXPECT_EQ(lookup_name(&curr_scene->objects, "dust"), nullptr);
}

TEST_F(MeshTest, WeldingASharedAttributeGivesItItsOwnIndices) {
  Spec s = cube();
  for (const LdVector& v : s.vertices) s.normals.values.push_back({v.x - 0.5f, v.y - 0.5f, v.z - 0.5f});
  s.normals.values[6] = s.normals.values[7];  // two equal normals
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->normals.shared, 1);
  std::vector<LdVector> before;
  for (std::int32_t i = 0; i < m->indices; ++i) before.push_back(corner_value(m, LX_IP_NORMALS, i));
  EXPECT_EQ(LX_Combine_Coordinates_FrontEnd(&m, Lt_NORMAL, 0.0f), 1);
  EXPECT_EQ(m->normals.shared, 0);
  ASSERT_NE(m->normals.indices, nullptr);
  for (std::int32_t i = 0; i < m->indices; ++i) {
    const LdVector after = corner_value(m, LX_IP_NORMALS, i);
    EXPECT_EQ(std::memcmp(&before[i], &after, sizeof(LdVector)), 0);
  }
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, VertexWeldKeepsTheValuesOfAttributesThatSharedTheVertexNumbers) {
  Spec s = grid(3, 1);
  s.vertices.push_back(s.vertices[6]);  // a duplicate of vertex 7, used by the last quad
  s.indices[11] = 9;
  for (std::size_t i = 0; i < s.vertices.size(); ++i) s.colors.values.push_back({i / 10.0f, 0, 0});
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  std::vector<float> red;
  for (std::int32_t i = 0; i < m->indices; ++i) red.push_back(corner_value(m, LX_IP_COLORS, i).x);
  EXPECT_EQ(LX_Combine_Coordinates_FrontEnd(&m, Lt_VERTEX, 0.0f), 1);
  EXPECT_EQ(m->vertices.count, 8);
  for (std::int32_t i = 0; i < m->indices; ++i) EXPECT_EQ(corner_value(m, LX_IP_COLORS, i).x, red[i]);
  EXPECT_VALID_MESH(m);
}

// An interrupt at any point of a weld leaves every array as it was.
TEST_F(MeshTest, AnInterruptedWeldLeavesTheMeshIntact) {
  Spec s = grid(30, 30);
  for (std::size_t i = 0; i < s.vertices.size(); ++i) s.normals.values.push_back({0, 0, 1});
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  // Nearly equal vertices, so that the weld has work to do.
  for (std::int32_t i = 0; i < m->vertices.count; i += 2) m->vertices.values[i].z = 1e-6f;
  const Snapshot before(m);
  Lx_Set_User_Interrupt_Handler(stop_at_call);
  int completed_at = 0;
  for (int stop = 1; stop < 20 && !completed_at; ++stop) {
    g_calls = 0;
    g_stop_at = stop;
    const int r = LX_Combine_Coordinates_FrontEnd(&m, Lt_VERTEX, 1e-4f);
    if (g_calls < stop) {
      completed_at = stop;
      EXPECT_EQ(r, 0);  // the z offsets lie within the tolerance, but no two vertices are that close
      break;
    }
    EXPECT_EQ(r, -2) << "stopped at call " << stop;
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(Snapshot(m) == before) << "stopped at call " << stop;
    EXPECT_VALID_MESH(m);
  }
  EXPECT_GT(completed_at, 4);  // the value pass and the index pass were both interrupted
}

// The same with a weld that really merges, so that a rewrite of the index
// array in place would show: every quad of a grid has its own four corners,
// and the normals share the vertex numbers.
TEST_F(MeshTest, AnInterruptedWeldThatMergesLeavesTheMeshIntact) {
  const Spec g = grid(30, 30);
  Spec s;
  s.vpp = g.vpp;
  for (const std::int32_t v : g.indices) {
    s.vertices.push_back(g.vertices[static_cast<std::size_t>(v) - 1]);
    s.normals.values.push_back({0, 0, 1});
    s.indices.push_back(static_cast<std::int32_t>(s.vertices.size()));
  }
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->normals.shared, 1);
  const Snapshot before(m);
  const std::vector<LdVector> corners = [&] {
    std::vector<LdVector> c;
    for (std::int32_t i = 0; i < m->indices; ++i) c.push_back(m->vertices.values[m->vertices.indices[i] - 1]);
    return c;
  }();
  Lx_Set_User_Interrupt_Handler(stop_at_call);
  int completed_at = 0;
  for (int stop = 1; stop < 40; ++stop) {
    g_calls = 0;
    g_stop_at = stop;
    const int r = LX_Combine_Coordinates_FrontEnd(&m, Lt_VERTEX, 0.0f);
    ASSERT_NE(m, nullptr);
    if (g_calls < stop) {
      completed_at = stop;
      EXPECT_EQ(r, 3600 - 961);
      break;
    }
    EXPECT_EQ(r, -2) << "stopped at call " << stop;
    EXPECT_TRUE(Snapshot(m) == before) << "stopped at call " << stop;
    EXPECT_VALID_MESH(m);
  }
  // Asked at the start, every 400 values and every 400 polygons: 1 + 8 + 2.
  EXPECT_EQ(completed_at, 12);
  EXPECT_EQ(m->vertices.count, 961);
  EXPECT_EQ(m->normals.shared, 0);
  for (std::int32_t i = 0; i < m->indices; ++i) {
    const LdVector& v = m->vertices.values[m->vertices.indices[i] - 1];
    EXPECT_TRUE(v.x == corners[i].x && v.y == corners[i].y && v.z == corners[i].z) << "corner " << i;
  }
  EXPECT_VALID_MESH(m);
}

TEST_F(MeshTest, WeldAllAddsUpAndStopsAtAFailure) {
  Spec s = grid(2, 1);
  s.normals.values = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  s.normals.indices = {1, 2, 3, 1, 2, 3, 1, 2};
  s.colors.values = {{1, 0, 0}, {1, 0, 0}};
  s.colors.indices = {1, 1, 2, 2, 1, 2, 1, 2};
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(LX_Combine_Coordinates_FrontEnd(&m, Lt_ALL, 0.0f), 3);
  EXPECT_EQ(m->normals.count, 1);
  EXPECT_EQ(m->colors.count, 1);
  EXPECT_VALID_MESH(m);
  EXPECT_EQ(LX_Combine_Coordinates_FrontEnd(&m, Lt_CAMERA, 0.0f), -2);
}
