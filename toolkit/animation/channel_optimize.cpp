// Removing redundant keys from a channel's controllers (keys that repeat
// the first, identity rotations between equal keys) and shifting or
// scaling every key of a channel's X, Y and Z children.
#include <cmath>

#include "toolkit/animation/channel_trees.h"
#include "toolkit/animation/keyframe_list.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"

namespace {

// An absolute tolerance, shared by values, tangents and deltas: 0.000001 and 0.000009 count as
// equal, however small the channel's own range is.
constexpr double kEps = 1e-5;

bool near(double a, double b) { return std::fabs(a - b) <= kEps; }

// Compares only the parameters that belong to the controller's type; for a type other than Bezier
// or TCB there is nothing to compare and the keys match. Of the Bezier flags only the
// constant-velocity bit counts.
bool same_tangents(const LX_AnimController_Struct* c, const LX_AnimKeyframe_Node* a, const LX_AnimKeyframe_Node* b) {
  if (c->type == Lt_KFBEZIER) {
    for (int i = 0; i < 4; ++i)
      if (!near(a->in_tangent[i], b->in_tangent[i]) || !near(a->out_tangent[i], b->out_tangent[i])) return false;
    return a->in_tangent_type == b->in_tangent_type && a->out_tangent_type == b->out_tangent_type &&
           (a->flags & LX_KF_CONSTANT_VELOCITY) == (b->flags & LX_KF_CONSTANT_VELOCITY);
  }
  if (c->type == Lt_KFTCB)
    return near(a->tension, b->tension) && near(a->continuity, b->continuity) && near(a->bias, b->bias) &&
           near(a->ease_from, b->ease_from) && near(a->ease_to, b->ease_to);
  return true;
}

// Every key after the first repeats it in `components` value components
// and its tangent parameters: all but the first go.
void keep_first_when_constant(LX_AnimController_Struct* c, int components) {
  if (!c || c->type == Lt_NOISE || !c->first_key) return;
  LX_AnimKeyframe_Node* first = c->first_key;
  // All or nothing: values 5, 5, 5 shrink to one key, while 5, 5, 6 keep all three. Each key is
  // compared with the first, not with its neighbour, so a slow drift is not mistaken for a
  // constant.
  for (const LX_AnimKeyframe_Node* k = first->next; k; k = k->next) {
    for (int i = 0; i < components; ++i)
      if (!near(k->value[i], first->value[i])) return;
    if (!same_tangents(c, first, k)) return;
  }
  if (!first->next) return;
  c->derived_current = 0;
  LX_Delete_All_AnimKeyframe_Nodes(&first->next);
  // The deletion starts at first->next and is not given the controller, so the tail has to be
  // reset here or last_key would point at a freed key.
  c->last_key = first;
  c->tail_valid = 1;
}

// The angle-axis form decides when it is set, and the quaternion is then not looked at. A key with
// neither form set is not an identity, so it is kept.
bool identity_rotation(const LX_AnimKeyframe_Node* k) {
  if (k->rotation_forms & LX_KF_ANGLEAXIS_SET)
    return std::fabs(k->axis.x) <= kEps && std::fabs(k->axis.y) <= kEps && std::fabs(k->axis.z) <= kEps &&
           std::fabs(k->angle) <= kEps;
  if (k->rotation_forms & LX_KF_QUAT_SET)
    return std::fabs(k->rotation.x) <= kEps && std::fabs(k->rotation.y) <= kEps &&
           std::fabs(k->rotation.z) <= kEps && k->rotation.w >= 0.9999;
  return false;
}

void optimise_rotation(LX_AnimController_Struct* c) {
  if (!c || c->type == Lt_NOISE || !c->first_key) return;
  // Starts at the second key, so the first is never removed and the list cannot become empty.
  for (LX_AnimKeyframe_Node* k = c->first_key->next; k;) {
    // Read before the deletion, after which k can no longer be followed.
    LX_AnimKeyframe_Node* next = k->next;
    if (identity_rotation(k) && same_tangents(c, k, k->previous) && (!next || same_tangents(c, k, next)))
      LX_Delete_AnimKeyframe_Node(c, k, &c->first_key);
    k = next;
  }
}

bool axis_channel_type(LdToken t) {
  return t == Lt_TRANSLATE || t == Lt_EULERROTATE || t == Lt_LOOKAT || t == Lt_SCALE;
}

void report_unhandled(const char* caller, LdToken type) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_CHAN_TYPE_UNHANDLED", caller, LX_Token_Text(type));
}

}  // namespace

// Picks the test by where the type keeps its keys: in one-value axis children, as rotations, or on
// the channel itself with three components compared. Noise controllers and empty ones pass through
// unchanged.
int LX_AnimOptimizeChannels(Comm_Type* channel) {
  LX_AnimChannel_Struct* ch = channel ? LX_Channel_Of(channel) : nullptr;
  if (!ch) return 0;
  const LdToken t = ch->type;
  if (axis_channel_type(t)) {
    LX_Anim_XYZ_Set set;
    // Without all three children nothing is done, and that is still success.
    if (!lx_anim_get_xyz_children(channel, &set)) return 0;
    for (LX_AnimController_Struct* c : set.controller) keep_first_when_constant(c, 1);
    return 0;
  }
  if (t == Lt_QUATROTATE) {
    optimise_rotation(LX_GetAnimControllerPtrFromAnimChanNode(channel));
    return 0;
  }
  if (t == Lt_TRANSLATEPATH || t == Lt_FOV || t == Lt_ROLL) {
    keep_first_when_constant(LX_GetAnimControllerPtrFromAnimChanNode(channel), 3);
    return 0;
  }
  report_unhandled("LX_AnimOptimizeChannels()", t);
  return 1;
}

// With delta 2 on X, a position key of 5 becomes 7 and a scale key of 5 becomes 10. Key times and
// tangents are not touched.
int LX_Anim_Apply_Global_Kf_Delta_Change(Comm_Type* channel, float dx, float dy, float dz) {
  LX_AnimChannel_Struct* ch = channel ? LX_Channel_Of(channel) : nullptr;
  if (!ch) return 0;
  const LdToken t = ch->type;
  if (axis_channel_type(t)) {
    LX_Anim_XYZ_Set set;
    if (!lx_anim_get_xyz_children(channel, &set)) return 0;
    const float delta[3] = {dx, dy, dz};
    for (int i = 0; i < 3; ++i) {
      LX_AnimController_Struct* c = set.controller[i];
      // Written as a negated comparison so that a NaN delta is skipped too. The test also applies
      // to scale, so a factor of 0 leaves the keys as they are.
      if (!c || !(std::fabs(delta[i]) > kEps)) continue;
      c->derived_current = 0;
      if (c->type == Lt_NOISE) continue;
      for (LX_AnimKeyframe_Node* k = c->first_key; k; k = k->next)
        k->value[0] = t == Lt_SCALE ? k->value[0] * delta[i] : k->value[0] + delta[i];
    }
    return 0;
  }
  // These types are known but have no axis children to shift, so they succeed unchanged; only an
  // unknown type is reported.
  if (t == Lt_QUATROTATE || t == Lt_TRANSLATEPATH || t == Lt_FOV || t == Lt_ROLL) return 0;
  report_unhandled("LX_Anim_Apply_Global_Kf_Delta_Change()", t);
  return 1;
}
