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
#include <string>

struct SI_ElemList;

// Candidate slots in ascending order; count 0 when none.
struct SI_ElemCandidates {
  const std::int32_t* slots;
  std::int32_t count;
};

SI_ElemCandidates si_elemlistIndexByData(SI_ElemList* list, const void* data);
SI_ElemCandidates si_elemlistIndexByFullName(SI_ElemList* list, const char* fullName);
SI_ElemCandidates si_elemlistIndexByName(SI_ElemList* list, const char* name);
// Slots whose full name is stem followed by "." and more (a listing's
// versions of one element); this part is built on its first use.
SI_ElemCandidates si_elemlistIndexByStem(SI_ElemList* list, const char* stem);
// The largest number that follows stem in the names (in prefix mode the
// prefixes) of the live slots, as the new-name rule reads it; 0 when none.
// Kept per stem and raised by additions; a deletion or a change of the
// slot that gave it makes the next call count again.
std::int32_t si_elemlistLargestNumbered(SI_ElemList* list, const std::string& stem, int prefixMode);
// After slot index received its values (a new or reused slot).
void si_elemlistIndexAdded(SI_ElemList* list, std::int32_t index);
void si_elemlistIndexStale(SI_ElemList* list);
void si_elemlistIndexFree(SI_ElemList* list);
