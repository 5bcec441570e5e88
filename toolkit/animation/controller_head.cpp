// The controller head and key selectors of the controller command and
// inquiry. A controller or key given by address is compared with this
// scene's controllers and this controller's keys before it is used.
#include "toolkit/animation/controller_head.h"

#include "toolkit/animation/keyframe_list.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Null and the address 1 count as markers of the list; testing for them first keeps them away from
// LX_Is_Token.
bool is_list_marker(const void* w) { return reinterpret_cast<std::uintptr_t>(w) <= 1; }

}  // namespace

// Takes the selector and its value off the list and leaves the rest for the caller's options.
// *found drops to 0 before anything is read and rises to 1 only on the last step, so an early
// return needs no clean-up of its own.
LX_AnimController_Struct* lx_anim_controller_of_head(const char* caller, LX_Arg_List& list, LdInt* found) {
  if (found) *found = 0;
  const LdToken selector = LX_Lookup_Token(caller, list.next());
  if (!selector) return nullptr;
  if (selector != Lt_CTRLRID && selector != Lt_CTRLRNAME) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", caller, LX_Token_Text(selector), LX_Token_Text(Lt_CTRLRID),
                    LX_Token_Text(Lt_CTRLRNAME));
    return nullptr;
  }
  const void* value = list.next();
  Comm_Type* node = nullptr;
  if (selector == Lt_CTRLRID) {
    const void* address = nullptr;
    if (LX_Parse_Raw_Address(caller, list, value, &address, selector)) return nullptr;
    // The address is first used as a node after this test, so the order matters: node->name below
    // would otherwise be read through a pointer that no controller of the scene has matched.
    if (!LX_Anim_Is_Controller_Node(address)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_BAD_CTRLRID", caller);
      return nullptr;
    }
    node = const_cast<Comm_Type*>(static_cast<const Comm_Type*>(address));
  } else {
    const void* name = nullptr;
    if (LX_Parse_Ptr(caller, value, &name, selector)) return nullptr;
    if (!LX_Check_Name(caller, static_cast<const char*>(name), 0)) return nullptr;
    node = find_anim_controller(static_cast<const char*>(name));
    if (!node) return nullptr;
  }
  LX_AnimController_Struct* c = LX_Controller_Of(node);
  // A node can exist with no controller attached to it, which is why finding the node is not yet
  // success.
  if (!c) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_CTRLR_NONEASSIGNED", caller, node->name);
    return nullptr;
  }
  if (found) *found = 1;
  return c;
}

// *value is wide enough for an address or a number, so the caller has to look at *selector before
// it reads it: an address for Lt_KFID, an integer otherwise. Lt_TIME, 4800, Lt_ADD gives 4800 with
// *add true.
int lx_anim_read_key_selector(const char* caller, LX_Arg_List& list, LdToken* selector, std::intptr_t* value,
                              bool* add, const void** pending) {
  if (add) *add = false;
  if (pending) *pending = nullptr;
  if (LX_Parse_Token_List(caller, list.next(), Lt_KEYFRAME, selector, {Lt_TIME, Lt_OFFSET, Lt_KFID})) return 1;
  if (*selector == Lt_KFID) {
    const void* address = nullptr;
    if (LX_Parse_Raw_Address(caller, list, list.next(), &address, Lt_KFID)) return 1;
    *value = reinterpret_cast<std::intptr_t>(address);
    return 0;
  }
  std::int32_t v = 0;
  if (*selector == Lt_OFFSET) {
    if (LX_Parse_Pos_Long(caller, list.next(), &v, Lt_OFFSET)) return 1;
    *value = v;
    return 0;
  }
  if (LX_Parse_Long(caller, list.next(), &v, Lt_TIME)) return 1;
  *value = v;
  // Without add nothing past the time is read, and the next word is still in the list for the
  // caller. With add that word has been consumed, so one that is not Lt_ADD must be taken from
  // *pending.
  if (!add) return 0;
  const void* w = list.next();
  if (!is_list_marker(w) && LX_Is_Token(w) && w == Lt_ADD)
    *add = true;
  else if (pending)
    *pending = w;
  return 0;
}

// Relies on the keys standing in rising time. With the tail at 400, a request for 400 returns at
// once, 500 is refused without a search, and 300 goes to the full search.
LX_AnimKeyframe_Node* lx_anim_key_at_time(LX_AnimController_Struct* c, std::int32_t time, std::int16_t report) {
  LX_UpdateLastKeyframePointer(c);
  // Keys mostly arrive in rising time: the newest is the one asked about.
  if (c->tail_valid && c->last_key) {
    if (c->last_key->time == time) return c->last_key;
    if (c->last_key->time < time) {
      // Reported under the search function's name, so the message reads as though the full search
      // had run.
      if (report) Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_NO_KF_BYTIME", "LX_Anim_Find_Keyframe()",
                                  static_cast<long long>(time));
      return nullptr;
    }
  }
  return LX_Anim_Find_Keyframe(c, Lt_TIME, time, report);
}
