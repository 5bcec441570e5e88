// The direct hand-over of a mesh primitive to an exporter: which meshes are
// handed over and which are left to the collection, and that the copy has
// the same attributes, surfaces and coordinates the collection would give.
#include <gtest/gtest.h>

#include "mesh_test_support.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/matrix.h"

namespace {

using mesh_test::MeshTest;

class DirectExport : public MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    LX_CollectPolygonData_Init(&record);
    LX_CollectPolygonData_VertexOptionsInit(&options);
    curr_scene->curr_surface = LX_Default_Surface();
  }
  void TearDown() override {
    if (copy) LX_Free_IndexedPolygons_Record(copy);
    LX_CollectPolygonData_Cleanup();
    MeshTest::TearDown();
  }
  void drop() {
    if (copy) LX_Free_IndexedPolygons_Record(copy);
    copy = nullptr;
  }
  // Offers the first primitive of "mesh"; the handed-over flag.
  int offer(std::int16_t keep_missing = 1, std::int16_t facet_normals = 0, std::int16_t holes = 0) {
    drop();
    std::int16_t handed = -1;
    EXPECT_EQ(CheckIPforPossibleDirectExport(mesh_test::primitive("mesh"), &copy, &record, &options, nullptr, 0,
                                             keep_missing, facet_normals, holes, 1, &handed),
              0);
    EXPECT_EQ(handed != 0, copy != nullptr);
    return handed;
  }

  LX_CollectPolygonData_Struct record;
  LX_CollectPolygonData_VertexOptions options;
  LX_IndexedPolygons_Struct* copy = nullptr;
};

TEST_F(DirectExport, MeshesThatNeedCollectionWorkAreNotHandedOver) {
  mesh_test::Spec cube = mesh_test::cube();
  ASSERT_NE(mesh_test::build(cube), nullptr);
  EXPECT_EQ(offer(), 1);
  options.triangulate_all = 0;
  options.split_above_four = 1;  // no polygon above four corners
  EXPECT_EQ(offer(), 1);

  // A corner repeated at the same place is dropped by the collection
  // before it fans: such a mesh is left to it when triangles are asked for.
  mesh_test::Spec repeated;
  repeated.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  repeated.vpp = {4};
  repeated.indices = {1, 2, 3, 4};
  ASSERT_NE(mesh_test::build(repeated, "repeated"), nullptr);
  drop();
  std::int16_t fanned = -1;
  options = {};
  options.triangulate_all = 1;
  EXPECT_EQ(CheckIPforPossibleDirectExport(mesh_test::primitive("repeated"), &copy, &record, &options, nullptr, 0, 1,
                                           0, 0, 1, &fanned),
            0);
  EXPECT_EQ(fanned, 0);

  mesh_test::Spec l_shape;
  l_shape.vertices = {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}};
  l_shape.vpp = {6};
  l_shape.indices = {1, 2, 3, 4, 5, 6};
  ASSERT_NE(mesh_test::build(l_shape, "concave"), nullptr);
  drop();
  std::int16_t handed = -1;
  options = {};
  options.triangulate_concave = 1;
  EXPECT_EQ(CheckIPforPossibleDirectExport(mesh_test::primitive("concave"), &copy, &record, &options, nullptr, 0, 1,
                                           0, 0, 1, &handed),
            0);
  EXPECT_EQ(handed, 0);

  mesh_test::Spec holed;
  holed.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
  holed.vpp = {9};
  holed.indices = {1, 2, 3, 4, LX_IP_HOLE, 5, 6, 7, 8};
  ASSERT_NE(mesh_test::build(holed, "holed"), nullptr);
  options = {};
  EXPECT_EQ(CheckIPforPossibleDirectExport(mesh_test::primitive("holed"), &copy, &record, &options, nullptr, 0, 1, 0,
                                           0, 1, &handed),
            0);
  EXPECT_EQ(handed, 0);
  EXPECT_EQ(CheckIPforPossibleDirectExport(mesh_test::primitive("holed"), &copy, &record, &options, nullptr, 0, 1, 0,
                                           1, 1, &handed),
            0);
  EXPECT_EQ(handed, 1);
  EXPECT_VALID_MESH(copy);
}

// Convex polygons are fanned in the copy exactly as the collection fans
// them: the same triangles with the same corners in the same order, every
// attribute following, and each triangle on its polygon's surface.
TEST_F(DirectExport, ConvexPolygonsAreFannedAsTheCollectionFansThem) {
  Surface_Type* red = mesh_test::surface("red");
  Surface_Type* blue = mesh_test::surface("blue");
  mesh_test::Spec cylinder = mesh_test::cylinder(7);  // quads and two heptagon caps
  cylinder.surfaces.assign(cylinder.vpp.size(), nullptr);
  cylinder.surfaces[0] = "red";
  cylinder.surfaces[3] = "blue";
  LX_IndexedPolygons_Struct* source = mesh_test::build(cylinder);
  ASSERT_NE(source, nullptr);
  options.triangulate_all = 1;
  record.wanted = LX_COLLECT_NORMALS;
  ASSERT_EQ(offer(), 1);
  EXPECT_VALID_MESH(copy);

  LX_CollectPolygonData_Struct collected_record;
  LX_CollectPolygonData_Init(&collected_record);
  collected_record.wanted = LX_COLLECT_NORMALS;
  ASSERT_EQ(Do_SendPolygonData(mesh_test::primitive("mesh"), LX_CollectPolygonData_Callback, &collected_record,
                               &options, nullptr, 0, 0, 0),
            0);
  LX_IndexedPolygons_Struct* collected = nullptr;
  ASSERT_EQ(LX_CollectPolygonData_Convert(&collected_record, &collected, 0, 1, 0, 0), 0);
  ASSERT_NE(collected, nullptr);

  ASSERT_EQ(copy->polygons, collected->polygons);
  ASSERT_EQ(copy->indices, collected->indices);
  EXPECT_EQ(copy->polygons, 7 * 2 + 2 * 5);
  EXPECT_EQ(copy->surfaces[0], red);
  EXPECT_EQ(copy->surfaces[7], blue);  // the second fan triangle of the fourth quad
  for (std::int32_t p = 0; p < copy->polygons; ++p) {
    EXPECT_EQ(copy->vertices_per_polygon[p], 3);
    EXPECT_EQ(copy->surfaces[p], collected->surfaces[p]) << "triangle " << p;
  }
  for (std::int64_t e = 0; e < copy->indices; ++e) {
    for (int slot : {LX_IP_VERTICES, LX_IP_NORMALS}) {
      const LdVector a = mesh_test::corner_value(copy, slot, e), b = mesh_test::corner_value(collected, slot, e);
      EXPECT_EQ(a.x, b.x) << "corner " << e << " slot " << slot;
      EXPECT_EQ(a.y, b.y) << "corner " << e << " slot " << slot;
      EXPECT_EQ(a.z, b.z) << "corner " << e << " slot " << slot;
    }
  }
  LX_Free_IndexedPolygons_Record(collected);
}

TEST_F(DirectExport, CopyHasTheWantedAttributesTransformedAndItsSurfaces) {
  mesh_test::Spec cylinder = mesh_test::cylinder(8);
  LX_IndexedPolygons_Struct* source = mesh_test::build(cylinder);
  ASSERT_NE(source, nullptr);
  LdMatrix m;
  make_identity(&m);
  m.m[0][0] = 2.0f;  // x doubled
  m.m[3][1] = 10.0f;  // y moved
  record.matrix = &m;
  options.coordinate_space = 1;

  record.wanted = 0;
  ASSERT_EQ(offer(), 1);
  EXPECT_EQ(copy->normals.count, 0);  // not wanted, not copied
  EXPECT_EQ(copy->polygons, source->polygons);
  EXPECT_EQ(mesh_test::vertex_indices(copy), mesh_test::vertex_indices(source));
  EXPECT_EQ(copy->vertices.values[1].x, 2.0f * source->vertices.values[1].x);
  EXPECT_EQ(copy->vertices.values[1].y, source->vertices.values[1].y + 10.0f);
  ASSERT_NE(copy->surfaces, nullptr);
  for (std::int32_t p = 0; p < copy->polygons; ++p) EXPECT_EQ(copy->surfaces[p], LX_Default_Surface());
  EXPECT_VALID_MESH(copy);

  record.wanted = LX_COLLECT_NORMALS;
  ASSERT_EQ(offer(), 1);
  ASSERT_EQ(copy->normals.count, source->normals.count);
  // Normals go through the inverse and come out of unit length.
  const LdVector& n = copy->normals.values[2];
  EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0, 1e-5);
  EXPECT_VALID_MESH(copy);
}

TEST_F(DirectExport, FacetNormalsForAMeshWithout) {
  mesh_test::Spec cube = mesh_test::cube();
  ASSERT_NE(mesh_test::build(cube), nullptr);
  record.wanted = LX_COLLECT_NORMALS;
  ASSERT_EQ(offer(0, 1), 1);
  ASSERT_EQ(copy->normals.count, 6);
  EXPECT_EQ(mesh_test::corner_value(copy, LX_IP_NORMALS, 0).z, -1.0f);  // the bottom face looks down
  EXPECT_VALID_MESH(copy);
  ASSERT_EQ(offer(1, 0), 1);
  EXPECT_EQ(copy->normals.count, 0);
}

TEST_F(DirectExport, AnInterruptStopsTheExport) {
  mesh_test::Spec grid = mesh_test::grid(50, 50);
  ASSERT_NE(mesh_test::build(grid), nullptr);
  Lx_Set_User_Interrupt_Handler([](LX_User_Interrupt_Struct*, int* answer) { *answer = 1; });
  std::int16_t handed = -1;
  EXPECT_EQ(CheckIPforPossibleDirectExport(mesh_test::primitive("mesh"), &copy, &record, &options, nullptr, 0, 1, 0,
                                           0, 1, &handed),
            1);
  EXPECT_EQ(handed, 0);
  EXPECT_EQ(copy, nullptr);
}

}  // namespace
