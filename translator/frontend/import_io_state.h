// The Import I/O layer's one import state, shared by the files of the
// layer: the active import, its root name and error callback, the saved and
// translated name lists with their hash indexes, and the numbering cache.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "toolkit/runtime/memory.h"
#include "translator/frontend/import_io.h"

struct Import_IO_Saved_Handle {
  std::string name;
  LdToken kind;
};

struct Import_IO_Translation {
  std::string source;
  std::string unique;
  LdToken kind;
};

// A name and its kind as one hash key.
struct Import_IO_Name_Key {
  LdToken kind;
  std::string name;
  bool operator==(const Import_IO_Name_Key&) const = default;
};
struct Import_IO_Name_Key_Hash {
  std::size_t operator()(const Import_IO_Name_Key& key) const noexcept {
    return std::hash<std::string>{}(key.name) ^ (std::hash<const void*>{}(key.kind) * 0x9e3779b97f4a7c15ull);
  }
};

struct Import_IO_State {
  bool active = false;
  std::string root_name;
  std::string folder;  // of the file imported, whole as it was at the start
  LX_Error_Handler error_callback = nullptr;
  bool has_root_instance_name = false;  // the root instance name outlives the import
  std::string root_instance_name;
  bool root_instance = false;
  // Oldest first; deques keep the texts in place, so the copies handed out
  // stay valid until the lists are cleared.
  std::deque<Import_IO_Saved_Handle> saved;
  std::unordered_map<Import_IO_Name_Key, std::size_t, Import_IO_Name_Key_Hash> saved_index;
  std::deque<Import_IO_Translation> translated;
  std::unordered_map<Import_IO_Name_Key, std::size_t, Import_IO_Name_Key_Hash> translation_index;
  // Every unique name given out, by kind: a name is taken from the moment
  // it is given, before the handle that bears it is made.
  std::unordered_set<Import_IO_Name_Key, Import_IO_Name_Key_Hash> given;
  // Last number given to each requested base, by kind: numbering of a
  // repeated base goes on from there instead of testing every name again.
  std::unordered_map<Import_IO_Name_Key, std::int64_t, Import_IO_Name_Key_Hash> last_number;
  Import_IO_Callbacks callbacks{};
  // Shortages met while the import runs: it says one once.
  LX_Shortage_Watch shortages;
};

Import_IO_State& Import_IO_The_State();

// Empties the name lists and the numbering cache.
void Import_IO_Clear_Names(Import_IO_State& state);

// The mesh editing call the split by surface makes (Lx_Manipulate_IndexedPolygons);
// tests put one in its place that fails.
using Import_IO_Manipulate_Function = int (*)(const char* object, LdInt primitive, ...);
extern Import_IO_Manipulate_Function Import_IO_Split_Manipulate;
