// The texture lookups on small images built in memory: wrapping, the MIP
// level chosen for a footprint (the levels themselves are checked against
// ImageMagick's box halving in the surfaces tests), the spherical map's
// seam, grey maps, planar reflection maps read at the pixel, the texture
// layers' colour, blend-mask and opacity steps, bump maps with the MIP
// pyramid and the elliptical filter, and the surface set-up that asks
// for tangents.
#include <cmath>
#include <limits>
#include <vector>

#include "tests/toolkit/render/render_test_support.h"
#include "toolkit/render/custom_renderer.h"
#include "toolkit/render/display.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mip_sampling.h"
#include "toolkit/surfaces/mipmaps.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/textures.h"

namespace texturing_test {

using render_test::RenderTest;

class Texturing : public RenderTest {
 protected:
  void TearDown() override {
    for (LX_Image_Node* node : nodes_) {
      LX_Free_Image_Planes(node);
      delete node;
    }
    curr_scene->field_rendering = 271;
    RenderTest::TearDown();
  }
  // An image of width x height in a square of side 2^level; pixel (column,
  // row) of plane c is pixel(column, row, c), rows from the bottom.
  template <typename Pixel>
  LX_Image_Node* image(int level, int channels, Pixel pixel, int width = 0, int height = 0) {
    auto* node = new LX_Image_Node;
    init_image_node_to_default(node);
    nodes_.push_back(node);
    const int side = 1 << level;
    width = width ? width : side, height = height ? height : side;
    node->channels = static_cast<std::int16_t>(channels);
    node->side = static_cast<std::int16_t>(side);
    node->width = static_cast<std::int16_t>(width), node->height = static_cast<std::int16_t>(height);
    node->u_scale = static_cast<float>(width) / side, node->v_scale = static_cast<float>(height) / side;
    node->top_level = node->lowest_level = static_cast<std::int16_t>(level);
    node->block_level = static_cast<std::int16_t>(level - 1 < 8 ? level - 1 : 7);
    EXPECT_EQ(Allocate_MainLevelMipmapImageMemory(node, level, channels), 0);
    for (int c = 0; c < channels; ++c)
      for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
          node->level[level][c][row * side + column] = static_cast<unsigned char>(pixel(column, row, c));
    node->loaded = 1;
    return node;
  }
  LdTexture texture_for(LX_Image_Node* node) {
    LdTexture t{};
    init_texture_2d(&t);
    t.image_info.image = node;
    t.enabled = 1;
    t.image_info.usable = 1;
    t.image_info.mipmap_blur = 0.0f;
    return t;
  }
  std::vector<LX_Image_Node*> nodes_;
};

TEST_F(Texturing, CoordinatesWrapByTruncationThenOneUp) {
  LdTexture t = texture_for(image(4, 1, [](int column, int, int) { return column * 16; }));
  t.image_info.filter = LX_FILTER_POINTSAMPLE;
  const auto at = [&](float u, int wrap) {
    t.image_info.wrap_u = static_cast<std::int16_t>(wrap);
    float out[4] = {-1, -1, -1, -1};
    EXPECT_EQ(Sample_MIPmap(&t.image_info, u, 0.5f, 0.0f, out, 0), 1);
    return out[0];
  };
  EXPECT_EQ(at(1.25f, 1), at(0.25f, 1));
  EXPECT_EQ(at(-0.25f, 1), at(0.75f, 1));
  EXPECT_EQ(at(-0.25f, 0), at(0.75f, 0));
  // 0.25 falls on the edge between texels 3 and 4: the nearest is 3.
  EXPECT_NEAR(at(0.25f, 1), 3 * 16 / 255.0f, 1e-6f);
  // Coordinates that are no number never reach a texel.
  float out[4] = {-1, -1, -1, -1};
  EXPECT_EQ(Sample_MIPmap(&t.image_info, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.1f, out, 0), 0);
  EXPECT_EQ(Sample_MIPmap(&t.image_info, 0.5f, std::numeric_limits<float>::infinity(), 0.1f, out, 0), 0);
  EXPECT_EQ(out[0], -1.0f);
}

TEST_F(Texturing, TheFootprintChoosesTheLevels) {
  // A 16 x 16 image with a pattern in every level.
  LX_Image_Node* node = image(4, 1, [](int column, int row, int) { return (column * 37 + row * 11) % 256; });
  LdTexture t = texture_for(node);
  const LdTextureImageInfo* info = &t.image_info;
  const auto level_value = [&](int level, float u, float v) {
    float out[4] = {};
    LevelVal(node, level, u, v, LX_FILTER_MIPMAP, info, out);
    return out[0];
  };
  const auto sample = [&](float u, float v, float size) {
    float out[4] = {};
    EXPECT_EQ(Sample_MIPmap(info, u, v, size, out, 0), 1);
    return out[0];
  };
  // A footprint of the whole image: the 1 x 1 level, the image's mean.
  double sum = 0;
  for (int i = 0; i < 256; ++i) sum += node->level[4][0][i];
  EXPECT_NEAR(sample(0.3f, 0.6f, 1.0f), sum / 256.0 / 255.0, 1.5 / 255.0);
  // A wanted row length of exactly 8 reads the 8 x 8 level alone.
  EXPECT_FLOAT_EQ(sample(0.3f, 0.6f, 1.0f / 8.0f), level_value(3, 0.3f, 0.6f));
  // Row length 6, between 4 and 8: half of each level.
  EXPECT_NEAR(sample(0.3f, 0.6f, 1.0f / 6.0f),
              (level_value(3, 0.3f, 0.6f) * (6 - 4) + level_value(2, 0.3f, 0.6f) * (8 - 6)) / 4.0f, 1e-6f);
  // 7.9: 95 % or more of the weight on the 8 x 8 level reads it alone.
  EXPECT_FLOAT_EQ(sample(0.3f, 0.6f, 1.0f / 7.9f), level_value(3, 0.3f, 0.6f));
  // A footprint under a texel of the top level reads the top level.
  EXPECT_FLOAT_EQ(sample(0.3f, 0.6f, 1.0f / 32.0f), level_value(4, 0.3f, 0.6f));
}

TEST_F(Texturing, SphericalCornersAcrossTheSeamAreUnwrapped) {
  float u[4] = {0.98f, 0.02f, 0.03f, 0.97f};
  lx_unwrap_spherical_u(u);
  EXPECT_FLOAT_EQ(u[0], 0.98f);
  EXPECT_FLOAT_EQ(u[1], 1.02f);
  EXPECT_FLOAT_EQ(u[2], 1.03f);
  EXPECT_FLOAT_EQ(u[3], 0.97f);
  float near[4] = {0.2f, 0.3f, 0.3f, 0.2f};
  lx_unwrap_spherical_u(near);
  EXPECT_FLOAT_EQ(near[1], 0.3f);
}

TEST_F(Texturing, GreyMapsGiveGreyColours) {
  LdTexture t = texture_for(image(2, 1, [](int, int, int) { return 102; }));
  float a[2] = {0.4f, 0.4f}, b[2] = {0.5f, 0.4f}, c[2] = {0.4f, 0.5f}, d[2] = {0.5f, 0.5f};
  float* corners[4] = {a, b, c, d};
  float out[4] = {-1, -1, -1, -1};
  ASSERT_EQ(Sample_Environment_Map(&t, corners, out), 1);
  EXPECT_NEAR(out[0], 0.4f, 1e-6f);
  EXPECT_EQ(out[0], out[1]);
  EXPECT_EQ(out[0], out[2]);
  // Outside a map that does not wrap: 0, nothing written.
  t.image_info.wrap_u = 0;
  for (float* p : corners) p[0] += 1.0f;
  out[0] = -1;
  EXPECT_EQ(Sample_Environment_Map(&t, corners, out), 0);
  EXPECT_EQ(out[0], -1.0f);
  // No image: -1.
  t.image_info.image = nullptr;
  EXPECT_EQ(Sample_Environment_Map(&t, corners, out), -1);
}

TEST_F(Texturing, ReflectionMapsAreReadAtThePixelOfTheirField) {
  // A 640 x 486 frame in field rendering: the map holds 243 rows.
  LX_Make_Rodi("test");
  Lv_Rodi->image_width = 640, Lv_Rodi->image_height = 486;
  curr_scene->field_rendering = 461;
  LdTexture t = texture_for(
      image(10, 3, [](int column, int row, int c) { return c == 0 ? column % 256 : c == 1 ? row % 256 : 7; }, 640,
            243));
  t.image_info.filter = LX_FILTER_POINTSAMPLE;
  float out[4] = {};
  ASSERT_EQ(Sample_Reflection_Map(nullptr, 300, 200, &t.image_info, 0.001f, 0.001f, out), 1);
  EXPECT_NEAR(out[0], (300 % 256) / 255.0f, 1e-6f);
  EXPECT_NEAR(out[1], 200 / 255.0f, 1e-6f);
  // Pixels off the map (the ray tracer asks for them) are read filtered,
  // inside the image.
  for (auto [x, row] : {std::pair{700, 10}, std::pair{-5, 10}, std::pair{10, 300}}) {
    out[0] = -1;
    EXPECT_EQ(Sample_Reflection_Map(nullptr, x, row, &t.image_info, 0.001f, 0.001f, out), 1);
    EXPECT_GE(out[0], 0.0f);
    EXPECT_LE(out[0], 1.0f);
  }
  // Without field rendering the frame's 486 rows no longer match the map:
  // a filtered read at the pixel centre.
  curr_scene->field_rendering = 271;
  ASSERT_EQ(Sample_Reflection_Map(nullptr, 300, 200, &t.image_info, 0.0f, 0.0f, out), 1);
  EXPECT_NEAR(out[1], static_cast<int>((200 + 0.5f) / 486 * 243) / 255.0f, 1.0f / 255.0f);
}

class Layers : public Texturing {
 protected:
  void SetUp() override {
    Texturing::SetUp();
    curr_scene->render_level = 413;
    curr_scene->transparency = 1;
    node = image(2, 4, [this](int, int, int c) { return texel[c]; });
    texture = texture_for(node);
    init_surftxtr_to_default(&layer);
    layer.enabled = 1;
    layer.texture = &texture;
    surface.layers = &layer;
    surface.flags = LX_SURF_HAS_IMAGE_TEXTURE;
    sample.diffuse = diffuse, sample.ambient = ambient, sample.luminous = luminous, sample.specular = specular;
    sample.face_opacity = 0.8f;
    sample.reflect_opacity = 1.0f;
    sample.diffuse_coeff = 1.0f;
    sample.texture_kinds = LX_TXTR_KIND_COORDS;
    footprint.centre_u = footprint.centre_v = 0.5f;
  }
  void run() {
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < 16; ++i) node->level[2][c][i] = texel[c];
    ProcessTexture(&surface, &sample, &footprint, nullptr, nullptr, 0);
  }
  int texel[4] = {51, 102, 204, 255};
  LX_Image_Node* node = nullptr;
  LdTexture texture{};
  LdSurfTxtr layer{};
  Surface_Type surface{};
  float diffuse[4] = {0.5f, 0.5f, 0.5f, 1}, ambient[4] = {0.5f, 0.5f, 0.5f, 1}, luminous[4] = {0.5f, 0.5f, 0.5f, 1},
        specular[4] = {0.5f, 0.5f, 0.5f, 1};
  LX_Txtr_Sample_Info sample{};
  LX_Txtr_Footprint footprint{};
};

TEST_F(Layers, ColourReplacesEverySlotWithoutItsOwnColour) {
  layer.modulate = LX_MOD_COLOUR;
  surface.flags |= LX_SURF_SPECULAR_COLOUR;
  run();
  for (float* slot : {diffuse, ambient, luminous}) {
    EXPECT_NEAR(slot[0], 0.2f, 1e-6f);
    EXPECT_NEAR(slot[2], 0.8f, 1e-6f);
  }
  EXPECT_EQ(specular[0], 0.5f) << "the surface's own specular colour stays";
}

TEST_F(Layers, ABlendMaskOfABlackTexelLeavesTheSlot) {
  layer.modulate = LX_MOD_COLOUR;
  layer.blend_mask[0] = LX_LAYER_RGB;
  texel[0] = texel[1] = texel[2] = 0;
  run();
  EXPECT_EQ(diffuse[0], 0.5f);
  // By the alpha channel: a full alpha replaces.
  layer.blend_mask[0] = LX_LAYER_ALPHACHAN;
  texel[3] = 255;
  run();
  EXPECT_NEAR(diffuse[0], 0.0f, 1e-6f);
}

TEST_F(Layers, FaceOpacityMixes) {
  layer.modulate = LX_MOD_FACE_OPACITY;
  layer.source[4 + LX_LS_FACE_OPACITY] = LX_LAYER_RGB;
  layer.multiplier[LX_LS_FACE_OPACITY] = 1.0f;
  layer.bias[LX_LS_FACE_OPACITY] = 0.0f;
  const float luminance = (0.3f * 51 + 0.59f * 102 + 0.11f * 204) / 255.0f;
  layer.mix[LX_LM_FACE_OPACITY] = 0.0f;
  run();
  EXPECT_NEAR(sample.face_opacity, luminance, 1e-5f) << "mix 0 replaces";
  sample.face_opacity = 0.8f;
  layer.mix[LX_LM_FACE_OPACITY] = 1.0f;
  run();
  EXPECT_NEAR(sample.face_opacity, 0.8f * luminance, 1e-5f) << "mix 1 multiplies";
  texel[0] = texel[1] = texel[2] = 0;
  run();
  EXPECT_EQ(sample.face_opacity, 0.0f) << "below 1e-4: nothing";
}

TEST_F(Layers, ACentreOnTheEdgeOfANonWrappingMapIsOutside) {
  layer.modulate = LX_MOD_COLOUR;
  texture.image_info.wrap_u = 0;
  footprint.centre_u = 1.0f;
  run();
  EXPECT_EQ(diffuse[0], 0.5f);
  footprint.centre_u = 0.0f;
  run();
  EXPECT_NEAR(diffuse[0], 0.2f, 1e-6f);
  // No number at all: outside even where the map wraps.
  texture.image_info.wrap_u = 1;
  diffuse[0] = 0.5f;
  footprint.centre_u = std::numeric_limits<float>::quiet_NaN();
  run();
  EXPECT_EQ(diffuse[0], 0.5f);
}

TEST_F(Layers, BumpTiltsTheNormalDownTheSlope) {
  // Heights rise with u: the normal leans toward -u.
  node = image(4, 1, [](int column, int, int) { return column * 16; });
  texture = texture_for(node);
  layer.modulate = LX_MOD_BUMP;
  float normal[4] = {0, 0, 1, 0}, ut[4] = {1, 0, 0, 0}, vt[4] = {0, 1, 0, 0};
  sample.normal = normal, sample.utangent = ut, sample.vtangent = vt;
  footprint.size = 0.125f;
  ProcessTexture(&surface, &sample, &footprint, nullptr, nullptr, 0);
  EXPECT_LT(normal[0], -0.01f);
  EXPECT_NEAR(normal[1], 0.0f, 1e-5f);
  EXPECT_NEAR(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1.0f, 1e-5f);
}

// Heights of stripes eight texels wide across u (0, 255, 0, ...) of a
// 64 x 64 map, sampled at a stripe's edge: the MIP pyramid read over a
// small footprint sees the step, and so does the elliptical filter given
// derivatives of a texel a pixel; given four stripes a pixel it averages
// them into a nearly flat height, and the normal barely tilts.
TEST_F(Layers, BumpHeightsComeFromTheEllipticalFilterWhereItIsInUse) {
  curr_scene->render_level = LX_RENDER_ZBUFFER;
  node = image(6, 1, [](int column, int, int) { return column / 8 % 2 ? 255 : 0; });
  texture = texture_for(node);
  texture.image_info.filter = LX_FILTER_EWA;
  layer.modulate = LX_MOD_BUMP;
  footprint.centre_u = 0.5f, footprint.centre_v = 0.5f;
  footprint.size = 1.0f / 64.0f;
  const auto tilt = [&](Texture_Params* derivatives) {
    float normal[4] = {0, 0, 1, 0}, ut[4] = {1, 0, 0, 0}, vt[4] = {0, 1, 0, 0};
    sample.normal = normal, sample.utangent = ut, sample.vtangent = vt;
    ProcessTexture(&surface, &sample, &footprint, derivatives, nullptr, 0);
    return normal[0];
  };
  const float mip = tilt(nullptr);
  Texture_Params narrow{1.0f / 64, 0, 0, 0, 1.0f / 64, 0}, wide{0.5f, 0, 0, 0, 0.5f, 0};
  // Heights fall from 255 to 0 at the edge: the normal leans toward +u.
  EXPECT_GT(mip, 0.5f);
  EXPECT_GT(tilt(&narrow), 0.5f);
  EXPECT_LT(std::fabs(tilt(&wide)), 0.1f);
  // The Z-scanline renderer without traced effects keeps to the pyramid.
  curr_scene->render_level = LX_RENDER_ZSCANLINE;
  EXPECT_EQ(tilt(&wide), mip);
}

// The elliptical filter applies the layer's offset and scale itself: it
// gets the footprint's coordinates as they are, and reads what the
// pyramid reads after the mapping.
TEST_F(Layers, TheEllipticalFilterMapsTheCoordinatesOnce) {
  curr_scene->render_level = LX_RENDER_ZBUFFER;
  node = image(4, 1, [](int column, int, int) { return column * 16; });
  texture = texture_for(node);
  layer.modulate = LX_MOD_COLOUR;
  layer.u_scale = 2.0f, layer.u_offset = 0.1f;  // scale 0.5 given
  footprint.centre_u = 0.5f, footprint.centre_v = 0.5f;
  footprint.size = 1.0f / 64.0f;
  ProcessTexture(&surface, &sample, &footprint, nullptr, nullptr, 0);
  const float pyramid = diffuse[0];
  texture.image_info.filter = LX_FILTER_EWA;
  Texture_Params small{0.001f, 0, 0, 0, 0.001f, 0};
  ProcessTexture(&surface, &sample, &footprint, &small, nullptr, 0);
  // u' = (0.5 - 0.1) x 2 = 0.8: the pyramid's texel centres lie half a
  // texel right of the filter's.
  EXPECT_NEAR(pyramid, (0.8f * 16 - 0.5f) * 16 / 255.0f, 1e-3f);
  EXPECT_NEAR(diffuse[0], 0.8f * 16 * 16 / 255.0f, 0.005f);
}

// A surface with a bump layer asks the pipeline for tangents, unless the
// layer cannot tilt anything or bump mapping is off.
TEST_F(Layers, BumpLayersAskForTangents) {
  curr_scene->render_level = LX_RENDER_ZBUFFER;
  layer.modulate = LX_MOD_BUMP;
  Lv_Render.txtr_coords_needed = 1;
  Lv_Render.attributes_needed = 1;
  struct Case {
    const char* what;
    void (*change)(LdSurfTxtr&, LdTexture&);
    std::int16_t want;
  };
  const Case cases[] = {
      {"a bump layer", [](LdSurfTxtr&, LdTexture&) {}, 1},
      {"no bump bit", [](LdSurfTxtr& l, LdTexture&) { l.modulate = LX_MOD_COLOUR; }, 0},
      {"no bump amount", [](LdSurfTxtr& l, LdTexture&) { l.multiplier[LX_LS_BUMPU] = l.multiplier[LX_LS_BUMPV] = 0; },
       0},
      {"one bump amount", [](LdSurfTxtr& l, LdTexture&) { l.multiplier[LX_LS_BUMPU] = 0; }, 1},
      {"layer disabled", [](LdSurfTxtr& l, LdTexture&) { l.enabled = 0; }, 0},
      {"texture disabled", [](LdSurfTxtr&, LdTexture& t) { t.enabled = 0; }, 0},
  };
  for (const Case& c : cases) {
    init_surftxtr_to_default(&layer);
    layer.enabled = 1, layer.texture = &texture, layer.modulate = LX_MOD_BUMP;
    texture.enabled = 1;
    c.change(layer, texture);
    setup_surface_variables(&surface);
    EXPECT_EQ(Lv_Render.tangents_needed, c.want) << c.what;
  }
  texture.enabled = 1;
  init_surftxtr_to_default(&layer);
  layer.enabled = 1, layer.texture = &texture, layer.modulate = LX_MOD_BUMP;
  curr_scene->bump_mapping = 0;
  setup_surface_variables(&surface);
  EXPECT_EQ(Lv_Render.tangents_needed, 0) << "bump mapping off";
  curr_scene->bump_mapping = 1;
  curr_scene->render_level = LX_RENDER_CUSTOM;
  udr_cbi.wants_tangents = 0;
  setup_surface_variables(&surface);
  EXPECT_EQ(Lv_Render.tangents_needed, 0) << "a custom renderer that wants none";
  setup_surface_variables(nullptr);
}

}  // namespace texturing_test
