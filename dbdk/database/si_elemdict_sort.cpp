// Element dictionary: deletion, hierarchy levels and the element orders.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_strings.h"

// Deletes elements and derives the orders in which a chapter is shown. Deletion clears a slot but
// leaves it in the list, so the indexes of other elements keep their meaning.
// SI_elemdictUpdateHierInfo turns one relation into a level and a root per element;
// SI_elemdictSortAnimElements reads these to fill hierOrder and groupSizes, and
// SI_elemlistSortChapterElements uses those two to write sorted with groups kept together. A
// grouped sort therefore needs the first two steps done, in that order, after a change of
// hierarchy. The comparison functions share their settings through a per-thread context that is
// set only during the sort.
int SI_elemdictSetDeleteElem(SI_ElemDict* dict, std::int32_t chapter, SI_Elem* elem, std::int32_t index,
                             std::int32_t related, std::int16_t relationsOnly, std::int16_t markDeleted) {
  if (!dict || !elem) return 1;
  if (relationsOnly && elem->in.groups) {
    std::int32_t total = 0;
    for (int g = 0; g < elem->in.nbGroups; ++g) total += elem->in.groups[g].count;
    // More than one incoming relation means the element is in use beyond the one being dropped.
    // With 0 or 1 it falls through to the full removal below.
    if (total > 1) {
      // Only the relations to the related element go; the element stays.
      for (int g = 0; g < elem->in.nbGroups; ++g)
        si_relRemoveARelationId(dict, &elem->in.groups[g], related, chapter, index, -1, 0, 1);
      return 1;
    }
  }
  SI_relRemoveRelations(dict, &elem->in, chapter, index, 1);
  SI_relRemoveRelations(dict, &elem->out, chapter, index, 0);
  if (markDeleted) {
    // Counted only on the change of status, so deleting a slot twice does not raise nbDeleted
    // twice.
    if (elem->status != SI_ELEM_DELETED && chapter >= 0 && chapter < dict->nbLists) ++dict->lists[chapter].nbDeleted;
    elem->status = SI_ELEM_DELETED;
    SI_dbListNodeFree(elem->fileName);
    elem->fileName = nullptr;
    SI_dbIconFree(elem);
    // The pointer is only dropped; the data itself is not freed here.
    elem->data = nullptr;
    elem->aux = 0;
    elem->level = 0;
    // The slot becomes its own root, so a later deletion or selection by its former root does not
    // reach it.
    elem->root = index;
    elem->isNew = 0;
  }
  si_elemdictTouch(dict);
  return 1;
}

// Deletes the valid elements under root, or the whole chapter for -1. The result is the number of
// slots in the list, deleted ones included, not the number deleted by this call.
std::int32_t SI_elemdictDeleteChapterElems(SI_ElemDict* dict, std::int32_t chapter, std::int32_t root) {
  if (!dict || chapter < 0 || chapter >= dict->nbLists) return 0;
  SI_ElemList& list = dict->lists[chapter];
  for (std::int32_t i = 0; i < list.nbElems; ++i) {
    SI_Elem& e = list.elems[i];
    if (e.status == SI_ELEM_VALID && (root == -1 || e.root == root))
      SI_elemdictSetDeleteElem(dict, chapter, &e, i, -1, 0, 1);
  }
  return list.nbElems;
}

// Walks depth-first from each top element along the entries of its incoming side that have relid
// in the given group. If A lists B and C, and C lists D, the levels are A 0, B 1, C 1 and D 2, all
// with root A. The result is the number of slots.
std::int32_t SI_elemdictUpdateHierInfo(SI_ElemDict* dict, std::int32_t chapter, int group, std::int32_t relid) {
  if (!dict || chapter < 0 || chapter >= dict->nbLists) return 0;
  SI_ElemList& list = dict->lists[chapter];
  const std::int32_t n = list.nbElems;
  for (std::int32_t i = 0; i < n; ++i) {
    // Elements the walk does not reach keep these values: level 0 and themselves as root. That
    // covers a closed cycle, which has no top element to start from.
    list.elems[i].level = 0;
    list.elems[i].root = i;
  }
  // Each element is placed once, so a cycle in the relation ends the walk.
  std::vector<char> placed(n, 0);
  struct Visit {
    std::int32_t elem, depth;
  };
  std::vector<Visit> stack;
  for (std::int32_t j = 0; j < n; ++j) {
    SI_Elem& r = list.elems[j];
    if (r.status != SI_ELEM_VALID || placed[j]) continue;
    // A top element has the relation on its incoming side and not on its outgoing side.
    if (si_relCheck(&r.in, group, relid) < 0 || si_relCheck(&r.out, group, relid) >= 0) continue;
    stack.push_back({j, 0});
    while (!stack.empty()) {
      Visit v = stack.back();
      stack.pop_back();
      // An element can be on the stack more than once before it is placed; the first visit decides
      // its level and root.
      if (placed[v.elem]) continue;
      placed[v.elem] = 1;
      SI_Elem& e = list.elems[v.elem];
      e.level = v.depth;
      e.root = j;
      if (!e.in.groups || group < 0 || group >= e.in.nbGroups) continue;
      const SI_RelGroup& g = e.in.groups[group];
      // Pushed in reverse so that entries are visited in their order.
      for (std::int32_t k = g.count; k-- > 0;) {
        const SI_RelEntry& en = g.entries[k];
        if (en.relid == relid && en.elem >= 0 && en.elem < n && !placed[en.elem])
          stack.push_back({en.elem, v.depth + 1});
      }
    }
  }
  return n;
}

// Fills hierOrder with the members of each root followed by the root itself, and groupSizes with
// the member count at the root's position. For element 0 with members 1 and 2, and element 3
// alone, hierOrder is 1, 2, 0, 3 and groupSizes is 0, 0, 2, 0.
void SI_elemdictSortAnimElements(SI_ElemList* list) {
  if (!list || list->nbElems == 0) return;
  const std::int32_t n = list->nbElems;
  std::free(list->hierOrder);
  std::free(list->groupSizes);
  list->hierOrder = static_cast<std::int32_t*>(dk_calloc(n, sizeof(std::int32_t)));
  list->groupSizes = static_cast<std::int32_t*>(dk_calloc(n, sizeof(std::int32_t)));
  // For a single element the zeroed arrays are already the answer.
  if (!list->hierOrder || !list->groupSizes || n < 2) return;
  std::int32_t k = 0;
  // Stops the fill when the levels and roots would place more entries than there are slots, which
  // would write past hierOrder.
  auto place = [&](std::int32_t elem, std::int32_t root) {
    if (k >= n) {
      std::printf(" ANIM HierSort: #%d ind > nbelems (%d)\n", root, n);
      return false;
    }
    list->hierOrder[k++] = elem;
    return true;
  };
  // Members of each root, in index order.
  std::vector<std::vector<std::int32_t>> members(n);
  for (std::int32_t f = 0; f < n; ++f) {
    const SI_Elem& m = list->elems[f];
    if (m.status == SI_ELEM_VALID && m.root != f && m.root >= 0 && m.root < n) members[m.root].push_back(f);
  }
  for (std::int32_t e = 0; e < n; ++e) {
    const SI_Elem& el = list->elems[e];
    // Elements that are not valid take a position of their own, so hierOrder still covers them.
    if (el.status != SI_ELEM_VALID) {
      if (!place(e, e)) return;
      continue;
    }
    if (el.level != 0) continue;
    std::int32_t count = 0;
    for (std::int32_t f : members[e]) {
      if (!place(f, e)) return;
      ++count;
    }
    if (!place(e, e)) return;
    // k - 1 is the position the root has just taken; the grouped sort looks the size up there.
    list->groupSizes[k - 1] = count;
  }
}

namespace {

// qsort passes no user argument to its comparison function, so the settings travel in this
// per-thread variable.
struct SortContext {
  SI_ElemList* list;
  int key;
  bool ascending;
  bool grouped;
};
thread_local SortContext tSort;

int sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

int majorOf(const SI_DbListNode* n) { return n->major ? std::atoi(n->major) : 0; }

// Settles equal texts by status with 0 first, then by isNew, level and major version, lower first.
// Both elements need a file record, which compareItems has checked.
int tieBreak(const SI_Elem& a, const SI_Elem& b) {
  if (a.status != b.status) return a.status == 0 ? -1 : (b.status == 0 ? 1 : sign(a.status - b.status));
  if (a.isNew != b.isNew) return sign(a.isNew - b.isNew);
  if (a.level != b.level) return sign(a.level - b.level);
  return sign(double(majorOf(a.fileName)) - majorOf(b.fileName));
}

// A missing text makes the pair equal at once, without the tie-break.
int compareText(const char* x, const char* y, const SI_Elem& a, const SI_Elem& b) {
  if (!x || !y) return 0;
  int r = SI_compareElemName(x, y);
  return r ? r : tieBreak(a, b);
}

// Orders pictures by suffix, then by name with the digits stripped, then by sequence number. The
// last is compared as a number, since text order would put "10" before "9". An element without a
// suffix uses the list's.
int comparePictures(const SI_Elem& a, const SI_Elem& b) {
  const char* sa = a.suffix ? a.suffix : tSort.list->suffix;
  const char* sb = b.suffix ? b.suffix : tSort.list->suffix;
  if (sa && sb) {
    int r = std::strcmp(sa, sb);
    if (r) return r;
  }
  // The digits are stripped from copies, so the names in the records stay as they are.
  char* fa = dk_strdup(a.fileName->fullName ? a.fileName->fullName : "");
  char* fb = dk_strdup(b.fileName->fullName ? b.fileName->fullName : "");
  int r = (fa && fb) ? std::strcmp(SI_strStripDigit(fa), SI_strStripDigit(fb)) : 0;
  std::free(fa);
  std::free(fb);
  if (r) return r;
  return sign(double(SI_strGetSeqNum(a.fileName->fullName ? a.fileName->fullName : "")) -
              double(SI_strGetSeqNum(b.fileName->fullName ? b.fileName->fullName : "")));
}

int compareByKey(const SI_Elem& a, const SI_Elem& b) {
  const SI_DbListNode* x = a.fileName;
  const SI_DbListNode* y = b.fileName;
  switch (tSort.key) {
    case 1: return compareText(x->subDir, y->subDir, a, b);
    case 2: return compareText(x->sourcePath, y->sourcePath, a, b);
    case 4: return compareText(x->name, y->name, a, b);
    case 5: return sign(double(majorOf(x)) - majorOf(y));
    case 6: return sign(double(x->date) - y->date);
    case 9: return compareText(x->fullName, y->fullName, a, b);
    case 10: {
      std::string bx, by;
      SI_dbFormatPrefixName(bx, x->prefix, x->name);
      SI_dbFormatPrefixName(by, y->prefix, y->name);
      if (!x->name || !y->name) return 0;
      return compareText(bx.c_str(), by.c_str(), a, b);
    }
    case 11: return sign(int((x->mode & 0xF000) == 0x4000) - int((y->mode & 0xF000) == 0x4000));
    case 12: return comparePictures(a, b);
    case 13: return sign(double(x->size) - y->size);
    // Key 14 compares the extent along 1 and 3 first and the one along 0 and 2 second; key 15
    // swaps them. The second pair counts only when the first is exactly equal: 10.5 against 10.0
    // truncates to 0 and ends there.
    case 14:
    case 15: {
      float ha = a.extent[3] - a.extent[1], hb = b.extent[3] - b.extent[1];
      float wa = a.extent[2] - a.extent[0], wb = b.extent[2] - b.extent[0];
      float fa = tSort.key == 14 ? ha : wa, fb = tSort.key == 14 ? hb : wb;
      float sa = tSort.key == 14 ? wa : ha, sb = tSort.key == 14 ? wb : hb;
      // Differences below 1 count as equal.
      return fa != fb ? static_cast<int>(std::trunc(fa - fb)) : static_cast<int>(std::trunc(sa - sb));
    }
    case 16: return sign(double(a.schemX) - b.schemX);
    case 17: return sign(double(a.schemY) - b.schemY);
    default: return 0;
  }
}

// In a grouped sort the items are positions in hierOrder and have to be translated to elements;
// otherwise they are element indexes.
int compareItems(const void* pa, const void* pb) {
  std::int32_t ia = *static_cast<const std::int32_t*>(pa);
  std::int32_t ib = *static_cast<const std::int32_t*>(pb);
  const std::int32_t n = tSort.list->nbElems;
  if (ia < 0 || ia >= n || ib < 0 || ib >= n) return 0;
  if (tSort.grouped) {
    ia = tSort.list->hierOrder[ia];
    ib = tSort.list->hierOrder[ib];
    if (ia < 0 || ia >= n || ib < 0 || ib >= n) return 0;
  }
  const SI_Elem& a = tSort.list->elems[ia];
  const SI_Elem& b = tSort.list->elems[ib];
  bool da = a.status == SI_ELEM_DELETED, db = b.status == SI_ELEM_DELETED;
  // Returned before the direction is applied, so deleted elements come last in descending order
  // too.
  if (da || db) return da == db ? 0 : (da ? 1 : -1);
  if (!a.fileName || !b.fileName) return 0;
  int r = compareByKey(a, b);
  return tSort.ascending ? r : -r;
}

}  // namespace

// Rebuilds list->sorted as element indexes. With keepGroups only the roots are compared and each
// brings its members along; without a hierOrder the sort is flat even if groups were asked for.
void SI_elemlistSortChapterElements(SI_ElemList* list, std::int32_t chapter, int key, std::int16_t ascending,
                                    std::int16_t keepGroups) {
  if (!list || list->nbElems == 0) return;
  const std::int32_t n = list->nbElems;
  // For the two picture chapters a sort by name or full name becomes the picture order, which
  // respects sequence numbers.
  if ((key == 4 || key == 9) && (chapter == SI_cid.PICTURES || chapter == SI_cid.RENDER_PICTURES)) key = 12;
  std::free(list->sorted);
  list->sorted = nullptr;
  const bool grouped = keepGroups && list->hierOrder;
  std::vector<std::int32_t> items;
  items.reserve(n);
  for (std::int32_t p = 0; p < n; ++p) {
    if (!grouped) {
      items.push_back(p);
    } else {
      std::int32_t e = list->hierOrder[p];
      // Only level 0 positions are sorted. The members are put back from groupSizes when sorted is
      // filled.
      if (e >= 0 && e < n && list->elems[e].level == 0) items.push_back(p);
    }
  }
  if (n >= 2 && !items.empty()) {
    tSort = {list, key, ascending != 0, grouped};
    std::qsort(items.data(), items.size(), sizeof(std::int32_t), compareItems);
    // Cleared so that no pointer to the list outlives the sort.
    tSort = {};
  }
  list->sorted = static_cast<std::int32_t*>(dk_calloc(n, sizeof(std::int32_t)));
  if (!list->sorted) return;
  if (!grouped || n < 2) {
    for (std::size_t i = 0; i < items.size() && i < std::size_t(n); ++i) list->sorted[i] = items[i];
    return;
  }
  std::int32_t k = 0;
  for (std::int32_t p : items) {
    std::int32_t size = list->groupSizes ? list->groupSizes[p] : 0;
    // The members stand just before their root, so walking back from p gives the root first and
    // then its members, last one first. With hierOrder 1, 2, 0, 3 and size 2 at position 2, this
    // writes 0, 2, 1.
    for (std::int32_t q = p; q >= 0 && q >= p - size; --q) {
      if (k >= n) {
        std::printf("ERROR in elemlistSortChapterElements. Please report\n");
        continue;
      }
      list->sorted[k++] = list->hierOrder[q];
    }
  }
}
