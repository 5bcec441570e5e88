// Direct polygon delivery: what a callback receives of polygon and mesh
// primitives, in primitive space; the refusals on the export road (count
// mismatches, polygons too large for a 16-bit count) that cost one polygon
// and never the run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render_test_support.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/render/display.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_list.h"

namespace {

using render_test::delivered;
using render_test::RenderTest;

// The list that record_polygon fills is shared between tests, so it is emptied before each one;
// the counts and indices below rely on that.
class Delivery : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    delivered().clear();
  }
};

// Neither a missing callback nor a line counts as an error: both return 0. The last two checks see
// that such a call leaves no callback or vertex array set behind it.
TEST_F(Delivery, NothingIsDeliveredWithoutCallbackOrForALine) {
  LX_Prim_Node* prim = render_test::polygon_object("tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  EXPECT_EQ(Do_SendPolygonData(prim, nullptr, nullptr, nullptr, nullptr, 0, 0, 0), 0);
  LX_Prim_Node line{};
  line.kind = LX_PRIM_LINE;
  EXPECT_EQ(Do_SendPolygonData(&line, render_test::record_polygon, nullptr, nullptr, nullptr, 0, 1, 1), 0);
  EXPECT_TRUE(delivered().empty());
  EXPECT_EQ(Lv_Render.send_poly_data, nullptr);
  EXPECT_EQ(temp_vertex_array, nullptr);
}

TEST_F(Delivery, PolygonArrivesInPrimitiveSpaceExactlyAsDefined) {
  const LX_RGBA red{1, 0, 0, 1};
  LX_Prim_Node* prim =
      render_test::polygon_object("quad", {{0.1f, 0.2f, 0.3f}, {4, 0, 0}, {4, 5, 0}, {0, 5, -1e-7f}}, &red);
  // An instance far away: its matrix is not applied.
  Comm_Type* inst = render_test::instance_of("quad#1", "quad");
  // If the matrix were applied, the first x would arrive as 100.1. The points are compared
  // exactly, because even moving them there and back would round away digits of 0.1f.
  inst->matrix->m[3][0] = 100;
  ASSERT_EQ(Do_SendPolygonData(prim, render_test::record_polygon, nullptr, nullptr, inst, 0, 1, 0), 0);
  ASSERT_EQ(delivered().size(), 1u);
  const auto& d = delivered()[0];
  EXPECT_EQ(d.vertices, 4);
  EXPECT_EQ(d.colours, 1);
  EXPECT_EQ(d.normals, 0);
  EXPECT_EQ(d.points[0].x, 0.1f);
  EXPECT_EQ(d.points[0].z, 0.3f);
  EXPECT_EQ(d.points[3].z, -1e-7f);
  EXPECT_EQ(d.colour_values[0].x, 1.0f);
  EXPECT_EQ(render_test::problems(), "");
}

// A normal holds for the vertices given after it until the next one, so two normals become three:
// z, z, y. The closing alloc_polygon call states the totals as given, 3 vertices and 2 normals,
// not the spread count.
TEST_F(Delivery, NormalsSpreadOverTheVerticesThatFollowThem) {
  Comm_Type* object = add_object("poly");
  curr_scene->curr_object = object;
  alloc_polygon(1, 0, 0);
  // Taken while the polygon is being built, as the delivery call below needs the primitive itself.
  LX_Prim_Node* prim = curr_scene->curr_prim;
  alloc_normal(0, 0, 1);
  alloc_poly_colour(0, 1, 0, 1);
  alloc_vertex(0, 0, 0, 1);
  alloc_vertex(1, 0, 0, 1);
  alloc_normal(0, 1, 0);
  alloc_vertex(1, 1, 0, 1);
  alloc_polygon(0, 3, 2);
  curr_scene->curr_object = nullptr;
  ASSERT_EQ(Do_SendPolygonData(prim, render_test::record_polygon, nullptr, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_EQ(delivered().size(), 1u);
  const auto& d = delivered()[0];
  ASSERT_EQ(d.normals, 3);
  EXPECT_EQ(d.normal_values[0].z, 1.0f);
  EXPECT_EQ(d.normal_values[1].z, 1.0f);
  EXPECT_EQ(d.normal_values[2].y, 1.0f);
  ASSERT_EQ(d.colours, 3) << "the colour before the vertices colours them all";
  EXPECT_EQ(d.colour_values[2].y, 1.0f);
}

TEST_F(Delivery, MeshWithAHoleArrivesAsOuterContourThenHole) {
  // A square with a square hole.
  LX_IndexedPolygons_Struct* mesh = render_test::mesh_object("ring", 1, 9, 8);
  ASSERT_NE(mesh, nullptr);
  const LdVector v[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
  std::copy(v, v + 8, mesh->vertices.values);
  // Indices count from 1, and the hole marker takes an entry of its own, so the polygon's length
  // is 4 + 1 + 4 = 9. The hole runs the opposite way round to the outer contour.
  const std::int32_t idx[9] = {1, 2, 3, 4, LX_IP_HOLE, 5, 6, 7, 8};
  std::copy(idx, idx + 9, mesh->vertices.indices);
  mesh->vertices_per_polygon[0] = 9;
  ASSERT_EQ(Do_SendPolygonData(render_test::first_primitive("ring"), render_test::record_polygon, nullptr, nullptr,
                               nullptr, 0, 0, 0),
            0);
  ASSERT_EQ(delivered().size(), 2u);
  EXPECT_EQ(delivered()[0].hole, 0);
  // `more` is the number of entries still to come: the marker and the hole's four corners. The
  // hole arrives in a second call with nothing left after it.
  EXPECT_EQ(delivered()[0].more, 5);
  EXPECT_EQ(delivered()[1].hole, 1);
  EXPECT_EQ(delivered()[1].more, 0);
  // The hole's fourth corner is index 8, which is v[7] = (3, 1, 0).
  EXPECT_EQ(delivered()[1].points[3].x, 3.0f);
}

TEST_F(Delivery, ListThatDisagreesWithItsVertexCountIsRecoverableOnTheExportRoad) {
  // The last argument states 4 vertices for a list that holds 3.
  LX_Prim_Node* bad = render_test::polygon_object("bad", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, nullptr, nullptr, 4);
  LX_Prim_Node* good = render_test::polygon_object("good", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // The refusal shows in three ways: a return of 1, a report of recoverable severity, and no call
  // to the callback, not even with the three vertices that exist.
  EXPECT_EQ(Do_SendPolygonData(bad, render_test::record_polygon, nullptr, nullptr, nullptr, 0, 0, 0), 1);
  EXPECT_EQ(render_test::problems(), "FATAL_POLY_2FEWV");
  EXPECT_EQ(render_test::severity_of("FATAL_POLY_2FEWV"), LX_RECOVERABLE);
  EXPECT_TRUE(delivered().empty());
  // The run goes on: the next object is delivered.
  EXPECT_EQ(Do_SendPolygonData(good, render_test::record_polygon, nullptr, nullptr, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(delivered().size(), 1u);
}

// The difference from the colour in NormalsSpreadOverTheVerticesThatFollowThem is its place: there
// it comes before the first vertex and reaches all three.
TEST_F(Delivery, ColourCountMismatchIsRecoverableOnTheExportRoad) {
  // With normals, colours follow the current colour: a colour given after
  // the first vertex leaves that vertex without one (2 colours, 3 vertices).
  Comm_Type* object = add_object("patchy");
  curr_scene->curr_object = object;
  alloc_polygon(1, 0, 0);
  LX_Prim_Node* prim = curr_scene->curr_prim;
  alloc_normal(0, 0, 1);
  alloc_vertex(0, 0, 0, 1);
  alloc_poly_colour(1, 0, 0, 1);
  alloc_vertex(1, 0, 0, 1);
  alloc_vertex(0, 1, 0, 1);
  alloc_polygon(0, 3, 1);
  curr_scene->curr_object = nullptr;
  EXPECT_EQ(Do_SendPolygonData(prim, render_test::record_polygon, nullptr, nullptr, nullptr, 0, 0, 0), 1);
  EXPECT_EQ(render_test::problems(), "ERR_COLOURS_NE");
  EXPECT_EQ(render_test::severity_of("ERR_COLOURS_NE"), LX_RECOVERABLE);
  EXPECT_TRUE(delivered().empty());
}

// Cast to 16 bits, 40000 would become -25536. The count has to be checked before it is narrowed,
// since afterwards the true size is lost.
TEST_F(Delivery, PolygonBeyondASixteenBitCountIsRefusedNotWrapped) {
  std::vector<LdVector> ring;
  for (int i = 0; i < 40000; ++i) {
    const double a = 2 * M_PI * i / 40000;
    ring.push_back({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0});
  }
  LX_Prim_Node* prim = render_test::polygon_object("huge", ring);
  EXPECT_EQ(Do_SendPolygonData(prim, render_test::record_polygon, nullptr, nullptr, nullptr, 0, 0, 0), 1);
  EXPECT_TRUE(delivered().empty());
  EXPECT_EQ(render_test::problems(), "ERR_PIPE_TOO_MANY_VERTICES");
  // 32767 corners still fit.
  ring.resize(LX_PIPE_MAX_VERTICES);
  render_test::reports().clear();
  // The shortened ring is an open arc closed by one long edge; its shape does not matter here,
  // just that a count at the very limit passes. The list was still empty after the refusal, so
  // this is its one entry.
  LX_Prim_Node* largest = render_test::polygon_object("largest", ring);
  EXPECT_EQ(Do_SendPolygonData(largest, render_test::record_polygon, nullptr, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_EQ(delivered().size(), 1u);
  EXPECT_EQ(delivered()[0].vertices, LX_PIPE_MAX_VERTICES);
}

// Two triangles of one mesh have different surfaces, so the current surface changes in the middle
// of a single delivery call. What the caller asked for must hold for the second triangle as for
// the first, and the surface current before the call must be current after it.
TEST_F(Delivery, CallerSwitchesHoldAcrossPerPolygonSurfaces) {
  alloc_surface("red", nullptr);
  alloc_surface("blue", nullptr);
  Comm_Type* object = add_object("two");
  curr_scene->curr_object = object;
  LX_IndexedPolygons_Struct* mesh = alloc_indexedpolygons(2, 6, 4, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1);
  curr_scene->curr_object = nullptr;
  ASSERT_NE(mesh, nullptr);
  const LdVector v[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  std::copy(v, v + 4, mesh->vertices.values);
  mesh->textures.values[0] = {0.5f, 0.25f, 0};
  const std::int32_t idx[6] = {1, 2, 3, 1, 3, 4};
  std::copy(idx, idx + 6, mesh->vertices.indices);
  // All six corners name the one texture coordinate, (0.5, 0.25), again counting from 1.
  for (int i = 0; i < 6; ++i) mesh->textures.indices[i] = 1;
  mesh->vertices_per_polygon[0] = mesh->vertices_per_polygon[1] = 3;
  mesh->surfaces[0] = lookup_surface("red");
  mesh->surfaces[1] = lookup_surface("blue");
  // The mesh is filled by hand, so the references it holds on its two surfaces are counted by hand
  // too.
  LX_Surface_Ref(mesh->surfaces[0]);
  LX_Surface_Ref(mesh->surfaces[1]);
  Surface_Type* before = curr_scene->curr_surface;
  ASSERT_EQ(Do_SendPolygonData(object ? LX_Object_Of(object)->primitives : nullptr, render_test::record_polygon,
                               nullptr, nullptr, nullptr, 0, 1, 0),
            0);
  ASSERT_EQ(delivered().size(), 2u);
  EXPECT_TRUE(delivered()[0].has_textures);
  EXPECT_TRUE(delivered()[1].has_textures) << "the second surface does not take the texture coordinates away";
  EXPECT_FLOAT_EQ(delivered()[1].textures[0].x, 0.5f);
  EXPECT_EQ(curr_scene->curr_surface, before) << "the inherited surface is current again";
}

}  // namespace

namespace {

// A scene built through the toolkit API, rendered and collected.
TEST_F(Delivery, ApiObjectRendersAndCollectsIntoOneMesh) {
  // The normal is sent before the vertices so that it applies to all four. The object is drawn
  // through its instance, which has to be attached to the world before display_children can reach
  // it.
  const LdVector v[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  const LdVector up{0, 0, 1};
  ASSERT_EQ(Lx_Object_Define("sq", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Polygon_Begin(Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Polygon_Data(Lt_NORMAL, &up, Lt_CMDEND), 0);
  for (const LdVector& p : v) ASSERT_EQ(Lx_Polygon_Data(Lt_VERTEX, &p, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Polygon_End(Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Add_Instance(Lt_INSTANCE, "sq#1", Lt_OBJECT, "sq", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "sq#1", Lt_INSTANCE, "world", Lt_CMDEND), 0);

  display_children(nullptr);
  EXPECT_EQ(num_polygons_processed, 1);

  Comm_Type* instance = lookup_name(&curr_scene->instances, "sq#1");
  // The record gathers polygons over all the callback's calls, so Convert comes after the last
  // primitive. Both Init calls come before the fields are set, so that the defaults do not replace
  // the choices made here.
  LX_CollectPolygonData_Struct record;
  LX_CollectPolygonData_Init(&record);
  record.wanted = LX_COLLECT_NORMALS;
  LX_CollectPolygonData_VertexOptions options;
  LX_CollectPolygonData_VertexOptionsInit(&options);
  options.triangulate_all = 1;
  for (LX_Prim_Node* p = render_test::first_primitive("sq"); p; p = p->next)
    Do_SendPolygonData(p, LX_CollectPolygonData_Callback, &record, &options, instance, 0, 0, 0);
  LX_IndexedPolygons_Struct* mesh = nullptr;
  // The square is split into two triangles with six corners, which weld back to four vertices and
  // one shared normal. The mesh is separate from the collector's working storage: it is still read
  // after Cleanup, and the caller frees it.
  ASSERT_EQ(LX_CollectPolygonData_Convert(&record, &mesh, 0, 0, 0, 1), 0);
  LX_CollectPolygonData_Cleanup();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->polygons, 2);
  EXPECT_EQ(mesh->vertices.count, 4) << "welded";
  EXPECT_EQ(mesh->normals.count, 1);
  LX_Free_IndexedPolygons_Record(mesh);
  EXPECT_EQ(render_test::problems(), "");
}

TEST_F(Delivery, AreaOfNoWidthRendersNothing) {
  render_test::polygon_object("tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  render_test::instance_of("tri#1", "tri");
  // The counter is global and adds up over renders, so it starts from zero here; the 1 expected
  // further down then comes from the second area alone.
  num_polygons_processed = 0;
  // An area is left, bottom, right, top as fractions of the window. Left and right are both 0.5
  // here, so there is nothing to draw, and the call returns 0 without counting a polygon.
  const float empty[4] = {0.5f, 0.2f, 0.5f, 0.8f};
  EXPECT_EQ(display_area(1.333f, empty, nullptr, 0), 0);
  EXPECT_EQ(num_polygons_processed, 0);
  const float half[4] = {0.0f, 0.0f, 0.5f, 1.0f};
  // display_area renders through a temporary camera, so the active one is noted first to check
  // that the same record is put back.
  Comm_Type* active = curr_scene->active_camera;
  display_area(1.333f, half, nullptr, 0);
  EXPECT_EQ(num_polygons_processed, 1);
  EXPECT_EQ(curr_scene->active_camera, active) << "the temporary camera is gone again";
  EXPECT_EQ(lookup_name(&curr_scene->cameras, "temp_camera#1"), nullptr);
  EXPECT_EQ(render_test::problems(), "");
}

}  // namespace
