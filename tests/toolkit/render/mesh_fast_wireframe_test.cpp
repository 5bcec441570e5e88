// A mesh drawn in fast wireframe as a whole: the same outlines, counts and
// culling as the polygon-by-polygon wireframe, to one driver (rows from
// either end) or two; selected polygons after the others (or alone, while
// the selection of polygon picks is shown); a stop answer within a large
// mesh; white contours in world space to a custom renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "render_test_support.h"
#include "toolkit/render/custom_renderer.h"
#include "toolkit/render/display.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/polygon_stage.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/raytrace_services.h"

namespace mesh_fast_wireframe_cases {

using render_test::RenderTest;

// Draws one small mesh through the display path with fast_wireframe off and then on, and compares
// what reaches stand-alone test drivers. Each driver's DrawPolygon is record, which files the
// outline under drawn[0] or drawn[1] by the driver's client pointer; frame() clears both lists,
// draws, and copies them out with the global counters. SetUp prepares camera, mesh, instance and
// drivers but registers no driver: a test adds those it needs, and TearDown removes them. The
// custom renderer case uses no driver and collects contours in custom_seen() instead.
struct Polyline {
  std::vector<std::pair<int, int>> pixels;
  int closed, selection;
  // Pixels are compared in sequence, so two outlines of the same shape that start at different
  // corners or run in opposite directions are unequal.
  bool operator==(const Polyline&) const = default;
};
// The addresses of the two elements double as the client tags that tell the drivers apart.
std::vector<Polyline> drawn[2];

// Copies the pixels, so later comparisons do not depend on the caller's buffer.
void record(LX_Rodi_Struct* rodi, LX_OD_Polyline_Info* p) {
  Polyline line{{}, p->closed, p->selection};
  for (int i = 0; i < p->count; ++i) line.pixels.emplace_back(p->pixels[i][0], p->pixels[i][1]);
  // A client other than &drawn[0] lands in slot 1, so a third driver would mix its lines with the
  // second's.
  drawn[static_cast<LX_Output_Driver_Struct*>(rodi->active_driver)->client == &drawn[0] ? 0 : 1].push_back(line);
}

struct Contour {
  std::vector<LdHVector> points;
  std::vector<LdHVector> colours;
};
// The list outlives a single test, which is why SetUp empties it.
std::vector<Contour>& custom_seen() {
  static std::vector<Contour> c;
  return c;
}
// Installed through a void pointer, so the compiler cannot check this signature against the
// callback's real type.
void custom_renderer(LX_Rodi_Struct*, LX_UDR_Callback_Info* info) {
  if (info->request != LX_UDR_POLYGON) return;
  const LX_Poly_Pipeline_Info* p = info->polygon;
  custom_seen().push_back({std::vector<LdHVector>(p->vertices, p->vertices + p->num_vertices),
                           std::vector<LdHVector>(p->colours, p->colours + p->num_colours)});
}

// Four squares in a row at z = 0, seen from +z: 0 faces the camera and
// has a square hole, 1 faces away and has one too, 2 faces the camera and
// is cut by the window's right edge, 3 faces the camera with a two-point
// contour after it.
LX_IndexedPolygons_Struct* squares() {
  std::vector<LdVector> v;
  // Appends a square of centre (x, y) and half-width h and returns its 1-based indices. With 4
  // vertices present, at is 5: the result is 5, 6, 7, 8, or 5, 8, 7, 6 when facing away. Both
  // windings start at the same corner.
  const auto square = [&](float x, float y, float h, bool away) {
    const auto at = static_cast<std::int32_t>(v.size()) + 1;
    v.push_back({x - h, y - h, 0});
    v.push_back({x + h, y - h, 0});
    v.push_back({x + h, y + h, 0});
    v.push_back({x - h, y + h, 0});
    return away ? std::vector<std::int32_t>{at, at + 3, at + 2, at + 1}
                : std::vector<std::int32_t>{at, at + 1, at + 2, at + 3};
  };
  std::vector<std::vector<std::int32_t>> polygons;
  // The hole marker occupies an entry of its own, so two squares joined give a polygon of size 4 +
  // 1 + 4 = 9.
  const auto with = [](std::vector<std::int32_t> a, const std::vector<std::int32_t>& b) {
    a.push_back(LX_IP_HOLE);
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // A hole is wound opposite to its outer contour. The calls also fix the numbering: the outline
  // takes vertices 1 to 4 and the hole 5 to 8.
  const std::vector<std::int32_t> outer0 = square(-3, 0, 1, false), hole0 = square(-3, 0, 0.5f, true);
  polygons.push_back(with(outer0, hole0));
  const std::vector<std::int32_t> outer1 = square(-0.5f, 0, 1, true), hole1 = square(-0.5f, 0, 0.5f, false);
  polygons.push_back(with(outer1, hole1));
  polygons.push_back(square(4.5f, 0, 1, false));
  std::vector<std::int32_t> last = square(1.5f, 2.5f, 0.5f, false);
  last.push_back(LX_IP_HOLE);
  // Reuses the lower edge of the first square, so no vertices are added; the polygon's size is 4 +
  // 1 + 2 = 7.
  last.insert(last.end(), {1, 2});
  polygons.push_back(last);
  // Markers count as entries: 9 + 9 + 4 + 7 = 29, over 24 vertices.
  std::int32_t entries = 0;
  for (const auto& p : polygons) entries += static_cast<std::int32_t>(p.size());
  LX_IndexedPolygons_Struct* m = render_test::mesh_object("squares", static_cast<std::int32_t>(polygons.size()),
                                                          entries, static_cast<std::int32_t>(v.size()));
  std::copy(v.begin(), v.end(), m->vertices.values);
  std::int32_t at = 0;
  for (std::size_t k = 0; k < polygons.size(); ++k) {
    m->vertices_per_polygon[k] = static_cast<std::int16_t>(polygons[k].size());
    for (std::int32_t e : polygons[k]) m->vertices.indices[at++] = e;
  }
  // Must follow the filling of sizes and indices.
  update_indexedpolygon_poly_flags(m);
  return m;
}

class FastWireframe : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    drawn[0].clear(), drawn[1].clear();
    custom_seen().clear();
    const LdVector from{0, 0, 10}, at{0, 0, 0};
    const std::int32_t resolution[2] = {64, 48};
    ASSERT_EQ(Lx_Camera("cam", Lt_ACTIVE, Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &at, Lt_CMDSEP,
                        Lt_RESOLUTIONOVERRIDE, resolution, Lt_CMDEND),
              0);
    mesh_ = squares();
    render_test::instance_of("s1", "squares");
    curr_scene->render_level = LX_RENDER_WIREFRAME;
    for (int i = 0; i < 2; ++i) {
      drivers_[i] = {};
      drivers_[i].name = i ? "second" : "first";
      drivers_[i].enabled = 1;
      drivers_[i].client = &drawn[i];
      drivers_[i].DrawPolygon = record;
    }
  }
  // The drivers are members of the fixture, so they are unregistered before it is destroyed.
  void TearDown() override {
    for (auto& d : drivers_) LX_Remove_Device_Driver(&d);
    curr_scene->custom_renderer_callback = nullptr;
    RenderTest::TearDown();
  }
  struct Frame {
    std::vector<Polyline> lines[2];
    std::int32_t polygons, lines_drawn;
  };
  Frame frame(bool fast) {
    curr_scene->fast_wireframe = fast ? 1 : 0;
    drawn[0].clear(), drawn[1].clear();
    EXPECT_EQ(display_children(nullptr), 0);
    // The counters are global and are read before another frame can change them.
    return {{drawn[0], drawn[1]}, num_polygons_processed, num_lines_drawn};
  }
  LX_IndexedPolygons_Struct* mesh_ = nullptr;
  LX_Output_Driver_Struct drivers_[2];
};

// The whole mesh at once draws what its polygons drawn one by one draw.
TEST_F(FastWireframe, TheMeshDrawsAsItsPolygonsDoOneByOne) {
  struct Case {
    const char* what;
    int drivers;
    std::int16_t origin, culling, view_clipping, line_clipping;
  } cases[] = {
      {"one driver", 1, 0, LX_CULL_OFF, 0, 0},
      {"one driver counting from the bottom", 1, 1, LX_CULL_OFF, 0, 0},
      {"two drivers", 2, 0, LX_CULL_OFF, 0, 0},
      {"back faces culled", 1, 0, LX_CULL_BACK, 0, 0},
      {"front faces culled", 1, 0, LX_CULL_FRONT, 0, 0},
      {"view-volume clipping", 1, 0, LX_CULL_OFF, 1, 0},
      {"line clipping", 1, 0, LX_CULL_OFF, 0, 1},
  };
  for (const Case& c : cases) {
    // Starts each case with no driver registered, so a one-driver case leaves slot 1 empty in both
    // frames.
    for (auto& d : drivers_) LX_Remove_Device_Driver(&d);
    for (int i = 0; i < c.drivers; ++i) {
      drivers_[i].origin = c.origin;
      LX_Add_Device_Driver(&drivers_[i]);
    }
    // All three settings are written for every case, so none carries over from the case before.
    curr_scene->culling = c.culling;
    curr_scene->view_volume_clipping = c.view_clipping;
    curr_scene->line_clipping = c.line_clipping;
    const Frame one_by_one = frame(false), whole = frame(true);
    // Without this, two empty frames would compare equal and pass.
    ASSERT_FALSE(one_by_one.lines[0].empty()) << c.what;
    EXPECT_EQ(whole.lines[0], one_by_one.lines[0]) << c.what;
    EXPECT_EQ(whole.lines[1], one_by_one.lines[1]) << c.what;
    if (c.drivers == 2) EXPECT_EQ(whole.lines[1], whole.lines[0]) << c.what;
    EXPECT_EQ(whole.polygons, one_by_one.polygons) << c.what;
    EXPECT_EQ(whole.lines_drawn, one_by_one.lines_drawn) << c.what;
  }
  EXPECT_EQ(render_test::problems(), "");
}

TEST_F(FastWireframe, SelectedPolygonsAreDrawnAfterTheOthers) {
  LX_Add_Device_Driver(&drivers_[0]);
  const Frame unselected = frame(true);
  // One zeroed byte per polygon: nothing is selected until a byte is set.
  mesh_->selection = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(mesh_->polygons), 1));
  mesh_->selection[0] = 1;
  const Frame selected = frame(true);
  // Polygon 0 (its outline and hole) comes last, with its selection word.
  ASSERT_EQ(selected.lines[0].size(), unselected.lines[0].size());
  const std::size_t first_two = 2;
  // A list A, B, C, D becomes C, D, A, B, with selection 1 on the last two.
  std::vector<Polyline> expected(unselected.lines[0].begin() + first_two, unselected.lines[0].end());
  for (std::size_t i = 0; i < first_two; ++i) {
    Polyline p = unselected.lines[0][i];
    p.selection = 1;
    expected.push_back(p);
  }
  EXPECT_EQ(selected.lines[0], expected);
  // Showing the selection of polygon picks: the selected polygons alone.
  Lv_Scene_Raytrace_Seam.current_pick_type = [] { return Lt_POLYGON; };
  // display_selected is called directly, not through frame(), so the list is cleared by hand.
  drawn[0].clear();
  EXPECT_EQ(display_selected(nullptr), 0);
  // The hook is global and is put back before the result is checked.
  Lv_Scene_Raytrace_Seam.current_pick_type = Lv_Scene_Raytrace_Seam_Defaults.current_pick_type;
  EXPECT_EQ(drawn[0], std::vector<Polyline>(expected.end() - first_two, expected.end()));
  EXPECT_EQ(render_test::problems(), "");
}

// Leaves the answer untouched for other kinds of interrupt.
void stop(LX_User_Interrupt_Struct* record, int* answer) {
  if (record->type == LX_INTERRUPT_PROGRESS) *answer = 1;
}

// The user is asked every thousand polygons, and a stop ends the frame.
TEST_F(FastWireframe, AStopAnswerWithinALargeMeshAbortsTheFrame) {
  // More than two intervals of a thousand, so the question comes up well before the last polygon.
  const std::int32_t n = 2500;
  LX_IndexedPolygons_Struct* m = render_test::mesh_object("many", n, 3 * n, 3);
  m->vertices.values[0] = {0, 0, 0}, m->vertices.values[1] = {1, 0, 0}, m->vertices.values[2] = {0, 1, 0};
  for (std::int32_t k = 0; k < n; ++k) {
    m->vertices_per_polygon[k] = 3;
    // All the triangles share vertices 1, 2 and 3; polygon 2 fills entries 6 to 8.
    for (int c = 0; c < 3; ++c) m->vertices.indices[3 * k + c] = c + 1;
  }
  update_indexedpolygon_poly_flags(m);
  render_test::instance_of("m1", "many");
  LX_Add_Device_Driver(&drivers_[0]);
  curr_scene->fast_wireframe = 1;
  Lx_Set_User_Interrupt_Handler(stop);
  EXPECT_THROW(display_children(nullptr), LX_Abort);
  // Reached even if the throw is missing, because EXPECT_THROW does not end the test.
  Lx_Set_User_Interrupt_Handler(nullptr);
  EXPECT_NE(render_test::problems().find("FATAL_USER_ABORT"), std::string::npos);
  EXPECT_LT(drawn[0].size(), static_cast<std::size_t>(n));
}

TEST_F(FastWireframe, ACustomRendererGetsWhiteContoursInWorldSpace) {
  curr_scene->render_level = LX_RENDER_CUSTOM;
  curr_scene->custom_renderer_callback = reinterpret_cast<void*>(custom_renderer);
  LdMatrix to_world;
  make_identity(&to_world);
  // Row 3 holds the translation.
  to_world.m[3][0] = 100;  // moved along x
  curr_scene->point_xform = &to_world;
  LX_Poly_Pipeline_Info record;
  init_poly_pipeline_info(&record, 1);
  check_pipe_length(8, 8);
  init_poly_pipeline_info(&record, 1);
  IndexedPoly_Fast_Wireframe_Display(mesh_, &record);
  // Cleared before the local matrix goes out of scope.
  curr_scene->point_xform = nullptr;
  // Every contour of two or more points, none culled.
  ASSERT_EQ(custom_seen().size(), 7u);
  // The seven are two contours each from polygons 0, 1 and 3, and one from polygon 2.
  EXPECT_EQ(custom_seen()[0].points.size(), 4u);
  // The first corner is at x = -3 - 1 = -4 in the mesh, and at 96 once moved.
  EXPECT_FLOAT_EQ(custom_seen()[0].points[0].x, 100 - 4);
  EXPECT_EQ(custom_seen()[6].points.size(), 2u);
  // One colour serves the whole contour, however many points it has.
  for (const Contour& c : custom_seen()) {
    ASSERT_EQ(c.colours.size(), 1u);
    EXPECT_EQ(c.colours[0].x, 1.0f);
    EXPECT_EQ(c.colours[0].y, 1.0f);
    EXPECT_EQ(c.colours[0].z, 1.0f);
    EXPECT_EQ(c.colours[0].w, 1.0f);
  }
  EXPECT_EQ(render_test::problems(), "");
}

}  // namespace mesh_fast_wireframe_cases
