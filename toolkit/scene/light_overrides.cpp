// Per-instance light overrides: switching the illumination, diffuse or
// specular part of one light off for one instance; an override exists only
// while one of the three is off.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Each instance carries a doubly linked list of the lights that have a part switched off, and its
// head sits in the instance's attributes. change_disabled_light finds or creates an entry, sets
// one flag and passes the entry to unlink_dll_node once all three flags are on again.
// delete_disabled_light clears a light out of the lists of the whole current scene through the
// same unlinking. Lookups go by light name, while the sweep compares node pointers, so an entry
// has to hold both. The head is handed out by reference so that callers can replace it, which
// needs an instance that has attributes.
LX_Light_Override*& overrides_of(Comm_Type* instance) {
  return LX_Instance_Of(instance)->attributes->light_overrides;
}

LX_Light_Override* find_override(Comm_Type* instance, const char* light) {
  for (LX_Light_Override* o = overrides_of(instance); o; o = o->next)
    if (o->light_name && std::strcmp(o->light_name, light) == 0) return o;
  return nullptr;
}

}  // namespace

// The entry must belong to this instance's list. It is freed here, so a caller walking the list
// has to read its next link beforehand.
void unlink_dll_node(Comm_Type** instance, LX_Light_Override* entry) {
  LX_Light_Override*& head = overrides_of(*instance);
  if (!head) {
    Lx_Report_Error(LX_FATAL, "FATAL_UNLINK_DLL_NODE", "unlink_dll_node()");
    return;
  }
  // An entry without a predecessor can only be the head; anything else belongs to another list,
  // and unlinking it would cut off this one.
  if (!entry->prev && head != entry) {
    Lx_Report_Error(LX_FATAL, "FATAL_DLL_1ST", "unlink_dll_node()");
    return;
  }
  if (entry->prev)
    entry->prev->next = entry->next;
  else
    head = entry->next;
  if (entry->next) entry->next->prev = entry->prev;
  LX_Free_String(&entry->light_name);
  std::free(entry);
}

void change_disabled_light(Comm_Type* instance, const char* light_name, std::int16_t which, std::int16_t value) {
  static const char* const caller = "change_disabled_light()";
  Comm_Type* light = find_light(light_name);
  if (!light) return;
  LX_Light_Override* o = find_override(instance, light_name);
  if (!o) {
    // Without an entry all three parts are on already, so switching one on changes nothing and
    // only warns.
    if (value) {
      Lx_Report_Error(LX_WARNING, "ERR_LITE_ENA", caller, light_name);
      return;
    }
    o = static_cast<LX_Light_Override*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_Light_Override)));
    LX_Repoint_String(&o->light_name, light_name);
    // All parts start on, so that the code below turns off just the one asked for.
    o->illumination = o->diffuse = o->specular = 1;
    LX_Light_Override*& head = overrides_of(instance);
    o->next = head;
    if (head) head->prev = o;
    head = o;
  }
  // Also renewed on an entry found by name, because delete_disabled_light matches by this pointer.
  o->light = light;
  const std::int16_t on = value ? 1 : 0;
  if (which == LX_CODE_ILLUMINATION)
    o->illumination = on;
  else if (which == LX_CODE_DIFFUSE)
    o->diffuse = on;
  else if (which == LX_CODE_SPECULAR)
    o->specular = on;
  // Diffuse set to 0 and later to 1 ends here with the entry gone. A code that matches none of the
  // three parts also drops a newly made entry at once, as its flags are still 1.
  if (o->illumination && o->diffuse && o->specular) unlink_dll_node(&instance, o);
}

// The light's name must still be valid, since it is compared with the stored one; delete_light
// therefore calls this before it frees the name.
void delete_disabled_light(Comm_Type* light) {
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next) {
    LX_Instance_Attributes* a = LX_Instance_Of(n)->attributes;
    if (!a) continue;
    for (LX_Light_Override* o = a->light_overrides; o;) {
      // Read first, because unlinking frees the entry.
      LX_Light_Override* next = o->next;
      if (o->light == light) {
        // The pointer and the name must agree; a mismatch ends the whole sweep, and the remaining
        // instances are not visited.
        if (!o->light_name || !light->name || std::strcmp(o->light_name, light->name) != 0) {
          Lx_Report_Error(LX_FATAL, "FATAL_LITE_DLL", "delete_disabled_light()");
          return;
        }
        Comm_Type* instance = n;
        unlink_dll_node(&instance, o);
      }
      o = next;
    }
  }
}

// The copies go behind the entries the target already has and keep the order of the source; each
// gets its own name string.
void LX_Copy_Disabled_Light_List(Comm_Type* source, Comm_Type* target) {
  LX_Light_Override*& head = overrides_of(target);
  LX_Light_Override* tail = head;
  while (tail && tail->next) tail = tail->next;
  for (const LX_Light_Override* o = overrides_of(source); o; o = o->next) {
    auto* copy = static_cast<LX_Light_Override*>(
        LX_Alloc_Mem("LX_Copy_Disabled_Light_List()", 1, 0, sizeof(LX_Light_Override)));
    LX_Repoint_String(&copy->light_name, o->light_name);
    copy->light = o->light;
    copy->illumination = o->illumination;
    copy->diffuse = o->diffuse;
    copy->specular = o->specular;
    copy->prev = tail;
    if (tail)
      tail->next = copy;
    else
      head = copy;
    tail = copy;
  }
}

int LX_Enumerate_DisabledLights_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                                     std::int32_t client_param, void* client_data) {
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  info.kind = Lt_INSTANCE;
  info.sub_kind = Lt_LIGHTOVERRIDE;
  info.node = &curr_scene->instances;
  // Entries as (instance name, light name), taken before any callback so
  // that a callback may delete overrides or instances.
  std::vector<std::pair<std::string, std::string>> entries;
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next) {
    const int m = LX_Enum_Match(pattern, match_flags, n->name);
    if (m < 0) return 0;
    if (!m) continue;
    for (const LX_Light_Override* o = overrides_of(n); o; o = o->next) {
      // The totals cover all matches before the first callback. Instance "car" with light "sun"
      // adds 4 to each byte total, counting the terminators, and an instance with two overrides
      // adds its name twice.
      info.count += 1;
      info.name_bytes += static_cast<std::int32_t>(std::strlen(n->name) + 1);
      info.second_name_bytes += static_cast<std::int32_t>(std::strlen(o->light_name) + 1);
      if (callback) entries.emplace_back(n->name, o->light_name);
    }
  }
  if (!callback) return info.count;
  // When nothing matches, the callback still runs once, with a count of 0.
  if (info.count == 0) {
    callback(&info);
    return 0;
  }
  for (const auto& [instance_name, light_name] : entries) {
    Comm_Type* n = lookup_name(&curr_scene->instances, instance_name.c_str());
    LX_Light_Override* o = n ? find_override(n, light_name.c_str()) : nullptr;
    // An entry removed by an earlier callback is passed over without advancing the index, while
    // the count stays that of the first pass.
    if (!o) continue;
    info.name = n->name;
    info.second_name = o->light_name;
    info.node = n;
    info.sub_node = o;
    if (callback(&info) != 0) break;
    info.index += 1;
  }
  return info.count;
}
