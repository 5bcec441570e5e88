// Tracks that cannot change over the range (one key, or keys of one value
// under constant or linear interpolation): which controllers count, and
// that every resampler gives for them, key for key and field for field,
// what evaluating and reducing every frame gives, at every length of range,
// with reduction on and off and with tolerances too fine for the shortcut.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "tests/toolkit/animation/anim_support.h"
#include "toolkit/animation/key_reduction.h"
#include "toolkit/animation/key_resampling.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/scene_record.h"

namespace anim_test {
namespace steady_tracks {
namespace {

// Checks the shortcut for tracks that hold still by running the same resampling twice, with the
// global switch lx_anim_resample_steady_tracks off and then on, and comparing the resulting key
// lists. Small builders make controllers of one key or of a few, and the tests delete them at the
// end. expect_both_ways_alike does the two runs, and reads a global counter to learn whether the
// second run took the shortcut. Range, tolerances and interval mode reach the resamplers through
// curr_scene, so they are set before a run.
LX_AnimController_Struct* ctl(Comm_Type* node) { return LX_Controller_Of(node); }

class SteadyTracks : public AnimTest {
 protected:
  // The switch is global and the tests flip it, so it is put back on here; otherwise a test that
  // failed halfway could leave it off for the next.
  void TearDown() override {
    lx_anim_resample_steady_tracks = true;
    AnimTest::TearDown();
  }
};

// Every field of two keys, bit for bit (signed zeros and NaNs too), but
// their links.
template <typename T>
bool same_bits(const T& a, const T& b) {
  // For an array, T keeps its length, so sizeof covers all elements: five floats compare as 20
  // bytes. With ==, 0 and -0 would pass as equal and a NaN would differ from itself.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Returns the names of the differing fields, such as "value, angle", or an empty string for keys
// alike. A field added to the key record has to be added here too, or a difference in it goes
// unnoticed.
std::string key_difference(const LX_AnimKeyframe_Node& a, const LX_AnimKeyframe_Node& b) {
  std::string d;
  auto check = [&](bool same, const char* field) {
    if (!same) d += std::string(d.empty() ? "" : ", ") + field;
  };
  check(a.time == b.time, "time");
  check(a.value_kind == b.value_kind, "value_kind");
  check(same_bits(a.value, b.value), "value");
  check(same_bits(a.rotation, b.rotation), "rotation");
  check(same_bits(a.absolute_rotation, b.absolute_rotation), "absolute_rotation");
  check(same_bits(a.axis, b.axis), "axis");
  check(same_bits(a.angle, b.angle), "angle");
  check(a.rotation_forms == b.rotation_forms, "rotation_forms");
  check(same_bits(a.in_tangent, b.in_tangent), "in_tangent");
  check(same_bits(a.out_tangent, b.out_tangent), "out_tangent");
  check(a.in_tangent_type == b.in_tangent_type && a.out_tangent_type == b.out_tangent_type, "tangent types");
  // The five settings are gathered into arrays so that one comparison covers them and a difference
  // is reported under one name.
  const float sa[5] = {a.tension, a.continuity, a.bias, a.ease_from, a.ease_to};
  const float sb[5] = {b.tension, b.continuity, b.bias, b.ease_from, b.ease_to};
  check(same_bits(sa, sb), "spline settings");
  check(a.flags == b.flags, "flags");
  return d;
}

// The lists one resampling made.
struct Lists {
  // Six heads serve the camera resampler, which is handed the whole array; the others are given
  // one or three, and the rest stay null.
  LX_AnimKeyframe_Node* head[6] = {};
  LX_AnimKeyframe_Node** at[6] = {&head[0], &head[1], &head[2], &head[3], &head[4], &head[5]};
  int result = -1;
  Lists() = default;
  // The pointers in at refer to this object's own heads. A copy would still point into the
  // original, and both destructors would delete the same lists.
  Lists(const Lists&) = delete;
  Lists& operator=(const Lists&) = delete;
  // Also frees the lists when the comparison returns early at a differing key.
  ~Lists() {
    for (LX_AnimKeyframe_Node*& h : head)
      if (h) LX_Delete_All_AnimKeyframe_Nodes(&h);
  }
};

using Resampler = std::function<int(LX_AnimKeyframe_Node** const* heads)>;

// Resamples every frame, then the steady way, and compares; true when the
// steady way made only the keys the reduction keeps.
bool expect_both_ways_alike(const std::string& what, const Resampler& resample) {
  // The run over all frames goes first and the steady run second, which leaves the switch on for
  // the caller.
  Lists every, steady;
  lx_anim_resample_steady_tracks = false;
  every.result = resample(every.at);
  lx_anim_resample_steady_tracks = true;
  // The counter is a running total, so it is read between the two runs: a change after this point
  // can come only from the second one.
  const long before = lx_anim_steady_resamplings;
  steady.result = resample(steady.at);
  const bool cut_short = lx_anim_steady_resamplings != before;
  EXPECT_EQ(every.result, steady.result) << what;
  // All six lists are compared, so a key put in a list on one way only is caught; lists unused
  // both ways are null and pass.
  for (int i = 0; i < 6; ++i) {
    const LX_AnimKeyframe_Node* a = every.head[i];
    const LX_AnimKeyframe_Node* b = steady.head[i];
    int n = 0;
    for (; a && b; a = a->next, b = b->next, ++n) {
      const std::string d = key_difference(*a, *b);
      EXPECT_TRUE(d.empty()) << what << ", list " << i << ", key " << n << " (time " << a->time << "): " << d;
      // Stops at the first differing key, since the keys after it would mostly repeat the same
      // failure.
      if (!d.empty()) return cut_short;
    }
    // The loop ends with the shorter list, so both pointers are null here only if the lengths
    // agree.
    EXPECT_EQ(a == nullptr, b == nullptr) << what << ", list " << i << ": lengths differ after " << n << " keys";
  }
  return cut_short;
}

// The key lies at 160, one frame in, so a range starting at 0 also asks for the value before the
// key.
Comm_Type* one_key(float value) { return make_controller(Lt_KFTCB, {{160, value}}); }

// Builds a one-key rotation in one of two forms, and rotation_forms tells which fields hold it.
// The angle-axis form keeps the axis as given, even if not of unit length; the quaternion form
// normalises a copy first, so {1, 1, 0} becomes about {0.707, 0.707, 0}.
Comm_Type* rotation(const LdVector& axis, double angle, bool as_angle_axis = false) {
  Comm_Type* node = make_controller(Lt_KFTCB, {}, "rotation");
  LX_AnimKeyframe_Node* k = LX_Alloc_AnimKeyframe_Node(ctl(node), 320, &ctl(node)->first_key);
  k->value_kind = Lt_QUATVALUE;
  if (as_angle_axis) {
    k->axis = axis;
    k->angle = angle;
    k->rotation_forms = LX_KF_ANGLEAXIS_SET;
  } else {
    LdVector unit = axis;
    Lx_Vector_Normalize(&unit);
    Lx_AngleAxis2Q(&unit, angle, &k->rotation, 0);
    k->rotation_forms = LX_KF_QUAT_SET;
  }
  return node;
}

Comm_Type* vector_key(float x, float y, float z) {
  Comm_Type* node = make_controller(Lt_KFTCB, {}, "vector");
  LX_AnimKeyframe_Node* k = LX_Alloc_AnimKeyframe_Node(ctl(node), 0, &ctl(node)->first_key);
  k->value_kind = Lt_VECTORVALUE;
  k->value[0] = x, k->value[1] = y, k->value[2] = z;
  return node;
}

TEST_F(SteadyTracks, WhichControllersCannotChange) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    Comm_Type* controller;
    bool rotation;
    bool steady;
  };
  Comm_Type* noise = one_key(1.0f);
  // With its one key this controller would count as steady; the type alone must turn the answer
  // round.
  ctl(noise)->type = Lt_NOISE;
  Comm_Type* two_rotations = rotation({0, 0, 1}, 0.5);
  // The second key gets the same quaternion as the first, at a later time, so first_key remains
  // the key at 320. Equal rotations still do not count as steady: for rotations the table accepts
  // a single key.
  LX_Alloc_AnimKeyframe_Node(ctl(two_rotations), 640, &ctl(two_rotations)->first_key)->rotation =
      ctl(two_rotations)->first_key->rotation;
  // Equality by == is not enough: 0 and -0 compare equal but differ in sign, and the difference of
  // two infinities is NaN. Equal values under TCB or Bezier are refused as well.
  const Case cases[] = {
      {"no keys", make_controller(Lt_KFTCB, {}), false, true},
      {"one key", one_key(2.5f), false, true},
      {"one key of a rotation", rotation({1, 0, 0}, 1.0), true, true},
      {"a noise controller", noise, false, false},
      {"linear keys of one value", make_controller(Lt_KFLINEAR, {{0, 3.0f}, {800, 3.0f}, {1600, 3.0f}}), false,
       true},
      {"constant keys of one value", make_controller(Lt_KFCONSTANT, {{0, -1.0f}, {800, -1.0f}}), false, true},
      {"linear keys that change", make_controller(Lt_KFLINEAR, {{0, 3.0f}, {800, 3.5f}}), false, false},
      {"zero and minus zero", make_controller(Lt_KFLINEAR, {{0, 0.0f}, {800, -0.0f}}), false, false},
      {"infinite linear keys", make_controller(Lt_KFLINEAR, {{0, inf}, {800, inf}}), false, false},
      {"TCB keys of one value", make_controller(Lt_KFTCB, {{0, 3.0f}, {800, 3.0f}}), false, false},
      {"Bezier keys of one value", make_controller(Lt_KFBEZIER, {{0, 3.0f}, {800, 3.0f}}), false, false},
      {"two rotation keys alike", two_rotations, true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(lx_anim_controller_is_steady(ctl(c.controller), c.rotation), c.steady) << c.what;
  // A missing controller counts as steady, which matters because the resamplers below get null for
  // absent channels.
  EXPECT_TRUE(lx_anim_controller_is_steady(nullptr, false));
  for (const Case& c : cases) LX_Delete_AnimController_Node(c.controller);
}

// Compares both ways with a written-out list of frames, so an error shared by the two ways would
// still show.
TEST_F(SteadyTracks, AOneKeyTrackKeepsItsFirstFrameAndItsLastThree) {
  curr_scene->export_reduce_keys = 1;
  Comm_Type* c = one_key(0.75f);
  Comm_Type* half_turn = rotation({1, 0, 0}, std::numbers::pi);
  for (bool steady : {false, true}) {
    lx_anim_resample_steady_tracks = steady;
    LX_AnimKeyframe_Node* keys = nullptr;
    ASSERT_EQ(LX_ResampleSingleFloatKeyframes(ctl(c), &keys), 1);
    std::string frames;
    for (const LX_AnimKeyframe_Node* k = keys; k; k = k->next) {
      // Times are 160 apart per frame, so a key at 15680 is printed as frame 98.
      frames += std::to_string(k->time / 160) + " ";
      EXPECT_EQ(k->value[0], 0.75f);
    }
    EXPECT_EQ(frames, "0 98 99 100 ") << "steady " << steady;
    LX_Delete_All_AnimKeyframe_Nodes(&keys);

    // Half a turn from the first key keeps the second frame.
    ASSERT_EQ(LX_ResampleAngleAxisKeyframeRotationsToQuaternionRotationKeyframes(ctl(half_turn), &keys), 1);
    frames.clear();
    for (const LX_AnimKeyframe_Node* k = keys; k; k = k->next) frames += std::to_string(k->time / 160) + " ";
    // Four keys again, but frame 1 is kept in place of frame 98.
    EXPECT_EQ(frames, "0 1 99 100 ") << "steady " << steady;
    LX_Delete_All_AnimKeyframe_Nodes(&keys);
  }
  LX_Delete_AnimController_Node(c);
  LX_Delete_AnimController_Node(half_turn);
}

// Runs each setting against each controller. Positions in singles carry meaning below: 4 is the
// value too large for fine tolerances, 5 the steady partner channel and 8 the track that is not
// steady, so new entries belong at the end.
TEST_F(SteadyTracks, EveryResamplerGivesWhatEveryFrameGives) {
  const double pi = std::numbers::pi;
  Comm_Type* singles[] = {
      one_key(0.25f),
      one_key(-0.0f),
      one_key(0.0f),
      one_key(6.2831853f),
      one_key(1000.0f),
      one_key(-3.5f),
      make_controller(Lt_KFLINEAR, {{0, 0.75f}, {4000, 0.75f}, {8000, 0.75f}}),
      make_controller(Lt_KFCONSTANT, {{480, -2.0f}, {960, -2.0f}}),
      make_controller(Lt_KFTCB, {{0, 1.5f}, {3200, 1.5f}}),  // not steady: both ways evaluate
  };
  // Covers no turn, a negative angle, a half turn and a full turn, axes not of unit length, and
  // one key stored as angle and axis.
  Comm_Type* rotations[] = {
      rotation({0, 0, 1}, 0.0),      rotation({0, 0, 1}, 0.5),           rotation({1, 0, 0}, pi),
      rotation({1, 1, 0}, 2.0),      rotation({0, 1, 0}, 1.25, true),    rotation({0, 0, 1}, -0.75),
      rotation({1, 2, 3}, 2.0 * pi),
  };
  Comm_Type* vector = vector_key(1.0f, -2.0f, 3.0f);
  Camera_Type camera{};
  camera.look_from = {0, 0, -10, 1};
  camera.look_at = {0, 0, 0, 1};
  camera.up = {0, 1, 0, 0};
  camera.twist = 5.0f;

  // shortcut: whether the steady tracks make only the keys their reduction
  // keeps (but for a value whose rounding the fine tolerances would see,
  // and rotations under them); -1 not checked.
  struct Settings {
    const char* what;
    std::int32_t start, end;
    std::int16_t reduce;
    float distance, angle;
    LdToken interval;
    int shortcut;
  };
  // Both ends count as frames: an end of 960 gives 960 / 160 + 1 = 7, the shortest range here
  // where the shortcut is expected. From 320 to 8100 the last whole step falls at 8000, 100 short
  // of the end.
  const Settings settings[] = {
      {"2 frames", 0, 160, 1, 0.5f, 5.0f, Lt_ANIMATION, 0},
      {"3 frames", 0, 320, 1, 0.5f, 5.0f, Lt_ANIMATION, 0},
      {"4 frames", 0, 480, 1, 0.5f, 5.0f, Lt_ANIMATION, 0},
      {"5 frames", 0, 640, 1, 0.5f, 5.0f, Lt_ANIMATION, 0},
      {"6 frames", 0, 800, 1, 0.5f, 5.0f, Lt_ANIMATION, 0},
      {"7 frames", 0, 960, 1, 0.5f, 5.0f, Lt_ANIMATION, 1},
      {"8 frames", 0, 1120, 1, 0.5f, 5.0f, Lt_ANIMATION, 1},
      {"101 frames", 0, 16000, 1, 0.5f, 5.0f, Lt_ANIMATION, 1},
      {"301 frames, past the interrupt count", 0, 48000, 1, 0.5f, 5.0f, Lt_ANIMATION, 1},
      {"an end off the step", 320, 8100, 1, 0.5f, 5.0f, Lt_ANIMATION, 1},
      {"no reduction", 0, 16000, 0, 0.5f, 5.0f, Lt_ANIMATION, 0},
      {"fine tolerances", 0, 16000, 1, 2e-5f, 2e-5f, Lt_ANIMATION, 1},
      {"the keys' own extents", 0, 16000, 1, 0.5f, 5.0f, Lt_KEYLISTEXTENTS, -1},
  };
  for (const Settings& s : settings) {
    curr_scene->anim_start = s.start;
    curr_scene->anim_end = s.end;
    curr_scene->export_reduce_keys = s.reduce;
    curr_scene->export_reduce_distance = s.distance;
    curr_scene->export_reduce_angle = s.angle;
    curr_scene->export_resample_mode = s.interval;
    const std::string at = std::string(", ") + s.what;
    for (std::size_t i = 0; i < std::size(singles); ++i) {
      LX_AnimController_Struct* c = ctl(singles[i]);
      const std::string what = "single " + std::to_string(i) + at;
      const bool cut = expect_both_ways_alike("float " + what, [&](LX_AnimKeyframe_Node** const* h) {
        return LX_ResampleSingleFloatKeyframes(c, h[0]);
      });
      // Neighbouring floats just below 1000 are about 6e-5 apart, more than the tolerance of 2e-5,
      // so a rounding in the last place would already be seen. The limit of 1e-4 merely tells the
      // fine setting from 0.5.
      const bool too_large = i == 4 && s.distance < 1e-4f;  // 1000 within 2e-5
      if (s.shortcut >= 0) EXPECT_EQ(cut, s.shortcut == 1 && i != 8 && !too_large) << "float " << what;
      // From here on the returned flag is ignored: whether these resamplers cut short is not
      // checked, only that their keys agree.
      expect_both_ways_alike("path " + what, [&](LX_AnimKeyframe_Node** const* h) {
        return LX_ResampleXYZKeyframesToMotionPath(c, nullptr, ctl(singles[0]), h[0]);
      });
      // The second channel is always steady and the third absent, so whether the whole rotation is
      // steady depends on c.
      expect_both_ways_alike("Euler " + what, [&](LX_AnimKeyframe_Node** const* h) {
        return LX_ResampleEulerKeyframeRotationsToQuaternionRotationKeyframes(c, ctl(singles[5]), nullptr, 6, h[0]);
      });
      // The same controller fills the first and the last slot, and a steady one the third; the
      // null slots test absent channels.
      LX_AnimController_Struct* slots[11] = {c,       nullptr, ctl(singles[5]), nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr,         nullptr, c};
      expect_both_ways_alike("camera " + what, [&](LX_AnimKeyframe_Node** const* h) {
        return LX_ResampleCameraMovementKeyframesToEulerKeyframes(1, &camera, slots, h);
      });
    }
    // Does not depend on the singles, so it runs once per setting; the vector's three components
    // go to three lists.
    expect_both_ways_alike("vector" + at, [&](LX_AnimKeyframe_Node** const* h) {
      return LX_ResampleMotionChannelToXYZKeyframes(ctl(vector), h[0], h[1], h[2]);
    });
    for (std::size_t i = 0; i < std::size(rotations); ++i) {
      LX_AnimController_Struct* c = ctl(rotations[i]);
      const std::string what = "rotation " + std::to_string(i) + at;
      const bool cut = expect_both_ways_alike("quaternions of " + what, [&](LX_AnimKeyframe_Node** const* h) {
        return LX_ResampleAngleAxisKeyframeRotationsToQuaternionRotationKeyframes(c, h[0]);
      });
      // An angle tolerance of 2e-5 rules the shortcut out for rotations, so the fine setting
      // expects it for floats but not here.
      if (s.shortcut >= 0) EXPECT_EQ(cut, s.shortcut == 1 && s.angle >= 1e-3f) << "quaternions of " << what;
      expect_both_ways_alike("Euler angles of " + what, [&](LX_AnimKeyframe_Node** const* h) {
        return LX_ResampleQuaternionKeyframeRotationsToEulerRotationKeyframes(c, 6, h[0], h[1], h[2]);
      });
    }
  }
  // The controllers are shared by all settings, so they can be deleted only after the last one.
  for (Comm_Type* c : singles) LX_Delete_AnimController_Node(c);
  for (Comm_Type* c : rotations) LX_Delete_AnimController_Node(c);
  LX_Delete_AnimController_Node(vector);
}

}  // namespace
}  // namespace steady_tracks
}  // namespace anim_test
