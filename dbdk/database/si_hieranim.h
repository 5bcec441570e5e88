// Hierarchy animation: the function curves of every animated element of a
// hierarchy (a model tree, a light or camera with its interest) kept in one
// ANIMATION (or STRUCT_KEYS) element file, ".ani": the 88-byte binary
// header, the element list, then tagged records each followed by a curve.
#pragma once

#include <cstdint>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_stream.h"

// Item kinds: 0 function curve, 1 value, 2 other.
struct SI_HieranimValue {
  std::int32_t type;
  float value;
};

struct SI_HieranimRow {
  char* name;          // owned
  std::int32_t father; // row of the parent, -1 for the root row
  std::int32_t nbItems;
  std::int16_t* kinds;
  std::int32_t* relids;  // -1 for none
  std::int16_t* occids;
  void** items;          // kind 0: DK_Fcurve (not owned); kind 1: owned SI_HieranimValue or null
  std::int16_t* sel;
  std::int16_t* act;
};

struct SI_Hieranim {
  std::int32_t nbRows;
  SI_HieranimRow* rows;
  std::int32_t chapter;
  std::int32_t capacity;  // rows allocated
};

void SI_hieranimInit(SI_Hieranim* record, std::int32_t chapter);
SI_Hieranim* SI_hieranimAllocate(std::int32_t chapter);
// Frees the rows (names, item arrays, value records; never the curves) and
// re-initialises the record with its chapter; the record stays allocated.
void SI_hieranimDispose(SI_Hieranim* record);
std::int32_t SI_hieranimAddElem(SI_Hieranim* record, const char* name, std::int32_t father);
std::int32_t SI_hieranimFindElemIndex(const SI_Hieranim* record, const char* name);
// Rows outside the record are ignored.
void SI_hieranimAddItem(SI_Hieranim* record, std::int32_t row, std::int16_t kind, std::int32_t relid,
                        std::int16_t occid, std::int16_t active, void* item);

// The element list: tag 3 and the chapter name, tag 1 name / tag 2 father
// per row, tag 0. 1, or 0 on a write error.
int si_hieranimBinaryWrite(const char* chapterName, const SI_Hieranim* record, DK_Stream* stream);
// Reads the element list into the record (chapter from tag 3, MODELS
// without it, -1 for a chapter the dictionary lacks). 1 at its tag 0; 0
// when the file ends first. A tag 2 with no name before it adds no row.
int si_hieranimBinaryRead(SI_ElemDict* dict, SI_Hieranim* record, DK_Stream* stream);

// One animation record: tag 1 row; above output version 2.62 also tag 4
// (no-curve flag), tags 5 and 6 when relid >= 0, tag 7 active; tag 0; then
// the curve unless noCurve. The curve writer's result (1 without a curve).
std::int16_t SI_elemdictWriteAnimation(DK_Stream* stream, const DK_Fcurve* curve, std::int16_t row,
                                       std::int16_t noCurve, std::int32_t relid, std::int16_t sub,
                                       std::int16_t active);
// Reads one record; tags up to 0 or 99, every loop ending at the end of the
// stream. 0 when no complete record with tag 1 was read; else 1 or the
// curve reader's result. The curve read belongs to the caller.
std::int16_t SI_elemdictReadAnimation(void* ignored, DK_Stream* stream, DK_Fcurve** curve, std::int16_t* noCurve,
                                      std::int16_t* row, std::int32_t* relid, std::int16_t* sub, void* ignored2,
                                      std::int16_t* active);

// A whole ".ani" stream: header, element list, records into a new record
// (curves become kind 0 items, owned by whoever takes the record). Null
// when the header or the element list cannot be read.
SI_Hieranim* SI_hieranimReadFrom(SI_ElemDict* dict, DK_Stream* stream);
// Frees the curves of a record's kind 0 items (a record nobody took).
void SI_hieranimDisposeCurves(SI_Hieranim* record);
