// Key resampling: frame counts and steps, the key-list interval, missing
// controllers, angle unwrapping, and the rotation and camera resamplers
// against scipy (Rotation, Slerp) and numpy's interpolation.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/toolkit/animation/anim_support.h"
#include "tests/toolkit/animation/python_check.h"
#include "toolkit/animation/key_resampling.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/scene_record.h"

namespace anim_test {
namespace {

// Resamples small hand-built controllers and checks the key lists that come out, either against
// figures worked out by hand or against a Python script. The cases share this fixture, which turns
// key reduction off so that a list holds one key per frame and its length can be predicted. The
// comparison cases resample first, write source keys and results to a temporary text file, close
// it, and hand it to scipy_error, whose number is then held under a bound. Result lists belong to
// the caller, so the tests delete them separately from the controllers.
class KeyResampling : public AnimTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because the next line writes to the scene it leaves in
    // curr_scene.
    AnimTest::SetUp();
    curr_scene->export_reduce_keys = 0;
  }
};

// The resamplers take the controller record while make_controller returns, and
// LX_Delete_AnimController_Node takes, the node around it; this bridges the two.
LX_AnimController_Struct* ctl(Comm_Type* node) { return LX_Controller_Of(node); }


TEST_F(KeyResampling, FramesOfTheAnimationRange) {
  Comm_Type* ramp = make_controller(Lt_KFLINEAR, {{0, 0.0f}, {4800, 10.0f}});
  LX_AnimKeyframe_Node* keys = nullptr;
  ASSERT_EQ(LX_ResampleSingleFloatKeyframes(ctl(ramp), &keys), 1);
  // At 30 frames a second a step is 4800 / 30 = 160 ticks, and the range 0 to 16000 holds 16000 /
  // 160 = 100 steps, so 101 keys with both ends included.
  EXPECT_EQ(lx_anim_count_keyframes(keys), 101);
  EXPECT_EQ(keys->next->time, 160);
  EXPECT_EQ(lx_anim_last_keyframe(keys)->time, 16000);
  // The ramp climbs 10 over 4800 ticks, so one step of 160 gives 10 * 160 / 4800 = 1/3.
  EXPECT_NEAR(keys->next->value[0], 1.0f / 3.0f, 1e-6f);
  LX_Delete_All_AnimKeyframe_Nodes(&keys);

  curr_scene->anim_frame_rate = 7;
  // 4800 / 7 is 685.7 and the step is cut to whole ticks, 685.
  EXPECT_EQ(lx_anim_resample_step(), 685);
  ASSERT_EQ(LX_ResampleSingleFloatKeyframes(ctl(ramp), &keys), 1);
  EXPECT_EQ(keys->next->time, 685);
  // Only whole steps are taken: 16000 / 685 is 23.4, so the last key lies at 23 * 685 = 15755 and
  // none is added at the end of the range.
  EXPECT_EQ(lx_anim_last_keyframe(keys)->time, 23 * 685);
  LX_Delete_All_AnimKeyframe_Nodes(&keys);

  // A rate of 0 (as a file may hold) or above the tick rate still steps.
  curr_scene->anim_frame_rate = 0;
  EXPECT_EQ(lx_anim_resample_step(), 4800);
  curr_scene->anim_frame_rate = 9600;
  // 4800 / 9600 would be cut to 0 and the frame loop could not advance, so the step is held at 1
  // tick or more.
  EXPECT_EQ(lx_anim_resample_step(), 1);
  curr_scene->anim_frame_rate = 30;

  struct Range {
    const char* what;
    std::int32_t start, end;
  };
  for (const Range& r : {Range{"empty range", 500, 500}, Range{"end before start", 900, 100}}) {
    curr_scene->anim_start = r.start;
    curr_scene->anim_end = r.end;
    // This node lives on the stack, so the resampler must overwrite the caller's pointer without
    // trying to free what it pointed to.
    LX_AnimKeyframe_Node stale{};
    keys = &stale;  // must be emptied
    EXPECT_EQ(LX_ResampleSingleFloatKeyframes(ctl(ramp), &keys), 0) << r.what;
    EXPECT_EQ(keys, nullptr) << r.what;
  }
  LX_Delete_AnimController_Node(ramp);
}

TEST_F(KeyResampling, KeyListInterval) {
  // In this mode the interval runs from the controller's first key to its last, not over the
  // scene's range: (9600 - 4800) / 160 + 1 = 31 keys.
  curr_scene->export_resample_mode = Lt_KEYLISTEXTENTS;
  Comm_Type* ramp = make_controller(Lt_KFLINEAR, {{4800, 1.0f}, {9600, 2.0f}});
  Comm_Type* empty = make_controller(Lt_KFLINEAR, {});
  LX_AnimKeyframe_Node* keys = nullptr;
  ASSERT_EQ(LX_ResampleSingleFloatKeyframes(ctl(ramp), &keys), 1);
  EXPECT_EQ(keys->time, 4800);
  EXPECT_EQ(lx_anim_count_keyframes(keys), 31);
  EXPECT_EQ(lx_anim_last_keyframe(keys)->time, 9600);
  LX_Delete_All_AnimKeyframe_Nodes(&keys);
  // A controller without keys has no interval in this mode, so the answer is 0 with an empty list;
  // a null controller is likewise answered with 0.
  EXPECT_EQ(LX_ResampleSingleFloatKeyframes(ctl(empty), &keys), 0);
  EXPECT_EQ(keys, nullptr);
  EXPECT_EQ(LX_ResampleSingleFloatKeyframes(nullptr, &keys), 0);

  // Only Y given: vectors (0, y, 0).
  curr_scene->export_resample_mode = Lt_ANIMATION;
  LX_AnimKeyframe_Node* path = nullptr;
  ASSERT_EQ(LX_ResampleXYZKeyframesToMotionPath(nullptr, ctl(ramp), nullptr, &path), 1);
  EXPECT_EQ(path->value_kind, Lt_VECTORVALUE);
  EXPECT_EQ(path->value[0], 0.0f);
  // The path starts at time 0, ahead of the ramp's first key at 4800, so the value 1 of that first
  // key is held backwards.
  EXPECT_EQ(path->value[1], 1.0f);
  EXPECT_EQ(path->value[2], 0.0f);
  LX_Delete_All_AnimKeyframe_Nodes(&path);
  EXPECT_EQ(LX_ResampleXYZKeyframesToMotionPath(nullptr, nullptr, nullptr, &path), 0);
  EXPECT_EQ(path, nullptr);

  // And back into three tracks.
  Comm_Type* vector = make_controller(Lt_KFLINEAR, {});
  // A new key comes without a value kind, so the kind has to be set along with the three
  // components before the controller is sampled.
  LX_AnimKeyframe_Node* k = LX_Alloc_AnimKeyframe_Node(ctl(vector), 0, &ctl(vector)->first_key);
  k->value_kind = Lt_VECTORVALUE;
  k->value[0] = 1.0f;
  k->value[1] = 2.0f;
  k->value[2] = 3.0f;
  LX_AnimKeyframe_Node *x = nullptr, *y = nullptr, *z = nullptr;
  ASSERT_EQ(LX_ResampleMotionChannelToXYZKeyframes(ctl(vector), &x, &y, &z), 1);
  // One key is enough to fill the whole range: its vector is held at each of the 101 frames, and
  // the components are dealt out to the three lists.
  EXPECT_EQ(lx_anim_count_keyframes(x), 101);
  EXPECT_EQ(z->value[0], 3.0f);
  for (LX_AnimKeyframe_Node** h : {&x, &y, &z}) LX_Delete_All_AnimKeyframe_Nodes(h);
  for (Comm_Type* c : {ramp, empty, vector}) LX_Delete_AnimController_Node(c);
}

TEST_F(KeyResampling, UnwrapAndReduce) {
  // The keys sit 160 ticks apart, the same as the step, so with the range ending at 320 the three
  // samples land on them. Each sample is one whole turn up or down, which unwrapping must bring to
  // exactly 0, the first key included.
  Comm_Type* turns = make_controller(Lt_KFLINEAR, {{0, 6.2831853f}, {160, -6.2831853f}, {320, 6.2831853f}});
  LX_AnimKeyframe_Node* keys = nullptr;
  curr_scene->anim_end = 320;
  ASSERT_EQ(LX_ResampleSingleFloatKeyframes(ctl(turns), &keys), 1);
  lx_unwrap_resampled_angles(keys);
  for (const LX_AnimKeyframe_Node* k = keys; k; k = k->next) EXPECT_EQ(k->value[0], 0.0f);
  LX_Delete_All_AnimKeyframe_Nodes(&keys);
  LX_Delete_AnimController_Node(turns);

  // With reduction on, a straight ramp keeps a handful of keys.
  curr_scene->anim_end = 16000;
  curr_scene->export_reduce_keys = 1;
  Comm_Type* ramp = make_controller(Lt_KFLINEAR, {{0, 0.0f}, {16000, 10.0f}});
  ASSERT_EQ(LX_ResampleSingleFloatKeyframes(ctl(ramp), &keys), 1);
  // Without reduction this ramp would give 101 keys. The exact number left is pinned, so a change
  // to the reduction's tolerance or to how it treats the ends may show up here.
  EXPECT_EQ(lx_anim_count_keyframes(keys), 4);
  LX_Delete_All_AnimKeyframe_Nodes(&keys);
  LX_Delete_AnimController_Node(ramp);
}

// A key of a rotation controller: a relative quaternion, or an angle-axis
// pair.
LX_AnimKeyframe_Node* rotation_key(Comm_Type* c, int time) {
  // The key is linked into the controller's list at its time straight away; the caller fills in
  // the rotation afterwards through the returned pointer.
  LX_AnimKeyframe_Node* k = LX_Alloc_AnimKeyframe_Node(ctl(c), time, &ctl(c)->first_key);
  k->value_kind = Lt_QUATVALUE;
  // The flag says which form of the rotation holds data. It has to agree with value_kind, so a
  // caller that stores an angle and axis instead replaces both.
  k->rotation_forms = LX_KF_QUAT_SET;
  return k;
}

// Builds a quaternion from a rotation vector, whose direction is the axis and whose length is the
// angle: (0.3, -0.5, 0.2) turns by sqrt(0.38), about 0.616. The vector must not be zero, since it
// would then give no axis to normalize.
LdQuaternion rotvec(float x, float y, float z) {
  LdVector axis{x, y, z};
  const double angle = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  Lx_Vector_Normalize(&axis);
  LdQuaternion q;
  Lx_AngleAxis2Q(&axis, angle, &q, 0);
  return q;
}

// Runs the checking script on a data file and returns the number it prints, which the callers
// treat as the largest error allowed to be compared with their bound. The file must be closed by
// then, or the script could read it incomplete. It is removed before the output is parsed, so a
// failed run leaves nothing behind.
double scipy_error(const char* kind, const std::string& path) {
  const std::string out = run_fixture_script(std::string("check_resampling.py ") + kind + " " + path);
  std::remove(path.c_str());
  try {
    // stod throws when the output does not begin with a number, as when Python or a module is
    // missing. The huge value returned then also fails the caller's own bound.
    return std::stod(out);
  } catch (...) {
    ADD_FAILURE() << "the scipy check did not run (python3-scipy): " << out;
    return 1e9;
  }
}

// The process id keeps test processes running side by side from writing to each other's files.
std::string temp(const char* name) { return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name; }

TEST_F(KeyResampling, QuaternionToEulerMatchesScipySlerp) {
  Comm_Type* c = make_controller(Lt_KFLINEAR, {});
  const LdQuaternion a = rotvec(0.3f, -0.5f, 0.2f);
  const LdQuaternion b = rotvec(1.2f, 0.4f, -0.7f);
  rotation_key(c, 0)->rotation = a;
  // Keys after the first hold the rotation relative to the key before, so the second key gets the
  // step that leads from a to b rather than b itself.
  Lx_QDivide(&a, &b, &rotation_key(c, 16000)->rotation);
  LX_AnimKeyframe_Node *x = nullptr, *y = nullptr, *z = nullptr;
  // Order 6 is the code that the next test pairs with scipy's "yxz".
  ASSERT_EQ(LX_ResampleQuaternionKeyframeRotationsToEulerRotationKeyframes(ctl(c), 6, &x, &y, &z), 1);
  EXPECT_EQ(lx_anim_count_keyframes(x), 101);
  const std::string path = temp("euler.txt");
  {
    std::ofstream out(path);
    // Seventeen significant digits carry a double through text unchanged, so the file adds no
    // error of its own.
    out.precision(17);
    for (const LX_AnimKeyframe_Node* k = ctl(c)->first_key; k; k = k->next) {
      // The test stores only relative rotations; the absolute ones read here are filled in while
      // resampling, so this has to come after that call.
      const LdQuaternion& q = k->absolute_rotation;
      out << "key " << k->time << ' ' << q.x << ' ' << q.y << ' ' << q.z << ' ' << q.w << '\n';
    }
    // The three lists are walked in step with only x tested for its end, which relies on their
    // having the same length and times.
    for (const LX_AnimKeyframe_Node *i = x, *j = y, *k = z; i; i = i->next, j = j->next, k = k->next)
      out << "hpb " << i->time << ' ' << i->value[0] << ' ' << j->value[0] << ' ' << k->value[0] << '\n';
  }
  EXPECT_LT(scipy_error("euler", path), 1e-5);
  for (LX_AnimKeyframe_Node** h : {&x, &y, &z}) LX_Delete_All_AnimKeyframe_Nodes(h);
  LX_Delete_AnimController_Node(c);
}

TEST_F(KeyResampling, EulerToQuaternionsMatchesScipyRotation) {
  // Pairs an order code of the toolkit with the scipy axis sequence it must agree with. Lower-case
  // letters mean rotations about fixed axes in scipy; capitals would mean axes that turn with the
  // body.
  struct Order {
    int code;
    const char* seq;
  };
  // The set holds a sequence and its reverse, one that uses the x axis twice, and the mixed order
  // 6.
  for (const Order& order : {Order{0, "xyz"}, Order{10, "zyx"}, Order{1, "xyx"}, Order{6, "yxz"}}) {
    Comm_Type* x = make_controller(Lt_KFLINEAR, {{0, 0.0f}, {16000, 0.7f}});
    // Only y has a key in the middle, so the axes must be sampled separately before they are
    // combined: at 8000 the angles are 0.35, -0.9 and 0.7.
    Comm_Type* y = make_controller(Lt_KFLINEAR, {{0, 0.2f}, {8000, -0.9f}, {16000, 0.4f}});
    Comm_Type* z = make_controller(Lt_KFLINEAR, {{0, 0.1f}, {16000, 1.3f}});
    LX_AnimKeyframe_Node* q = nullptr;
    ASSERT_EQ(LX_ResampleEulerKeyframeRotationsToQuaternionRotationKeyframes(ctl(x), ctl(y), ctl(z), order.code, &q),
              1);
    EXPECT_EQ(lx_anim_count_keyframes(q), 101);
    const std::string path = temp("quaternion.txt");
    {
      std::ofstream out(path);
      out.precision(17);
      out << "order " << order.seq << '\n';
      const char* names = "xyz";
      Comm_Type* axes[3] = {x, y, z};
      for (int i = 0; i < 3; ++i)
        for (const LX_AnimKeyframe_Node* k = ctl(axes[i])->first_key; k; k = k->next)
          out << "axis " << names[i] << ' ' << k->time << ' ' << k->value[0] << '\n';
      for (const LX_AnimKeyframe_Node* k = q; k; k = k->next) {
        const LdQuaternion& r = k->absolute_rotation;
        out << "quat " << k->time << ' ' << r.x << ' ' << r.y << ' ' << r.z << ' ' << r.w << '\n';
      }
    }
    EXPECT_LT(scipy_error("quaternion", path), 1e-6) << order.seq;
    // Relative rotations chain back to the absolute ones.
    LdQuaternion running = q->rotation;
    for (const LX_AnimKeyframe_Node* k = q->next; k; k = k->next) {
      // The step goes on the left and the rotation so far on the right; swapping them would turn
      // about the wrong axes. The result is written over the running value.
      Lx_QMultiply(&k->rotation, &running, &running);
      // A quaternion and its negative describe the same rotation, so the dot product may come out
      // as 1 or -1 and its size is what counts.
      EXPECT_NEAR(std::fabs(Lx_QDot(&running, &k->absolute_rotation)), 1.0, 1e-6);
    }
    LX_Delete_All_AnimKeyframe_Nodes(&q);
    for (Comm_Type* c : {x, y, z}) LX_Delete_AnimController_Node(c);
  }
}

TEST_F(KeyResampling, AngleAxisToQuaternionsMatchesScipySlerp) {
  Comm_Type* c = make_controller(Lt_KFLINEAR, {});
  const int times[3] = {0, 8000, 16000};
  const double angles[3] = {0.4, 0.9, 0.5};
  for (int i = 0; i < 3; ++i) {
    LX_AnimKeyframe_Node* k = rotation_key(c, times[i]);
    k->value_kind = Lt_ANGLEAXISVALUE;
    // Replaces the quaternion kind and flag that rotation_key put on the key, so that the angle
    // and axis are read instead.
    k->rotation_forms = LX_KF_ANGLEAXIS_SET;
    // The key stores a unit axis: 1 + 4 + 9 = 14, hence the division by the root of 14. The script
    // is given the same direction as plain 1 2 3.
    k->axis = {1.0f / std::sqrt(14.0f), 2.0f / std::sqrt(14.0f), 3.0f / std::sqrt(14.0f)};
    k->angle = angles[i];
  }
  LX_AnimKeyframe_Node* q = nullptr;
  ASSERT_EQ(LX_ResampleAngleAxisKeyframeRotationsToQuaternionRotationKeyframes(ctl(c), &q), 1);
  // The source keys are angle-axis, yet the resampled ones must be marked as quaternions, the form
  // the checks below read.
  EXPECT_EQ(q->value_kind, Lt_QUATVALUE);
  const std::string path = temp("angleaxis.txt");
  {
    std::ofstream out(path);
    out.precision(17);
    for (int i = 0; i < 3; ++i) out << "key " << times[i] << " 1 2 3 " << angles[i] << '\n';
    for (const LX_AnimKeyframe_Node* k = q; k; k = k->next) {
      const LdQuaternion& r = k->absolute_rotation;
      out << "quat " << k->time << ' ' << r.x << ' ' << r.y << ' ' << r.z << ' ' << r.w << '\n';
    }
  }
  EXPECT_LT(scipy_error("angleaxis", path), 1e-6);
  LX_Delete_All_AnimKeyframe_Nodes(&q);
  LX_Delete_AnimController_Node(c);
}

TEST_F(KeyResampling, CameraPositionsMatchNumpy) {
  Camera_Type* camera = LX_Camera_Of(find_camera("default"));
  Comm_Type* x = make_controller(Lt_KFLINEAR, {{0, 10.0f}, {16000, -4.0f}});
  // y ends early, at 9600, so the frames after it must hold the value 8, as numpy's interp does
  // beyond its last point.
  Comm_Type* y = make_controller(Lt_KFLINEAR, {{0, 3.0f}, {9600, 8.0f}});
  Comm_Type* z = make_controller(Lt_KFLINEAR, {{0, 12.0f}, {16000, 20.0f}});
  // The first three slots are the x, y and z positions; the other eight stay null.
  LX_AnimController_Struct* controllers[11] = {ctl(x), ctl(y), ctl(z)};
  LX_AnimKeyframe_Node* lists[6] = {};
  // Each entry is the address of a list head. Positions come back in the first three lists and
  // angles in the last three.
  LX_AnimKeyframe_Node** results[6] = {&lists[0], &lists[1], &lists[2], &lists[3], &lists[4], &lists[5]};
  ASSERT_EQ(LX_ResampleCameraMovementKeyframesToEulerKeyframes(1, camera, controllers, results), 1);
  // The angle lists are filled for the whole range too, although no controller drives anything but
  // the position.
  for (LX_AnimKeyframe_Node* list : lists) EXPECT_EQ(lx_anim_count_keyframes(list), 101);
  const std::string path = temp("camera.txt");
  {
    std::ofstream out(path);
    out.precision(17);
    const char* names = "xyz";
    Comm_Type* axes[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
      for (const LX_AnimKeyframe_Node* k = ctl(axes[i])->first_key; k; k = k->next)
        out << "axis " << names[i] << ' ' << k->time << ' ' << k->value[0] << '\n';
    for (const LX_AnimKeyframe_Node *i = lists[0], *j = lists[1], *k = lists[2]; i; i = i->next, j = j->next, k = k->next)
      out << "pos " << i->time << ' ' << i->value[0] << ' ' << j->value[0] << ' ' << k->value[0] << '\n';
  }
  EXPECT_LT(scipy_error("camera", path), 1e-4);
  // Angles are made positive.
  for (int i = 3; i < 6; ++i)
    for (const LX_AnimKeyframe_Node* k = lists[i]; k; k = k->next) EXPECT_GE(k->value[0], 0.0f);
  // The loop variable is a reference so that the heads in the array themselves are cleared, since
  // results still points at them for the next call.
  for (LX_AnimKeyframe_Node*& list : lists) LX_Delete_All_AnimKeyframe_Nodes(&list);
  // Timing paths alone animate nothing.
  LX_AnimController_Struct* timing_only[11] = {};
  // The controller that moved the camera from slot 0 yields nothing from this timing slot.
  timing_only[4] = ctl(x);
  EXPECT_EQ(LX_ResampleCameraMovementKeyframesToEulerKeyframes(1, camera, timing_only, results), 0);
  for (Comm_Type* c : {x, y, z}) LX_Delete_AnimController_Node(c);
}

}  // namespace
}  // namespace anim_test
