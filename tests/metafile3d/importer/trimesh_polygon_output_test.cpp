// TriMesh, TriGrid, NURB patch and the single-face outputs called with
// records built here.
#include <vector>

#include "toolkit/scene/nurb_patch_record.h"

#include "tests/metafile3d/importer/output_test_support.h"

namespace {

using namespace qd3d_test;

using Face_Output = Output_Test;

// Lays the points out four to a row, so x and y together are unique and no two points coincide.
// Point 5 is (1, 1, 2); the changing z keeps the surface from being flat.
std::vector<float> row_points(int n) {
  std::vector<float> p;
  for (int i = 0; i < n; ++i) p.insert(p.end(), {float(i % 4), float(i / 4), float(i % 3)});
  return p;
}

std::vector<std::vector<std::int32_t>> triangles_of(const char* object) {
  std::vector<std::vector<std::int32_t>> out = indices_of(object);
  for (auto& t : out)
    for (auto& i : t) ++i;  // 1-based, as the grid is numbered
  return out;
}

TEST_F(Face_Output, TriGridTrianglesFollowTheCheckerboard) {
  std::vector<float> p2 = row_points(4);
  MF3DTriGridObj two{{MF3D_Tag("trig"), nullptr}, 2, 2, reinterpret_cast<float(*)[3]>(p2.data())};
  ASSERT_EQ(QD3D_OutputTriGridToRenderer(&two), 1);
  // The single cell has corners 1, 2 over 3, 4 and is split along the diagonal from 1 to 4.
  EXPECT_EQ(triangles_of("trigrid"), (std::vector<std::vector<std::int32_t>>{{1, 4, 3}, {2, 4, 1}}));

  std::vector<float> p12 = row_points(12);
  MF3DTriGridObj wide{{MF3D_Tag("trig"), nullptr}, 3, 4, reinterpret_cast<float(*)[3]>(p12.data())};
  ASSERT_EQ(QD3D_OutputTriGridToRenderer(&wide), 1);
  const auto t = triangles_of("trigrid #2");
  // Three rows of four points make 2 * 3 cells, hence 12 triangles. The first row of cells takes
  // entries 0 to 5, so entries 6 and 7 are the first cell of the second row, with corners 5, 6, 9,
  // 10. It is split from 6 to 9, the opposite diagonal to the first cell of the 2 x 2 grid.
  ASSERT_EQ(t.size(), 12u);
  EXPECT_EQ(t[6], (std::vector<std::int32_t>{5, 6, 9}));
  EXPECT_EQ(t[7], (std::vector<std::int32_t>{6, 10, 9}));
  // The counters add up over both grids: 2 + 12 triangles and 4 + 12 points.
  EXPECT_EQ(qd3d_num_polygons, 14);
  EXPECT_EQ(qd3d_num_vertices, 16);
}

TEST_F(Face_Output, TriGridFaceColourOnTriangleThree) {
  std::vector<float> p = row_points(9);
  MF3DTriGridObj g{{MF3D_Tag("trig"), nullptr}, 3, 3, reinterpret_cast<float(*)[3]>(p.data())};
  QD3D_Attr_List* f = new_list(&parsed_face_attr_data.lists);
  // Face attributes are numbered from 1, so the colour for triangle 3 appears at shown[2]. The
  // neighbour at shown[1] must keep a different surface.
  add(f, QD3D_ATTR_DIFFUSE, 3, {1, 0, 0});
  ASSERT_EQ(QD3D_OutputTriGridToRenderer(&g), 1);
  const auto shown = polygon_surfaces("trigrid");
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(colour_of(shown[2].c_str()).r, 1.0f);
  EXPECT_NE(shown[1], shown[2]);
}

TEST_F(Face_Output, TriMeshKeepsItsTrianglesAndRefusesBadIndices) {
  std::vector<float> p = row_points(4);
  std::uint32_t tri[2][3] = {{0, 1, 2}, {2, 3, 0}};
  MF3DTriMeshObj t{};
  t.header.objectType = MF3D_Tag("tmsh");
  t.nTriangles = 2;
  t.nPoints = 4;
  t.triangles = tri;
  t.points = reinterpret_cast<float(*)[3]>(p.data());
  ASSERT_EQ(QD3D_OutputTriMeshToRenderer(&t), 1);
  EXPECT_EQ(indices_of("trimesh"), (std::vector<std::vector<std::int32_t>>{{0, 1, 2}, {2, 3, 0}}));
  // No normal attributes were parsed, so the mesh is made without any.
  EXPECT_EQ(mesh_of("trimesh")->normals.count, 0);

  const int objects_before = objects();
  // With four points the valid indices are 0 to 3, so 4 is the first one out of range. The whole
  // mesh is refused with 0 and no object is left behind.
  tri[1][1] = 4;
  EXPECT_EQ(QD3D_OutputTriMeshToRenderer(&t), 0);
  // The bad index is still in the array, but with a count of zero it is the missing triangles that
  // are reported.
  t.nTriangles = 0;
  EXPECT_EQ(QD3D_OutputTriMeshToRenderer(&t), 0);
  EXPECT_EQ(objects(), objects_before);
  EXPECT_TRUE(messages_contain("TriMesh skipped: point index 4"));
  EXPECT_TRUE(messages_contain("TriMesh skipped: it has no triangles"));
}

TEST_F(Face_Output, GeneralPolygonHolesAndTheirNormals) {
  std::vector<float> outline = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0};
  std::vector<float> hole = {1, 1, 0, 2, 1, 0, 2, 2, 0};
  MF3DContour contours[2] = {{4, reinterpret_cast<float(*)[3]>(outline.data())},
                             {3, reinterpret_cast<float(*)[3]>(hole.data())}};
  MF3DGeneralPolygonObj g{{MF3D_Tag("gpgn"), nullptr}, 2, contours};
  QD3D_Attr_List* l = new_list(&parsed_vertex_attr_data.lists);
  // Vertex numbers run on through the contours: 1 to 4 belong to the outline and 5 to 7 to the
  // hole.
  for (std::uint32_t v = 1; v <= 7; ++v) add(l, QD3D_ATTR_NORMAL, v, {0, 0, 1});
  ASSERT_EQ(QD3D_OutputGeneralPolygonToRenderer(&g), 1);
  const auto* mesh = mesh_of("general_polygon");
  ASSERT_NE(mesh, nullptr);
  // Four outline indices, the separator -999 and three hole indices make eight. The normals carry
  // the separator at the same place, so both index lists run in step.
  ASSERT_EQ(mesh->indices, 8);
  const std::int32_t vertices[] = {1, 2, 3, 4, -999, 5, 6, 7};
  const std::int32_t normals[] = {1, 2, 3, 4, -999, 5, 6, 7};
  // Normal indices equal to the vertex indices are kept as shared.
  const std::int32_t* normal_indices = mesh->normals.indices ? mesh->normals.indices : mesh->vertices.indices;
  ASSERT_EQ(mesh->normals.count, 7);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(mesh->vertices.indices[i], vertices[i]) << i;
    EXPECT_EQ(normal_indices[i], normals[i]) << i;
  }
  EXPECT_EQ(qd3d_num_vertices, 7);
  EXPECT_EQ(qd3d_num_normals, 7);

  // Normals on three of the outline's four vertices stay; the fourth
  // vertex and the hole's take the polygon's facet normal.
  reset_parser_state();
  l = new_list(&parsed_vertex_attr_data.lists);
  for (std::uint32_t v = 1; v <= 3; ++v) add(l, QD3D_ATTR_NORMAL, v, {0, 0.6f, 0.8f});
  ASSERT_EQ(QD3D_OutputGeneralPolygonToRenderer(&g), 1);
  const auto* second = mesh_of("general_polygon #2");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->normals.indices, nullptr);
  // The three given normals are kept and one facet normal is appended as the fourth. Vertex 4 and
  // the three hole vertices all share it, which is why index 4 occurs four times below.
  ASSERT_EQ(second->normals.count, 4);
  const std::int32_t filled[] = {1, 2, 3, 4, -999, 4, 4, 4};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(second->normals.indices[i], filled[i]) << i;
  // The outline runs counter-clockwise in the xy plane, so its facet normal points along +z.
  EXPECT_FLOAT_EQ(second->normals.values[3].z, 1.0f);
  // Anything the toolkit reported along the way fails the test, with the report's key as the
  // message.
  for (const auto& r : toolkit_reports()) ADD_FAILURE() << r.key;
}

TEST_F(Face_Output, PolygonTakesTheNewestListAndFillsItsIndices) {
  std::vector<float> p = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, -1, 0.5f, 0};
  MF3DPolygonObj poly{{MF3D_Tag("plyg"), nullptr}, 5, reinterpret_cast<float(*)[3]>(p.data())};
  QD3D_Attr_List* older = new_list(&parsed_vertex_attr_data.lists);
  add(older, QD3D_ATTR_DIFFUSE, 1, {0, 1, 0});
  // New lists go to the front, so this one hides the older list, whose green for vertex 1 must not
  // be used.
  QD3D_Attr_List* newest = new_list(&parsed_vertex_attr_data.lists);
  for (std::uint32_t v = 1; v <= 5; ++v) add(newest, QD3D_ATTR_DIFFUSE, v, {0.2f * v, 0, 0});
  ASSERT_EQ(QD3D_OutputPolygonToRenderer(&poly), 1);
  const auto* mesh = mesh_of("polygon");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertices_per_polygon[0], 5);
  ASSERT_EQ(mesh->colors.count, 5);
  // Colour indices equal to the vertex indices may be stored as shared, in which case the mesh has
  // no separate array for them.
  const std::int32_t* colour_indices = mesh->colors.indices ? mesh->colors.indices : mesh->vertices.indices;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(colour_indices[i], i + 1) << i;
  EXPECT_EQ(qd3d_num_polygons, 1);
  // A single polygon raises the polygon counter but not the vertex counter, unlike the general
  // polygon above, which adds its seven vertices.
  EXPECT_EQ(qd3d_num_vertices, 0);
  // The output reads the lists without removing them: the newest is still in front, followed by
  // the older one.
  EXPECT_EQ(parsed_vertex_attr_data.lists->next, older);
}

TEST_F(Face_Output, TriangleWithACorruptNormalHasNone) {
  MF3DTriangleObj t{{MF3D_Tag("trng"), nullptr}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
  QD3D_Attr_List* l = new_list(&parsed_vertex_attr_data.lists);
  // A component of 20000 is far beyond a unit normal and marks the normals as corrupt. The
  // triangle is still output without them, although the parsed normal has been counted.
  add(l, QD3D_ATTR_NORMAL, 1, {0.0f, 20000.0f, 0.0f});
  ASSERT_EQ(QD3D_OutputTriangleToRenderer(&t), 1);
  EXPECT_TRUE(messages_contain("Mesh has corrupt vertex normals. Normals will be ignored."));
  EXPECT_EQ(mesh_of("triangle")->normals.count, 0);
  EXPECT_EQ(qd3d_num_normals, 1);
}

TEST_F(Face_Output, NurbPatchKnotsAndWeights) {
  // 2 rows of 3 columns, x, y, z, w; one weight 0 and one negative.
  std::vector<float> points = {0, 0, 0, 1, 1, 0, 0, 0, 2, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, -1, 2, 1, 0, 1};
  // A knot vector is as long as the points in its direction plus the order: 3 + 3 = 6 for u and 2
  // + 2 = 4 for v.
  std::vector<float> u = {0, 0, 0, 1, 1, 1}, v = {0, 0, 1, 1};
  MF3DNURBPatchObj patch{{MF3D_Tag("nrbp"), nullptr}, 3, 2, 2, 3, reinterpret_cast<float(*)[4]>(points.data()),
                         u.data(), v.data()};
  level_diffuse(1, 0, 0);
  ASSERT_EQ(QD3D_OutputNurbPatchToRenderer(&patch), 1);
  ASSERT_NE(object("nurb patch"), nullptr);
  const LX_NurbPatch_Struct* prim = nullptr;
  for (LX_Prim_Node* n = LX_Object_Of(object("nurb patch"))->primitives; n; n = n->next)
    if (n->kind == LX_PRIM_NURBPATCH) prim = static_cast<const LX_NurbPatch_Struct*>(n->data);
  ASSERT_NE(prim, nullptr);
  EXPECT_EQ(prim->nu, 3);
  EXPECT_EQ(prim->nv, 2);
  EXPECT_EQ(prim->uorder, 3);
  EXPECT_EQ(prim->vorder, 2);
  // Weights 0 and -1 became 1: the patch is not rational, or holds 1.
  if (prim->rational)
    for (int k = 0; k < 6; ++k) EXPECT_EQ(prim->points[4 * k + 3], 1.0) << k;
  // The red set for the current level does not give the patch a surface, and a patch adds nothing
  // to the polygon counter.
  EXPECT_EQ(instance_surface("nurb patch"), "");
  EXPECT_EQ(qd3d_num_polygons, 0);

  // An order of 3 needs at least three control points in that direction, and the patch has two
  // rows.
  patch.vOrder = 3;  // more than its rows
  EXPECT_EQ(QD3D_OutputNurbPatchToRenderer(&patch), 0);
  EXPECT_TRUE(messages_contain("NURB patch skipped"));
}

}  // namespace
