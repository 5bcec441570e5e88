// Renaming a node of any named kind, with the name tables, light overrides
// and pick lists that refer to it by name; built-in nodes keep their names.
#include <cstring>
#include <string>

#include "toolkit/images/output_drivers.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/name_table.h"
#include "toolkit/scene/notify.h"
#include "toolkit/scene/raytrace_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Renames a node and updates whatever finds it by its name text. do_rename sends surfaces and
// output drivers to their own functions; for other kinds rule_for fills a Rule with the list, the
// protected name, the report keys and the finder. All checks come before the first change, so a
// refused rename leaves the scene as it was. The name table is updated before the node's own text
// is replaced.
struct Rule {
  std::int16_t kind;
  LX_Node_List* list;
  const char* reserved;  // old name that may not change, or null
  // Report key used when the reserved name is refused; null where nothing is reserved.
  const char* reserved_key;
  const char* taken_key;
  const char* generic_word;  // ERR_EXISTS_GENERIC's kind word, or null
  Comm_Type* (*find)(const char*);
};

// Returns false and leaves r untouched for a kind without a rule.
bool rule_for(std::int16_t kind, Rule& r) {
  LX_Scene* s = curr_scene;
  switch (kind) {
    case LX_CODE_OBJECT: r = {kind, &s->objects, nullptr, nullptr, "ERR_EXISTS_OBJ", nullptr, find_object}; return true;
    case LX_CODE_INSTANCE:
      r = {kind, &s->instances, LX_WORLD_NAME, "ERR_RENAME_WORLD", "ERR_EXISTS_INST", nullptr, find_instance};
      return true;
    case LX_CODE_GROUP: r = {kind, &s->groups, nullptr, nullptr, "ERR_EXISTS_GROUP", nullptr, find_group}; return true;
    case LX_CODE_LIGHT:
      r = {kind, &s->lights, LX_DEFAULT_AMBIENT_NAME, "ERR_RENAME_DEFAMB", "ERR_EXISTS_LIGHT", nullptr, find_light};
      return true;
    case LX_CODE_TEXTURE:
      r = {kind, &s->textures, LX_DEFAULT_NAME, "ERR_RENAME_DEFTXTR", "ERR_EXISTS_TXTR", nullptr, find_texture};
      return true;
    case LX_CODE_CAMERA:
      r = {kind, &s->cameras, LX_DEFAULT_NAME, "ERR_RENAME_DEFCAM", "ERR_EXISTS_CAMERA", nullptr, find_camera};
      return true;
    case LX_CODE_OUTPUTDRIVER:
      r = {kind, &s->output_drivers, nullptr, nullptr, "ERR_EXISTS_OUTPUT_DRIVER", nullptr, find_outputdriver};
      return true;
    case LX_CODE_ANIMCHAN:
      r = {kind, &s->anim_channels, nullptr, nullptr, "ERR_EXISTS_GENERIC", "Animation channel", find_anim_channel};
      return true;
    case LX_CODE_ANIMCTRLR:
      r = {kind, &s->anim_controllers, nullptr, nullptr, "ERR_EXISTS_GENERIC", "Animation controller",
           find_anim_controller};
      return true;
    default:
      return false;
  }
}

int rename_surface(const char* old_name, const char* new_name) {
  static const char* const caller = "do_rename()";
  // Two names are protected here, one more than a Rule can hold.
  if (std::strcmp(old_name, LX_DEFAULT_NAME) == 0 || std::strcmp(old_name, LX_INHERITED_SURFACE_MARKER) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_RENAME_DEFSURF", caller, old_name);
    return 0;
  }
  // Also catches a surface renamed to the name it already has: "a" to "a" is refused as taken.
  if (lookup_surface(new_name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SURF_ALLOCD", caller, new_name);
    return 0;
  }
  Surface_Type* surface = find_surface_ptr(old_name);
  if (!surface) return 0;
  const std::string old_copy = old_name;
  // The table is keyed by name, so the old key is erased before the surface is entered under the
  // new one. Without this, lookups would still find it by the old name.
  LX_Name_Table_Erase(curr_scene->surface_table, old_copy.data(), old_copy.size());
  LX_HandleName_HashLookUp(&curr_scene->surface_table, new_name, std::strlen(new_name), 1, surface);
  LX_Repoint_String(&surface->name, new_name);
  return 1;
}

}  // namespace

// Returns 1 on success and 0 on refusal, the reverse of do_remove.
int do_rename(std::int16_t kind, const char* old_name, const char* new_name) {
  static const char* const caller = "do_rename()";
  if (kind == LX_CODE_SURFACE) return rename_surface(old_name, new_name);
  // The driver function signals success with 0, so its result is turned round.
  if (kind == LX_CODE_OUTPUTDRIVER) return LX_Rename_Output_Driver(caller, old_name, new_name) == 0 ? 1 : 0;
  Rule r;
  if (!rule_for(kind, r)) {
    Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", caller);
    return 0;
  }
  if (r.reserved && std::strcmp(old_name, r.reserved) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, r.reserved_key, caller, old_name);
    return 0;
  }
  if (lookup_name(r.list, new_name)) {
    // The generic message takes the kind word as an extra argument ahead of the name, so the two
    // calls cannot be merged.
    if (r.generic_word)
      Lx_Report_Error(LX_RECOVERABLE, r.taken_key, caller, r.generic_word, new_name);
    else
      Lx_Report_Error(LX_RECOVERABLE, r.taken_key, caller, new_name);
    return 0;
  }
  Comm_Type* node = r.find(old_name);
  if (!node) return 0;
  // old_name may be the node's own text, which the rename frees.
  const std::string old_copy = old_name;

  if (kind == LX_CODE_INSTANCE) {
    // Pick entries hold instance names, so they are changed along with the node.
    Lv_Scene_Raytrace_Seam.rename_in_pick_list(old_copy.c_str(), new_name);
    // Children of geometry are kept in name order.
    ++curr_scene->hierarchy_generation;
  }
  // Only indexed lists keep a name table; for the others, changing the node's text is enough.
  if (LX_List_Is_Indexed(r.list->kind)) {
    LX_Name_Table_Erase(r.list->table, old_copy.data(), old_copy.size());
    LX_HandleName_HashLookUp(&r.list->table, new_name, std::strlen(new_name), 1, node);
  }
  if (kind == LX_CODE_LIGHT) {
    // Overrides refer to their light by name, not by pointer, so every instance is searched. A
    // missed one would no longer match the renamed light.
    for (Comm_Type* n = curr_scene->instances.head; n; n = n->next)
      for (LX_Light_Override* o = LX_Instance_Of(n)->attributes->light_overrides; o; o = o->next)
        if (o->light_name && old_copy == o->light_name) LX_Repoint_String(&o->light_name, new_name);
  }
  // From here on old_name may be dangling, which is why the notification below uses old_copy.
  LX_Repoint_String(&node->name, new_name);
  if (kind == LX_CODE_ANIMCHAN) LX_Notify_Renamed(old_copy.c_str(), new_name);
  return 1;
}
