// Calls into parts of the database another branch builds, declared as they
// will be there; si_standins_t79r_default.cpp answers for them meanwhile.
#pragma once

#include <cstdint>

#include "dbdk/database/si_elemdict.h"

struct SI_DbInfo;

// Hierarchy order and subtree sizes of a chapter list (0 for an empty list).
int SI_elemdictSortHierElements(SI_ElemDict* dict, std::int32_t chapter);
// 1 when the element is left out of the save.
int si_elemCheckRestrictedSave(SI_ElemDict* dict, std::int32_t chapter, SI_Elem* elem, std::int16_t withOwners);
// The element's save name: 1 go on, 3 cancel, 4 skip, 5 skip all.
int SI_dbFindSaveName(SI_ElemDict* dict, SI_ElemList* list, std::int32_t chapter, SI_Elem* elem, SI_DbInfo* db,
                      std::int16_t* ask, std::int16_t flag, SI_ElemList* versions);
