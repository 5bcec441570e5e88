// The scene API commands that act on named nodes as a whole: enumerate,
// ask whether a name exists, copy, remove, rename, compare, attach,
// re-attach and detach, and link surfaces. Each takes a kind token, names,
// maybe a result address, and a terminating 0.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "toolkit/images/output_drivers.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/runtime_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/surfaces_services.h"
#include "toolkit/scene/user_data.h"

namespace {

// Reads the terminating word; reports ERR_CMDEND_EXPECTED2 unless it is 0.
bool ends(va_list& ap, const char* caller) {
  // The list is taken by reference, so the word read here is consumed for the caller as well. It
  // is read at pointer width, and the terminator has to be passed that way.
  const void* end = va_arg(ap, const void*);
  if (!end) return true;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
  return false;
}

// A word that should be a name: neither of the list markers.
bool is_pointer(const void* word) {
  // Only the address value is compared and the string is never read, so a marker word given where
  // a name belongs is caught before it is dereferenced.
  const auto w = reinterpret_cast<std::uintptr_t>(word);
  return w != 0 && w != 1;
}

// The common start of the commands: the terminating word, then the kind
// token; null after a report on either.
LdToken ended_kind(va_list& ap, const char* caller, LdToken kind_word) {
  // The terminator is tested first: a command without one is reported for that alone and its kind
  // word is not looked up.
  if (!ends(ap, caller)) return nullptr;
  return LX_Lookup_Token(caller, kind_word);
}

// With two set, b is checked too, even when it is null; the flag is needed because a null b alone
// could mean either a one-name command or a missing second name. The second check is skipped once
// the first fails.
bool names_ok(const char* caller, const char* a, const char* b = nullptr, bool two = false) {
  if (!LX_Check_Name(caller, a, 0)) return false;
  return !two || LX_Check_Name(caller, b, 0);
}

// Returns the commands' failure value so that a caller can report and leave in one statement.
// Lx_Enumerate ignores the value because it leaves through its own fail step.
int bad_token(const char* caller, LdToken token) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", caller, token);
  return 1;
}

}  // namespace

// Works in three stages: check the pattern and kind, read an optional second word that picks a
// sub-list or hides internal names, then hand the callback to the enumerator for that combination.
// The result is 0 with the number in *count, or 1 with *count set to -1; count may be null.
int Lx_Enumerate(int* count, const char* pattern, std::int16_t match_flags, std::int32_t client_param,
                 void* client_data, LX_Enum_Callback callback, LdToken kind_word, ...) {
  static const char* const caller = "Lx_Enumerate()";
  LX_Init_Lx_Function(caller);
  // Every failing exit goes through here, so a caller that looks only at *count can tell a failure
  // (-1) from an enumeration that found nothing (0).
  auto fail = [&] {
    if (count) *count = -1;
    return 1;
  };
  // The trial match tests the pattern and flags, not the word "dummy": a negative result means
  // they cannot be used, while match and no match are both fine. Doing it here stops a bad pattern
  // before any list is touched.
  if (!pattern || LX_Enum_Match(pattern, match_flags, "dummy") < 0) return fail();
  LdToken kind = LX_Lookup_Token(caller, kind_word);
  if (!kind) return fail();

  va_list ap;
  va_start(ap, kind_word);
  // This word is either the terminator or an optional token. When it is zero the list is finished,
  // and reading a further word would run past the arguments.
  const void* second_word = va_arg(ap, const void*);
  LdToken second = nullptr;
  bool hide = false;
  if (second_word) {
    second = LX_Lookup_Token(caller, second_word);
    if (!second) {
      va_end(ap);
      return fail();
    }
    // The hide word narrows a plain enumeration and names no sub-list, so second is cleared again;
    // left set, it would lead to the sub-list branch and end as a bad token. Colour names, user
    // data and textures' kind are still chosen by the first token alone.
    if (second == Lt_IGNOREINTERNALHANDLENAMES) {
      hide = true;
      second = nullptr;
    } else if (kind != Lt_INSTANCE && kind != Lt_LIGHT && kind != Lt_SURFACE) {
      // Kinds without sub-lists accept no other second word, so it counts as a missing terminator.
      // Lt_CAMERA with Lt_TEXTURE is reported here, while Lt_LIGHT with Lt_TEXTURE passes this
      // test and is reported as a bad token further down.
      va_end(ap);
      Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
      return fail();
    }
    // A second word moves the terminator one place on, so it still has to be checked.
    if (!ends(ap, caller)) {
      va_end(ap);
      return fail();
    }
  }
  va_end(ap);

  LX_Scene* s = curr_scene;
  int n = 0;
  // Only particular pairs of kind and second word have a list. The two disabled-instance lists
  // share one enumerator, whose last argument is 1 for the cube map list and 0 for the reflection
  // map list.
  if (second) {
    if (kind == Lt_INSTANCE && second == Lt_LIGHTOVERRIDE)
      n = LX_Enumerate_DisabledLights_List(pattern, match_flags, callback, client_param, client_data);
    else if (kind == Lt_INSTANCE && (second == Lt_CUBENVMAPDISABLEDINST || second == Lt_REFLECTMAPDISABLEDINST))
      n = LX_Enumerate_DisabledInstances_List(pattern, match_flags, callback, client_param, client_data,
                                              second == Lt_CUBENVMAPDISABLEDINST ? 1 : 0);
    else if (kind == Lt_LIGHT && second == Lt_SHADOWMAP)
      n = LX_Enumerate_Shadowmaps_List(pattern, match_flags, 0, callback, client_param, client_data);
    else if (kind == Lt_SURFACE && second == Lt_TEXTURE)
      n = Lv_Scene_Surfaces_Seam.enumerate_surface_textures(pattern, match_flags, callback, client_param, client_data);
    else {
      bad_token(caller, second);
      return fail();
    }
  } else if (kind == Lt_SURFACE) {
    n = Lv_Scene_Surfaces_Seam.enumerate_surfaces(pattern, match_flags, callback, client_param, client_data, hide ? 1 : 0);
  } else if (kind == Lt_COLORNAME) {
    n = Lv_Scene_Surfaces_Seam.enumerate_colour_names(pattern, match_flags, callback, client_param, client_data);
  } else if (kind == Lt_USERDATA) {
    n = LX_Enumerate_UserData_List(pattern, match_flags, callback, client_param, client_data);
  } else if (kind == Lt_OUTPUTDRIVER) {
    n = LX_Enumerate_Output_Drivers(pattern, match_flags, callback, client_param, client_data, hide);
    // A negative result is turned into 0 so that -1 in *count keeps its one meaning, a failed
    // command.
    if (n < 0) n = 0;
  } else {
    // The remaining kinds are plain node lists of the current scene. A kind that matches none,
    // such as Lt_ANIMCHAN, leaves the pointer null and is reported as a bad token.
    const LX_Node_List* list = kind == Lt_CAMERA        ? &s->cameras
                               : kind == Lt_INSTANCE     ? &s->instances
                               : kind == Lt_LIGHT        ? &s->lights
                               : kind == Lt_OBJECT       ? &s->objects
                               : kind == Lt_TEXTURE      ? &s->textures
                               : kind == Lt_GROUP        ? &s->groups
                                                         : nullptr;
    if (!list) {
      bad_token(caller, kind);
      return fail();
    }
    n = LX_Enumerate_Node_List(pattern, match_flags, list, kind, callback, client_param, client_data, hide);
  }
  if (count) *count = n;
  return 0;
}

int Lx_Handle_Name_Exists(const char* name, int* exists, LdToken kind_word, ...) {
  static const char* const caller = "Lx_Handle_Name_Exists()";
  LX_Init_Lx_Function(caller);
  // Cleared before anything can fail, so a caller that ignores the return value reads "does not
  // exist" after an error.
  if (exists) *exists = 0;
  va_list ap;
  va_start(ap, kind_word);
  LdToken kind = ended_kind(ap, caller, kind_word);
  va_end(ap);
  if (!kind || !name || !exists) return 1;
  LX_Scene* s = curr_scene;
  // Unlike Lx_Enumerate, this also covers animation channels and controllers. Output drivers,
  // surfaces and colour names are not in these lists and are looked up in their own ways below.
  const LX_Node_List* list = kind == Lt_OBJECT         ? &s->objects
                             : kind == Lt_INSTANCE     ? &s->instances
                             : kind == Lt_ANIMCHAN     ? &s->anim_channels
                             : kind == Lt_ANIMCTRLR    ? &s->anim_controllers
                             : kind == Lt_CAMERA       ? &s->cameras
                             : kind == Lt_GROUP        ? &s->groups
                             : kind == Lt_LIGHT        ? &s->lights
                             : kind == Lt_TEXTURE      ? &s->textures
                                                       : nullptr;
  if (kind == Lt_OUTPUTDRIVER)
    *exists = LX_Find_Output_Driver(name) ? 1 : 0;
  else if (list)
    *exists = lookup_name(list, name) ? 1 : 0;
  else if (kind == Lt_SURFACE)
    *exists = lookup_surface(name) ? 1 : 0;
  else if (kind == Lt_COLORNAME)
    *exists = Lv_Scene_Surfaces_Seam.enumerate_colour_names(name, 0, nullptr, 0, nullptr);
  return 0;
}

int Lx_Copy(LdToken kind_word, const char* source, const char* target, ...) {
  static const char* const caller = "Lx_Copy()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, target);
  LdToken kind = ended_kind(ap, caller, kind_word);
  va_end(ap);
  if (!kind) return 1;
  // This test comes before the colour branch because copy_colour receives both arguments without
  // passing through names_ok.
  if (!is_pointer(source) || !is_pointer(target)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_PARAMS_PTR", caller, kind);
    return 1;
  }
  // Colours leave here, ahead of the node name check that the other kinds go through.
  if (kind == Lt_COLOR) return Lv_Scene_Surfaces_Seam.copy_colour(source, target);
  // The kind is settled before the names are checked, so a command with both a wrong kind and a
  // bad name reports the kind.
  if (kind != Lt_CAMERA && kind != Lt_CHILDREN && kind != Lt_INSTANCE && kind != Lt_LIGHT && kind != Lt_SURFACE &&
      kind != Lt_TEXTURE)
    return bad_token(caller, kind);
  if (!names_ok(caller, source, target, true)) return 1;
  if (kind == Lt_CAMERA) return copy_camera(source, target);
  if (kind == Lt_LIGHT) return LX_Copy_Light(source, target);
  if (kind == Lt_SURFACE) return Lv_Scene_Surfaces_Seam.copy_surface(source, target);
  if (kind == Lt_TEXTURE) return Lv_Scene_Surfaces_Seam.copy_texture(source, target);
  // Only Lt_CHILDREN and Lt_INSTANCE can reach this line: the first copies what hangs below the
  // source, the second the instance itself.
  return kind == Lt_CHILDREN ? LX_Copy_Instance_Children(source, target) : LX_Copy_Instance(source, target);
}

int Lx_Remove(LdToken kind_word, const char* name, ...) {
  static const char* const caller = "Lx_Remove()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, name);
  LdToken kind = ended_kind(ap, caller, kind_word);
  va_end(ap);
  if (!kind) return 1;
  if (kind != Lt_CAMERA && kind != Lt_INSTANCE && kind != Lt_GROUP && kind != Lt_LIGHT && kind != Lt_OBJECT &&
      kind != Lt_SURFACE && kind != Lt_TEXTURE && kind != Lt_OUTPUTDRIVER)
    return bad_token(caller, kind);
  if (!names_ok(caller, name)) return 1;
  // Removal works with numeric kind codes, so the token is translated first. The list above limits
  // which codes can get there, and do_remove's result becomes the command's result.
  return do_remove(static_cast<std::int16_t>(LX_TranslateFromToken(kind)), name);
}

int Lx_Rename(LdToken kind_word, const char* old_name, const char* new_name, ...) {
  static const char* const caller = "Lx_Rename()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, new_name);
  LdToken kind = ended_kind(ap, caller, kind_word);
  va_end(ap);
  if (!kind) return 1;
  // Renaming accepts the kinds that Lx_Remove does and, in addition, animation channels and
  // controllers.
  if (kind != Lt_CAMERA && kind != Lt_INSTANCE && kind != Lt_GROUP && kind != Lt_LIGHT && kind != Lt_OBJECT &&
      kind != Lt_SURFACE && kind != Lt_TEXTURE && kind != Lt_OUTPUTDRIVER && kind != Lt_ANIMCHAN &&
      kind != Lt_ANIMCTRLR)
    return bad_token(caller, kind);
  if (!names_ok(caller, old_name, new_name, true)) return 1;
  // do_rename answers true for success, which is the reverse of the commands' convention, so its
  // result is turned round.
  return do_rename(static_cast<std::int16_t>(LX_TranslateFromToken(kind)), old_name, new_name) ? 0 : 1;
}

int Lx_Compare(LdToken kind_word, const char* name1, const char* name2, int* result, ...) {
  static const char* const caller = "Lx_Compare()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, result);
  LdToken kind = ended_kind(ap, caller, kind_word);
  va_end(ap);
  if (!kind) return 1;
  if (kind != Lt_TEXTURE && kind != Lt_SURFACE) return bad_token(caller, kind);
  if (!names_ok(caller, name1, name2, true)) return 1;
  // The outcome of the comparison goes only to *result. The return value says just that the
  // comparison was carried out, so 0 does not mean that the two are equal.
  const int r = kind == Lt_TEXTURE ? Lv_Scene_Surfaces_Seam.compare_textures(name1, name2) : Lv_Scene_Surfaces_Seam.compare_surfaces(name1, name2);
  if (result) *result = r;
  return 0;
}

namespace {

// The kind of Lx_Attach, Lx_Reattach and Lx_Detach: camera, light or
// instance, else ERR_WRONG_TOKEN_3 (a null kind was reported already).
LdToken attach_kind(const char* caller, LdToken kind, bool instance_only) {
  // Lets the callers nest ended_kind inside this call without a second report for the same
  // mistake.
  if (!kind) return nullptr;
  if (kind == Lt_INSTANCE || (!instance_only && (kind == Lt_CAMERA || kind == Lt_LIGHT))) return kind;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_3", caller, kind, Lt_CAMERA, Lt_LIGHT, Lt_INSTANCE);
  return nullptr;
}

// Instance or object as a parent kind, else ERR_WRONG_TOKEN_2.
std::int16_t parent_code(const char* caller, LdToken parent_word) {
  LdToken parent = LX_Lookup_Token(caller, parent_word);
  // 0 stands for failure after a report, and both callers stop on it before they touch the
  // hierarchy.
  if (!parent) return 0;
  if (parent == Lt_INSTANCE) return LX_CODE_INSTANCE;
  if (parent == Lt_OBJECT) return LX_CODE_OBJECT;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", caller, parent, Lt_INSTANCE, Lt_OBJECT);
  return 0;
}

}  // namespace

// Cameras, lights and instances take different paths. A camera just records its instance, a light
// goes to attach_light, and an instance is linked into the hierarchy by attach_child. Only the
// last may have an object as its parent.
int Lx_Attach(LdToken kind_word, const char* name, LdToken parent_word, const char* parent, ...) {
  static const char* const caller = "Lx_Attach()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, parent);
  LdToken kind = attach_kind(caller, ended_kind(ap, caller, kind_word), false);
  va_end(ap);
  if (!kind || !names_ok(caller, name, parent, true)) return 1;
  if (kind == Lt_CAMERA || kind == Lt_LIGHT) {
    // Checked here and not through parent_code, because a camera or light accepts Lt_INSTANCE
    // alone. A non-zero result means the word did not match.
    if (LX_Check_Against_Expected_Token(caller, Lt_INSTANCE, parent_word)) return 1;
    if (kind == Lt_LIGHT) return attach_light(name, parent);
    Comm_Type* camera = find_camera(name);
    if (!camera) return 1;
    Comm_Type* instance = find_instance(parent);
    if (!instance) return 1;
    // A camera can be attached only to an instance without a master object, so one that shows
    // geometry is refused.
    if (LX_Master_Of(instance)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_ATTACH_CAM_EMPTY_INST", caller, name, parent, parent);
      return 1;
    }
    // The link is one-way: the camera gets no child link under the instance, and attaching it
    // again simply overwrites the earlier instance. Both fields are set together, as Lx_Detach
    // clears them together.
    LX_Camera_Of(camera)->attached_instance = instance;
    LX_Camera_Of(camera)->attached = 1;
    return 0;
  }
  const std::int16_t code = parent_code(caller, parent_word);
  if (!code) return 1;
  // No result is taken from attach_child, so success is judged by looking at the hierarchy
  // afterwards. State 1 alone is not enough: if "wheel" already hangs under "car" and attaching it
  // to "truck" is refused, its state is still 1, but the parent's name differs and the command
  // returns 1.
  attach_child(code, parent, name);
  Comm_Type* child = lookup_name(&curr_scene->instances, name);
  return child && child->state == 1 && search_for_parent(child) &&
                 std::strcmp(search_for_parent(child)->name, parent) == 0
             ? 0
             : 1;
}

int Lx_Reattach(LdToken kind_word, const char* name, LdToken parent_word, const char* parent, ...) {
  static const char* const caller = "Lx_Reattach()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, parent);
  LdToken kind = attach_kind(caller, ended_kind(ap, caller, kind_word), true);
  va_end(ap);
  if (!kind || !names_ok(caller, name, parent, true)) return 1;
  const std::int16_t code = parent_code(caller, parent_word);
  if (!code) return 1;
  // As in Lx_Attach, the outcome is read back from the hierarchy: the command succeeds when the
  // instance exists and its parent now bears the requested name. An instance that already had that
  // parent therefore also gives 0.
  ReAttachInstance(name, parent, code);
  Comm_Type* child = lookup_name(&curr_scene->instances, name);
  Comm_Type* now = child ? search_for_parent(child) : nullptr;
  return now && std::strcmp(now->name, parent) == 0 ? 0 : 1;
}

int Lx_Detach(LdToken kind_word, const char* name, ...) {
  static const char* const caller = "Lx_Detach()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, name);
  LdToken kind = attach_kind(caller, ended_kind(ap, caller, kind_word), false);
  va_end(ap);
  if (!kind || !names_ok(caller, name)) return 1;
  if (kind == Lt_CAMERA) {
    Comm_Type* camera = find_camera(name);
    if (!camera) return 1;
    LX_Camera_Of(camera)->attached = 0;
    LX_Camera_Of(camera)->attached_instance = nullptr;
    return 0;
  }
  if (kind == Lt_LIGHT) return detach_light(name);
  Comm_Type* child = lookup_name(&curr_scene->instances, name);
  // The state has to be noted before the call, because afterwards an instance that was never
  // attached would look the same as one just detached. Success means going from 1 to 0. The flag
  // also covers a name that was not found, so child is not dereferenced when null.
  const bool was_attached = child && child->state == 1;
  detach_child(name);
  return was_attached && child->state == 0 ? 0 : 1;
}

int Lx_Surfacelink(LdToken surface_word, const char* surface, LdToken kind_word, const char* name, ...) {
  static const char* const caller = "Lx_Surfacelink()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, name);
  LdToken kind = ended_kind(ap, caller, kind_word);
  va_end(ap);
  if (!kind) return 1;
  if (kind != Lt_INSTANCE && kind != Lt_OBJECT) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", caller, kind, Lt_OBJECT, Lt_INSTANCE);
    return 1;
  }
  if (LX_Check_Against_Expected_Token(caller, Lt_SURFACE, surface_word)) return 1;
  if (!LX_Check_Name(caller, name, 0)) return 1;
  // A null or empty surface name asks for the link to be removed. It must skip the name check
  // below and is passed on as null, so both spellings reach change_instobj_surf_ptr alike.
  const bool unlink = !surface || !surface[0];
  if (!unlink && !LX_Check_Name(caller, surface, 0)) return 1;
  change_instobj_surf_ptr(kind == Lt_OBJECT ? LX_CODE_OBJECT : LX_CODE_INSTANCE, name, unlink ? nullptr : surface);
  return 0;
}
