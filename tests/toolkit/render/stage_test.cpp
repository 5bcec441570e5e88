// The last stage of the polygon pipeline: attributes completed or cut to
// the vertex count, a plane through the eye, face culling under an
// instance's override, and the polygon-file device.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/toolkit/render/render_test_support.h"
#include "toolkit/render/custom_renderer.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/polygon_stage.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/images_services.h"

namespace stage_test {

using render_test::RenderTest;

// What the callback saw of one polygon. The colours are copied out, so a test can read them after
// run() has returned and its arrays are gone.
struct Seen {
  int vertices, normals, colours;
  std::vector<LdHVector> colour_values;
};
std::vector<Seen>& seen() {
  // One list for the whole process, because the callback is a plain function with no fixture to
  // write to. It outlives each test, so SetUp empties it.
  static std::vector<Seen> s;
  return s;
}

void custom_renderer(LX_Rodi_Struct*, LX_UDR_Callback_Info* info) {
  if (info->request != LX_UDR_POLYGON) return;
  const LX_Poly_Pipeline_Info* p = info->polygon;
  seen().push_back({p->num_vertices, p->num_normals, p->num_colours,
                    std::vector<LdHVector>(p->colours, p->colours + p->num_colours)});
}

int polylines_drawn = 0;
// Only the calls are counted. SetUp does not reset the counter; a test that reads it has to zero
// it first.
void count_polyline(LX_Rodi_Struct*, LX_OD_Polyline_Info*) { ++polylines_drawn; }

class StageTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    seen().clear();
    // With all four matrices the identity, the points handed to run() are already eye coordinates,
    // with the eye at the origin.
    for (LdMatrix* m : {&curr_scene->prim_to_eye, &curr_scene->eye_to_prim, &curr_scene->world_to_eye,
                        &curr_scene->eye_to_world})
      make_identity(m);
    curr_scene->point_xform = curr_scene->normal_xform = nullptr;
    Lv_Render.world_space_data = 0;
    Lv_Render.inside_view = 0;
    Lv_Render.attributes_needed = 1;
    Lv_Render.current_instance = nullptr;
    pipeline_clipping_on = 0;
    num_polygons_processed = 0;
    Lv_Projection.projection = LX_PROJ_PERSPECTIVE;
    Lv_Projection.distance = 10.0f;
    Lv_Projection.ndc_scale_x = Lv_Projection.ndc_scale_y = 0.1f;
    Lv_Projection.ndc_centre_x = Lv_Projection.ndc_centre_y = 0.5f;
  }
  // The driver is a member of the fixture, so it is taken out by its address while it still
  // exists. This also runs after tests that opened no device and added no driver.
  void TearDown() override {
    close_output_device();
    LX_Remove_Device_Driver(&driver);
    curr_scene->custom_renderer_callback = nullptr;
    RenderTest::TearDown();
  }
  // Sends one polygon through the stage and returns its result: the tests expect 0 for a polygon
  // that went through and 1 for one dropped. Each array gets eight zeroed spare elements, room for
  // the stage to fill in attributes, and the counts leave them out: four points make an array of
  // 12 with num_vertices 4.
  int run(std::vector<LdHVector> points, std::vector<LdHVector> normals = {}, std::vector<LdHVector> colours = {}) {
    points.resize(points.size() + 8);
    normals.resize(normals.size() + 8);
    colours.resize(colours.size() + 8);
    LX_Poly_Pipeline_Info r;
    init_poly_pipeline_info(&r, 0);
    r.vertices = points.data(), r.normals = normals.data(), r.colours = colours.data();
    r.num_vertices = static_cast<std::int16_t>(points.size() - 8);
    r.num_normals = static_cast<std::int16_t>(normals.size() - 8);
    r.num_colours = static_cast<std::int16_t>(colours.size() - 8);
    return process_poly_arrays(&r, 0);
  }
  LX_Output_Driver_Struct driver{};
};

TEST_F(StageTest, CountsOfNormalsAndColoursMeetTheVertexCount) {
  curr_scene->render_level = LX_RENDER_CUSTOM;
  curr_scene->custom_renderer_callback = reinterpret_cast<void*>(custom_renderer);
  const std::vector<LdHVector> square = {{0, 0, 5, 1}, {1, 0, 5, 1}, {1, 1, 5, 1}, {0, 1, 5, 1}};
  // Two colours for four vertices: the last one, green, is repeated. Entries 2 and 3 must have y =
  // 1, which neither the zeroed spare elements nor the first colour, red, would give.
  EXPECT_EQ(run(square, {}, {{1, 0, 0, 1}, {0, 1, 0, 1}}), 0);
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].colours, 4);
  EXPECT_EQ(seen()[0].colour_values[3].y, 1.0f);
  EXPECT_EQ(seen()[0].colour_values[2].y, 1.0f);
  const std::vector<LdHVector> triangle = {{0, 0, 5, 1}, {1, 0, 5, 1}, {1, 1, 5, 1}};
  // Five normals for three vertices are cut to three with a warning, and the polygon still reaches
  // the renderer as the second entry in the list.
  EXPECT_EQ(run(triangle, std::vector<LdHVector>(5, {0, 0, 1, 1})), 0);
  EXPECT_EQ(render_test::severity_of("ERR_NORMCOLVERT"), LX_WARNING);
  ASSERT_EQ(seen().size(), 2u);
  EXPECT_EQ(seen()[1].normals, 3);
}

TEST_F(StageTest, APlaneThroughTheEyeIsDroppedAndNotCounted) {
  curr_scene->render_level = LX_RENDER_ZSCANLINE;
  // All three points have y = 0, so their plane holds the eye and the polygon is seen edge-on. The
  // next triangle lies in z = 5, which misses the eye.
  EXPECT_EQ(run({{0, 0, 5, 1}, {1, 0, 5, 1}, {0, 0, 9, 1}}), 1);
  EXPECT_EQ(num_polygons_processed, 0);
  EXPECT_EQ(run({{0, 0, 5, 1}, {1, 0, 5, 1}, {0, 1, 5, 1}}), 0);
  EXPECT_EQ(num_polygons_processed, 1);
}

TEST_F(StageTest, AnInstanceWithCullingOffIsNeverCulled) {
  curr_scene->render_level = LX_RENDER_WIREFRAME;
  curr_scene->culling = 371;  // back
  driver.enabled = 1;
  driver.DrawPolygon = count_polyline;
  LX_Add_Device_Driver(&driver);
  FILE* stream = nullptr;
  ASSERT_EQ(open_output_device(&stream), 1);
  // Clockwise in NDC: a back face.
  const std::vector<LdHVector> back = {{0, 0, 10, 1}, {0, 1, 10, 1}, {1, 0, 10, 1}};
  polylines_drawn = 0;
  EXPECT_EQ(run(back), 1);
  EXPECT_EQ(polylines_drawn, 0);
  render_test::polygon_object("tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  Comm_Type* instance = render_test::instance_of("tri1", "tri");
  ASSERT_NE(LX_Instance_Of(instance)->attributes, nullptr);
  LX_Instance_Of(instance)->attributes->culling_override = 271;
  Lv_Render.current_instance = instance;
  // The same points under the same scene culling now pass; only the instance's override differs.
  EXPECT_EQ(run(back), 0);
  EXPECT_EQ(polylines_drawn, 1);
  // Box faces are back-face culled whatever the override.
  drawing_bounding_box = 1;
  EXPECT_EQ(run(back), 1);
  // Cleared by hand, since SetUp does not touch this global and later tests would inherit it.
  drawing_bounding_box = 0;
  EXPECT_EQ(polylines_drawn, 1);
}

TEST_F(StageTest, ThePolyFileDeviceTakesThePolygonAndDrawsNothing) {
  curr_scene->render_level = LX_RENDER_WIREFRAME;
  curr_scene->output_device = LX_DEVICE_POLYFILE;
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // The stream is set directly, without open_output_device, so the test keeps ownership of the
  // file.
  output_device_stream = file;
  num_lines_drawn = 0;
  EXPECT_EQ(run({{0, 0, 5, 1}, {1, 0, 5, 1}, {0, 1, 5, 1}}), 0);
  // Cleared before the file is closed, so that TearDown's close_output_device does not find a
  // stream already closed.
  output_device_stream = nullptr;
  // A stream that was written to must be repositioned before it can be read.
  std::rewind(file);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  EXPECT_NE(text.find("polygon"), std::string::npos) << text;
  EXPECT_EQ(num_lines_drawn, 0);
}

// The debug device's log is appended to, but never through a link planted
// under its name.
TEST_F(StageTest, TheDebugLogFollowsNoSymbolicLink) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("vx_debug_log_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path previous = fs::current_path();
  // The log's name is relative, so the working directory decides where it lands.
  fs::current_path(dir);
  std::FILE* target = std::fopen("target.txt", "w");
  ASSERT_NE(target, nullptr);
  std::fclose(target);
  fs::create_symlink("target.txt", "debug.log");
  curr_scene->render_level = LX_RENDER_ZSCANLINE;
  curr_scene->output_device = LX_DEVICE_DEBUG;
  Lv_Debug_Device_Selector = -888.0f;
  run({{0, 0, 5, 1}, {1, 0, 5, 1}, {0, 1, 5, 1}});
  // Sizes are gathered first and checked last, because the directory is deleted in between.
  const auto written = fs::file_size("target.txt");
  // Removes the link itself; target.txt stays.
  fs::remove("debug.log");
  run({{0, 0, 5, 1}, {1, 0, 5, 1}, {0, 1, 5, 1}});  // without the link the log is written
  Lv_Debug_Device_Selector = 0.0f;
  // The existence check comes first because file_size throws on a missing file.
  const bool logged = fs::exists("debug.log") && fs::file_size("debug.log") > 0;
  // Step out of the directory before deleting it, or the process would be left in one that no
  // longer exists.
  fs::current_path(previous);
  fs::remove_all(dir);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(logged);
}

}  // namespace stage_test
