// Scene evaluation: instance matrices p x axes^-1 x S x R x T from their
// transformation channels, camera points, up vector, roll and window from
// theirs, and the whole scene posed at a time.
#include <cmath>
#include <numbers>

#include "tests/toolkit/animation/anim_support.h"
#include "toolkit/animation/scene_eval.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"

namespace anim_test {
namespace {

using SceneEvaluation = AnimTest;

// A channel of the owner's chain (or of parent's children) driven by a
// controller of one key: the value holds at every time.
Comm_Type* held(Comm_Type** chain, LdToken type, float value, void* owner, LdToken kind) {
  Comm_Type* channel = make_channel(chain, type, owner, kind);
  LX_Anim_Assign_Controller(channel, make_controller(Lt_KFLINEAR, {{0, value}}));
  return channel;
}

// A controller ramping linearly from a at time 0 to b at 4800.
Comm_Type* ramp(float a, float b) { return make_controller(Lt_KFLINEAR, {{0, a}, {4800, b}}); }

Comm_Type* instance(const char* name) {
  Comm_Type* node = create_null_instance(name);
  trans_matrix(node->matrix, 7.0f, 8.0f, 9.0f, 0);
  return node;
}

Comm_Type** channels_of(Comm_Type* instance) { return &LX_Instance_Of(instance)->anim_channels; }

void expect_matrix(const LdMatrix& m, const LdMatrix& expected, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], expected.m[r][c], 1e-6f) << what << " [" << r << "][" << c << "]";
}

LdMatrix translation(float x, float y, float z) {
  LdMatrix m;
  make_identity(&m);
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

LdHVector transform(const LdHVector& p, const LdMatrix& m) {
  LdHVector out{};
  for (int c = 0; c < 4; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + p.w * m.m[3][c];
  return out;
}

TEST_F(SceneEvaluation, InstancesWithoutAnimationKeepTheirMatrix) {
  Comm_Type* a = instance("a");
  const LdMatrix before = *a->matrix;
  Comm_Type* transform_channel = make_channel(channels_of(a), Lt_TRANSFORM, a, Lt_INSTANCE);
  make_child(transform_channel, Lt_XTRANSLATE);  // no controller
  // The timing path alone animates nothing.
  LX_Anim_Assign_Controller(make_child(transform_channel, Lt_TIMINGPATH), ramp(0, 100));
  LdMatrix out;
  LX_Anim_EvaluateInstanceCTM(2400, a, &out);
  expect_matrix(out, before, "unanimated");

  // Scale 1, no rotation and no translation change nothing either.
  for (LdToken t : {Lt_XSCALE, Lt_YSCALE, Lt_ZSCALE}) held(channels_of(a), t, 1.0f, a, Lt_INSTANCE);
  for (LdToken t : {Lt_XTRANSLATE, Lt_YTRANSLATE, Lt_ZTRANSLATE}) held(channels_of(a), t, 0.0f, a, Lt_INSTANCE);
  held(channels_of(a), Lt_XROTATE, 0.0f, a, Lt_INSTANCE);
  LX_Anim_EvaluateInstanceCTM(2400, a, a->matrix);
  expect_matrix(*a->matrix, before, "neutral values");
}

TEST_F(SceneEvaluation, TheAnimatedMatrixReplacesTheStaticOne) {
  Comm_Type* a = instance("a");
  LX_Instance_Of(a)->axes->axes_valid = 0;
  LX_Instance_Of(a)->axes->origin_valid = 0;
  trans_matrix(&LX_Instance_Of(a)->axes->axes, 100.0f, 100.0f, 100.0f, 0);  // not valid: ignored
  held(channels_of(a), Lt_XTRANSLATE, 5.0f, a, Lt_INSTANCE);
  LX_Anim_EvaluateInstanceCTM(0, a, a->matrix);
  expect_matrix(*a->matrix, translation(5.0f, 0.0f, 0.0f), "translation only");
}

TEST_F(SceneEvaluation, AxesScaleRotationTranslationInThatOrder) {
  Comm_Type* a = instance("a");
  LdAxes* axes = LX_Instance_Of(a)->axes;
  axes->axes = translation(1.0f, 2.0f, 3.0f);  // the local origin
  axes->axes_valid = 0;
  axes->origin_valid = 1;
  Comm_Type** chain = channels_of(a);
  Comm_Type* scale = make_channel(chain, Lt_SCALE, a, Lt_INSTANCE);
  const float s[3] = {2.0f, 3.0f, 4.0f};
  const LdToken scale_types[3] = {Lt_XSCALE, Lt_YSCALE, Lt_ZSCALE};
  for (int i = 0; i < 3; ++i) LX_Anim_Assign_Controller(make_child(scale, scale_types[i]), ramp(1.0f, s[i]));
  Comm_Type* rotate = make_channel(chain, Lt_EULERROTATE, a, Lt_INSTANCE);
  LX_Anim_Assign_Controller(make_child(rotate, Lt_ZROTATE), ramp(0.0f, std::numbers::pi_v<float> / 2));
  held(chain, Lt_XTRANSLATE, 10.0f, a, Lt_INSTANCE);
  held(chain, Lt_YTRANSLATE, 20.0f, a, Lt_INSTANCE);
  held(chain, Lt_ZTRANSLATE, 30.0f, a, Lt_INSTANCE);

  LdMatrix m;
  LX_Anim_EvaluateInstanceCTM(4800, a, &m);
  // (1, 0, 0) from the local origin: scaled to (2, 0, 0), turned a quarter
  // about Z to (0, 2, 0), moved by (10, 20, 30).
  const LdHVector p = transform({2.0f, 2.0f, 3.0f, 1.0f}, m);
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.y, 22.0f, 1e-5f);
  EXPECT_NEAR(p.z, 30.0f, 1e-5f);
  const LdHVector q = transform({1.0f, 3.0f, 4.0f, 1.0f}, m);  // (0, 1, 1) local
  EXPECT_NEAR(q.x, 7.0f, 1e-5f);
  EXPECT_NEAR(q.y, 20.0f, 1e-5f);
  EXPECT_NEAR(q.z, 34.0f, 1e-5f);
  // Halfway: scale (1.5, 2, 2.5), an eighth of a turn.
  LX_Anim_EvaluateInstanceCTM(2400, a, &m);
  const LdHVector h = transform({2.0f, 2.0f, 3.0f, 1.0f}, m);
  EXPECT_NEAR(h.x, 10.0f + 1.5f * std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(h.y, 20.0f + 1.5f * std::sqrt(0.5f), 1e-5f);
}

TEST_F(SceneEvaluation, EulerOrdersAndQuaternions) {
  // Order 1 is X, Y, X: X = 0.5 applied twice is one radian about X.
  LdMatrix m, expected;
  Comm_Type* x = make_controller(Lt_KFLINEAR, {{0, 0.5f}});
  Comm_Type* y = make_controller(Lt_KFLINEAR, {{0, 0.0f}});
  ASSERT_EQ(lx_anim_evaluate_rotation(0, LX_Controller_Of(x), LX_Controller_Of(y), nullptr, nullptr, 1, &m), 1);
  make_identity(&expected);
  expected.m[1][1] = expected.m[2][2] = std::cos(1.0f);
  expected.m[1][2] = std::sin(1.0f);
  expected.m[2][1] = -std::sin(1.0f);
  expect_matrix(m, expected, "X, Y, X");
  // Order 10 is Z, Y, X: a quarter turn about Z then about Y.
  Comm_Type* quarter = make_controller(Lt_KFLINEAR, {{0, std::numbers::pi_v<float> / 2}});
  ASSERT_EQ(lx_anim_evaluate_rotation(0, nullptr, LX_Controller_Of(quarter), LX_Controller_Of(quarter), nullptr,
                                      10, &m),
            1);
  const LdHVector p = transform({1.0f, 0.0f, 0.0f, 1.0f}, m);  // X -> Y (about Z), Y stays (about Y)
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);
  EXPECT_EQ(lx_anim_evaluate_rotation(0, LX_Controller_Of(y), nullptr, nullptr, nullptr, 0, &m), 0);

  // An identity quaternion is no rotation, and the Euler angles are not
  // consulted beside it.
  Comm_Type* a = instance("a");
  const LdMatrix before = *a->matrix;
  Comm_Type* quat = make_channel(channels_of(a), Lt_QUATROTATE, a, Lt_INSTANCE);
  Comm_Type* identity = make_controller(Lt_KFBEZIER, {});
  LX_AnimKeyframe_Node* key = LX_Alloc_AnimKeyframe_Node(LX_Controller_Of(identity), 0, &LX_Controller_Of(identity)->first_key);
  key->value_kind = Lt_QUATVALUE;
  key->rotation = {0, 0, 0, 1};
  key->rotation_forms = LX_KF_QUAT_SET;
  LX_Anim_Assign_Controller(quat, identity);
  held(channels_of(a), Lt_XROTATE, 0.5f, a, Lt_INSTANCE);
  LX_Anim_EvaluateInstanceCTM(0, a, a->matrix);
  expect_matrix(*a->matrix, before, "identity quaternion");
  // A real quaternion rotates.
  key->rotation = {0, 0, std::sin(0.25), std::cos(0.25)};
  LX_Controller_Of(identity)->derived_current = 0;
  LX_Anim_EvaluateInstanceCTM(0, a, a->matrix);
  EXPECT_NEAR(a->matrix->m[0][1], std::sin(0.5f), 1e-6f);
  for (Comm_Type* c : {x, y, quarter}) LX_Delete_AnimController_Node(c);
}

TEST_F(SceneEvaluation, PathTranslationWhenThereAreNoAxisControllers) {
  Comm_Type* a = instance("a");
  Comm_Type* path = make_channel(channels_of(a), Lt_TRANSLATEPATH, a, Lt_INSTANCE);
  Comm_Type* ctrl = make_controller(Lt_KFLINEAR, {{0, 0.0f}, {4800, 0.0f}});
  for (LX_AnimKeyframe_Node* k = LX_Controller_Of(ctrl)->first_key; k; k = k->next) {
    k->value_kind = Lt_VECTORVALUE;
    k->value[0] = k->time ? 4.0f : 0.0f;
    k->value[1] = k->time ? -2.0f : 0.0f;
    k->value[2] = 6.0f;
  }
  LX_Anim_Assign_Controller(path, ctrl);
  LX_Anim_EvaluateInstanceCTM(2400, a, a->matrix);
  expect_matrix(*a->matrix, translation(2.0f, -1.0f, 6.0f), "path");
}

Camera_Type* default_camera() { return LX_Camera_Of(find_camera("default")); }
Comm_Type** camera_channels() { return &default_camera()->anim_channels; }

// The zero-roll up vector of a view.
LdHVector zero_roll_up(const LdHVector& from, const LdHVector& at) {
  double d[3] = {at.x - from.x, at.y - from.y, at.z - from.z};
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (double& v : d) v /= len;
  const double yaw = std::atan2(d[0], d[2]);
  const double pitch = std::atan2(-d[1], std::hypot(d[0], d[2]));
  return {static_cast<float>(std::sin(pitch) * std::sin(yaw)), static_cast<float>(std::cos(pitch)),
          static_cast<float>(std::sin(pitch) * std::cos(yaw)), 0.0f};
}

TEST_F(SceneEvaluation, CameraFieldOfViewSetsTheWindowAndTheUpVector) {
  Camera_Type* cam = default_camera();
  cam->up = {0.3f, 0.3f, 0.3f, 1.0f};
  held(camera_channels(), Lt_FOV, 90.0f, find_camera("default"), Lt_CAMERA);
  LX_Anim_EvaluateCamera(0, find_camera("default"));
  EXPECT_NEAR(cam->window_width, 20.0f, 1e-5f);
  EXPECT_NEAR(cam->window_height, 20.0f, 1e-5f);
  const LdHVector up = zero_roll_up(cam->look_from, cam->look_at);
  EXPECT_NEAR(cam->up.x, up.x, 1e-6f);
  EXPECT_NEAR(cam->up.y, up.y, 1e-6f);
  EXPECT_NEAR(cam->up.z, up.z, 1e-6f);
  EXPECT_EQ(cam->look_from.x, 10.0f);
}

TEST_F(SceneEvaluation, CameraPointsRollAndLookingDown) {
  Camera_Type* cam = default_camera();
  Comm_Type* node = find_camera("default");
  Comm_Type** chain = camera_channels();
  Comm_Type* translate = make_channel(chain, Lt_TRANSLATE, node, Lt_CAMERA);
  LX_Anim_Assign_Controller(make_child(translate, Lt_YTRANSLATE), ramp(10.0f, 20.0f));
  Comm_Type* lookat = make_channel(chain, Lt_LOOKAT, node, Lt_CAMERA);
  for (LdToken t : {Lt_XLOOKAT, Lt_ZLOOKAT}) held(&lookat->children, t, 0.0f, lookat, Lt_ANIMCHAN);
  cam->look_from = {0.0f, 10.0f, 0.0f, 1.0f};
  cam->look_at = {0.0f, 0.0f, 0.0f, 1.0f};
  LX_Anim_EvaluateCamera(2400, node);
  // From straight above: yaw 0, pitch 90 degrees, up (0, 0, 1).
  EXPECT_EQ(cam->look_from.y, 15.0f);
  EXPECT_NEAR(cam->up.x, 0.0f, 1e-6f);
  EXPECT_NEAR(cam->up.y, 0.0f, 1e-6f);
  EXPECT_NEAR(cam->up.z, 1.0f, 1e-6f);
  EXPECT_EQ(cam->window_width, 10.0f) << "no field of view: the window stays";

  // A roll of 90 degrees turns the up vector a quarter about the view.
  Comm_Type* roll = held(chain, Lt_ROLL, 90.0f, node, Lt_CAMERA);
  cam->look_from = {0.0f, 0.0f, 10.0f, 1.0f};
  LX_Anim_EvaluateCamera(0, node);
  EXPECT_EQ(cam->look_from.y, 10.0f);
  cam->look_from = {0.0f, 0.0f, 10.0f, 1.0f};
  LX_Delete_Single_AnimChannel_Node(lookat->children, &lookat->children);
  LX_Delete_AnimChannel_Nodes(&translate->children);
  LX_Anim_EvaluateCamera(0, node);
  EXPECT_NEAR(std::fabs(cam->up.x), 1.0f, 1e-6f);
  EXPECT_NEAR(cam->up.y, 0.0f, 1e-6f);
  // Below 1e-4 degrees the roll is ignored.
  LX_Controller_Of(LX_Channel_Of(roll)->controller)->first_key->value[0] = 5e-5f;
  LX_Anim_EvaluateCamera(0, node);
  EXPECT_NEAR(cam->up.y, 1.0f, 1e-6f);
}

TEST_F(SceneEvaluation, TheSceneIsPosedAtATime) {
  Comm_Type* a = instance("a");
  LX_Instance_Of(a)->axes->axes_valid = 0;
  LX_Instance_Of(a)->axes->origin_valid = 0;
  Comm_Type* b = instance("b");
  const LdMatrix b_before = *b->matrix;
  LX_Anim_Assign_Controller(make_channel(channels_of(a), Lt_XTRANSLATE, a, Lt_INSTANCE), ramp(0.0f, 48.0f));
  LX_Anim_Assign_Controller(make_channel(camera_channels(), Lt_FOV, find_camera("default"), Lt_CAMERA),
                            ramp(0.0f, 180.0f));

  Notifications current(LX_NOTIFY_CURRENT_TIME);
  EXPECT_EQ(Lx_Anim_EvaluateSceneAtTime(2400), 0);
  EXPECT_EQ(curr_scene->anim_current, 2400);
  expect_matrix(*a->matrix, translation(24.0f, 0.0f, 0.0f), "a");
  expect_matrix(*b->matrix, b_before, "b");
  EXPECT_NEAR(default_camera()->window_width, 20.0f, 1e-5f);
  EXPECT_EQ(current.all().size(), 1u);
  // The front end's call after each import: time 0.
  EXPECT_EQ(Lx_Anim_EvaluateSceneAtTime(0), 0);
  EXPECT_EQ(current.all().size(), 2u);
  EXPECT_EQ(Lx_Anim_EvaluateSceneAtTime(0), 0);
  EXPECT_EQ(current.all().size(), 2u) << "an unchanged time is not announced";
  // At 0 the translation is 0: the static matrix is left as the last pose.
  expect_matrix(*a->matrix, translation(24.0f, 0.0f, 0.0f), "a at 0");
}

}  // namespace
}  // namespace anim_test
