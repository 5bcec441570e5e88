// Export name uniquing: a four-entry cache of recent base names with the
// last number each was given, the names given out per category in hash
// sets, and per base name the first number that may still be free.
#include "translator/frontend/export_names.h"

#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

std::int32_t num_exported_handle_names = 0;

namespace {

struct Cache_Entry {
  std::uint16_t stamp = 0;
  std::int32_t last_number = 1;  // 32 bits: exports with more than 32767 equal names exist
  LdToken category = nullptr;
  bool used = false;
  std::string base;  // the base name as the caller gave it
};

// The names of one category. next_free[form][cleaned name]: every number
// below it was found taken for that cleaned name and number form, and as
// names are never given back it stays so until the shutdown. Without this
// a base name that has dropped out of the four-entry cache would be
// numbered from 1 again, one probe per name already given out.
struct Category_Names {
  LdToken category;
  std::unordered_set<std::string> given;
  std::array<std::unordered_map<std::string, std::int32_t>, 4> next_free;
};

struct Unique_Names_State {
  std::array<Cache_Entry, 4> cache;
  std::uint16_t use_counter = 1;
  std::vector<Category_Names> categories;  // a handful: instances, surfaces, textures, lights
};

Unique_Names_State& state() {
  static Unique_Names_State s;
  return s;
}

Category_Names* find_category(LdToken category) {
  for (Category_Names& c : state().categories)
    if (c.category == category) return &c;
  return nullptr;
}

Category_Names& category_names(LdToken category) {
  if (Category_Names* c = find_category(category)) return *c;
  state().categories.push_back(Category_Names{category, {}, {}});
  return state().categories.back();
}

// Drops a trailing "#" followed only by digits, then the blanks and tabs
// around the name; "a" when nothing is left.
std::string clean_base(std::string_view base) {
  const std::size_t hash = base.rfind('#');
  if (hash != std::string_view::npos) {
    bool digits = true;
    for (std::size_t i = hash + 1; i < base.size() && digits; ++i) digits = base[i] >= '0' && base[i] <= '9';
    if (digits) base = base.substr(0, hash);
  }
  const std::size_t begin = base.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "a";
  const std::size_t end = base.find_last_not_of(" \t");
  return std::string(base.substr(begin, end - begin + 1));
}

void make_candidate(std::string& candidate, const std::string& cleaned, std::int32_t number, int form) {
  candidate = cleaned;
  if (number == 1) return;
  static constexpr const char* kSeparators[4] = {" #", " ", "_#", "_"};
  candidate += kSeparators[form];
  candidate += std::to_string(number);
}

}  // namespace

void LX_Export_MakeNameUnique_Init() {
  Unique_Names_State& s = state();
  for (Cache_Entry& e : s.cache) e = Cache_Entry{};
  s.use_counter = 1;
}

void LX_Export_MakeNameUnique_Shutdown() {
  for (Cache_Entry& e : state().cache) e = Cache_Entry{};
  lx_export_free_unique_names();
}

int lx_export_name_is_taken(LdToken category, std::string_view name) {
  const Category_Names* c = find_category(category);
  return c && c->given.find(std::string(name)) != c->given.end() ? 1 : 0;
}

void lx_export_record_unique_name(LdToken category, std::string_view name) {
  category_names(category).given.emplace(name);
  ++num_exported_handle_names;
}

void lx_export_free_unique_names() {
  state().categories.clear();
  state().categories.shrink_to_fit();
  num_exported_handle_names = 0;
}

std::uint16_t LX_Export_MakeNameUnique(LdToken category, const char* base_name, std::string& unique,
                                       std::int16_t plain_number, std::int16_t underscore) {
  Unique_Names_State& s = state();
  // A copy first: base_name may point into `unique`.
  const std::string base(base_name ? base_name : "");

  Cache_Entry* entry = nullptr;
  for (Cache_Entry& e : s.cache)
    if (e.used && e.category == category && e.base == base) {
      entry = &e;
      break;
    }
  std::int32_t number = 1;
  if (entry) {
    number = entry->last_number + 1;
  } else {
    for (Cache_Entry& e : s.cache)
      if (!e.used) {
        entry = &e;
        break;
      }
    if (!entry) {
      entry = &s.cache[0];
      for (Cache_Entry& e : s.cache)
        if (e.stamp < entry->stamp) entry = &e;
    }
    entry->used = true;
    entry->category = category;
    entry->base = base;
  }

  const std::string cleaned = clean_base(base);
  const int form = (underscore ? 2 : 0) + (plain_number ? 1 : 0);
  Category_Names& names = category_names(category);
  // Numbers below the remembered one are all taken: start there rather than
  // walk them again. A base used once needs no entry (it is 1 then).
  auto& known_map = names.next_free[static_cast<std::size_t>(form)];
  const auto known = known_map.find(cleaned);
  const std::int32_t next_free = known == known_map.end() ? 1 : known->second;
  const bool from_known_prefix = number <= next_free;
  if (from_known_prefix) number = next_free;

  std::string candidate;
  make_candidate(candidate, cleaned, number, form);
  while (names.given.find(candidate) != names.given.end()) {
    ++number;
    make_candidate(candidate, cleaned, number, form);
  }
  if (from_known_prefix && number > 1) {
    if (known != known_map.end()) known->second = number + 1;
    else known_map.emplace(cleaned, number + 1);
  }

  lx_export_record_unique_name(category, candidate);
  unique = std::move(candidate);

  entry->last_number = number;
  const std::uint16_t stamp = s.use_counter++;
  entry->stamp = stamp;
  return stamp;
}
