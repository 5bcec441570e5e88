// Relation storage of an element: two sides (outgoing, incoming), six groups
// each, entries kept in rank order. Every relation is held twice: the
// outgoing entry on the source and a mirror on the destination.
#pragma once

#include <cstdint>

struct SI_ElemDict;

struct SI_RelEntry {
  std::int32_t relid;
  std::int16_t chp;     // chapter of the related element
  std::int32_t elem;    // its index in that chapter
  std::int16_t grp;     // group on the related element holding the mirror
  std::int16_t activ;   // 0: inactive
  void* data;           // relation data, outgoing entries only
  std::int32_t actfcv;  // driving ANIMATION element, -1 for none
  std::int32_t serialid;
  std::int16_t current;
};

struct SI_RelGroup {
  std::int32_t count;
  std::int32_t capacity;
  std::int32_t position;  // 1-based current entry of an iteration, 0 none
  SI_RelEntry* entries;
  std::int32_t vis;
  std::int16_t enabled;
};

inline constexpr int SI_REL_NB_GROUPS = 6;

struct SI_RelTable {
  std::int32_t nbGroups;
  SI_RelGroup* groups;
};

// Six empty groups (enabled 1); what the side held before is not freed.
void si_relAllocate(SI_RelTable* side);
// Frees the entry arrays and the groups; the side is left with none.
void si_relFree(SI_RelTable* side);
// Empties one group (its array freed).
void si_relGroupClear(SI_RelGroup* group);
// Removes every relation of one side of an element (incoming when
// incoming is non-zero) with the mirrors on the related elements, and
// clears the six groups. Returns 1.
int SI_relRemoveRelations(SI_ElemDict* dict, SI_RelTable* side, std::int32_t chapter, std::int32_t index,
                          int incoming);
// 1 when relid occurs in the group.
int si_relCheck(const SI_RelTable* side, int group, std::int32_t relid);
