// The analytic primitives called with records built here: where each lands,
// the cap instances of cones and cylinders, and the box's faces.
#include <cmath>

#include "tests/metafile3d/importer/output_test_support.h"
#include "toolkit/scene/nodes.h"

namespace {

using namespace qd3d_test;

using Primitive_Output = Output_Test;

// Compares two points one coordinate at a time, each within 1e-4, since the points come out of
// float matrices and rarely match exactly. The label tells which of a test's several points
// missed.
void expect_near(LdVector a, LdVector b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

// With a null data pointer the output falls back on a cone one unit long. The local apex (0, 1, 0)
// landing on (1, 0, 0) shows that the body, modelled along local Y, is turned onto X.
TEST_F(Primitive_Output, AConeWithoutDataLiesAlongPlusX) {
  MF3DConeObj cone{{MF3D_Tag("cone"), nullptr}, nullptr};
  ASSERT_EQ(QD3D_OutputConeToRenderer(&cone), 1);
  ASSERT_NE(object("cone"), nullptr);
  expect_near(carried("cone", {0, 0, 0}), {0, 0, 0}, "base centre");
  expect_near(carried("cone", {0, 1, 0}), {1, 0, 0}, "apex");
  EXPECT_EQ(parent_of("cone"), root);
  // No cap flag is set here, so the node that would gather the caps must not be made and the cone
  // hangs straight from the root.
  EXPECT_EQ(instance("empty node"), nullptr);
}

TEST_F(Primitive_Output, AConeStretchedByItsMajorRadius) {
  // The four vectors are the axis, the major radius, the minor radius and the origin. Local Y
  // follows the axis, local Z the major radius and local X the minor one, so (0, 0, 1) lands on
  // (5, 0, 0) + (0, 0, 3) = (5, 0, 3).
  MF3DQuadricData d{{0, 1, 0}, {0, 0, 3}, {1, 0, 0}, {5, 0, 0}};
  MF3DConeObj cone{{MF3D_Tag("cone"), nullptr}, &d};
  ASSERT_EQ(QD3D_OutputConeToRenderer(&cone), 1);
  expect_near(carried("cone", {1, 0, 0}), {6, 0, 0}, "minor radius end");
  expect_near(carried("cone", {0, 0, 1}), {5, 0, 3}, "major radius end");
  expect_near(carried("cone", {0, 1, 0}), {5, 1, 0}, "apex");
}

TEST_F(Primitive_Output, ShortOrParallelAxesTakeTheirReplacements) {
  // An orientation of length 1e-4 is taken as (1, 0, 0); a minor radius
  // along the axis turns the cone by nothing instead of dividing by zero.
  MF3DQuadricData d{{0.0001f, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}};
  MF3DCylinderObj c{{MF3D_Tag("cyln"), nullptr}, &d};
  ASSERT_EQ(QD3D_OutputCylinderToRenderer(&c), 1);
  const LdVector apex = carried("cylinder", {0, 1, 0});
  // A division by zero while building the turn would show up here as an infinity or a NaN.
  EXPECT_TRUE(std::isfinite(apex.x) && std::isfinite(apex.y) && std::isfinite(apex.z));
  expect_near(apex, {1, 0, 0}, "axis");
}

TEST_F(Primitive_Output, ACylinderWithBothCaps) {
  // The cap flags are set by hand because no parser runs in this test. SetUp has emptied the
  // parsed state, so these two flags and the colour below are all that the output finds.
  parsed_cylinder_data.bottom_cap = 1;
  parsed_cylinder_data.top_cap = 1;
  add_cap_value(parsed_bottom_cap_attr_data, QD3D_ATTR_DIFFUSE, {1, 0, 0});
  MF3DQuadricData d{{0, 2, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}};
  MF3DCylinderObj c{{MF3D_Tag("cyln"), nullptr}, &d};
  ASSERT_EQ(QD3D_OutputCylinderToRenderer(&c), 1);
  EXPECT_NE(object("cylinder"), nullptr);
  EXPECT_NE(object("cap"), nullptr);
  // The caps hang from a node of their own beside the cylinder, not beneath it, so the body's
  // matrix does not act on them.
  EXPECT_EQ(parent_of("empty node"), root);
  EXPECT_EQ(parent_of("bottom cap"), "empty node");
  EXPECT_EQ(parent_of("top cap"), "empty node");
  EXPECT_EQ(parent_of("cylinder"), root);
  // Both discs face away from the body (local +Y onto -Y), the top one
  // h along the axis.
  expect_near(carried("bottom cap", {0, 1, 0}), {0, -1, 0}, "bottom normal");
  // The top disc sits at origin plus axis, (0, 2, 0). Its local (0, 1, 0) then lands one unit
  // lower, on (0, 1, 0), which shows the flip.
  expect_near(carried("top cap", {0, 0, 0}), {0, 2, 0}, "top centre");
  expect_near(carried("top cap", {0, 1, 0}), {0, 1, 0}, "top normal");
  // A cap's colour stays on that cap: the bottom disc is red while the body gets no surface at
  // all.
  EXPECT_EQ(colour_of(instance_surface("bottom cap").c_str()).r, 1.0f);
  EXPECT_EQ(instance_surface("cylinder"), "");
}

// A torus is accepted with the success value 1, but no object is made for it.
TEST_F(Primitive_Output, ATorusLeavesNothing) {
  const int before = objects();
  EXPECT_EQ(QD3D_OutputTorusToRenderer(), 1);
  EXPECT_EQ(objects(), before);
}

TEST_F(Primitive_Output, ABoxWithoutDataIsTheUnitCube) {
  MF3DBoxObj box{{MF3D_Tag("box "), nullptr}, nullptr};
  ASSERT_EQ(QD3D_OutputBoxToRenderer(&box), 1);
  const auto* mesh = mesh_of("box");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->polygons, 6);
  EXPECT_EQ(mesh->surfaces, nullptr);
  // The four corners at y = 1 come first, then the four at y = 0 in the same x and z order, so
  // corner i + 4 lies right below corner i.
  const LdVector corners[8] = {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  for (int i = 0; i < 8; ++i) expect_near(mesh->vertices.values[i], corners[i], "corner");
  EXPECT_EQ(qd3d_num_polygons, 6);
  EXPECT_EQ(qd3d_num_vertices, 8);
}

TEST_F(Primitive_Output, BoxFaceColoursInTheMetafilesOrder) {
  QD3D_Attr_List* f = new_list(&parsed_face_attr_data.lists);
  const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3] = {0, 0, 1};
  // Metafile faces 1 and 2 are red, 3 and 4 green, 5 and 6 blue. The mesh lists its polygons in
  // another order, so polygon 0 shows green and polygon 1 red.
  const float* order[6] = {a, a, b, b, c, c};
  for (std::uint32_t k = 0; k < 6; ++k) add(f, QD3D_ATTR_DIFFUSE, k + 1, {order[k][0], order[k][1], order[k][2]});
  add(f, QD3D_ATTR_DIFFUSE, 7, {1, 1, 1});  // no seventh face
  MF3DBoxObj box{{MF3D_Tag("box "), nullptr}, nullptr};
  ASSERT_EQ(QD3D_OutputBoxToRenderer(&box), 1);
  const auto shown = polygon_surfaces("box");
  ASSERT_EQ(shown.size(), 6u);
  const char expected[6] = {'b', 'a', 'c', 'a', 'c', 'b'};
  for (int k = 0; k < 6; ++k) {
    const LX_RGBA colour = colour_of(shown[k].c_str());
    const char got = colour.r == 1 ? 'a' : colour.g == 1 ? 'b' : colour.b == 1 ? 'c' : '?';
    EXPECT_EQ(got, expected[k]) << k;
  }
}

}  // namespace
