// TCB key interpolation and ease. A TCB value key's tangents are in value
// units per segment; a rotation key keeps its control quaternions A and B in
// its in and out tangent slots.
#include "toolkit/animation/tcb_keys.h"

#include <cmath>
#include <cstdint>

#include "toolkit/animation/bezier_keys.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/scene_record.h"

namespace {

// More than one full turn (2 pi less 1e-5).
constexpr double kFullTurn = 6.283175307179587;

// Subtracts in 64 bits and narrows only the difference. Above 2^24 a float no longer holds every
// integer: 20000001 - 20000000 gives 1 here, but would give 0 if both times were narrowed first.
float ticks(std::int64_t a, std::int64_t b) { return static_cast<float>(a - b); }

// The time adjustments a key's spacing calls for, pulled towards 1 by the
// continuity. Keys at one time give no spacing: both stay 1.
void adjustments(float in, float out, float h, float continuity, float* adj_in, float* adj_out) {
  *adj_in = *adj_out = 1.0f;
  if (std::fabs(h) >= 1e-5f) {
    *adj_in = in / h;
    *adj_out = out / h;
  }
  // Blends each factor towards 1 by |continuity|. With in 1000, out 3000 and h 2000 the factors
  // are 0.5 and 1.5; a continuity of 0.5 turns them into 0.75 and 1.25, and at 1 or -1 the spacing
  // has no effect.
  const float c = std::fabs(continuity);
  *adj_in = *adj_in + c - c * *adj_in;
  *adj_out = *adj_out + c - c * *adj_out;
}

// The first two weights build the in tangent from the differences before and after the key, the
// last two the out tangent. With tension, continuity and bias at 0 and even spacing all four are
// 0.5, which makes both tangents half of next minus previous.
LX_TCB_Weights weights(const LX_AnimKeyframe_Node* key, float adj_in, float adj_out) {
  const float tm = (1.0f - key->tension) / 2.0f;
  const float c = tm * (1.0f - key->continuity);
  const float g = tm * (1.0f + key->continuity);
  return {c * (1.0f + key->bias) * adj_in, g * (1.0f - key->bias) * adj_in, g * (1.0f + key->bias) * adj_out,
          c * (1.0f - key->bias) * adj_out};
}

// count picks a mode rather than a length: 1 means a single scalar, anything else an X, Y, Z
// triple.
int components(int count) { return count == 1 ? 1 : 3; }

// The logarithm of the pure quaternion (axis, 0): a quarter turn about the
// axis, so that whole turns are not collapsed into the short arc.
LdQuaternion axis_log(const LdVector& axis) {
  const LdQuaternion pure = {axis.x, axis.y, axis.z, 0.0};
  LdQuaternion log;
  Lx_QLog(&pure, &log);
  return log;
}

// neighbour, negated when it lies on the far side of q.
LdQuaternion near_side(const LdQuaternion& neighbour, const LdQuaternion& q) {
  // q and -q are the same rotation, so the sign may be flipped; otherwise the logarithm of the
  // pair would describe the long way round. This is a copy, so the neighbouring key keeps its
  // stored sign.
  LdQuaternion n = neighbour;
  if (Lx_QDot(&n, &q) < 0.0) Lx_QNegate(&n, &n);
  return n;
}

}  // namespace

// Uneven key spacing reaches the tangents only through the weights. Values 0, 10 and 30 with all
// weights 0.5 give 0.5 * 10 + 0.5 * 20 = 15 for both tangents.
void lx_tcb_tangent_pair(float previous, float value, float next, double* in, double* out,
                         const LX_TCB_Weights& w) {
  const float d1 = value - previous;
  const float d2 = next - value;
  *in = w.w1 * d1 + w.w2 * d2;
  *out = w.w3 * d1 + w.w4 * d2;
}

void lx_tcb_tangent_triple(const float* previous, const float* value, const float* next, double* in,
                           double* out, const LX_TCB_Weights& w) {
  for (int i = 0; i < 3; ++i) lx_tcb_tangent_pair(previous[i], value[i], next[i], &in[i], &out[i], w);
}

void LX_TCBCompDeriv(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key, int count) {
  // The wrapped cases below read last_key, so this has to come first.
  LX_UpdateLastKeyframePointer(controller);
  const LX_AnimKeyframe_Node* first = controller->first_key;
  const LX_AnimKeyframe_Node* last = controller->last_key;
  // The animation range of a new scene when there is none.
  const std::int64_t start = curr_scene ? curr_scene->anim_start : 0;
  const std::int64_t end = curr_scene ? curr_scene->anim_end : 16000;
  const LX_AnimKeyframe_Node* previous = key->previous;
  const LX_AnimKeyframe_Node* next = key->next;
  float in = 0.0f, out = 0.0f, h = 0.0f;
  if (previous && next) {
    in = ticks(key->time, previous->time);
    out = ticks(next->time, key->time);
    h = ticks(next->time, previous->time) / 2.0f;
  } else if (next && first && last) {
    // The first key wraps back to the last. In a range of 0 to 16000 with the first key at 1000,
    // the second at 5000 and the last at 15000, in is 1000 + 1000 = 2000, out is 4000 and h is
    // 3000.
    previous = last;
    in = ticks(first->time, start) + ticks(end, last->time);
    out = ticks(next->time, key->time);
    h = (in + out) / 2.0f;
  } else if (previous && first && last) {
    next = first;
    in = ticks(key->time, previous->time);
    out = ticks(end, last->time) + ticks(first->time, start);
    h = (in + out) / 2.0f;
  } else {
    // A lone key has no neighbour to take a slope from, so its tangents are flat.
    for (int i = 0; i < 4; ++i) key->in_tangent[i] = key->out_tangent[i] = 0.0;
    return;
  }
  float adj_in, adj_out;
  adjustments(in, out, h, key->continuity, &adj_in, &adj_out);
  const LX_TCB_Weights w = weights(key, adj_in, adj_out);
  if (components(count) == 1)
    lx_tcb_tangent_pair(previous->value[0], key->value[0], next->value[0], &key->in_tangent[0],
                        &key->out_tangent[0], w);
  else
    lx_tcb_tangent_triple(previous->value, key->value, next->value, key->in_tangent, key->out_tangent, w);
}

// Writes the out tangent only. At tension 0 it gives the segment a zero second derivative at this
// key: a value difference of 10 and a next in tangent of 10 give (30 - 10) / 2 = 10. Tension 1
// makes it 0.
void LX_TCBCompFirstDeriv(LX_AnimController_Struct* /*controller*/, LX_AnimKeyframe_Node* key, int count) {
  const LX_AnimKeyframe_Node* n = key->next;
  if (!n) return;
  const float tm = (1.0f - key->tension) / 2.0f;
  for (int i = 0; i < components(count); ++i)
    key->out_tangent[i] = (3.0f * (n->value[i] - key->value[i]) - static_cast<float>(n->in_tangent[i])) * tm;
}

// Mirror image of LX_TCBCompFirstDeriv: the zero second derivative at tension 0 falls on the
// segment's end.
void LX_TCBCompLastDeriv(LX_AnimController_Struct* /*controller*/, LX_AnimKeyframe_Node* key, int count) {
  const LX_AnimKeyframe_Node* p = key->previous;
  if (!p) return;
  const float tm = (1.0f - key->tension) / 2.0f;
  for (int i = 0; i < components(count); ++i)
    key->in_tangent[i] = tm * (3.0f * (key->value[i] - p->value[i]) - static_cast<float>(p->out_tangent[i]));
}

// At tension 0 both tangents equal the value difference, which turns the Hermite segment into a
// straight line at constant speed; at tension 1 they vanish and the value eases out of and into
// the keys.
void LX_TCBComp2KeyFrameDeriv(LX_AnimController_Struct* /*controller*/, LX_AnimKeyframe_Node* first, int count) {
  LX_AnimKeyframe_Node* n = first->next;
  if (!n) return;
  for (int i = 0; i < components(count); ++i) {
    const float d = n->value[i] - first->value[i];
    first->out_tangent[i] = (1.0f - first->tension) * d;
    n->in_tangent[i] = (1.0f - n->tension) * d;
  }
}

void LX_TCBComputeQuaternion_AB_Terms(LX_AnimController_Struct* /*controller*/, LX_AnimKeyframe_Node* key) {
  const LdQuaternion& q = key->absolute_rotation;
  const LX_AnimKeyframe_Node* previous = key->previous;
  const LX_AnimKeyframe_Node* next = key->next;
  LdQuaternion lp = {0.0, 0.0, 0.0, 0.0};
  LdQuaternion ln = {0.0, 0.0, 0.0, 0.0};
  if (previous) {
    // A key's angle and axis describe the turn leading into it, so the incoming side reads this
    // key and the outgoing side the next one.
    if (key->angle > kFullTurn) {
      lp = axis_log(key->axis);
    } else {
      const LdQuaternion p = near_side(previous->absolute_rotation, q);
      LX_QLogDifference(&p, &q, &lp);
    }
  }
  if (next) {
    if (next->angle > kFullTurn) {
      ln = axis_log(next->axis);
    } else {
      const LdQuaternion n = near_side(next->absolute_rotation, q);
      LX_QLogDifference(&q, &n, &ln);
    }
  }
  // An end key borrows the logarithm of its only segment. With tension, continuity and bias at 0
  // the terms below then cancel and both control quaternions equal q; the same happens to a lone
  // key, whose logarithms are both zero.
  if (!previous) lp = ln;
  if (!next) ln = lp;

  float adj_in = 1.0f, adj_out = 1.0f;
  if (previous && next) {
    const float h = ticks(next->time, previous->time) / 2.0f;
    adjustments(ticks(key->time, previous->time), ticks(next->time, key->time), h, key->continuity, &adj_in,
                &adj_out);
  }
  const float tm = (1.0f - key->tension) / 2.0f;
  const double c = tm * (1.0f - key->continuity);
  const double g = tm * (1.0f + key->continuity);
  const double b = key->bias;
  const double lpv[3] = {lp.x, lp.y, lp.z};
  const double lnv[3] = {ln.x, ln.y, ln.z};
  double ta[3], tb[3];
  for (int i = 0; i < 3; ++i) {
    // With neutral settings and even spacing both vectors come to (lp - ln) / 4, so A and B
    // coincide and the rotation passes through the key without a kink.
    tb[i] = 0.5 * (g * (1.0 + b) * adj_out * lpv[i] + (c * (1.0 - b) * adj_out - 1.0) * lnv[i]);
    ta[i] = 0.5 * ((1.0 - c * (1.0 + b) * adj_in) * lpv[i] - g * (1.0 - b) * adj_in * lnv[i]);
  }
  LdQuaternion ea, eb, a, bq;
  Lx_QExp(ta, &ea);
  Lx_QExp(tb, &eb);
  Lx_QMultiply(&q, &ea, &a);
  Lx_QMultiply(&q, &eb, &bq);
  LX_Key_Set_Control_Quats(key, a, bq);
}

// Speeds up over the first part of the segment, runs evenly, then slows down over the last part.
// With both eases 0.25, k is 2/3: the parabola and the straight piece both give 1/6 at u = 0.25,
// and the pieces meet again at 5/6 for u = 0.75.
float LX_TCBCompute3DSEase(float u, float ease_from, float ease_to) {
  if (u < 1e-6f) return 0.0f;
  if (u > 0.999998f) return 1.0f;
  float a = ease_from;
  float b = ease_to;
  const float s = a + b;
  if (s == 0.0f) return u;
  // Eases that overlap are scaled to share the segment: 0.9 and 0.6 become 0.6 and 0.4, leaving no
  // even stretch.
  if (s > 1.0f) {
    a /= s;
    b /= s;
  }
  const float k = 1.0f / (2.0f - a - b);
  // A zero ease never reaches its own division: with a = 0 no u left here is below it, and with b
  // = 0 the next test catches every remaining u.
  if (u < a) return k / a * u * u;
  if (u < 1.0f - b) return k * (2.0f * u - a);
  return 1.0f - k / b * (1.0f - u) * (1.0f - u);
}

void lx_hermite_basis(float e, float* h) {
  const float e2 = e * e;
  const float e3 = e2 * e;
  // h[0] and h[1] weigh the two end values and sum to 1; h[2] and h[3] weigh the start and end
  // tangents. At e = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
  h[1] = 3.0f * e2 - 2.0f * e3;
  h[0] = 1.0f - h[1];
  h[2] = e3 - 2.0f * e2 + e;
  h[3] = e3 - e2;
}

void LX_TCB_InterpolateValue(LX_AnimController_Struct* /*controller*/, const LX_AnimKeyframe_Node* k, float u,
                             float* out, int count) {
  const LX_AnimKeyframe_Node* n = k->next;
  const int c = components(count);
  // No segment follows the last key, so its value is held.
  if (!n) {
    for (int i = 0; i < c; ++i) out[i] = k->value[i];
    return;
  }
  float h[4];
  lx_hermite_basis(LX_TCBCompute3DSEase(u, k->ease_from, n->ease_to), h);
  for (int i = 0; i < c; ++i) {
    const float ends = h[0] * k->value[i] + h[1] * n->value[i];
    out[i] = static_cast<float>(ends + h[2] * k->out_tangent[i] + h[3] * n->in_tangent[i]);
  }
}

void LX_TCB_InterpolateQuat(LX_AnimController_Struct* /*controller*/, const LX_AnimKeyframe_Node* k, float u,
                            LdQuaternion* out) {
  const LX_AnimKeyframe_Node* n = k->next;
  if (!n) {
    *out = k->absolute_rotation;
    return;
  }
  // A segment leaves with its first key's ease_from and arrives with its second key's ease_to.
  const float e = LX_TCBCompute3DSEase(u, k->ease_from, n->ease_to);
  const LdQuaternion b0 = LX_Key_Out_Quat(k);
  const LdQuaternion a1 = LX_Key_In_Quat(n);
  // The end rotations alone cannot tell whole turns apart, so the next key's angle and axis go
  // along with them.
  Lx_QMultipleSlerpWithDerivs(n->angle, &k->absolute_rotation, &b0, &a1, &n->absolute_rotation, &n->axis, e, out);
}
