// Bezier key interpolation and automatic tangents. A value key's out
// tangent is the slope leaving it and its in tangent the negated slope
// arriving, both in value units per tick; rotation keys keep their inner
// control quaternions in the tangent slots.
#include "toolkit/animation/bezier_keys.h"

#include <cmath>
#include <cstring>

#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"

namespace {

// Computes tangents for keys from their tangent types and evaluates the curve between two
// neighbouring keys, for values and for rotations. LX_Bezier_UpdateTangentValues handles linear,
// fast and flat sides itself and sends smooth and plateau sides to the derivative functions, which
// fit a parabola through three keys where they can. LX_Bezier_InterpolateValue then reads the out
// tangent of one key and the in tangent of the next, so tangents have to be brought up to date
// before evaluation. Rotation keys follow the same order, with LX_BezierQuat_CompAB before
// LX_Bezier_InterpolateQuat.
constexpr float kDegenerateTicks = 1e-5f;
constexpr float kEqualValues = 1e-4f;

// Value loops never go past the three stored components.
int value_count(int count) { return count < 1 ? 1 : (count > 3 ? 3 : count); }

// Makes a span usable as a divisor: keys at practically the same time count as 1 tick apart, so
// their slope is finite and equals the value difference.
float nondegenerate(float dt) { return std::fabs(dt) < kDegenerateTicks ? 1.0f : dt; }

void clear(double* tangent) { tangent[0] = tangent[1] = tangent[2] = tangent[3] = 0.0; }

// Types whose tangents are derived from the keys on both sides.
bool smooth_like(LdToken type) { return type == Lt_SMOOTH || type == Lt_PLATEAU; }
// Types whose tangent is zero, whatever the neighbours are.
bool flat_type(LdToken type) { return type == Lt_CONSTANT || type == Lt_SLOW; }
// Types that hold the value level between two keys of equal value.
bool levelling(LdToken type) { return type == Lt_PLATEAU || type == Lt_CLAMPED; }

// A plateau key at a local extremum in every component.
bool is_extremum(const LX_AnimKeyframe_Node* key, int n) {
  const LX_AnimKeyframe_Node* p = key->previous;
  const LX_AnimKeyframe_Node* q = key->next;
  // The comparisons are strict and must hold in every component, so a key equal to a neighbour in
  // one component is no extremum.
  if (p && q)
    return (lx_key_value_all_less(n, key, p) && lx_key_value_all_less(n, key, q)) ||
           (lx_key_value_all_greater(n, key, p) && lx_key_value_all_greater(n, key, q));
  // An end key is judged against its single neighbour; a key standing alone is never an extremum.
  const LX_AnimKeyframe_Node* only = p ? p : q;
  if (!only) return false;
  return lx_key_value_all_less(n, key, only) || lx_key_value_all_greater(n, key, only);
}

// scale * (to - from) / dt per component into tangent.
void slope(double* tangent, const LX_AnimKeyframe_Node* from, const LX_AnimKeyframe_Node* to, float dt,
           float scale, int n) {
  // Passing the key as from and its previous key as to gives the negated arriving slope that in
  // tangents hold. For values 0 then 30 over 300 ticks, the second key's in tangent is (0 - 30) /
  // 300 = -0.1.
  for (int i = 0; i < n; ++i) tangent[i] = scale * (to->value[i] - from->value[i]) / dt;
}

}  // namespace

LdQuaternion LX_Key_In_Quat(const LX_AnimKeyframe_Node* key) {
  return {key->in_tangent[0], key->in_tangent[1], key->in_tangent[2], key->in_tangent[3]};
}

LdQuaternion LX_Key_Out_Quat(const LX_AnimKeyframe_Node* key) {
  return {key->out_tangent[0], key->out_tangent[1], key->out_tangent[2], key->out_tangent[3]};
}

// Overwrites all four doubles of both slots, in the x, y, z, w order the two getters read back. A
// key therefore holds either value tangents or control quaternions, not both.
void LX_Key_Set_Control_Quats(LX_AnimKeyframe_Node* key, const LdQuaternion& a, const LdQuaternion& b) {
  const double in[4] = {a.x, a.y, a.z, a.w};
  const double out[4] = {b.x, b.y, b.z, b.w};
  std::memcpy(key->in_tangent, in, sizeof in);
  std::memcpy(key->out_tangent, out, sizeof out);
}

int lx_key_value_all_less(int count, const LX_AnimKeyframe_Node* key, const LX_AnimKeyframe_Node* other) {
  const int n = value_count(count);
  for (int i = 0; i < n; ++i)
    if (!(key->value[i] < other->value[i])) return 0;
  return 1;
}

int lx_key_value_all_greater(int count, const LX_AnimKeyframe_Node* key, const LX_AnimKeyframe_Node* other) {
  const int n = value_count(count);
  for (int i = 0; i < n; ++i)
    if (!(key->value[i] > other->value[i])) return 0;
  return 1;
}

float LX_Bezier_ComputeTimeDifferential(const LX_AnimKeyframe_Node* a, const LX_AnimKeyframe_Node* b,
                                        const LX_AnimKeyframe_Node* first, const LX_AnimKeyframe_Node* last) {
  // Subtracts in 64 bits to avoid overflow. When b is earlier, the span is b's distance from the
  // first key plus a's distance to the last: with keys from 0 to 1000, going from 900 to 100 gives
  // 100 + 100 = 200. From the last key to the first it is 0.
  if (b->time >= a->time) return static_cast<float>(static_cast<std::int64_t>(b->time) - a->time);
  return static_cast<float>(static_cast<std::int64_t>(b->time) - first->time) +
         static_cast<float>(static_cast<std::int64_t>(last->time) - a->time);
}

void LX_Bezier_InterpolateValue(LX_AnimController_Struct* /*controller*/, const LX_AnimKeyframe_Node* k,
                                const LX_AnimKeyframe_Node* first, const LX_AnimKeyframe_Node* last, float u,
                                float* out, int count) {
  const LX_AnimKeyframe_Node* n = k->next;
  const int c = value_count(count);
  // Past the last key there is no segment, so its value is held and u is ignored.
  if (!n) {
    for (int i = 0; i < c; ++i) out[i] = k->value[i];
    return;
  }
  // A constant type on either end of the segment makes it a step: k's value holds until u reaches
  // 1, then the next key's value appears.
  if (k->out_tangent_type == Lt_CONSTANT || n->in_tangent_type == Lt_CONSTANT) {
    for (int i = 0; i < c; ++i) out[i] = u < 1.0f ? k->value[i] : n->value[i];
    return;
  }
  // Tangents are ignored between keys that agree to within 0.0001 in every component, because
  // nonzero ones would bulge the curve away from the shared value.
  if (levelling(k->out_tangent_type) || levelling(n->in_tangent_type)) {
    bool flat = true;
    for (int i = 0; i < c; ++i) flat = flat && std::fabs(n->value[i] - k->value[i]) <= kEqualValues;
    if (flat) {
      for (int i = 0; i < c; ++i) out[i] = k->value[i];
      return;
    }
  }
  // A cubic Bezier's inner points lie a third of the span from its ends. For values 0 and 30 over
  // 300 ticks, h is 100; tangents of 0.1 and -0.1 put the inner points at 10 and 20, and u = 0.5
  // gives 15.
  const float h = LX_Bezier_ComputeTimeDifferential(k, n, first, last) / 3.0f;
  const float s = 1.0f - u;
  for (int i = 0; i < c; ++i) {
    const float p0 = k->value[i];
    const float p3 = n->value[i];
    const float p1 = static_cast<float>(p0 + static_cast<double>(h) * k->out_tangent[i]);
    // Added, not subtracted, because the in tangent already carries the negated slope.
    const float p2 = static_cast<float>(p3 + static_cast<double>(h) * n->in_tangent[i]);
    out[i] = p3 * u * u * u + s * (s * (s * p0 + 3.0f * u * p1) + 3.0f * u * u * p2);
  }
}

// Sets each side of the key from that side's type. A type handled by no branch, such as
// Lt_CLAMPED, leaves its tangent as it was, unless a derivative function called for the other side
// writes it.
void LX_Bezier_UpdateTangentValues(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key, int count) {
  const int n = value_count(count);
  // Must come first: last_key serves below both for wrapping around the list and for recognising
  // the end key.
  LX_UpdateLastKeyframePointer(controller);
  const LX_AnimKeyframe_Node* first = controller->first_key;
  const LX_AnimKeyframe_Node* last = controller->last_key;
  const LdToken in_type = key->in_tangent_type;
  const LdToken out_type = key->out_tangent_type;

  const bool extremum = (in_type == Lt_PLATEAU || out_type == Lt_PLATEAU) && is_extremum(key, n);
  // Decided here but applied at the very end, so that zeroing overrides whatever the derivative
  // functions write in between.
  bool clear_in = flat_type(in_type) || (in_type == Lt_PLATEAU && extremum);
  bool clear_out = flat_type(out_type) || (out_type == Lt_PLATEAU && extremum);

  if (in_type == Lt_LINEAR || in_type == Lt_FAST) {
    // Where the neighbour's facing tangent is not linear, the segment is curved, so this side
    // takes the parabola's end slope instead of the straight line's.
    if (in_type == Lt_LINEAR && key->previous && key->previous->out_tangent_type != Lt_LINEAR) {
      LX_Bezier_ComputeLastDerivative(key, first, last, n);
    } else {
      // The first key takes the last as its predecessor, as if the keys repeated. That wrapped
      // span measures 0 ticks, which nondegenerate turns into 1.
      const LX_AnimKeyframe_Node* p = key->previous ? key->previous : last;
      const float dt = nondegenerate(LX_Bezier_ComputeTimeDifferential(p, key, first, last));
      slope(key->in_tangent, key, p, dt, in_type == Lt_FAST ? 2.0f : 1.0f, n);
    }
  }
  if (out_type == Lt_LINEAR || out_type == Lt_FAST) {
    if (out_type == Lt_LINEAR && key->next && key->next->in_tangent_type != Lt_LINEAR) {
      LX_Bezier_ComputeFirstDerivative(key, first, last, n);
    } else {
      const LX_AnimKeyframe_Node* q = key->next ? key->next : first;
      const float dt = nondegenerate(LX_Bezier_ComputeTimeDifferential(key, q, first, last));
      // Lt_FAST leaves at twice the straight-line slope: 0.2 where Lt_LINEAR gives 0.1.
      slope(key->out_tangent, key, q, dt, out_type == Lt_FAST ? 2.0f : 1.0f, n);
    }
  }
  // Runs after the linear and fast sides are set, since a smooth side opposite one of them mirrors
  // its tangent.
  if (smooth_like(in_type) || smooth_like(out_type)) LX_Bezier_ComputeInteriorDerivatives(key, first, last, n);
  if (clear_in) clear(key->in_tangent);
  if (clear_out) clear(key->out_tangent);
}

void LX_Bezier_ComputeInteriorDerivatives(LX_AnimKeyframe_Node* key, const LX_AnimKeyframe_Node* first,
                                          const LX_AnimKeyframe_Node* last, int count) {
  const int c = value_count(count);
  const bool in_smooth = smooth_like(key->in_tangent_type);
  const bool out_smooth = smooth_like(key->out_tangent_type);
  const LX_AnimKeyframe_Node* p = key->previous ? key->previous : last;
  const LX_AnimKeyframe_Node* n = key->next ? key->next : first;
  const float dt1 = p ? LX_Bezier_ComputeTimeDifferential(p, key, first, last) : 0.0f;
  const float dt2 = n ? LX_Bezier_ComputeTimeDifferential(key, n, first, last) : 0.0f;

  // End keys, and keys that share their time with a neighbour, have no parabola around them. A
  // smooth side facing into the list from an end key gets a one-sided slope; otherwise it is
  // zeroed.
  if (std::fabs(dt1) < kDegenerateTicks || std::fabs(dt2) < kDegenerateTicks || key == first || key == last) {
    if (out_smooth) {
      if (key == first)
        LX_Bezier_ComputeFirstDerivative(key, first, last, c);
      else
        clear(key->out_tangent);
    }
    if (in_smooth) {
      if (key == last)
        LX_Bezier_ComputeLastDerivative(key, first, last, c);
      else
        clear(key->in_tangent);
    }
    return;
  }
  // One smooth side continues the other side's slope; the sign flips because the two slots store
  // opposite signs. The flat case is tested by type, as the caller has not yet zeroed that tangent
  // and it may still hold an old value.
  if (out_smooth && !in_smooth) {
    if (flat_type(key->in_tangent_type))
      clear(key->out_tangent);
    else
      for (int i = 0; i < c; ++i) key->out_tangent[i] = -key->in_tangent[i];
    return;
  }
  if (in_smooth && !out_smooth) {
    if (flat_type(key->out_tangent_type))
      clear(key->in_tangent);
    else
      for (int i = 0; i < c; ++i) key->in_tangent[i] = -key->out_tangent[i];
    return;
  }
  // The derivative at the key of the parabola through p, the key and n.
  const float w = dt1 / (dt1 + dt2);
  for (int i = 0; i < c; ++i) {
    const float d = (1.0f - w) * (key->value[i] - p->value[i]) / dt1 + w * (n->value[i] - key->value[i]) / dt2;
    key->in_tangent[i] = -d;
    key->out_tangent[i] = d;
  }
}

void LX_Bezier_ComputeFirstDerivative(LX_AnimKeyframe_Node* key, const LX_AnimKeyframe_Node* first,
                                      const LX_AnimKeyframe_Node* last, int count) {
  const int c = value_count(count);
  if (!key->previous && !key->next) {
    clear(key->in_tangent);
    clear(key->out_tangent);
    return;
  }
  const LX_AnimKeyframe_Node* k1 = key->next;
  if (!k1) {
    clear(key->out_tangent);
  } else if (k1 == last || !k1->next) {
    const float dt = nondegenerate(LX_Bezier_ComputeTimeDifferential(key, k1, first, last));
    slope(key->out_tangent, key, k1, dt, 1.0f, c);
  } else {
    const LX_AnimKeyframe_Node* k2 = k1->next;
    const float dt1 = nondegenerate(LX_Bezier_ComputeTimeDifferential(key, k1, first, last));
    const float dt2 = nondegenerate(LX_Bezier_ComputeTimeDifferential(k1, k2, first, last));
    // Extends the parabola through the key and the next two back to the key itself. Values 0, 10,
    // 70 at ticks 0, 100, 400 give w = 0.25 and 0.1 * 1.25 - 0.2 * 0.25 = 0.075.
    const float w = dt1 / (dt1 + dt2);
    for (int i = 0; i < c; ++i) {
      const float s1 = (k1->value[i] - key->value[i]) / dt1;
      const float s2 = (k2->value[i] - k1->value[i]) / dt2;
      key->out_tangent[i] = s1 * (1.0f + w) - s2 * w;
    }
  }
  // Interpolation reads in tangents only as the arriving end of a segment, and no segment arrives
  // at the first key.
  if (key == first) clear(key->in_tangent);
}

void LX_Bezier_ComputeLastDerivative(LX_AnimKeyframe_Node* key, const LX_AnimKeyframe_Node* first,
                                     const LX_AnimKeyframe_Node* last, int count) {
  const int c = value_count(count);
  if (!key->previous && !key->next) {
    clear(key->in_tangent);
    clear(key->out_tangent);
    return;
  }
  const LX_AnimKeyframe_Node* p1 = key->previous;
  if (!p1) {
    clear(key->in_tangent);
  } else if (p1 == first || !p1->previous) {
    const float dt = nondegenerate(LX_Bezier_ComputeTimeDifferential(p1, key, first, last));
    slope(key->in_tangent, key, p1, dt, 1.0f, c);
  } else {
    const LX_AnimKeyframe_Node* p2 = p1->previous;
    const float dt1 = nondegenerate(LX_Bezier_ComputeTimeDifferential(p1, key, first, last));
    const float dt2 = nondegenerate(LX_Bezier_ComputeTimeDifferential(p2, p1, first, last));
    // Mirror image of the first-key case, with dt1 now the later span. The same three keys give g
    // = 0.25 and a slope of 0.2 * 1.75 - 0.1 * 0.75 = 0.275, stored as -0.275.
    const float g = dt2 / (dt1 + dt2);
    for (int i = 0; i < c; ++i) {
      const float sn = (key->value[i] - p1->value[i]) / dt1;
      const float sf = (p1->value[i] - p2->value[i]) / dt2;
      key->in_tangent[i] = -(sf * (g - 1.0f) + sn * (2.0f - g));
    }
  }
  if (key == last) clear(key->out_tangent);
}

void lx_bezier_quat_inner_point(const LdQuaternion* previous, const LdQuaternion* q, const LdQuaternion* next,
                                LdQuaternion* out) {
  LdQuaternion l1, l2;
  LX_QLogDifference(q, previous, &l1);
  LX_QLogDifference(q, next, &l2);
  // The usual inner point of spherical quadrangle interpolation: minus a quarter of the summed log
  // differences to both neighbours, applied to q through the exponential. When the two differences
  // cancel, the vector is zero and the point is q itself.
  const double v[3] = {-(l1.x + l2.x) / 4.0, -(l1.y + l2.y) / 4.0, -(l1.z + l2.z) / 4.0};
  LdQuaternion e;
  Lx_QExp(v, &e);
  Lx_QMultiply(q, &e, out);
}

void LX_BezierQuat_CompAB(LX_AnimKeyframe_Node* key) {
  const LdQuaternion& q = key->absolute_rotation;
  if (!key->previous && !key->next) {
    // Never read: no segment starts or ends here.
    LX_Key_Set_Control_Quats(key, q, q);
    return;
  }
  // An end key uses its only neighbour on both sides, so the inner point can be computed the same
  // way as between two keys.
  const LdQuaternion& p = key->previous ? key->previous->absolute_rotation : key->next->absolute_rotation;
  const LdQuaternion& n = key->next ? key->next->absolute_rotation : key->previous->absolute_rotation;
  LdQuaternion s;
  lx_bezier_quat_inner_point(&p, &q, &n, &s);
  // Both slots get the same point, so the segments arriving at and leaving this key share one
  // control quaternion.
  LX_Key_Set_Control_Quats(key, s, s);
}

void LX_Bezier_InterpolateQuat(LX_AnimController_Struct* /*controller*/, const LX_AnimKeyframe_Node* k, float u,
                               LdQuaternion* out) {
  const LX_AnimKeyframe_Node* n = k->next;
  if (!n) {
    *out = k->absolute_rotation;
    return;
  }
  const LdQuaternion b0 = LX_Key_Out_Quat(k);
  const LdQuaternion a1 = LX_Key_In_Quat(n);
  // Angle and axis come from the arriving key n, which holds them for the segment from k. The
  // control quaternions of both keys must have been stored beforehand.
  Lx_QMultipleSlerpWithDerivs(n->angle, &k->absolute_rotation, &b0, &a1, &n->absolute_rotation, &n->axis, u, out);
}
