// The shader on single samples: spot cones and penumbra, distance decay,
// highlights, the luminous blend, the back-face decision and environment
// blocks that lose their image. Each expected value is the lighting
// formula worked by hand for the sample below: a point 5 in front of the
// eye, its normal facing the eye, seen along +z.
#include <cmath>

#include "tests/toolkit/render/render_test_support.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/shade.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/surface_blocks.h"

namespace shading_test {

using render_test::RenderTest;

class Shading : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    curr_scene->render_level = LX_RENDER_ZSCANLINE;
    curr_scene->transparency = 0;
    // Only the lights a test makes.
    if (Comm_Type* a = find_light(LX_DEFAULT_AMBIENT_NAME)) LX_Light_Of(a)->enabled = 0;
    surface.specular_model = LX_CODE_PHONG;
    surface.diffuse = 1.0f;
    surface.face_opacity = surface.reflect_opacity = 1.0f;
    surface.colour = {1, 1, 1, 1};
  }
  void TearDown() override {
    Lv_Render.txtr_coords_needed = 0;
    RenderTest::TearDown();
  }
  LX_Light_Struct* light(const char* name, LdToken type) {
    LX_Light_Struct l{};
    init_light_to_default(&l);
    l.type = type;
    l.shadow_type = 271;
    l.decay = 0;
    EXPECT_EQ(alloc_light(name, &l, 0), 0);
    LX_Light_Struct* made = LX_Light_Of(find_light(name));
    made->shadow_type = 271;
    made->decay = 0;
    return made;
  }
  // The light sits at distance d from the sample along L.
  static void place(LX_Light_Struct* l, float d, const float* L) {
    l->eye_location = {point[0] + L[0] * d, point[1] + L[1] * d, point[2] + L[2] * d, 1};
  }
  float* shade(float* normal = nullptr, float* geometric = nullptr) {
    LX_Shade_Info s{};
    LX_Ray ray{};
    ray.direction[2] = 1.0f;
    s.point = point;
    s.shading_normal = normal ? normal : facing;
    s.geometric_normal = geometric ? geometric : s.shading_normal;
    s.ray = &ray;
    s.surface = &surface;
    s.texture_sample = texture_sample;
    s.diffuse = s.ambient = s.specular = base;
    s.luminous = luminous;
    s.combined_output = 1;
    s.output = out;
    s.envmaps_wanted = 1;
    s.frame_textures = frame_textures;
    Shade_Pixel(&s, &ray);
    return out;
  }
  static inline float point[4] = {0, 0, 5, 1};
  float facing[4] = {0, 0, -1, 0};
  float base[4] = {1, 1, 1, 1};
  float luminous[4] = {0.2f, 0.4f, 0.6f, 0.5f};
  float out[4] = {};
  Surface_Type surface{};
  LX_Txtr_Sample_Info* texture_sample = nullptr;
  std::int16_t frame_textures = 0;  // the frame's texture-coordinates switch
};

TEST_F(Shading, SpotConesDropoffAndPenumbra) {
  const float toward[3] = {0, 0, -1};
  struct Case {
    float a;  // cosine between the spot's axis and the sample's direction
    std::int16_t dropoff;
    float delta;
    float want;
  };
  const float cos30 = std::cos(30.0f * 3.14159265f / 180.0f), cos20 = std::cos(20.0f * 3.14159265f / 180.0f);
  const Case cases[] = {
      {0.95f, 3, 0, 0.95f * 0.95f * 0.95f},  // (s.L) cubed inside the cone
      {0.95f, 1, 0, 0.95f},
      {0.80f, 3, 0, 0.0f},   // outside the cone
      {0.80f, 0, 0, 1.0f},   // dropoff 0: a point light, no cone
      {0.90f, 0, 0, 1.0f},
      // Between cos(cutoff - delta) and cos(cutoff): the linear penumbra.
      {0.90f, 1, 10, 0.90f * (0.90f - cos30) / (cos20 - cos30)},
  };
  LX_Light_Struct* spot = light("spot", Lt_SPOT);
  place(spot, 4.0f, toward);
  for (const Case& c : cases) {
    spot->dropoff = c.dropoff;
    spot->cutoff = 30.0f, spot->delta = c.delta;
    spot->cos_cutoff = cos30;
    spot->cos_inner = std::cos((30.0f - c.delta) * 3.14159265f / 180.0f);
    // s points from the lit point toward the light, c.a off L.
    const float sine = std::sqrt(1.0f - c.a * c.a);
    spot->eye_direction = {sine, 0, -c.a, 0};
    EXPECT_NEAR(shade()[0], c.want, 1e-5f) << "a " << c.a << " dropoff " << c.dropoff << " delta " << c.delta;
  }
}

TEST_F(Shading, DecayFollowsTheDistanceRatio) {
  const float toward[3] = {0, 0, -1};
  LX_Light_Struct* bulb = light("bulb", Lt_POINT);
  bulb->decay = 2;
  bulb->unity_distance = 2.0f;
  struct Case {
    float distance, divisor, want;
  };
  const Case cases[] = {
      {4.0f, 0.0f, 0.25f},     // twice the distance, decay 2: a quarter
      {4.0f, 1e-4f, 0.25f},    // a divisor of 1e-4 or less: still r / d
      {1.0f, 0.0f, 1.0f},      // nearer than the reference: full
      {4.0f, 2.0f, 0.25f},     // 1 / ((4 - 2) / 2 + 1) = 1/2, squared
      {3.0f, 2.0f, 1.0f / (1.5f * 1.5f)},
  };
  for (const Case& c : cases) {
    place(bulb, c.distance, toward);
    bulb->decay_divisor = c.divisor;
    EXPECT_NEAR(shade()[0], c.want, 1e-5f) << "distance " << c.distance << " divisor " << c.divisor;
  }
}

TEST_F(Shading, ALightAtTheSampleLightsItHeadOnWithoutDecay) {
  LX_Light_Struct* bulb = light("bulb", Lt_POINT);
  bulb->decay = 2;
  bulb->unity_distance = 2.0f;
  bulb->eye_location = {point[0], point[1], point[2], 1};
  // L = (0, 0, -1) toward the eye, distance -1: a ratio r / d would be
  // negative, so decay is left out.
  EXPECT_NEAR(shade()[0], 1.0f, 1e-6f);
  EXPECT_EQ(render_test::count("ERR_LITE_TOO_CLOSE"), 1);
}

TEST_F(Shading, HighlightsAndLuminousSurfaces) {
  LX_Light_Struct* sun = light("sun", Lt_DIRECTION);
  sun->eye_direction = {0, 0, -1, 0};
  surface.diffuse = 0.0f;
  surface.specular = 0.5f;
  surface.shininess = 0;
  EXPECT_EQ(shade()[0], 0.0f) << "shininess 0: no highlight";
  surface.shininess = 20;
  // Head on: V.(2 (N.L) N - L) = 1, so the highlight is the coefficient.
  EXPECT_NEAR(shade()[0], 0.5f, 1e-6f);
  EXPECT_NEAR(out[3], 1.0f, 1e-6f);
  surface.luminous = 0.99f;
  shade();
  EXPECT_NEAR(out[0], 0.2f + 0.5f, 1e-6f);
  EXPECT_NEAR(out[2], 0.6f + 0.5f > 1.0f ? 1.0f : 0.6f + 0.5f, 1e-6f);
  surface.specular = 0.0f;
  shade();
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], luminous[i], 1e-6f) << "luminous replaces, alpha too " << i;
  surface.luminous = 0.5f;
  surface.diffuse = 1.0f;
  shade();
  EXPECT_NEAR(out[0], 0.5f * 1.0f + 0.5f * 0.2f, 1e-6f);
  EXPECT_NEAR(out[3], 0.5f * 1.0f + 0.5f * 0.5f, 1e-6f);
}

TEST_F(Shading, BackFacesTurnUnlessMostLightsShineOnTheirFront) {
  // A normal 0.1 past edge-on: N.V = -0.0995, above -0.25.
  const float y = std::sqrt(1.0f - 0.0995f * 0.0995f);
  float grazing[4] = {0, y, 0.0995f, 0};
  LX_Light_Struct* up1 = light("up1", Lt_DIRECTION);
  LX_Light_Struct* up2 = light("up2", Lt_DIRECTION);
  LX_Light_Struct* down = light("down", Lt_DIRECTION);
  up1->eye_direction = up2->eye_direction = {0, 1, 0, 0};
  down->eye_direction = {0, -1, 0, 0};
  // Two lights on the normal's side, one behind: the normal stays.
  EXPECT_NEAR(shade(grazing)[0], 2.0f * y > 1.0f ? 1.0f : 2.0f * y, 1e-5f);
  up2->eye_direction = {0, -1, 0, 0};
  // Now more behind: turned, lit by the two lights below.
  surface.diffuse = 0.4f;
  EXPECT_NEAR(shade(grazing)[0], 2.0f * 0.4f * y, 1e-5f);
  // At -0.25 or beyond the normal always turns.
  float away[4] = {0, 0, 1, 0};
  down->enabled = up2->enabled = 0;
  up1->eye_direction = {0, 0, -1, 0};
  EXPECT_NEAR(shade(away)[0], 0.4f, 1e-6f);
}

TEST_F(Shading, NoLightsLeaveOnlyTheLuminousTerm) {
  float away[4] = {0, 0, 1, 0};
  surface.luminous = 0.25f;
  const std::int64_t shaded = Lv_Shaded_Pixel_Count;
  shade(away);
  EXPECT_EQ(Lv_Shaded_Pixel_Count, shaded + 1);
  // D stays (0, 0, 0, 1) until the luminous blend.
  EXPECT_NEAR(out[0], 0.25f * 0.2f, 1e-6f);
  EXPECT_NEAR(out[3], 0.75f + 0.25f * 0.5f, 1e-6f);
}

TEST_F(Shading, AnEnvironmentBlockWithoutItsImageIsSkippedFromItsFirstFailure) {
  LdTexture texture{};  // an image map bound to no image
  LX_SphEnvMap_Params sphere{};
  sphere.enabled = sphere.in_use = 1;
  sphere.reflect_coeff = 1.0f;
  sphere.texture = &texture;
  sphere.u_scale = sphere.v_scale = 1.0f;
  surface.spherical_map = &sphere;
  LX_Chrome_Params chrome{};
  float corner[4] = {0, 0, 5, 1};
  LX_Txtr_Sample_Info sample{};
  for (int k = 0; k < 4; ++k) sample.corner_points[k] = corner, sample.corner_normals[k] = facing;
  sample.face_opacity = sample.reflect_opacity = 1.0f;
  sample.diffuse_coeff = 1.0f;
  texture_sample = &sample;
  frame_textures = 1;
  shade();
  EXPECT_EQ(sphere.in_use, 0);
  EXPECT_EQ(sphere.enabled, 1);
  // Chrome looks straight back at the eye, along world -z in this view
  // (identity matrices): R.y = 0, the horizon meets the sky there.
  chrome.enabled = 1;
  chrome.reflect_coeff = 1.0f;
  chrome.ground = {1, 0, 0, 1}, chrome.horizon = {0, 1, 0, 1}, chrome.sky = {0, 0, 1, 1}, chrome.zenith = {1, 1, 1, 1};
  surface.chrome = &chrome;
  make_identity(&curr_scene->world_to_eye);
  surface.phong_metal = 0.0f;
  shade();
  EXPECT_NEAR(out[2], 1.0f, 1e-6f) << "at h = 0.5 the sky colour, not a blend with the horizon";
  EXPECT_NEAR(out[1], 0.0f, 1e-6f);
  surface.chrome = nullptr;
  surface.spherical_map = nullptr;
}

}  // namespace shading_test
