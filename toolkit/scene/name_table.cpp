// Name tables: an unordered map keyed by owned copies of the name bytes,
// looked up by string_view without building a string per probe.
#include "toolkit/scene/name_table.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Lets the map hash a string_view directly; together with the transparent std::equal_to<>, find
// then needs no temporary std::string. The table owns its key copies but not the values, so
// freeing it leaves the nodes alone. Keys are compared by length and bytes, and need no
// terminator.
struct Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

}  // namespace

struct LX_Name_Table {
  std::unordered_map<std::string, void*, Hash, std::equal_to<>> map;
};

LX_Name_Table* LX_Name_Table_Create() {
  auto table = std::make_unique<LX_Name_Table>();
  table->map.reserve(511);
  return table.release();
}

void LX_Name_Table_Free(LX_Name_Table* table) { delete table; }

void* LX_Name_Table_Find(const LX_Name_Table* table, const char* bytes, std::size_t length) {
  if (!table) return nullptr;
  auto it = table->map.find(std::string_view(bytes, length));
  return it == table->map.end() ? nullptr : it->second;
}

bool LX_Name_Table_Insert(LX_Name_Table* table, const char* bytes, std::size_t length, void* value) {
  // try_emplace keeps the value already stored under a duplicate key and reports false. Unlike
  // find and erase, this needs a non-null table.
  return table->map.try_emplace(std::string(bytes, length), value).second;
}

bool LX_Name_Table_Erase(LX_Name_Table* table, const char* bytes, std::size_t length) {
  if (!table) return false;
  auto it = table->map.find(std::string_view(bytes, length));
  if (it == table->map.end()) return false;
  // Erases through the iterator, which avoids building a std::string for the key.
  table->map.erase(it);
  return true;
}

std::size_t LX_Name_Table_Size(const LX_Name_Table* table) { return table ? table->map.size() : 0; }
