// The shadow catcher, mist and fog on single samples, each expected value
// worked by hand from the formulas: the catcher's alpha is the shadow's
// density less the ambient and luminous share; fog blends toward its
// colour by distance; mist at the zero altitude halves the colour over
// its length-to-density distance.
#include <cmath>

#include "tests/toolkit/render/render_test_support.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/raytrace_services.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace atmosphere_test {

using render_test::RenderTest;

class Catcher : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (Comm_Type* a = find_light(LX_DEFAULT_AMBIENT_NAME)) LX_Light_Of(a)->enabled = 0;
    curr_scene->render_level = LX_RENDER_RAYTRACE;
    curr_scene->transparency = 1;
    ASSERT_NE(curr_scene->rt_params, nullptr);
    curr_scene->rt_params->trace_shadows = 1;
    Lv_Render_Raytrace_Seam.trace_shadow_ray = [](LX_Light_Struct*, LX_Ray*, LX_Scene*) { return visibility; };
    surface.flags = LX_SURF_SHADOW_CATCHER;
  }
  void TearDown() override {
    Lv_Render_Raytrace_Seam = Lv_Render_Raytrace_Seam_Defaults;
    RenderTest::TearDown();
  }
  void add_light() {
    LX_Light_Struct l{};
    init_light_to_default(&l);
    l.type = Lt_DIRECTION;
    ASSERT_EQ(alloc_light("sun", &l, 0), 0);
    LX_Light_Struct* made = LX_Light_Of(find_light("sun"));
    made->shadow_type = 808;
    made->eye_direction = {0, 0, -1, 0};
  }
  float catch_shadow(bool wanted = true) {
    LX_Shade_Info s{};
    LX_Ray ray{};
    s.point = point, s.shading_normal = normal, s.surface = &surface;
    s.combined_output = 1, s.output = out, s.shadows_wanted = wanted ? 1 : 0;
    return Shade_Shadow_Catcher(&s, &ray);
  }
  static inline float visibility = 0.0f;
  float point[4] = {0, 0, 5, 1};
  float normal[4] = {0, 0, -1, 0};
  float out[4] = {0.5f, 0.5f, 0.5f, 1};
  Surface_Type surface{};
};

TEST_F(Catcher, AlphaIsTheShadowDensityLessAmbientAndLuminous) {
  struct Case {
    const char* name;
    bool light;
    float visibility, ambient, luminous;
    bool wanted, transparency;
    float alpha;
  };
  const Case cases[] = {
      {"no light", false, 0.0f, 0.3f, 0.0f, true, true, 0.0f},
      {"full shadow, ambient 0.3", true, 0.0f, 0.3f, 0.0f, true, true, 0.7f},
      {"half shadow", true, 0.5f, 0.0f, 0.0f, true, true, 0.5f},
      {"ambient and luminous reach 1", true, 0.0f, 0.6f, 0.5f, true, true, 0.0f},
      {"shadows not wanted", true, 0.0f, 0.0f, 0.0f, false, true, 0.0f},
      {"transparency off", true, 0.0f, 0.0f, 0.0f, true, false, 0.0f},
  };
  for (const Case& c : cases) {
    if (c.light && !find_light("sun")) add_light();
    if (!c.light)
      if (Comm_Type* l = find_light("sun")) LX_Light_Of(l)->enabled = 0;
    if (c.light) LX_Light_Of(find_light("sun"))->enabled = 1;
    visibility = c.visibility;
    surface.ambient = c.ambient, surface.luminous = c.luminous;
    curr_scene->transparency = c.transparency ? 1 : 0;
    out[3] = 1.0f;
    EXPECT_NEAR(catch_shadow(c.wanted), c.alpha, 1e-6f) << c.name;
    EXPECT_NEAR(out[3], c.alpha, 1e-6f) << c.name;
  }
}

class Atmosphere : public RenderTest {};

// Fog blends r, g and b toward the fog colour; mist at zero altitude
// (density 1) over its length L keeps half the colour.
TEST_F(Atmosphere, FogAndMistBlendByDistance) {
  LX_Scene* s = curr_scene;
  s->fog_colour = {1, 1, 1, 1};
  s->fog_near = 0, s->fog_far = 100, s->fog_near_blend = 0.2f, s->fog_far_blend = 0.8f;
  const float point[3] = {0, 0, 50};
  struct Case {
    const char* name;
    std::int16_t type;
    float distance, blend;
  };
  const float e80 = static_cast<float>(std::exp(-4.6 * 0.8));
  const Case cases[] = {
      {"linear before near", 565, -1.0f, 0.2f},
      {"linear half way", 565, 50.0f, 0.5f},
      {"linear past far", 565, 200.0f, 0.8f},
      {"exponential at 80 %", 566, 80.0f, (1.0f - e80) * 0.8f},
      {"exponential at 99 %", 566, 99.0f, 0.8f},
      {"exponential before near", 566, -1.0f, 0.0f},
  };
  s->fog = 1;
  for (const Case& c : cases) {
    s->fog_type = c.type;
    float colour[4] = {0, 0, 0, 1};
    Compute_Atmospheric_Effects(0, 0, c.distance, point, colour, 1);
    EXPECT_NEAR(colour[0], c.blend, 1e-5f) << c.name;
    EXPECT_EQ(colour[3], 1.0f) << c.name;
  }
  EXPECT_NEAR(0.975f, 1.0f - e80, 1e-3f);
  s->fog = 0;

  // Mist: eye and sample on the zero altitude (eye_to_world identity, y up).
  s->mist = 1;
  s->mist_up_axis = 292;
  s->mist_base_altitude = 0;
  s->mist_thickness = 2, s->mist_thickness_recip = 0.5f;
  s->mist_density_distance = 40, s->mist_density_recip = 1.0f / 40;
  s->mist_colour = {0, 0, 0, 1};
  s->mist_use_background = 0;
  s->eye_to_world = LdMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  float colour[4] = {0.8f, 0.6f, 0.4f, 1};
  Compute_Atmospheric_Effects(0, 0, 40.0f, point, colour, 1);
  EXPECT_NEAR(colour[0], 0.4f, 1e-5f);
  EXPECT_NEAR(colour[1], 0.3f, 1e-5f);
  EXPECT_NEAR(colour[2], 0.2f, 1e-5f);
  // A background pixel with the background misted becomes the mist colour.
  float bg[4] = {1, 1, 1, 0};
  Compute_Atmospheric_Effects(0, 0, 1e7f, nullptr, bg, 0);
  EXPECT_EQ(bg[0], 0.0f);
  EXPECT_EQ(bg[3], 1.0f);
}

}  // namespace atmosphere_test
