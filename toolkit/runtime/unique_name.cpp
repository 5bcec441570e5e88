// Handle names: the validity check, and unique names with a per-scene cache
// of recent base names.
#include "toolkit/runtime/unique_name.h"

#include <strings.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/scene_access.h"

namespace {

// Makes handle names unique and checks names for validity. LX_Make_Unique_Name looks up the
// requested name in the cache to learn where counting left off, derives a base name, then tries
// numbers until the taken callback says one is free. The number found goes back into the slot, so
// the next request for the same name skips those already tried. LX_MakeHandleNameUnique runs this
// on the current scene's cache, and the init and reset calls manage that cache's slots.
LX_Unique_Name_Slot* find_slot(LX_Unique_Name_Cache& cache, LdToken kind, const char* name) {
  for (auto& slot : cache.slots)
    if (slot.base_name && slot.kind == kind && std::strcmp(slot.base_name, name) == 0) return &slot;
  return nullptr;
}

// The first empty slot, else the least recently used (the first of equals).
LX_Unique_Name_Slot* claim_slot(LX_Unique_Name_Cache& cache, LdToken kind, const char* name) {
  LX_Unique_Name_Slot* pick = nullptr;
  for (auto& slot : cache.slots) {
    if (!slot.base_name) {
      pick = &slot;
      break;
    }
    if (!pick || slot.age < pick->age) pick = &slot;
  }
  // Only the kind and name are replaced here; age and counter still belong to the former owner
  // until LX_Make_Unique_Name stores new ones at its end.
  pick->kind = kind;
  LX_Repoint_String(&pick->base_name, name);
  return pick;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

bool scene_has_name(LdToken kind, const char* name, void* /*context*/) { return LX_Scene_Name_Exists(kind, name); }

}  // namespace

void LX_Init_Unique_Name_Cache(LX_Unique_Name_Cache& cache) {
  // The name pointers are overwritten without being freed, so a cache that still owns names must
  // go through LX_Reset_Unique_Name_Cache instead.
  for (auto& slot : cache.slots) slot = {0, 1, nullptr, nullptr};
  cache.age_clock = 1;
}

void LX_Reset_Unique_Name_Cache(LX_Unique_Name_Cache& cache) {
  for (auto& slot : cache.slots) LX_Free_String(&slot.base_name);
  LX_Init_Unique_Name_Cache(cache);
}

std::string LX_Make_Unique_Name(LX_Unique_Name_Cache* cache, LdToken kind, const char* name,
                                LX_Name_Taken taken, void* context) {
  if (!name) name = "";
  long long number = 0;
  LX_Unique_Name_Slot* slot = nullptr;
  if (cache) {
    // The key is the name exactly as passed, before any suffix or blanks are stripped, so "box"
    // and "box#7" use separate slots.
    slot = find_slot(*cache, kind, name);
    if (slot)
      number = static_cast<long long>(slot->counter) + 1;
    else
      slot = claim_slot(*cache, kind, name);
  }

  // A name ending in "#" and digits restarts counting after that number;
  // digits too many for the counter are simply part of the name.
  std::string_view work(name);
  const std::size_t hash = work.rfind('#');
  if (hash != std::string_view::npos) {
    const std::string_view digits = work.substr(hash + 1);
    bool all_digits = true;
    for (char c : digits) all_digits = all_digits && c >= '0' && c <= '9';
    std::int32_t value = 0;
    if (all_digits) {
      // "box#7" gives base "box" and starts at 8, overriding the cached counter; "box#" counts as
      // value 0 and starts at 1. "box#2147483647" fails the limit test and stays whole as the
      // base.
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      const bool fits = digits.empty() ||
                        (error == std::errc() && value < std::numeric_limits<std::int32_t>::max());
      if (fits) {
        number = static_cast<long long>(value) + 1;
        work = work.substr(0, hash);
      }
    }
  }
  while (!work.empty() && blank(work.front())) work.remove_prefix(1);
  while (!work.empty() && blank(work.back())) work.remove_suffix(1);
  // A name with nothing left, such as "", "  " or "#3", gets the base "a".
  const std::string base = work.empty() ? std::string("a") : std::string(work);

  std::string candidate;
  // Number 0 stands for the bare base. A new "box" tries "box", then "box#1", "box#2" and so on; a
  // cached one starts past its last number, so the bare name is not tried again. The loop ends
  // only when taken returns false.
  for (;; ++number) {
    candidate = number == 0 ? base : base + "#" + std::to_string(number);
    if (!taken(kind, candidate.c_str(), context)) break;
  }
  if (slot) {
    slot->age = cache->age_clock++;
    // The search counts in long long, but the slot holds 32 bits, so the stored number is capped
    // at the largest value that fits.
    slot->counter = number > std::numeric_limits<std::int32_t>::max()
                        ? std::numeric_limits<std::int32_t>::max()
                        : static_cast<std::int32_t>(number);
  }
  return candidate;
}

std::string LX_MakeHandleNameUnique(LdToken kind, const char* name) {
  LX_Runtime_Scene_State* state = LX_Scene_Runtime_State();
  // Without a scene state there is no cache; the search still works but starts from the bare name
  // each time.
  return LX_Make_Unique_Name(state ? &state->unique_names : nullptr, kind, name, scene_has_name, nullptr);
}

void LX_Init_MakeUniqueName_Cache() {
  if (LX_Runtime_Scene_State* state = LX_Scene_Runtime_State()) LX_Init_Unique_Name_Cache(state->unique_names);
}

void LX_Reset_MakeUniqueName_Cache() {
  if (LX_Runtime_Scene_State* state = LX_Scene_Runtime_State()) LX_Reset_Unique_Name_Cache(state->unique_names);
}

int LX_Check_Name(const char* caller, const char* text, int file_name) {
  if (!text) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_NAME1", caller);
    return 0;
  }
  if (!text[0]) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_NAME4", caller);
    return 0;
  }
  if (LX_Is_Token(text)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_NAME5", caller, text);
    return 0;
  }
  // Handle names end their checks in this branch; file names skip the rules on the first character
  // and on quotes.
  if (!file_name) {
    if (!LX_Can_Begin_Name(static_cast<unsigned char>(text[0]))) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_NAME2", caller, text);
      return 0;
    }
    // The search starts at the second character because LX_Can_Begin_Name has already refused a
    // leading quote.
    if (std::strchr(text + 1, '"')) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_NAME3", caller, text);
      return 0;
    }
    return 1;
  }
  const char* rest = nullptr;
  if (strncasecmp(text, "http://", 7) == 0)
    rest = text + 7;
  else if (strncasecmp(text, "ftp://", 6) == 0)
    rest = text + 6;
  else if (text[0] == '\\' && text[1] == '\\')
    rest = text + 2;
  if (rest) {
    for (const char* p = rest; *p; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (std::isalnum(c) || std::strchr("_\\/.-:", c)) continue;
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_NAME7", caller, text);
      return 0;
    }
  }
  return 1;
}
