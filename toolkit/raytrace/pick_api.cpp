// Lx_Pick and Lx_Inquire_Pick: the items of a pick call, the method they
// name performed once the whole list was read, the pick list merged and
// counted; and the inquiry of the pick settings and state.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <set>

#include "toolkit/raytrace/pick_state.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Lx_Pick reads its list item by item, writes settings straight into the scene's LX_Pick_Info and
// gathers the method with its operands in a Pick_Request. perform() then runs that request: it
// cleans the pick list, lets the walk find paths or a polygon, merges the result and works out
// counts and changed marks. A failed item ends the call before perform(), yet settings read ahead
// of it stay in force. Lx_Inquire_Pick goes through its items in a similar loop and reads the same
// LX_Pick_Info.
constexpr const char* kPick = "Lx_Pick()";
constexpr const char* kInquirePick = "Lx_Inquire_Pick()";

bool at_end(const void* w) { return w == Lt_CMDEND; }
bool at_sep(const void* w) { return w == Lt_CMDSEP; }

// What a call asks for beyond the settings it stores.
struct Pick_Request {
  // Null until a method item was read; Lx_Pick performs nothing while it is null.
  LdToken method = nullptr;
  Comm_Type* instance = nullptr;
  Surface_Type* surface = nullptr;
  LdVector origin{}, direction{};
  // The null camera and crop pointers double as the sign that these items were not given yet.
  LX_Pick_Window window{};
};

// The name operand of a method or window item: checked and found (each
// failure reported by its check).
const char* name_operand(LX_Arg_List& list, LdToken t) {
  const void* name = nullptr;
  // The parsers return nonzero on failure, while LX_Check_Name returns zero, hence the opposite
  // tests.
  if (LX_Parse_Ptr(kPick, list.next(), &name, t)) return nullptr;
  if (!LX_Check_Name(kPick, static_cast<const char*>(name), 0)) return nullptr;
  return static_cast<const char*>(name);
}

bool finite3(const LdVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The window items up to the next separator or end: LX_LIST_END,
// LX_LIST_MORE or LX_LIST_FAILED.
int window_items(LX_Arg_List& list, Pick_Request& r, LX_Pick_Info& info) {
  // The ratio is a plain float with no null to show it is missing, so this flag records that it
  // came.
  bool ratio = false;
  for (;;) {
    const void* w = list.next();
    // The items may come in any order, so completeness can be checked only once the terminator is
    // met. The first one missing, in the order camera, ratio, crop, is the one reported.
    if (at_end(w) || at_sep(w)) {
      if (!r.window.camera) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_PICK_NO_CAM", kPick);
        return LX_LIST_FAILED;
      }
      if (!ratio) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_PICK_NO_AR", kPick);
        return LX_LIST_FAILED;
      }
      if (!r.window.crop) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_PICK_NO_CROP", kPick);
        return LX_LIST_FAILED;
      }
      return at_end(w) ? LX_LIST_END : LX_LIST_MORE;
    }
    LdToken m = nullptr;
    if (LX_Parse_Token_List(kPick, w, Lt_BYWINDOW, &m, {Lt_CAMERA, Lt_IMAGEASPECTRATIO, Lt_CROPWINDOW, Lt_ALLINSIDE}))
      return LX_LIST_FAILED;
    if (m == Lt_CAMERA) {
      const char* name = name_operand(list, m);
      if (!name || !(r.window.camera = find_camera(name))) return LX_LIST_FAILED;
    } else if (m == Lt_IMAGEASPECTRATIO) {
      if (LX_Parse_Float(kPick, list.next(), &r.window.aspect, m)) return LX_LIST_FAILED;
      // Written as a negated comparison so that NaN fails too; infinity passes it and needs the
      // second test.
      if (!(r.window.aspect > 0) || !std::isfinite(r.window.aspect)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_PICK_AR_NZ", kPick);
        return LX_LIST_FAILED;
      }
      ratio = true;
    } else if (m == Lt_CROPWINDOW) {
      if (LX_Parse_PtrToLdFloatArray(kPick, 4, 1, 1, list.next(), &r.window.crop, m)) return LX_LIST_FAILED;
    } else if (LX_Parse_Enabled_OnOff(kPick, &info.all_inside, m, list)) {
      return LX_LIST_FAILED;
    }
  }
}

// The method item and its operands.
int method_item(LX_Arg_List& list, Pick_Request& r, LX_Pick_Info& info) {
  LdToken m = nullptr;
  if (LX_Parse_Token_List(kPick, list.next(), Lt_METHOD, &m,
                          {Lt_ALL, Lt_NONE, Lt_INVERT, Lt_BYINSTANCENAME, Lt_BYRAYINTERSECT, Lt_BYSURFACENAME,
                           Lt_BYWINDOW}))
    return LX_LIST_FAILED;
  // A second method item replaces the first one whole: after a surface name method followed by
  // Lt_ALL, surface is null again.
  r = Pick_Request{};
  r.method = m;
  if (m == Lt_BYINSTANCENAME) {
    const char* name = name_operand(list, m);
    if (!name || !(r.instance = find_instance(name))) return LX_LIST_FAILED;
  } else if (m == Lt_BYSURFACENAME) {
    const char* name = name_operand(list, m);
    if (!name || !(r.surface = find_surface_ptr(name))) return LX_LIST_FAILED;
  } else if (m == Lt_BYRAYINTERSECT) {
    if (LX_Parse_Vector(kPick, list.next(), &r.origin, m) || LX_Parse_Vector(kPick, list.next(), &r.direction, m))
      return LX_LIST_FAILED;
    // A direction that is zero or not finite has no nearest hit.
    const float len = std::sqrt(r.direction.x * r.direction.x + r.direction.y * r.direction.y +
                                r.direction.z * r.direction.z);
    // Finite components are not enough: the squares of very small ones can underflow to a length
    // of zero, and those of very large ones can overflow to infinity. perform() divides by this
    // length, so both are refused here.
    if (!finite3(r.origin) || !finite3(r.direction) || !(len > 0) || !std::isfinite(len)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_PICK_BAD_RAY", kPick);
      return LX_LIST_FAILED;
    }
  } else if (m == Lt_BYWINDOW) {
    // window_items reads up to and including the terminator, so LX_After_Values must not run after
    // it.
    return window_items(list, r, info);
  }
  return LX_After_Values(kPick, list, Lt_METHOD);
}

// The pick list's picked and unpicked elements.
std::set<LX_Pick_Element*> elements(const LX_Pick_Info& info, std::int16_t picked) {
  std::set<LX_Pick_Element*> out;
  for (LX_Pick_Element* e = info.pick_list; e; e = e->next)
    if (e->picked == picked) out.insert(e);
  return out;
}

// Applies the select mode to the selection byte of the nearest polygon hit, then brings the pick
// list element of that path in line with the bytes.
void polygon_ray_pick(LX_Pick_State* s) {
  LX_Pick_Info& info = s->info;
  unsigned char* byte = info.nearest_polygon;
  if (s->nearest.empty() || !byte) return;
  // Kept from before any clearing, to tell at the end whether the pick changed this polygon.
  const unsigned char before = *byte;
  if (info.select_mode == Lt_SELECT) {
    // Selecting a polygon already selected changes nothing, and the other selected polygons stay
    // even without multiselect. The clearing call passes false so that the byte arrays are zeroed
    // and not freed, since byte is written right after it.
    if (!*byte) {
      if (!info.multiselect) lx_pick_unselect_all(false);
      *byte = 1;
    }
  } else if (info.select_mode == Lt_UNSELECT) {
    *byte = 0;
  } else {
    // Toggling clears the others only when this polygon is about to go on. With the byte at 0 the
    // rest are cleared and it becomes 1; with the byte at 1 it becomes 0 and the rest stay.
    if (!info.multiselect && !*byte) lx_pick_unselect_all(false);
    *byte = *byte ? 0 : 1;
  }
  if (*byte == before) return;
  const int depth = info.nearest_depth;
  // May return an element that was already in the list, whose picked mark is left as it was; it is
  // worked out again below.
  LX_Pick_Element* e = Add_Instance_To_Pick_List(s->nearest.data(), depth);
  Comm_Type* leaf = s->nearest[depth];
  // A state of -1 marks an object node, which has no master to look up.
  Comm_Type* master = leaf->state == -1 ? nullptr : LX_Master_Of(leaf);
  if (master && LX_Object_Of(master)->primitives) {
    // The element stays picked while any mesh of the object has a selected polygon, so unselecting
    // one of two leaves it picked and unselecting the last one sets reason 5.
    e->picked = lx_pick_object_has_selection(master) ? 1 : 0;
    if (!e->picked) e->reason = 5;
  }
}

void perform(Pick_Request& r) {
  LX_Pick_State* s = LX_Pick_State_Of_Scene();
  LX_Pick_Info& info = s->info;
  const bool instances = info.type == Lt_INSTANCE;
  info.method = r.method;
  info.pick_instance = r.instance;
  info.pick_surface = r.surface;
  if (r.method == Lt_BYRAYINTERSECT) {
    // method_item has already refused a zero or infinite length, so the division is sound. A
    // direction of (0, 3, 4) has length 5 and is stored as (0, 0.6, 0.8).
    const float len = std::sqrt(r.direction.x * r.direction.x + r.direction.y * r.direction.y +
                                r.direction.z * r.direction.z);
    for (int i = 0; i < 3; ++i) {
      info.ray_origin[i] = r.origin[i];
      info.ray_direction[i] = r.direction[i] / len;
    }
    info.ray_origin[3] = 1;
    info.ray_direction[3] = 0;
  }
  // Must come before the sets are taken, as it frees elements they would point to. It leaves only
  // picked elements, so unpicked_before comes out empty.
  lx_pick_cleanup();
  const std::set<LX_Pick_Element*> picked_before = elements(info, 1), unpicked_before = elements(info, 0);

  bool ray = info.method == Lt_BYRAYINTERSECT;
  if (info.method == Lt_ALL) {
    if (instances) {
      // Paths start at entry 1, the world; entry 0 is filler that the comparisons skip.
      Comm_Type* path[2] = {curr_scene->world, curr_scene->world};
      if (curr_scene->world) Add_Temp_Pick_List_Entry(path, 1);
    } else {
      lx_pick_walk();
    }
  } else if (info.method == Lt_NONE) {
    // The elements stay in the list as unpicked, so they are still counted below; the next cleanup
    // frees them.
    lx_pick_unselect_all(true);
  } else if (info.method == Lt_INVERT) {
    if (!instances) lx_pick_walk();
  } else if (info.method == Lt_BYWINDOW) {
    // A result of 1 means the window became a ray and the walk is still to be done below; with 0
    // it has already been done.
    ray = lx_pick_window(r.window) == 1;
  } else if (!ray) {
    lx_pick_walk();
  }
  // A ray yields at most one path, the nearest, instead of one for each instance hit. The path is
  // cleared after use so the next pick starts without it.
  if (ray) {
    lx_pick_walk();
    if (!s->nearest.empty()) {
      if (instances) Add_Temp_Pick_List_Entry(s->nearest.data(), info.nearest_depth);
      else polygon_ray_pick(s);
    }
    s->nearest.clear();
  }
  if (instances) lx_pick_merge_temp_list();

  const std::set<LX_Pick_Element*> picked_after = elements(info, 1), unpicked_after = elements(info, 0);
  bool any_changed = false;
  for (LX_Pick_Element* e = info.pick_list; e; e = e->next) any_changed = any_changed || e->changed;
  const int picked = static_cast<int>(picked_after.size()), unpicked = static_cast<int>(unpicked_after.size());
  info.picked_changed = info.unpicked_changed = 0;
  if (instances) {
    // The stored count is compared as well, because cleanup may have dropped elements before
    // picked_before was taken. With 3 counted last time and one instance since deleted, both sets
    // hold 2 and are equal, but 2 differs from 3.
    info.picked_changed = picked != info.picked_count || picked_after != picked_before;
    info.unpicked_changed = unpicked != info.unpicked_count || unpicked_after != unpicked_before;
  } else if (any_changed) {
    info.picked_changed = info.unpicked_changed = 1;
  }
  // Stored last, since the comparisons above need the counts of the previous pick.
  info.picked_count = picked;
  info.unpicked_count = unpicked;
}

int token_item(LX_Arg_List& list, LdToken t, std::initializer_list<LdToken> allowed, LdToken* out) {
  LdToken v = nullptr;
  // On a parse failure out keeps its old value; once parsed, the value is stored even if what
  // follows it in the list is wrong.
  if (LX_Parse_Token_List(kPick, list.next(), t, &v, allowed)) return LX_LIST_FAILED;
  *out = v;
  return LX_After_Values(kPick, list, t);
}

}  // namespace

int Lx_Pick(LdToken token, ...) {
  LX_Init_Lx_Function(kPick);
  LX_Pick_Info& info = LX_Pick_State_Of_Scene()->info;
  // Cleared so that a call which performs nothing leaves no method of an earlier call behind.
  info.method = nullptr;
  va_list ap;
  va_start(ap, token);
  LX_Arg_List list(token, ap);
  Pick_Request request;
  int step = LX_LIST_MORE;
  while (step == LX_LIST_MORE) {
    LdToken t = nullptr;
    step = LX_Next_Option(kPick, list, &t);
    if (step != LX_LIST_MORE) break;
    if (t == Lt_TYPE) {
      LdToken v = nullptr;
      step = token_item(list, t, {Lt_POLYGON, Lt_INSTANCE}, &v);
      // v is null if the token was refused. A real change of type drops the whole selection, as
      // instance flags and polygon bytes are separate records; naming the type already in force
      // keeps it.
      if (v && v != info.type) {
        lx_pick_unselect_all(true);
        info.type = v;
      }
    } else if (t == Lt_SELECTMODE) {
      step = token_item(list, t, {Lt_SELECT, Lt_UNSELECT, Lt_TOGGLE}, &info.select_mode);
    } else if (t == Lt_HIERARCHYMODE) {
      step = token_item(list, t, {Lt_TREE, Lt_BRANCH, Lt_LEAF}, &info.hierarchy_mode);
    } else if (t == Lt_MULTISELECT) {
      step = LX_Parse_Enabled_OnOff(kPick, &info.multiselect, t, list) ? LX_LIST_FAILED
                                                                        : LX_After_Values(kPick, list, t);
    } else if (t == Lt_CLEANUP) {
      // Runs at its place in the list, ahead of any method, and leaves the stored counts as they
      // are.
      lx_pick_cleanup();
      info.picked_changed = info.unpicked_changed = 0;
      step = LX_After_Values(kPick, list, t);
    } else if (t == Lt_METHOD) {
      step = method_item(list, request, info);
    } else {
      step = LX_ShowError_And_SkiptoNext(kPick, t, list) ? LX_LIST_FAILED : LX_LIST_MORE;
    }
  }
  va_end(ap);
  // Returns 1 only when a method was performed; a list of settings alone gives 0, like a failed
  // one.
  if (step == LX_LIST_FAILED || !request.method) return 0;
  perform(request);
  return 1;
}

// Returns 0 on success and 1 on failure, unlike Lx_Pick. Answers written before a failing item
// stay written.
int Lx_Inquire_Pick(LdToken token, ...) {
  LX_Init_Lx_Function(kInquirePick);
  LX_Pick_Info& info = LX_Pick_State_Of_Scene()->info;
  va_list ap;
  va_start(ap, token);
  LX_Arg_List list(token, ap);
  int status = 0;
  for (;;) {
    LdToken t = nullptr;
    const int step = LX_Next_Option(kInquirePick, list, &t);
    if (step == LX_LIST_FAILED) status = 1;
    if (step != LX_LIST_MORE) break;
    if (t == Lt_TYPE || t == Lt_SELECTMODE || t == Lt_HIERARCHYMODE || t == Lt_PICKINFO) {
      void* out = LX_Get_Inquiry_Data_Ptr(kInquirePick, t, list);
      if (!out) {
        status = 1;
        break;
      }
      // Hands out the address of the live record, not a copy: later picks show through it, and
      // LX_Reset_Picking ends its life.
      if (t == Lt_PICKINFO) *static_cast<LX_Pick_Info**>(out) = &info;
      else *static_cast<LdToken*>(out) = t == Lt_TYPE ? info.type : t == Lt_SELECTMODE ? info.select_mode
                                                                                        : info.hierarchy_mode;
    } else if (t == Lt_MULTISELECT) {
      if (LX_Retrieve_Enabled_OnOff(kInquirePick, info.multiselect, t, list)) {
        status = 1;
        break;
      }
    } else if (t == Lt_SURFACESOFSELECTED) {
      void* first = LX_Get_Inquiry_Data_Ptr(kInquirePick, t, list);
      // Two pointers are needed; the second is read only when the first was there, and nothing is
      // gathered unless both are.
      void* second = first ? LX_Get_Inquiry_Data_Ptr(kInquirePick, t, list) : nullptr;
      if (!second) {
        status = 1;
        break;
      }
      lx_pick_surfaces_of_selected(static_cast<char***>(first), static_cast<char***>(second));
    } else {
      if (LX_ShowError_And_SkiptoNext(kInquirePick, t, list)) {
        status = 1;
        break;
      }
      // The unknown item has been skipped up to the next one, so the LX_After_Values step below
      // must be passed over.
      continue;
    }
    const int after = LX_After_Values(kInquirePick, list, t);
    if (after == LX_LIST_FAILED) status = 1;
    if (after != LX_LIST_MORE) break;
  }
  // Failures inside the loop break instead of returning so that this is reached.
  va_end(ap);
  return status;
}
