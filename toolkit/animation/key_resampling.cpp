// Resampling of controllers into per-frame key lists. Each resampler walks
// the frames of one range with search hints, so a controller is evaluated
// at rising times at one step each, and appends its keys at the lists'
// tails; a track that cannot change is evaluated at its first frame alone.
#include "toolkit/animation/key_resampling.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "toolkit/animation/controller_eval.h"
#include "toolkit/animation/key_reduction.h"
#include "toolkit/animation/keyframe_list.h"
#include "toolkit/animation/scene_eval.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/scene_record.h"

bool lx_anim_resample_steady_tracks = true;
long lx_anim_steady_resamplings = 0;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kTurnTolerance = 1e-4;
// More frames than this (over three days at 60 frames a second) are not
// resampled: the lists would not fit in memory.
constexpr std::int64_t kMostFrames = std::int64_t{1} << 24;

struct Resample_Range {
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int32_t step = 1;
  std::int64_t frames = 0;
  std::int32_t time(std::int64_t k) const { return static_cast<std::int32_t>(start + k * std::int64_t{step}); }
};

// The range over the given controllers' keys (or the scene's animation
// range); false when there is nothing to sample.
bool resample_range(const char* caller, std::initializer_list<const LX_AnimController_Struct*> controllers,
                    Resample_Range* range) {
  if (!curr_scene) return false;
  if (curr_scene->export_resample_mode == Lt_ANIMATION) {
    range->start = curr_scene->anim_start;
    range->end = curr_scene->anim_end;
  } else {
    std::int32_t earliest = LX_ANIM_NO_EARLIEST;
    std::int32_t latest = LX_ANIM_NO_LATEST;
    for (const LX_AnimController_Struct* c : controllers)
      if (c && c->type != Lt_NOISE) LX_FindKeyframeListTimeExtents(c->first_key, 0, &earliest, &latest);
    if (earliest == LX_ANIM_NO_EARLIEST && latest == LX_ANIM_NO_LATEST) return false;
    range->start = earliest;
    range->end = latest;
  }
  if (range->start >= range->end) return false;
  range->step = lx_anim_resample_step();
  range->frames = lx_anim_sample_count(range->start, range->end, range->step);
  if (range->frames > kMostFrames) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_TOO_MANY_FRAMES", caller, static_cast<long long>(range->frames),
                    static_cast<long>(range->start), static_cast<long>(range->end));
    return false;
  }
  return range->frames > 0;
}

// A key list grown at its tail.
class Key_List_Builder {
 public:
  explicit Key_List_Builder(LX_AnimKeyframe_Node** head) : head_(head) { *head_ = nullptr; }
  LX_AnimKeyframe_Node* append(std::int32_t time, LdToken kind) {
    // A loose key of its own with the scene's defaults, then linked here.
    LX_AnimKeyframe_Node* alone = nullptr;
    LX_AnimKeyframe_Node* key = LX_Alloc_AnimKeyframe_Node(nullptr, time, &alone);
    key->value_kind = kind;
    key->previous = tail_;
    if (tail_)
      tail_->next = key;
    else
      *head_ = key;
    tail_ = key;
    return key;
  }
  void value(std::int32_t time, float v) { append(time, Lt_VALUE)->value[0] = v; }
  // Frees the keys made, to begin again.
  void clear() {
    if (*head_) LX_Delete_All_AnimKeyframe_Nodes(head_);
    *head_ = nullptr;
    tail_ = nullptr;
  }
  LX_AnimKeyframe_Node** head() const { return head_; }

 private:
  LX_AnimKeyframe_Node** head_;
  LX_AnimKeyframe_Node* tail_ = nullptr;
};

// One list a resampling makes, and whether its reduction reads the values
// as angles.
struct Result_List {
  Key_List_Builder* keys;
  std::int16_t angles;
};

// A steady track of more frames than this makes only the frames its
// reduction can keep, and the frames whose removal leaves them as they
// would be after all the others' (lx_anim_flat_keys_reduce_alike).
constexpr std::int64_t kFlatFrames = 6;

// Makes the lists over the range and reduces them when the scene asks for
// it: take(t, &sample) evaluates the controllers at frame t (false ends the
// resampling there, with the keys made so far and nothing else done),
// put(t, sample) appends the frame's keys, finish() works over the whole
// lists (unwrapping, relative rotations). A steady track (one that cannot
// change over the range) is evaluated at its first frame only, every frame
// holding a copy; when it is to be reduced, only the first two frames and
// the last four are made, and reduced as those of the whole range would be.
// False when take failed.
template <typename Sample, typename Take, typename Put, typename Finish>
bool make_lists(const Resample_Range& range, bool steady, std::initializer_list<Result_List> lists, Take&& take,
                Put&& put, Finish&& finish) {
  if (!lx_anim_resample_steady_tracks) steady = false;
  Sample first{};
  if (steady && !take(range.time(0), &first)) return false;
  auto frame = [&](std::int64_t k) {
    const std::int32_t t = range.time(k);
    if (steady) {
      put(t, first);
      return true;
    }
    Sample sample{};
    if (!take(t, &sample)) return false;
    put(t, sample);
    return true;
  };
  if (steady && curr_scene->export_reduce_keys && range.frames > kFlatFrames) {
    const std::int64_t n = range.frames;
    for (std::int64_t k : {std::int64_t{0}, std::int64_t{1}, n - 4, n - 3, n - 2, n - 1}) frame(k);
    finish();
    bool alike = true;
    for (const Result_List& l : lists) {
      const LX_AnimKeyframe_Node* keys = *l.keys->head();
      alike = alike && (!keys || lx_anim_flat_keys_reduce_alike(keys, l.angles));
    }
    if (alike) {
      for (const Result_List& l : lists) lx_anim_reduce_flat_keys(l.keys->head(), l.angles);
      ++lx_anim_steady_resamplings;
      return true;
    }
    for (const Result_List& l : lists) l.keys->clear();
  }
  for (std::int64_t k = 0; k < range.frames; ++k)
    if (!frame(k)) return false;
  finish();
  if (curr_scene->export_reduce_keys)
    for (const Result_List& l : lists) LX_ReduceKeys(l.keys->head(), range.start, range.end, range.step, l.angles);
  return true;
}

bool any_keys(std::initializer_list<LX_AnimKeyframe_Node* const*> heads) {
  for (LX_AnimKeyframe_Node* const* head : heads)
    if (*head) return true;
  return false;
}

bool steady(std::initializer_list<const LX_AnimController_Struct*> controllers, bool rotation = false) {
  for (const LX_AnimController_Struct* c : controllers)
    if (!lx_anim_controller_is_steady(c, rotation)) return false;
  return true;
}

void decompose(const LdMatrix& m, std::int32_t euler_order, double* angles) {
  LdEulerAngles ea{};
  if (euler_order == 6)
    Lx_Matrix2HPB(&m, &ea);
  else
    Lx_Matrix2Euler(&m, euler_order, &ea);
  angles[0] = ea.a1;
  angles[1] = ea.a2;
  angles[2] = ea.a3;
}

struct Three_Values {
  float v[3];
};

void put_values(Key_List_Builder* lists, std::int32_t t, const Three_Values& s) {
  for (int i = 0; i < 3; ++i) lists[i].value(t, s.v[i]);
}

// Quaternion keys of the rotation each frame's evaluation gives, made
// relative to their previous key at the end.
template <typename Evaluate>
int resample_to_quaternions(const Resample_Range& range, bool is_steady, LX_AnimKeyframe_Node** out,
                            Evaluate&& evaluate) {
  Key_List_Builder list(out);
  auto take = [&](std::int32_t t, LdQuaternion* q) {
    LdMatrix m;
    if (evaluate(t, &m))
      Lx_Matrix_RotationMatrix2Q(&m, q);
    else
      Lx_QSet(q, 0.0f, 0.0f, 0.0f, 1.0f);
    Lx_QClampAngleAxisTo180(q);
    return true;
  };
  auto put = [&](std::int32_t t, const LdQuaternion& q) {
    LX_AnimKeyframe_Node* key = list.append(t, Lt_QUATVALUE);
    key->absolute_rotation = q;
    key->rotation_forms = LX_KF_QUAT_SET;
  };
  auto finish = [&] {
    if (LX_AnimKeyframe_Node* first = *out) {
      first->rotation = first->absolute_rotation;
      for (LX_AnimKeyframe_Node* key = first->next; key; key = key->next)
        Lx_QDivide(&key->previous->absolute_rotation, &key->absolute_rotation, &key->rotation);
    }
  };
  make_lists<LdQuaternion>(range, is_steady, {{&list, 0}}, take, put, finish);
  return *out != nullptr;
}

}  // namespace

std::int32_t lx_anim_resample_step() {
  std::int32_t rate = curr_scene ? curr_scene->anim_frame_rate : 30;
  if (rate < 1) rate = 1;
  const float step = 4800.0f / static_cast<float>(rate);
  return step < 1.0f ? 1 : static_cast<std::int32_t>(step);
}

void lx_unwrap_resampled_angles(LX_AnimKeyframe_Node* first) {
  if (!first) return;
  for (LX_AnimKeyframe_Node* key = first->next; key; key = key->next)
    if (std::fabs(std::fabs(static_cast<double>(key->value[0]) - key->previous->value[0]) - kTwoPi) <= kTurnTolerance)
      key->value[0] = key->previous->value[0];
  for (const LX_AnimKeyframe_Node* key = first; key; key = key->next)
    if (std::fabs(std::fabs(static_cast<double>(key->value[0])) - kTwoPi) > kTurnTolerance) return;
  for (LX_AnimKeyframe_Node* key = first; key; key = key->next) key->value[0] = 0.0f;
}

int LX_ResampleQuaternionKeyframeRotationsToEulerRotationKeyframes(LX_AnimController_Struct* rotation,
                                                                   std::int32_t euler_order,
                                                                   LX_AnimKeyframe_Node** x,
                                                                   LX_AnimKeyframe_Node** y,
                                                                   LX_AnimKeyframe_Node** z) {
  Key_List_Builder lists[3] = {Key_List_Builder(x), Key_List_Builder(y), Key_List_Builder(z)};
  Resample_Range range;
  if (!rotation || !resample_range("LX_ResampleQuaternionKeyframeRotationsToEulerRotationKeyframes()", {rotation},
                                   &range))
    return 0;
  LX_AnimKeyframe_Node* hints[4] = {};
  auto take = [&](std::int32_t t, Three_Values* s) {
    double angles[3] = {0.0, 0.0, 0.0};
    LdMatrix m;
    if (lx_anim_evaluate_rotation_from(t, nullptr, nullptr, nullptr, rotation, 0, hints, &m))
      decompose(m, euler_order, angles);
    for (int i = 0; i < 3; ++i) s->v[i] = static_cast<float>(angles[i]);
    return true;
  };
  auto put = [&](std::int32_t t, const Three_Values& s) { put_values(lists, t, s); };
  auto finish = [&] {
    for (LX_AnimKeyframe_Node** head : {x, y, z}) lx_unwrap_resampled_angles(*head);
  };
  make_lists<Three_Values>(range, steady({rotation}, true), {{&lists[0], 1}, {&lists[1], 1}, {&lists[2], 1}}, take,
                           put, finish);
  return any_keys({x, y, z});
}

int LX_ResampleMotionChannelToXYZKeyframes(LX_AnimController_Struct* path, LX_AnimKeyframe_Node** x,
                                           LX_AnimKeyframe_Node** y, LX_AnimKeyframe_Node** z) {
  Key_List_Builder lists[3] = {Key_List_Builder(x), Key_List_Builder(y), Key_List_Builder(z)};
  Resample_Range range;
  if (!path || !resample_range("LX_ResampleMotionChannelToXYZKeyframes()", {path}, &range)) return 0;
  LX_AnimKeyframe_Node* hint = nullptr;
  auto take = [&](std::int32_t t, Three_Values* s) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (!lx_anim_evaluate_single_from(0.0f, path, &hint, t, v)) v[0] = v[1] = v[2] = 0.0f;
    for (int i = 0; i < 3; ++i) s->v[i] = v[i];
    return true;
  };
  auto put = [&](std::int32_t t, const Three_Values& s) { put_values(lists, t, s); };
  make_lists<Three_Values>(range, steady({path}), {{&lists[0], 0}, {&lists[1], 0}, {&lists[2], 0}}, take, put,
                           [] {});
  return any_keys({x, y, z});
}

int LX_ResampleXYZKeyframesToMotionPath(LX_AnimController_Struct* x, LX_AnimController_Struct* y,
                                        LX_AnimController_Struct* z, LX_AnimKeyframe_Node** path) {
  Key_List_Builder list(path);
  Resample_Range range;
  if ((!x && !y && !z) || !resample_range("LX_ResampleXYZKeyframesToMotionPath()", {x, y, z}, &range)) return 0;
  LX_AnimController_Struct* const controllers[3] = {x, y, z};
  LX_AnimKeyframe_Node* hints[3] = {};
  auto take = [&](std::int32_t t, Three_Values* s) {
    for (int i = 0; i < 3; ++i) {
      float v[3] = {0.0f, 0.0f, 0.0f};
      s->v[i] = controllers[i] && lx_anim_evaluate_single_from(0.0f, controllers[i], &hints[i], t, v) ? v[0] : 0.0f;
    }
    return true;
  };
  auto put = [&](std::int32_t t, const Three_Values& s) {
    LX_AnimKeyframe_Node* key = list.append(t, Lt_VECTORVALUE);
    for (int i = 0; i < 3; ++i) key->value[i] = s.v[i];
  };
  make_lists<Three_Values>(range, steady({x, y, z}), {{&list, 0}}, take, put, [] {});
  return *path != nullptr;
}

int LX_ResampleAngleAxisKeyframeRotationsToQuaternionRotationKeyframes(LX_AnimController_Struct* rotation,
                                                                       LX_AnimKeyframe_Node** quaternion) {
  *quaternion = nullptr;
  Resample_Range range;
  if (!rotation ||
      !resample_range("LX_ResampleAngleAxisKeyframeRotationsToQuaternionRotationKeyframes()", {rotation}, &range))
    return 0;
  LX_AnimKeyframe_Node* hints[4] = {};
  return resample_to_quaternions(range, steady({rotation}, true), quaternion, [&](std::int32_t t, LdMatrix* m) {
    return lx_anim_evaluate_rotation_from(t, nullptr, nullptr, nullptr, rotation, 0, hints, m) != 0;
  });
}

int LX_ResampleEulerKeyframeRotationsToQuaternionRotationKeyframes(LX_AnimController_Struct* x,
                                                                   LX_AnimController_Struct* y,
                                                                   LX_AnimController_Struct* z,
                                                                   std::int32_t euler_order,
                                                                   LX_AnimKeyframe_Node** quaternion) {
  *quaternion = nullptr;
  Resample_Range range;
  if ((!x && !y && !z) ||
      !resample_range("LX_ResampleEulerKeyframeRotationsToQuaternionRotationKeyframes()", {x, y, z}, &range))
    return 0;
  LX_AnimKeyframe_Node* hints[4] = {};
  return resample_to_quaternions(range, steady({x, y, z}), quaternion, [&](std::int32_t t, LdMatrix* m) {
    return lx_anim_evaluate_rotation_from(t, x, y, z, nullptr, euler_order, hints, m) != 0;
  });
}

int LX_ResampleSingleFloatKeyframes(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node** values) {
  Key_List_Builder list(values);
  Resample_Range range;
  if (!controller || !resample_range("LX_ResampleSingleFloatKeyframes()", {controller}, &range)) return 0;
  LX_AnimKeyframe_Node* hint = nullptr;
  struct Value {
    bool given;
    float v;
  };
  auto take = [&](std::int32_t t, Value* s) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    s->given = lx_anim_evaluate_single_from(0.0f, controller, &hint, t, v) != 0;
    s->v = v[0];
    return true;
  };
  auto put = [&](std::int32_t t, const Value& s) {
    if (s.given) list.value(t, s.v);
  };
  make_lists<Value>(range, steady({controller}), {{&list, 0}}, take, put, [] {});
  return *values != nullptr;
}

int LX_ResampleCameraMovementKeyframesToEulerKeyframes(std::int16_t mirror, const Camera_Type* camera,
                                                       LX_AnimController_Struct* const* c,
                                                       LX_AnimKeyframe_Node** const* results) {
  Key_List_Builder lists[6] = {Key_List_Builder(results[0]), Key_List_Builder(results[1]),
                               Key_List_Builder(results[2]), Key_List_Builder(results[3]),
                               Key_List_Builder(results[4]), Key_List_Builder(results[5])};
  // The timing paths alone animate nothing.
  if (!camera || !(c[0] || c[1] || c[2] || c[3] || c[5] || c[6] || c[7] || c[8] || c[10])) return 0;
  // Camera slots 0-10: X, Y, Z, path, timing, look-at path, look-at timing,
  // look-at X, Y, Z, roll; the arguments put look-at X, Y, Z before the
  // look-at path.
  LX_AnimController_Struct* const slots[11] = {c[0], c[1], c[2], c[3], c[4], c[8], c[9], c[5], c[6], c[7], c[10]};
  Resample_Range range;
  if (!resample_range("LX_ResampleCameraMovementKeyframesToEulerKeyframes()",
                      {c[0], c[1], c[2], c[4], c[5], c[6], c[7], c[9], c[10]}, &range))
    return 0;
  LdMatrix mirror_matrix;
  make_identity(&mirror_matrix);
  mirror_matrix.m[2][2] = -1.0f;
  struct Pose {
    float values[6];
  };
  auto take = [&](std::int32_t t, Pose* s) {
    LdHVector from = camera->look_from;
    LdHVector at = camera->look_at;
    LdHVector up = camera->up;
    float* values = s->values;
    for (int i = 0; i < 6; ++i) values[i] = 0.0f;
    if (lx_anim_evaluate_camera_vectors(t, slots, &from.x, &at.x, &up.x)) {
      LdMatrix world_to_eye;
      LdMatrix eye_to_world;
      if (!LX_Create_Basic_World2Eye_Matrix(&world_to_eye, &from, &at, &up, camera->twist)) return false;
      if (InvertMatrix(&world_to_eye, &eye_to_world) != 0) return false;
      if (mirror) Lx_Matrix_Multiply(1, &eye_to_world, &mirror_matrix, &eye_to_world);
      for (int i = 0; i < 3; ++i) {
        values[i] = eye_to_world.m[3][i];
        eye_to_world.m[3][i] = 0.0f;
      }
      LdEulerAngles ea{};
      Lx_Matrix2HPB(&eye_to_world, &ea);
      const double angles[3] = {ea.a1, ea.a2, ea.a3};
      for (int i = 0; i < 3; ++i) {
        double a = angles[i];
        while (a < 0.0) a += kTwoPi;
        values[3 + i] = static_cast<float>(a);
      }
    }
    return true;
  };
  auto put = [&](std::int32_t t, const Pose& s) {
    for (int i = 0; i < 6; ++i) lists[i].value(t, s.values[i]);
  };
  auto finish = [&] {
    for (int i = 3; i < 6; ++i) lx_unwrap_resampled_angles(*results[i]);
  };
  const bool is_steady = steady({c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10]});
  if (!make_lists<Pose>(range, is_steady,
                        {{&lists[0], 0}, {&lists[1], 0}, {&lists[2], 0}, {&lists[3], 1}, {&lists[4], 1}, {&lists[5], 1}},
                        take, put, finish))
    return 0;
  return any_keys({results[0], results[1], results[2], results[3], results[4], results[5]});
}
