// Element dictionary: lists, element slots, flags and lookups.
#include "dbdk/database/si_elemdict.h"

#include <cstdlib>
#include <cstring>

#include "dbdk/database/si_elemdict_index.h"
#include "dbdk/dk_memory.h"

namespace {

// Keeps elements in per-chapter lists of numbered slots and answers lookups by name, data or
// flags. A chapter number indexes the dictionary's lists and an element number indexes a list's
// slots, so both are range-checked before use in the lookups. Additions fill a deleted slot or
// append one, then report it to the list's lookup index. Finds by name or data take candidate
// slots from that index and test each against the live element, while the others scan the list.
// Code that changes names must mark the index stale, and growing an array may move it, so numbers
// outlive pointers.
constexpr SI_ViewSettings kView = {6, {3, 0, 1, 0}, -1, {0, 0, 1, 0}};

// Null equals nothing here, not even another null: sameText(nullptr, nullptr) is false. Callers
// that want two missing texts to match must test for that themselves, as
// SI_elemdictCheckDuplElemName does for prefixes.
bool sameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Turns a chapter number into its list, or null for a null dictionary or a number out of range,
// including the -1 of a failed lookup. The pointer holds only until SI_elemdictAddList reallocates
// the array.
SI_ElemList* listOf(SI_ElemDict* dict, std::int32_t chapter) {
  return (dict && chapter >= 0 && chapter < dict->nbLists) ? &dict->lists[chapter] : nullptr;
}

// Index of the first slot of the chapter the predicate takes, or -1.
template <class Pred>
std::int32_t findFirst(SI_ElemDict* dict, std::int32_t chapter, Pred pred) {
  SI_ElemList* list = listOf(dict, chapter);
  if (!list) return -1;
  // Deleted slots are visited too, so a predicate that must not take them has to test the status
  // itself.
  for (std::int32_t i = 0; i < list->nbElems; ++i)
    if (pred(list->elems[i])) return i;
  return -1;
}

// The same over the index's candidates for a key (ascending slots).
template <class Pred>
std::int32_t findCandidate(SI_ElemList* list, SI_ElemCandidates c, Pred pred) {
  // As candidates come in ascending order, the first one accepted is the lowest matching slot, the
  // same answer a full scan would give.
  for (std::int32_t k = 0; k < c.count; ++k) {
    const std::int32_t i = c.slots[k];
    // The index only suggests slots. The range test and the predicate decide on the element as it
    // is now, so a candidate whose key has since changed is passed over.
    if (i >= 0 && i < list->nbElems && pred(list->elems[i])) return i;
  }
  return -1;
}

// Makes room for one more slot by doubling: capacity 0 becomes 8, then 16, then 32. The array may
// move, which invalidates every SI_Elem pointer into the list; slot numbers stay good. If
// allocation fails, the list keeps its old array and capacity.
bool grow(SI_ElemList* list) {
  if (list->nbElems < list->capacity) return true;
  std::int32_t cap = list->capacity ? list->capacity * 2 : 8;
  auto* elems = static_cast<SI_Elem*>(dk_realloc(list->elems, sizeof(SI_Elem) * cap));
  if (!elems) return false;
  list->elems = elems;
  list->capacity = cap;
  return true;
}

}  // namespace

void si_elemdictTouch(SI_ElemDict* dict) {
  if (!dict) return;
  dict->upd1.dirty = 1;
  dict->upd2.dirty = 1;
  dict->modified = 1;
}

// Overwrites the pointers without freeing anything, so it is for a fresh dictionary or one whose
// contents have just been released, as at the end of SI_elemdictDispose.
int SI_elemdictInit(SI_ElemDict* dict) {
  dict->nbLists = 0;
  dict->lists = nullptr;
  dict->chapterOrder = nullptr;
  SI_updlistInit(&dict->upd1);
  dict->viewA = kView;
  dict->viewB = kView;
  dict->sceneFlag = 1;
  dict->spare = 0;
  SI_updlistInit(&dict->upd2);
  dict->modified = 1;
  return 1;
}

void SI_elemlistInit(SI_ElemList* list) {
  std::memset(list, 0, sizeof *list);
  list->kind = 1;
}

std::int32_t SI_elemdictFindListByName(const SI_ElemDict* dict, const char* name) {
  for (std::int32_t i = 0; dict && name && i < dict->nbLists; ++i)
    if (sameText(dict->lists[i].name, name)) return i;
  return -1;
}

// Returns the chapter of that name, adding it if there is none, or -1 when memory runs out. The
// list keeps the name pointer itself only when a list is added; if the name already exists or the
// allocation fails, the caller still owns it. The array grows by exactly one and may move, so
// SI_ElemList pointers must be fetched again afterwards.
std::int32_t SI_elemdictAddList(SI_ElemDict* dict, char* name) {
  std::int32_t found = SI_elemdictFindListByName(dict, name);
  if (found >= 0) return found;
  auto* lists = static_cast<SI_ElemList*>(dk_realloc(dict->lists, sizeof(SI_ElemList) * (dict->nbLists + 1)));
  if (!lists) return -1;
  dict->lists = lists;
  // The memory gained from the reallocation is uninitialised, so the list is cleared before its
  // name is set and before the count includes it.
  SI_elemlistInit(&lists[dict->nbLists]);
  lists[dict->nbLists].name = name;
  return dict->nbLists++;
}

const char* SI_elemdictGetChapName(const SI_ElemDict* dict, std::int32_t chapter) {
  return (dict && chapter >= 0 && chapter < dict->nbLists) ? dict->lists[chapter].name : nullptr;
}

// Adds the chapters of the SI_chapInfo table, records their numbers in ids and sets list kinds,
// views and suffixes. Chapters that exist already are kept and their numbers reused. The caller
// may pass null for ids; a local set then serves the kind assignments below.
void SI_elemdictLoadChapters(SI_ElemDict* dict, SI_ChapterIds* ids, std::int16_t sceneFlag) {
  SI_ChapterIds local{};
  if (!ids) ids = &local;
  for (int row = 0; row < SI_NB_CHAPTERS; ++row) {
    char* name = dk_strdup(SI_chapInfo[row].name);
    std::int32_t id = SI_elemdictAddList(dict, name);
    // Comparing pointers, not text, shows whether the new list adopted this copy. If an older list
    // already had the name, its own pointer differs and the copy is freed here.
    if (id < 0 || dict->lists[id].name != name) std::free(name);
    SI_chapterIdSet(ids, row, id);
  }
  for (std::int32_t id : {ids->NSELECTIONS, ids->CHANNEL_DRIVERS})
    if (SI_ElemList* l = listOf(dict, id)) l->kind = 0;
  if (SI_ElemList* l = listOf(dict, ids->OUTSIDE_DB_FILES)) l->kind = 2;
  dict->sceneFlag = sceneFlag;
  // On a freshly initialised dictionary, a non-zero flag gives viewA sort key 9 and a = {3, 0, 1,
  // 1}, leaving viewB alone. Zero gives viewA a = {3, 0, 0, 0} and viewB sort key 9 with a = {3,
  // 0, 1, 1}.
  if (sceneFlag) {
    dict->viewA.sortKey = 9;
    dict->viewA.a[3] = 1;
  } else {
    dict->viewA.a[2] = 0;
    dict->viewB.sortKey = 9;
    dict->viewB.a[3] = 1;
  }
  for (std::int32_t j = 0; j < dict->nbLists; ++j) {
    // Freeing first lets chapters be loaded again without losing the earlier suffix; a new list
    // holds null here, which free accepts.
    std::free(dict->lists[j].suffix);
    dict->lists[j].suffix = dk_strdup(SI_edGetSuffixFromChapter(j));
  }
}

std::int32_t SI_elemlistCountValidElems(const SI_ElemList* list) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; list && i < list->nbElems; ++i) n += list->elems[i].status == SI_ELEM_VALID;
  return n;
}

namespace {
// qsort passes no context to its comparison function, so the dictionary travels through this
// variable. Being thread-local, it lets threads sort different dictionaries at the same time.
thread_local const SI_ElemDict* tChapSortDict = nullptr;
int compareChapNames(const void* a, const void* b) {
  const char* na = tChapSortDict->lists[*static_cast<const std::int32_t*>(a)].name;
  const char* nb = tChapSortDict->lists[*static_cast<const std::int32_t*>(b)].name;
  return std::strcmp(na ? na : "", nb ? nb : "");
}
}  // namespace

// Sorts chapter numbers, not the lists, so chapter numbers held elsewhere stay valid. With lists
// named "b" and "a", chapterOrder becomes {1, 0}. If the allocation fails, chapterOrder is left
// null.
void SI_elemdictSortChapNames(SI_ElemDict* dict) {
  if (!dict || dict->nbLists <= 0) return;
  std::free(dict->chapterOrder);
  dict->chapterOrder = static_cast<std::int32_t*>(dk_malloc(sizeof(std::int32_t) * dict->nbLists));
  if (!dict->chapterOrder) return;
  for (std::int32_t i = 0; i < dict->nbLists; ++i) dict->chapterOrder[i] = i;
  if (dict->nbLists < 2) return;
  tChapSortDict = dict;
  std::qsort(dict->chapterOrder, dict->nbLists, sizeof(std::int32_t), compareChapNames);
  tChapSortDict = nullptr;
}

void SI_dbIconFree(SI_Elem* elem) {
  if (!elem || !elem->icon) return;
  std::free(elem->icon->pixels);
  std::free(elem->icon);
  elem->icon = nullptr;
}

// Releases the elements and all that hangs on them, then zeroes the pointers and counts so the
// list can be filled again. Its name, kind, current subdirectory and suffix survive. Element data
// and origin are not owned and are left alone.
void SI_elemlistDisposeElements(SI_ElemList* list, std::int16_t keepSelected) {
  for (std::int32_t i = 0; i < list->nbElems; ++i) {
    SI_Elem& e = list->elems[i];
    SI_dbIconFree(&e);
    std::free(e.suffix);
    std::free(e.transform);
    // With keepSelected, the records of selected elements are not freed. The slots holding them go
    // away below, so the caller must already have those pointers.
    if (!(keepSelected && e.selected)) SI_dbListNodeFree(e.fileName);
    si_relFree(&e.out);
    si_relFree(&e.in);
  }
  std::free(list->elems);
  for (std::int32_t i = 0; list->subDirs && i < list->nbSubDirs; ++i) std::free(list->subDirs[i]);
  for (std::int32_t i = 0; list->subDirData && i < list->nbSubDirs; ++i) std::free(list->subDirData[i]);
  std::free(list->subDirs);
  std::free(list->subDirData);
  std::free(list->sorted);
  std::free(list->hierOrder);
  std::free(list->groupSizes);
  si_elemlistIndexFree(list);
  list->elems = nullptr;
  list->nbElems = list->capacity = list->nbDeleted = 0;
  list->subDirs = nullptr;
  list->subDirData = nullptr;
  list->nbSubDirs = 0;
  list->sorted = list->hierOrder = list->groupSizes = nullptr;
}

// The list's name is not freed here; SI_elemdictDispose does that after this call.
void SI_elemlistDispose(SI_ElemList* list, std::int16_t keepSelected) {
  SI_elemlistDisposeElements(list, keepSelected);
  std::free(list->currentSubDir);
  std::free(list->suffix);
  list->currentSubDir = nullptr;
  list->suffix = nullptr;
}

void SI_elemdictDispose(SI_ElemDict* dict, std::int16_t keepSelected) {
  if (!dict) return;
  for (std::int32_t i = 0; i < dict->nbLists; ++i) {
    SI_elemlistDispose(&dict->lists[i], keepSelected);
    std::free(dict->lists[i].name);
  }
  std::free(dict->lists);
  std::free(dict->chapterOrder);
  SI_updlistDispose(&dict->upd1, 0);
  SI_updlistDispose(&dict->upd2, 0);
  // Leaves an empty, initialised dictionary instead of dangling pointers, so a second dispose
  // finds no lists to free.
  SI_elemdictInit(dict);
}

// Clearing the slot also makes it valid, since SI_ELEM_VALID is 0. Nothing is freed, so whatever
// the slot owned must be released or saved beforehand.
int SI_elemdictInitElem(SI_Elem* elem) {
  std::memset(elem, 0, sizeof *elem);
  elem->displayMode = 2;
  elem->dirty = 1;
  elem->isNew = SI_ELEM_CREATED;
  elem->values[0] = elem->values[1] = elem->values[2] = 0.5f;
  return 2;
}

// Stores an element in the first deleted slot, if reuse is allowed, or in a new one at the end,
// and returns its number or -1 when the array cannot grow. On -1 the file-name record has not been
// stored and stays with the caller.
std::int32_t SI_elemlistAddElem(SI_ElemList* list, SI_DbListNode* fileName, void* data, std::int32_t aux,
                                void* origin, std::int32_t workId, std::int16_t allocRelations,
                                std::int16_t reuseDeleted) {
  std::int32_t index = -1;
  // The count spares a scan when there is nothing to reuse. With slots 1 and 4 deleted, slot 1 is
  // taken and nbDeleted drops from 2 to 1.
  if (reuseDeleted && list->nbDeleted > 0)
    for (std::int32_t i = 0; i < list->nbElems && index < 0; ++i)
      if (list->elems[i].status == SI_ELEM_DELETED) index = i;
  const bool reused = index >= 0;
  if (reused) --list->nbDeleted;
  SI_RelTable keepOut{}, keepIn{};
  if (reused) {
    // The relation tables are set aside because SI_elemdictInitElem zeroes the whole slot. They
    // are then either put back or freed, so their storage has one owner.
    keepOut = list->elems[index].out;
    keepIn = list->elems[index].in;
    SI_dbIconFree(&list->elems[index]);
    std::free(list->elems[index].suffix);
    std::free(list->elems[index].transform);
    SI_dbListNodeFree(list->elems[index].fileName);
  } else {
    if (!grow(list)) return -1;
    index = list->nbElems;
  }
  SI_Elem& e = list->elems[index];
  SI_elemdictInitElem(&e);
  e.fileName = fileName;
  e.data = data;
  e.aux = aux;
  e.origin = origin;
  e.workId = workId;
  // A new element is its own root until a hierarchy gives it another.
  e.root = index;
  if (reused && allocRelations) {
    e.out = keepOut;
    e.in = keepIn;
    if (!e.out.groups) si_relAllocate(&e.out);
    if (!e.in.groups) si_relAllocate(&e.in);
  } else {
    if (reused) {
      si_relFree(&keepOut);
      si_relFree(&keepIn);
    }
    if (allocRelations) {
      si_relAllocate(&e.out);
      si_relAllocate(&e.in);
    }
  }
  // The slot is counted only once it is completely filled, and before the index is told of it.
  if (!reused) ++list->nbElems;
  si_elemlistIndexAdded(list, index);
  return index;
}

std::int32_t SI_elemdictAddElem(SI_ElemDict* dict, std::int32_t chapter, SI_DbListNode* fileName, void* data,
                                std::int32_t aux, void* origin, std::int32_t workId) {
  SI_ElemList* list = listOf(dict, chapter);
  if (!list) return -1;
  dict->upd1.dirty = 1;
  dict->upd2.dirty = 1;
  return SI_elemlistAddElem(list, fileName, data, aux, origin, workId, 1, 1);
}

SI_Elem* SI_elemlistGetElem(SI_ElemList* list, std::int32_t index) {
  if (!list || index < 0 || index >= list->nbElems || list->elems[index].status == SI_ELEM_DELETED) return nullptr;
  return &list->elems[index];
}

SI_Elem* SI_elemdictGetElem(SI_ElemDict* dict, std::int32_t chapter, std::int32_t index) {
  return SI_elemlistGetElem(listOf(dict, chapter), index);
}

// Works out the slot from the element's address, after checking that it lies inside this chapter's
// array. A pointer from another chapter, or one kept from before the array moved, gives -1 if it
// falls outside. Deleted slots still get their number.
std::int32_t SI_elemdictGetElemId(const SI_ElemDict* dict, std::int32_t chapter, const SI_Elem* elem) {
  if (!dict || !elem || chapter < 0 || chapter >= dict->nbLists) return -1;
  const SI_ElemList& l = dict->lists[chapter];
  if (!l.elems || elem < l.elems || elem >= l.elems + l.nbElems) return -1;
  return static_cast<std::int32_t>(elem - l.elems);
}

void SI_elemdictSetDirty(SI_Elem* elem, std::int16_t value) { elem->dirty = value; }
void SI_elemdictSchemSetPosX(SI_Elem* elem, float x) { elem->schemX = x; }
void SI_elemdictSchemSetPosY(SI_Elem* elem, float y) { elem->schemY = y; }
void si_elemdictSetFlag(SI_Elem* elem, std::int16_t value) { elem->workFlag = value; }

void SI_elemlistClearWorkFlag(SI_ElemDict* dict, std::int32_t chapter) {
  SI_ElemList* list = listOf(dict, chapter);
  for (std::int32_t i = 0; list && i < list->nbElems; ++i) list->elems[i].workFlag = 0;
}

// Changes the flag only where it equals match, or everywhere if match is negative: match 2 with
// value 1 turns created elements into described ones. The result is the number of lists, not of
// elements changed.
std::int32_t SI_elemdictSetNewFlag(SI_ElemDict* dict, std::int32_t match, std::int16_t value) {
  for (std::int32_t c = 0; c < dict->nbLists; ++c)
    for (std::int32_t i = 0; i < dict->lists[c].nbElems; ++i) {
      SI_Elem& e = dict->lists[c].elems[i];
      if (match < 0 || e.isNew == match) e.isNew = value;
    }
  return dict->nbLists;
}

std::int32_t SI_elemdictSetSelection(SI_ElemDict* dict, std::int16_t value) {
  for (std::int32_t c = 0; c < dict->nbLists; ++c)
    for (std::int32_t i = 0; i < dict->lists[c].nbElems; ++i) dict->lists[c].elems[i].selected = value;
  return dict->nbLists;
}

namespace {
// Sets a version string of every valid element that has a record.
template <class Apply>
void eachValidRecord(SI_ElemDict* dict, Apply apply) {
  // Full names are a lookup key and are about to change, so the index of every list is marked
  // before any lookup can use it.
  si_elemdictIndexStale(dict);
  for (std::int32_t c = 0; c < dict->nbLists; ++c)
    for (std::int32_t i = 0; i < dict->lists[c].nbElems; ++i) {
      SI_Elem& e = dict->lists[c].elems[i];
      if (e.status == SI_ELEM_VALID && e.fileName) {
        apply(e);
        // Formatted after apply, so that the full name is built from the record as just changed.
        char* full = SI_dbFormatFullName(e.fileName);
        e.fileName->fullName = full;
      }
    }
}
}  // namespace

void elemdictSetVersion(SI_ElemDict* dict, std::int32_t version) {
  eachValidRecord(dict, [&](SI_Elem& e) {
    std::free(e.fileName->major);
    e.fileName->major = dk_strdup(std::to_string(version).c_str());
  });
}

void SI_elemdictSetSubstitution(SI_ElemDict* dict, std::int32_t number) {
  eachValidRecord(dict, [&](SI_Elem& e) {
    // The number is kept in the element as well as in the record's minor text;
    // SI_elemdictFindElemByPrjName compares the element's copy, so both must change together.
    e.substitution = static_cast<std::int16_t>(number);
    std::free(e.fileName->minor);
    e.fileName->minor = dk_strdup(std::to_string(number).c_str());
  });
}

// Records keep the pointer, not a copy, so dbPath must stay alive as long as they refer to it.
std::int32_t si_elemdictSetOriginDB(SI_ElemDict* dict, const char* dbPath) {
  for (std::int32_t c = 0; c < dict->nbLists; ++c)
    for (std::int32_t i = 0; i < dict->lists[c].nbElems; ++i) {
      SI_Elem& e = dict->lists[c].elems[i];
      if (e.status != SI_ELEM_DELETED && e.fileName) e.fileName->originDb = dbPath;
    }
  return dict->nbLists;
}

// An element is used if something refers to it through an incoming relation. With skipAnimation,
// entries of group 1 with relid 110 or 207 do not count: a group 1 holding only those two gives 0,
// while one more entry with another relid gives 1. Other groups count as soon as they have an
// entry.
int SI_elemdictIsElemUsed(const SI_Elem* elem, std::int16_t skipAnimation) {
  if (!elem || !elem->in.groups) return 0;
  for (int g = 0; g < elem->in.nbGroups; ++g) {
    const SI_RelGroup& grp = elem->in.groups[g];
    if (g == 1 && skipAnimation) {
      for (std::int32_t i = 0; i < grp.count; ++i)
        if (grp.entries[i].relid != 110 && grp.entries[i].relid != 207) return 1;
    } else if (grp.count > 0) {
      return 1;
    }
  }
  return 0;
}

// The status is not tested; a slot without a file-name record cannot match. A null sourcePath
// accepts a record from any source.
std::int32_t SI_elemdictFindElemByName(SI_ElemDict* dict, std::int32_t chapter, const char* fullName,
                                       const char* sourcePath) {
  SI_ElemList* list = listOf(dict, chapter);
  if (!list) return -1;
  return findCandidate(list, si_elemlistIndexByFullName(list, fullName), [&](const SI_Elem& e) {
    return e.fileName && sameText(e.fileName->fullName, fullName) &&
           (!sourcePath || sameText(e.fileName->sourcePath, sourcePath));
  });
}

std::int32_t SI_elemdictFindElemByData(SI_ElemDict* dict, std::int32_t chapter, const void* data) {
  SI_ElemList* list = listOf(dict, chapter);
  if (!list) return -1;
  return findCandidate(list, si_elemlistIndexByData(list, data),
                       [&](const SI_Elem& e) { return e.status == SI_ELEM_VALID && e.data == data; });
}

// The callback can test anything, so no index helps and the slots are scanned in order. The scan
// stops at the first non-zero answer.
std::int32_t SI_elemdictFindElemByCB(SI_ElemDict* dict, std::int32_t chapter, SI_ElemCallback cb, void* user) {
  if (!cb) return -1;
  return findFirst(dict, chapter,
                   [&](SI_Elem& e) { return e.status == SI_ELEM_VALID && cb(&e, user) != 0; });
}

std::int32_t SI_elemdictFindElemByAuxData(SI_ElemDict* dict, std::int32_t chapter, std::int32_t aux) {
  return findFirst(dict, chapter, [&](const SI_Elem& e) { return e.status == SI_ELEM_VALID && e.aux == aux; });
}

// Unlike SI_elemdictFindElemByData, which demands the valid status, this accepts any status except
// deleted.
std::int32_t SI_elemdictFindElemByDelData(SI_ElemDict* dict, std::int32_t chapter, const void* data) {
  SI_ElemList* list = listOf(dict, chapter);
  if (!list) return -1;
  return findCandidate(list, si_elemlistIndexByData(list, data),
                       [&](const SI_Elem& e) { return e.status != SI_ELEM_DELETED && e.data == data; });
}

std::int32_t SI_elemdictFindElemByDelAuxData(SI_ElemDict* dict, std::int32_t chapter, std::int32_t aux) {
  return findFirst(dict, chapter,
                   [&](const SI_Elem& e) { return e.status != SI_ELEM_DELETED && e.aux == aux; });
}

// Finds a valid element by prefix and name. A negative root accepts any root, newOnly limits the
// search to described elements, and excluded both skips itself and demands its own substitution
// number. That lets a renaming element look for others that would clash with it.
std::int32_t SI_elemdictFindElemByPrjName(SI_ElemDict* dict, std::int32_t chapter, const SI_Elem* excluded,
                                          const char* prefix, const char* name, int /*ignored*/, std::int32_t root,
                                          std::int16_t newOnly) {
  SI_ElemList* list = listOf(dict, chapter);
  if (!list) return -1;
  return findCandidate(list, si_elemlistIndexByName(list, name), [&](const SI_Elem& e) {
    if (&e == excluded || (newOnly && e.isNew != SI_ELEM_DESCRIBED) || e.status != SI_ELEM_VALID || !e.fileName)
      return false;
    if ((root >= 0 && e.root != root) || (excluded && e.substitution != excluded->substitution)) return false;
    if (!sameText(e.fileName->name, name)) return false;
    // A null prefix matches only records without one. A prefix of zero length matches those as
    // well as records whose prefix is also of zero length.
    if (!prefix) return e.fileName->prefix == nullptr;
    return e.fileName->prefix ? std::strcmp(e.fileName->prefix, prefix) == 0 : *prefix == '\0';
  });
}

// A looser search than SI_elemdictFindElemByPrjName: prefix and substitution are ignored, so
// elements differing only in those still match.
std::int32_t SI_elemdictFindElemByNameOnly(SI_ElemDict* dict, std::int32_t chapter, const SI_Elem* excluded,
                                           const char* name, std::int32_t root, std::int16_t newOnly) {
  SI_ElemList* list = listOf(dict, chapter);
  if (!list) return -1;
  return findCandidate(list, si_elemlistIndexByName(list, name), [&](const SI_Elem& e) {
    return &e != excluded && !(newOnly && e.isNew != SI_ELEM_DESCRIBED) && e.status == SI_ELEM_VALID && e.fileName &&
           (root < 0 || e.root == root) && sameText(e.fileName->name, name);
  });
}

std::int32_t SI_elemdictFindElemByFullName(SI_ElemDict* dict, std::int32_t chapter, const SI_Elem* excluded,
                                           const char* fullName, std::int16_t newOnly) {
  SI_ElemList* list = listOf(dict, chapter);
  if (!list) return -1;
  return findCandidate(list, si_elemlistIndexByFullName(list, fullName), [&](const SI_Elem& e) {
    return &e != excluded && !(newOnly && e.isNew != SI_ELEM_DESCRIBED) && e.status == SI_ELEM_VALID && e.fileName &&
           sameText(e.fileName->fullName, fullName);
  });
}

// Looks for another valid element with the same prefix and name. Two missing prefixes count as
// equal, but a missing one and a zero-length one do not, unlike in SI_elemdictFindElemByPrjName.
std::int32_t SI_elemdictCheckDuplElemName(SI_ElemDict* dict, std::int32_t chapter, const SI_Elem* elem) {
  if (!elem || !elem->fileName) return -1;
  const SI_DbListNode* n = elem->fileName;
  SI_ElemList* list = listOf(dict, chapter);
  if (!list) return -1;
  return findCandidate(list, si_elemlistIndexByName(list, n->name), [&](const SI_Elem& e) {
    if (&e == elem || e.status != SI_ELEM_VALID || !e.fileName) return false;
    bool prefixEqual = (!e.fileName->prefix && !n->prefix) || sameText(e.fileName->prefix, n->prefix);
    return prefixEqual && sameText(e.fileName->name, n->name);
  });
}

void SI_elemdictSetElemData(SI_ElemDict* dict, std::int32_t chapter, std::int32_t index, void* data) {
  SI_ElemList* list = listOf(dict, chapter);
  if (!list || index < 0 || index >= list->nbElems) return;
  list->elems[index].data = data;
  // Registers the slot under its new data. A candidate still listed under the old data does no
  // harm, because the finds compare the element's current pointer.
  si_elemlistIndexAdded(list, index);
}

void si_elemdictIndexStale(SI_ElemDict* dict) {
  for (std::int32_t c = 0; dict && c < dict->nbLists; ++c) si_elemlistIndexStale(&dict->lists[c]);
}

std::int32_t si_elemdictResetOriginDB(SI_ElemDict* dict, const char* dbPath) {
  if (!dict || !dbPath) return 0;
  std::int32_t changed = 0;
  for (std::int32_t c = 0; c < dict->nbLists; ++c)
    for (std::int32_t i = 0; i < dict->lists[c].nbElems; ++i) {
      SI_Elem& e = dict->lists[c].elems[i];
      // Records without an origin are dropped here, which also keeps null away from strcmp below.
      if (e.status == SI_ELEM_DELETED || !e.fileName || !e.fileName->originDb) continue;
      // The origin may be the database record's own path or a copy of it.
      if (e.fileName->originDb != dbPath && std::strcmp(e.fileName->originDb, dbPath) != 0) continue;
      // The path is only referred to, not owned by the record, so it is cleared without being
      // freed.
      e.fileName->originDb = nullptr;
      e.isNew = 2;
      ++changed;
    }
  return changed;
}
