// Hierarchy order and subtree sizes of a chapter list.
#include "dbdk/database/si_depsort.h"
#include "dbdk/dk_memory.h"

#include <cstdlib>
#include <vector>

namespace {

// Orders a chapter list so that children come before their parent, and records how many elements
// lie below each. SI_elemdictSortHierElements clears the visited flags, allocates both arrays and
// starts si_elemSortHierWalk at each root, with one position shared by the walks. If A has
// children B and C, and B has child D, the order is D, B, C, A and the sizes are 0, 1, 0, 3.
constexpr std::int32_t kChildRelation = 110;
constexpr int kHierGroup = 1;

SI_RelGroup* hierGroup(SI_RelTable& side) {
  return side.groups && side.nbGroups > kHierGroup ? &side.groups[kHierGroup] : nullptr;
}

}  // namespace

std::int32_t si_elemFindParentIndex(const SI_Elem* entry) {
  if (!entry || !entry->out.groups || entry->out.nbGroups <= kHierGroup) return -1;
  const SI_RelGroup& g = entry->out.groups[kHierGroup];
  for (std::int32_t k = 0; k < g.count; ++k)
    if (g.entries[k].relid == kChildRelation) return g.entries[k].elem;
  return -1;
}

// Needed before a sort: a vis flag left from an earlier one would make the walk take a child for
// already placed and skip it.
void si_elemlistClearRelFlags(SI_ElemList* list, int side) {
  if (!list) return;
  for (std::int32_t i = 0; i < list->nbElems; ++i) {
    SI_Elem& e = list->elems[i];
    if (e.status != SI_ELEM_VALID) continue;
    SI_RelTable& t = side ? e.out : e.in;
    for (std::int32_t g = 0; t.groups && g < t.nbGroups; ++g) {
      t.groups[g].vis = 0;
      t.groups[g].position = 0;
    }
  }
}

std::int32_t si_elemSortHierWalk(SI_ElemList* list, std::int32_t index, std::int32_t* order, std::int32_t* sizes,
                                 std::int32_t* position) {
  struct Frame {
    std::int32_t elem;
    std::int32_t next;   // next relation of its group to look at
    std::int32_t count;  // elements placed for it so far, itself included
  };
  const std::int32_t n = list->nbElems;
  auto enter = [&](std::int32_t e) {
    SI_Elem& el = list->elems[e];
    // Marked on entry, not on leaving, so relations that lead back to an element still on the
    // stack end there instead of looping.
    if (el.status == SI_ELEM_VALID)
      if (SI_RelGroup* g = hierGroup(el.in)) g->vis = 1;
    return Frame{e, 0, 1};
  };
  std::vector<Frame> stack{enter(index)};
  std::int32_t placed = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    SI_Elem& el = list->elems[f.elem];
    SI_RelGroup* g = el.status == SI_ELEM_VALID ? hierGroup(el.in) : nullptr;
    std::int32_t child = -1;
    while (g && f.next < g->count && child < 0) {
      // The relation runs from child to parent, so a parent finds its children in its incoming
      // group. The index is kept in the frame, and the search resumes there after a child's
      // subtree is done.
      const SI_RelEntry& en = g->entries[f.next++];
      if (en.relid != kChildRelation || en.elem < 0 || en.elem >= n) continue;
      SI_Elem& c = list->elems[en.elem];
      if (c.status != SI_ELEM_VALID) continue;
      SI_RelGroup* cg = hierGroup(c.in);
      if (cg && cg->vis) continue;
      child = en.elem;
    }
    if (child >= 0) {
      // Pushing may move the frames, so f must not be used after this; the next pass takes the top
      // afresh.
      stack.push_back(enter(child));
      continue;
    }
    // Every child placed: the element follows its subtree.
    const Frame done = f;
    stack.pop_back();
    if (*position < n) {
      order[*position] = done.elem;
      sizes[*position] = done.count - 1;
      ++*position;
    }
    if (stack.empty())
      placed = done.count;
    else
      stack.back().count += done.count;
  }
  return placed;
}

std::int32_t SI_elemdictSortHierElements(SI_ElemDict* dict, std::int32_t chapter) {
  if (!dict || chapter < 0 || chapter >= dict->nbLists) return 0;
  SI_ElemList* list = &dict->lists[chapter];
  const std::int32_t n = list->nbElems;
  if (n == 0) return 0;
  si_elemlistClearRelFlags(list, 0);
  std::free(list->hierOrder);
  std::free(list->groupSizes);
  list->hierOrder = static_cast<std::int32_t*>(dk_calloc(std::size_t(n), sizeof(std::int32_t)));
  list->groupSizes = static_cast<std::int32_t*>(dk_calloc(std::size_t(n), sizeof(std::int32_t)));
  // Both arrays exist or neither does.
  if (!list->hierOrder || !list->groupSizes) {
    std::free(list->hierOrder);
    std::free(list->groupSizes);
    list->hierOrder = list->groupSizes = nullptr;
    return 0;
  }
  // This is already the answer for a single element, whose size is 0 from the zeroed array.
  for (std::int32_t k = 0; k < n; ++k) list->hierOrder[k] = k;
  if (n == 1) return 1;
  std::int32_t position = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const SI_Elem& e = list->elems[i];
    // Dead entries are placed too, each alone with size 0, because the walk takes no children from
    // them.
    if (e.status != SI_ELEM_VALID || si_elemFindParentIndex(&e) < 0)
      si_elemSortHierWalk(list, i, list->hierOrder, list->groupSizes, &position);
  }
  return position;
}
