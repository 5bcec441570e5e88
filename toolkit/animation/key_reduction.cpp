// Key reduction. The curve through all keys is sampled once; each candidate
// key is then taken out on trial and the curve without it compared with the
// samples over a window of a few keys around it. Evaluation starts from the
// window's own keys, so a list of n keys costs about n short windows.
#include "toolkit/animation/key_reduction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "toolkit/animation/controller_eval.h"
#include "toolkit/animation/keyframe_list.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kPi = std::numbers::pi;
constexpr double kExtremum = 1e-4;
// Keys on each side of a candidate whose curve its removal can change.
constexpr int kWindowKeys = 4;
constexpr int kInterruptEvery = 50;
// A sample table beyond this (a range of years at one tick a step) is not
// made: the list is left as it is.
constexpr std::int64_t kMostSamples = std::int64_t{1} << 26;

// The unreduced curve at each sample time, in the form the list's keys take.
struct Reduction_Samples {
  int components = 1;
  std::vector<float> values;  // 1 or 3 floats a sample
  std::vector<LdQuaternion> rotations;
  std::vector<unsigned char> present;
};

double relative_angle(const LX_AnimKeyframe_Node* key) {
  LdQuaternion q = key->rotation;
  LdVector axis;
  double angle = 0.0;
  Lx_Q2AngleAxis(&q, &axis, &angle);
  return angle;
}

// Keys that mark a turn of the curve stay whatever the tolerance says.
bool keeps_rotation_peak(const LX_AnimKeyframe_Node* previous, const LX_AnimKeyframe_Node* key,
                         const LX_AnimKeyframe_Node* next) {
  const double ac = relative_angle(key);
  double an = relative_angle(next);
  double ap = relative_angle(previous);
  if (std::fabs(ac) + std::fabs(an) >= kPi || std::fabs(ac) + std::fabs(ap) >= kPi) return true;
  if (Lx_QDot(&previous->absolute_rotation, &key->absolute_rotation) < 0.0) ap = -ap;
  if (Lx_QDot(&next->absolute_rotation, &key->absolute_rotation) < 0.0) an = -an;
  return (ac - an < -kExtremum && ac - ap < -kExtremum) || (ac - an > kExtremum && ac - ap > kExtremum);
}

bool keeps_angle_peak(const LX_AnimKeyframe_Node* previous, const LX_AnimKeyframe_Node* key,
                      const LX_AnimKeyframe_Node* next) {
  const double v = key->value[0];
  const double n = next->value[0];
  const double p = previous->value[0];
  if (std::fabs(v - n) >= kPi || std::fabs(v - p) >= kPi) return true;
  return (v - n < -kExtremum && v - p < -kExtremum) || (v - n > kExtremum && v - p > kExtremum);
}

// What a trial removal changes in the neighbours, to put back on failure.
struct Neighbour_State {
  double previous_in[4], previous_out[4], next_in[4], next_out[4];
  LdQuaternion next_rotation;
  LdVector next_axis;
  double next_angle;
  std::int16_t next_forms;

  void save(const LX_AnimKeyframe_Node* previous, const LX_AnimKeyframe_Node* next) {
    std::copy_n(previous->in_tangent, 4, previous_in);
    std::copy_n(previous->out_tangent, 4, previous_out);
    std::copy_n(next->in_tangent, 4, next_in);
    std::copy_n(next->out_tangent, 4, next_out);
    next_rotation = next->rotation;
    next_axis = next->axis;
    next_angle = next->angle;
    next_forms = next->rotation_forms;
  }
  void restore(LX_AnimKeyframe_Node* previous, LX_AnimKeyframe_Node* next, bool rotation) const {
    std::copy_n(previous_in, 4, previous->in_tangent);
    std::copy_n(previous_out, 4, previous->out_tangent);
    std::copy_n(next_in, 4, next->in_tangent);
    std::copy_n(next_out, 4, next->out_tangent);
    if (!rotation) return;
    next->rotation = next_rotation;
    next->axis = next_axis;
    next->angle = next_angle;
    next->rotation_forms = next_forms;
  }
};

class Key_Reducer {
 public:
  Key_Reducer(LX_AnimController_Struct* controller, std::int32_t start, std::int32_t step, std::int64_t count,
              int components, bool angles, double distance, double angle)
      : c_(controller),
        start_(start),
        step_(step),
        count_(count),
        components_(components),
        angles_(angles),
        distance2_(distance * distance),
        angle2_(angle * angle) {}

  void sample() {
    samples_.components = components_;
    samples_.present.assign(static_cast<std::size_t>(count_), 0);
    if (components_ == 4)
      samples_.rotations.resize(static_cast<std::size_t>(count_));
    else
      samples_.values.resize(static_cast<std::size_t>(count_) * width());
    LX_AnimKeyframe_Node* hint = nullptr;
    for (std::int64_t k = 0; k < count_; ++k) samples_.present[k] = evaluate(k, &hint, at(k));
  }

  // True when the curve without the candidate (already taken out) stays
  // within the tolerances over the window.
  bool window_holds(LX_AnimKeyframe_Node* candidate) {
    LX_AnimKeyframe_Node* first = candidate;
    for (int i = 0; i < kWindowKeys && first->previous; ++i) first = first->previous;
    LX_AnimKeyframe_Node* last = candidate;
    for (int i = 0; i < kWindowKeys && last->next; ++i) last = last->next;
    const std::int64_t lo = std::max<std::int64_t>(0, (static_cast<std::int64_t>(first->time) - start_) / step_);
    const std::int64_t hi =
        std::min<std::int64_t>(count_ - 1, (static_cast<std::int64_t>(last->time) - start_) / step_);
    // The window's first key is still in the list (only the candidate is
    // out), so the search for each sample starts there.
    LX_AnimKeyframe_Node* hint = first;
    for (std::int64_t k = lo; k <= hi; ++k) {
      if (!samples_.present[k]) continue;
      if (components_ == 4) {
        LdQuaternion now;
        if (!lx_anim_evaluate_quaternion_from(c_, &hint, time_of(k), &now)) continue;
        if (!rotation_holds(samples_.rotations[k], now)) return false;
      } else {
        float now[3] = {0.0f, 0.0f, 0.0f};
        if (!lx_anim_evaluate_single_from(0.0f, c_, &hint, time_of(k), now)) continue;
        if (!value_holds(&samples_.values[k * width()], now)) return false;
      }
    }
    return true;
  }

 private:
  std::size_t width() const { return components_ == 3 ? 3 : 1; }
  std::int64_t at(std::int64_t k) const { return start_ + k * step_; }
  std::int32_t time_of(std::int64_t k) const { return static_cast<std::int32_t>(at(k)); }

  unsigned char evaluate(std::int64_t k, LX_AnimKeyframe_Node** hint, std::int64_t t) {
    const auto time = static_cast<std::int32_t>(t);
    if (components_ == 4) return lx_anim_evaluate_quaternion_from(c_, hint, time, &samples_.rotations[k]) != 0;
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (!lx_anim_evaluate_single_from(0.0f, c_, hint, time, v)) return 0;
    std::copy_n(v, width(), &samples_.values[k * width()]);
    return 1;
  }

  bool value_holds(const float* stored, const float* now) const {
    if (components_ == 3) {
      double d2 = 0.0;
      for (int i = 0; i < 3; ++i) {
        const double d = static_cast<double>(stored[i]) - now[i];
        d2 += d * d;
      }
      return d2 <= distance2_;
    }
    double d = static_cast<double>(stored[0]) - now[0];
    if (!angles_) return d * d <= distance2_;
    d *= kDegreesPerRadian;
    return d * d <= angle2_;
  }

  bool rotation_holds(const LdQuaternion& stored, LdQuaternion now) const {
    if (Lx_QDot(&now, &stored) < 0.0) Lx_QNegate(&now, &now);
    LdQuaternion between;
    Lx_QDivide(&now, &stored, &between);
    LdVector axis;
    double angle = 0.0;
    Lx_Q2AngleAxis(&between, &axis, &angle);
    angle *= kDegreesPerRadian;
    return angle * angle <= angle2_;
  }

  LX_AnimController_Struct* c_;
  std::int64_t start_;
  std::int64_t step_;
  std::int64_t count_;
  int components_;
  bool angles_;
  double distance2_;
  double angle2_;
  Reduction_Samples samples_;
};

}  // namespace

std::int64_t lx_anim_sample_count(std::int32_t start, std::int32_t end, std::int32_t step) {
  if (step < 1 || end < start) return 0;
  return (static_cast<std::int64_t>(end) - start) / step + 1;
}

void LX_FindKeyframeListTimeExtents(const LX_AnimKeyframe_Node* first, std::int16_t reset, std::int32_t* earliest,
                                    std::int32_t* latest) {
  if (reset) {
    *earliest = LX_ANIM_NO_EARLIEST;
    *latest = LX_ANIM_NO_LATEST;
  }
  for (; first; first = first->next) {
    if (first->time < *earliest) *earliest = first->time;
    if (first->time > *latest) *latest = first->time;
  }
}

namespace {

struct Tolerances {
  double distance;
  double angle;  // degrees
};

Tolerances tolerances() {
  double distance = curr_scene->export_reduce_distance;
  if (distance < 1e-5) distance = 0.5;
  double angle = curr_scene->export_reduce_angle;
  if (angle < 1e-5) angle = 5.0;
  return {distance, angle};
}

// With `flat` (lx_anim_reduce_flat_keys) every trial removal holds: the
// curve is neither sampled nor evaluated, and no interrupt is asked for.
void reduce(LX_AnimKeyframe_Node** head, std::int32_t start, std::int32_t end, std::int32_t step,
            std::int16_t angle_flag, bool flat) {
  if (!head || !*head || !curr_scene) return;
  const Tolerances tolerance = tolerances();
  const int total = lx_anim_count_keyframes(*head);
  if (total < 3) return;
  const std::int64_t samples = flat ? 0 : lx_anim_sample_count(start, end, step);
  if (!flat && (samples < 1 || samples > kMostSamples)) return;

  const std::string name = LX_MakeHandleNameUnique(Lt_ANIMCTRLR, "temp_dummy");
  Comm_Type* node = LX_Alloc_AnimController_Node(name.c_str());
  if (!node) return;
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  c->type = Lt_KFTCB;
  c->first_key = *head;
  const int components = LX_KeyframeGetNumValueComponents(*head);
  LX_ComputeKeyFrameDerivatives(c, components);
  LX_UpdateLastKeyframePointer(c);

  Key_Reducer reducer(c, start, step, samples, components, angle_flag != 0, tolerance.distance, tolerance.angle);
  if (!flat) reducer.sample();

  const bool rotation = components == 4;
  const bool angles = angle_flag != 0 && components == 1;
  int remaining = total;
  int tested = 0;
  LX_AnimKeyframe_Node* last = c->last_key;
  for (LX_AnimKeyframe_Node* key = (*head)->next; key && key != last;) {
    LX_AnimKeyframe_Node* next = key->next;
    ++tested;
    if (!flat && total > kInterruptEvery && tested % kInterruptEvery == 0 &&
        LX_Check_For_User_Interrupt_With_Stats(tested - 1, total))
      break;
    LX_AnimKeyframe_Node* previous = key->previous;
    if ((rotation && keeps_rotation_peak(previous, key, next)) || (angles && keeps_angle_peak(previous, key, next))) {
      key = next;
      continue;
    }
    // Trial removal: the neighbours are joined, the candidate keeps its own
    // links so that it can go back where it was.
    Neighbour_State saved;
    saved.save(previous, next);
    previous->next = next;
    next->previous = previous;
    lx_anim_prepare_key_removal(c, previous, key, next);
    if (!flat && !reducer.window_holds(key)) {
      previous->next = key;
      next->previous = key;
      saved.restore(previous, next, rotation);
    } else {
      std::free(key);
      --remaining;
    }
    if (remaining < 5) break;
    key = next;
  }

  c->first_key = nullptr;
  c->last_key = nullptr;
  c->tail_valid = 0;
  LX_Delete_AnimController_Node(node);
}

struct Spline_Settings {
  float values[5];
  explicit Spline_Settings(const LX_AnimKeyframe_Node* k)
      : values{k->tension, k->continuity, k->bias, k->ease_from, k->ease_to} {}
};

bool same_settings(const LX_AnimKeyframe_Node* a, const LX_AnimKeyframe_Node* b) {
  const Spline_Settings sa(a), sb(b);
  return a->value_kind == b->value_kind && a->rotation_forms == b->rotation_forms &&
         a->in_tangent_type == b->in_tangent_type && a->out_tangent_type == b->out_tangent_type &&
         a->flags == b->flags && std::memcmp(sa.values, sb.values, sizeof sa.values) == 0;
}

}  // namespace

void LX_ReduceKeys(LX_AnimKeyframe_Node** head, std::int32_t start, std::int32_t end, std::int32_t step,
                   std::int16_t angle_flag) {
  reduce(head, start, end, step, angle_flag, false);
}

void lx_anim_reduce_flat_keys(LX_AnimKeyframe_Node** head, std::int16_t angle_flag) {
  reduce(head, 0, 0, 1, angle_flag, true);
}

bool lx_anim_flat_keys_reduce_alike(const LX_AnimKeyframe_Node* first, std::int16_t angle_flag) {
  if (!first || !first->next || !curr_scene) return false;
  // Spline weights of finite settings, and an ease that stays within the
  // segment, keep the curve through equal values at that value but for
  // rounding, with tangents of zero.
  for (float f : Spline_Settings(first).values)
    if (!std::isfinite(f)) return false;
  if (first->ease_from < 0.0f || first->ease_to < 0.0f) return false;
  const LX_AnimKeyframe_Node* second = first->next;
  for (const LX_AnimKeyframe_Node* key = second; key; key = key->next)
    if (!same_settings(key, first)) return false;
  const Tolerances tolerance = tolerances();
  const int components = LX_KeyframeGetNumValueComponents(first);
  if (components == 4) {
    for (const LX_AnimKeyframe_Node* key = second; key; key = key->next)
      if (std::memcmp(&key->absolute_rotation, &first->absolute_rotation, sizeof(LdQuaternion)) != 0 ||
          std::memcmp(&key->rotation, &second->rotation, sizeof(LdQuaternion)) != 0)
        return false;
    // The relative rotations must come out of their angle-axis form as the
    // identity itself: products of them then stay the identity, and the
    // curve's samples agree to far within a thousandth of a degree.
    if (!(second->rotation_forms & LX_KF_QUAT_SET) || (second->rotation_forms & LX_KF_ANGLEAXIS_SET)) return false;
    LdQuaternion relative = second->rotation;
    LdVector axis;
    double angle = 0.0;
    Lx_Q2AngleAxis(&relative, &axis, &angle);
    const LdQuaternion identity = {0.0, 0.0, 0.0, 1.0};
    return std::memcmp(&relative, &identity, sizeof identity) == 0 && tolerance.angle >= 1e-3;
  }
  const int c = components == 3 ? 3 : 1;
  double largest = 0.0;
  for (int i = 0; i < c; ++i) {
    if (!std::isfinite(first->value[i])) return false;
    largest = std::max(largest, std::fabs(static_cast<double>(first->value[i])));
  }
  for (const LX_AnimKeyframe_Node* key = second; key; key = key->next)
    if (std::memcmp(key->value, first->value, c * sizeof(float)) != 0) return false;
  // A sample of the curve through equal values v lies within 2.4e-7 |v| of
  // v; two of them differ by less than twice 1e-6 |v|.
  const double apart = 2.0 * 1e-6 * largest * (c == 3 ? std::sqrt(3.0) : 1.0);
  if (angle_flag && c == 1) return apart * kDegreesPerRadian <= tolerance.angle;
  return apart <= tolerance.distance;
}
