// The render model's polygon post-processors as direct delivery hands their
// output to a callback: polywire quadrilaterals and inset polygons, the
// faces of an extrusion in their order, fake shadows on axis planes, and
// the cases that give nothing.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render_test_support.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_blocks.h"

namespace {

using render_test::delivered;

class PostProcessors : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    delivered().clear();
    surface_ = lookup_surface("default");
    init_rendermodel_params(surface_);
    model_ = surface_->render_model;
  }
  void TearDown() override {
    curr_scene->curr_surface = nullptr;
    RenderTest::TearDown();
  }
  // Delivers the object's first primitive with the surface current.
  void deliver(const char* object) {
    curr_scene->curr_surface = surface_;
    ASSERT_EQ(Do_SendPolygonData(render_test::first_primitive(object), render_test::record_polygon, nullptr, nullptr,
                                 nullptr, 0, 0, 0),
              0)
        << render_test::problems();
  }
  Surface_Type* surface_ = nullptr;
  LX_RenderModel_Params* model_ = nullptr;
};

const std::vector<LdVector> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST_F(PostProcessors, PolywireModesGiveEdgesInsetOrThePolygonItself) {
  render_test::polygon_object("sq", kSquare);
  struct Case {
    std::int16_t mode;
    float min_area;
    int polygons;
    int last_vertices;
  } cases[] = {
      {LX_CODE_OUTLINE, 0.0f, 4, 4},   // four edge quadrilaterals
      {LX_CODE_BOTH, 0.0f, 5, 4},      // and the inset square after them
      {LX_CODE_INTERIOR, 0.0f, 1, 4},  // the inset square alone
      {LX_CODE_OUTLINE, 2.0f, 1, 4},   // the border would cover more than the square: the square
      {LX_CODE_INTERIOR, 2.0f, 0, 0},  // inset alone and too small: nothing
  };
  for (const Case& c : cases) {
    delivered().clear();
    model_->outline_fill = 1;
    model_->outline_width = 0.1f;
    model_->mode = c.mode;
    model_->delta_area = c.min_area;
    deliver("sq");
    ASSERT_EQ(static_cast<int>(delivered().size()), c.polygons) << c.mode << " " << c.min_area;
    if (c.polygons) EXPECT_EQ(delivered().back().vertices, c.last_vertices);
  }
  // The first edge of the outline runs from vertex 0 to vertex 1 and back
  // along the inset, 0.1 inside (the bisector at a right angle, lw / sin 45°).
  delivered().clear();
  model_->mode = LX_CODE_BOTH;
  model_->delta_area = 0.0f;
  deliver("sq");
  ASSERT_EQ(delivered().size(), 5u);
  const auto& edge = delivered()[0].points;
  EXPECT_FLOAT_EQ(edge[0].x, 0.0f);
  EXPECT_FLOAT_EQ(edge[1].x, 1.0f);
  EXPECT_NEAR(edge[2].x, 0.9f, 1e-5f);
  EXPECT_NEAR(edge[2].y, 0.1f, 1e-5f);
  EXPECT_NEAR(edge[3].x, 0.1f, 1e-5f);
  const auto& inset = delivered()[4].points;
  EXPECT_NEAR(inset[0].x, 0.1f, 1e-5f);
  EXPECT_NEAR(inset[0].y, 0.1f, 1e-5f);
  EXPECT_NEAR(inset[2].x, 0.9f, 1e-5f);
}

TEST_F(PostProcessors, FoldedBackCornerKeepsItsVertex) {
  // Vertex 2 turns straight back onto the edge it came along.
  render_test::polygon_object("spike", {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  model_->outline_fill = 1;
  model_->outline_width = 0.1f;
  model_->mode = LX_CODE_INTERIOR;
  deliver("spike");
  ASSERT_EQ(delivered().size(), 1u);
  for (const LdHVector& p : delivered()[0].points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_FLOAT_EQ(delivered()[0].points[1].x, 2.0f);
  EXPECT_FLOAT_EQ(delivered()[0].points[1].y, 0.0f);
}

TEST_F(PostProcessors, ExtrudedTriangleGivesBackSidesThenFront) {
  render_test::polygon_object("tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  model_->extrude = 1;
  model_->extrude_depth = 2.0f;
  model_->front_face_enabled = model_->side_face_enabled = model_->back_face_enabled = 1;
  model_->back_colour = {0, 0, 1, 1};
  model_->side_colour = {0, 1, 0, 1};
  deliver("tri");
  ASSERT_EQ(delivered().size(), 5u);
  // Back: the triangle moved 2 away from its front (+z), vertices reversed.
  const auto& back = delivered()[0];
  ASSERT_EQ(back.vertices, 3);
  EXPECT_FLOAT_EQ(back.points[0].x, 0.0f);
  EXPECT_FLOAT_EQ(back.points[0].y, 1.0f);
  for (const LdHVector& p : back.points) EXPECT_FLOAT_EQ(p.z, -2.0f);
  ASSERT_EQ(back.colours, 1);
  EXPECT_FLOAT_EQ(back.colour_values[0].z, 1.0f);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(delivered()[i].vertices, 4) << i;
    ASSERT_EQ(delivered()[i].colours, 1);
    EXPECT_FLOAT_EQ(delivered()[i].colour_values[0].y, 1.0f);
  }
  EXPECT_EQ(delivered()[4].vertices, 3);
  EXPECT_FLOAT_EQ(delivered()[4].points[1].x, 1.0f);
  EXPECT_FLOAT_EQ(delivered()[4].points[1].z, 0.0f);
}

TEST_F(PostProcessors, ExtrudingALineIsRecoverableAndDropsIt) {
  render_test::polygon_object("line", {{0, 0, 0}, {1, 0, 0}});
  model_->extrude = 1;
  model_->front_face_enabled = 1;
  deliver("line");
  EXPECT_TRUE(delivered().empty());
  EXPECT_EQ(render_test::count("ERR_EXTRUSION_LINES"), 1);
}

TEST_F(PostProcessors, FakeShadowsFallOnTheAxisPlanesThatTheLightReaches) {
  render_test::polygon_object("roof", {{0, 2, 0}, {1, 2, 0}, {1, 2, 1}, {0, 2, 1}});
  ASSERT_EQ(Lx_Light("sun", Lt_CMDEND), 0) << render_test::problems();
  LX_Light_Struct* sun = LX_Light_Of(lookup_name(&curr_scene->lights, "sun"));
  sun->type = Lt_DIRECTION;
  model_->fake_shadow = 1;
  model_->shadow_plane_mask[1] = 1.0f;  // the y = 0 plane only
  model_->colour_scale = 1.0f;
  curr_scene->shadows = 0;
  struct Case {
    LdHVector from, at;
    std::int16_t mode;
    std::size_t polygons;
  } cases[] = {
      {{0, 10, 0, 1}, {0, 0, 0, 1}, LX_RENDER_ZSCANLINE, 2},  // straight down: the shadow, then the roof
      {{10, 0, 0, 1}, {0, 0, 0, 1}, LX_RENDER_ZSCANLINE, 1},  // level light: no shadow on y = 0
      {{0, 10, 0, 1}, {0, 0, 0, 1}, LX_RENDER_SHADOWMAP, 1},  // shadow maps have none
  };
  for (const Case& c : cases) {
    delivered().clear();
    sun->location = c.from;
    sun->shine_at = c.at;
    curr_scene->render_level = c.mode;
    deliver("roof");
    ASSERT_EQ(delivered().size(), c.polygons);
    if (c.polygons == 2) {
      for (const LdHVector& p : delivered()[0].points) EXPECT_FLOAT_EQ(p.y, 0.0f);
      EXPECT_FLOAT_EQ(delivered()[0].points[2].x, 1.0f);
      EXPECT_FLOAT_EQ(delivered()[0].points[2].z, 1.0f);
      EXPECT_FLOAT_EQ(delivered()[1].points[0].y, 2.0f);
    }
  }
  EXPECT_EQ(Lv_Render.world_space_data, 0);
}

}  // namespace
