// The scene's lights and active camera as the kit's scene records: the
// values each light and camera setting becomes, and the records written
// through the kit's light and camera chunks and read back unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dbdk/dk_camera.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_stream.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "translator/softimage/export_soft.h"

namespace {

// Builds lights and cameras through toolkit calls, lets the Softimage exporter turn them into
// DK_Light and DK_Camera records, and compares the fields with values worked out by hand. Some
// tests call the light or camera writer directly, others go through LX_SI_Write_CameraAndLights,
// which fills a DK_Scene and reports two counts. The last test also sends the records through a
// stream and back. The export options are global and one test switches some off, so each test
// starts from default options.
class SoftSceneParts : public exporter_test::Exporter_Test {
 protected:
  void SetUp() override {
    Exporter_Test::SetUp();
    si.options = SI_Export_Options{};
  }
  // The light must already exist. The node returned belongs to that light, so changing it leaves
  // the shadow settings of other lights alone.
  static LX_Shadowmap_Node* default_map(const char* light) {
    return lookup_shadowmap_node("default", LX_Light_Of(lookup_name(&curr_scene->lights, light)));
  }
};

// Owns a linked list of kit lights and disposes of it when the test ends, also when a failed
// ASSERT leaves the test early.
struct Lights {
  DK_Light* first = nullptr;
  ~Lights() { DK_lightDispose(&first); }
  // The pointers are borrowed from the list and stay good only as long as this object lives.
  std::vector<const DK_Light*> all() const {
    std::vector<const DK_Light*> v;
    for (const DK_Light* l = first; l; l = l->next) v.push_back(l);
    return v;
  }
};

// With the default distance of 173 the tests expect a falloff of 10000, while 25000 and 12000 come
// through unchanged. A failed ASSERT leaves only this helper, not the calling test.
void make_light(const char* name, LdToken model, LdVector at, float distance = 173.0f) {
  ASSERT_EQ(Lx_Light(name, Lt_MODEL, model, Lt_CMDSEP, Lt_SHINEFROM, &at, Lt_CMDSEP, Lt_DISTANCE, &distance,
                     Lt_CMDSEP, Lt_CMDEND),
            0)
      << name;
}

// Eight lights are made and five expected. The disabled one, the ambient one and the one named
// LUMORA___RDL1 are left out.
TEST_F(SoftSceneParts, LightsBecomeKitLightsByType) {
  make_light("Spot#2", Lt_SPOT, {1, 2, 3});
  LdVector target{0, 0, -1};
  // The cutoff is half the cone: 22.5 degrees become a cone of 45, or 0.7853982 radians, and the
  // delta of 5 degrees a spread of 0.0872665. Intensity 2 turns the colour (1, 0.5, 0.25) into (2,
  // 1, 0.5), expected as (1, 1, 0.5) after the limit of 1.
  float cutoff = 22.5f, delta = 5.0f, intensity = 2.0f;
  LdColor colour{1.0f, 0.5f, 0.25f};
  ASSERT_EQ(Lx_Light("Spot#2", Lt_SHINEAT, &target, Lt_CMDSEP, Lt_CUTOFF, &cutoff, Lt_CMDSEP, Lt_DELTA, &delta,
                     Lt_CMDSEP, Lt_INTENSITY, &intensity, Lt_CMDSEP, Lt_COLOR, Lt_RGB, &colour, Lt_CMDSEP,
                     Lt_SHADOWMAP, "default", Lt_ENABLED, Lt_ON, Lt_CMDEND),
            0);
  make_light("spot b", Lt_SPOT, {0, 5, 0}, 25000.0f);
  ASSERT_EQ(Lx_Light("spot b", Lt_SHADOWMAP, "default", Lt_ENABLED, Lt_ON, Lt_CMDEND), 0);
  make_light("none", Lt_DIRECTION, {0, 0, 0});
  // The toolkit mends a zero direction given to it; a record can still
  // hold one.
  LX_Light_Of(lookup_name(&curr_scene->lights, "none"))->location = {0, 0, 0, 1};
  // A direction is expected at unit length, so (0, 10, 0) comes out as (0, 1, 0). The zero
  // direction above has no length to divide by and is expected as (1, 1, 1).
  make_light("up", Lt_DIRECTION, {0, 10, 0});
  ASSERT_EQ(Lx_Light("up", Lt_SHADOWMAP, "default", Lt_ENABLED, Lt_ON, Lt_CMDEND), 0);
  make_light("bulb", Lt_POINT, {4, 5, 6});
  make_light("off", Lt_POINT, {0, 0, 0});
  ASSERT_EQ(Lx_Light("off", Lt_ENABLED, Lt_OFF, Lt_CMDEND), 0);
  make_light("fill", Lt_AMBIENT, {0, 0, 0});
  make_light("LUMORA___RDL1", Lt_POINT, {0, 0, 0});
  // Spot#2 follows this scene-wide value and gets 700. The lines below detach the second spot from
  // it, which then keeps its own 256.
  curr_scene->shadowmap.resolution = 700;
  default_map("spot b")->use_global_values = 0;
  default_map("spot b")->params.resolution = 256;

  Lights lights;
  ASSERT_EQ(lx_si_write_lights(&lights.first), 5);
  struct Expected {
    const char* name;
    int type;
    float position[3], colour[3], falloff, cone, spread;
    int shadow, resolution;
  };
  // Names change as well: "Spot#2" loses its number sign and what follows, and the blank in "spot
  // b" becomes an underscore. The shadow type is 3 for a spot with a shadow map, 2 for a direction
  // with one, and 1 without.
  const Expected expected[] = {
      {"Spot", 2, {1, 2, 3}, {1, 1, 0.5f}, 10000, 0.7853982f, 0.0872665f, 3, 700},
      {"spot_b", 2, {0, 5, 0}, {1, 1, 1}, 25000, 0.7853982f, 0.0f, 3, 256},
      {"none", 3, {1, 1, 1}, {1, 1, 1}, 10000, 0.523598f, 0.087266f, 1, 500},
      {"up", 3, {0, 1, 0}, {1, 1, 1}, 10000, 0.523598f, 0.087266f, 2, 500},
      {"bulb", 1, {4, 5, 6}, {1, 1, 1}, 10000, 0.523598f, 0.087266f, 1, 500},
  };
  const std::vector<const DK_Light*> got = lights.all();
  // Has to stop the test on a mismatch, because the loop uses the same index for both lists.
  ASSERT_EQ(got.size(), std::size(expected));
  for (std::size_t i = 0; i < got.size(); ++i) {
    const DK_Light& l = *got[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(l.name, e.name);
    EXPECT_EQ(l.type, e.type);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(l.position[k], e.position[k], 1e-6);
      EXPECT_NEAR(l.colour[k], e.colour[k], 1e-6);
    }
    EXPECT_EQ(l.falloffStart, e.falloff);
    EXPECT_EQ(l.falloffEnd, e.falloff);
    EXPECT_NEAR(l.cone, e.cone, 1e-6);
    EXPECT_NEAR(l.spread, e.spread, 1e-6);
    EXPECT_EQ(l.shadowType, e.shadow);
    EXPECT_EQ(l.shadowMapResolution, e.resolution);
  }
  EXPECT_EQ(got[0]->interest[2], -1.0f);
  EXPECT_TRUE(exporter_test::reported("INFO_EXPORT_GENERIC_LITEEXP"));
}

TEST_F(SoftSceneParts, ActiveCameraGivesPositionClippingAndFieldOfView) {
  LdVector from{1, 2, 30}, at{0, 1, 0};
  // Half the window over the focal length is 5 / 10 = 0.5, so the field of view is 2 * atan(0.5),
  // about 0.9273 radians.
  float window[2] = {10, 10}, focal = 10, clipping[2] = {0.5f, 1e6f};
  ASSERT_EQ(Lx_Camera("shot", Lt_ACTIVE, Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &at, Lt_CMDSEP,
                      Lt_WINDOW, window, Lt_CMDSEP, Lt_FOCALLENGTH, &focal, Lt_CMDSEP, Lt_CLIPPING, clipping,
                      Lt_CMDSEP, Lt_FORMMAPPINGTYPE, Lt_TYPE3, Lt_CMDEND),
            0);
  DK_Scene* scene = DK_sceneAllocate();
  ASSERT_NE(scene, nullptr);
  // Starting at -1 shows that the call really sets the counts.
  std::int32_t cameras = -1, lights = -1;
  EXPECT_EQ(LX_SI_Write_CameraAndLights(&cameras, &lights, scene), 0);
  EXPECT_EQ(cameras, 1);
  const DK_Camera& c = scene->camera;
  EXPECT_EQ(c.position[2], 30.0f);
  EXPECT_EQ(c.interest[1], 1.0f);
  EXPECT_NEAR(c.fov, 2 * std::atan(0.5), 1e-6);
  EXPECT_NEAR(c.fov, 0.9273f, 1e-4);
  EXPECT_EQ(c.nearDistance, 0.5f);
  // The far plane was given as 1e6 and is expected cut to 100000, while the near plane passes
  // unchanged.
  EXPECT_EQ(c.farDistance, 100000.0f);
  EXPECT_EQ(c.focalLength, 20.0f);
  EXPECT_EQ(c.focalDistance, 20.0f);
  EXPECT_EQ(c.fStop, 5.6f);  // the kit's default stays
  EXPECT_EQ(c.orientation[2], 0.0f);
  DK_sceneDispose(&scene);

  // A frame-filling fit type widens the narrower side to the picture's.
  curr_scene->resolution_x = 200;
  // The picture is now 200 by 100, twice as wide as the square window.
  curr_scene->resolution_y = 100;
  ASSERT_EQ(Lx_Camera("shot", Lt_FORMMAPPINGTYPE, Lt_TYPE4, Lt_CMDEND), 0);
  DK_Camera wide;
  // This record lives on the stack, so it is initialized by hand, and later only its contents are
  // disposed of.
  DK_cameraInitialize(&wide);
  ASSERT_EQ(lx_si_write_camera(&wide), 1);
  // The square window gave 0.9273, so anything above 0.93 shows that the picture's shape was taken
  // into account.
  EXPECT_GT(wide.fov, 0.93f);
  DK_cameraDisposeContents(&wide);

  // Switched off: nothing written, nothing counted.
  si.options.enable_cameras = 0;
  si.options.enable_lights = 0;
  // With an active camera and a light present, the zero counts below can only come from the
  // options.
  make_light("bulb", Lt_POINT, {4, 5, 6});
  scene = DK_sceneAllocate();
  EXPECT_EQ(LX_SI_Write_CameraAndLights(&cameras, &lights, scene), 0);
  // The variable still holds 1 from the first export, so the writer must set it to 0 and not just
  // leave it alone.
  EXPECT_EQ(cameras, 0);
  EXPECT_EQ(lights, 0);
  EXPECT_EQ(scene->lights, nullptr);
  DK_sceneDispose(&scene);
}

// A camera and lights attached to a null moved by (5, 0, 0) are where the
// scene places them, not at their own coordinates.
TEST_F(SoftSceneParts, AttachedCameraAndLightsAreWhereTheSceneHasThem) {
  ASSERT_NE(create_null_instance("g1"), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "g1", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  LdMatrix moved;
  Lx_Matrix_Identity(&moved);
  // Row 3 holds the translation, so everything attached to g1 moves 5 along x.
  moved.m[3][0] = 5;
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "g1", Lt_MATRIX, &moved, Lt_CMDEND), 0);
  LdVector from{0, 0, 10}, at{0, 0, 0};
  ASSERT_EQ(Lx_Camera("shot", Lt_ACTIVE, Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &at, Lt_CMDEND), 0);
  make_light("bulb", Lt_POINT, {2, 3, 1});
  make_light("spot", Lt_SPOT, {1, 4, 0});
  // Attached after they were given their own coordinates, which from here on count relative to g1.
  for (auto [kind, name] : {std::pair{Lt_CAMERA, "shot"}, std::pair{Lt_LIGHT, "bulb"}, std::pair{Lt_LIGHT, "spot"}})
    ASSERT_EQ(Lx_Attach(kind, name, Lt_INSTANCE, "g1", Lt_CMDEND), 0) << name;
  DK_Scene* scene = DK_sceneAllocate();
  ASSERT_NE(scene, nullptr);
  std::int32_t cameras = -1, lights = -1;
  EXPECT_EQ(LX_SI_Write_CameraAndLights(&cameras, &lights, scene), 0);
  EXPECT_EQ(cameras, 1);
  EXPECT_EQ(lights, 2);
  // The eye (0, 0, 10) and the target (0, 0, 0), each moved by 5 in x. The spot was never given a
  // target, and its interest is held to the same (5, 0, 0).
  const float eye[3] = {5, 0, 10}, interest[3] = {5, 0, 0};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(scene->camera.position[k], eye[k], 1e-5) << k;
    EXPECT_NEAR(scene->camera.interest[k], interest[k], 1e-5) << k;
  }
  int placed = 0;
  for (const DK_Light* l = scene->lights; l; l = l->next, ++placed) {
    const bool spot = l->type == DK_LIGHT_SPOT;
    // The spot at (1, 4, 0) belongs at (6, 4, 0) and the bulb at (2, 3, 1) at (7, 3, 1). Choosing
    // by type keeps the check independent of the list's order.
    const float want[3] = {spot ? 6.0f : 7.0f, spot ? 4.0f : 3.0f, spot ? 0.0f : 1.0f};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(l->position[k], want[k], 1e-5) << l->name << " " << k;
    if (spot)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(l->interest[k], interest[k], 1e-5) << l->name << " " << k;
  }
  // Without this count an empty list would pass, as the loop would check nothing.
  EXPECT_EQ(placed, 2);
  DK_sceneDispose(&scene);
}

TEST_F(SoftSceneParts, RecordsWrittenAsKitChunksReadBackEqual) {
  make_light("key", Lt_SPOT, {1, 2, 3}, 12000.0f);
  float cutoff = 30.0f, delta = 10.0f;
  ASSERT_EQ(Lx_Light("key", Lt_CUTOFF, &cutoff, Lt_CMDSEP, Lt_DELTA, &delta, Lt_CMDEND), 0);
  make_light("sky", Lt_DIRECTION, {3, 0, 4});
  LdVector from{5, 6, 7};
  ASSERT_EQ(Lx_Camera("view", Lt_ACTIVE, Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDEND), 0);
  DK_Scene* scene = DK_sceneAllocate();
  std::int32_t cameras = 0, lights = 0;
  LX_SI_Write_CameraAndLights(&cameras, &lights, scene);
  ASSERT_EQ(lights, 2);

  DK_Stream s;
  // Camera and lights share one stream with a single position, so they must be read back in the
  // order they are written here.
  ASSERT_EQ(DK_cameraBinaryWrite(&s, &scene->camera), 1);
  for (const DK_Light* l = scene->lights; l; l = l->next) ASSERT_EQ(DK_lightBinaryWrite(&s, l), 1);
  dk_seek(&s, 0);
  DK_Camera camera;
  DK_cameraInitialize(&camera);
  // Clears values the initialization may have set, so that a field the reader skips cannot match
  // by way of its default.
  camera.fov = camera.nearDistance = camera.farDistance = camera.focalLength = camera.focalDistance = 0;
  ASSERT_EQ(DK_cameraBinaryRead(&s, &camera), 1);
  const DK_Camera& c = scene->camera;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(camera.position[k], c.position[k]);
    EXPECT_EQ(camera.interest[k], c.interest[k]);
    EXPECT_EQ(camera.orientation[k], c.orientation[k]);
  }
  EXPECT_EQ(camera.position[0], 5.0f);
  const std::pair<float, float> values[] = {{camera.nearDistance, c.nearDistance},
                                            {camera.farDistance, c.farDistance},
                                            {camera.focalLength, c.focalLength},
                                            {camera.fStop, c.fStop},
                                            {camera.focalDistance, c.focalDistance},
                                            {camera.fov, c.fov}};
  for (const auto& [read, written] : values) EXPECT_EQ(read, written);
  Lights back;
  // Points at the link to fill next. Each read hangs a light there, then the pointer moves to that
  // light's own next field, which keeps the written order and leaves the list to back for
  // disposal.
  DK_Light** at = &back.first;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(DK_lightBinaryRead(&s, at), 1);
    at = &(*at)->next;
  }
  // Walks the written list in step with the one read back. Both hold two lights, as checked above,
  // so w is not null inside the loop.
  const DK_Light* w = scene->lights;
  for (const DK_Light* r : back.all()) {
    SCOPED_TRACE(w->name);
    EXPECT_STREQ(r->name, w->name);
    EXPECT_EQ(r->type, w->type);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(r->position[k], w->position[k]);
      EXPECT_EQ(r->colour[k], w->colour[k]);
      EXPECT_EQ(r->interest[k], w->interest[k]);
    }
    EXPECT_EQ(r->falloffStart, w->falloffStart);
    EXPECT_EQ(r->falloffEnd, w->falloffEnd);
    EXPECT_EQ(r->cone, w->cone);
    EXPECT_EQ(r->spread, w->spread);
    EXPECT_EQ(r->shadowType, w->shadowType);
    EXPECT_EQ(r->shadowMapResolution, w->shadowMapResolution);
    w = w->next;
  }
  EXPECT_EQ(back.first->type, DK_LIGHT_SPOT);
  // The cutoff of 30 degrees is half the cone, hence 60 degrees in radians.
  EXPECT_NEAR(back.first->cone, 60 * 3.14159265 / 180, 1e-6);
  EXPECT_EQ(back.first->falloffStart, 12000.0f);
  // The direction (3, 0, 4) has length 5, so its x becomes 3 / 5 = 0.6.
  EXPECT_NEAR(back.first->next->position[0], 0.6f, 1e-6);
  DK_cameraDisposeContents(&camera);
  DK_sceneDispose(&scene);
}

}  // namespace
