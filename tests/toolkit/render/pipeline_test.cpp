// The render pipeline and the display traversal: frames open, walk the
// instance tree and close in every render mode; the custom mode's request
// protocol and its missing renderer; interrupt records; the shared arrays;
// hidden instances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_test_support.h"
#include "toolkit/render/custom_renderer.h"
#include "toolkit/render/display.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/runtime/lifecycle.h"

namespace {

using render_test::RenderTest;

// The handler is a plain function with no state of its own, so its records go into this
// function-local static. It outlives each test, which is why users clear it before a display.
std::vector<LX_User_Interrupt_Struct>& interrupts() {
  static std::vector<LX_User_Interrupt_Struct> v;
  return v;
}
// Stores a copy of the record and never touches the answer argument, so recording does not stop
// the render.
void note_interrupt(LX_User_Interrupt_Struct* record, int*) { interrupts().push_back(*record); }

// Two triangles in one object, instanced twice: "b" below the empty
// instance "a", "d" under the world.
void two_instances() {
  render_test::polygon_object("tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // The same object name adds a second polygon instead of replacing the first. The counts below
  // rest on this: 2 polygons in each of b and d, none in a, so 4 for the whole world.
  render_test::polygon_object("tri", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
  create_null_instance("a");
  Lx_Attach(Lt_INSTANCE, "a", Lt_INSTANCE, "world", Lt_CMDEND);
  render_test::instance_of("b", "tri", "a");
  render_test::instance_of("d", "tri");
}

TEST_F(RenderTest, CloseWithoutOpenDoesNothing) {
  EXPECT_EQ(close_pipeline(), 0);
  EXPECT_EQ(render_test::reports().size(), 0u);
  EXPECT_EQ(Lv_Render.pipeline_open, 0);
}

TEST_F(RenderTest, EveryRenderModeOpensWalksAndCloses) {
  two_instances();
  // All modes run on one scene in turn, so a mode that left its frame open or its arrays allocated
  // would fail here. The expected count stays 4 in each round, which also shows that it restarts
  // with every display instead of adding up.
  for (std::int16_t mode : {LX_RENDER_ZSCANLINE, LX_RENDER_ZBUFFER, LX_RENDER_WIREFRAME, LX_RENDER_HIDDENRAS,
                            LX_RENDER_PAINTERS, LX_RENDER_SHADOWMAP, LX_RENDER_IRISPIPE}) {
    curr_scene->render_level = mode;
    EXPECT_EQ(display_children(nullptr), 0) << mode;
    EXPECT_EQ(num_polygons_processed, 4) << mode;  // two polygons, two instances
    EXPECT_EQ(max_polygon_vertices, 3);
    EXPECT_EQ(Lv_Render.pipeline_open, 0) << mode;
    EXPECT_EQ(temp_vertex_array, nullptr) << "shared arrays released";
  }
  EXPECT_EQ(render_test::problems(), "");
}

TEST_F(RenderTest, FrameFlagsFollowTheRenderMode) {
  struct Case {
    std::int16_t mode;
    std::int16_t attributes, clipping, shaded;
  } cases[] = {{LX_RENDER_ZSCANLINE, 1, 1, 1},
               {LX_RENDER_WIREFRAME, 0, 1, 0},
               {LX_RENDER_HIDDENRAS, 0, 1, 0},
               {LX_RENDER_ZBUFFER, 1, 1, 1}};
  // The flags belong to an open frame, so they are read between open and close, without drawing
  // anything.
  for (const Case& c : cases) {
    curr_scene->render_level = c.mode;
    ASSERT_EQ(open_pipeline(LX_EYE_SHOW), 1);
    EXPECT_EQ(Lv_Render.attributes_needed, c.attributes) << c.mode;
    EXPECT_EQ(pipeline_clipping_on, c.clipping) << c.mode;
    EXPECT_EQ(shaded_render_mode, c.shaded) << c.mode;
    EXPECT_EQ(temp_array_size, 128);
    // Opening sets the pass number to 1 and closing moves it on to 2. The next round expects 1
    // again, so a new frame must reset it.
    EXPECT_EQ(render_pass_number, 1);
    EXPECT_EQ(close_pipeline(), 0);
    EXPECT_EQ(render_pass_number, 2);
  }
  // Wireframe without any clipping option clips nothing.
  curr_scene->render_level = LX_RENDER_WIREFRAME;
  // The wireframe case above clips with the fixture's own settings; only after both options are
  // cleared does the flag drop to 0.
  curr_scene->bbox_clipping = 0;
  curr_scene->view_volume_clipping = 0;
  ASSERT_EQ(open_pipeline(LX_EYE_SHOW), 1);
  EXPECT_EQ(pipeline_clipping_on, 0);
  close_pipeline();
}

TEST_F(RenderTest, InterruptHandlerSeesBeginProgressAndEnd) {
  two_instances();
  interrupts().clear();
  Lx_Set_User_Interrupt_Handler(note_interrupt);
  curr_scene->render_level = LX_RENDER_ZSCANLINE;
  display_children(nullptr);
  // Stops the test here if records are lacking, because front() and back() on an empty vector are
  // undefined.
  ASSERT_GE(interrupts().size(), 2u);
  EXPECT_EQ(interrupts().front().type, LX_INTERRUPT_BEGIN);
  EXPECT_EQ(interrupts().front().done, 0);
  EXPECT_EQ(interrupts().back().type, LX_INTERRUPT_END);
  // Fewer than 501 polygons poll nothing; the progress records come from
  // the rows, one per row of the image.
  ASSERT_NE(Lv_Rodi, nullptr);
  const std::size_t rows = static_cast<std::size_t>(Lv_Rodi->image_height);
  // One begin record, one end record and one per image row: an image of 10 rows would give 12.
  EXPECT_EQ(interrupts().size(), 2u + rows);
  // Skips the first and last record. Writing i + 1 < size() avoids size() - 1, which would wrap
  // around on an empty vector.
  for (std::size_t i = 1; i + 1 < interrupts().size(); ++i) {
    EXPECT_EQ(interrupts()[i].type, LX_INTERRUPT_PROGRESS);
    EXPECT_EQ(interrupts()[i].total, static_cast<int>(rows));
  }

  // zbuffer polls for every polygon (two in each of b and d), and its
  // triangle scanners once past every 500 pixels they draw: two here.
  interrupts().clear();
  // The handler stays installed from the first half; only the collected records are cleared.
  curr_scene->render_level = LX_RENDER_ZBUFFER;
  display_children(nullptr);
  int progress = 0;
  // The comparison binds tighter than +=, so each progress record adds 1 and any other adds 0.
  for (const auto& r : interrupts()) progress += r.type == LX_INTERRUPT_PROGRESS;
  EXPECT_EQ(progress, 4 + 2);
  // The first record carries -1 here, where the scanline mode gave 0.
  EXPECT_EQ(interrupts().front().done, -1);
}

// Answers 1 only to a progress record, so the frame is already under way when the stop is
// requested; other records leave the answer as it was.
void stop_now(LX_User_Interrupt_Struct* record, int* answer) {
  if (record->type == LX_INTERRUPT_PROGRESS) *answer = 1;
}

TEST_F(RenderTest, UserAbortClosesThePipelineThroughTheAbortPath) {
  two_instances();
  Lx_Set_User_Interrupt_Handler(stop_now);
  // This mode polls for every polygon, so the small scene is sure to produce a progress record to
  // answer.
  curr_scene->render_level = LX_RENDER_ZBUFFER;
  EXPECT_THROW(display_children(nullptr), LX_Abort);
  EXPECT_EQ(render_test::count("FATAL_USER_ABORT"), 1);
  EXPECT_EQ(Lv_Render.pipeline_open, 0) << "the fatal report ran the renderer's abort";
}

TEST_F(RenderTest, HiddenInstancesAndTheirInheritingChildrenDrawNothing) {
  two_instances();
  Comm_Type* a = lookup_name(&curr_scene->instances, "a");
  Comm_Type* b = lookup_name(&curr_scene->instances, "b");
  LX_Instance_Of(a)->attributes->flags |= LX_ATTR_HIDDEN;
  // The complement is computed as int, hence the cast back to the 16-bit flag type. With the
  // inherit bit off, b ignores the hidden a: 2 polygons from b plus 2 from d make 4.
  LX_Instance_Of(b)->attributes->flags &= static_cast<std::int16_t>(~LX_ATTR_INHERIT_HIDDEN);
  display_children(nullptr);
  EXPECT_EQ(num_polygons_processed, 4) << "b does not inherit: it draws";
  LX_Instance_Of(b)->attributes->flags |= LX_ATTR_INHERIT_HIDDEN;
  display_children(nullptr);
  EXPECT_EQ(num_polygons_processed, 2) << "only d draws";
  // The flat display of one instance knows no hierarchy: only b's own flag.
  display_one_instance(b);
  EXPECT_EQ(num_polygons_processed, 2);
  // Now b is hidden by its own flag, which the flat display does obey; the count falls from 2 to 0
  // because it restarts for this display too.
  LX_Instance_Of(b)->attributes->flags |= LX_ATTR_HIDDEN;
  display_one_instance(b);
  EXPECT_EQ(num_polygons_processed, 0);
}

TEST_F(RenderTest, SubsetRendersOnlyThatSubtree) {
  two_instances();
  display_subset_of_children("a", nullptr);
  EXPECT_EQ(num_polygons_processed, 2);  // b below a, not d
  display_children(nullptr);
  EXPECT_EQ(num_polygons_processed, 4);
  // An unknown name returns 0 and leaves one report. The exact comparison that follows also shows
  // that the two displays before it reported nothing.
  EXPECT_EQ(display_subset_of_children("nobody", nullptr), 0);
  EXPECT_EQ(render_test::problems(), "ERR_FIND_INST");
}

TEST_F(RenderTest, GroupDisplayDrawsItsInstancesAndReportsAnEmptyGroup) {
  two_instances();
  append_to_group(LX_CODE_INSTANCE, "g", "b");
  display_group(lookup_name(&curr_scene->groups, "g"));
  EXPECT_EQ(num_polygons_processed, 2);
  // The node goes straight into the group list without members, giving a group that exists but has
  // nothing to draw.
  Comm_Type* empty = alloc_node(&curr_scene->groups, "empty", false);
  render_test::reports().clear();
  display_group(empty);
  EXPECT_EQ(render_test::problems(), "ERR_GRP_DISP");
}

// --- custom render mode ---------------------------------------------------

std::vector<int>& requests() {
  // Keeps the request codes in the order of arrival across calls; the test clears it before its
  // frame.
  static std::vector<int> v;
  return v;
}

void custom_renderer(LX_Rodi_Struct*, LX_UDR_Callback_Info* info) {
  requests().push_back(info->request);
  if (info->request == LX_UDR_QUERY) {
    // The answer to the query decides how many times the tree is walked: 2 here.
    info->passes = 2;
    info->wants_device = 0;
  }
  ++info->client_word1;  // the client's word survives between requests
}

TEST_F(RenderTest, CustomModeWithoutARendererIsReportedNotCalled) {
  two_instances();
  curr_scene->render_level = LX_RENDER_CUSTOM;
  curr_scene->custom_renderer_callback = nullptr;
  EXPECT_EQ(open_pipeline(LX_EYE_SHOW), 0);
  EXPECT_EQ(render_test::problems(), "ERR_UDR_NO_CALLBACK");
  EXPECT_EQ(render_test::severity_of("ERR_UDR_NO_CALLBACK"), LX_RECOVERABLE);
  EXPECT_EQ(Lv_Render.pipeline_open, 0);
  // Zeroed by hand so that a count left from earlier cannot hide whether the refused frame drew
  // anything.
  num_polygons_processed = 0;
  EXPECT_EQ(display_children(nullptr), 0);
  EXPECT_EQ(num_polygons_processed, 0);
}

TEST_F(RenderTest, CustomRendererSeesEveryRequestOfATwoPassFrame) {
  two_instances();
  requests().clear();
  curr_scene->render_level = LX_RENDER_CUSTOM;
  // The scene holds the callback as an untyped pointer, so the function pointer has to be cast.
  curr_scene->custom_renderer_callback = reinterpret_cast<void*>(custom_renderer);
  curr_scene->custom_renderer_param[0] = 100;
  display_children(nullptr);
  // b and d per pass, each followed by its two polygons.
  const std::vector<int> expected = {0, 1, 2, 3, 3, 2, 3, 3, 4, 5, 2, 3, 3, 2, 3, 3, 4, 6};
  // Each pass is 2 3 3 2 3 3 4, an instance request followed by two polygon requests, twice, then
  // a 4. A single 5 separates the passes, and 0 1 and 6 enclose the frame.
  EXPECT_EQ(requests(), expected);
  // The scene's parameter seeds the client word and receives it back: 18 requests, each adding
  // one, turn 100 into 118.
  EXPECT_EQ(curr_scene->custom_renderer_param[0], 100 + static_cast<std::intptr_t>(expected.size()));
  EXPECT_EQ(render_test::problems(), "");
}

// --- shared arrays ----------------------------------------------------------------

TEST_F(RenderTest, SharedArraysGrowToTwiceTheLargerCountAndRefuseHugePolygons) {
  ASSERT_EQ(open_pipeline(LX_EYE_SHOW), 1);
  // A fresh frame has room for 128. Twice 64 is exactly 128, so nothing grows and the result is 0.
  EXPECT_EQ(check_pipe_length(64, 64), 0);
  // 100 would fit in 128, but the room kept is twice the larger count, so the arrays grow to 200
  // and the result is 1.
  EXPECT_EQ(check_pipe_length(100, 0), 1);
  EXPECT_EQ(temp_array_size, 200);
  LX_Poly_Pipeline_Info record;
  // Filled in after the growth, since the record takes the array pointer that is current at this
  // moment.
  init_poly_pipeline_info(&record, 1);
  EXPECT_EQ(record.vertices, temp_vertex_array);
  EXPECT_EQ(record.closed, 1);
  EXPECT_EQ(check_pipe_length(40000, 3), -1);
  EXPECT_EQ(render_test::problems(), "ERR_PIPE_TOO_MANY_VERTICES");
  EXPECT_EQ(temp_array_size, 200) << "a refused count leaves the arrays as they were";
  close_pipeline();
}

TEST_F(RenderTest, CountMismatchInAFrameIsStillFatal) {
  ASSERT_EQ(open_pipeline(LX_EYE_SHOW), 1);
  LX_Poly_Pipeline_Info record;
  init_poly_pipeline_info(&record, 1);
  record.num_vertices = 3;
  // Two colours for three vertices is neither none, one for all, nor one per vertex, and the
  // report ends in an LX_Abort exception.
  record.num_colours = 2;
  EXPECT_THROW(render_polygon(&record), LX_Abort);
  EXPECT_EQ(render_test::count("ERR_COLOURS_NE"), 1);
}

}  // namespace
