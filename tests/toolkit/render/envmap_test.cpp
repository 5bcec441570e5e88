// Automatic environment maps below the program: the cube-face geometry and
// the filtered lookup over faces ImageMagick made, the map resolution, the
// row capture's bounds, one instance's map (face skipping near the box
// side, the reserved camera, an abort mid-face), the confirmation answers of
// the pass, the planar mirror of a flat box and the faces its map culls,
// and local axes.
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "render_test_support.h"
#include "toolkit/render/auto_map_state.h"
#include "toolkit/render/cube_envmap.h"
#include "toolkit/render/local_axes.h"
#include "toolkit/render/polygon_stage.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/runtime/api/lx_environment.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/texture_images.h"

namespace {

namespace fs = std::filesystem;

TEST(CubeFaces, LargestCoordinateDecidesAndTiesGoToZThenY) {
  struct Case {
    std::array<float, 3> d;
    int bit;
  } cases[] = {
      {{0, 0, 1}, 1},     {{0, 0, -2}, 32},  {{1, 0.2f, 0.3f}, 2}, {{-1, 0, 0}, 8},  {{0.1f, 3, 0}, 4},
      {{0, -1, 0.5f}, 16},
      {{1, 0, 1}, 1},     // edge between +x and +z: z
      {{0, -1, -1}, 32},  // edge between -y and -z: z
      {{1, 1, 0}, 4},     // edge between +x and +y: y
      {{-1, -1, -1}, 32}, // corner: z
      {{0, 0, 0}, 0},     // no direction
  };
  for (const Case& c : cases) {
    float p[3];
    EXPECT_EQ(cube_face_of_direction(c.d.data(), p), c.bit) << c.d[0] << " " << c.d[1] << " " << c.d[2];
    if (c.bit) EXPECT_FLOAT_EQ(std::fmax(std::fabs(p[0]), std::fmax(std::fabs(p[1]), std::fabs(p[2]))), 0.5f);
  }
}

// Six 64 x 64 faces made by ImageMagick, bound to image infos.
class CubeLookup : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    dir_ = fs::temp_directory_path() / ("vx_cube_lookup_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    static const char* const colours[6] = {"red", "blue", "yellow", "lime", "white", "black"};
    for (int f = 0; f < 6; ++f) {
      const std::string path = (dir_ / ("face" + std::to_string(f) + ".tif")).string();
      std::string cmd = "/usr/bin/convert -size 64x64 xc:" + std::string(colours[f]);
      // The front face's left half (s below 0.5) and the top face's upper
      // half (t above 0.5) are grey, to show which way s and t run.
      if (f == 0) cmd += " -fill gray50 -draw 'rectangle 0,0 31,63'";
      if (f == 4) cmd += " -fill gray50 -draw 'rectangle 0,0 63,31'";
      cmd += " -type TrueColor -depth 8 " + path;
      ASSERT_EQ(std::system(cmd.c_str()), 0);
      init_texture_image_info(&faces_[f]);
      Update_Image_Assignment(path.c_str(), std::string(), 445, &faces_[f]);
      ASSERT_NE(faces_[f].image, nullptr);
      faces_[f].usable = 1;
    }
  }
  void TearDown() override {
    for (LdTextureImageInfo& f : faces_) Update_Image_Assignment(nullptr, std::string(), 445, &f);
    fs::remove_all(dir_);
    RenderTest::TearDown();
  }
  std::array<float, 3> look(std::initializer_list<std::array<float, 3>> directions, int* result = nullptr) {
    float d[8][3];
    int n = 0;
    for (const auto& v : directions) {
      d[n][0] = v[0], d[n][1] = v[1], d[n][2] = v[2];
      ++n;
    }
    std::array<float, 3> out{-1, -1, -1};
    const int r = Sample_Cubical_Environment_Map(faces_, n, d, out.data());
    if (result) *result = r;
    return out;
  }
  fs::path dir_;
  LdTextureImageInfo faces_[6];
};

void expect_colour(const std::array<float, 3>& got, float r, float g, float b, const char* what) {
  EXPECT_NEAR(got[0], r, 0.01f) << what;
  EXPECT_NEAR(got[1], g, 0.01f) << what;
  EXPECT_NEAR(got[2], b, 0.01f) << what;
}

TEST_F(CubeLookup, EachFaceAnswersForItsAxisAndItsHalves) {
  const float e = 0.02f;
  // Four directions around each face's centre (right of its centre line,
  // so the grey halves are not met).
  expect_colour(look({{-0.2f, e, 1}, {-0.2f - e, e, 1}, {-0.2f - e, -e, 1}, {-0.2f, -e, 1}}), 1, 0, 0, "front");
  expect_colour(look({{e, e, -1}, {-e, e, -1}, {-e, -e, -1}, {e, -e, -1}}), 0, 0, 1, "back");
  expect_colour(look({{-1, e, e}, {-1, e, -e}, {-1, -e, -e}, {-1, -e, e}}), 1, 1, 0, "left");
  expect_colour(look({{1, e, e}, {1, e, -e}, {1, -e, -e}, {1, -e, e}}), 0, 1, 0, "right");
  expect_colour(look({{e, 1, -0.2f}, {-e, 1, -0.2f}, {-e, 1, -0.2f - e}, {e, 1, -0.2f - e}}), 1, 1, 1, "top");
  expect_colour(look({{e, -1, e}, {-e, -1, e}, {-e, -1, -e}, {e, -1, -e}}), 0, 0, 0, "bottom");
  // Front: s = 0.5 - x, so +x is its left (grey) half. Top: t = 0.5 + z.
  expect_colour(look({{0.3f, 0, 1}, {0.3f, 0, 1}, {0.3f, 0, 1}, {0.3f, 0, 1}}), 0.5f, 0.5f, 0.5f, "front, +x");
  expect_colour(look({{0, 1, 0.3f}, {0, 1, 0.3f}, {0, 1, 0.3f}, {0, 1, 0.3f}}), 0.5f, 0.5f, 0.5f, "top, +z");
}

TEST_F(CubeLookup, OppositeFacesMeetThroughTheirMeanAndAreWeighted) {
  // A front face of one colour only.
  const std::string red = (dir_ / "red.tif").string();
  ASSERT_EQ(std::system(("/usr/bin/convert -size 64x64 xc:red -type TrueColor -depth 8 " + red).c_str()), 0);
  Update_Image_Assignment(red.c_str(), std::string(), 445, &faces_[0]);
  faces_[0].usable = 1;
  int result = 0;
  // +z and -z, both leaning to +x: the outline goes round through +x.
  const auto c = look({{0.1f, 0, 1}, {0.1f, 0, -1}}, &result);
  EXPECT_EQ(result, 1);
  // Front red, back blue and right green each take a share; the shares add
  // up to the whole.
  EXPECT_GT(c[0], 0.05f);
  EXPECT_GT(c[1], 0.05f);
  EXPECT_GT(c[2], 0.05f);
  EXPECT_NEAR(c[0] + c[1] + c[2], 1.0f, 0.02f);
  // A face without a loadable image stops the lookup.
  faces_[3].usable = 0;
  look({{0.1f, 0, 1}, {0.1f, 0, -1}}, &result);
  EXPECT_EQ(result, -1);
}

class MapSettings : public render_test::RenderTest {};

TEST_F(MapSettings, ResolutionRoundsUpToAPowerOfTwoAtMost4096) {
  struct Case {
    int asked, side, exponent;
  } cases[] = {{100, 128, 7}, {5000, 4096, 12}, {64, 64, 6}, {2, 2, 1}, {8192, 4096, 12}, {1, 2, 1}};
  for (const Case& c : cases) {
    LX_AutoEnvMap_Common_Params p;
    LX_Init_Common_AutoEnvMap_Params(1, &p);
    p.resolution = static_cast<std::int16_t>(c.asked);
    const std::int16_t mode = curr_scene->render_level, shadows = curr_scene->shadows;
    EXPECT_EQ(save_render_settings_for_auto_map(&p), c.exponent) << c.asked;
    EXPECT_EQ(p.resolution, c.side) << c.asked;
    EXPECT_EQ(curr_scene->output_device, 637);
    // The end of the creation puts the scene's settings back.
    Lv_Rendering_Cube_Env_Map = 1;
    LX_End_AutoEnvMap_Creation();
    EXPECT_EQ(curr_scene->render_level, mode);
    EXPECT_EQ(curr_scene->shadows, shadows);
    EXPECT_NE(curr_scene->output_device, 637);
  }
}

// A scene: a unit box object "ball" (instance ball1) in a room of six
// walls, a camera looking at it, and a surface with an automatic cubical
// map on the box.
class MapScene : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    const LdVector from{0, 1, 4}, at{0, 0, 0};
    ASSERT_EQ(Lx_Camera("cam", Lt_ACTIVE, Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &at, Lt_CMDEND), 0);
    box("ball", 1.0f, 1.0f);
    box("room", 5.0f, 5.0f);
    render_test::instance_of("ball1", "ball");
    render_test::instance_of("room1", "room");
    Surface_Type* s = lookup_surface("default");
    init_cubicalenvmap_params(s);
    s->cubical_map->enabled = 1;
    s->cubical_map->automatic = 1;
    s->cubical_map->reflect_coeff = 1.0f;
    attributes_ = LX_AutoCubEnvMap_Of(lookup_name(&curr_scene->instances, "ball1"));
    attributes_->use_global_values = 0;
    attributes_->params.resolution = 8;
    // The room is not to be mapped itself.
    LX_Free_AutoCubEnvMap_Attributes(lookup_name(&curr_scene->instances, "room1"));
    LX_Free_AutoReflectMap_Attributes(lookup_name(&curr_scene->instances, "room1"));
    LX_Free_AutoReflectMap_Attributes(lookup_name(&curr_scene->instances, "ball1"));
  }
  // Six faces of a box of half-size h (y half-size hy).
  static void box(const char* name, float h, float hy) {
    const float x = h, y = hy, z = h;
    render_test::polygon_object(name, {{-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}});
    render_test::polygon_object(name, {{x, -y, -z}, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}});
    render_test::polygon_object(name, {{-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z}});
    render_test::polygon_object(name, {{x, -y, z}, {x, -y, -z}, {x, y, -z}, {x, y, z}});
    render_test::polygon_object(name, {{-x, y, z}, {x, y, z}, {x, y, -z}, {-x, y, -z}});
    render_test::polygon_object(name, {{-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z}});
  }
  Comm_Type* ball() { return lookup_name(&curr_scene->instances, "ball1"); }
  LX_AutoCubEnvMap_Attributes* attributes_ = nullptr;
};

TEST_F(MapScene, FacesTooNearTheBoxSideAreLeftOut) {
  struct Case {
    float offset;  // of the centre toward the top side (box half-size 1)
    bool top;
    float hither;  // of the top face
  } cases[] = {{0.0f, true, 0.2f}, {0.97f, true, 0.03f}, {0.995f, false, 0.0f}};
  for (const Case& c : cases) {
    attributes_->origin_offset = {0, c.offset, 0};
    attributes_->params.resolution = 100;
    ASSERT_EQ(LX_Create_AutoCubEnvMap(ball(), attributes_), 0) << render_test::problems();
    EXPECT_EQ(attributes_->params.resolution, 128);
    EXPECT_EQ(attributes_->valid, 1);
    EXPECT_EQ(attributes_->faces[4].image != nullptr, c.top) << c.offset;
    EXPECT_NEAR(Lv_Auto_Map.face_hither[4], c.hither, 1e-4f) << c.offset;
    EXPECT_NEAR(Lv_Auto_Map.face_hither[5], 0.2f * (1.0f + c.offset), 1e-4f) << c.offset;
    for (int f : {0, 1, 2, 3, 5}) {
      ASSERT_NE(attributes_->faces[f].image, nullptr) << f;
      EXPECT_EQ(attributes_->faces[f].image->side, 128);
    }
  }
  // Everything is back as it was.
  EXPECT_EQ(curr_scene->render_level, LX_RENDER_ZSCANLINE);
  EXPECT_STREQ(curr_scene->active_camera->name, "cam");
  EXPECT_EQ(lookup_name(&curr_scene->cameras, LX_TEMP_ENVMAP_CAMERA), nullptr);
  EXPECT_EQ(LX_Instance_Of(ball())->attributes->flags & LX_ATTR_HIDDEN, 0);
}

TEST_F(MapScene, DisabledInstancesStayOutOfTheMap) {
  // The middle of the front face: the room's wall, or with the room left
  // out, the background.
  const auto middle = [&](int c) {
    const LX_Image_Node* n = attributes_->faces[0].image;
    return n ? n->level[n->top_level][c][(n->side / 2) * n->side + n->side / 2] : -1;
  };
  const LX_RGBA bg = curr_scene->background.constant_colour;
  const int background[3] = {static_cast<int>(bg.r * 255.0f), static_cast<int>(bg.g * 255.0f),
                             static_cast<int>(bg.b * 255.0f)};
  ASSERT_EQ(LX_Create_AutoCubEnvMap(ball(), attributes_), 0) << render_test::problems();
  bool wall = false;
  for (int c = 0; c < 3; ++c) wall = wall || middle(c) != background[c];
  EXPECT_TRUE(wall);
  ASSERT_EQ(change_disabled_instance(&attributes_->disabled, "room1", 0), 0);
  ASSERT_EQ(LX_Create_AutoCubEnvMap(ball(), attributes_), 0) << render_test::problems();
  // Nothing is left to see: no face has pixels of anything.
  EXPECT_EQ(attributes_->valid, 1);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(middle(c), background[c]) << c;
  // The room itself renders again in the frame.
  EXPECT_EQ(LX_Instance_Disabled_For_Current_Map(lookup_name(&curr_scene->instances, "room1")), 0);
}

TEST_F(MapScene, AUserCameraOfTheReservedNameIsNeverTouched) {
  ASSERT_EQ(Lx_Camera(LX_TEMP_ENVMAP_CAMERA, Lt_CMDEND), 0);
  Lx_Camera("cam", Lt_ACTIVE, Lt_CMDEND);
  EXPECT_EQ(LX_Create_AutoCubEnvMap(ball(), attributes_), 1);
  EXPECT_EQ(render_test::count("ERR_AUTO_ENVMAP_CAMERA"), 1);
  EXPECT_NE(lookup_name(&curr_scene->cameras, LX_TEMP_ENVMAP_CAMERA), nullptr);
  EXPECT_STREQ(curr_scene->active_camera->name, "cam");
  EXPECT_EQ(attributes_->valid, 0);
}

void stop_in_face(LX_User_Interrupt_Struct* record, int* answer) {
  if (record->type == LX_INTERRUPT_PROGRESS && Lv_Rendering_Cube_Env_Map && Lv_Auto_Map.face == 2) *answer = 1;
}

TEST_F(MapScene, AnAbortInAFaceFreesTheMapAndRestoresTheScene) {
  Lx_Set_User_Interrupt_Handler(stop_in_face);
  EXPECT_THROW(LX_Create_AutoCubEnvMap(ball(), attributes_), LX_Abort);
  Lx_Set_User_Interrupt_Handler(nullptr);
  for (const LdTextureImageInfo& f : attributes_->faces) EXPECT_EQ(f.image, nullptr);
  EXPECT_EQ(attributes_->valid, 0);
  EXPECT_EQ(Lv_Rendering_Cube_Env_Map, 0);
  EXPECT_EQ(curr_scene->render_level, LX_RENDER_ZSCANLINE);
  EXPECT_NE(curr_scene->output_device, 637);
  EXPECT_STREQ(curr_scene->active_camera->name, "cam");
  EXPECT_EQ(lookup_name(&curr_scene->cameras, LX_TEMP_ENVMAP_CAMERA), nullptr);
  EXPECT_EQ(LX_Instance_Of(ball())->attributes->flags & LX_ATTR_HIDDEN, 0);
}

int confirmation_answer = 0;
int confirmations = 0;
void confirm(LdConfirmRequest* request, int* answer) {
  if (request->type == LX_CONFIRM_ENVIRONMENT_MAPS) ++confirmations, *answer = confirmation_answer;
}

TEST_F(MapScene, ConfirmationAnswersOfTheFirstPass) {
  curr_scene->confirm_autoreflect_maps = 1;
  curr_scene->compute_autoreflect_maps = 1;
  Lx_Set_User_Confirmation_Handler(confirm);
  struct Case {
    int answer;
    int made;
    bool map_after;
    std::int16_t option_after;
  } cases[] = {
      {2, 0, false, 1},  // stop: nothing made
      {3, 0, false, 0},  // stop, and automatic maps off
      {0, 1, true, 1},   // flush and make
      {1, 0, true, 1},   // keep the valid map
      {0, 1, true, 1},   // flush the valid map and make it again
  };
  for (const Case& c : cases) {
    curr_scene->compute_autoreflect_maps = 1;
    confirmation_answer = c.answer;
    confirmations = 0;
    LX_Image_Node* before = attributes_->faces[0].image;
    EXPECT_EQ(LX_Create_Automatic_Environment_Maps(0), c.made) << c.answer;
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(attributes_->valid == 1, c.map_after) << c.answer;
    EXPECT_EQ(curr_scene->compute_autoreflect_maps, c.option_after);
    if (c.answer == 1) EXPECT_EQ(attributes_->faces[0].image, before);
  }
  confirmation_answer = 4;
  EXPECT_THROW(LX_Create_Automatic_Environment_Maps(0), LX_Abort);
  Lx_Set_User_Confirmation_Handler(nullptr);
}

TEST_F(MapScene, FlatBoxMirrorsThroughItsCentreAcrossItsThinAxis) {
  box("slab", 2.0f, 0.05f);
  Comm_Type* slab = render_test::instance_of("slab1", "slab");
  LdMatrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  m.m[3][1] = -1.5f;  // moved down 1.5 in the world
  ASSERT_EQ(Lx_Instance("slab1", Lt_MATRIX, &m, Lt_CMDEND), 0);
  LX_AutoReflectMap_Attributes* planar = LX_AutoReflectMap_Of(slab);
  planar->use_global_values = 0;
  planar->params.resolution = 16;
  ASSERT_EQ(LX_Create_AutoReflectMap(slab, planar, 0, nullptr, nullptr), 0) << render_test::problems();
  EXPECT_NEAR(Lv_Auto_Map.mirror_point.y, -1.5f, 1e-5f);
  EXPECT_NEAR(std::fabs(Lv_Auto_Map.mirror_normal.y), 1.0f, 1e-5f);
  EXPECT_EQ(planar->valid, 1);
  ASSERT_NE(planar->image.image, nullptr);
  EXPECT_EQ(planar->image.image->side, 16);
}

// A one-sided square card above a flat mirror, the camera looking down at
// the mirror past the card: the mirror shows the card's underside. The
// map's culling override keeps or drops the card as a camera looking at
// that side would.
TEST_F(MapScene, AReflectionMapCullsTheFacesTheMirrorTurnsAway) {
  box("slab", 2.0f, 0.05f);
  Comm_Type* slab = render_test::instance_of("slab1", "slab");
  LdMatrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  m.m[3][1] = -1.5f;
  ASSERT_EQ(Lx_Instance("slab1", Lt_MATRIX, &m, Lt_CMDEND), 0);
  const LdVector at{0, -1.5f, 0};
  ASSERT_EQ(Lx_Camera("cam", Lt_LOOKAT, &at, Lt_CMDEND), 0);
  // Wound to face down (toward the mirror) or up (toward the camera).
  render_test::polygon_object("down", {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}});
  render_test::polygon_object("up", {{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}});
  render_test::instance_of("down1", "down");
  render_test::instance_of("up1", "up");
  LX_AutoReflectMap_Attributes* planar = LX_AutoReflectMap_Of(slab);
  planar->use_global_values = 0;
  planar->params.resolution = 64;
  for (const char* other : {"ball1", "room1", "up1"})
    ASSERT_EQ(change_disabled_instance(&planar->disabled, other, 0), 0);
  bool up_shown = false;
  const LX_RGBA bg = curr_scene->background.constant_colour;
  const int background[3] = {static_cast<int>(bg.r * 255.0f), static_cast<int>(bg.g * 255.0f),
                             static_cast<int>(bg.b * 255.0f)};
  const auto card_pixels = [&] {
    const LX_Image_Node* n = planar->image.image;
    if (!n) return -1;
    int count = 0;
    for (int i = 0; i < n->side * n->side; ++i)
      for (int c = 0; c < 3; ++c)
        if (n->level[n->top_level][c][i] != background[c]) {
          ++count;
          break;
        }
    return count;
  };
  struct Case {
    const char* facing;
    std::int16_t culling;
    bool seen;
  } cases[] = {{"down", LX_CULL_BACK, true},  {"down", LX_CULL_FRONT, false}, {"down", LX_CULL_OFF, true},
               {"up", LX_CULL_BACK, false},   {"up", LX_CULL_FRONT, true},    {"up", LX_CULL_OFF, true}};
  for (const Case& c : cases) {
    // One card at a time: the other stays out of the map.
    const bool up = std::string(c.facing) == "up";
    if (up && !up_shown) {
      ASSERT_EQ(change_disabled_instance(&planar->disabled, "up1", 1), 0);
      ASSERT_EQ(change_disabled_instance(&planar->disabled, "down1", 0), 0);
      up_shown = true;
    }
    planar->params.culling_override = c.culling;
    ASSERT_EQ(LX_Create_AutoReflectMap(slab, planar, 0, nullptr, nullptr), 0) << render_test::problems();
    const int pixels = card_pixels();
    if (c.seen) EXPECT_GT(pixels, 50) << c.facing << " " << c.culling;
    else EXPECT_EQ(pixels, 0) << c.facing << " " << c.culling;
  }
}

// The images of the maps an instance made go with its map attributes:
// when they are freed (the instance reader does so) and when the instance
// is removed.
TEST_F(MapScene, AnInstancesMapImagesGoWithItsAttributes) {
  const auto images = [] {
    int n = 0;
    for (const LX_Image_Node* i = curr_scene->image_nodes; i; i = i->next) ++n;
    return n;
  };
  const auto faces = [&] {
    int n = 0;
    for (const LdTextureImageInfo& f : attributes_->faces) n += f.image != nullptr;
    return n;
  };
  const int before = images();
  ASSERT_EQ(LX_Create_AutoCubEnvMap(ball(), attributes_), 0) << render_test::problems();
  ASSERT_EQ(faces(), 6);
  EXPECT_EQ(images(), before + 6);
  box("slab", 2.0f, 0.05f);
  Comm_Type* slab = render_test::instance_of("slab1", "slab");
  LX_AutoReflectMap_Attributes* planar = LX_AutoReflectMap_Of(slab);
  planar->use_global_values = 0;
  planar->params.resolution = 16;
  ASSERT_EQ(LX_Create_AutoReflectMap(slab, planar, 0, nullptr, nullptr), 0) << render_test::problems();
  ASSERT_NE(planar->image.image, nullptr);
  EXPECT_EQ(images(), before + 7);
  LX_Free_AutoReflectMap_Attributes(slab);
  EXPECT_EQ(images(), before + 6);
  Lx_Remove(Lt_INSTANCE, "ball1", Lt_CMDEND);
  EXPECT_EQ(images(), before);
}

TEST_F(MapScene, RowCaptureStaysInsideTheImage) {
  LX_AutoEnvMap_Common_Params p;
  LX_Init_Common_AutoEnvMap_Params(1, &p);
  p.resolution = 4;
  save_render_settings_for_auto_map(&p);
  Lv_Rendering_Cube_Env_Map = 1;
  Lv_Auto_Map.cube = attributes_;
  Lv_Auto_Map.face = 0;
  Lv_Auto_Map.first_row = true;
  float row[64 * 4];
  for (float& v : row) v = 1.0f;
  LX_AutoEnvMap_Store_Scanline(0, row, 64);   // wider than the image
  LX_AutoEnvMap_Store_Scanline(4, row, 4);    // one row past the top
  LX_AutoEnvMap_Store_Scanline(-1, row, 4);
  LX_AutoEnvMap_Store_Scanline(3, nullptr, 4);
  ASSERT_NE(attributes_->faces[0].image, nullptr);
  const LX_Image_Node* node = attributes_->faces[0].image;
  EXPECT_EQ(node->side, 4);
  EXPECT_EQ(node->level[2][0][0], 255);
  EXPECT_EQ(node->level[2][0][3], 255);
  EXPECT_EQ(node->level[2][2][3 * 4], 0);
  LX_End_AutoEnvMap_Creation();
}

TEST_F(MapScene, LocalAxesFromTheObjectBox) {
  Comm_Type* object = add_object("tall");
  curr_scene->curr_object = object;
  const float lo[3] = {-1, -2, -3}, hi[3] = {1, 2, 3};
  set_object_bb("tall", lo, hi);
  curr_scene->curr_object = nullptr;
  LdAxes* axes = LX_Object_Of(object)->axes;
  LX_Compute_Local_Axes(object, 0);
  EXPECT_FLOAT_EQ(axes->axes.m[3][0], 0.0f);
  EXPECT_FLOAT_EQ(axes->axes.m[3][1], 0.0f);
  EXPECT_FLOAT_EQ(axes->axes.m[3][2], 0.0f);
  EXPECT_FLOAT_EQ(axes->scale, 5.4f);
  EXPECT_EQ(axes->axes_valid, 1);
  EXPECT_EQ(axes->origin_valid, 1);
  EXPECT_EQ(axes->aligned_to_global, 1);
  // Axes set by a client stay.
  axes->scale = 2.0f;
  axes->axes.m[3][0] = 7.0f;
  LX_Compute_Local_Axes(object, 0);
  EXPECT_FLOAT_EQ(axes->scale, 2.0f);
  EXPECT_FLOAT_EQ(axes->axes.m[3][0], 7.0f);
  // No box: the initial record.
  Comm_Type* empty = add_object("empty");
  LdAxes* none = LX_Object_Of(empty)->axes;
  LX_Compute_Local_Axes(empty, 1);
  EXPECT_FLOAT_EQ(none->scale, 1.0f);
  EXPECT_EQ(none->axes_valid, 0);
  EXPECT_EQ(none->origin_valid, 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(none->axes.m[i][j], i == j ? 1.0f : 0.0f);
}

}  // namespace
