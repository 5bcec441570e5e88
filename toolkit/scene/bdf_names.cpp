// Unique names and the rename list of binary scene files (and of the other
// callers that rename items while copying or exporting).
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// --- the uniquing cache -----------------------------------------------------

struct Slot {
  std::uint16_t stamp = 0;
  int last_number = 1;
  std::int16_t kind = 0;
  bool used = false;
  std::string name;  // the clashing name as it was read: the key
};

Slot slots[4];
std::uint16_t clock_value = 1;

bool name_taken(std::int16_t kind, const char* name) {
  switch (kind) {
    case LX_CODE_OBJECT: return lookup_name(&curr_scene->objects, name) != nullptr;
    case LX_CODE_INSTANCE: return lookup_name(&curr_scene->instances, name) != nullptr;
    case LX_CODE_LIGHT: return lookup_name(&curr_scene->lights, name) != nullptr;
    case LX_CODE_TEXTURE: return lookup_name(&curr_scene->textures, name) != nullptr;
    case LX_CODE_SURFACE: return lookup_surface(name) != nullptr;
    case LX_CODE_CAMERA: return lookup_name(&curr_scene->cameras, name) != nullptr;
    case LX_CODE_ANIMCHAN: return lookup_name(&curr_scene->anim_channels, name) != nullptr;
    case LX_CODE_ANIMCTRLR: return lookup_name(&curr_scene->anim_controllers, name) != nullptr;
    default:
      LX_Default_Reached("LX_BDF_MakeNameUnique()");
      return false;
  }
}

bool is_known_kind(std::int16_t kind) {
  switch (kind) {
    case LX_CODE_OBJECT: case LX_CODE_INSTANCE: case LX_CODE_LIGHT: case LX_CODE_TEXTURE:
    case LX_CODE_SURFACE: case LX_CODE_CAMERA: case LX_CODE_ANIMCHAN: case LX_CODE_ANIMCTRLR:
      return true;
    default:
      return false;
  }
}

Slot& slot_for(std::int16_t kind, const char* name, int* start) {
  for (Slot& s : slots)
    if (s.used && s.kind == kind && s.name == name) {
      *start = s.last_number;
      return s;
    }
  Slot* chosen = nullptr;
  for (Slot& s : slots)
    if (!s.used) {
      chosen = &s;
      break;
    }
  if (!chosen) {
    chosen = &slots[0];
    for (Slot& s : slots)
      if (s.stamp < chosen->stamp) chosen = &s;
  }
  chosen->used = true;
  chosen->kind = kind;
  chosen->name = name;
  chosen->last_number = 1;
  *start = 1;
  return *chosen;
}

// The name without a trailing '#' and digits ("wheel#3", "wheel#" give
// "wheel"; "a#b" and "a#1b" stay whole).
std::string_view base_of(std::string_view name) {
  const std::size_t hash = name.rfind('#');
  if (hash == std::string_view::npos) return name;
  for (std::size_t i = hash + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return name;
  return name.substr(0, hash);
}

// --- the rename list --------------------------------------------------------

struct Rename {
  std::int16_t kind;
  std::string old_name;
  std::string new_name;
};

struct Key {
  std::int16_t kind;
  std::string_view name;
  bool operator==(const Key&) const = default;
};

struct Key_Hash {
  std::size_t operator()(const Key& k) const {
    return std::hash<std::string_view>()(k.name) * 31u + static_cast<std::size_t>(k.kind);
  }
};

// Entries never move (a deque grows at its end only), so the views of the
// two indexes and the texts handed out stay valid until the list is emptied.
std::deque<Rename> renames;
std::unordered_map<Key, const Rename*, Key_Hash> by_old_name;
std::unordered_map<Key, const Rename*, Key_Hash> by_new_name;

}  // namespace

void LX_BDF_MakeNameUniqueInit() {
  for (Slot& s : slots) {
    s.stamp = 0;
    s.last_number = 1;
    s.kind = 0;
    s.used = false;
  }
  clock_value = 1;
}

void LX_BDF_MakeNameUniqueFree() {
  for (Slot& s : slots) {
    s.used = false;
    std::string().swap(s.name);
  }
}

namespace {

// The first free "%s#%d" for the name; false for a kind that has no list
// (after the fatal report).
bool find_free_name(std::int16_t kind, const std::string& name, Slot** slot, int* number, std::string* made) {
  if (!is_known_kind(kind)) {
    name_taken(kind, name.c_str());
    return false;
  }
  *slot = &slot_for(kind, name.c_str(), number);
  const std::string base(base_of(name));
  do {
    ++*number;
    *made = base + "#" + std::to_string(*number);
  } while (name_taken(kind, made->c_str()));
  return true;
}

void commit(Slot* slot, int number, std::int16_t kind, const std::string& name, const std::string& made) {
  LX_BDF_TranslateNameAlloc(nullptr, kind, name.c_str(), made.c_str(), nullptr);
  slot->last_number = number;
  slot->stamp = clock_value++;
}

}  // namespace

std::string LX_BDF_Make_Unique_Name(std::int16_t kind, const char* old_name) {
  const std::string name = old_name ? old_name : "";
  Slot* slot = nullptr;
  int number = 0;
  std::string made;
  if (!find_free_name(kind, name, &slot, &number, &made)) return name;
  commit(slot, number, kind, name, made);
  return made;
}

int LX_BDF_MakeNameUnique(const char*, std::int16_t kind, const char* old_name, char* out, const char*) {
  // A copy: out may be old_name's own buffer.
  const std::string name = old_name ? old_name : "";
  Slot* slot = nullptr;
  int number = 0;
  std::string made;
  if (!find_free_name(kind, name, &slot, &number, &made)) {
    out[0] = '\0';
    return 1;
  }
  // Recorded only when it fits, so that no record names an item the
  // caller could not create.
  if (made.size() >= LX_BDF_NAME_SIZE) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_NAMELEN", "LX_BDF_MakeNameUnique()", name.c_str(),
                    static_cast<int>(LX_BDF_NAME_SIZE - 1));
    out[0] = '\0';
    return 1;
  }
  commit(slot, number, kind, name, made);
  std::memcpy(out, made.c_str(), made.size() + 1);
  return 0;
}

void LX_BDF_TranslateNameInit() {
  by_old_name.clear();
  by_new_name.clear();
  renames.clear();
}

void LX_BDF_TranslateNameAlloc(const char*, std::int16_t kind, const char* old_name, const char* new_name,
                               const char*) {
  const Rename& r = renames.emplace_back(Rename{kind, old_name ? old_name : "", new_name ? new_name : ""});
  // The first record of a name wins, as a walk from the list's head finds it.
  by_old_name.try_emplace(Key{kind, r.old_name}, &r);
  by_new_name.try_emplace(Key{kind, r.new_name}, &r);
}

const char* LX_BDF_TranslateName(std::int16_t kind, const char* name) {
  if (!name || by_old_name.empty()) return name;
  const auto it = by_old_name.find(Key{kind, name});
  return it == by_old_name.end() ? name : it->second->new_name.c_str();
}

const char* LX_BDF_TranslateName_2(std::int16_t kind, const char* name) {
  if (!name || by_new_name.empty()) return name;
  const auto it = by_new_name.find(Key{kind, name});
  return it == by_new_name.end() ? name : it->second->old_name.c_str();
}
