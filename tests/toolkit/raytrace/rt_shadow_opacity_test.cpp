// Shadow rays through textured surfaces: a hit on a square whose texture
// layer sets the face opacity lets through what the layer leaves; every
// other hit blocks.
#include <gtest/gtest.h>

#include "tests/toolkit/raytrace/rt_test_support.h"
#include "toolkit/raytrace/rt_shade.h"
#include "toolkit/render/shade.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mipmaps.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/textures.h"

namespace {

// Checks how much a shadow ray keeps after meeting a textured square: a fraction where the layer
// drives face opacity, nothing otherwise. SetUp hangs an in-memory image, a texture and a layer on
// the default surface, then places the square and builds the trace data. The tests call through(),
// which traces a ray and hands its hit to the shadow code. The surface, the scene's shading and
// Lv_Render outlive a single check, so whatever is changed there has to be put back.
class ShadowOpacity : public rt_test::RayTest {
 protected:
  void SetUp() override {
    rt_test::RayTest::SetUp();
    // A 4 x 4 grey image of 51 (luminance 0.2) in memory.
    init_image_node_to_default(&node);
    node.channels = 3;
    node.side = node.width = node.height = 4;
    node.u_scale = node.v_scale = 1;
    // Level 2 holds the 4 x 4 texels (2^2 = 4); as both top and lowest level it is the one filled
    // below.
    node.top_level = node.lowest_level = 2;
    node.block_level = 1;
    ASSERT_EQ(Allocate_MainLevelMipmapImageMemory(&node, 2, 3), 0);
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 16; ++i) node.level[2][c][i] = 51;
    node.loaded = 1;
    init_texture_2d(&texture);
    texture.image_info.image = &node;
    texture.enabled = 1;
    texture.image_info.usable = 1;
    texture.image_info.mipmap_blur = 0.0f;
    init_surftxtr_to_default(&layer);
    layer.enabled = 1;
    layer.texture = &texture;
    layer.modulate = LX_MOD_FACE_OPACITY;
    layer.source[4 + LX_LS_FACE_OPACITY] = LX_LAYER_RGB;
    // Multiplier 1 and bias 0 leave the texel's value as it is: 0.2 * 1 + 0 = 0.2.
    layer.multiplier[LX_LS_FACE_OPACITY] = 1.0f;
    layer.bias[LX_LS_FACE_OPACITY] = 0.0f;
    layer.mix[LX_LM_FACE_OPACITY] = 0.0f;

    // A square at z = 5 with texture coordinates at its corners.
    const std::vector<rt_test::Tri> tris = {{{{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}}}, {{{-1, -1, 5}, {1, 1, 5}, {-1, 1, 5}}}};
    LX_IndexedPolygons_Struct* m = render_test::mesh_object("sq", 2, 6, 6, 0, 0, 6);
    // k / 3 picks the triangle and k % 3 its corner: k = 4 is (1, 1, 5) with texture coordinates
    // (1, 1). The stored indices count from 1.
    for (int k = 0; k < 6; ++k) {
      const LdVector& p = tris[k / 3][k % 3];
      m->vertices.values[k] = p;
      m->vertices.indices[k] = k + 1;
      m->textures.values[k] = {(p.x + 1) / 2, (p.y + 1) / 2, 1};
      m->textures.indices[k] = k + 1;
    }
    m->vertices_per_polygon[0] = m->vertices_per_polygon[1] = 3;
    update_indexedpolygon_poly_flags(m);
    float lo[3] = {-1, -1, 5}, hi[3] = {1, 1, 5};
    set_prim_bb(render_test::first_primitive("sq"), lo[0], lo[1], lo[2], 1, hi[0], hi[1], hi[2], 1);
    set_object_bb("sq", lo, hi);
    surface = LX_Default_Surface();
    ASSERT_NE(surface, nullptr);
    // Copied before the edits, because the default surface is changed in place and would otherwise
    // keep pointing at this fixture's layer.
    saved = *surface;
    surface->layers = &layer;
    surface->flags |= LX_SURF_HAS_IMAGE_TEXTURE;
    curr_scene->shading = 376;
    Lv_Render.txtr_coords_needed = 1;
    rt_test::place("sq1", "sq", rt_test::identity());
    rt_test::build();
  }
  void TearDown() override {
    Lv_Render.txtr_coords_needed = 0;
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so surface may still be null
    // here.
    if (surface) *surface = saved;
    rt_test::RayTest::TearDown();
    LX_Free_Image_Planes(&node);
  }
  // The contribution a shadow ray keeps after the square, hit at (x, y).
  float through(float x, float y) {
    LX_Ray ray{};
    LX_RT_Init_Ray_Info(&ray, nullptr, &Air_Medium);
    ray.origin[0] = x, ray.origin[1] = y, ray.origin[2] = 0;
    ray.direction[2] = 1;
    LX_RT_Hit_Record hit{};
    hit.distance = LX_RT_FAR;
    // -1 tells a missed square from a fully blocked ray, which returns 0.
    if (!LX_RT_Trace_Ray(&ray, &hit) || !hit.record) return -1;
    LX_Ray shadow = ray;
    // Starting at 1 makes the remaining contribution the fraction let through.
    shadow.contribution = 1;
    LX_RT_Compute_Shadow_Blockage(&shadow, &hit);
    EXPECT_NEAR(shadow.segment_length, 5.0f, 1e-4f);
    return shadow.contribution;
  }
  LX_Image_Node node{};
  LdTexture texture{};
  LdSurfTxtr layer{};
  Surface_Type* surface = nullptr;
  Surface_Type saved{};
};

TEST_F(ShadowOpacity, ATexturedHitLetsThroughWhatTheLayerLeaves) {
  // The layer replaces the face opacity by the texel's luminance, 0.2.
  EXPECT_NEAR(through(0.3f, -0.4f), 0.8f, 1e-3f);
  // This point lies above the diagonal y = x and the first one below it, so both triangles are
  // hit; each keeps 1 - 0.2 = 0.8.
  EXPECT_NEAR(through(-0.5f, 0.5f), 0.8f, 1e-3f);
}

TEST_F(ShadowOpacity, EveryOtherHitBlocks) {
  struct Case {
    const char* name;
    void (*change)(Surface_Type*);
  };
  const Case cases[] = {
      {"no texture layers", [](Surface_Type* s) { s->flags &= ~LX_SURF_HAS_IMAGE_TEXTURE; }},
      {"flat shading", [](Surface_Type*) { curr_scene->shading = 374; }},
      {"shadow catcher", [](Surface_Type* s) { s->flags |= LX_SURF_SHADOW_CATCHER; }},
      // The frame's switch, kept as a frame keeps it when its pipeline opens.
      {"no texture coordinates wanted",
       [](Surface_Type*) {
         Lv_Render.txtr_coords_needed = 0;
         LX_RT_Keep_Frame_Switches();
       }},
  };
  for (const Case& c : cases) {
    const Surface_Type before = *surface;
    c.change(surface);
    // A non-fatal check, so the restoring below runs even when a case fails.
    EXPECT_EQ(through(0.3f, -0.4f), 0.0f) << c.name;
    *surface = before;
    curr_scene->shading = 376;
    Lv_Render.txtr_coords_needed = 1;
    // Kept again after the reset, or the switch cleared by the last case would stay in force.
    LX_RT_Keep_Frame_Switches();
  }
}

}  // namespace
