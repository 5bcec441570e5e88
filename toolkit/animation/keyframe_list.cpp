// Keyframe list operations. Keys usually arrive in rising time, so an
// insertion after the controller's valid tail is constant time; anything
// else walks from the head.
#include "toolkit/animation/keyframe_list.h"

#include <cstdlib>

#include "toolkit/animation/bezier_keys.h"
#include "toolkit/animation/tcb_keys.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Splices the key in behind a linked one. The old follower has to be read and relinked before
// before->next is overwritten, or the rest of the list would be lost.
void link_after(LX_AnimKeyframe_Node* before, LX_AnimKeyframe_Node* key) {
  key->previous = before;
  key->next = before->next;
  if (before->next) before->next->previous = key;
  before->next = key;
}

// Also covers insertion in front of the first key, in which case the head itself moves to the new
// key.
void link_before(LX_AnimKeyframe_Node* after, LX_AnimKeyframe_Node* key, LX_AnimKeyframe_Node** head) {
  key->next = after;
  key->previous = after->previous;
  if (after->previous)
    after->previous->next = key;
  else
    *head = key;
  after->previous = key;
}

// Puts a key into the list in rising time and keeps the controller's tail pointer usable. The
// controller may be null for a free-standing list, which then simply has no shortcut. Keys already
// at the same time are removed if replace is set; otherwise the new key goes in front of them.
void insert(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key, LX_AnimKeyframe_Node** head,
            bool replace, LX_AnimKeyframe_Node** displaced, bool free_displaced) {
  if (controller) controller->derived_current = 0;
  if (displaced) *displaced = nullptr;
  if (!head || !key) return;
  key->next = nullptr;
  if (!*head) {
    key->previous = nullptr;
    *head = key;
    if (controller) {
      controller->last_key = key;
      controller->tail_valid = 1;
    }
    return;
  }
  // Strictly later than the tail, so no key at the same time can exist and no search is needed. An
  // equal time has to take the walk below, where duplicates are handled.
  if (controller && controller->tail_valid && controller->last_key && controller->last_key->time < key->time) {
    link_after(controller->last_key, key);
    controller->last_key = key;
    return;
  }
  LX_AnimKeyframe_Node* before = nullptr;
  LX_AnimKeyframe_Node* found = *head;
  // Repeats because several keys may share the time. With keys at 0, 100, 100 and 200, replacing
  // at 100 removes both middle keys and then links the new one before 200.
  for (;;) {
    while (found && found->time < key->time) {
      before = found;
      found = found->next;
    }
    if (!found || found->time != key->time) break;
    // The tail is about to leave or to share its time with the new key, so the shortcut is given
    // up until the tail is set again.
    if (controller && controller->tail_valid && controller->last_key == found) controller->tail_valid = 0;
    if (!replace) {
      // Here the displaced pointer names a key that is still linked in the list, so the caller
      // must not free it as a removed one.
      if (displaced) *displaced = found;
      break;
    }
    LX_AnimKeyframe_Node* gone = found;
    found = found->next;
    lx_anim_unlink_keyframe(controller, gone, head);
    if (free_displaced) {
      std::free(gone);
    } else if (displaced) {
      // Every key that left reaches the caller, the last met first.
      gone->next = *displaced;
      *displaced = gone;
    }
  }
  if (found) {
    link_before(found, key, head);
  } else {
    if (before)
      link_after(before, key);
    else {
      key->previous = nullptr;
      *head = key;
    }
    // The walk ran off the end, so the new key is the last one whatever the tail mark said before,
    // and the shortcut can be used again.
    if (controller) {
      controller->last_key = key;
      controller->tail_valid = 1;
    }
  }
}

bool rotation_key(const LX_AnimKeyframe_Node* key) { return LX_KeyframeGetNumValueComponents(key) == 4; }

// A rotation key given only in angle-axis form gets its quaternion.
void ensure_quaternion(LX_AnimKeyframe_Node* key) {
  if ((key->rotation_forms & LX_KF_QUAT_SET) || !(key->rotation_forms & LX_KF_ANGLEAXIS_SET)) return;
  Lx_AngleAxis2Q(&key->axis, key->angle, &key->rotation, 0);
  key->rotation_forms |= LX_KF_QUAT_SET;
}

}  // namespace

// Makes a key at the time and links it in at once. A key already at that time is freed, so
// pointers to it must not be used after this call. The tangent types come from the scene, or are
// smooth when there is none.
LX_AnimKeyframe_Node* LX_Alloc_AnimKeyframe_Node(LX_AnimController_Struct* controller, std::int32_t time,
                                                 LX_AnimKeyframe_Node** head) {
  auto* key = static_cast<LX_AnimKeyframe_Node*>(
      LX_Alloc_Mem("LX_Alloc_AnimKeyframe_Node()", 1, 0, sizeof(LX_AnimKeyframe_Node)));
  key->time = time;
  key->in_tangent_type = curr_scene ? curr_scene->anim_in_tangent : Lt_SMOOTH;
  key->out_tangent_type = curr_scene ? curr_scene->anim_out_tangent : Lt_SMOOTH;
  // The keys it replaces are no longer anyone's: they are freed here.
  insert(controller, key, head, true, nullptr, true);
  return key;
}

void lx_anim_insert_keyframe(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key,
                             LX_AnimKeyframe_Node** head, std::int16_t replace,
                             LX_AnimKeyframe_Node** displaced) {
  insert(controller, key, head, replace != 0, displaced, false);
}

// Takes the key out without freeing it. Its own links are cleared, so it can be inserted again,
// but the caller must have read its neighbours beforehand if it needs them.
void lx_anim_unlink_keyframe(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key,
                             LX_AnimKeyframe_Node** head) {
  if (!key || !head) return;
  // A first key that is not this list's head belongs to no list here.
  if (!key->previous && *head != key) return;
  if (controller) {
    controller->derived_current = 0;
    // The mark is dropped instead of moving the tail back, so the next insertion walks from the
    // head and sets it again if it lands at the end.
    if (controller->tail_valid && controller->last_key == key) controller->tail_valid = 0;
  }
  if (key->previous)
    key->previous->next = key->next;
  else
    *head = key->next;
  if (key->next) key->next->previous = key->previous;
  key->previous = key->next = nullptr;
}

// Adjusts the neighbours for a key that is about to go. It reads the key's values, so it has to
// run before the key is freed.
void lx_anim_prepare_key_removal(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* previous,
                                 LX_AnimKeyframe_Node* key, LX_AnimKeyframe_Node* next) {
  if (!key) return;
  const int n = LX_KeyframeGetNumValueComponents(key);
  if (n == 4 && next && rotation_key(next)) {
    // The next key takes over the removed key's relative rotation, so its
    // absolute rotation stays where it was.
    ensure_quaternion(key);
    ensure_quaternion(next);
    // Relative turns add up along the list: if the removed key turned 30 degrees and the next one
    // 20 about the same axis, the next now turns 50. The angle-axis form is then refreshed from
    // the product.
    if (next->rotation_forms & LX_KF_QUAT_SET) Lx_QMultiply(&next->rotation, &key->rotation, &next->rotation);
    if (next->rotation_forms & LX_KF_ANGLEAXIS_SET) Lx_Q2AngleAxis(&next->rotation, &next->axis, &next->angle);
  }
  // Derived values that are already stale will be computed afresh anyway, so only current ones are
  // worth updating here.
  if (!controller || !controller->derived_current) return;
  if (controller->type != Lt_KFBEZIER && controller->type != Lt_KFTCB) return;
  if (previous || next) LX_UpdateLastKeyframePointer(controller);
  const LX_AnimKeyframe_Node* first = controller->first_key;
  const LX_AnimKeyframe_Node* last = controller->last_key;
  if (controller->type == Lt_KFTCB && n != 4) {
    // The key was the middle one of three, so just two remain, and these have their own formula.
    // Otherwise each neighbour is treated by its place: inner, first or last.
    if (previous && next && previous == first && next == last) {
      LX_TCBComp2KeyFrameDeriv(controller, previous, n);
    } else {
      if (previous && previous->previous) LX_TCBCompDeriv(controller, previous, n);
      if (next && next->next) LX_TCBCompDeriv(controller, next, n);
      if (previous && previous == first) LX_TCBCompFirstDeriv(controller, previous, n);
      if (next && next == last) LX_TCBCompLastDeriv(controller, next, n);
    }
  } else if (controller->type == Lt_KFBEZIER && n != 4) {
    if (previous) LX_Bezier_UpdateTangentValues(controller, previous, n);
    if (next) LX_Bezier_UpdateTangentValues(controller, next, n);
  } else if (controller->type == Lt_KFBEZIER) {
    if (previous) LX_BezierQuat_CompAB(previous);
    if (next) LX_BezierQuat_CompAB(next);
  } else {
    if (previous) LX_TCBComputeQuaternion_AB_Terms(controller, previous);
    if (next) LX_TCBComputeQuaternion_AB_Terms(controller, next);
  }
}

void LX_Delete_AnimKeyframe_Node(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key,
                                 LX_AnimKeyframe_Node** head) {
  if (!key || !head) return;
  // Has to be tested before the key is touched: unlinking would refuse a key that is not in this
  // list, but its neighbour's rotation would already be altered and the key freed.
  if (!key->previous && *head != key) return;
  // Comes before unlinking, which clears the links that are passed here.
  lx_anim_prepare_key_removal(controller, key->previous, key, key->next);
  lx_anim_unlink_keyframe(controller, key, head);
  std::free(key);
}

// To be called while the controller still has its old type, since it compares against that type.
// Changing to noise deletes every key; any other change keeps the keys and only marks the derived
// data and the tail as stale.
void LX_AnimControllerHasChanged(LX_AnimController_Struct* controller, LdToken new_type) {
  if (!controller || controller->type == new_type) return;
  if (new_type != Lt_NOISE) {
    controller->derived_current = 0;
    controller->tail_valid = 0;
    return;
  }
  while (controller->first_key) LX_Delete_AnimKeyframe_Node(controller, controller->first_key, &controller->first_key);
}

LX_AnimKeyframe_Node* LX_Anim_Find_Keyframe(LX_AnimController_Struct* controller, LdToken selector,
                                            std::intptr_t value, std::int16_t report) {
  LX_AnimKeyframe_Node* found = nullptr;
  const char* key = nullptr;
  if (selector == Lt_TIME) {
    key = "ERR_ANIM_NO_KF_BYTIME";
    // A time beyond a valid tail cannot be in the list, which spares the full walk in the common
    // case of keys being added in rising time.
    const bool past_tail = controller->tail_valid && controller->last_key && controller->last_key->time < value;
    if (!past_tail)
      for (LX_AnimKeyframe_Node* k = controller->first_key; k && k->time <= value; k = k->next)
        if (k->time == value) {
          found = k;
          break;
        }
  } else if (selector == Lt_OFFSET) {
    key = "ERR_ANIM_NO_KF_BYOFFSET";
    std::intptr_t at = 0;
    // Offsets count from 0, so 2 names the third key. A negative offset or one past the end finds
    // nothing.
    for (LX_AnimKeyframe_Node* k = controller->first_key; k && value >= 0; k = k->next, ++at)
      if (at == value) {
        found = k;
        break;
      }
  } else if (selector == Lt_KFID) {
    key = "ERR_ANIM_NO_KF_BYID";
    // An id of 0 means no key and returns null without a report, even when reporting is asked for.
    if (value == 0) return nullptr;
    // Compared by address only: an id that is no key here is never read.
    for (LX_AnimKeyframe_Node* k = controller->first_key; k; k = k->next)
      if (reinterpret_cast<std::intptr_t>(k) == value) {
        found = k;
        break;
      }
  }
  // An unknown selector leaves the message key null, so it returns null silently.
  if (!found && report && key) {
    if (selector == Lt_KFID)
      Lx_Report_Error(LX_RECOVERABLE, key, "LX_Anim_Find_Keyframe()", reinterpret_cast<const void*>(value));
    else
      Lx_Report_Error(LX_RECOVERABLE, key, "LX_Anim_Find_Keyframe()", static_cast<long long>(value));
  }
  return found;
}

// Changes a key's time and relinks it only if it would leave its place. With keys at 0, 100 and
// 200, moving the middle one to 150 only writes the time, while moving it to 250 takes it out and
// inserts it at the end.
void LX_Anim_Move_KeyFrameInTime(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key,
                                 std::int32_t time, LX_AnimKeyframe_Node** head, std::int16_t replace,
                                 LX_AnimKeyframe_Node** displaced) {
  if (displaced) *displaced = nullptr;
  if (!key || key->time == time) return;
  key->time = time;
  if (controller) controller->derived_current = 0;
  const LX_AnimKeyframe_Node* p = key->previous;
  const LX_AnimKeyframe_Node* n = key->next;
  if (!p && !n) return;
  if (!p && time < n->time) return;
  if (!n && time > p->time) return;
  // The comparisons are strict, so landing exactly on a neighbour's time goes on to the insertion,
  // where replace decides what becomes of the key already there.
  if (p && n && p->time < time && time < n->time) return;
  if (!head || (!p && *head != key)) return;
  // Unlinked first, so that the insertion walk cannot meet the key itself at its new time and
  // treat it as a duplicate.
  lx_anim_unlink_keyframe(controller, key, head);
  lx_anim_insert_keyframe(controller, key, head, replace, displaced);
}
