// trueSpace polygon objects and their hierarchy: faces with holes, surfaces
// of the instance or of the polygons, normals by the materials' faceting,
// the instance's matrix and axes, wrapper groups, loops of parent links and
// faces that refer to what their object does not have.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/translator/importers/truespace/cob_test_support.h"

namespace {

using namespace cob_test;
using import_io_test::mesh_of;
using import_io_test::parent_of;

class CobObjects : public Cob_Import {};

std::vector<std::int32_t> indices(const LX_IP_Attribute& a, std::int32_t count) {
  return std::vector<std::int32_t>(a.indices, a.indices + count);
}

TEST_F(CobObjects, AFaceWithTwoHolesIsOnePolygon) {
  ASSERT_EQ(import("holes.cob", {{"print_statistics", 1}}), 0);
  const LX_IndexedPolygons_Struct* mesh = mesh_of("plate");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->polygons, 2);
  EXPECT_EQ(mesh->vertices_per_polygon[0], 4 + 1 + 4 + 1 + 4);
  EXPECT_EQ(mesh->vertices_per_polygon[1], 3);
  // Given as 1 2 3 4, -999, 5 8 7 6, -999, 9 12 11 10 (then 2 13 3); the
  // toolkit keeps clockwise contours turned round.
  const std::vector<std::int32_t> expected = {4, 3, 2, 1, -999, 6, 7, 8, 5, -999, 10, 11, 12, 9, 3, 13, 2};
  EXPECT_EQ(indices(mesh->vertices, mesh->indices), expected);
  EXPECT_EQ(mesh->textures.count, 13);
  EXPECT_TRUE(messages_contain("\tNumber of polygons output = 2\n"));
}

TEST_F(CobObjects, OneMaterialIsTheInstancesSurfaceTwoArePerPolygon) {
  ASSERT_EQ(import("scene.cob"), 0);
  // "wheel": every face material 3.
  const LX_IndexedPolygons_Struct* wheel = mesh_of("wheel");
  ASSERT_NE(wheel, nullptr);
  ASSERT_NE(instance_surface("wheel"), nullptr);
  EXPECT_STREQ(instance_surface("wheel")->name, "wheel");
  for (std::int32_t p = 0; p < wheel->polygons; ++p) EXPECT_EQ(wheel->surfaces ? wheel->surfaces[p] : nullptr, nullptr);
  // "box": materials 3 and 4 in turn.
  const LX_IndexedPolygons_Struct* box = mesh_of("box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(instance_surface("box"), nullptr);
  ASSERT_NE(box->surfaces, nullptr);
  for (std::int32_t p = 0; p < box->polygons; ++p) {
    ASSERT_NE(box->surfaces[p], nullptr) << p;
    EXPECT_STREQ(box->surfaces[p]->name, p % 2 ? "box #2" : "box") << p;
  }
}

TEST_F(CobObjects, FacetingDecidesTheNormals) {
  ASSERT_EQ(import("faceting.cob"), 0);
  // Faceted: no normals.
  ASSERT_NE(mesh_of("faceted"), nullptr);
  EXPECT_EQ(mesh_of("faceted")->normals.count, 0);
  // The fold's faces are 60 degrees apart: split at 45, shared at 90.
  auto normal_at = [](const LX_IndexedPolygons_Struct* m, int entry) {
    return m->normals.values[m->normals.indices ? m->normals.indices[entry] - 1 : m->vertices.indices[entry] - 1];
  };
  for (const char* name : {"auto45", "plain"}) {
    const LX_IndexedPolygons_Struct* m = mesh_of(name);
    ASSERT_NE(m, nullptr) << name;
    ASSERT_GT(m->normals.count, 0) << name;
    // Vertex 2 (entry 1 of the first quad, entry 0 of the second) is on the fold.
    const LdVector a = normal_at(m, 1), b = normal_at(m, 4);
    const bool shared = std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
    EXPECT_EQ(shared, std::string(name) == "plain") << name;
  }
}

TEST_F(CobObjects, TheInstanceHasThePositionAndTheLocalAxes) {
  ASSERT_EQ(import("scene.cob"), 0);
  Comm_Type* box = import_io_test::instance("box");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->matrix, nullptr);
  // Moved by (1, 2, 3) in trueSpace's axes: (-1, 3, 2) in ours.
  EXPECT_FLOAT_EQ(box->matrix->m[3][0], -1.0f);
  EXPECT_FLOAT_EQ(box->matrix->m[3][1], 3.0f);
  EXPECT_FLOAT_EQ(box->matrix->m[3][2], 2.0f);
  // The turn: X to -X, Y to Z, Z to Y.
  EXPECT_FLOAT_EQ(box->matrix->m[0][0], -1.0f);
  EXPECT_FLOAT_EQ(box->matrix->m[1][2], 1.0f);
  EXPECT_FLOAT_EQ(box->matrix->m[2][1], 1.0f);
  LdAxes* record = nullptr;
  ASSERT_EQ(Lx_Inquire_Instance("box", Lt_LOCALAXES, &record, Lt_CMDEND), 0);
  ASSERT_NE(record, nullptr);
  const LdAxes& axes = *record;
  EXPECT_EQ(axes.axes_valid, 1);
  EXPECT_EQ(axes.origin_valid, 1);
  EXPECT_EQ(axes.aligned_to_global, 0);
  // The axes L x inverse(P): identity axes over a position moved by (1, 2, 3).
  EXPECT_FLOAT_EQ(axes.axes.m[3][0], -1.0f);
  EXPECT_FLOAT_EQ(axes.axes.m[3][1], -2.0f);
  EXPECT_FLOAT_EQ(axes.axes.m[3][2], -3.0f);
  EXPECT_FLOAT_EQ(axes.axes.m[0][0], 1.0f);
}

TEST_F(CobObjects, TheAxisTurnIsMinus90AboutXThen180AboutY) {
  const LdVector x{1, 0, 0}, y{0, 1, 0};
  LdMatrix about_x, about_y, both;
  Lx_Matrix_Create_Axis_Rotation(static_cast<float>(-M_PI / 2), &x, &about_x);
  Lx_Matrix_Create_Axis_Rotation(static_cast<float>(M_PI), &y, &about_y);
  Lx_Matrix_Multiply(1, &about_x, &about_y, &both);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(both.m[r][c], kCobAxisTurn.m[r][c], 1e-6) << r << c;
  LdVector v{1, 2, 3};
  cob_swap_vector(&v);
  EXPECT_EQ(v.x, -1.0f);
  EXPECT_EQ(v.y, 3.0f);
  EXPECT_EQ(v.z, 2.0f);
}

TEST_F(CobObjects, ChildrenOfObjectsShareAWrapperGroupChildrenOfGroupsGoUnderThem) {
  ASSERT_EQ(import("scene.cob"), 0);
  EXPECT_EQ(parent_of("box"), "scene");
  EXPECT_EQ(parent_of("assembly"), "scene");
  // "wheel" is in the group "assembly" and the parent of "hub" and "spoke":
  // its wrapper holds all three and moves under the group.
  EXPECT_EQ(parent_of("wheel"), "group");
  EXPECT_EQ(parent_of("hub"), "group");
  EXPECT_EQ(parent_of("spoke"), "group");
  EXPECT_EQ(parent_of("group"), "assembly");
  EXPECT_EQ(import_io_test::instance("group #2"), nullptr);
}

TEST_F(CobObjects, ParentLoopsStayUnderTheRoot) {
  ASSERT_EQ(import("loops.cob"), 0);
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(parent_of(name), "loops") << name;
    EXPECT_TRUE(messages_contain(std::string("'") + name + "' (chunk ")) << name;
  }
  // A child of a node on a loop still goes under it.
  EXPECT_EQ(parent_of("d"), "a");
}

TEST_F(CobObjects, FacesOutsideTheirObjectAreLeftOutWithTheirHoles) {
  ASSERT_EQ(import("bad_faces.cob"), 0);
  const LX_IndexedPolygons_Struct* mesh = mesh_of("broken");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->polygons, 2);
  EXPECT_EQ(indices(mesh->vertices, mesh->indices), (std::vector<std::int32_t>{3, 2, 1, 1, 4, 3}));
  EXPECT_TRUE(messages_contain("Object 'broken': 2 faces refer to vertices or texture vertices"));
  EXPECT_TRUE(messages_contain("Object 'broken': 1 holes come before any face"));
  ASSERT_NE(mesh_of("whole"), nullptr);
  EXPECT_EQ(mesh_of("whole")->polygons, 6);
}

TEST_F(CobObjects, DoubleSidedPolygonsGoWhenAsked) {
  ASSERT_EQ(import("holes.cob", {{"remove_dbl_sided_polygons", 1}}), 0);
  ASSERT_NE(mesh_of("plate"), nullptr);
  EXPECT_EQ(mesh_of("plate")->polygons, 2);  // nothing double-sided
}

}  // namespace
