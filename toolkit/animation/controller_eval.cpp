// Controller evaluation at a time in ticks, the extrapolation modes, the
// derived values of the keys, and the API call that evaluates a controller
// given by node or by name.
#include "toolkit/animation/controller_eval.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "toolkit/animation/bezier_keys.h"
#include "toolkit/animation/tcb_keys.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/nodes.h"

namespace {

// Components written for a key list: three for vector keys, else one.
int written_components(int n) { return n == 3 ? 3 : 1; }

// Vector keys need room for three floats at out; for other lists one float is written.
void write_value(const LX_AnimKeyframe_Node* key, int n, float* out) {
  for (int i = 0; i < written_components(n); ++i) out[i] = key->value[i];
}

// Where a walk for t may start: from a key at or before t (a caller's
// hint, moved back as far as needed) the answer is the one a walk from the
// first key finds, since the list is in time order. The last key has no
// segment of its own, so its previous one is taken.
LX_AnimKeyframe_Node* walk_start(LX_AnimKeyframe_Node* first, LX_AnimKeyframe_Node* hint, std::int32_t t) {
  // A hint must be a key of this same list and still alive, because its links are followed without
  // comparing it with first.
  if (!hint) return first;
  while (hint->previous && hint->time > t) hint = hint->previous;
  if (!hint->next && hint->previous) hint = hint->previous;
  return hint;
}

// The segment q .. q->next that holds t, with the fraction u; false when
// the walk ends at the last key without one (t before its time).
bool bracket(LX_AnimKeyframe_Node* first, std::int32_t t, LX_AnimKeyframe_Node** q_out, float* u) {
  if (!first->next) return false;
  for (LX_AnimKeyframe_Node *q = first, *p = first->next; p; q = p, p = p->next) {
    // A key's own time opens its segment. With keys at 0, 100 and 200, a time of 100 gives the key
    // at 100 with u = 0, and 150 gives u = 0.5. Two keys at the same time can never match, so the
    // division is never by zero. The differences are taken in 64 bits because keys far apart could
    // overflow 32.
    if (q->time <= t && t < p->time) {
      *q_out = q;
      *u = static_cast<float>(static_cast<std::int64_t>(t) - q->time) /
           static_cast<float>(static_cast<std::int64_t>(p->time) - q->time);
      return true;
    }
    // At or past the last key the final segment is returned with u = 1: with the same keys, 200
    // and 250 both give the key at 100.
    if (!p->next) {
      if (t < p->time) return false;
      *q_out = q;
      *u = 1.0f;
      return true;
    }
  }
  return false;
}

std::int32_t clamp_time(std::int64_t t) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, INT32_MIN, INT32_MAX));
}

// Both rotation forms of every key, then the absolute rotations: the
// running product of the relative rotations.
void derive_rotations(LX_AnimKeyframe_Node* first) {
  // The list must not be empty. Keys hold turns relative to the key before them, and this may be
  // run again on keys already filled.
  for (LX_AnimKeyframe_Node* key = first; key; key = key->next) {
    if (!(key->rotation_forms & LX_KF_ANGLEAXIS_SET)) {
      Lx_Q2AngleAxis(&key->rotation, &key->axis, &key->angle);
      key->rotation_forms |= LX_KF_ANGLEAXIS_SET;
    }
    // Reversing both angle and axis leaves the rotation the same, so a quaternion already present
    // stays correct.
    if (key->angle < 0.0) {
      key->angle = -key->angle;
      key->axis = {-key->axis.x, -key->axis.y, -key->axis.z};
    }
    if (!(key->rotation_forms & LX_KF_QUAT_SET)) {
      Lx_MakeAngleAxisPositive(&key->axis, &key->angle);
      Lx_AngleAxis2Q(&key->axis, key->angle, &key->rotation, 0);
      key->rotation_forms |= LX_KF_QUAT_SET;
    }
  }
  // Relative turns of 30, 40 and 50 degrees about one axis give absolute turns of 30, 70 and 120.
  // The first key's absolute rotation is its own, which is why the evaluation may return
  // first->rotation.
  LdQuaternion running = first->rotation;
  first->absolute_rotation = running;
  for (LX_AnimKeyframe_Node* key = first->next; key; key = key->next) {
    // Rotations do not commute, so the order of the operands matters: the key's own turn comes
    // first, the product so far second.
    Lx_QMultiply(&key->rotation, &running, &running);
    key->absolute_rotation = running;
  }
}

}  // namespace

// True when every time gives the same value. In doubt the answer is false: Bezier and TCB lists of
// two or more keys are not compared at all.
bool lx_anim_controller_is_steady(const LX_AnimController_Struct* controller, bool rotation) {
  if (!controller) return true;
  if (controller->type == Lt_NOISE) return false;
  const LX_AnimKeyframe_Node* first = controller->first_key;
  if (!first || !first->next) return true;
  // Equal rotation keys still move, since they are relative: two keys of 30 degrees about one axis
  // go from 30 to 60.
  if (rotation || (controller->type != Lt_KFCONSTANT && controller->type != Lt_KFLINEAR)) return false;
  // Linear interpolation between equal finite values gives the value back
  // exactly (the sum is taken in double); with an infinite one it gives NaN.
  const int c = written_components(LX_KeyframeGetNumValueComponents(first));
  for (int i = 0; i < c; ++i)
    if (!std::isfinite(first->value[i])) return false;
  // Compares bits, so 0.0 and -0.0 count as different and the answer is false.
  for (const LX_AnimKeyframe_Node* key = first->next; key; key = key->next)
    if (key->value_kind != first->value_kind || std::memcmp(key->value, first->value, c * sizeof(float)) != 0)
      return false;
  return true;
}

// Maps a time outside the keys to one inside them where the mode asks for it. Times on the first
// or last key count as inside and come back unchanged.
std::int32_t lx_anim_extrapolate_time(LX_AnimController_Struct* controller, std::int32_t time) {
  if (!controller || !controller->first_key) return time;
  LX_UpdateLastKeyframePointer(controller);
  const LX_AnimKeyframe_Node* last = controller->last_key ? controller->last_key : controller->first_key;
  const std::int64_t f = controller->first_key->time;
  const std::int64_t l = last->time;
  const std::int64_t d = l - f;
  const std::int64_t t = time;
  LdToken mode;
  if (t < f)
    mode = controller->pre_extrapolation;
  else if (t > l)
    mode = controller->post_extrapolation;
  else
    return time;

  // The remainder takes the sign of t - f, so a negative one is counted back from the last key.
  // With keys from 100 to 300, a time of 350 gives 150 and 50 gives 250. With no length to divide
  // by, the time is returned as it is.
  auto wrapped = [&]() -> std::int64_t {
    if (d <= 0) return t;
    const std::int64_t r = (t - f) % d;
    return r < 0 ? l + r : f + r;
  };
  if (mode == Lt_CONSTANT) return clamp_time(t < f ? f : l);
  if (mode == Lt_LOOP || mode == Lt_CYCLE) return clamp_time(wrapped());
  // Laps outside the keys count from 1; odd ones run backwards. With keys from 100 to 300, 350 is
  // in lap 1 and its wrapped 150 is mirrored to 250, while 550 is in lap 2 and stays at 150.
  if (mode == Lt_PINGPONG) {
    std::int64_t cycle = 1;
    if (d > 0) cycle = (t > l ? (t - l) / d : std::llabs(t - f) / d) + 1;
    const std::int64_t w = wrapped();
    return clamp_time(cycle % 2 == 0 ? w : l - w + f);
  }
  // Other modes leave the time outside the range. The evaluators then hold the nearest end: the
  // first key by their early return, the last one through u = 1 in bracket().
  return time;
}

// Does its work once per change of the keys. Code that edits keys has to clear derived_current, or
// the old terms stay in use.
void LX_ComputeKeyFrameDerivatives(LX_AnimController_Struct* controller, int components) {
  if (!controller || controller->derived_current) return;
  LX_AnimKeyframe_Node* first = controller->first_key;
  // Every rotation list needs its absolute rotations, whatever its type:
  // constant and linear controllers interpolate them too.
  if (components == 4 && first) derive_rotations(first);
  const bool spline = controller->type == Lt_KFBEZIER || controller->type == Lt_KFTCB;
  if (!spline || !first || !first->next) {
    // Marked as done even though there are no spline terms to compute, so later evaluations do not
    // come back here.
    controller->derived_current = 1;
    return;
  }
  if (components == 4) {
    for (LX_AnimKeyframe_Node* key = first; key; key = key->next)
      if (controller->type == Lt_KFBEZIER)
        LX_BezierQuat_CompAB(key);
      else
        LX_TCBComputeQuaternion_AB_Terms(controller, key);
  } else if (controller->type == Lt_KFBEZIER) {
    // The tangent update receives the controller, so its cached last key is brought up to date
    // first.
    LX_UpdateLastKeyframePointer(controller);
    for (LX_AnimKeyframe_Node* key = first; key; key = key->next)
      LX_Bezier_UpdateTangentValues(controller, key, components);
  } else if (first->next->next) {
    // Runs over the inner keys only; the first and last have a neighbour on one side and get their
    // own routines. A list of two has no inner key and is handled apart.
    for (LX_AnimKeyframe_Node* key = first->next; key->next; key = key->next)
      LX_TCBCompDeriv(controller, key, components);
    LX_TCBCompFirstDeriv(controller, first, components);
    LX_TCBCompLastDeriv(controller, lx_anim_last_keyframe(first), components);
  } else {
    LX_TCBComp2KeyFrameDeriv(controller, first, components);
  }
  controller->derived_current = 1;
}

// Without a hint each call searches from the first key; for a run of rising times the variant with
// a hint saves that walk.
int LX_AnimEvaluateSingleValueController(float default_value, LX_AnimController_Struct* controller,
                                         std::int32_t time, float* out) {
  return lx_anim_evaluate_single_from(default_value, controller, nullptr, time, out);
}

int LX_AnimEvaluateQuaternionValueController(LX_AnimController_Struct* controller, std::int32_t time,
                                             LdQuaternion* out) {
  return lx_anim_evaluate_quaternion_from(controller, nullptr, time, out);
}

// Returns 0 and leaves out untouched when there is no controller or no key. A hint, if given, may
// point to null at first and must be dropped once keys are deleted.
int lx_anim_evaluate_single_from(float /*default_value*/, LX_AnimController_Struct* controller,
                                 LX_AnimKeyframe_Node** hint, std::int32_t time, float* out) {
  if (!controller || !controller->first_key) return 0;
  LX_AnimKeyframe_Node* first = controller->first_key;
  const int n = LX_KeyframeGetNumValueComponents(first);
  if (controller->type == Lt_NOISE || !first->next) {
    if (controller->type != Lt_NOISE && !controller->derived_current) LX_ComputeKeyFrameDerivatives(controller, n);
    write_value(first, n, out);
    return 1;
  }
  if (!controller->derived_current) LX_ComputeKeyFrameDerivatives(controller, n);
  // Refreshed before last_key is read, since edits may have invalidated the cached pointer.
  LX_UpdateLastKeyframePointer(controller);
  LX_AnimKeyframe_Node* last = controller->last_key;
  std::int32_t t = time;
  if (t < first->time || t > last->time) t = lx_anim_extrapolate_time(controller, t);
  // At or before the first key (the modes that leave the time alone) the
  // first key holds.
  if (t <= first->time) {
    write_value(first, n, out);
    return 1;
  }
  LX_AnimKeyframe_Node* q = nullptr;
  float u = 0.0f;
  if (!bracket(walk_start(first, hint ? *hint : nullptr, t), t, &q, &u)) {
    write_value(last, n, out);
    return 1;
  }
  // The next call starts from this segment, so playing forward takes few steps. The early returns
  // leave the hint alone, and walk_start() moves it back when time runs backwards.
  if (hint) *hint = q;
  const LX_AnimKeyframe_Node* p = q->next;
  const int c = written_components(n);
  if (controller->type == Lt_KFCONSTANT) {
    // The value jumps at the next key's time. With 5 at time 0 and 9 at time 100 as the last key,
    // 50 gives 5 and 100 gives 9; without the test on u the last value would never appear.
    write_value(u >= 1.0f ? p : q, n, out);
  } else if (controller->type == Lt_KFLINEAR) {
    for (int i = 0; i < c; ++i)
      out[i] = static_cast<float>(static_cast<double>(p->value[i]) * u + static_cast<double>(q->value[i]) * (1.0 - u));
  } else if (controller->type == Lt_KFBEZIER) {
    LX_Bezier_InterpolateValue(controller, q, first, last, u, out, c);
  } else if (controller->type == Lt_KFTCB) {
    LX_TCB_InterpolateValue(controller, q, u, out, c);
  }
  return 1;
}

// Follows the same path as the single-value version, but blends absolute rotations: the stored
// ones are steps from key to key, and mixing those would not give an orientation.
int lx_anim_evaluate_quaternion_from(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node** hint,
                                     std::int32_t time, LdQuaternion* out) {
  if (!controller || !controller->first_key) return 0;
  LX_AnimKeyframe_Node* first = controller->first_key;
  if (controller->type == Lt_NOISE) {
    *out = first->absolute_rotation;
    return 1;
  }
  if (!controller->derived_current) LX_ComputeKeyFrameDerivatives(controller, 4);
  if (!first->next) {
    *out = first->rotation;
    return 1;
  }
  LX_UpdateLastKeyframePointer(controller);
  LX_AnimKeyframe_Node* last = controller->last_key;
  std::int32_t t = time;
  if (t < first->time || t > last->time) t = lx_anim_extrapolate_time(controller, t);
  if (t <= first->time) {
    *out = first->rotation;
    return 1;
  }
  LX_AnimKeyframe_Node* q = nullptr;
  float u = 0.0f;
  if (!bracket(walk_start(first, hint ? *hint : nullptr, t), t, &q, &u)) {
    *out = last->absolute_rotation;
    return 1;
  }
  if (hint) *hint = q;
  const LX_AnimKeyframe_Node* p = q->next;
  if (controller->type == Lt_KFCONSTANT)
    *out = u >= 1.0f ? p->absolute_rotation : q->absolute_rotation;
  else if (controller->type == Lt_KFLINEAR)
    Lx_QSlerp(&q->absolute_rotation, &p->absolute_rotation, u, out);
  else if (controller->type == Lt_KFBEZIER)
    LX_Bezier_InterpolateQuat(controller, q, u, out);
  else if (controller->type == Lt_KFTCB)
    LX_TCB_InterpolateQuat(controller, q, u, out);
  else if (controller->type == Lt_TRANSLATEPATH)
    *out = q->absolute_rotation;
  return 1;
}

// Returns 1 on success and 0 on failure. The first float is zeroed up front, so a failed call
// leaves 0 there; a controller with vector keys writes three floats, and out must have room for
// them.
int Lx_AnimEvaluateSingleValueController(LdToken selector, const void* controller, float default_value,
                                         LdInt time, float* out) {
  static const char* const kCaller = "Lx_AnimEvaluateSingleValueController()";
  if (!out) return 0;
  out[0] = 0.0f;
  LX_Check_If_Initialized(kCaller);
  const LdToken which = LX_Lookup_Token(kCaller, selector);
  if (!which) return 0;
  if (which != Lt_CTRLRID && which != Lt_CTRLRNAME) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", kCaller, which, Lt_CTRLRID, Lt_CTRLRNAME);
    return 0;
  }
  Comm_Type* node = nullptr;
  if (which == Lt_CTRLRNAME) {
    const void* name = nullptr;
    if (LX_Parse_Ptr(kCaller, controller, &name, Lt_CTRLRNAME)) return 0;
    if (!LX_Check_Name(kCaller, static_cast<const char*>(name), 0)) return 0;
    // An unknown name gives 0 without an error being reported here.
    node = find_anim_controller(static_cast<const char*>(name));
    if (!node) return 0;
  } else {
    if (!controller) return 0;
    // Only an address of one of the scene's controllers is read.
    if (!LX_Anim_Is_Controller_Node(controller)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_BAD_CTRLRID", kCaller);
      return 0;
    }
    node = static_cast<Comm_Type*>(const_cast<void*>(controller));
  }
  // A controller node can exist before a controller is assigned to it; its record is needed for
  // the evaluation below.
  if (!node->payload) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_CTRLR_NONEASSIGNED", kCaller, node->name);
    return 0;
  }
  return LX_AnimEvaluateSingleValueController(default_value, LX_Controller_Of(node), time, out);
}
