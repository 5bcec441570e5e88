// Lookup index of a chapter list (hash tables of slot lists).
#include "dbdk/database/si_elemdict_index.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbdk/database/si_elemdict.h"

struct SI_ElemIndex {
  bool stale = true;
  std::unordered_map<const void*, std::vector<std::int32_t>> byData;
  std::unordered_map<std::string, std::vector<std::int32_t>> byFullName;
  std::unordered_map<std::string, std::vector<std::int32_t>> byName;
};

namespace {

void insertSlot(std::vector<std::int32_t>& slots, std::int32_t i) {
  if (slots.empty() || slots.back() < i) {
    slots.push_back(i);
    return;
  }
  auto at = std::lower_bound(slots.begin(), slots.end(), i);
  if (at == slots.end() || *at != i) slots.insert(at, i);
}

void addSlot(SI_ElemIndex& x, const SI_Elem& e, std::int32_t i) {
  insertSlot(x.byData[e.data], i);
  if (!e.fileName) return;
  if (e.fileName->fullName) insertSlot(x.byFullName[e.fileName->fullName], i);
  if (e.fileName->name) insertSlot(x.byName[e.fileName->name], i);
}

SI_ElemIndex* fresh(SI_ElemList* list) {
  if (!list->index) list->index = new SI_ElemIndex;
  SI_ElemIndex& x = *list->index;
  if (x.stale) {
    x.byData.clear();
    x.byFullName.clear();
    x.byName.clear();
    for (std::int32_t i = 0; i < list->nbElems; ++i)
      if (list->elems[i].status != SI_ELEM_DELETED) addSlot(x, list->elems[i], i);
    x.stale = false;
  }
  return &x;
}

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

void si_elemlistIndexAdded(SI_ElemList* list, std::int32_t index) {
  if (!list->index || list->index->stale || index < 0 || index >= list->nbElems) return;
  addSlot(*list->index, list->elems[index], index);
}

void si_elemlistIndexStale(SI_ElemList* list) {
  if (list && list->index) list->index->stale = true;
}

void si_elemlistIndexFree(SI_ElemList* list) {
  delete list->index;
  list->index = nullptr;
}
