// Scene life: a new scene's defaults and built-in nodes, reset and
// re-initialisation, several scenes, emptying, the entry guard, byte order.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"

using namespace scene_test;

namespace {

int length(const LX_Node_List& list) {
  int n = 0;
  for (Comm_Type* c = list.head; c; c = c->next) ++n;
  return n;
}

// Walks the global scene list, so it counts the scenes that are not current as well.
int scene_count() {
  int n = 0;
  for (LX_Scene* s = scene_list; s; s = s->next) ++n;
  return n;
}

// Exactly the built-in nodes of an emptied scene.
void expect_builtin_only(const LX_Scene* s) {
  // Lengths and pointers are asserted before they are followed. A failed ASSERT leaves this helper
  // only, and the calling test runs on after it.
  ASSERT_EQ(length(s->instances), 1);
  EXPECT_STREQ(s->instances.head->name, "world");
  EXPECT_EQ(s->world, s->instances.head);
  EXPECT_EQ(LX_Instance_Of(s->world)->master, nullptr);
  EXPECT_EQ(s->world->state, 0);
  EXPECT_EQ(length(s->objects), 0);
  // Surfaces hang on a plain chain and not in an LX_Node_List, so their number is checked by hand:
  // "default", then the marker, then null.
  ASSERT_NE(s->surfaces, nullptr);
  EXPECT_STREQ(s->surfaces->name, "default");
  ASSERT_NE(s->surfaces->next, nullptr);
  EXPECT_STREQ(s->surfaces->next->name, "LUMORA___SPECIAL_INHERITED_SURFACE_MARKER");
  EXPECT_EQ(s->surfaces->next->next, nullptr);
  ASSERT_EQ(length(s->textures), 1);
  EXPECT_STREQ(s->textures.head->name, "default");
  ASSERT_EQ(length(s->cameras), 1);
  EXPECT_STREQ(s->cameras.head->name, "default");
  EXPECT_EQ(s->active_camera, s->cameras.head);
  ASSERT_EQ(length(s->lights), 1);
  EXPECT_STREQ(s->lights.head->name, "defaultambient");
  EXPECT_EQ(LX_Light_Of(s->lights.head)->type, Lt_AMBIENT);
  EXPECT_EQ(LX_Light_Of(s->lights.head)->shadow_type, 271);
  EXPECT_EQ(length(s->groups), 0);
  EXPECT_EQ(s->fresh, 0);
}

}  // namespace

// Adds nothing to the base fixture and serves to give these tests a suite name of their own.
class SceneLife : public SceneTest {};

TEST_F(SceneLife, NewSceneHasEveryDefaultAndTheBuiltInNodes) {
  const LX_Scene* s = curr_scene;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(scene_list, s);
  EXPECT_EQ(s->next, nullptr);
  expect_builtin_only(s);

  // A sample of every group of defaults.
  EXPECT_EQ(s->colour_components, 3);
  // The expected values are written out as literals, so a deliberate change to one of these
  // defaults has to be made here too.
  EXPECT_EQ(s->render_level, 413);
  EXPECT_EQ(s->shading, 376);
  EXPECT_EQ(s->culling, 271);
  EXPECT_EQ(s->output_device, 318);
  EXPECT_EQ(s->resolution_x, -1);
  EXPECT_EQ(s->texturing, 1);
  EXPECT_EQ(s->anim_length, 16160);
  EXPECT_EQ(s->anim_end, 16000);
  EXPECT_EQ(s->anim_frame_rate, 30);
  EXPECT_EQ(s->anim_rotation_order[2], Lt_XYZ);
  EXPECT_EQ(s->anim_controller_kind, Lt_KFBEZIER);
  EXPECT_EQ(s->anim_out_tangent, Lt_SMOOTH);
  EXPECT_EQ(s->antialias_y, 4);
  EXPECT_EQ(s->emitter_min_samples_disc, 16);
  EXPECT_EQ(s->background.type, 327);
  EXPECT_EQ(s->auto_cubenvmap.resolution, 64);
  EXPECT_EQ(s->auto_reflectmap.resolution, 512);
  EXPECT_EQ(s->shadowmap.resolution, 512);
  EXPECT_FLOAT_EQ(s->shadowmap.bias1, 0.4f);
  EXPECT_EQ(s->texture_filter_override, 489);
  EXPECT_EQ(s->fog_type, 565);
  EXPECT_FLOAT_EQ(s->fog_far, 1000.0f);
  EXPECT_EQ(s->export_channel_mask, 0xffff);
  EXPECT_EQ(s->export_resample_mode, Lt_ANIMATION);
  EXPECT_EQ(s->mist_up_axis, 292);
  EXPECT_FLOAT_EQ(s->radiosity_survival, 0.622960746f);
  EXPECT_EQ(s->subdiv_superq_v, 15);
  EXPECT_EQ(s->subdiv_kind, 837);
  EXPECT_FLOAT_EQ(s->surface_deviation, 0.003f);
  EXPECT_EQ(s->processing_mode, 1);
  EXPECT_FLOAT_EQ(s->outline_colour.g, 1.0f);
  // These settings are reached through a pointer, which is asserted before the values behind it
  // are read.
  ASSERT_NE(s->rt_params, nullptr);
  EXPECT_FLOAT_EQ(s->rt_params->aa_threshold, 0.2f);
  EXPECT_EQ(s->rt_params->max_spawned_rays, 8);
  EXPECT_EQ(s->random_seeds.s2, 10000);
  EXPECT_EQ(s->script_errors.error_limit, 100);
  // Initialisation has finished: the library is marked as up, and the marker for work in progress
  // is cleared again.
  EXPECT_EQ(Lv_library_initialized, 1);
  EXPECT_EQ(Lv_Doing_Init, 0);
}

TEST_F(SceneLife, ResetAndInitialiseGiveAFreshScene) {
  make_object("box");
  make_instance("b1", "box");
  attach("b1", "world");
  // A value other than the default of 413, so that the check at the end can tell a fresh scene
  // from the old one.
  curr_scene->render_level = 325;
  Lx_Scene_Maintenance(Lt_ADD, nullptr);
  ASSERT_EQ(scene_count(), 2);

  Lx_Reset();
  // The reset takes the library down and leaves one scene. Initialising again must use that place
  // and not add a second scene.
  EXPECT_EQ(Lv_library_initialized, 0);
  ASSERT_EQ(scene_count(), 1);
  Lx_Initialize(nullptr, nullptr);
  // The handler is installed anew after the reset so that later reports are captured again.
  Lv_Error_Handler = capture;
  ASSERT_EQ(scene_count(), 1);
  expect_builtin_only(curr_scene);
  EXPECT_EQ(curr_scene->render_level, 413);
  EXPECT_EQ(lookup_name(&curr_scene->objects, "box"), nullptr);
}

TEST_F(SceneLife, SecondInitialiseOnlyWarns) {
  // Keeping the pointer shows more than comparing names: the same address afterwards means that
  // the scene was not rebuilt.
  Comm_Type* world = curr_scene->world;
  Lx_Initialize(nullptr, nullptr);
  EXPECT_EQ(count("ERR_LIB_INITD"), 1);
  EXPECT_EQ(reports().back().type, LX_WARNING);
  EXPECT_EQ(curr_scene->world, world);
  EXPECT_EQ(Lv_Error_Handler, capture);  // the installed handler stays
}

TEST_F(SceneLife, ScenesAreAddedSelectedAndRemoved) {
  LX_Scene* first = curr_scene;
  LX_Scene* second = nullptr;
  // Adding a scene also makes it current and writes its address to the result. Other tests pass
  // null there, so the address may be left out.
  ASSERT_EQ(Lx_Scene_Maintenance(Lt_ADD, &second), 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(curr_scene, second);
  EXPECT_EQ(scene_list, second);  // newest first
  make_object("only_in_second");

  EXPECT_EQ(Lx_Scene_Maintenance(Lt_SELECT, first), 0);
  EXPECT_EQ(curr_scene, first);
  // Nodes belong to their scene: the object made in the second one cannot be found from the first.
  EXPECT_EQ(lookup_name(&curr_scene->objects, "only_in_second"), nullptr);

  EXPECT_EQ(Lx_Scene_Maintenance(Lt_REMOVE, second), 0);
  EXPECT_EQ(scene_count(), 1);
  // The removed scene was not the current one, so the current scene does not change.
  EXPECT_EQ(curr_scene, first);

  // The pointer of a deleted scene is refused, and nothing changes.
  EXPECT_NE(Lx_Scene_Maintenance(Lt_SELECT, second), 0);
  EXPECT_EQ(count("ERR_BAD_SCENE_NUM"), 1);
  EXPECT_EQ(curr_scene, first);
  EXPECT_NE(Lx_Scene_Maintenance(Lt_REMOVE, second), 0);
  // Reports are not cleared in this test, so the count covers the refused selection and the
  // refused removal.
  EXPECT_EQ(count("ERR_BAD_SCENE_NUM"), 2);

  // Removing the only scene leaves a new, fresh one current.
  EXPECT_EQ(Lx_Scene_Maintenance(Lt_REMOVE, first), 0);
  ASSERT_EQ(scene_count(), 1);
  expect_builtin_only(curr_scene);

  EXPECT_NE(Lx_Scene_Maintenance(Lt_OBJECT, nullptr), 0);
  EXPECT_EQ(count("ERR_BAD_TOKEN"), 1);
}

TEST_F(SceneLife, EmptyingKeepsOptionsAndDropsUserNodes) {
  // Differs from the default of 413, so the check below shows that the option was kept and not set
  // afresh.
  curr_scene->render_level = 808;
  make_object("a");
  make_instance("i", "a");
  attach("i", "world");
  append_to_group(LX_CODE_INSTANCE, "g", "i");
  // Unlike Lx_Reset, this empties one scene and leaves its options alone.
  clear_data_structures(curr_scene);
  EXPECT_EQ(curr_scene->render_level, 808);
  expect_builtin_only(curr_scene);
  EXPECT_NE(make_object("a"), nullptr);  // the old name is free again
  EXPECT_EQ(count("ERR_EXISTS_OBJ"), 0);
}

TEST_F(SceneLife, AbortWhileSavingAnImageOnlyClearsTheFlag) {
  curr_scene->image_save = 1;
  Lx_Abort_Renderer();
  EXPECT_EQ(curr_scene->image_save, 0);
  // With image_save set the call returns normally and starts no abort, so this flag must still be
  // 0.
  EXPECT_EQ(Lv_Doing_Abort, 0);
}

TEST_F(SceneLife, EntryGuardClearsTheLastErrorAndRefusesInsideADefinition) {
  // A failed lookup fills last_error, which gives the next public call something to clear.
  find_object("missing");
  EXPECT_STREQ(curr_scene->last_error.key, "ERR_FIND_OBJ");
  int exists = -1;
  Lx_Handle_Name_Exists("world", &exists, Lt_INSTANCE, Lt_CMDEND);
  EXPECT_EQ(exists, 1);
  // Lx_Handle_Name_Exists succeeds and reports nothing, so the error was cleared on entry and not
  // replaced by a newer one.
  EXPECT_EQ(curr_scene->last_error.key, nullptr);
  EXPECT_EQ(curr_scene->last_error.type, 0);

  // Set by hand to stand for an open definition. Inside one, Lx_Remove throws LX_Abort where it
  // would otherwise return a status.
  curr_scene->inside_object_definition = 1;
  EXPECT_THROW(Lx_Remove(Lt_OBJECT, "x", Lt_CMDEND), LX_Abort);
  EXPECT_EQ(count("FATAL_INSIDE_OBJ_DEF"), 1);
  // Put back so that later calls on this scene are not stopped by the same guard.
  curr_scene->inside_object_definition = 0;
}

TEST_F(SceneLife, ByteOrderIsTheMachines) {
  // The two bytes differ, so the one stored first tells the order: 0x01 on a big-endian machine,
  // 0x02 on a little-endian one.
  const std::uint16_t probe = 0x0102;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  EXPECT_EQ(Lv_Machine_EndianMode, first == 0x01 ? LX_ENDIAN_BIG : LX_ENDIAN_LITTLE);
  // Bytes written in the machine's order under that code read back as
  // written: a reader swaps only when the codes differ.
  unsigned char bytes[2];
  std::memcpy(bytes, &probe, 2);
  const bool file_big = Lv_Machine_EndianMode == LX_ENDIAN_BIG;
  // On a little-endian machine the bytes are 02 01, and 01 << 8 | 02 gives 0x0102. On a big-endian
  // one they are 01 02, and the first byte is shifted instead.
  const std::uint16_t read = file_big ? std::uint16_t(bytes[0] << 8 | bytes[1]) : std::uint16_t(bytes[1] << 8 | bytes[0]);
  EXPECT_EQ(read, probe);
}

TEST_F(SceneLife, RepeatedInitialiseAndResetFreeEverything) {
  // Run under the sanitizer build: a leak fails the binary at exit.
  for (int round = 0; round < 20; ++round) {
    make_object("o");
    make_instance("i", "o");
    make_instance("g");
    attach("g", "world");
    attach("i", "g");
    Lx_User_Data_Set("u", 1, 4, 3, "abcdefghijklmnop");
    append_to_group(LX_CODE_OBJECT, "grp", "o");
    Lx_Scene_Maintenance(Lt_ADD, nullptr);
    // Nothing is removed by hand, so the reset alone has to free the nodes, the user data, the
    // group and the added scene.
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Lv_Error_Handler = capture;
  }
  expect_builtin_only(curr_scene);
}


// A plain TEST, because the SceneTest fixture would bring the toolkit up first. The "threadsafe"
// style runs the binary again for the child instead of only forking it.
TEST(SceneLifeDeathTest, ACallBeforeInitialisationIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Lx_Reset();  // make sure the toolkit is down in the child
        Lx_Remove(Lt_OBJECT, "x", Lt_CMDEND);
      },
      ::testing::ExitedWithCode(1), "Aborting program due to an un-recoverable error");
}

TEST(SceneLifeDeathTest, ExitAndAbortEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The toolkit is initialised inside the statement, so this happens in the child process that
  // ends. A normal exit gives code 0.
  EXPECT_EXIT(
      {
        Lx_Initialize(nullptr, nullptr);
        Lx_Exit_Program();
      },
      ::testing::ExitedWithCode(0), "");
  // Needs no initialisation before it: the call prints its message and ends the process with code
  // 1.
  EXPECT_EXIT(Lx_Abort_Program(), ::testing::ExitedWithCode(1),
              "\nAborting program due to an un-recoverable error.\n");
}
