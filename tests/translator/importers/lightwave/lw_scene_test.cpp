// LightWave scenes through the entry: one object loaded twice, motions at
// their first key, lights, the camera, hierarchy and its loops, missing
// object files, the values that fail the whole import (nothing stays) and
// those reported and passed over.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/translator/importers/lightwave/lw_test_support.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/scene_record.h"
#include "translator/importers/lightwave/lw_scene.h"

namespace {

using namespace lw_test;

using LwScene = LW_Import;

TEST_F(LwScene, AFileLoadedTwiceIsOneObjectWithTwoInstances) {
  ASSERT_EQ(import("two_cubes.lws"), 0) << out;
  ASSERT_NE(object("cube"), nullptr);
  EXPECT_EQ(object("cube #2"), nullptr);
  EXPECT_NE(instance("cube"), nullptr);
  EXPECT_NE(instance("cube #2"), nullptr);
  EXPECT_EQ(parent_of("cube"), "two_cubes (from scene file)");
  EXPECT_EQ(parent_of("cube #2"), "two_cubes (from scene file)");
  // The second at (10, 0, 5) in LightWave's axes.
  const LdVector p = transformed("cube #2", {0, 0, 0});
  EXPECT_FLOAT_EQ(p.x, 10);
  EXPECT_FLOAT_EQ(p.z, -5);
}

// A surface named "red #2" in its file and one named "red", loaded in
// either order: each object shows the colour its own file gives.
class LwSceneColours : public LW_Import, public testing::WithParamInterface<const char*> {};

TEST_P(LwSceneColours, EverySurfaceKeepsTheColourOfItsFile) {
  ASSERT_EQ(import(GetParam()), 0) << out;
  const std::pair<const char*, float> objects[] = {{"red", 200.0f / 255}, {"red_2", 1.0f}};
  for (const auto& [name, red] : objects) {
    SCOPED_TRACE(name);
    const std::string surface = object_surface(name);
    ASSERT_FALSE(surface.empty());
    const LX_RGBA c = colour_of(surface.c_str());
    EXPECT_NEAR(c.r, red, 1e-5);
    EXPECT_NEAR(c.g, 0, 1e-5);
    EXPECT_NEAR(c.b, 0, 1e-5);
  }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, LwSceneColours, testing::Values("red_then_red.lws", "red_after_red.lws"));

TEST_F(LwScene, LightsFromTheirSettingsAndFirstKey) {
  ASSERT_EQ(import("two_cubes.lws"), 0) << out;
  LX_Light_Struct* sun = light_record("Sun");
  LX_Light_Struct* spot = light_record("Spot");
  ASSERT_TRUE(sun && spot);
  EXPECT_EQ(sun->type, Lt_DIRECTION);
  EXPECT_NEAR(sun->intensity, 0.8f, 1e-6);
  EXPECT_NEAR(sun->colour.g, 128.0f / 255, 1e-6);
  EXPECT_EQ(spot->type, Lt_SPOT);
  EXPECT_FLOAT_EQ(spot->cutoff, 30);
  EXPECT_EQ(spot->decay, 1);
  // A shadow map size of 129 is passed on; 128 is not.
  const LX_Shadowmap_Node* sun_map = lookup_shadowmap_node("default", sun);
  const LX_Shadowmap_Node* spot_map = lookup_shadowmap_node("default", spot);
  ASSERT_TRUE(sun_map && spot_map);
  EXPECT_EQ(sun_map->params.resolution, 129);
  EXPECT_NE(spot_map->params.resolution, 128 + 1);
  EXPECT_EQ(sun_map->enabled, 1);
}

// A spot keeps the place and aim of its first key wherever it stands: one
// at the origin (where a spot's target starts) stays there. LightWave's z
// turns over into the scene's; heading 90 aims along x, pitch 90 down.
TEST_F(LwScene, ASpotKeepsThePlaceAndAimOfItsFile) {
  const struct {
    const char* key;  // position, heading, pitch, bank
    LdVector place, aim;
  } cases[] = {{"0 0 0 90 0 0", {0, 0, 0}, {1, 0, 0}},
               {"0 0 0 0 90 0", {0, 0, 0}, {0, -1, 0}},
               {"0 0 0 0 0 0", {0, 0, 0}, {0, 0, -1}},
               {"2 3 4 90 0 0", {2, 3, -4}, {1, 0, 0}}};
  vx_test_support::Scratch_Dir dir;
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string name = "Spot" + std::to_string(++number);
    vx_test_support::Write_File(dir / "spot.lws", "LWSC\n1\n\nFirstFrame 1\nLastFrame 60\nFrameStep 1\nAddLight\n"
                                                  "LightName " + name + "\nLightMotion (unnamed)\n9\n1\n" + c.key +
                                                  " 1 1 1\n0 0 0 0 0\nEndBehavior 1\nLightType 2\nConeAngle 30\n");
    ASSERT_EQ(import_path((dir / "spot.lws").string()), 0) << out;
    const LX_Light_Struct* spot = light_record(name.c_str());
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->type, Lt_SPOT);
    EXPECT_NEAR(spot->location.x, c.place.x, 1e-5);
    EXPECT_NEAR(spot->location.y, c.place.y, 1e-5);
    EXPECT_NEAR(spot->location.z, c.place.z, 1e-5);
    LdVector aim{spot->shine_at.x - spot->location.x, spot->shine_at.y - spot->location.y,
                 spot->shine_at.z - spot->location.z};
    const float length = std::sqrt(aim.x * aim.x + aim.y * aim.y + aim.z * aim.z);
    ASSERT_GT(length, 0.0f);
    EXPECT_NEAR(aim.x / length, c.aim.x, 1e-5);
    EXPECT_NEAR(aim.y / length, c.aim.y, 1e-5);
    EXPECT_NEAR(aim.z / length, c.aim.z, 1e-5);
  }
}

TEST_F(LwScene, TheCameraLightwaveAtItsFirstKey) {
  ASSERT_EQ(import("two_cubes.lws"), 0) << out;
  Comm_Type* node = find_camera("lightwave");
  ASSERT_NE(node, nullptr);
  const Camera_Type* camera = LX_Camera_Of(node);
  EXPECT_NEAR(camera->window_width, 10 / 3.2f, 1e-5);
  EXPECT_NEAR(LWS_Field_Of_View(3.2f), 34.7f, 0.05f);
  EXPECT_NEAR(LWS_Field_Of_View(0.0f), 90.0f, 1e-4);
  EXPECT_EQ(curr_scene->active_camera, node);
  // "CustomSize 640 480" is the output resolution.
  std::int32_t resolution[2] = {0, 0};
  Lx_Inquire_Option(Lt_RESOLUTION, resolution, Lt_CMDEND);
  EXPECT_EQ(resolution[0], 640);
  EXPECT_EQ(resolution[1], 480);
}

TEST_F(LwScene, HeadingNinetyTurnsXIntoZ) {
  ASSERT_EQ(import("heading.lws"), 0) << out;
  const LdVector x = transformed("cube", {1, 0, 0});
  EXPECT_NEAR(x.x, 0, 1e-6);
  EXPECT_NEAR(x.y, 0, 1e-6);
  EXPECT_NEAR(x.z, 1, 1e-6);
}

TEST_F(LwScene, MotionsBecomeTcbKeysWithTheirEndBehaviour) {
  ASSERT_EQ(import("two_cubes.lws", {{"import_keyframe0_only", 0}}), 0) << out;
  Import_IO_Instance_Channels ids;
  ASSERT_EQ(Import_IO_Get_DefaultAnimationChannelPtrs("cube #2", &ids), 1);
  ASSERT_NE(ids.controller[0], nullptr);
  const LX_AnimController_Struct* x = LX_Controller_Of(static_cast<Comm_Type*>(ids.controller[0]));
  EXPECT_EQ(x->type, Lt_KFTCB);
  // "EndBehavior 2": the controllers cycle before and after their keys.
  EXPECT_EQ(x->pre_extrapolation, Lt_CYCLE);
  EXPECT_EQ(x->post_extrapolation, Lt_CYCLE);
  ASSERT_NE(x->first_key, nullptr);
  ASSERT_NE(x->first_key->next, nullptr);
  EXPECT_EQ(x->first_key->time, 0);
  EXPECT_FLOAT_EQ(x->first_key->value[0], 10);
  // Frame 15 at 30 frames per second.
  EXPECT_EQ(x->first_key->next->time, 2400);
  EXPECT_FLOAT_EQ(x->first_key->next->value[0], 20);
  EXPECT_EQ(LWS_Key_Time(15, 30.0f), 2400);
  // The scene's range widens to frame 60 (9600 ticks) only when beyond it.
  LdInt end = 0;
  Lx_Inquire_Animation(Lt_ENDTIME, &end, Lt_CMDEND);
  EXPECT_EQ(end, 16000);
}

TEST_F(LwScene, TheFrameRangeOnlyWidens) {
  ASSERT_EQ(import("range.lws", {{"import_keyframe0_only", 0}}), 0) << out;
  LdInt start = -1, end = 0, rate = 0;
  Lx_Inquire_Animation(Lt_STARTTIME, &start, Lt_CMDSEP, Lt_ENDTIME, &end, Lt_CMDSEP, Lt_FRAMERATE, &rate, Lt_CMDEND);
  EXPECT_EQ(rate, 25);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 120 * 4800 / 25);
}

TEST_F(LwScene, HeadingNinetyKeysMinusAQuarterTurnOfY) {
  ASSERT_EQ(import("heading.lws", {{"import_keyframe0_only", 0}}), 0) << out;
  Import_IO_Instance_Channels ids;
  ASSERT_EQ(Import_IO_Get_DefaultAnimationChannelPtrs("cube", &ids), 1);
  ASSERT_NE(ids.controller[7], nullptr);
  const LX_AnimController_Struct* y = LX_Controller_Of(static_cast<Comm_Type*>(ids.controller[7]));
  ASSERT_NE(y->first_key, nullptr);
  EXPECT_NEAR(y->first_key->value[0], -1.5708f, 1e-4);
}

TEST_F(LwScene, ParentsNullObjectsAndGroups) {
  ASSERT_EQ(import("hierarchy.lws"), 0) << out;
  // Parented to a null object: straight under its instance. The cube is
  // itself a parent with geometry: a group takes its place under the null
  // object, and the cube and its child hang below the group.
  EXPECT_EQ(parent_of("cube #3"), "Pivot");
  EXPECT_EQ(parent_of("cube"), "cube #3");
  EXPECT_EQ(parent_of("wing"), "cube #3") << out;
  EXPECT_EQ(parent_of("cube #2"), "hierarchy (from scene file)");
}

TEST_F(LwScene, MissingObjectsBecomeNullObjects) {
  ASSERT_EQ(import("missing.lws"), 0) << out;
  EXPECT_TRUE(said("Could not locate Lightwave object file 'missing.lwo' referenced at line number 5"));
  EXPECT_NE(instance("missing.lwo"), nullptr);
  EXPECT_NE(instance("missing.lwo #2"), nullptr);
  EXPECT_NE(instance("cube"), nullptr);
}

// An object holding a number the scene cannot hold is said, naming its
// byte, and passed over; the scene and its other objects are read.
TEST_F(LwScene, AnObjectThatHoldsNoNumberIsPassedOver) {
  vx_test_support::Scratch_Dir dir;
  const std::string cube = vx_test_support::Read_File(lw_fixture("cube.lwo"));
  std::string nan = cube;
  const std::size_t at = nan.find("PNTS") + 8;
  ASSERT_LT(at, nan.size());
  nan.replace(at, 4, std::string("\x7F\xC0\0\0", 4));
  vx_test_support::Write_File(dir / "cube.lwo", cube);
  vx_test_support::Write_File(dir / "nan.lwo", nan);
  vx_test_support::Write_File(dir / "s.lws", "LWSC\n1\n\nLoadObject nan.lwo\nLoadObject cube.lwo\n");
  ASSERT_EQ(import_path((dir / "s.lws").string()), 0) << out;
  EXPECT_TRUE(said("nan.lwo' failed: byte " + std::to_string(at) + " holds the number 'nan'")) << out;
  EXPECT_NE(instance("cube"), nullptr);
  EXPECT_EQ(object("nan"), nullptr);
}

// With no object read, the null objects stand for nothing: the import fails
// and leaves nothing behind.
TEST_F(LwScene, ASceneOfMissingObjectsOnlyFails) {
  EXPECT_NE(import("all_missing.lws"), 0) << out;
  EXPECT_TRUE(said("None of the object files of scene file"));
  EXPECT_EQ(instance("missing.lwo"), nullptr);
}

TEST_F(LwScene, ParentLoopsAndNumbersBeyondAreRefused) {
  ASSERT_EQ(import("parents_loop.lws"), 0) << out;
  EXPECT_TRUE(said("run in a loop"));
  EXPECT_TRUE(said("A 'parent' number (9) was found which exceeds the number of imported files (3)."));
  EXPECT_EQ(parent_of("C"), "world");
}

// Several loops of parent numbers, each refused once at its first object,
// in object order, an object leading into a loop left alone, and a chain
// 3,000 objects deep kept whole.
TEST_F(LwScene, EachLoopIsRefusedOnceAndADeepChainStays) {
  // 1 -> 3 -> 2 -> 1, 4 -> 4, 5 <-> 6, 7 -> 5, then 8 <- 9 <- ... <- 3007.
  const int parents[] = {3, 1, 2, 4, 6, 5, 5};
  std::string text = "LWSC\n1\n\nFirstFrame 1\nLastFrame 60\nFrameStep 1\n";
  for (int i = 1; i <= 3007; ++i) {
    text += "AddNullObject N" + std::to_string(i) + "\n";
    const int parent = i <= 7 ? parents[i - 1] : i > 8 ? i - 1 : 0;
    if (parent) text += "ParentObject " + std::to_string(parent) + "\n";
  }
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_File(dir / "loops.lws", text);
  ASSERT_EQ(import_path((dir / "loops.lws").string()), 0) << out;
  std::vector<std::string> loops;
  for (const std::string& m : messages())
    if (m.find("run in a loop") != std::string::npos) loops.push_back(m.substr(0, m.find(" run in")));
  EXPECT_EQ(loops, (std::vector<std::string>{"The 'parent' numbers of object 1", "The 'parent' numbers of object 4",
                                             "The 'parent' numbers of object 5"}));
  EXPECT_EQ(parent_of("N2"), "N1");
  EXPECT_EQ(parent_of("N3"), "N2");
  EXPECT_EQ(parent_of("N6"), "N5");
  EXPECT_EQ(parent_of("N7"), "N5");
  int checked = 0;
  for (int i = 9; i <= 3007; i += 333, ++checked)
    EXPECT_EQ(parent_of(("N" + std::to_string(i)).c_str()), "N" + std::to_string(i - 1));
  EXPECT_EQ(checked, 10);
}

TEST_F(LwScene, BadValuesFailTheImportAndLeaveNothing) {
  const struct {
    const char* file;
    const char* said;
  } cases[] = {{"plus_one.lws", "Syntax error. Expecting an integer number. Line number = 5. Last token parsed = "
                                "'FirstFrame'"},
               {"envelopes.lws", "Envelopes nested too deeply."}};
  for (const auto& c : cases) {
    EXPECT_EQ(import(c.file), 1) << c.file;
    EXPECT_TRUE(said(c.said)) << c.file << out;
    EXPECT_TRUE(scene_is_empty()) << c.file;
  }
}

TEST_F(LwScene, ValuesReportedAndPassedOver) {
  const struct {
    const char* file;
    const char* said;
  } cases[] = {{"zoom_point.lws", "Syntax error. Expecting a floating point number."},
               {"fps0.lws", "Frames per second must be above 0."},
               {"no_endbehavior.lws", "Expecting token 'EndBehavior' after motion curve data"}};
  for (const auto& c : cases) {
    EXPECT_EQ(import(c.file), 0) << c.file << out;
    EXPECT_TRUE(said(c.said)) << c.file << out;
  }
}

TEST_F(LwScene, LineEndsAndEmptyScenes) {
  ASSERT_EQ(import("crlf.lws"), 0) << out;
  EXPECT_FLOAT_EQ(transformed("cube", {0, 0, 0}).z, -3);
  ASSERT_EQ(import("only_header.lws"), 0) << out;
  EXPECT_NE(instance("only_header (from scene file)"), nullptr);
}

}  // namespace

namespace {

// The backdrop keywords choose the scene's background: an image before a
// solid colour before the zenith colour before the gradient (which a scene
// without any backdrop keyword gets too).
TEST_F(LwScene, BackdropKeywordsSetTheBackground) {
  const struct {
    const char* file;
    LdToken scheme;
    float r, g, b;  // the constant colour, or the first given gradient colour
  } cases[] = {{"backdrop_solid.lws", Lt_COLOR, 1, 0, 0},
               {"backdrop_zenith.lws", Lt_COLOR, 0, 1, 0},
               {"backdrop_gradient.lws", Lt_GRADIENT, 0, 0, 1},
               {"backdrop_image.lws", Lt_SURFACELINK, 0, 0, 0},
               {"only_header.lws", Lt_GRADIENT, -1, 0, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(import(c.file), 0) << c.file << out;
    LdToken scheme = nullptr;
    ASSERT_EQ(Lx_Inquire_Background(Lt_COLORSCHEME, &scheme, Lt_CMDEND), 0) << c.file;
    EXPECT_EQ(scheme, c.scheme) << c.file;
    const LX_Background_Settings& bg = curr_scene->background;
    if (c.scheme == Lt_COLOR) {
      EXPECT_FLOAT_EQ(bg.constant_colour.r, c.r) << c.file;
      EXPECT_FLOAT_EQ(bg.constant_colour.g, c.g) << c.file;
      EXPECT_FLOAT_EQ(bg.constant_colour.b, c.b) << c.file;
    } else if (c.scheme == Lt_GRADIENT) {
      EXPECT_FLOAT_EQ(bg.horizon_position, 0.5f) << c.file;
      if (c.r >= 0) {
        // Sky is the second colour, nadir the fourth.
        EXPECT_FLOAT_EQ(bg.gradient_colour[1].b, c.b) << c.file;
        EXPECT_FLOAT_EQ(bg.gradient_colour[3].r, 1) << c.file;
        EXPECT_FLOAT_EQ(bg.gradient_colour[3].g, 1) << c.file;
      }
    } else {
      const char* linked = nullptr;
      ASSERT_EQ(Lx_Inquire_Background(Lt_SURFACELINK, &linked, Lt_CMDEND), 0);
      EXPECT_STREQ(linked, "LUMORA___BG_SURFACE_NAME");
      LdToken kind = nullptr, type = nullptr;
      const char* file = nullptr;
      ASSERT_EQ(Lx_Inquire_Texture("LUMORA___BG_TEXTURE_NAME", &kind, Lt_TEXTUREIMAGE, &type, &file, Lt_CMDEND), 0)
          << out;
      EXPECT_EQ(kind, Lt_IMAGE);
      EXPECT_STREQ(file, "sky.tga");
    }
  }
}

}  // namespace

namespace {

// Scenes written for a test beside a copy of the cube object.
class LwSceneText : public LW_Import {
 protected:
  void SetUp() override {
    LW_Import::SetUp();
    std::filesystem::copy_file(lw_fixture("cube.lwo"), dir / "cube.lwo");
  }
  int import_text(const std::string& text) {
    vx_test_support::Write_File(dir / "scene.lws", text);
    return import_path((dir / "scene.lws").string());
  }
  vx_test_support::Scratch_Dir dir;
};

// Scenes of LightWave 6 and later lay out their values otherwise: they are
// refused by their version, and nothing of them stays.
TEST_F(LwSceneText, ScenesOfLaterVersionsAreRefusedByTheirVersion) {
  for (const char* version : {"3", "4", "5", "12"}) {
    for (const char* eol : {"\n", "\r\n"}) {
      SCOPED_TRACE(std::string(version) + (eol[1] ? " CR LF" : " LF"));
      EXPECT_EQ(import_text(std::string("LWSC") + eol + version + eol + eol + "FirstFrame 1" + eol +
                            "LoadObject cube.lwo" + eol + "ObjectMotion" + eol + "  NumChannels 9" + eol),
                1);
      EXPECT_TRUE(said("is a LightWave scene of version " + std::string(version) +
                       " (LightWave 6 or later), which is not read: only scenes of version 1 and 2 (LightWave 5 "
                       "and before) are read."))
          << out;
      EXPECT_TRUE(scene_is_empty());
    }
  }
  for (const char* header : {"LWSC\n1\n", "LWSC\n2\n", "LWSC\n", "\xEF\xBB\xBFLWSC\n1\n"}) {
    SCOPED_TRACE(header);
    vx_reports::reports().clear();
    messages().clear();
    EXPECT_EQ(import_text(std::string(header) + "LoadObject cube.lwo\n"), 0) << out;
    EXPECT_NE(instance("cube"), nullptr);
    EXPECT_FALSE(said("which is not read"));
  }
  EXPECT_EQ(probe(ImportConverter_Lightwave, (dir / "scene.lws").string()), 1);
}

// Blanks at the ends of an object's name are no part of it (the name is
// the rest of its line, up to a tab).
TEST_F(LwSceneText, BlanksAtTheEndsOfNamesArePassedOver) {
  ASSERT_EQ(import_text("LWSC\n1\n\nLoadObject cube.lwo  \nAddNullObject Pivot \f\nLoadObject  cube.lwo\v\t(note)\n"),
            0)
      << out;
  EXPECT_FALSE(said("Could not locate")) << out;
  EXPECT_NE(instance("cube"), nullptr);
  EXPECT_NE(instance("cube #2"), nullptr);
  EXPECT_NE(instance("Pivot"), nullptr);
}

}  // namespace
