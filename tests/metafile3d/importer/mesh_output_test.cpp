// The mesh output called with records built here: contours behind hole
// markers, vertex attributes on some corners only, corrupt normals, corner
// overrides, face surfaces, and meshes whose topology cannot be used.
#include <cmath>
#include <vector>

#include "tests/metafile3d/importer/output_test_support.h"

namespace {

using namespace qd3d_test;

// A Mesh record over its own arrays.
struct Mesh {
  // Flat coordinates, three per vertex; the record views them as an array of float[3], so the
  // length must be a multiple of three.
  std::vector<float> points;  // x, y, z
  // Owns the indices that the entries point to. The record in turn points into points and entries,
  // so none of these vectors may change after construction, and a copied Mesh would still refer to
  // the source's arrays.
  std::vector<std::vector<std::uint32_t>> index_lists;
  std::vector<MF3DMeshFace> entries;
  MF3DMeshObj record{};

  // Each pair is a vertex count and its zero-based indices; a negative count marks a contour. The
  // contours argument says how many of the pairs are contours and must not exceed their number,
  // since the face count is the unsigned remainder.
  Mesh(std::vector<float> p, std::vector<std::pair<std::int32_t, std::vector<std::uint32_t>>> e,
       std::uint32_t contours = 0)
      : points(std::move(p)) {
    // The index lists are all stored before any entry takes a data pointer, so the pointers refer
    // to the copies owned here and not to the constructor's argument.
    for (auto& [count, indices] : e) index_lists.push_back(indices);
    for (std::size_t i = 0; i < e.size(); ++i) entries.push_back({e[i].first, index_lists[i].data()});
    record.header.objectType = MF3D_Tag("mesh");
    record.nVertices = static_cast<std::uint32_t>(points.size() / 3);
    record.vertices = reinterpret_cast<float(*)[3]>(points.data());
    record.nContours = contours;
    record.nFaces = static_cast<std::uint32_t>(e.size()) - contours;
    record.faces = entries.data();
  }
};

// Lays n points in the z = 0 plane, four to a row with unit spacing; the integer division i / 4
// picks the row, so point 5 is (1, 1, 0).
std::vector<float> grid(int n) {
  std::vector<float> p;
  for (int i = 0; i < n; ++i) p.insert(p.end(), {float(i % 4), float(i / 4), 0.0f});
  return p;
}

using Mesh_Output = Output_Test;

// The contour belongs to the quad before it, so three entries give two polygons. The second holds
// 4 corners, one -999 marker and 4 contour corners, which makes 9, and with the triangle's 3 there
// are 12 indices. Toolkit indices count from 1, so record index 0 appears as 1.
TEST_F(Mesh_Output, AContourJoinsItsFaceBehindAHoleMarker) {
  Mesh m(grid(11), {{3, {0, 1, 2}}, {4, {3, 4, 5, 6}}, {-4, {7, 8, 9, 10}}}, 1);
  ASSERT_EQ(QD3D_OutputMeshToRenderer(&m.record), 1);
  const auto* mesh = mesh_of("mesh");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->polygons, 2);
  EXPECT_EQ(mesh->vertices_per_polygon[1], 4 + 5);
  const std::int32_t expected[] = {1, 2, 3, 4, 5, 6, 7, -999, 8, 9, 10, 11};
  ASSERT_EQ(mesh->indices, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(mesh->vertices.indices[i], expected[i]) << i;
  EXPECT_EQ(qd3d_num_polygons, 2);
  EXPECT_EQ(qd3d_num_vertices, 11);
  EXPECT_EQ(parent_of("mesh"), root);
}

// The quad's fourth corner has no normal: the other three keep theirs, and
// the fourth takes the quad's facet normal.
TEST_F(Mesh_Output, AQuadWithNormalsOnThreeOfItsVerticesKeepsThem) {
  Mesh m({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{4, {0, 1, 2, 3}}, {3, {0, 1, 2}}});
  QD3D_Attr_List* l = new_list(&parsed_vertex_attr_data.lists);
  // Vertex attributes are numbered from 1, so these go to points 0 to 2. Their z of 2 makes them
  // longer than unit length; the middle one, {0, 0, 2}, must come back with z = 1.
  for (std::uint32_t v = 1; v <= 3; ++v) add(l, QD3D_ATTR_NORMAL, v, {0.6f * float(int(v) - 2), 0, 2});
  ASSERT_EQ(QD3D_OutputMeshToRenderer(&m.record), 1);
  const auto* mesh = mesh_of("mesh");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->normals.count, 4);
  // Equal to the vertex indices, so kept as shared.
  const std::int32_t* indices = mesh->normals.indices ? mesh->normals.indices : mesh->vertices.indices;
  const std::int32_t expected[] = {1, 2, 3, 4, 1, 2, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(indices[i], expected[i]) << i;
  EXPECT_FLOAT_EQ(mesh->normals.values[1].z, 1.0f);  // normalised
  EXPECT_FLOAT_EQ(mesh->normals.values[3].x, 0.0f);  // the facet's
  EXPECT_FLOAT_EQ(mesh->normals.values[3].z, 1.0f);
  // The counter covers the three normals supplied, while the toolkit mesh holds four because of
  // the added facet normal.
  EXPECT_EQ(qd3d_num_normals, 3);
  // Any toolkit report fails the test, even when the mesh itself looks right.
  for (const auto& r : toolkit_reports()) ADD_FAILURE() << r.key;
}

struct Normal_Case {
  float y;
  bool kept;
};

class Mesh_Normals : public Output_Test, public testing::WithParamInterface<Normal_Case> {};

// One bad component discards the whole set, including the two good normals around it, and leaves a
// message; the mesh is still made and the output still returns 1.
TEST_P(Mesh_Normals, ANormalOutsideTenThousandDropsAllNormals) {
  Mesh m(grid(3), {{3, {0, 1, 2}}});
  QD3D_Attr_List* l = new_list(&parsed_vertex_attr_data.lists);
  add(l, QD3D_ATTR_NORMAL, 1, {0, 1, 0});
  add(l, QD3D_ATTR_NORMAL, 2, {0, GetParam().y, 0});
  add(l, QD3D_ATTR_NORMAL, 3, {0, 1, 0});
  ASSERT_EQ(QD3D_OutputMeshToRenderer(&m.record), 1);
  const auto* mesh = mesh_of("mesh");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->normals.count, GetParam().kept ? 3 : 0);
  EXPECT_EQ(messages_contain("Mesh has corrupt vertex normals. Normals will be ignored."), !GetParam().kept);
  if (GetParam().kept) EXPECT_FLOAT_EQ(mesh->normals.values[1].y, 1.0f);
}

// The limit is inclusive: 10000 is kept and normalised to 1, 10000.5 is not. NaN needs its own row
// because every ordered comparison with it is false, so a check written only as "greater than the
// limit" would let it through.
INSTANTIATE_TEST_SUITE_P(Values, Mesh_Normals,
                         testing::Values(Normal_Case{10000.0f, true}, Normal_Case{10000.5f, false},
                                         Normal_Case{-10000.5f, false}, Normal_Case{NAN, false}));

// Corner vertices, corner faces and corner attribute numbers count from 0, unlike the vertex
// attributes, which count from 1. The override for vertex 2 becomes the fifth normal and replaces
// index 3 in faces 0 and 2, while face 1 still uses 3 for the same vertex.
TEST_F(Mesh_Output, ACornerOverridesOnlyTheFacesItNames) {
  Mesh m(grid(4), {{3, {0, 1, 2}}, {3, {2, 3, 0}}, {3, {1, 3, 2}}});
  QD3D_Attr_List* v = new_list(&parsed_vertex_attr_data.lists);
  for (std::uint32_t i = 1; i <= 4; ++i) add(v, QD3D_ATTR_NORMAL, i, {0, 0, 1});
  std::uint32_t faces[] = {0, 2};
  MF3DMeshCorner corner{2, 2, faces};
  MF3DMeshCornersObj corners{{MF3D_Tag("crnr"), nullptr}, 1, &corner};
  QD3D_Attr_List* c = new_list(&parsed_mesh_data.corners);
  // Ties the attribute list to its corners record, which is what gives attribute number 0 a vertex
  // and a set of faces.
  c->list_object = &corners.header;
  add(c, QD3D_ATTR_NORMAL, 0, {1, 0, 0});
  ASSERT_EQ(QD3D_OutputMeshToRenderer(&m.record), 1);
  const auto* mesh = mesh_of("mesh");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->normals.count, 5);
  const std::int32_t expected[] = {1, 2, 5, 3, 4, 1, 2, 4, 5};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(mesh->normals.indices[i], expected[i]) << i;
  EXPECT_FLOAT_EQ(mesh->normals.values[4].x, 1.0f);
  EXPECT_EQ(qd3d_num_normals, 5);
}

// Face attributes are numbered from 1, so the values for 3 and 7 show up at positions 2 and 6 of
// the zero-based surface list.
TEST_F(Mesh_Output, FaceColoursOnFacesThreeAndSevenOfTen) {
  std::vector<std::pair<std::int32_t, std::vector<std::uint32_t>>> faces(10, {3, {0, 1, 2}});
  Mesh m(grid(3), faces);
  QD3D_Attr_List* f = new_list(&parsed_face_attr_data.lists);
  add(f, QD3D_ATTR_DIFFUSE, 3, {1, 0, 0});
  add(f, QD3D_ATTR_DIFFUSE, 7, {0, 0, 1});
  ASSERT_EQ(QD3D_OutputMeshToRenderer(&m.record), 1);
  const std::vector<std::string> shown = polygon_surfaces("mesh");
  ASSERT_EQ(shown.size(), 10u);
  const std::string red = shown[2], blue = shown[6];
  EXPECT_NE(red, "");
  EXPECT_NE(red, blue);
  EXPECT_EQ(colour_of(red.c_str()).r, 1.0f);
  EXPECT_EQ(colour_of(blue.c_str()).b, 1.0f);
  // The faces ahead of the first coloured one are only required not to be red; which surface they
  // show is left open.
  for (int p : {0, 1}) EXPECT_NE(shown[p], red) << p;
  // Faces without a value, between the two and after the last, inherit.
  for (int p : {3, 4, 5, 7, 8, 9}) EXPECT_EQ(shown[p], LX_INHERITED_SURFACE_MARKER) << p;
}

// With two faces, number 2 is the last valid one and lands at position 1. The value for face 9
// must neither add a polygon nor make the output fail.
TEST_F(Mesh_Output, FaceValuesPastTheLastFaceAreDropped) {
  Mesh m(grid(3), {{3, {0, 1, 2}}, {3, {0, 2, 1}}});
  QD3D_Attr_List* f = new_list(&parsed_face_attr_data.lists);
  add(f, QD3D_ATTR_DIFFUSE, 2, {1, 0, 0});
  add(f, QD3D_ATTR_DIFFUSE, 9, {0, 1, 0});
  ASSERT_EQ(QD3D_OutputMeshToRenderer(&m.record), 1);
  const std::vector<std::string> shown = polygon_surfaces("mesh");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(colour_of(shown[1].c_str()).r, 1.0f);
}

// The corner fields are zero-based like the record's own indices. A row that tests the entries
// leaves them at 0, and a row that tests a corner keeps its single face valid.
struct Bad_Mesh {
  const char* why;
  std::vector<std::pair<std::int32_t, std::vector<std::uint32_t>>> entries;
  std::uint32_t contours;
  std::uint32_t corner_vertex, corner_face;
};

class Mesh_Topology : public Output_Test, public testing::WithParamInterface<Bad_Mesh> {};

// A rejected mesh returns 0 and must leave no trace but the warning: the object count is the same
// as before and the polygon counter stays at 0, so the topology has to be checked before anything
// is created.
TEST_P(Mesh_Topology, IsSkippedWithAWarningAndTheImportGoesOn) {
  const Bad_Mesh& b = GetParam();
  Mesh m(grid(4), b.entries, b.contours);
  std::uint32_t faces[] = {b.corner_face};
  MF3DMeshCorner corner{b.corner_vertex, 1, faces};
  MF3DMeshCornersObj corners{{MF3D_Tag("crnr"), nullptr}, 1, &corner};
  QD3D_Attr_List* c = new_list(&parsed_mesh_data.corners);
  c->list_object = &corners.header;
  add(c, QD3D_ATTR_NORMAL, 0, {1, 0, 0});
  const int objects_before = objects();
  EXPECT_EQ(QD3D_OutputMeshToRenderer(&m.record), 0);
  EXPECT_EQ(objects(), objects_before);
  EXPECT_TRUE(messages_contain("Mesh skipped")) << b.why;
  EXPECT_EQ(qd3d_num_polygons, 0);
}

// The values sit just past their limits: the grid has vertices 0 to 3, so 4 is the first bad
// index, and with one face entry 1 is the first bad corner face. A contour in first place has no
// earlier face to join.
INSTANTIATE_TEST_SUITE_P(
    Faults, Mesh_Topology,
    testing::Values(Bad_Mesh{"no faces", {}, 0, 0, 0},
                    Bad_Mesh{"vertex index past the vertices", {{3, {0, 1, 4}}}, 0, 0, 0},
                    Bad_Mesh{"a contour first", {{-3, {0, 1, 2}}, {3, {0, 1, 2}}}, 1, 0, 0},
                    Bad_Mesh{"corner vertex past the vertices", {{3, {0, 1, 2}}}, 0, 4, 0},
                    Bad_Mesh{"corner entry past the entries", {{3, {0, 1, 2}}}, 0, 0, 1}));

// The first mesh is made before the level has a diffuse colour and must stay unlinked. The second,
// made after level_diffuse(), must link a green surface; it is called "mesh #2" because the first
// is still in the scene.
TEST_F(Mesh_Output, DefaultSurfaceOnlyWithDefaultAttributes) {
  Mesh a(grid(3), {{3, {0, 1, 2}}});
  ASSERT_EQ(QD3D_OutputMeshToRenderer(&a.record), 1);
  EXPECT_EQ(instance_surface("mesh"), "");
  level_diffuse(0, 1, 0);
  Mesh b(grid(3), {{3, {0, 1, 2}}});
  ASSERT_EQ(QD3D_OutputMeshToRenderer(&b.record), 1);
  const std::string linked = instance_surface("mesh #2");
  ASSERT_NE(linked, "");
  EXPECT_EQ(colour_of(linked.c_str()).g, 1.0f);
}

}  // namespace
