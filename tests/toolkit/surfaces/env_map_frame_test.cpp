// The per-frame set-up of the surfaces' environment and reflection maps:
// which maps are in use, the inverse output sizes (halved height under
// field rendering, none without an image size) and the spherical maps'
// view matrices.
#include <gtest/gtest.h>

#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/surface_blocks.h"

namespace env_map_test {

class EnvMapFrame : public surf_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_NE(Lv_Rodi, nullptr);
    saved_ = *Lv_Rodi;
    ASSERT_EQ(Lx_Surface("s", Lt_CMDEND), 0);
    s_ = lookup_surface("s");
    init_cubicalenvmap_params(s_);
    init_reflectmap_params(s_);
    init_sphenvmap_params(s_);
  }
  void TearDown() override {
    *Lv_Rodi = saved_;
    SceneTest::TearDown();
  }
  void size(int w, int h) {
    Lv_Rodi->image_width = w;
    Lv_Rodi->image_height = h;
  }
  Surface_Type* s_ = nullptr;
  LX_Rodi_Struct saved_{};
};

TEST_F(EnvMapFrame, CubicalMapsInUse) {
  struct Case {
    float coefficient;
    std::int16_t automatic;
    bool in_use;
  };
  const Case cases[] = {{1e-7f, 1, false}, {1.0f, 0, false}, {1.0f, 1, true}};
  LX_CubicalEnvMap_Params* m = s_->cubical_map;
  m->enabled = 1;
  for (const Case& c : cases) {
    m->reflect_coeff = c.coefficient;
    m->automatic = c.automatic;
    setup_env_map_matrices();
    EXPECT_EQ(m->in_use, c.in_use ? 1 : 0) << c.coefficient << " " << c.automatic;
  }
}

TEST_F(EnvMapFrame, ReflectionMapSizes) {
  LX_ReflectMap_Params* m = s_->reflection_map;
  m->enabled = 1;
  m->automatic = 1;
  size(640, 485);
  curr_scene->field_rendering = 271;
  setup_env_map_matrices();
  EXPECT_EQ(m->in_use, 1);
  EXPECT_FLOAT_EQ(m->inverse_height, 1.0f / 485.0f);
  EXPECT_FLOAT_EQ(m->inverse_width, 1.0f / 640.0f);
  curr_scene->field_rendering = 1;
  setup_env_map_matrices();
  EXPECT_FLOAT_EQ(m->inverse_height, 1.0f / 242.0f);
  // No image size: out of use, and no infinite inverse is stored.
  size(0, 485);
  m->inverse_width = 0.5f;
  setup_env_map_matrices();
  EXPECT_EQ(m->in_use, 0);
  EXPECT_EQ(m->inverse_width, 0.5f);
  size(640, 1);  // halved to nothing under field rendering
  setup_env_map_matrices();
  EXPECT_EQ(m->in_use, 0);
}

TEST_F(EnvMapFrame, SphericalMapViewMatrix) {
  ASSERT_EQ(Lx_Texture("sky", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "sky.tif", Lt_CMDEND), 0);
  LX_SphEnvMap_Params* m = s_->spherical_map;
  m->texture = lookup_texture("sky");
  m->texture->user_count += 1;
  m->enabled = 1;
  make_identity(&curr_scene->eye_to_world);
  curr_scene->eye_to_world.m[3][0] = 5.0f;
  // A disabled texture: not in use, no view matrix.
  ASSERT_EQ(Lx_Texture("sky", Lt_IMAGE, Lt_ENABLED, Lt_OFF, Lt_CMDEND), 0);
  setup_env_map_matrices();
  EXPECT_EQ(m->in_use, 0);
  EXPECT_EQ(m->view, nullptr);
  ASSERT_EQ(Lx_Texture("sky", Lt_IMAGE, Lt_ENABLED, Lt_ON, Lt_CMDEND), 0);
  setup_env_map_matrices();
  EXPECT_EQ(m->in_use, 1);
  ASSERT_NE(m->view, nullptr);
  EXPECT_EQ(m->view->m[3][0], 5.0f);
}

}  // namespace env_map_test
