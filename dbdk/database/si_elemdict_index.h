// The lookup index of a chapter list: the slots of every data pointer, full
// name and name, in slot order. Lookups still test each candidate against
// the element as it is now, so a slot deleted or given other values since
// is passed over; the first slot in slot order still wins.
//
// Built on a list's first lookup and extended by each addition; the
// functions that rename elements mark it for rebuilding. Code that sets an
// element's data or file-name fields directly calls
// si_elemlistIndexStale (or uses SI_elemdictSetElemData).
#pragma once

#include <cstdint>

struct SI_ElemList;

// Candidate slots in ascending order; count 0 when none.
struct SI_ElemCandidates {
  const std::int32_t* slots;
  std::int32_t count;
};

SI_ElemCandidates si_elemlistIndexByData(SI_ElemList* list, const void* data);
SI_ElemCandidates si_elemlistIndexByFullName(SI_ElemList* list, const char* fullName);
SI_ElemCandidates si_elemlistIndexByName(SI_ElemList* list, const char* name);
// After slot index received its values (a new or reused slot).
void si_elemlistIndexAdded(SI_ElemList* list, std::int32_t index);
void si_elemlistIndexStale(SI_ElemList* list);
void si_elemlistIndexFree(SI_ElemList* list);
