// Relation storage of an element: two sides (outgoing, incoming), six groups
// each, entries kept in rank order. Every relation is held twice: the
// outgoing entry on the source and a mirror on the destination.
#pragma once

#include <cstdint>

struct SI_ElemDict;
struct SI_Elem;
struct SI_RelDict;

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
  std::int16_t ownsData;  // 1: data is released with the entry; 0: lent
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
// Index of the group's first entry of relid, or -1.
int si_relCheck(const SI_RelTable* side, int group, std::int32_t relid);

// Releases the relation data an entry owns (si_reldata.h).
void SI_elemdictDisposeRelationData(SI_RelEntry* entry);

// Inserts an entry in rank order; 0 when refused (a repeat, the count
// reached, or a group outside 0..5).
int si_relAddRelation(const SI_RelDict* rd, SI_RelGroup* group, std::int32_t relid, int chp, std::int32_t elem,
                      int grp, int rank, int maxCount, int position, std::int32_t serialid,
                      std::int16_t countCheck, void* data, std::int16_t activ);
// Source and destination are element indices; the chapters and groups come
// from the relation's rule. 0 for invalid ends or an unknown rule.
int SI_elemdictAddCompleteRelation(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t src, std::int32_t dst,
                                   std::int32_t relid, int rule, int position, void* data, std::int16_t activ);
int SI_elemdictAddRelation(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t src, std::int32_t dst,
                           std::int32_t relid, int rule, int position);
int SI_elemdictAddUnCompleteRelation(SI_ElemDict* dict, const SI_RelDict* rd, int srcChap, int dstChap,
                                     std::int32_t src, std::int32_t dst, std::int32_t relid, int rule, int position,
                                     void* data, std::int16_t activ);
int SI_elemdictAddSerialRelation(SI_ElemDict* dict, const SI_RelDict* rd, int srcChap, int dstChap, int srcGrp,
                                 int dstGrp, std::int32_t src, std::int32_t dst, std::int32_t relid,
                                 std::int32_t serialid, int rule, int position, void* data, std::int16_t activ,
                                 std::int16_t countCheck);
// Removes the group's entries of relid toward chp (and elemFilter, serial
// filter when 0 or more). owner is the index of the element holding the
// group: a driving animation loses only its relations to that element.
int si_relRemoveARelation(SI_ElemDict* dict, SI_RelGroup* group, std::int32_t relid, int chp,
                          std::int32_t elemFilter, std::int32_t serialFilter, std::int32_t owner);
int si_relRemoveARelationId(SI_ElemDict* dict, SI_RelGroup* group, std::int32_t key, int thisChap,
                            std::int32_t thisElem, std::int32_t serialFilter, std::int16_t byRelid,
                            std::int16_t mirrorOnOutgoing);
int SI_elemdictRemoveRelationPair(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t src, std::int32_t dst,
                                  std::int32_t relid, int rule, int ignored);
// As the pair removal, with any-chapter ends resolved from the arguments
// and only the entries of serialFilter when that is 0 or more.
int SI_elemdictRemoveUncompleteRelPair(SI_ElemDict* dict, const SI_RelDict* rd, int srcChap, int dstChap,
                                      std::int32_t src, std::int32_t dst, std::int32_t relid, int rule, int ignored,
                                      std::int32_t serialFilter);
int SI_elemdictRemoveRelationId(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t elem, std::int32_t relid);
// The element's outgoing (incoming for the backward form) entries of relid,
// and of serialid when 0 or more, from all six groups with their mirrors;
// 0 for an invalid element.
int SI_elemdictRemoveSerialRelId(SI_ElemDict* dict, int ignored, int chapter, std::int32_t elem, std::int32_t relid,
                                 std::int32_t serialid);
int SI_elemdictRemoveBackwardRelId(SI_ElemDict* dict, int chapter, std::int32_t elem, std::int32_t relid,
                                   std::int32_t serialid);
std::int32_t SI_elemdictGetRelSerialNumber();

// Iteration over one group of one side (outgoing when side is non-zero):
// a first search starts at the first entry, a next search after the
// group's position; a hit becomes the current entry. Entries whose related
// element is missing or deleted are passed over.
SI_Elem* SI_elemdictFindRelatedElem(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                    std::int32_t relid, int chapFilter, int* outChp, std::int32_t* outElem);
SI_Elem* SI_elemdictFindNextRelatedElem(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                        std::int32_t relid, int chapFilter, int* outChp, std::int32_t* outElem);
// Only entries whose mirror sits in mirrorGroup.
SI_Elem* SI_elemdictFindRelatedElem2(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group, int mirrorGroup,
                                     std::int32_t relid, int chapFilter, int* outChp, std::int32_t* outElem);
// Relids in lo..hi; the hit's relid goes to outRelid.
SI_Elem* SI_elemdictFindRangeRelatedElem(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                         std::int32_t lo, std::int32_t hi, int chapFilter, int* outRelid,
                                         std::int32_t* outElem);
SI_Elem* SI_elemdictFindRangeNextRelatedElem(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                             std::int32_t lo, std::int32_t hi, int chapFilter, int* outRelid,
                                             std::int32_t* outElem);
SI_Elem* SI_elemdictFindRangeNextRelatedElem2(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                              int mirrorGroup, std::int32_t lo, std::int32_t hi, int chapFilter,
                                              int* outRelid, std::int32_t* outElem);
// Only entries of serialFilter (any when negative).
SI_Elem* SI_elemdictFindRelatedElemSerial(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                          std::int32_t relid, int chapFilter, int* outChp, std::int32_t* outElem,
                                          std::int32_t serialFilter);
SI_Elem* SI_elemdictFindNextRelatedElemSerial(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                              std::int32_t relid, int chapFilter, int* outChp,
                                              std::int32_t* outElem, std::int32_t serialFilter);
// The (n+1)-th entry of a run of consecutive entries of relid (passing the
// chapter filter) in the relation's source group.
SI_RelEntry* SI_elemdictGetRelation(SI_ElemDict* dict, const SI_RelDict* rd, SI_Elem* elem, std::int32_t relid,
                                    int chapFilter, std::int32_t n);
// Every outgoing position 0, the current flags of relid cleared.
void SI_elemdictResetCurrFlag(SI_Elem* elem, std::int32_t relid);
// Makes the first outgoing entry of relid still flagged current the
// group's position again: 1 and its group, else 0 and -1.
int SI_elemdictSetCurrRelPointer(SI_ElemDict* dict, SI_Elem* elem, std::int32_t relid, int* outGroup);
// The next outgoing entry opening a serial run of relid (forwards or
// backwards, across groups; *group keeps the group between calls).
SI_RelEntry* SI_elemdictFindSerialRelation(SI_ElemDict* dict, SI_Elem* elem, std::int32_t relid, int* group,
                                           int chapFilter, std::int16_t forwards, std::int16_t restart);
// Makes the first entry of relid and serialid on a side current.
SI_RelEntry* SI_elemdictSetRelToSerialid(SI_ElemDict* dict, SI_Elem* elem, std::int32_t relid, std::int32_t serialid,
                                         std::int16_t side);
// The outgoing entry of a source element that points at elem.
SI_RelEntry* SI_elemdictFindSourceRelation(SI_ElemDict* dict, SI_Elem* elem, int chapFilter);
std::int32_t SI_elemdictRangeRelationsCount(int ignored, const SI_Elem* elem, std::int16_t side, int group,
                                            std::int32_t lo, std::int32_t hi, int chapFilter);
// Serial runs of relid over the outgoing groups; *outOrdinal the 1-based
// run of entry when entry opens one (0 otherwise).
std::int32_t SI_elemdictSerialRelCount(int ignored, const SI_Elem* elem, std::int32_t relid, const SI_RelEntry* entry,
                                       std::int32_t* outOrdinal);
// A custom relation's data: the entry's own, or for a mirror the data of
// the source's outgoing entry (looked up in the current dictionary).
void* SI_elemdictCusGetRelData(const SI_RelEntry* entry);
SI_RelEntry* SI_elemdictGetCurRelation(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group);
SI_RelEntry* SI_elemdictGetRelationFromIds(SI_ElemDict* dict, const SI_RelDict* rd, SI_Elem* elem,
                                           std::int32_t relid, int chp, std::int32_t relElem,
                                           std::int32_t serialFilter);
std::int32_t SI_elemdictRelationsCount(int ignored, const SI_Elem* elem, std::int16_t side, int group,
                                       int mirrorGroup, std::int32_t relid, int chapFilter);
