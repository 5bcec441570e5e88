// Lookup index of a chapter list (hash tables of slot lists).
#include "dbdk/database/si_elemdict_index.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbdk/database/si_elemdict.h"

namespace {
// A cached maximum together with the slot it came from, so that si_elemlistLargestNumbered can
// test whether it still holds without scanning the list.
struct NumberedMax {
  std::int32_t largest = 0;
  std::int32_t slot = -1;  // the slot that gave it; -1 while it is 0
};
}  // namespace

struct SI_ElemIndex {
  // Starts true so that a new index is filled by the same path in fresh() as a rebuild.
  bool stale = true;
  std::unordered_map<const void*, std::vector<std::int32_t>> byData;
  std::unordered_map<std::string, std::vector<std::int32_t>> byFullName;
  std::unordered_map<std::string, std::vector<std::int32_t>> byName;
  bool stems = false;  // byStem built
  std::unordered_map<std::string, std::vector<std::int32_t>> byStem;
  std::unordered_map<std::string, NumberedMax> numbered[2];  // by stem, name and prefix mode
};

namespace {

// Keeps slots ascending and free of duplicates. A rebuild goes in slot order and takes the append
// path; a reused lower slot takes the search. With {2, 5, 9}, adding 7 gives {2, 5, 7, 9} and
// adding 5 changes nothing.
void insertSlot(std::vector<std::int32_t>& slots, std::int32_t i) {
  if (slots.empty() || slots.back() < i) {
    slots.push_back(i);
    return;
  }
  auto at = std::lower_bound(slots.begin(), slots.end(), i);
  if (at == slots.end() || *at != i) slots.insert(at, i);
}

// The decimal number at text, saturated to INT_MAX; 0 without a digit.
std::int32_t readSaturated(const char* text) {
  // The sum is 64-bit and tested after each digit, so a long run of digits stops at INT_MAX before
  // it can overflow.
  std::int64_t v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    v = v * 10 + (*text - '0');
    if (v >= INT_MAX) return INT_MAX;
  }
  return static_cast<std::int32_t>(v);
}

// The number a slot's name (prefix in prefix mode) holds after stem; -1
// when the slot has no text longer than stem that starts with it.
std::int32_t numberAfter(const SI_Elem& e, const std::string& stem, int prefixMode) {
  // For stem "cube", "cube12" gives 12, "cubeA" gives 0 and "cube" itself gives -1. A slot without
  // a name gives -1 in prefix mode too.
  if (e.status == SI_ELEM_DELETED || !e.fileName || !e.fileName->name) return -1;
  const char* text = prefixMode ? e.fileName->prefix : e.fileName->name;
  if (!text || std::strncmp(text, stem.c_str(), stem.size()) != 0 || std::strlen(text) <= stem.size()) return -1;
  return readSaturated(text + stem.size());
}

// Files the slot under the text before each dot: "a.b.1" goes under both "a" and "a.b".
void addStems(SI_ElemIndex& x, const SI_Elem& e, std::int32_t i) {
  if (!e.fileName || !e.fileName->fullName) return;
  const char* full = e.fileName->fullName;
  for (const char* dot = std::strchr(full, '.'); dot; dot = std::strchr(dot + 1, '.'))
    insertSlot(x.byStem[std::string(full, dot)], i);
}

// Only adds: entries under the slot's former values stay until the next rebuild, which is why
// callers must test candidates.
void addSlot(SI_ElemIndex& x, const SI_Elem& e, std::int32_t i) {
  insertSlot(x.byData[e.data], i);
  for (int mode = 0; mode < 2; ++mode)
    for (auto& [stem, best] : x.numbered[mode]) {
      // An equal number keeps the earlier slot, since only a larger one replaces it.
      const std::int32_t v = numberAfter(e, stem, mode);
      if (v > best.largest) best = {v, i};
    }
  if (!e.fileName) return;
  if (e.fileName->fullName) insertSlot(x.byFullName[e.fileName->fullName], i);
  if (e.fileName->name) insertSlot(x.byName[e.fileName->name], i);
  // Until the stems are built there is nothing to extend; the first stem lookup reads every live
  // slot, this one included.
  if (x.stems) addStems(x, e, i);
}

// Every lookup goes through here, so the index exists and is current when a map is read. The list
// must not be null.
SI_ElemIndex* fresh(SI_ElemList* list) {
  if (!list->index) list->index = new SI_ElemIndex;
  SI_ElemIndex& x = *list->index;
  if (x.stale) {
    x.byData.clear();
    x.byFullName.clear();
    x.byName.clear();
    x.byStem.clear();
    x.stems = false;
    x.numbered[0].clear();
    x.numbered[1].clear();
    for (std::int32_t i = 0; i < list->nbElems; ++i)
      if (list->elems[i].status != SI_ELEM_DELETED) addSlot(x, list->elems[i], i);
    x.stale = false;
  }
  return &x;
}

// The result points into a vector held by the map, so it is valid only until the index is next
// extended, rebuilt or freed.
template <class Map, class Key>
SI_ElemCandidates lookup(const Map& map, const Key& key) {
  auto it = map.find(key);
  if (it == map.end()) return {nullptr, 0};
  return {it->second.data(), static_cast<std::int32_t>(it->second.size())};
}

}  // namespace

SI_ElemCandidates si_elemlistIndexByData(SI_ElemList* list, const void* data) {
  return lookup(fresh(list)->byData, data);
}

SI_ElemCandidates si_elemlistIndexByFullName(SI_ElemList* list, const char* fullName) {
  if (!fullName) return {nullptr, 0};
  return lookup(fresh(list)->byFullName, std::string(fullName));
}

SI_ElemCandidates si_elemlistIndexByName(SI_ElemList* list, const char* name) {
  if (!name) return {nullptr, 0};
  return lookup(fresh(list)->byName, std::string(name));
}

SI_ElemCandidates si_elemlistIndexByStem(SI_ElemList* list, const char* stem) {
  if (!stem) return {nullptr, 0};
  SI_ElemIndex* x = fresh(list);
  if (!x->stems) {
    for (std::int32_t i = 0; i < list->nbElems; ++i)
      if (list->elems[i].status != SI_ELEM_DELETED) addStems(*x, list->elems[i], i);
    x->stems = true;
  }
  return lookup(x->byStem, std::string(stem));
}

std::int32_t si_elemlistLargestNumbered(SI_ElemList* list, const std::string& stem, int prefixMode) {
  const int mode = prefixMode ? 1 : 0;
  // fresh() comes first because a rebuild empties the kept maxima.
  auto& kept = fresh(list)->numbered[mode];
  if (auto it = kept.find(stem); it != kept.end()) {
    const NumberedMax& m = it->second;
    // Additions only raise it: it still holds unless its slot changed.
    if (m.slot < 0 || (m.slot < list->nbElems && numberAfter(list->elems[m.slot], stem, mode) == m.largest))
      return m.largest;
  }
  // With cube1, cube7 and cube3 this ends as 7 with the slot of cube7. A number of 0 does not beat
  // the initial value, so the slot then stays -1.
  NumberedMax m;
  for (std::int32_t i = 0; i < list->nbElems; ++i) {
    const std::int32_t v = numberAfter(list->elems[i], stem, mode);
    if (v > m.largest) m = {v, i};
  }
  kept[stem] = m;
  return m.largest;
}

// A missing or stale index needs no update, as the next lookup reads all slots anyway.
void si_elemlistIndexAdded(SI_ElemList* list, std::int32_t index) {
  if (!list->index || list->index->stale || index < 0 || index >= list->nbElems) return;
  addSlot(*list->index, list->elems[index], index);
}

// Only sets the flag; the tables are emptied and refilled by the next lookup.
void si_elemlistIndexStale(SI_ElemList* list) {
  if (list && list->index) list->index->stale = true;
}

// The pointer is reset so that a later lookup can create a new index.
void si_elemlistIndexFree(SI_ElemList* list) {
  delete list->index;
  list->index = nullptr;
}
