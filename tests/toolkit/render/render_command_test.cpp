// Lx_Render and Lx_Flush: which maps are built first under which options,
// which display function renders with which sub-scanline record, the
// checks that end a call before anything is rendered, and the flush
// targets.
#include <gtest/gtest.h>

#include <string>

#include "render_test_support.h"
#include "toolkit/render/render_command.h"
#include "toolkit/runtime/api/lx_render.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"

namespace {

using render_test::RenderTest;
using vx_reports::count;

// One log shared by the recording steps. Each step appends its own word, so comparing the whole
// string checks both which steps ran and in what order.
std::string& steps_log() {
  static std::string log;
  return log;
}
// Copy of the last non-null record handed to a display step. A null record leaves the old copy in
// place, so seen_null has to be checked before these fields mean anything.
LX_SubScanlines_Info seen_record;
bool seen_null = true;

void note_record(LX_SubScanlines_Info* r) {
  seen_null = r == nullptr;
  if (r) seen_record = *r;
}

class RenderCommand : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    steps_log().clear();
    seen_null = true;
    // The lambdas append their word and then yield a result through the comma operator. Only
    // children (7) and statistics (3) return something other than 0, which lets a test tell whose
    // result Lx_Render passed on. Map steps end their word with a blank and statistics begins with
    // one, so the log reads as separate words.
    Lv_Render_Steps = {
        .create_all_shadowmaps = [] { return steps_log() += "shadowmaps ", 0; },
        .create_all_automatic_environment_maps = [] { return steps_log() += "automaps ", 0; },
        .display_children = [](LX_SubScanlines_Info* r) { return note_record(r), steps_log() += "children", 7; },
        .display_subset_of_children =
            [](const char* name, LX_SubScanlines_Info* r) {
              return note_record(r), steps_log() += std::string("subset ") + name, 0;
            },
        .display_selected = [](LX_SubScanlines_Info* r) { return note_record(r), steps_log() += "selected", 0; },
        .display_pick_changed_instances = [] { return steps_log() += "changed", 0; },
        .display_area =
            [](float aspect, const float*, LX_SubScanlines_Info*, std::int16_t selected) {
              // std::to_string writes a float with six decimals, so an aspect of 1.5 is logged as
              // "1.500000". The crop window and the record are not logged.
              return steps_log() += "area " + std::to_string(aspect) + " " + std::to_string(selected), 0;
            },
        .stuff_rendering_statistics = [](void*) { return steps_log() += " statistics", 3; },
        .evaluate_scene = [] { steps_log() += "evaluate"; },
    };
  }
  void TearDown() override {
    // The table is global and outlives the fixture; left as it is, later tests would call these
    // recording steps.
    Lv_Render_Steps = Lv_Render_Steps_Defaults;
    RenderTest::TearDown();
  }
};

TEST_F(RenderCommand, TheWholeSceneAfterItsMapsUnderTheDefaults) {
  EXPECT_EQ(Lx_Render(Lt_CMDEND), 7);
  EXPECT_EQ(steps_log(), "shadowmaps automaps children");
  EXPECT_TRUE(seen_null);
}

TEST_F(RenderCommand, MapsOnlyForSmoothShadingInTheScanlineModes) {
  struct Case {
    const char* name;
    LdToken option;
    LdToken value;
    const char* log;
  } cases[] = {
      {"flat", Lt_SHADING, Lt_FLAT, "children"},
      {"wireframe", Lt_RENDERLEVEL, Lt_WIREFRAME, "children"},
      {"raytrace", Lt_RENDERLEVEL, Lt_RAYTRACE, "shadowmaps automaps children"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Lx_Option(c.option, c.value, Lt_CMDEND), 0);
    steps_log().clear();
    Lx_Render(Lt_CMDEND);
    EXPECT_EQ(steps_log(), c.log);
    // Both options go back after each row, so a row differs from the defaults in one option only.
    // With flat shading left on, the raytrace row would log no maps.
    Lx_Option(Lt_SHADING, Lt_SMOOTH, Lt_CMDSEP, Lt_RENDERLEVEL, Lt_ZSCANLINE, Lt_CMDEND);
  }
  // Two switches are needed here: shadows off drops the shadow maps, texture off drops the
  // automatic maps.
  Lx_Option(Lt_SHADOWS, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_TEXTURE, Lt_ENABLED, Lt_OFF, Lt_CMDEND);
  steps_log().clear();
  Lx_Render(Lt_CMDEND);
  EXPECT_EQ(steps_log(), "children");
}

TEST_F(RenderCommand, AnAreaNeedsItsRatioAndCropWindow) {
  const float ratio = 1.5f, zero = 0.0f, crop[4] = {0, 0, 0.5f, 0.5f};
  EXPECT_NE(Lx_Render(Lt_AREA, Lt_IMAGEASPECTRATIO, &ratio, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_RENDER_CROP"), 1);
  EXPECT_NE(Lx_Render(Lt_AREA, Lt_CROPWINDOW, crop, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_RENDER_NO_AR"), 1);
  // The crop window is missing here too, yet the zero ratio gets its own report.
  EXPECT_NE(Lx_Render(Lt_AREA, Lt_IMAGEASPECTRATIO, &zero, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_RENDER_AR_NZ"), 1);
  // Maps are on by default, so an empty log shows that the refused calls did not even build those.
  EXPECT_EQ(steps_log(), "");

  // The area wins over the plain selected display, and the selection reaches it as its last
  // argument, the closing 1 in the log.
  EXPECT_EQ(Lx_Render(Lt_SELECTED, Lt_CMDSEP, Lt_AREA, Lt_IMAGEASPECTRATIO, &ratio, Lt_CROPWINDOW, crop, Lt_CMDEND), 0);
  EXPECT_EQ(steps_log(), "shadowmaps automaps area 1.500000 1");
}

TEST_F(RenderCommand, TheItemsChooseTheDisplayFunction) {
  // With both kinds of map off, the log holds the display step alone.
  Lx_Option(Lt_SHADOWS, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_COMPUTEAUTOREFLECTMAPS, Lt_ENABLED, Lt_OFF, Lt_CMDEND);
  const std::int32_t sixteen = 16;
  EXPECT_EQ(Lx_Render(Lt_SUBSCANLINES, Lt_HEIGHT, &sixteen, Lt_CMDEND), 7);
  ASSERT_FALSE(seen_null);
  // Only the height was given; the other fields show what a record holds when its items are left
  // out.
  EXPECT_EQ(seen_record.active, 1);
  EXPECT_EQ(seen_record.start, 0);
  EXPECT_EQ(seen_record.end, -1);
  EXPECT_EQ(seen_record.height, 16);
  EXPECT_EQ(seen_record.delta, 0);
  EXPECT_EQ(seen_record.output_rendered_only, 1);

  struct Case {
    std::string log;
    int (*call)();
  } cases[] = {
      {"selected", [] { return Lx_Render(Lt_SELECTED, Lt_CMDEND); }},
      {"changed", [] { return Lx_Render(Lt_SELECTED, Lt_CHANGED, Lt_CMDEND); }},
      {"subset x", [] { return Lx_Render(Lt_INSTANCE, "x", Lt_CMDEND); }},
      {"evaluate", [] { return Lx_Render(Lt_INSTANCE, "x", Lt_CMDSEP, Lt_EVALSCENE, Lt_CMDEND); }},
      {"children statistics", [] {
         // The recording step ignores the pointer, so a plain int will do. The call returns the 3
         // of the statistics step, not the 7 of children; it is mapped to 0 to fit the check
         // shared by the rows.
         int record = 0;
         return Lx_Render(Lt_STATISTICS, &record, Lt_CMDEND) == 3 ? 0 : 1;
       }},
  };
  for (const Case& c : cases) {
    steps_log().clear();
    EXPECT_EQ(c.call(), 0) << c.log;
    EXPECT_EQ(steps_log(), c.log);
  }
}

TEST_F(RenderCommand, BadItemsEndTheCallBeforeRendering) {
  // The same stray token draws a different report by its place: inside a selected item, after a
  // complete instance item, or at the start of a command.
  EXPECT_NE(Lx_Render(Lt_SELECTED, Lt_PATH, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_WRONG_TOKEN"), 1);
  EXPECT_NE(Lx_Render(Lt_INSTANCE, "x", Lt_PATH, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_CMDSEP_EXPECTED"), 1);
  EXPECT_NE(Lx_Render(Lt_PATH, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_BAD_TOKEN2"), 1);
  EXPECT_EQ(steps_log(), "");
}

TEST_F(RenderCommand, FlushStructuresMustEndTheList) {
  ASSERT_EQ(Lx_Add_Empty_Node(Lt_INSTANCE, "keep", Lt_CMDEND), 0);
  EXPECT_NE(Lx_Flush(Lt_STRUCTURES, Lt_CMDSEP, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_CMDEND_EXPECTED"), 1);
  EXPECT_NE(lookup_name(&curr_scene->instances, "keep"), nullptr);
  // Flat is not the default, so the last check can tell a kept option from a reset one.
  Lx_Option(Lt_SHADING, Lt_FLAT, Lt_CMDEND);
  EXPECT_EQ(Lx_Flush(Lt_STRUCTURES, Lt_CMDEND), 0);
  EXPECT_EQ(lookup_name(&curr_scene->instances, "keep"), nullptr);
  EXPECT_EQ(curr_scene->shading, 374);  // the options stay
}

TEST_F(RenderCommand, FlushTargetsAndTheirNames) {
  EXPECT_EQ(Lx_Flush(Lt_MIPMAPS, Lt_CMDEND), 0);
  // No texture "t" is made here and the call still succeeds, whereas the unknown instance "nobody"
  // below is an error.
  EXPECT_EQ(Lx_Flush(Lt_IMAGES, Lt_TEXTURE, "t", Lt_CMDEND), 0);
  EXPECT_NE(Lx_Flush(Lt_MIPMAPS, Lt_INSTANCE, "x", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_WRONG_TOKEN"), 1);
  EXPECT_EQ(Lx_Flush(Lt_POSTAGESTAMP, Lt_CMDEND), 0);
  EXPECT_EQ(Lx_Flush(Lt_AUTOCUBENVMAPS, Lt_CMDEND), 0);
  EXPECT_NE(Lx_Flush(Lt_AUTOREFLECTMAPS, Lt_INSTANCE, "nobody", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_FIND_INST"), 1);
  // A token that is no flush target gives ERR_BAD_TOKEN; an unknown member after a valid target
  // gives ERR_BAD_TOKEN2.
  EXPECT_NE(Lx_Flush(Lt_SHADING, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_BAD_TOKEN"), 1);
  // An unknown member ending at the end marker flushes nothing.
  EXPECT_NE(Lx_Flush(Lt_SHADOWMAPS, Lt_PATH, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_BAD_TOKEN2"), 1);
}

TEST_F(RenderCommand, EnabledShadowMapsAreRenderedFromTheirLightBeforeTheFrame) {
  // Only this step is the real one. It logs no word itself, but it renders through the table, so
  // its passes show up as "children".
  Lv_Render_Steps.create_all_shadowmaps = Lv_Render_Steps_Defaults.create_all_shadowmaps;
  // No light casts shadow-map shadows: nothing to build, nothing said.
  EXPECT_EQ(Lx_Render(Lt_CMDEND), 7);
  // Reports at information level would not show here, as problems() lists only those above it.
  EXPECT_EQ(render_test::problems(), "");
  // A light made by the toolkit brings its shadow map "default", disabled.
  LX_Light_Struct lamp{};
  init_light_to_default(&lamp);
  lamp.type = Lt_SPOT;
  ASSERT_EQ(alloc_light("lamp", &lamp, 0), 0);
  steps_log().clear();
  EXPECT_EQ(Lx_Render(Lt_CMDEND), 7);
  EXPECT_EQ(steps_log(), "automaps children");
  // Enabled, it is rendered from the light first (the display function
  // again), and the frame is rendered as asked.
  LX_Light_Of(find_light("lamp"))->shadow_maps->enabled = 1;
  curr_scene->confirm_shadowmaps = 0;
  steps_log().clear();
  EXPECT_EQ(Lx_Render(Lt_CMDEND), 7);
  // The first "children" is the pass from the lamp; it runs into "automaps" because that step adds
  // no blank.
  EXPECT_EQ(steps_log(), "childrenautomaps children");
  EXPECT_EQ(count("ERR_NOT_IN_BUILD"), 0);
  EXPECT_EQ(curr_scene->render_level, 413) << "the depth pass's mode is put back";
}

}  // namespace
