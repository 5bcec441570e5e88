// Hierarchy order of a chapter: every element after all the elements below
// it (relation 110, child to parent), with the size of each subtree. The
// walk keeps its own stack, so a chain of any depth is ordered.
#pragma once

#include <cstdint>

#include "dbdk/database/si_elemdict.h"

// Fills the list's hierOrder and groupSizes; 0 for an empty list (whose
// arrays are kept), else the number of entries placed.
std::int32_t SI_elemdictSortHierElements(SI_ElemDict* dict, std::int32_t chapter);
// The element index of the first relation 110 in the entry's outgoing
// group 1, or -1.
std::int32_t si_elemFindParentIndex(const SI_Elem* entry);
// Clears the visited flag and position of every group of one side
// (outgoing when side is non-zero) of every live entry.
void si_elemlistClearRelFlags(SI_ElemList* list, int side);
// Places the subtree of entry index at *position onwards; the number of
// elements placed, itself included.
std::int32_t si_elemSortHierWalk(SI_ElemList* list, std::int32_t index, std::int32_t* order, std::int32_t* sizes,
                                 std::int32_t* position);
