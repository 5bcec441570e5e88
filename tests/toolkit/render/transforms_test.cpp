// Render-space transforms: points and normals between primitive, world,
// eye, NDC and screen space, the projection set-up, and the mapping
// inquiry of the API checked against the step-by-step transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render_test_support.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/images_services.h"

namespace {

using render_test::RenderTest;

LdMatrix translation(float x, float y, float z) {
  LdMatrix m;
  make_identity(&m);
  m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
  return m;
}

LdHVector apply(const LdMatrix& m, LdHVector p) {
  transform_tuples(&p, 1, &m);
  return p;
}

// A row-vector point through a projective matrix, divided by its fourth
// component as the third column makes it (see eye_to_ndc).
void expect_point(const LdHVector& p, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

TEST(Transforms, TupleTransformsTreatWAsSpecified) {
  const LdMatrix t = translation(1, 2, 3);
  LdHVector direction{1, 0, 0, 0};
  xform_tuple(&direction, &direction, &t);
  expect_point(direction, 1, 0, 0);
  EXPECT_EQ(direction.w, 1.0f);

  LdHVector twice{1, 1, 1, 2};
  EXPECT_EQ(transform_tuples(&twice, 1, &t), 1);
  expect_point(twice, 3, 5, 7);
  EXPECT_EQ(twice.w, 2.0f);
  EXPECT_EQ(transform_tuples(&twice, 0, &t), 0);
  EXPECT_EQ(transform_tuples(&twice, -4, &t), 0);
}

TEST(Transforms, OptimisedTransformUsesOnlyTheMatrixPartsItsClassNames) {
  LdMatrix m = translation(1, 2, 3);
  m.m[0][0] = 2, m.m[1][1] = 3, m.m[2][2] = 4, m.m[0][1] = 9;  // the 9 only counts for classes 4 and 5
  const LdHVector p{1, 1, 1, 1};
  struct Case {
    std::int16_t kind;
    float x, y, z;
  } cases[] = {{0, 1, 1, 1}, {1, 2, 3, 4}, {2, 2, 3, 4}, {3, 3, 5, 7}, {4, 2, 12, 4}, {5, 3, 14, 7}};
  for (const Case& c : cases) {
    LdHVector out{};
    opt_xform_tuple(&p, &out, &m, c.kind);
    expect_point(out, c.x, c.y, c.z);
    EXPECT_EQ(out.w, 1.0f) << c.kind;
  }
}

TEST(Transforms, NormalsMoveByTheInverseTranspose) {
  LdMatrix scale;
  make_identity(&scale);
  scale.m[0][0] = 2;
  LdMatrix inverse;
  ASSERT_EQ(InvertMatrix(&scale, &inverse), 0);
  float n[4] = {1, 1, 0, 7};
  norm_xform_tuple(n, n, &inverse);
  EXPECT_FLOAT_EQ(n[0], 0.5f);
  EXPECT_FLOAT_EQ(n[1], 1.0f);
  EXPECT_FLOAT_EQ(n[2], 0.0f);
  EXPECT_EQ(n[3], 7.0f);  // w is not written
}

class Projection : public RenderTest {
 protected:
  Camera_Type* camera() { return LX_Active_Camera(); }
};

TEST_F(Projection, DepthRunsFromHitherToYonAndTheAxisSitsInTheMiddle) {
  Camera_Type* c = camera();
  ASSERT_NE(c, nullptr);
  c->hither = 0.1f;
  c->yon = 100000.0f;
  setup_scaling(c);
  const LdHVector eye[] = {{0, 0, 0.1f, 1}, {0, 0, 100000.0f, 1}, {0, 0, 200000.0f, 1}, {0, 0, 50, 1}};
  LdHVector ndc[4] = {};
  ToNdcSpace(eye, ndc, 4, 1);
  EXPECT_NEAR(ndc[0].z, 0.0f, 1e-5);
  EXPECT_NEAR(ndc[1].z, 1.0f, 1e-5);
  EXPECT_EQ(ndc[2].z, 1.0f);
  // Without a viewport the eye axis is the centre of NDC.
  EXPECT_FLOAT_EQ(ndc[3].x, 0.5f);
  EXPECT_FLOAT_EQ(ndc[3].y, 0.5f);
  // A point on the window's right edge at the window distance.
  const LdHVector edge{c->window_width / 2, 0, c->window_distance, 1};
  ToNdcSpace(&edge, ndc, 1, 0);
  EXPECT_NEAR(ndc[0].x, 1.0f, 1e-6);
}

TEST_F(Projection, OrthographicDepthIsLinearAndViewportMovesTheCentre) {
  Camera_Type* c = camera();
  c->projection = LX_PROJ_ORTHOGRAPHIC;
  c->hither = 1;
  c->yon = 11;
  LX_Viewport_Struct viewport{0.0f, 0.5f, 0.5f, 1.0f};  // y-min, x-min, y-max, x-max
  c->viewport = &viewport;
  setup_scaling(c);
  const LdHVector eye{0, 0, 6, 1};
  LdHVector ndc{};
  ToNdcSpace(&eye, &ndc, 1, 1);
  EXPECT_FLOAT_EQ(ndc.x, 0.75f);
  EXPECT_FLOAT_EQ(ndc.y, 0.25f);
  EXPECT_FLOAT_EQ(ndc.z, 0.5f);
  c->viewport = nullptr;
}

TEST_F(Projection, PointOnTheEyePlaneIsFatal) {
  setup_scaling(camera());
  const LdHVector eye{1, 1, 0.0001f, 1};
  LdHVector ndc{};
  EXPECT_THROW(ToNdcSpace(&eye, &ndc, 1, 1), LX_Abort);
  EXPECT_EQ(render_test::count("FATAL_PERS_BLOWUP"), 1);
}

TEST_F(Projection, ScreenSpaceTruncatesToThePixelGrid) {
  LX_Make_Rodi("test");
  Lv_Rodi->render_width = 101;
  Lv_Rodi->render_height = 51;
  std::int16_t px = 0, py = 0;
  ToScreenSpace(0.5f, 0.999f, 0, 0, &px, &py);
  EXPECT_EQ(px, 50);
  EXPECT_EQ(py, 49);
}

// A chain: primitive -> world (instance matrix) -> eye -> NDC -> screen,
// step by step and through the mapping inquiry.
TEST_F(Projection, MappingInquiryAgreesWithTheTransformsStepByStep) {
  render_test::polygon_object("tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  Comm_Type* inst = render_test::instance_of("tri#1", "tri");
  ASSERT_NE(inst, nullptr);
  *inst->matrix = translation(0, 0, -5);
  Camera_Type* c = camera();
  c->look_from = {0, 0, 10, 1};
  c->look_at = {0, 0, 0, 1};
  c->up = {0, 1, 0, 0};

  LdMatrix p2w, p2c, p2n, w2c, c2n, n2c, c2p;
  Lx_Inquire_Mapping("default", &p2w, Lt_FROM, Lt_PRIMITIVE, "tri#1", Lt_TO, Lt_WORLD, Lt_CMDEND);
  Lx_Inquire_Mapping("default", &p2c, Lt_FROM, Lt_PRIMITIVE, "tri#1", Lt_TO, Lt_CAMERA, Lt_CMDEND);
  Lx_Inquire_Mapping("default", &p2n, Lt_FROM, Lt_PRIMITIVE, "tri#1", Lt_TO, Lt_NDC, Lt_CMDEND);
  Lx_Inquire_Mapping("default", &w2c, Lt_FROM, Lt_WORLD, Lt_TO, Lt_CAMERA, Lt_CMDEND);
  Lx_Inquire_Mapping("default", &c2n, Lt_FROM, Lt_CAMERA, Lt_TO, Lt_NDC, Lt_CMDEND);
  Lx_Inquire_Mapping("default", &n2c, Lt_FROM, Lt_NDC, Lt_TO, Lt_CAMERA, Lt_CMDEND);
  Lx_Inquire_Mapping("default", &c2p, Lt_FROM, Lt_CAMERA, Lt_TO, Lt_PRIMITIVE, "tri#1", Lt_CMDEND);
  EXPECT_EQ(render_test::problems(), "");

  const LdHVector corner{1, 0, 0, 1};
  const LdHVector world = apply(p2w, corner);
  expect_point(world, 1, 0, -5);
  // The camera at z = 10 looks down -z: x stays right, depth is 15.
  const LdHVector eye = apply(w2c, world);
  expect_point(eye, 1, 0, 15);
  expect_point(apply(p2c, corner), 1, 0, 15);
  expect_point(apply(c2p, eye), 1, 0, 0, 1e-4f);

  // Per-polygon transforms of the pipeline give the same eye point.
  LdMatrix ctm = p2w, inverse;
  InvertMatrix(&ctm, &inverse);
  combine_ctm_eye(&ctm, &inverse);
  LdHVector points[1] = {corner};
  LdHVector normals[1] = {{0, 0, 1, 1}};
  ToEyeSpace(points, normals, nullptr, nullptr, 1, 1, 0);
  expect_point(points[0], 1, 0, 15);
  expect_point(normals[0], 0, 0, -1);  // +z in the world faces the camera

  // NDC by the matrix (divided by its divisor column) and by ToNdcSpace.
  const LdHVector h = apply(c2n, eye);
  LdHVector ndc{};
  ToNdcSpace(&eye, &ndc, 1, 0);
  const float divisor = eye.z / c->window_distance;
  EXPECT_NEAR(h.x / divisor, ndc.x, 1e-5);
  EXPECT_NEAR(h.y / divisor, ndc.y, 1e-5);
  const LdHVector hp = apply(p2n, corner);
  EXPECT_NEAR(hp.x / divisor, ndc.x, 1e-5);
  EXPECT_NEAR(ndc.x, 0.5f + 1.0f * (c->window_distance / 15) / c->window_width, 1e-6);
  // NDC back to the eye plane z = 1, then out along the ray by the depth.
  const LdHVector back = apply(n2c, {ndc.x, ndc.y, 0, 1});
  EXPECT_NEAR(back.x * eye.z, eye.x, 1e-4);
  EXPECT_NEAR(back.y * eye.z, eye.y, 1e-4);

  LX_Make_Rodi("test");
  Lv_Rodi->render_width = 640;
  Lv_Rodi->render_height = 480;
  std::int16_t px = 0, py = 0;
  ToScreenSpace(ndc.x, ndc.y, 0, 0, &px, &py);
  EXPECT_EQ(px, static_cast<std::int16_t>(639 * ndc.x));
  EXPECT_EQ(py, static_cast<std::int16_t>(479 * ndc.y));
}

TEST_F(Projection, MappingInquiryFailuresLeaveTheIdentity) {
  LdMatrix m = translation(4, 4, 4);
  Lx_Inquire_Mapping("default", &m, Lt_FROM, Lt_WORLD, Lt_TO, Lt_WORLD, Lt_CMDEND);
  EXPECT_EQ(render_test::problems(), "ERR_INQ_MAPPING");
  LdMatrix identity;
  make_identity(&identity);
  EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0);

  render_test::reports().clear();
  m = translation(4, 4, 4);
  Lx_Inquire_Mapping("nocamera", &m, Lt_FROM, Lt_WORLD, Lt_TO, Lt_CAMERA, Lt_CMDEND);
  EXPECT_EQ(render_test::problems(), "ERR_FIND_CAMERA");
  EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0);

  render_test::reports().clear();
  m = translation(4, 4, 4);
  Lx_Inquire_Mapping("default", &m, Lt_FROM, Lt_WORLD, Lt_TO, Lt_CAMERA, Lt_NDC, Lt_CMDEND);
  EXPECT_EQ(render_test::problems(), "ERR_CMDEND_EXPECTED");
  EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0);

  render_test::reports().clear();
  Lx_Inquire_Mapping("default", &m, Lt_FROM, Lt_PRIMITIVE, "nobody", Lt_TO, Lt_WORLD, Lt_CMDEND);
  EXPECT_EQ(render_test::problems(), "ERR_FIND_INST");
}

}  // namespace
