// The DXF importer's geometry, corner by corner: the colour map, entity
// coordinate systems and matrices, faces, lines with width and thickness,
// circles and arcs, polylines, meshes and polyfaces, and bulge arcs.
#include <cmath>
#include <sstream>

#include "tests/translator/frontend/frontend_test_support.h"
#include "tests/translator/importers/dxf/dxf_test_support.h"

namespace {

using namespace dxf_test;

// Reports of the builders reach the importer's message callback.
class Geometry_Test : public Dxf_Test {
 protected:
  void SetUp() override {
    Dxf_Test::SetUp();
    Import_IO_Initialize(file("geometry.dxf").c_str(), DXF_Message_Callback);
  }
  void TearDown() override {
    Import_IO_Free_Indexedpolygons();
    Import_IO_Cleanup();
    Dxf_Test::TearDown();
  }
};

void expect_face(const std::vector<DxfVector>& got, const std::vector<DxfVector>& want, double tolerance = 1e-9) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    expect_near(got[i], want[i], tolerance);
  }
}

TEST(DxfColourMap, AutoCADColoursAndNames) {
  // The standard palette, in 255ths.
  struct Case {
    int index;
    float r, g, b;
  } cases[] = {{10, 255, 0, 0},   {11, 255, 127, 127}, {12, 165, 0, 0},      {18, 38, 0, 0},     {50, 255, 255, 0},
               {130, 0, 255, 255}, {170, 0, 0, 255},   {249, 38, 19, 23},     {250, 0, 0, 0},     {255, 255, 255, 255},
               {1, 255, 0, 0},    {8, 128, 128, 128},  {9, 192, 192, 192},   {109, 19, 38, 23},  {147, 38, 66, 76}};
  ColorMap map;
  ASSERT_EQ(cmapInitAutoCAD(&map), 1);
  for (const Case& c : cases) {
    Color got{};
    EXPECT_EQ(cmapGetColor(c.index, &map, &got), 1);
    EXPECT_NEAR(got.r, c.r / 255, 1e-6) << c.index;
    EXPECT_NEAR(got.g, c.g / 255, 1e-6) << c.index;
    EXPECT_NEAR(got.b, c.b / 255, 1e-6) << c.index;
  }
  for (int index : {256, -1}) {
    Color got{1, 1, 1};
    EXPECT_EQ(cmapGetColor(index, &map, &got), 0);
    EXPECT_EQ(got.r + got.g + got.b, 0.0f);
  }
  EXPECT_EQ(cmapGetAutoCADColorName(3), "green");
  EXPECT_EQ(cmapGetAutoCADColorName(8), "gray");
  EXPECT_EQ(cmapGetAutoCADColorName(9), "light gray");
  EXPECT_EQ(cmapGetAutoCADColorName(10), "10");
  EXPECT_EQ(cmapGetAutoCADColorName(249), "249");
  EXPECT_EQ(cmapGetAutoCADColorName(250), "gray 1");
  EXPECT_EQ(cmapGetAutoCADColorName(255), "gray 6");
  // A map made again after it was destroyed counts from zero.
  ColorMap* first = dxfGetColorMap();
  ASSERT_NE(first, nullptr);
  first->entries[5].counting.polygons = 9;
  dxfDestroyAutoCADMap();
  EXPECT_EQ(dxfGetColorMap()->entries[5].counting.polygons, 0);
  dxfDestroyAutoCADMap();
}

TEST_F(Geometry_Test, ModelRecords) {
  Model_Scope scope;
  DxfModel* model = &scope.model();
  // Taking back the only entity leaves the list empty; the next one heads it.
  DxfEntity* only = modelCreateEntity(model, nullptr);
  modelDestroyEntity(model, only);
  EXPECT_EQ(model->entities.head, nullptr);
  EXPECT_EQ(model->entities.tail, nullptr);
  DxfEntity* next = modelCreateEntity(model, nullptr);
  EXPECT_EQ(next, only);  // the spare is used again
  EXPECT_EQ(model->entities.head, next);
  // Polygons at the top level keep floats; inside a block doubles, as an
  // INSERT moves them before they become floats.
  const DxfVector a{0.1, 1e-9, 3}, b{1, 0, 0}, c{1, 1, 0};
  const DxfPoly* top = polyCreate(model, a, b, c, nullptr);
  EXPECT_EQ(top->corners(), 3);
  EXPECT_EQ(top->corner(0).x, static_cast<double>(0.1f));
  DxfBlock* block = dxfAddBlock("B");
  blockPush(block, "B");
  const DxfPoly* inner = polyCreate(model, a, b, c, &a);
  blockPop();
  EXPECT_EQ(inner->corners(), 4);
  EXPECT_EQ(inner->corner(0).x, 0.1);
  EXPECT_EQ(inner->corner(3).y, 1e-9);
  EXPECT_EQ(model->polygon_count, 2);
  // Names are kept in lower case and found whatever their case.
  EXPECT_EQ(block->name, "b");
  EXPECT_EQ(modelFindBlock(model, "b"), block);
  EXPECT_EQ(modelFindLayer(model, ""), nullptr);
  DxfLayer* lone = modelCreateLayer(model, "");
  EXPECT_EQ(lone->name, "lone entities layer");
  EXPECT_EQ(modelFindLayer(model, "\r"), lone);
}

TEST_F(Geometry_Test, EntityCoordinateSystems) {
  struct Case {
    DxfVector n;
    int ok;
    DxfVector rows[3];
  } cases[] = {
      {{0, 0, 1}, 1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {{0, 0, -1}, 1, {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
      {{1, 0, 0}, 1, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
      // Below 1/64 in x and y the X axis comes from Wy, else from Wz.
      {{0.01, 0, 1}, 1, {{1 / std::sqrt(1.0001), 0, -0.01 / std::sqrt(1.0001)}, {0, 1, 0}, {0.01, 0, 1}}},
      {{0.02, 0, 1}, 1, {{0, 1, 0}, {-1 / std::sqrt(1.0004), 0, 0.02 / std::sqrt(1.0004)}, {0.02, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n.x);
    DxfMatrix m;
    ASSERT_EQ(ecs2wcs(&m, c.n), c.ok);
    for (int r = 0; r < 3; ++r) expect_near({m.at(r, 0), m.at(r, 1), m.at(r, 2)}, c.rows[r], 1e-6);
    expect_near({m.at(3, 0), m.at(3, 1), m.at(3, 2)}, {0, 0, 0});
  }
  DxfMatrix m;
  EXPECT_EQ(ecs2wcs(&m, {0, 0, 0}), 0);
  EXPECT_TRUE(messages_contain("ecs2wcs: (2) Bad entity coordinate system (0 0 0)."));
}

TEST(DxfMatrices, RotationScaleTranslationAndNormals) {
  DxfMatrix m = m4_identity_matrix();
  m4_rotate_z(&m, static_cast<float>(M_PI / 2));
  expect_near({m.at(0, 0), m.at(0, 1), m.at(0, 2)}, {0, -1, 0}, 1e-7);
  expect_near({m.at(1, 0), m.at(1, 1), m.at(1, 2)}, {1, 0, 0}, 1e-7);
  expect_near(v3_transformed({1, 0, 0}, m), {0, -1, 0}, 1e-7);
  // Pre-multiplying: the scale acts first, then the move.
  DxfMatrix t = m4_identity_matrix();
  m4_translate(&t, {1, 2, 3});
  m4_scale(&t, {2, 2, 2});
  expect_near(v3_transformed({1, 1, 1}, t), {3, 4, 5});
  // A triangle with sides of 1e-4 still has a normal.
  const DxfVector tiny[3] = {{0, 0, 0}, {1e-4, 0, 0}, {0, 1e-4, 0}};
  DxfVector n;
  EXPECT_EQ(v3_compute_normal(3, tiny, &n), 1);
  expect_near(n, {0, 0, 1});
  const DxfVector line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  EXPECT_EQ(v3_compute_normal(3, line, &n), 0);
}

TEST_F(Geometry_Test, LinesBecomeStripsWallsAndBoxes) {
  Model_Scope scope;
  const DxfMatrix id = m4_identity_matrix();
  const std::string layer = "l", colour;
  // The dummy width makes a strip of a bare line.
  dxfAddLine(id, nullptr, 0, {0, 0, 0}, {10, 0, 0}, 0, 0, 0, layer, colour);
  ASSERT_EQ(scope.faces().size(), 1u);
  expect_face(scope.faces()[0], {{10, 0.05, 0}, {0, 0.05, 0}, {0, -0.05, 0}, {10, -0.05, 0}}, 1e-7);
  // A vertical line's strip stands in the XZ plane.
  dxfAddLine(id, nullptr, 0, {0, 0, 0}, {0, 0, 5}, 0, 0, 0, layer, colour);
  expect_near(scope.faces()[1][1], {-0.05, 0, 0}, 1e-7);
  expect_near(scope.faces()[1][2], {0.05, 0, 0}, 1e-7);
  // With the extrusion (0, 1, 0) a line along x lies in the XZ plane too.
  const DxfVector e{0, 1, 0};
  dxfAddLine(id, &e, 1, {0, 0, 0}, {10, 0, 0}, 0, 0, 0, layer, colour);
  expect_near(scope.faces()[2][1], {0, 0, 0.05}, 1e-7);
  expect_near(scope.faces()[2][2], {0, 0, -0.05}, 1e-7);
  // Widths and a thickness make a closed box of six faces.
  dxfAddLine(id, nullptr, 0, {0, 0, 0}, {10, 0, 0}, 1, 2, 2, layer, colour);
  ASSERT_EQ(scope.faces().size(), 9u);
  DxfVector lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
  const auto box = scope.faces();
  for (std::size_t f = 3; f < 9; ++f)
    for (const DxfVector& v : box[f])
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
  expect_near(lo, {0, -1, 0});
  expect_near(hi, {10, 1, 1});
  // A start without width makes a triangle; negative widths turn the strip.
  dxfAddLine(id, nullptr, 0, {0, 0, 0}, {10, 0, 0}, 0, 0, 2, layer, colour);
  expect_face(scope.faces()[9], {{10, 1, 0}, {0, 0, 0}, {10, -1, 0}});
  dxfAddLine(id, nullptr, 0, {0, 0, 0}, {10, 0, 0}, 0, -2, -2, layer, colour);
  expect_face(scope.faces()[10], {{0, 1, 0}, {0, -1, 0}, {10, -1, 0}, {10, 1, 0}});
  // Widths of opposite signs make nothing.
  dxfAddLine(id, nullptr, 0, {0, 0, 0}, {10, 0, 0}, 0, 1, -1, layer, colour);
  EXPECT_EQ(scope.faces().size(), 11u);
  EXPECT_TRUE(messages_contain("dxfAddLine: Width of endpoints have opposite signs (1 vs. -1)."));
  // Without a dummy width a bare line makes nothing.
  dxf_line_arc_dummy_width = 0;
  dxfAddLine(id, nullptr, 0, {0, 0, 0}, {10, 0, 0}, 0, 0, 0, layer, colour);
  EXPECT_EQ(scope.faces().size(), 11u);
}

TEST_F(Geometry_Test, ThickLineIsOneWall) {
  Model_Scope scope;
  write_file(file("line.dxf"), entities("0\nLINE\n8\nl\n10\n0\n20\n0\n30\n0\n11\n4\n21\n0\n31\n0\n39\n3\n0\nLINE\n8\nl\n"
                                        "10\n0\n20\n0\n30\n0\n11\n4\n21\n0\n31\n0\n39\n-3\n"));
  LX_File_Reader reader;
  ASSERT_TRUE(reader.Open(file("line.dxf").c_str()));
  DXF_Reader_Attach(&reader, false, false);
  for (int i = 0; i < 4; ++i) get_tag();
  entity(DXF_Dispatch_Start::Seeking);
  DXF_Reader_Detach();
  ASSERT_EQ(scope.faces().size(), 2u);
  expect_face(scope.faces()[0], {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}});
  expect_face(scope.faces()[1], {{0, 0, 0}, {0, 0, -3}, {4, 0, -3}, {4, 0, 0}});
}

TEST_F(Geometry_Test, CirclesAreDiscsAndTubes) {
  Model_Scope scope;
  const DxfMatrix id = m4_identity_matrix();
  dxfAddCircle(id, {1, 2, 0}, 1, 0, "c", "");
  auto faces = scope.faces();
  ASSERT_EQ(faces.size(), 30u);
  for (const auto& f : faces) expect_near(f[2], {1, 2, 0});
  expect_near(faces[29][1], faces[0][0], 0);  // the last point is the first
  dxf_add_end_faces = 0;
  dxfAddCircle(id, {0, 0, 0}, 1, 2, "c", "");
  EXPECT_EQ(scope.faces().size(), 60u);
  dxf_add_end_faces = 1;
  dxfAddCircle(id, {0, 0, 0}, 1, 2, "c", "");
  faces = scope.faces();
  ASSERT_EQ(faces.size(), 150u);
  // Per segment: the bottom cap, the top cap, then the wall.
  EXPECT_EQ(faces[60].size(), 3u);
  EXPECT_EQ(faces[60][2].z, 0.0);
  EXPECT_EQ(faces[61][2].z, 2.0);
  EXPECT_EQ(faces[62].size(), 4u);
}

TEST_F(Geometry_Test, ArcsAreWallsBandsAndSubstitutedCircles) {
  Model_Scope scope;
  const DxfMatrix id = m4_identity_matrix();
  const DxfVector e{0, 0, 1};
  const double quarter = 90 * kDxfDegreesToRadians;
  dxfAddArc(id, &e, 1, {0, 0, 0}, 1, 0, quarter, 1, "a", "");
  EXPECT_EQ(scope.faces().size(), 8u);
  dxf_add_end_faces = 1;
  dxfAddArc(id, &e, 1, {0, 0, 0}, 1, 0, quarter, 1, "a", "");
  EXPECT_EQ(scope.faces().size(), 8u + 26u);
  dxf_add_end_faces = 0;
  // A thick arc of a full turn is a tube.
  dxfAddArc(id, &e, 1, {0, 0, 0}, 1, 0, kDxfFullTurn, 1, "a", "");
  EXPECT_EQ(scope.faces().size(), 34u + 30u);
  EXPECT_TRUE(messages_contain("dxfAddArc: Circle substituted for arc with 360 degree range."));
  // 270 to 90 degrees runs through 180 degrees: 16 segments.
  dxfAddArc(id, &e, 1, {0, 0, 0}, 1, 270 * kDxfDegreesToRadians, quarter, 1, "a", "");
  EXPECT_EQ(scope.faces().size(), 64u + 16u);
  // A flat arc is a band as wide as the dummy width: r - 0.1 to r + 0.1.
  dxf_line_arc_dummy_width = 0.2f;
  dxfAddArc(id, &e, 1, {0, 0, 0}, 1, 0, quarter, 0, "a", "");
  auto faces = scope.faces();
  ASSERT_EQ(faces.size(), 88u);
  EXPECT_NEAR(std::hypot(faces[80][1].x, faces[80][1].y), 0.9, 1e-6);
  EXPECT_NEAR(std::hypot(faces[80][2].x, faces[80][2].y), 1.1, 1e-6);
  // A flat full turn with a dummy width is a ring of N + 1 segments; arcs
  // beyond one turn are held to one.
  dxfAddArc(id, &e, 1, {0, 0, 0}, 1, 0, kDxfFullTurn, 0, "a", "");
  EXPECT_EQ(scope.faces().size(), 88u + 31u);
  dxfAddArc(id, &e, 1, {0, 0, 0}, 1, 0, 4 * kDxfFullTurn, 0, "a", "");
  EXPECT_EQ(scope.faces().size(), 119u + 31u);
  dxf_line_arc_dummy_width = 0;
  dxfAddArc(id, &e, 1, {0, 0, 0}, 1, 0, quarter, 0, "a", "");
  EXPECT_EQ(scope.faces().size(), 150u);
}

TEST_F(Geometry_Test, SolidsAndFacesWithoutArea) {
  Model_Scope scope;
  write_file(file("solid.dxf"),
             entities(pairs({{0, "SOLID"}, {8, "s"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"},
                             {22, "1"}, {13, "1"}, {23, "1"}, {39, "2"}}) +
                      pairs({{0, "SOLID"}, {8, "s"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}}) +
                      face3d("f", {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}})));
  LX_File_Reader reader;
  ASSERT_TRUE(reader.Open(file("solid.dxf").c_str()));
  DXF_Reader_Attach(&reader, false, false);
  for (int i = 0; i < 4; ++i) get_tag();
  entity(DXF_Dispatch_Start::Seeking);
  DXF_Reader_Detach();
  const auto faces = scope.faces();
  // Five faces of the thick SOLID, no bottom, the top facing up; a triangle
  // of three corners; the 3DFACE without area makes four strips instead of
  // itself.
  ASSERT_EQ(faces.size(), 5u + 1u + 4u);
  expect_face(faces[0], {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}});
  expect_face(faces[1], {{0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {0, 0, 2}});
  expect_face(faces[2], {{1, 0, 0}, {1, 1, 0}, {1, 1, 2}, {1, 0, 2}});
  expect_face(faces[3], {{1, 1, 0}, {0, 1, 0}, {0, 1, 2}, {1, 1, 2}});
  expect_face(faces[4], {{0, 1, 0}, {0, 0, 0}, {0, 0, 2}, {0, 1, 2}});
  expect_face(faces[5], {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}});
  EXPECT_EQ(polyline_mem_info.zero_area_polygons, 1);
}

TEST_F(Geometry_Test, ReversedFacesAndFocusBlocksDropNothingElse) {
  Model_Scope scope;
  dxf_reverse_faces = 1;
  const DxfVector a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{0, 1, 0};
  dxfAdd3Dface(&a, &b, &c, &d, "r", "", nullptr);
  expect_face(scope.faces()[0], {d, c, b, a});
  dxf_reverse_faces = 0;
  blockPush(nullptr, "FOC_A");
  dxfAdd3Dface(&a, &b, &c, &d, "r", "", nullptr);
  blockPop();
  EXPECT_EQ(scope.faces().size(), 1u);
  EXPECT_EQ(all_messages().find("Unable to create entity"), std::string::npos);
}

DxfPolyLine closed_square(double thickness) {
  DxfPolyLine r;
  r.in_use = 1;
  r.flags = DXF_PLINE_CLOSED | DXF_PLINE_3D;
  r.thickness = thickness;
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
    r.vertices.push_back({0, static_cast<double>(x), static_cast<double>(y), 0, 0, 0, 0});
  return r;
}

std::vector<std::vector<int>> record_polygons(std::int64_t polygons) {
  std::vector<std::vector<int>> out;
  std::int64_t at = 0;
  for (std::int64_t p = 0; p < polygons; ++p) {
    std::vector<int> poly;
    for (std::uint32_t k = 0; k < IPI->vertices_per_polygon[p]; ++k) poly.push_back(IPI->vertex_indices[at++]);
    out.push_back(poly);
  }
  return out;
}

TEST_F(Geometry_Test, ClosedPolylinesArePolygonsAndPrisms) {
  Model_Scope scope;
  const DxfMatrix id = m4_identity_matrix();
  const DXF_Output_Placement place{&id, true};
  std::int64_t v = 0, p = 0, i = 0;
  {
    DxfPolyLine flat = closed_square(0);
    linePolyLineCount(&flat, &v, &p, &i, nullptr);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(i, 4);
    ASSERT_NE(Import_IO_Alloc_Indexedpolygons(1, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
    linePolyLineConvertToLumora(&flat, place, {});
    EXPECT_EQ(record_polygons(1), (std::vector<std::vector<int>>{{1, 2, 3, 4}}));
  }
  DxfPolyLine thick = closed_square(2);
  linePolyLineCount(&thick, &v, &p, &i, nullptr);
  EXPECT_EQ(v, 8);
  EXPECT_EQ(p, 4);
  EXPECT_EQ(i, 16);
  ASSERT_NE(Import_IO_Alloc_Indexedpolygons(4, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
  const DXF_Record_Position written = linePolyLineConvertToLumora(&thick, place, {});
  EXPECT_EQ(written.polygon, 4);
  // The square runs anticlockwise: the sides go along it, bottom to top.
  EXPECT_EQ(record_polygons(4),
            (std::vector<std::vector<int>>{{1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}}));
  dxf_add_end_faces = 1;
  DxfPolyLine capped = closed_square(2);
  linePolyLineCount(&capped, &v, &p, &i, nullptr);
  EXPECT_EQ(p, 6);
  EXPECT_EQ(i, 24);
  ASSERT_NE(Import_IO_Alloc_Indexedpolygons(6, 24, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
  linePolyLineConvertToLumora(&capped, place, {});
  // The bottom faces down, the top up.
  const auto polygons = record_polygons(6);
  EXPECT_EQ(polygons[0], (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(polygons[1], (std::vector<int>{5, 6, 7, 8}));
  // The top ring stands 2 higher in the drawing, which is y in the scene.
  EXPECT_EQ(IPI->vertices[4].y, 2.0f);
}

TEST_F(Geometry_Test, MeshClosuresAndPolyfaceIndices) {
  Model_Scope scope;
  const std::int64_t expected[4] = {6, 9, 8, 12};
  const std::uint16_t closures[4] = {0, DXF_PLINE_CLOSED, DXF_PLINE_CLOSED_N, DXF_PLINE_CLOSED | DXF_PLINE_CLOSED_N};
  for (int c = 0; c < 4; ++c) {
    DxfPolyLine mesh;
    mesh.flags = DXF_PLINE_MESH | closures[c];
    mesh.m_count = 3;
    mesh.n_count = 4;
    mesh.mesh_vertices.assign(12, {0, 0, 0});
    std::int64_t v, p, i;
    meshPolyLineCount(&mesh, &v, &p, &i);
    EXPECT_EQ(p, expected[c]) << c;
    EXPECT_EQ(i, 4 * expected[c]) << c;
    EXPECT_EQ(v, 12);
  }
  DxfPolyLine both;
  both.flags = DXF_PLINE_MESH | DXF_PLINE_CLOSED | DXF_PLINE_CLOSED_N;
  both.m_count = 3;
  both.n_count = 4;
  both.mesh_vertices.assign(12, {0, 0, 0});
  ASSERT_NE(Import_IO_Alloc_Indexedpolygons(12, 48, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
  const DxfMatrix id = m4_identity_matrix();
  meshPolyLineConvertToLumora(&both, {&id, true}, {});
  const auto quads = record_polygons(12);
  EXPECT_EQ(quads[0], (std::vector<int>{1, 5, 6, 2}));
  EXPECT_EQ(quads[6], (std::vector<int>{9, 1, 2, 10}));   // closed in M
  EXPECT_EQ(quads[9], (std::vector<int>{4, 8, 5, 1}));    // closed in N
  EXPECT_EQ(quads[11], (std::vector<int>{12, 4, 1, 9}));  // both

  DxfPolyLine face;
  face.in_use = 1;
  face.has_storage = true;
  face.flags = DXF_PLINE_POLYFACE;
  for (int k = 0; k < 8; ++k) ASSERT_NE(plineAllocateFaceVertex(&face), nullptr);
  const std::int32_t quad[4] = {1, 2, 3, 4}, triangle[4] = {5, 6, 7, 0}, bad[4] = {1, 2, 0, 0}, beyond[4] = {1, 2, 9, 4};
  EXPECT_EQ(plineAssignFaceVerts(&face, quad), 1);
  EXPECT_EQ(plineAssignFaceVerts(&face, triangle), 1);
  EXPECT_EQ(plineAssignFaceVerts(&face, bad), 0);
  EXPECT_TRUE(messages_contain("plineAssignFaceVerts: Invalid face indices: 1 2 0 0."));
  EXPECT_EQ(plineAssignFaceVerts(&face, beyond), 0);
  EXPECT_TRUE(messages_contain("Vertex index (9) is greater than number read so far (8)."));
  std::int64_t v, p, i;
  facePolyLineCount(&face, &v, &p, &i);
  EXPECT_EQ(p, 2);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(v, 8);
}

TEST_F(Geometry_Test, BulgeArcs) {
  Model_Scope scope;
  DxfVector centre;
  double start, end, radius;
  dxfCalcArc(1, {0, 0, 0}, {2, 0, 0}, &centre, &start, &end, &radius);
  expect_near(centre, {1, 0, 0});
  EXPECT_NEAR(start, M_PI, 1e-12);
  EXPECT_NEAR(end, 0, 1e-12);
  EXPECT_EQ(radius, 1);
  EXPECT_EQ(dxfComputeNumArcSegments(start, end), 16);

  dxfCalcArc(-1, {0, 0, 0}, {2, 0, 0}, &centre, &start, &end, &radius);
  EXPECT_NEAR(start, 0, 1e-12);
  EXPECT_NEAR(end, M_PI, 1e-12);
  DxfVector points[20];
  const DxfMatrix id = m4_identity_matrix();
  EXPECT_EQ(dxfAddIndexedPolygonArc(points, 0, 0, id, centre, radius, start, end, 0, -1.0f), 16);
  expect_near(points[15], {2, 0, 0}, 1e-9);
  EXPECT_GT(points[7].y, 0.9);  // through (1, 1, 0)
  EXPECT_EQ(dxfAddIndexedPolygonArc(points, 0, 0, id, centre, radius, start, end, 1, -1.0f), 15);
  // Below the angle tolerance a bulge is one straight step, to the vertex.
  dxfCalcArc(0.0005, {0, 0, 0}, {2, 0, 0}, &centre, &start, &end, &radius);
  EXPECT_EQ(dxfComputeNumArcSegments(start, end), 1);
  DxfPolyLine r = closed_square(0);
  r.vertices[0].bulge = 0.0005f;
  std::int64_t v, p, i;
  linePolyLineCount(&r, &v, &p, &i, nullptr);
  EXPECT_EQ(v, 4);
  ASSERT_NE(Import_IO_Alloc_Indexedpolygons(1, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
  linePolyLineConvertToLumora(&r, {&id, true}, {});
  EXPECT_EQ(IPI->vertices[1].x, 1.0f);
  EXPECT_EQ(IPI->vertices[1].z, 0.0f);
}

TEST_F(Geometry_Test, WidePolylinesAreMitredStrips) {
  Model_Scope scope;
  DxfPolyLine r;
  r.in_use = 1;
  r.layer = "w";
  for (int x : {0, 5, 10}) r.vertices.push_back({0, static_cast<double>(x), 0, 0, 1, 1, 0});
  linePolyLine(&r);
  const auto faces = scope.faces();
  ASSERT_EQ(faces.size(), 2u);
  expect_face(faces[0], {{5, 0.5, 0}, {0, 0.5, 0}, {0, -0.5, 0}, {5, -0.5, 0}}, 1e-6);
  expect_face(faces[1], {{10, 0.5, 0}, {5, 0.5, 0}, {5, -0.5, 0}, {10, -0.5, 0}}, 1e-6);
  // Curbs lower than the length tolerance make no curbs of their own.
  dxf_curbs_enabled = 1;
  dxf_curbs_height = 1e-6f;
  DxfPolyLine thin;
  thin.in_use = 1;
  for (int x : {0, 5}) thin.vertices.push_back({0, static_cast<double>(x), 0, 0, 0, 0, 0});
  thin.vertices.push_back({0, 5, 5, 0, 0, 0, 0});
  linePolyLine(&thin);
  // Two segments, each a strip and two curbs.
  EXPECT_EQ(scope.faces().size(), 2u + 2u * 3u);
}

// A bulge whose widths differ narrows along its arc, chord after chord,
// from the start width at the vertex the polyline leaves to the end width
// at the next, whichever way the arc turns: each chord's square end is the
// next one's start (faces {end+, start+, start-, end-}).
TEST_F(Geometry_Test, TaperedBulgesNarrowAlongTheArc) {
  for (const float bulge : {1.0f, -1.0f}) {
    SCOPED_TRACE(bulge);
    Model_Scope scope;
    DxfPolyLine r;
    r.in_use = 1;
    r.layer = "b";
    r.vertices.push_back({0, 0, 0, 0, 1, 0.2f, bulge});
    r.vertices.push_back({0, 2, 0, 0, 0.2f, 0.2f, 0});
    linePolyLine(&r);
    const auto faces = scope.faces();
    ASSERT_EQ(faces.size(), 16u);
    auto gap = [](const DxfVector& p, const DxfVector& q) {
      const DxfVector d = p - q;
      return std::sqrt(v3_dot(d, d));
    };
    EXPECT_NEAR(gap(faces[0][1], faces[0][2]), 1.0, 1e-6);  // square at the start
    EXPECT_NEAR(gap(faces[15][0], faces[15][3]), 0.2, 1e-6);
    EXPECT_NEAR((faces[0][1] + faces[0][2]).x / 2, 0, 1e-9);
    for (std::size_t k = 0; k + 1 < faces.size(); ++k) {
      SCOPED_TRACE(k);
      expect_near(faces[k][0], faces[k + 1][1], 1e-9);
      expect_near(faces[k][3], faces[k + 1][2], 1e-9);
    }
    // Half way round, half way from 1 to 0.2, along the mitre of a turn of
    // 180 / 16 degrees.
    EXPECT_NEAR(gap(faces[7][0], faces[7][3]), 0.6 / std::cos(M_PI / 32), 1e-6);
  }
}

// Faces whose corners come in any group code order (a modeller that writes
// 13/23/33 first, then 12, 11, 10) read as ezdxf reads them, corner for
// corner; a face without a fourth corner is a triangle.
TEST_F(Geometry_Test, CornersAreKeyedByGroupCodeAsEzdxfReadsThem) {
  Model_Scope scope;
  const auto listing = vx_test_support::Run_Program(
      "/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/dxf/shuffled_faces.py", file("shuffled.dxf").string()},
      dir_);
  ASSERT_EQ(listing.status, 0) << "python3-ezdxf is needed (scripts/install-deps.sh): " << listing.err;
  std::vector<std::vector<DxfVector>> want;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    int n = 0;
    words >> n;
    std::vector<DxfVector> face(n);
    for (DxfVector& c : face) words >> c.x >> c.y >> c.z;
    want.push_back(face);
  }
  ASSERT_GT(want.size(), 60u);
  LX_File_Reader reader;
  ASSERT_TRUE(reader.Open(file("shuffled.dxf").c_str()));
  DXF_Reader_Attach(&reader, false, false);
  for (int i = 0; i < 4; ++i) get_tag();
  entity(DXF_Dispatch_Start::Seeking);
  DXF_Reader_Detach();
  const auto faces = scope.faces();
  ASSERT_EQ(faces.size(), want.size());
  for (std::size_t f = 0; f < want.size(); ++f) {
    SCOPED_TRACE(f);
    expect_face(faces[f], want[f], 1e-5);  // the model keeps floats
  }
}

}  // namespace
