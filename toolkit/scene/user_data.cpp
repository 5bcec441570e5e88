// User data: named blocks of typed client data kept in the scene, in the
// order their names were first stored, in an array that grows by 20.
#include "toolkit/scene/user_data.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Entries belong to the scene, each with its own name and a private copy of the data. Set, inquire
// and delete look a name up in curr_scene by an exact, linear comparison, and setting a known name
// replaces its contents in place, so names stay unique. Delete and LX_User_Data_Free release
// entries through free_entry. Enumeration instead matches a pattern and works from a list of
// copied names.
constexpr std::int32_t kGrowth = 20;

int find_entry(const char* name) {
  for (std::int32_t i = 0; i < curr_scene->user_data_count; ++i)
    if (std::strcmp(curr_scene->user_data[i]->name, name) == 0) return i;
  return -1;
}

void free_entry(LX_User_Data* e) {
  LX_Free_String(&e->name);
  std::free(e->data);
  std::free(e);
}

}  // namespace

// The size must equal values times width in the kUdLayouts table of user_data_bdf.cpp, since data
// read from a file is sized there and copied by this size. Type 5 is 3 x 4 = 12 bytes and type 7
// is 16 x 4 = 64.
int LX_User_Data_Element_Size(unsigned type) {
  switch (type) {
    case 1: return 1;
    case 2: return 2;
    case 3:
    case 4: return 4;
    case 5:
    case 6: return 12;
    case 7: return 64;
    default: return 0;
  }
}

void LX_User_Data_Free(LX_Scene* scene) {
  for (std::int32_t i = 0; i < scene->user_data_count; ++i) free_entry(scene->user_data[i]);
  std::free(scene->user_data);
  scene->user_data = nullptr;
  scene->user_data_count = 0;
  scene->user_data_capacity = 0;
}

// Initialising frees what is there, so the scene's array pointer and count must already be zero or
// valid.
void LX_User_Data_Init(LX_Scene* scene) { LX_User_Data_Free(scene); }

int Lx_User_Data_Set(const char* name, unsigned short tag, long count, unsigned short type, const void* data) {
  static const char* const caller = "Lx_User_Data_Set()";
  LX_Init_Lx_Function(caller);
  if (!LX_Check_Name(caller, name, 0)) return 0;
  const int element = LX_User_Data_Element_Size(type);
  // Refused before anything is allocated or changed, so an existing entry of that name survives a
  // bad call. The upper limit is there because the entry keeps its count in 32 bits.
  if (count <= 0 || count > INT32_MAX || !data || element == 0) return 0;
  // The size in size_t, refused when it does not fit the allocator.
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(count), static_cast<std::size_t>(element), &bytes) ||
      bytes > static_cast<std::size_t>(INT64_MAX))
    return 0;

  // The copy is made before the old block goes: data may point into it.
  void* copy = LX_Alloc_Mem(caller, 0, 0, static_cast<std::int64_t>(bytes));
  std::memcpy(copy, data, bytes);

  LX_Scene* s = curr_scene;
  const int at = find_entry(name);
  LX_User_Data* entry = nullptr;
  if (at >= 0) {
    entry = s->user_data[at];
  } else {
    // Growth happens only when the array is full: with 20 entries in 20 slots, the next new name
    // makes room for 40. The entries are separate blocks, so only their pointers move.
    if (s->user_data_count == s->user_data_capacity) {
      const std::int32_t capacity = s->user_data_capacity + kGrowth;
      s->user_data = static_cast<LX_User_Data**>(
          s->user_data ? LX_Realloc_Mem(caller, 0, s->user_data, sizeof(LX_User_Data*) * capacity,
                                        sizeof(LX_User_Data*) * s->user_data_capacity)
                       : LX_Alloc_Mem(caller, 1, 0, sizeof(LX_User_Data*) * capacity));
      s->user_data_capacity = capacity;
    }
    entry = static_cast<LX_User_Data*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_User_Data)));
    s->user_data[s->user_data_count++] = entry;
  }
  LX_Repoint_String(&entry->name, name);
  entry->tag = tag;
  entry->count = static_cast<std::int32_t>(count);
  entry->type = type;
  // A new entry reaches this line as well, so its block must come from the allocator with a null
  // data pointer.
  std::free(entry->data);
  entry->data = copy;
  return 1;
}

int Lx_User_Data_Inquire(const char* name, unsigned short* tag, long* count, unsigned short* type, void** data) {
  static const char* const caller = "Lx_User_Data_Inquire()";
  LX_Init_Lx_Function(caller);
  // Each output is optional, and a null pointer skips it. A name that isn't found still sets the
  // others to zero or null.
  auto store = [&](unsigned short t, long c, unsigned short ty, void* d) {
    if (tag) *tag = t;
    if (count) *count = c;
    if (type) *type = ty;
    if (data) *data = d;
  };
  const int at = LX_Check_Name(caller, name, 0) ? find_entry(name) : -1;
  if (at < 0) {
    store(0, 0, 0, nullptr);
    return 0;
  }
  const LX_User_Data* e = curr_scene->user_data[at];
  // The caller gets the stored pointer, not a copy. It holds until that name is set again or
  // deleted, or the scene's user data is freed.
  store(e->tag, e->count, e->type, e->data);
  return 1;
}

int Lx_User_Data_Delete(const char* name) {
  static const char* const caller = "Lx_User_Data_Delete()";
  LX_Init_Lx_Function(caller);
  if (!LX_Check_Name(caller, name, 0)) return 0;
  const int at = find_entry(name);
  if (at < 0) return 0;
  LX_Scene* s = curr_scene;
  free_entry(s->user_data[at]);
  // Closes the gap and keeps the order. Deleting index 1 of 4 moves two pointers; deleting the
  // last moves none. The capacity stays as it was.
  std::memmove(&s->user_data[at], &s->user_data[at + 1],
               sizeof(LX_User_Data*) * static_cast<std::size_t>(s->user_data_count - at - 1));
  s->user_data_count -= 1;
  return 1;
}

int LX_Enumerate_UserData_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                               std::int32_t client_param, void* client_data) {
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  info.kind = Lt_USERDATA;
  info.node = curr_scene->user_data;
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < curr_scene->user_data_count; ++i) {
    const char* n = curr_scene->user_data[i]->name;
    const int m = LX_Enum_Match(pattern, match_flags, n);
    // A negative match result ends the enumeration before the callback has been called.
    if (m < 0) return 0;
    if (m) {
      info.count += 1;
      info.name_bytes += static_cast<std::int32_t>(std::strlen(n) + 1);
      names.emplace_back(n);
    }
  }
  if (!callback) return info.count;
  // Without a match the callback is still called once, with a count of 0, and its result is
  // ignored.
  if (info.count == 0) {
    callback(&info);
    return 0;
  }
  // The callback gets copies of the names, so it may delete entries.
  for (const std::string& n : names) {
    info.name = n.c_str();
    // Read again for each name, because a callback that stores new data can make the array move.
    info.node = curr_scene->user_data;
    if (callback(&info) != 0) break;
    info.index += 1;
  }
  // This is the number of matches, even when the callback stopped early.
  return info.count;
}
