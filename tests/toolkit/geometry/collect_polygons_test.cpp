// Polygon collection and the tessellation of collected polygons: cleaning,
// fans, concave polygons and polygons with holes through libGLU and through
// the toolkit's own triangulator (areas checked), the conversion's defaults
// and facet normals, dropped contours, refused polygons, and whole meshes
// collected from a scene for an exporter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh_test_support.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_list.h"
#include "toolkit/surfaces/texture_projection.h"

namespace {

using mesh_test::MeshTest;

// One polygon (or contour) as a primitive renderer would hand it over.
struct Contour {
  // The initialisers let a test write just the points, as in send({kSquare}), for a closed polygon
  // of one contour without colours or normals.
  std::vector<LdVector> points = {};
  std::vector<LX_RGBA> colours = {};   // 0, 1 or one per point
  std::vector<LdVector> normals = {};  // likewise
  // A nonzero more says that another contour of the same polygon follows; the last contour carries
  // 0 and so completes the polygon. Holes are sent after their outer contour.
  std::int16_t hole = 0, more = 0;
};

// Polygons go in through send, pile up in record, and come out as one indexed mesh through
// convert. The options steer how the callback treats each polygon as it arrives. A test that runs
// several rounds has to free the mesh, clear the pointer, clean up the collection and initialise
// the record again before the next round; the options and scene settings carry over until they are
// changed.
class Collect : public MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    LX_CollectPolygonData_Init(&record);
    // Asks for all four attributes. Tests that initialise the record again do not repeat this, and
    // the ones that check colours, normals or texture coordinates use the record as it is left
    // here.
    record.wanted = LX_COLLECT_COLOURS | LX_COLLECT_NORMALS | LX_COLLECT_TEXTURES | LX_COLLECT_TANGENTS;
    LX_CollectPolygonData_VertexOptionsInit(&options);
  }
  void TearDown() override {
    // Frees whatever the last conversion left, also after a failed assertion. A test that frees
    // the mesh itself must set the pointer to null, or it would be freed twice here.
    if (mesh) LX_Free_IndexedPolygons_Record(mesh);
    LX_CollectPolygonData_Cleanup();
    MeshTest::TearDown();
  }

  // Hands the contour to the collection callback as direct delivery does.
  void send(const Contour& c) {
    // These vectors, and the structures below that point into them, end with this call, so the
    // callback must have taken over what it needs before it returns.
    std::vector<LdHVector> v, n, col;
    for (const LdVector& p : c.points) v.push_back({p.x, p.y, p.z, 1});
    for (const LdVector& p : c.normals) n.push_back({p.x, p.y, p.z, 1});
    // The fourth component carries the alpha of a colour, whereas points and normals get 1.
    for (const LX_RGBA& p : c.colours) col.push_back({p.r, p.g, p.b, p.a});
    LX_Poly_Pipeline_Info P{};
    P.num_vertices = static_cast<std::int16_t>(v.size());
    P.num_normals = static_cast<std::int16_t>(n.size());
    // The count is passed as given: 0 for none, 1 for a colour shared by the whole contour, or one
    // per vertex.
    P.num_colours = static_cast<std::int16_t>(col.size());
    P.closed = 1;
    P.hole = c.hole;
    P.more_contours = c.more;
    P.vertices = v.data();
    P.normals = n.empty() ? nullptr : n.data();
    P.colours = col.empty() ? nullptr : col.data();
    LX_SendPolyData_Info info{};
    // The same pair, record first and options second, is handed to Do_SendPolygonData in the scene
    // tests below.
    info.client_word1 = &record;
    info.client_word2 = &options;
    info.polygon = &P;
    LX_CollectPolygonData_Callback(&info);
  }
  // Overwrites the mesh pointer without freeing what it held. By default missing attributes stay
  // missing; with keep_missing 0 they are filled with defaults.
  int convert(std::int16_t keep_missing = 1, std::int16_t facet_normals = 0) {
    return LX_CollectPolygonData_Convert(&record, &mesh, 0, keep_missing, facet_normals, 0);
  }

  LX_CollectPolygonData_Struct record;
  LX_CollectPolygonData_VertexOptions options;
  LX_IndexedPolygons_Struct* mesh = nullptr;
};

// Counterclockwise seen from +z, with area 16.
const std::vector<LdVector> kSquare = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
// Runs clockwise, against the square around it, and has area 4, so the ring between them measures
// 12.
const std::vector<LdVector> kHole = {{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
// Area 5: a 3 by 1 foot and a 1 by 2 upright. The corner at (1, 1) is the one that turns inward.
const std::vector<LdVector> kLShape = {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}};

// Sum of the areas of a mesh's polygons (fans from their first corner).
double mesh_area(const LX_IndexedPolygons_Struct* m) {
  double area = 0;
  // Offset of the current polygon's first corner in the flat index list. It advances by each
  // polygon's corner count, and the stored indices start at 1, hence the subtraction.
  std::int64_t e = 0;
  for (std::int32_t p = 0; p < m->polygons; ++p) {
    const int n = m->vertices_per_polygon[p];
    const LdVector& a = m->vertices.values[m->vertices.indices[e] - 1];
    for (int k = 1; k + 1 < n; ++k) {
      const LdVector& b = m->vertices.values[m->vertices.indices[e + k] - 1];
      const LdVector& c = m->vertices.values[m->vertices.indices[e + k + 1] - 1];
      const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
      // Half the length of the cross product, which has no sign: triangles that overlap or appear
      // twice add to the sum, so the area also shows doubled output. Index lists with hole markers
      // cannot be measured this way.
      area += 0.5 * std::sqrt((uy * vz - uz * vy) * (uy * vz - uz * vy) + (uz * vx - ux * vz) * (uz * vx - ux * vz) +
                              (ux * vy - uy * vx) * (ux * vy - uy * vx));
    }
    e += n;
  }
  return area;
}

bool all_triangles(const LX_IndexedPolygons_Struct* m) {
  // Holds for a mesh without polygons too, so the tests check the area beside it.
  for (std::int32_t p = 0; p < m->polygons; ++p)
    if (m->vertices_per_polygon[p] != 3) return false;
  return true;
}

// No triangle's centre lies inside the square (1, 1) - (3, 3).
bool hole_left_open(const LX_IndexedPolygons_Struct* m) {
  for (std::int32_t p = 0; p < m->polygons; ++p) {
    double cx = 0, cy = 0;
    for (int k = 0; k < 3; ++k) {
      // Addresses corners as 3 * p + k, which is right only when the mesh consists of triangles;
      // callers check that first.
      const LdVector& v = m->vertices.values[m->vertices.indices[3 * p + k] - 1];
      cx += v.x / 3, cy += v.y / 3;
    }
    // Strict comparisons: a centre exactly on the hole's edge counts as outside it.
    if (cx > 1 && cx < 3 && cy > 1 && cy < 3) return false;
  }
  return true;
}

// The three tessellation roads: libGLU, the triangulator, its sweep.
struct Road {
  const char* name;
  // Copied to the scene's alt_triangulation and assume_complex_polygons before polygons are sent.
  std::int16_t own, complex;
};
const Road kRoads[] = {{"libGLU", 0, 0}, {"triangulator", 1, 0}, {"sweep", 1, 1}};

TEST_F(Collect, SquareWithHoleBecomesTrianglesCoveringTheRingOnEveryRoad) {
  for (const Road& road : kRoads) {
    curr_scene->alt_triangulation = road.own;
    curr_scene->assume_complex_polygons = road.complex;
    // Runs with the triangulation options off as well: a polygon with a hole has to come out as
    // triangles either way.
    for (std::int16_t triangulate : {0, 1}) {
      LX_CollectPolygonData_Init(&record);
      options.triangulate_all = triangulate;
      options.triangulate_concave = triangulate;
      send({kSquare, {}, {}, 0, 5});
      send({kHole, {}, {}, 1, 0});
      ASSERT_EQ(convert(), 0);
      ASSERT_NE(mesh, nullptr) << road.name;
      EXPECT_TRUE(all_triangles(mesh)) << road.name;
      // The outer area of 16 less the hole's 4.
      EXPECT_NEAR(mesh_area(mesh), 12.0, 1e-4) << road.name;
      EXPECT_TRUE(hole_left_open(mesh)) << road.name;
      EXPECT_VALID_MESH(mesh);
      LX_Free_IndexedPolygons_Record(mesh);
      mesh = nullptr;
      LX_CollectPolygonData_Cleanup();
    }
  }
  EXPECT_EQ(mesh_test::problems(), "");
}

TEST_F(Collect, ConcavePolygonsAreTriangulatedOnlyWhenAsked) {
  for (const Road& road : kRoads) {
    curr_scene->alt_triangulation = road.own;
    curr_scene->assume_complex_polygons = road.complex;
    LX_CollectPolygonData_Init(&record);
    options.triangulate_concave = 1;
    send({kLShape});
    send({kSquare});  // convex: stays whole
    ASSERT_EQ(convert(), 0);
    ASSERT_NE(mesh, nullptr);
    // Polygons keep the order they were sent in, so the square is the last one and the loop below
    // stops short of it.
    EXPECT_EQ(mesh->vertices_per_polygon[mesh->polygons - 1], 4) << road.name;
    EXPECT_NEAR(mesh_area(mesh), 5.0 + 16.0, 1e-4) << road.name;
    for (std::int32_t p = 0; p + 1 < mesh->polygons; ++p) EXPECT_EQ(mesh->vertices_per_polygon[p], 3);
    LX_Free_IndexedPolygons_Record(mesh);
    mesh = nullptr;
    LX_CollectPolygonData_Cleanup();
  }
  // No option: the concave polygon is collected whole.
  LX_CollectPolygonData_Init(&record);
  // Initialising the record leaves the options alone, so the flag set in the loop has to be
  // cleared by hand.
  options.triangulate_concave = 0;
  send({kLShape});
  ASSERT_EQ(convert(), 0);
  ASSERT_EQ(mesh->polygons, 1);
  EXPECT_EQ(mesh->vertices_per_polygon[0], 6);
}

TEST_F(Collect, TriangulateAllFansAndSplitAboveFourLeavesQuadrilaterals) {
  options.triangulate_all = 1;
  send({{{0, 0, 0}, {2, 0, 0}, {3, 2, 0}, {1, 3, 0}, {-1, 2, 0}}});
  ASSERT_EQ(convert(), 0);
  ASSERT_EQ(mesh->polygons, 3);
  // The x of the first and third corner of each triangle. A fan from corner 0 gives (0, 1, 2), (0,
  // 2, 3) and (0, 3, 4), whose third corners lie at x = 3, 1 and -1.
  const float first_x[] = {0, 0, 0}, third_x[] = {3, 1, -1};
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(mesh->vertices.values[mesh->vertices.indices[3 * p] - 1].x, first_x[p]);
    EXPECT_EQ(mesh->vertices.values[mesh->vertices.indices[3 * p + 2] - 1].x, third_x[p]);
  }
  LX_Free_IndexedPolygons_Record(mesh);
  mesh = nullptr;
  LX_CollectPolygonData_Cleanup();

  LX_CollectPolygonData_Init(&record);
  // Left on, this would split the square too, and the test wants it whole.
  options.triangulate_all = 0;
  options.split_above_four = 1;
  send({kSquare});
  send({{{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {0, 2, 0}, {-1, 1, 0}}});
  ASSERT_EQ(convert(), 0);
  // The square stays at four corners; the hexagon becomes 6 - 2 = 4 triangles.
  EXPECT_EQ(mesh_test::sizes(mesh), (std::vector<std::int32_t>{4, 3, 3, 3, 3}));
}

TEST_F(Collect, RepeatedAndClosingVerticesAreDroppedAndDegeneratePolygonsIgnored) {
  // Six points shrink to three: the run of (1, 0, 0) counts once, and the last point repeats the
  // first.
  send({{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}});
  send({{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}}});  // two distinct points
  ASSERT_EQ(convert(), 0);
  ASSERT_EQ(mesh->polygons, 1);
  EXPECT_EQ(mesh->vertices_per_polygon[0], 3);
  EXPECT_EQ(mesh_test::polygon_points(mesh, 0), "0 0 0|1 0 0|1 1 0");
}

TEST_F(Collect, OneColourServesEveryCornerAndMissingColoursGetDefaults) {
  send({kSquare, {{1, 0, 0, 1}}});
  send({{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}});  // no colours
  // Passing 0 asks for defaults where a polygon brought no colours.
  ASSERT_EQ(convert(0), 0);
  ASSERT_EQ(mesh->colors.count, 5);  // four collected and the default
  for (int e = 0; e < 4; ++e) EXPECT_EQ(mesh_test::corner_value(mesh, LX_IP_COLORS, e).x, 1.0f);
  // Corners 4 to 6 belong to the triangle. Indices start at 1, so 5 refers to values[4], the
  // default added after the four collected colours.
  for (int e = 4; e < 7; ++e) EXPECT_EQ(mesh->colors.indices[e], 5);
  EXPECT_EQ(mesh->colors.values[4].y, 1.0f);
  EXPECT_VALID_MESH(mesh);
  LX_Free_IndexedPolygons_Record(mesh);
  mesh = nullptr;
  // The same record is converted a second time, so a conversion must not use up what was
  // collected. Now the missing colours stay missing and their index is -1.
  ASSERT_EQ(convert(1), 0);
  EXPECT_EQ(mesh->colors.count, 4);
  for (int e = 4; e < 7; ++e) EXPECT_EQ(mesh->colors.indices[e], -1);
}

TEST_F(Collect, FacetNormalsGiveOneNormalPerPolygon) {
  send({kSquare});
  send({{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}});
  ASSERT_EQ(convert(1, 1), 0);
  ASSERT_EQ(mesh->normals.count, 2);
  EXPECT_EQ(mesh->normals.values[0].z, 1.0f);
  // The edges (0, 0, 1) and (0, 1, 0) have the cross product (-1, 0, 0).
  EXPECT_EQ(mesh->normals.values[1].x, -1.0f);
  for (int e = 0; e < 4; ++e) EXPECT_EQ(mesh->normals.indices[e], 1);
  for (int e = 4; e < 7; ++e) EXPECT_EQ(mesh->normals.indices[e], 2);
}

TEST_F(Collect, DroppedFirstContourTakesItsHolesAndLeaksNothing) {
  send({{{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {0, 0, 0}}, {}, {}, 0, 5});  // degenerate outer
  // Both holes are sound contours by themselves. If they outlived their outer contour, they would
  // turn up as polygons of their own.
  send({kHole, {}, {}, 1, 5});
  send({{{1.5f, 1.5f, 0}, {1.5f, 2, 0}, {2, 2, 0}}, {}, {}, 1, 0});
  send({kSquare});
  ASSERT_EQ(convert(), 0);
  ASSERT_EQ(mesh->polygons, 1) << "only the plain square";
  EXPECT_NEAR(mesh_area(mesh), 16.0, 1e-5);
}

TEST_F(Collect, DroppedLastContourStillCompletesThePolygon) {
  for (const Road& road : kRoads) {
    curr_scene->alt_triangulation = road.own;
    LX_CollectPolygonData_Init(&record);
    send({kSquare, {}, {}, 0, 5});
    send({kHole, {}, {}, 1, 5});
    // The degenerate hole is also the one that says no more contours follow. Its points are
    // dropped, but that signal must still finish the polygon, leaving 16 - 4 = 12.
    send({{{5, 5, 0}, {5, 5, 0}}, {}, {}, 1, 0});  // the last hole is degenerate
    ASSERT_EQ(convert(), 0);
    ASSERT_NE(mesh, nullptr) << road.name;
    EXPECT_NEAR(mesh_area(mesh), 12.0, 1e-4) << road.name;
    LX_Free_IndexedPolygons_Record(mesh);
    mesh = nullptr;
    LX_CollectPolygonData_Cleanup();
  }
  // A polygon whose last contour never comes is finished by the conversion.
  LX_CollectPolygonData_Init(&record);
  // Both contours announce a successor that is never sent, so the polygon is still open when the
  // conversion starts.
  send({kSquare, {}, {}, 0, 5});
  send({kHole, {}, {}, 1, 5});
  ASSERT_EQ(convert(), 0);
  EXPECT_NEAR(mesh_area(mesh), 12.0, 1e-4);
}

TEST_F(Collect, PolygonsTheTriangulatorRefusesAreReportedInOneWarning) {
  curr_scene->alt_triangulation = 1;
  // Three distinct points, so cleaning keeps the contour, but they lie on one line and enclose no
  // area to triangulate.
  const std::vector<LdVector> line = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  for (int i = 0; i < 2; ++i) {
    send({line, {}, {}, 0, 4});
    send({line, {}, {}, 1, 0});
  }
  send({kSquare});
  ASSERT_EQ(convert(), 0);
  EXPECT_EQ(mesh->polygons, 1);
  // Two refused polygons share one report, whose text carries their number.
  EXPECT_EQ(mesh_test::count("ERR_TRIANG_REFUSED"), 1);
  for (const auto& r : mesh_test::reports())
    if (r.key == "ERR_TRIANG_REFUSED") {
      EXPECT_EQ(r.type, LX_WARNING);
      EXPECT_NE(r.text.find(" 2 polygons"), std::string::npos) << r.text;
    }
}

// A corner that is not a finite point once crashed libGLU: on every road
// such a polygon is refused and reported, and the others are kept.
TEST_F(Collect, PolygonsWithCornersThatAreNoNumbersAreRefusedOnEveryRoad) {
  const float nan = std::nanf(""), inf = HUGE_VALF;
  for (const Road& road : kRoads) {
    for (float bad : {nan, inf, -inf}) {
      curr_scene->alt_triangulation = road.own;
      curr_scene->assume_complex_polygons = road.complex;
      LX_CollectPolygonData_Init(&record);
      options.triangulate_concave = 1;
      // Reports pile up over the nine rounds, and the check below expects exactly one for the
      // current round.
      mesh_test::reports().clear();
      send({{{4, 0, 0}, {2, 1, 0}, {0, 4, 0}, {bad, 0, 0}, {0, 0, 0}}});
      // The outer square is sound, but the bad corner in its hole refuses the whole polygon. Of
      // the three polygons sent only the L shape remains, with area 5.
      send({kSquare, {}, {}, 0, 5});
      send({{{1, bad, 0}, {1, 3, 0}, {3, 3, 0}}, {}, {}, 1, 0});
      send({kLShape});
      ASSERT_EQ(convert(), 0) << road.name;
      ASSERT_NE(mesh, nullptr) << road.name;
      EXPECT_NEAR(mesh_area(mesh), 5.0, 1e-4) << road.name;
      EXPECT_EQ(mesh_test::count("ERR_TRIANG_REFUSED"), 1) << road.name;
      LX_Free_IndexedPolygons_Record(mesh);
      mesh = nullptr;
      LX_CollectPolygonData_Cleanup();
    }
  }
}

TEST_F(Collect, LibGluErrorFallsBackToTheTriangulatorWithoutDoubling) {
  // Crossing contours need new vertices, which libGLU refuses without a
  // combine callback.
  const std::int32_t errors = num_tesselator_errors;
  send({kSquare, {}, {}, 0, 5});
  send({{{2, 2, 0}, {6, 2, 0}, {6, 6, 0}, {2, 6, 0}}, {}, {}, 1, 0});
  ASSERT_EQ(convert(), 0);
  EXPECT_GT(num_tesselator_errors, errors);
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(all_triangles(mesh));
  // The squares overlap in a 2 by 2 patch that belongs to neither result: 12 is left of each, 24
  // together. Triangles kept from the failed attempt would push the sum higher.
  EXPECT_NEAR(mesh_area(mesh), 16 + 16 - 2 * 4, 1e-3);
}

TEST_F(Collect, NothingCollectedGivesNoMesh) {
  // An empty collection is no error: the status is 0 and the pointer stays null, so callers have
  // to test the pointer as well.
  ASSERT_EQ(convert(), 0);
  EXPECT_EQ(mesh, nullptr);
}

// --- a scene collected as an exporter collects it ---------------------------------

TEST_F(Collect, ExporterGetsOneMeshPerInstanceWithEveryAttributeAndSurface) {
  Surface_Type* red = alloc_surface("red", nullptr);
  alloc_surface("blue", nullptr);
  // A mesh of a quad and a triangle with normals, colours, texture
  // coordinates and per-polygon surfaces, the quad with a hole.
  Comm_Type* object = add_object("thing");
  // The new mesh is attached to the current object, which is set only for the allocation and
  // cleared right after it.
  curr_scene->curr_object = object;
  LX_IndexedPolygons_Struct* m = alloc_indexedpolygons(2, 12, 11, 1, 2, 11, 0, 0, 0, 0,
                                                       LX_IP_SHARE_TEXTURES, 1, 1);
  curr_scene->curr_object = nullptr;
  ASSERT_NE(m, nullptr);
  const LdVector v[11] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0},
                          {3, 3, 0}, {3, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
  std::copy(v, v + 11, m->vertices.values);
  for (int i = 0; i < 11; ++i) m->textures.values[i] = {v[i].x / 4, v[i].y / 4, 0};
  // The hole marker takes up an index slot of its own, so the first polygon counts 4 + 1 + 4 = 9
  // entries and the triangle starts at entry 9.
  const std::int32_t idx[12] = {1, 2, 3, 4, LX_IP_HOLE, 5, 6, 7, 8, 9, 10, 11};
  std::copy(idx, idx + 12, m->vertices.indices);
  m->vertices_per_polygon[0] = 9;
  m->vertices_per_polygon[1] = 3;
  m->normals.values[0] = {0, 0, 1};
  m->colors.values[0] = {1, 0, 0};
  m->colors.values[1] = {0, 0, 1};
  for (int e = 0; e < 12; ++e) {
    m->normals.indices[e] = 1;
    m->colors.indices[e] = e < 9 ? 1 : 2;
  }
  m->surfaces[0] = red;
  m->surfaces[1] = lookup_surface("blue");
  // The pointers are stored in the mesh by hand, so the references that go with them have to be
  // taken by hand too.
  LX_Surface_Ref(m->surfaces[0]);
  LX_Surface_Ref(m->surfaces[1]);
  Comm_Type* inst = add_instance("thing", "thing#1");
  Lx_Attach(Lt_INSTANCE, "thing#1", Lt_INSTANCE, "world", Lt_CMDEND);
  inst->matrix->m[3][2] = 10;  // moved up by 10 in z

  LdMatrix world = *inst->matrix;
  // The record keeps a pointer to this local copy, which must therefore outlive the sending and
  // the conversion.
  record.matrix = &world;
  // With this setting the points come out transformed by the record's matrix, which is why z is 10
  // further down.
  options.coordinate_space = 1;
  options.triangulate_all = 1;
  for (LX_Prim_Node* p = LX_Object_Of(object)->primitives; p; p = p->next)
    ASSERT_EQ(Do_SendPolygonData(p, LX_CollectPolygonData_Callback, &record, &options, inst, 0, 1, 1), 0);
  ASSERT_EQ(LX_CollectPolygonData_Convert(&record, &mesh, 0, 0, 0, 1), 0);
  ASSERT_NE(mesh, nullptr);
  EXPECT_VALID_MESH(mesh);
  EXPECT_TRUE(all_triangles(mesh));
  // The quad less its hole gives 16 - 4 = 12, and the small triangle adds 0.5.
  EXPECT_NEAR(mesh_area(mesh), 12.0 + 0.5, 1e-4);
  ASSERT_GT(mesh->normals.count, 0);
  ASSERT_GT(mesh->colors.count, 0);
  ASSERT_GT(mesh->textures.count, 0);
  ASSERT_NE(mesh->surfaces, nullptr);
  int red_polygons = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    red_polygons += mesh->surfaces[p] == red;
    for (int k = 0; k < 3; ++k) {
      const std::int64_t e = 3 * p + k;
      EXPECT_EQ(mesh_test::corner_value(mesh, LX_IP_VERTICES, e).z, 10.0f);
      EXPECT_EQ(mesh_test::corner_value(mesh, LX_IP_NORMALS, e).z, 1.0f);
      const LdVector c = mesh_test::corner_value(mesh, LX_IP_COLORS, e);
      // The quad (red surface) has red corners, the triangle (blue) blue ones.
      const float redness = mesh->surfaces[p] == red ? 1.0f : 0.0f;
      EXPECT_EQ(c.x, redness) << "polygon " << p;
      EXPECT_EQ(c.z, 1.0f - redness) << "polygon " << p;
      const LdVector pos = mesh_test::corner_value(mesh, LX_IP_VERTICES, e);
      // The source coordinates were x / 4, and the instance moves only z, so the relation still
      // holds for the transformed corners.
      EXPECT_NEAR(mesh_test::corner_value(mesh, LX_IP_TEXTURES, e).x, pos.x / 4, 1e-6);
    }
  }
  // The blue triangle needs no splitting, so exactly one polygon is not red.
  EXPECT_EQ(red_polygons, mesh->polygons - 1);
  EXPECT_EQ(mesh_test::problems(), "");
}

TEST_F(Collect, InstanceTextureProjectionReplacesTheCoordinates) {
  Comm_Type* object = add_object("flat");
  curr_scene->curr_object = object;
  LX_IndexedPolygons_Struct* m = alloc_indexedpolygons(1, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  curr_scene->curr_object = nullptr;
  const LdVector v[3] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
  std::copy(v, v + 3, m->vertices.values);
  for (int i = 0; i < 3; ++i) m->vertices.indices[i] = i + 1;
  m->vertices_per_polygon[0] = 3;
  Comm_Type* inst = add_instance("flat", "flat#1");
  // A reference to the instance's own pointer, so that the parameters set up below end up on the
  // instance.
  LdTxtrParam*& link = LX_Instance_Of(inst)->txtr_params;
  init_txtr_params(&link);
  link->enabled = 1;
  link->model = LX_TXTRPROJ_ORTHOGRAPHIC;
  link->space = LX_TXTRPROJ_PRIMITIVE;
  // Works from the model and space chosen above, so it has to come after them and before the
  // polygons are sent.
  ASSERT_EQ(compute_txtrproj_params(link), 0);
  ASSERT_EQ(Do_SendPolygonData(LX_Object_Of(object)->primitives, LX_CollectPolygonData_Callback, &record, &options,
                               inst, 0, 1, 0),
            0);
  ASSERT_EQ(convert(), 0);
  ASSERT_EQ(mesh->textures.count, 3);
  // The mesh has no texture coordinates of its own; x and y are taken from the position, so the
  // corner at (2, 0, 0) gets 2. The third component is 1, although z is 0.
  EXPECT_EQ(mesh_test::corner_value(mesh, LX_IP_TEXTURES, 1).x, 2.0f);
  EXPECT_EQ(mesh_test::corner_value(mesh, LX_IP_TEXTURES, 2).y, 3.0f);
  EXPECT_EQ(mesh_test::corner_value(mesh, LX_IP_TEXTURES, 2).z, 1.0f);
}

}  // namespace
