// Calls of the scene load into parts of the database built beside it: the
// description's environment entries (play control, wire colour, display),
// the expressions file and the hierarchy-animation records. Declared with
// the signatures their owners give them.
#pragma once

#include <cstdint>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_stream.h"

// Description-file entries.
void SI_dbReadPlayControlInfo(DK_Stream* stream);
void SI_dbReadElementWireColor(SI_Elem* elem, DK_Stream* stream);
void SI_dbReadElementDisplay(SI_Elem* elem, DK_Stream* stream);

// The expressions file of the EXPRESSIONS chapter: fills the level-1
// elements' data; answers null.
void* SI_elemdictReadExpressions(SI_ElemDict* dict, const char* name, int ignored);

// Hierarchy animation: one row per animated element, parallel item arrays.
struct SI_HieranimRow {
  char* name;
  std::int32_t father;
  std::int32_t nbItems;
  std::int16_t* kinds;
  std::int32_t* relids;
  std::int16_t* occids;
  void** items;
  std::int16_t* sel;
  std::int16_t* act;
};
struct SI_Hieranim {
  std::int32_t nbRows;
  SI_HieranimRow* rows;
  std::int32_t chapter;
};
SI_Hieranim* SI_hieranimAllocate(std::int32_t chapter);
void SI_hieranimDispose(SI_Hieranim* record);
std::int32_t SI_hieranimAddElem(SI_Hieranim* record, const char* name, std::int32_t father);
void SI_hieranimAddItem(SI_Hieranim* record, std::int32_t row, std::int16_t kind, std::int32_t relid,
                        std::int16_t occid, std::int16_t active, void* item);
int si_hieranimBinaryRead(SI_ElemDict* dict, SI_Hieranim* record, DK_Stream* stream);
int SI_elemdictReadAnimation(void* ignored, DK_Stream* stream, DK_Fcurve** curve, std::int16_t* noCurve,
                             std::int16_t* row, std::int32_t* relid, std::int16_t* subIndex, void* ignored2,
                             std::int16_t* active);

// Sorts a chapter's elements in hierarchy order.
void SI_elemdictSortHierElements(SI_ElemDict* dict, std::int32_t chapter);
