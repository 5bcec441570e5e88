// Shadow maps: the lookup on faces built by hand (an orthographic face
// whose image x and y are eye x and y and whose depth is eye z), the
// confirmation answers of map creation, the map files (round trip, a map
// without faces, the sound and broken seeds of the fuzz corpus, names that
// must not be written), and the statistics of a frame.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/image_reference.h"
#include "tests/toolkit/render/render_test_support.h"
#include "toolkit/render/display.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_command.h"
#include "toolkit/render/render_statistics.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/render/shadowmap_creation.h"
#include "toolkit/render/shadowmap_face.h"
#include "toolkit/render/shadowmap_file.h"
#include "toolkit/runtime/api/lx_environment.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"

namespace shadow_maps_test {

namespace fs = std::filesystem;
using render_test::RenderTest;

// A 64 x 64 face whose columns 0 .. edge - 1 hold depth (the rest empty),
// seen straight along eye z.
void fill_face(LX_Shadowmap_Node* node, int index, float depth, int edge) {
  LX_Shadowmap_Face* f = LX_Replace_Shadowmap_Face(node, index);
  f->width = f->height = 64;
  f->tile_cols = 4, f->tile_rows = 2;
  Alloc_Shadowmap_Arrays(f);
  int last_tile = -1;
  for (int ty = 0; ty < 2; ++ty)
    for (int tx = 0; tx < 4; ++tx) {
      if (tx * LX_SM_TILE_W >= edge) continue;
      auto tile = std::make_unique<float[]>(LX_SM_TILE_TEXELS);
      float largest = 0;
      for (int r = 0; r < LX_SM_TILE_H; ++r)
        for (int c = 0; c < LX_SM_TILE_W; ++c) {
          const float v = tx * LX_SM_TILE_W + c < edge ? depth : LX_SM_EMPTY;
          tile[r * LX_SM_TILE_W + c] = v;
          largest = std::max(largest, v);
        }
      f->coarse[static_cast<std::size_t>(f->tile_index(tx, ty))] = largest;
      f->fine[static_cast<std::size_t>(f->tile_index(tx, ty))] = std::move(tile);
      last_tile = tx;
    }
  f->min_x = 0, f->max_x = static_cast<std::int16_t>(last_tile * 16 + 15), f->min_y = 0, f->max_y = 63;
  f->min_depth = f->max_depth = depth;
  f->projection = LX_SM_ORTHOGRAPHIC;
  make_identity(&f->world_to_light);
  make_identity(&f->light_to_image);
  f->eye_to_image = LdMatrix{};
  f->eye_to_image.m[0][0] = f->eye_to_image.m[1][1] = f->eye_to_image.m[2][3] = 1.0f;
  node->generated = 1;
}

// A light of the given kind at `location` (a directional light's
// direction), shining at the origin, cutoff 30 degrees; its map "default"
// enabled. Null when it could not be made.
LX_Shadowmap_Node* light_with_map(const char* name, LdToken kind, LdHVector location) {
  LX_Light_Struct l{};
  init_light_to_default(&l);
  l.type = kind;
  l.location = location;
  l.shine_at = {0, 0, 0, 1};
  l.cutoff = 30;
  if (alloc_light(name, &l, 0) != 0) return nullptr;
  LX_Shadowmap_Node* node = lookup_shadowmap_node("default", LX_Light_Of(find_light(name)));
  if (node) node->enabled = 1;
  return node;
}

class ShadowLookup : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    node = add_shadowmap_node("m", nullptr, &light);
    node->enabled = 1;
    node->use_global_values = 0;
    node->params.attenuation = 0.25f;
    make_identity(&curr_scene->eye_to_world);
    sample.point = point, sample.normal = normal;
  }
  void TearDown() override {
    remove_all_shadowmaps(&light);
    RenderTest::TearDown();
  }
  float look(float x, float y, float z, float* attenuation) {
    point[0] = x, point[1] = y, point[2] = z;
    return SampleShadow(node, &sample, attenuation);
  }
  LX_Light_Struct light{};
  LX_Shadowmap_Node* node = nullptr;
  float point[4] = {0, 0, 0, 1}, normal[4] = {0, 0, -1, 0};
  LX_Txtr_Sample_Info sample{};
};

TEST_F(ShadowLookup, WholeFootprintsAndBiases) {
  struct Case {
    const char* what;
    float x, z, bias0, bias1;
    float visibility, attenuation;
  } cases[] = {
      {"outside every face", 100, 9, 0.3f, 0.4f, 1.0f, 1.0f},
      {"far behind the stored depth", 10, 9, 0.3f, 0.4f, 0.0f, 0.25f},
      {"in front of it", 10, 3, 0.3f, 0.4f, 1.0f, 0.25f},
      {"just behind, bias0 0: no bias", 10, 5.2f, 0.0f, 0.4f, 0.0f, 0.25f},
      {"just behind, random bias 0.3 .. 0.4", 10, 5.2f, 0.3f, 0.4f, 1.0f, 0.25f},
      {"just behind, constant bias 0.1", 10, 5.2f, 0.1f, 0.1f, 0.0f, 0.25f},
      {"behind the light", 10, -2, 0.3f, 0.4f, 1.0f, 1.0f},
  };
  fill_face(node, 0, 5.0f, 64);
  for (const Case& c : cases) {
    node->params.bias0 = c.bias0, node->params.bias1 = c.bias1;
    float attenuation = -1;
    EXPECT_FLOAT_EQ(look(c.x, 20, c.z, &attenuation), c.visibility) << c.what;
    EXPECT_FLOAT_EQ(attenuation, c.attenuation) << c.what;
  }
}

// Columns 0 .. 7 hold depth 5: a point behind it on the edge at x = 8 sees
// part of its footprint shadowed.
TEST_F(ShadowLookup, FootprintSamplesFollowSizeSamplesAndPreview) {
  fill_face(node, 0, 5.0f, 8);
  float attenuation = 0;
  // Width <= 256, factor 1, minimum size 2: h = 1, 2 x 2 samples raised to 3 x 3.
  const float v = look(8.0f, 20, 9, &attenuation);
  EXPECT_GT(v, 0.0f);
  EXPECT_LT(v, 1.0f);
  EXPECT_NEAR(v * 9.0f, std::round(v * 9.0f), 1e-4f) << v;
  // 100 samples over a footprint of half-width 10: 10 x 10.
  node->params.num_samples = 100, node->params.res_factor = 10.0f;
  const float many = look(8.0f, 20, 9, &attenuation);
  EXPECT_NEAR(many * 100.0f, std::round(many * 100.0f), 1e-3f) << many;
  EXPECT_FALSE(std::fabs(many * 9.0f - std::round(many * 9.0f)) < 1e-3f) << many;
  // Preview: at most 8 samples and a factor of 1: back to 3 x 3.
  curr_scene->fast_preview = 1;
  const float preview = look(8.0f, 20, 9, &attenuation);
  curr_scene->fast_preview = 0;
  EXPECT_NEAR(preview * 9.0f, std::round(preview * 9.0f), 1e-4f) << preview;
}

TEST_F(ShadowLookup, EdgeOnNormalsAreShadowedWithTheFixFlag) {
  fill_face(node, 0, 5.0f, 64);
  curr_scene->shadowmap.fix_flags = 4;
  float attenuation = -1;
  normal[0] = 1, normal[2] = 0.01f;
  EXPECT_EQ(look(10, 20, 3, &attenuation), 0.0f);
  EXPECT_EQ(attenuation, 0.0f);
  normal[0] = 0, normal[2] = -1;
  EXPECT_EQ(look(10, 20, 3, &attenuation), 1.0f);
  curr_scene->shadowmap.fix_flags = 0;
  normal[0] = 1, normal[2] = 0;
  EXPECT_EQ(look(10, 20, 3, &attenuation), 1.0f);
}

// A face that holds the whole footprint decides; of faces that hold part
// of it, the darkest wins.
TEST_F(ShadowLookup, WholeFaceDecidesElseTheDarkestPartialFace) {
  fill_face(node, 0, 5.0f, 64);
  fill_face(node, 1, 50.0f, 64);
  float attenuation = 0;
  EXPECT_EQ(look(10, 20, 9, &attenuation), 0.0f) << "face 0 holds it all";
  LX_Free_Shadowmap_Face(node->faces[0]);
  node->faces[0] = nullptr;
  EXPECT_EQ(look(10, 20, 9, &attenuation), 1.0f) << "face 1 is far behind";
  // On the top edge and across the edge of the depth: the samples above the
  // written rows count lit, those left of column 8 in shadow.
  fill_face(node, 0, 5.0f, 8);
  const float edge = look(8, 63.5f, 9, &attenuation);
  EXPECT_GT(edge, 0.0f);
  EXPECT_LT(edge, 1.0f);
}

// Jittered samples and random biases follow the point looked up, not the
// worker that asks or how many lookups came before: the frames of any number
// of ray-tracing workers are the same.
TEST_F(ShadowLookup, JitterFollowsThePointNotTheWorkerOrTheOrder) {
  fill_face(node, 0, 5.0f, 8);
  node->params.num_samples = 100, node->params.res_factor = 4.0f;
  for (const bool random_bias : {false, true}) {
    SCOPED_TRACE(random_bias);
    node->params.bias0 = random_bias ? 0.1f : 0.0f, node->params.bias1 = random_bias ? 4.5f : 0.0f;
    float attenuation = 0;
    std::vector<float> first;
    for (float y = 40.0f; y < 41.0f; y += 0.25f) first.push_back(look(8.3f, y, 9, &attenuation));
    EXPECT_GT(first[0], 0.0f);
    EXPECT_LT(first[0], 1.0f);
    for (const int worker : {0, 3, 7, 9}) {
      sample.worker = static_cast<decltype(sample.worker)>(worker);
      // Backwards, so that every point comes after other lookups than before.
      for (std::size_t i = first.size(); i-- > 0;)
        EXPECT_EQ(look(8.3f, 40.0f + 0.25f * static_cast<float>(i), 9, &attenuation), first[i]) << worker;
    }
    sample.worker = 0;
  }
}

// --- creation -------------------------------------------------------------

int render_calls = 0;
int count_render(LX_SubScanlines_Info*) {
  ++render_calls;
  return 0;
}
int answer_given = 0;
void answer(LdConfirmRequest* request, int* out) {
  EXPECT_EQ(request->type, LX_CONFIRM_SHADOW_MAPS);
  *out = answer_given;
}

class ShadowCreation : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Lv_Render_Steps.display_children = count_render;
    node = light_with_map("lamp", Lt_SPOT, {0, 10, 0, 1});
    ASSERT_NE(node, nullptr);
    fill_face(node, 0, 5.0f, 64);
    render_calls = 0;
  }
  void TearDown() override {
    Lv_Render_Steps = Lv_Render_Steps_Defaults;
    Lx_Reset_User_Confirmation_Handler();
    RenderTest::TearDown();
  }
  LX_Shadowmap_Node* node = nullptr;
};

TEST_F(ShadowCreation, ConfirmationAnswers) {
  Lx_Set_User_Confirmation_Handler(answer);
  Comm_Type* camera = curr_scene->active_camera;
  struct Case {
    int answer;
    int renders;
    bool kept, shadows;
  } cases[] = {{0, 1, false, true}, {1, 0, true, true}, {2, 0, true, false}};
  for (const Case& c : cases) {
    answer_given = c.answer;
    curr_scene->shadows = 1;
    if (!node->generated) fill_face(node, 0, 5.0f, 64);
    render_calls = 0;
    LX_Create_All_Shadowmaps();
    EXPECT_EQ(render_calls, c.renders) << c.answer;
    EXPECT_EQ(node->generated != 0, c.kept) << c.answer;
    EXPECT_EQ(curr_scene->shadows != 0, c.shadows) << c.answer;
    // What the creation changed is back.
    EXPECT_EQ(curr_scene->render_level, LX_RENDER_ZSCANLINE);
    EXPECT_EQ(curr_scene->active_camera, camera);
    EXPECT_EQ(find_camera("LUMORA___TEMP_SHADOWMAP_CAMERA"), nullptr);
  }
  answer_given = 4;
  curr_scene->shadows = 1;
  EXPECT_THROW(LX_Create_All_Shadowmaps(), LX_Abort);
  EXPECT_EQ(render_test::count("FATAL_USER_ABORT"), 1);
  EXPECT_EQ(render_calls, 0);
}

TEST_F(ShadowCreation, ShadowsOffOrAmbientMakeNothing) {
  curr_scene->shadows = 0;
  EXPECT_EQ(LX_Create_All_Shadowmaps(), 1);
  EXPECT_EQ(render_test::count("ERR_SM_NOT_ENA"), 1);
  EXPECT_EQ(render_calls, 0);
  curr_scene->shadows = 1;
  EXPECT_EQ(Lx_Create_Shadowmap("defaultambient", "x"), 1);
  EXPECT_EQ(render_test::count("ERR_SM_AMB"), 1);
  EXPECT_EQ(Lx_Create_Shadowmap("nosuchlight", "x"), 1);
  EXPECT_EQ(render_calls, 0);
}

// A directional light's camera looks along the light over the scene's box
// from 1.2 times its depth: a scene deeper than the clipping range lies
// wholly beyond the far plane (100000), and its map is not rendered.
TEST_F(ShadowCreation, ADirectionalLightWhoseBoxLiesWhollyOutsideRendersNothing) {
  LX_Shadowmap_Node* sun = light_with_map("sun", Lt_DIRECTION, {0, 1, 0, 1});
  ASSERT_NE(sun, nullptr);
  render_test::polygon_object("low", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
  render_test::instance_of("low1", "low");
  Comm_Type* camera = curr_scene->active_camera;
  struct Case {
    float height;
    int renders;
  } cases[] = {{300.0f, 1}, {300000.0f, 0}};
  for (const Case& c : cases) {
    const std::string name = "high" + std::to_string(c.renders);
    render_test::polygon_object(name.c_str(), {{0, c.height, 0}, {1, c.height, 0}, {0, c.height, 1}});
    render_test::instance_of((name + "_1").c_str(), name.c_str());
    vx_reports::reports().clear();
    render_calls = 0;
    Lx_Create_Shadowmap("sun", "default");
    EXPECT_EQ(render_calls, c.renders) << c.height;
    EXPECT_EQ(render_test::count("ERR_SM_GEN_DIREC"), c.renders) << c.height;
    EXPECT_EQ(sun->generated, 0) << c.height;
    EXPECT_EQ(curr_scene->render_level, LX_RENDER_ZSCANLINE);
    EXPECT_EQ(curr_scene->active_camera, camera);
    EXPECT_EQ(find_camera("LUMORA___TEMP_SHADOWMAP_CAMERA"), nullptr);
    EXPECT_FALSE(Lv_Shadowmap_Creation.in_progress);
    Lx_Remove(Lt_INSTANCE, (name + "_1").c_str(), Lt_CMDEND);
  }
}

// --- the depth pass -----------------------------------------------------------

// A spot light straight above a square caster over a floor, its map 64
// texels square. The caster is cut into 24 x 24 quadrilaterals, each about
// 0.6 texel wide, so that most cover one texel centre or none.
class ShadowPass : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    node = light_with_map("lamp", Lt_SPOT, {0, 10, 0, 1});
    ASSERT_NE(node, nullptr);
    light = LX_Light_Of(find_light("lamp"));
    node->use_global_values = 0;
    node->params.resolution = 64;
    render_test::polygon_object("floor", {{-8, 0, 8}, {8, 0, 8}, {8, 0, -8}, {-8, 0, -8}});
    render_test::instance_of("floor1", "floor");
    const int n = 24;
    const float step = (kHigh - kLow) / n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const float x0 = kLow + i * step, z0 = kLow + j * step;
        render_test::polygon_object("cells",
                                    {{x0, 2, z0 + step}, {x0 + step, 2, z0 + step}, {x0 + step, 2, z0}, {x0, 2, z0}});
      }
    render_test::instance_of("cells1", "cells");
  }
  static constexpr float kLow = -0.93f, kHigh = 1.11f;
  LX_Light_Struct* light = nullptr;
  LX_Shadowmap_Node* node = nullptr;
};

// The face is the map's size; every texel whose centre the caster covers
// holds a depth, and no other: the texel a point's lookup names (its image
// position truncated) is the one whose depth the pass took nearest it.
TEST_F(ShadowPass, TheTexelsTheCasterCoversAreWrittenAndOnlyThey) {
  ASSERT_EQ(Lx_Create_Shadowmap("lamp", "default"), 0) << render_test::problems();
  const LX_Shadowmap_Face* f = LX_Shadowmap_Face_Of(node, 0);
  ASSERT_NE(f, nullptr) << "the caster wrote no texel";
  ASSERT_EQ(f->projection, LX_SM_PERSPECTIVE);
  EXPECT_EQ(f->width, 64) << "the map's own size, not the default device's";
  EXPECT_EQ(f->height, 64);
  // The caster's corners on the map, as the lookup places a point.
  make_identity(&curr_scene->eye_to_world);
  Setup_Shadowmaps_For_Rendering(light);
  const LdMatrix& m = f->eye_to_image;
  const float k = f->light_to_image.m[2][2];
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  for (const float x : {kLow, kHigh})
    for (const float z : {kLow, kHigh}) {
      const float p[4] = {x, 2, z, 1};
      const auto column = [&](int c) { return p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c]; };
      const float depth = column(3);
      for (int a = 0; a < 2; ++a) {
        const float v = column(a) / (depth * k);
        lo[a] = std::min(lo[a], v), hi[a] = std::max(hi[a], v);
      }
    }
  // Texel i covers [i, i + 1) and is written when its centre is covered.
  int first[2], last[2];
  for (int a = 0; a < 2; ++a) {
    first[a] = static_cast<int>(std::ceil(lo[a] - 0.5f));
    last[a] = static_cast<int>(std::ceil(hi[a] - 0.5f)) - 1;
    ASSERT_GT(last[a] - first[a], 8) << a;
    // Away from a tie, so that the test does not hang on rounding.
    EXPECT_GT(std::fabs(lo[a] - 0.5f - std::round(lo[a] - 0.5f)), 0.05f) << a;
    EXPECT_GT(std::fabs(hi[a] - 0.5f - std::round(hi[a] - 0.5f)), 0.05f) << a;
  }
  std::string wrong;
  for (int y = 0; y < f->height; ++y)
    for (int x = 0; x < f->width; ++x) {
      const bool inside = x >= first[0] && x <= last[0] && y >= first[1] && y <= last[1];
      const bool written = f->texel(x, y) < LX_SM_EMPTY;
      if (inside != written) wrong += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  EXPECT_EQ(wrong, "") << "texels " << first[0] << ".." << last[0] << " x " << first[1] << ".." << last[1];
}

// --- files ------------------------------------------------------------------

class ShadowFiles : public ShadowLookup {
 protected:
  void SetUp() override {
    ShadowLookup::SetUp();
    dir = fs::temp_directory_path() / ("vx_shadowmaps_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    old = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old);
    fs::remove_all(dir);
    ShadowLookup::TearDown();
  }
  fs::path dir, old;
};

TEST_F(ShadowFiles, WrittenMapsReadBackTexelForTexel) {
  fill_face(node, 0, 5.0f, 24);
  fill_face(node, 4, 2.5f, 64);
  LX_Shadowmap_Face_Of(node, 4)->projection = LX_SM_PERSPECTIVE;
  LX_Shadowmap_Face_Of(node, 4)->light_to_image.m[3][1] = 7.5f;
  LX_Repoint_String(&node->file_name, "two.map");
  ASSERT_EQ(Write_Shadowmap_Images(node), 0) << render_test::problems();
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".vxtmp"), std::string::npos) << e.path();
  LX_Shadowmap_Node* back = add_shadowmap_node("back", nullptr, &light);
  ASSERT_EQ(Read_Shadowmap_Images("two.map", back), 1) << render_test::problems();
  EXPECT_EQ(back->generated, 1);
  for (int i = 0; i < LX_SHADOWMAP_FACES; ++i) {
    const LX_Shadowmap_Face *a = LX_Shadowmap_Face_Of(node, i), *b = LX_Shadowmap_Face_Of(back, i);
    ASSERT_EQ(a == nullptr, b == nullptr) << i;
    if (!a) continue;
    EXPECT_EQ(a->width, b->width);
    EXPECT_EQ(a->projection, b->projection);
    EXPECT_EQ(std::make_tuple(a->min_x, a->max_x, a->min_y, a->max_y),
              std::make_tuple(b->min_x, b->max_x, b->min_y, b->max_y));
    EXPECT_EQ(a->light_to_image.m[3][1], b->light_to_image.m[3][1]);
    EXPECT_EQ(a->coarse, b->coarse);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(a->texel(x, y), b->texel(x, y)) << i << " " << x << " " << y;
  }
}

// The debugging pictures, read back by ImageMagick: one grey 8-bit TIFF a
// face present, rows from the top of the depth image; 10 where no tile was
// written, 50 for an empty texel, else depth x 255.99 / the largest depth.
TEST_F(ShadowFiles, DebugPicturesShowTilesEmptyTexelsAndScaledDepths) {
  fill_face(node, 0, 5.0f, 24);  // depth 5 left of column 24, empty to 31, no tiles beyond
  LX_Shadowmap_Face* f = LX_Shadowmap_Face_Of(node, 0);
  f->fine[static_cast<std::size_t>(f->tile_index(0, 0))][0] = 2.5f;                  // depth row 0, column 0
  f->fine[static_cast<std::size_t>(f->tile_index(0, 1))][31 * LX_SM_TILE_W + 1] = 1.0f;  // depth row 63, column 1
  fill_face(node, 4, 2.0f, 64);
  // A link at a picture's name is written through, as to any output: the
  // file it names takes the picture and the link stays.
  { std::ofstream("target") << "old"; }
  fs::create_symlink("target", "shadmap4.tif");
  ASSERT_EQ(Output_TIFF_Shadow_Map(node), 0) << render_test::problems();
  EXPECT_GT(fs::file_size("target"), 3u);
  EXPECT_TRUE(fs::is_symlink("shadmap4.tif"));
  for (int i = 0; i < LX_SHADOWMAP_FACES; ++i) EXPECT_EQ(fs::exists("shadmap" + std::to_string(i) + ".tif"), i == 0 || i == 4) << i;
  const auto kind = image_reference::command_output("/usr/bin/identify -format '%[colorspace] %z %w %h' shadmap0.tif");
  EXPECT_EQ(std::string(kind.begin(), kind.end()), "Gray 8 64 64");
  const auto grey = image_reference::command_output("/usr/bin/convert shadmap0.tif -depth 8 gray:-");
  ASSERT_EQ(grey.size(), 64u * 64u);
  const auto at = [&](int x, int top_row) { return static_cast<int>(grey[static_cast<std::size_t>(top_row) * 64 + x]); };
  struct Case {
    int x, top_row, value;
  } cases[] = {
      {5, 10, 255},  // depth 5 of 5
      {0, 63, 127},  // depth row 0 is the last picture row: 2.5 x 255.99 / 5
      {1, 0, 51},    // depth row 63, the first: 1.0 x 255.99 / 5
      {28, 20, 50},  // empty texel in a written tile
      {40, 20, 10},  // no tile
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.x, c.top_row), c.value) << c.x << ", " << c.top_row;
  const auto other = image_reference::command_output("/usr/bin/convert shadmap4.tif -depth 8 gray:-");
  ASSERT_EQ(other.size(), 64u * 64u);
  EXPECT_EQ(static_cast<int>(other[100]), 255);
}

TEST_F(ShadowFiles, AMapWithoutFacesIsTheHeaderAlone) {
  LX_Repoint_String(&node->file_name, "none.map");
  ASSERT_EQ(Write_Shadowmap_Images(node), 0);
  EXPECT_EQ(fs::file_size("none.map"), 12u);
  fill_face(node, 2, 1.0f, 64);
  ASSERT_EQ(Read_Shadowmap_Images("none.map", node), 1);
  EXPECT_EQ(node->generated, 1);
  for (void* f : node->faces) EXPECT_EQ(f, nullptr);
}

// The fuzz corpus seeds: three sound maps, the others each break one rule
// and are refused whole, leaving the node without faces.
TEST_F(ShadowFiles, SeedsOfTheCorpusAreReadOrRefusedWhole) {
  const fs::path corpus = fs::path(VX_SOURCE_DIR) / "tests/fuzz/corpus/shadowmap";
  struct Case {
    const char* seed;
    int faces;  // -1: refused
    const char* report;
  } cases[] = {{"seed-one-face.map", 1, ""},
               {"seed-two-faces.map", 2, ""},
               {"seed-no-face.map", 0, ""},
               {"seed-face-7.map", -1, "ERR_FILE_READ"},
               {"seed-face-twice.map", -1, "ERR_FILE_READ"},
               {"seed-wrong-tiles.map", -1, "ERR_FILE_READ"},
               {"seed-bounds-past.map", -1, "ERR_FILE_READ"},
               {"seed-count-mask.map", -1, "ERR_FILE_READ"},
               {"seed-short-mask.map", -1, "ERR_FILE_READ"},
               {"seed-cut.map", -1, "ERR_FILE_READ"},
               {"seed-not-a-map.map", -1, "ERR_SM_MAGIC_NUM"}};
  for (const Case& c : cases) {
    vx_reports::reports().clear();
    fill_face(node, 5, 1.0f, 64);
    const int read = Read_Shadowmap_Images((corpus / c.seed).c_str(), node);
    int faces = 0;
    for (void* f : node->faces) faces += f != nullptr;
    if (c.faces >= 0) {
      EXPECT_EQ(read, 1) << c.seed << render_test::problems();
      EXPECT_EQ(faces, c.faces) << c.seed;
    } else {
      EXPECT_EQ(read, 0) << c.seed;
      EXPECT_EQ(render_test::problems(), c.report) << c.seed;
      if (std::string(c.report) == "ERR_FILE_READ") {
        EXPECT_EQ(faces, 0) << c.seed;
        EXPECT_EQ(node->generated, 0) << c.seed;
      }
    }
  }
  // A sound seed looks up as it was written: columns 0 .. 7 at depth 5.
  ASSERT_EQ(Read_Shadowmap_Images((corpus / "seed-one-face.map").c_str(), node), 1);
  LX_Shadowmap_Face_Of(node, 0)->eye_to_image = LX_Shadowmap_Face_Of(node, 0)->light_to_image;
  LX_Shadowmap_Face_Of(node, 0)->eye_to_image.m[2][3] = 1, LX_Shadowmap_Face_Of(node, 0)->eye_to_image.m[3][3] = 0;
  float attenuation = 0;
  EXPECT_EQ(look(3, 10, 9, &attenuation), 0.0f);
  EXPECT_EQ(look(12, 10, 9, &attenuation), 1.0f);
}

TEST_F(ShadowFiles, MapsAreFoundAlongTheirSearchPath) {
  fs::create_directories("maps");
  fill_face(node, 0, 5.0f, 24);
  LX_Repoint_String(&node->file_name, "maps/found.map");
  ASSERT_EQ(Write_Shadowmap_Images(node), 0);
  LX_Shadowmap_Node* back = add_shadowmap_node("back", nullptr, &light);
  EXPECT_EQ(Read_Shadowmap_Images("found.map", back), 0) << "not on the search path yet";
  Lx_Set_Environment("LM_SEARCHPATH_MAPS", (dir / "maps").c_str());
  EXPECT_EQ(Read_Shadowmap_Images("found.map", back), 1) << render_test::problems();
  Lx_Set_Environment("LM_SEARCHPATH_MAPS", "");
  ASSERT_NE(LX_Shadowmap_Face_Of(back, 0), nullptr);
}

// A copied light's maps are loaded from their files; parameters are not copied.
TEST_F(ShadowFiles, CopiedMapsAreLoadedFromTheirFiles) {
  fill_face(node, 0, 5.0f, 24);
  node->params.bias0 = 0.01f;
  LX_Repoint_String(&node->file_name, "src.map");
  ASSERT_EQ(Write_Shadowmap_Images(node), 0);
  LX_Shadowmap_Node* missing = add_shadowmap_node("gone", "gone.map", &light);
  ASSERT_NE(missing, nullptr);
  LX_Light_Struct copy{};
  ASSERT_EQ(LX_Copy_Shadowmaps(&light, &copy, nullptr), 0);
  const LX_Shadowmap_Node* m = lookup_shadowmap_node("m", &copy);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->generated, 1);
  ASSERT_NE(LX_Shadowmap_Face_Of(m, 0), nullptr);
  EXPECT_EQ(LX_Shadowmap_Face_Of(m, 0)->texel(3, 3), 5.0f);
  EXPECT_EQ(m->enabled, 0);
  EXPECT_NE(m->params.bias0, 0.01f);
  const LX_Shadowmap_Node* g = lookup_shadowmap_node("gone", &copy);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->load_failed, 1);
  EXPECT_EQ(render_test::count("ERR_FILE_OPEN_READ"), 1);
  remove_all_shadowmaps(&copy);
}

TEST_F(ShadowFiles, NamesOutsideTheWorkingDirectoryOrLinksAreNotWritten) {
  fill_face(node, 0, 5.0f, 64);
  for (const char* name : {"../up.map", "/tmp/vx_abs.map", "~/home.map", "a/../../b.map"}) {
    vx_reports::reports().clear();
    LX_Repoint_String(&node->file_name, name);
    EXPECT_EQ(Write_Shadowmap_Images(node), 1) << name;
    EXPECT_EQ(render_test::problems(), "ERR_SM_BAD_NAME") << name;
  }
  EXPECT_FALSE(fs::exists(dir.parent_path() / "up.map"));
  // A link at the name is replaced, its target left alone.
  { std::ofstream("target.txt") << "keep"; }
  fs::create_symlink("target.txt", "link.map");
  LX_Repoint_String(&node->file_name, "link.map");
  ASSERT_EQ(Write_Shadowmap_Images(node), 0);
  EXPECT_FALSE(fs::is_symlink("link.map"));
  std::ifstream kept("target.txt");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep");
  // An unwritable place reports and leaves nothing.
  LX_Repoint_String(&node->file_name, "no/such/dir/x.map");
  vx_reports::reports().clear();
  EXPECT_EQ(Write_Shadowmap_Images(node), 1);
  EXPECT_EQ(render_test::problems(), "OUTERR_FILE_OPEN_WRITE");
}

// --- statistics ---------------------------------------------------------------

TEST_F(RenderTest, StatisticsOfWireframeZbufferAndScanlineFrames) {
  render_test::polygon_object("tri", {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}});
  render_test::instance_of("t1", "tri");
  LdRenderStatistics s{};
  curr_scene->render_level = LX_RENDER_WIREFRAME;
  display_children(nullptr);
  EXPECT_EQ(LX_Stuff_Rendering_Statistics(&s), LX_RENDER_WIREFRAME);
  EXPECT_EQ(s.polygons, 1.0f);
  EXPECT_EQ(s.max_vertices, 3.0f);
  EXPECT_GT(s.lines, 0.0f);
  EXPECT_EQ(s.scanout_wall + s.scanout_user + s.scanout_system, 0.0f);
  for (float c : s.scan_counts) EXPECT_EQ(c, 0.0f);
  curr_scene->render_level = LX_RENDER_ZBUFFER;
  display_children(nullptr);
  LX_Stuff_Rendering_Statistics(&s);
  EXPECT_EQ(s.lines, 0.0f);
  EXPECT_EQ(s.polygons, 1.0f);
  curr_scene->render_level = LX_RENDER_ZSCANLINE;
  display_children(nullptr);
  LX_Stuff_Rendering_Statistics(&s);
  EXPECT_EQ(s.scan_counts[0], 1.0f) << "one polygon in the scanline frame";
  EXPECT_EQ(s.scan_counts[2], 3.0f) << "three edges";
  EXPECT_GT(s.shaded_pixels, 0.0f);
}

}  // namespace shadow_maps_test
