// Texture projection: the planar, box, spherical and cylindrical models,
// the box face choice, the edge-on spread, the seam repair and the checks
// of the projection axes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "surfaces_test_support.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/surfaces/texture_projection.h"

namespace {

class TextureProjection : public surf_test::SceneTest {};

// Projects the points as one polygon and returns their (u, v, w).
std::vector<LdVector> project(const std::vector<LdVector>& points, const LdTxtrParam* record) {
  std::vector<LdHVector> vertices;
  for (const LdVector& p : points) vertices.push_back({p.x, p.y, p.z, 1.0f});
  std::vector<LdVector> textures(points.size(), LdVector{-7, -7, -7});
  LX_Poly_Pipeline_Info polygon{};
  polygon.num_vertices = static_cast<std::int16_t>(points.size());
  polygon.vertices = vertices.data();
  polygon.textures = textures.data();
  project_texture_coords(&polygon, static_cast<int>(points.size()), record, nullptr, nullptr, nullptr, false);
  return textures;
}

LdTxtrParam model(std::int16_t kind) {
  LdTxtrParam r;
  init_txtr_param_defaults(&r);
  r.enabled = 1;
  r.model = kind;
  r.space = LX_TXTRPROJ_PRIMITIVE;
  EXPECT_EQ(compute_txtrproj_params(&r), 0);
  return r;
}

// A point whose cylindrical u about the y axis is u, at height y.
LdVector at_u(double u, float y) {
  const double a = 2 * M_PI * u;
  return {static_cast<float>(std::cos(a)), y, static_cast<float>(-std::sin(a))};
}

TEST_F(TextureProjection, WithoutARecordUIsXAndVIsY) {
  const auto t = project({{1, 2, 3}, {4, 0, 1}, {2, 5, 0}}, nullptr);
  const float expect[3][2] = {{1, 2}, {4, 0}, {2, 5}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(t[i].x, expect[i][0]);
    EXPECT_FLOAT_EQ(t[i].y, expect[i][1]);
    EXPECT_FLOAT_EQ(t[i].z, 1.0f);
  }
}

TEST_F(TextureProjection, SphericalPolesEquatorAndOrigin) {
  const LdTxtrParam r = model(LX_TXTRPROJ_SPHERICAL);
  struct Case {
    LdVector p;
    float u, v;
  } cases[] = {{{0, 1, 0}, 0.0f, 1.0f},    // the positive V axis: the pole
               {{0, -3, 0}, 0.0f, 0.0f},   // the other pole
               {{-1, 0, 0}, 0.5f, 0.5f},   // the negative U axis
               {{0, 0, -1}, 0.25f, 0.5f},  // a quarter turn towards -W
               {{0, 0, 0}, 0.0f, 0.5f}};   // the origin itself
  for (const Case& c : cases) {
    const auto t = project({c.p}, &r);
    EXPECT_NEAR(t[0].x, c.u, 1e-6) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_NEAR(t[0].y, c.v, 1e-6);
  }
}

TEST_F(TextureProjection, CylindricalSeamIsRepairedAcrossOne) {
  const LdTxtrParam r = model(LX_TXTRPROJ_CYLINDRICAL);
  auto t = project({at_u(0.9, 0), at_u(0.95, 0.5f), at_u(0.05, 1)}, &r);
  EXPECT_NEAR(t[0].x, 0.9, 1e-5);
  EXPECT_NEAR(t[1].x, 0.95, 1e-5);
  EXPECT_NEAR(t[2].x, 1.05, 1e-5);
  EXPECT_NEAR(t[1].y, 0.5, 1e-6);
  // The seam met in the other order: the low values move up too.
  t = project({at_u(0.05, 0), at_u(0.9, 0), at_u(0.95, 0)}, &r);
  EXPECT_NEAR(t[0].x, 1.05, 1e-5);
  EXPECT_NEAR(t[1].x, 0.9, 1e-5);
  EXPECT_NEAR(t[2].x, 0.95, 1e-5);
  // No seam: nothing changes.
  t = project({at_u(0.1, 0), at_u(0.2, 0), at_u(0.3, 0)}, &r);
  EXPECT_NEAR(t[2].x, 0.3, 1e-5);
}

TEST_F(TextureProjection, BoxFaceFacingMinusWMirrorsU) {
  const LdTxtrParam r = model(LX_TXTRPROJ_BOX);
  // Clockwise seen from +z: its normal is -W.
  const auto t = project({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, &r);
  const float u[] = {1, 1, 0, 0}, v[] = {0, 1, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(t[i].x, u[i], 1e-6) << i;
    EXPECT_NEAR(t[i].y, v[i], 1e-6) << i;
  }
  // Facing +W: u = x, v = y.
  const auto front = project({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, &r);
  EXPECT_NEAR(front[1].x, 1, 1e-6);
  EXPECT_NEAR(front[3].y, 1, 1e-6);
}

TEST_F(TextureProjection, BoxFaceAtEqualAnglesToUAndVIsUDominant) {
  const LdTxtrParam r = model(LX_TXTRPROJ_BOX);
  // The plane x + y = 1 faces (1, 1, 0): u runs along -W from (1, 0, 1).
  const auto t = project({{1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 1}}, &r);
  const float u[] = {1, 1, 0, 0}, v[] = {0, 1, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(t[i].x, u[i], 1e-6) << i;
    EXPECT_NEAR(t[i].y, v[i], 1e-6) << i;
  }
}

TEST_F(TextureProjection, PlanarPolygonEdgeOnStillGetsASpreadOfU) {
  const LdTxtrParam r = model(LX_TXTRPROJ_ORTHOGRAPHIC);
  const auto t = project({{2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 0, 1}}, &r);
  const float u[] = {0, 0, 1, 0}, v[] = {0, 1, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(t[i].x, u[i]) << i;
    EXPECT_FLOAT_EQ(t[i].y, v[i]) << i;
  }
}

TEST_F(TextureProjection, DegenerateAxesAreReported) {
  LdTxtrParam r;
  init_txtr_param_defaults(&r);
  r.u_point = r.origin;
  EXPECT_EQ(compute_txtrproj_params(&r), 1);
  EXPECT_EQ(surf_test::keys(), "ERR_BAD_TXTRPARAM_AXES");
  surf_test::reports().clear();
  init_txtr_param_defaults(&r);
  r.v_point = {2, 0, 0};
  EXPECT_EQ(compute_txtrproj_params(&r), 1);
  EXPECT_EQ(surf_test::keys(), "ERR_BAD_TXTRP_AXES2");
  // A planar projection does not need the two axes apart.
  surf_test::reports().clear();
  r.model = LX_TXTRPROJ_ORTHOGRAPHIC;
  EXPECT_EQ(compute_txtrproj_params(&r), 0);
  EXPECT_EQ(surf_test::keys(), "");
}

TEST_F(TextureProjection, ProjectionBlocksAreMadeOnceCopiedAndFreed) {
  LdTxtrParam* block = nullptr;
  init_txtr_params(&block);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[2].model, LX_TXTRPROJ_SPHERICAL);
  LdTxtrParam* same = block;
  init_txtr_params(&block);
  EXPECT_EQ(block, same);
  block[0].enabled = 1;
  block[1].u_length = 5;
  LdTxtrParam* other = nullptr;
  init_txtr_params(&other);
  LX_Copy_Txtr_Params(other, block);
  EXPECT_EQ(other[0].enabled, 1);
  EXPECT_EQ(other[1].u_length, 5);
  LX_Free_Txtr_Params(&block);
  LX_Free_Txtr_Params(&other);
  EXPECT_EQ(block, nullptr);
}

}  // namespace
