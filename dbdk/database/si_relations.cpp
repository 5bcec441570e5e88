// Relation sides: allocation, insertion in rank order, removal with the
// mirrors, the relation data and the driving animation, and iteration.
#include "dbdk/database/si_relations.h"

#include <cstdlib>
#include <cstring>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_memory.h"

namespace {

bool validGroup(int g) { return g >= 0 && g < SI_REL_NB_GROUPS; }

// Null for a missing side or a group out of range. The removal functions take a null group as
// nothing to do, so callers can pass the result straight on.
SI_RelGroup* groupOf(SI_RelTable* side, int g) {
  return (side && side->groups && g >= 0 && g < side->nbGroups) ? &side->groups[g] : nullptr;
}

// For these relations one element may be entered several times. For others with a single rule,
// si_relAddRelation refuses a second entry with the same relation, chapter, group and element.
bool repeatable(std::int32_t relid) {
  return relid == 246 || relid == 247 || relid == 551 || relid == 10000 || relid == SI_REL_CUSTOM ||
         relid == SI_REL_EXPRESSION;
}

// Closes up entry i of a group; an emptied group returns to its empty state.
SI_RelEntry takeEntry(SI_RelGroup* g, std::int32_t i) {
  // The copy is taken before the move overwrites the slot. From here on the caller holds the
  // entry's data and must release it.
  SI_RelEntry e = g->entries[i];
  std::memmove(g->entries + i, g->entries + i + 1, sizeof(SI_RelEntry) * (g->count - i - 1));
  if (--g->count == 0) si_relGroupClear(g);
  return e;
}

// What a removed entry takes with it: its data and the animation element
// that drove it (which stays while it serves other elements).
void releaseEntry(SI_ElemDict* dict, SI_RelEntry& e, std::int32_t elemFilter) {
  SI_elemdictDisposeRelationData(&e);
  if (e.actfcv < 0) return;
  if (SI_Elem* anim = SI_elemdictGetElem(dict, SI_cid.ANIMATION, e.actfcv))
    SI_elemdictSetDeleteElem(dict, SI_cid.ANIMATION, anim, e.actfcv, elemFilter, 1, 1);
}

}  // namespace

// Frees the array only, not the data its entries own, so that data must be released or taken over
// first. Iteration state is reset as well.
void si_relGroupClear(SI_RelGroup* group) {
  std::free(group->entries);
  group->entries = nullptr;
  group->count = group->capacity = group->position = group->vis = 0;
  group->enabled = 1;
}

void si_relAllocate(SI_RelTable* side) {
  // Zeroed memory already makes the groups empty; only enabled needs setting. When the allocation
  // fails nbGroups is 0, so loops over the side do nothing.
  side->groups = static_cast<SI_RelGroup*>(dk_calloc(SI_REL_NB_GROUPS, sizeof(SI_RelGroup)));
  side->nbGroups = side->groups ? SI_REL_NB_GROUPS : 0;
  for (int g = 0; g < side->nbGroups; ++g) side->groups[g].enabled = 1;
}

// Releases the relation data and the arrays only. Mirrors on related elements and driving
// animations stay as they are; SI_relRemoveRelations is the call that takes those away.
void si_relFree(SI_RelTable* side) {
  for (int g = 0; side->groups && g < side->nbGroups; ++g) {
    for (std::int32_t i = 0; i < side->groups[g].count; ++i) SI_elemdictDisposeRelationData(&side->groups[g].entries[i]);
    std::free(side->groups[g].entries);
  }
  std::free(side->groups);
  side->groups = nullptr;
  side->nbGroups = 0;
}

int si_relCheck(const SI_RelTable* side, int group, std::int32_t relid) {
  if (!side || !side->groups || group < 0 || group >= side->nbGroups) return -1;
  const SI_RelGroup& g = side->groups[group];
  for (std::int32_t i = 0; i < g.count; ++i)
    if (g.entries[i].relid == relid) return i;
  return -1;
}

// Makes room, finds the insertion index i, then shifts the tail up by one. A failed allocation
// also returns 0, with the group unchanged. Growing can move the array, so pointers to entries of
// this group must not be kept across an add.
int si_relAddRelation(const SI_RelDict* rd, SI_RelGroup* g, std::int32_t relid, int chp, std::int32_t elem, int grp,
                      int rank, int maxCount, int position, std::int32_t serialid, std::int16_t countCheck, void* data,
                      std::int16_t activ) {
  if (!g) return 0;
  if (g->count == g->capacity) {
    std::int32_t cap = g->capacity ? g->capacity * 2 : 1;
    auto* entries = static_cast<SI_RelEntry*>(dk_realloc(g->entries, sizeof(SI_RelEntry) * cap));
    if (!entries) return 0;
    g->entries = entries;
    g->capacity = cap;
  }
  std::int32_t i = 0;
  if (g->count > 0) {
    const std::int32_t rules = relid == SI_REL_CUSTOM ? 1 : SI_reldictGetRelNbRules(rd, relid);
    std::int32_t same = 0;
    bool runSeen = false;
    for (; i < g->count; ++i) {
      const SI_RelEntry& e = g->entries[i];
      const int eRank = SI_reldictGetRelRank(rd, e.relid);
      // Stopping at the first higher rank puts the new entry behind its equals: rank 2 added to
      // ranks 1, 2, 2, 3 lands at index 3, unless a position or serial number stops the search
      // sooner.
      if (rank < eRank) break;
      if (eRank == rank && e.relid == relid && e.chp == chp && e.grp == grp) {
        if (rules == 1 && e.elem == elem && !repeatable(relid)) return 0;
        ++same;
        // position is 1-based among the matching entries. With position 2 and matches a, b, c the
        // search stops on b, so the new entry becomes the second and b moves behind it. At 0 or
        // below it has no effect.
        if (maxCount > 1 && position > 0 && same == position) break;
      }
      // Keeps entries of one serial number together; -1 means none. Adding serial 5 to serials 5,
      // 5, 7 of equal rank passes both fives and stops at index 2. When no entry of the run has
      // been met, the new one goes before the current entry of its rank.
      if (serialid != -1) {
        if (e.serialid == serialid) {
          runSeen = true;
          continue;
        }
        if (runSeen || (e.current && eRank == rank)) break;
      }
    }
    // The limit is tested against the matching entries passed on the way to i: with maxCount 2 and
    // two matches passed, a third is refused.
    if (countCheck && i > 0) {
      const SI_RelEntry& p = g->entries[i - 1];
      if (SI_reldictGetRelRank(rd, p.relid) == rank && p.relid == relid && p.chp == chp && p.grp == grp &&
          same >= maxCount)
        return 0;
    }
  }
  std::memmove(g->entries + i + 1, g->entries + i, sizeof(SI_RelEntry) * (g->count - i));
  // Data handed to an add is lent; SI_elemdictSetRelationData gives it over.
  g->entries[i] = SI_RelEntry{relid, std::int16_t(chp), elem, std::int16_t(grp), activ, data, -1, serialid, 0, 0};
  ++g->count;
  return 1;
}

namespace {

// Both ends checked: chapters within the dictionary, groups 0..5, indices
// within their lists, both elements valid.
SI_Elem* validEnd(SI_ElemDict* dict, int chapter, std::int32_t index) {
  if (!dict || chapter < 0 || chapter >= dict->nbLists) return nullptr;
  SI_Elem* e = SI_elemdictGetElem(dict, chapter, index);
  // Both sides must have their groups, because callers index out.groups and in.groups directly
  // once the group number has been checked.
  return (e && e->status == SI_ELEM_VALID && e->out.groups && e->in.groups) ? e : nullptr;
}

// Adds the outgoing entry on the source, then its mirror on the destination. A result of 1 says
// that the groups and both ends were valid, not that an entry went in: a refused repeat or a
// reached limit also gives 1.
int addBoth(SI_ElemDict* dict, const SI_RelDict* rd, int sc, int dc, int sg, int dg, std::int32_t src,
            std::int32_t dst, std::int32_t relid, int rank, int maxCount, int position, std::int32_t serialid,
            void* data, std::int16_t activ, std::int16_t countCheck) {
  if (!validGroup(sg) || !validGroup(dg)) return 0;
  SI_Elem* s = validEnd(dict, sc, src);
  SI_Elem* d = validEnd(dict, dc, dst);
  if (!s || !d) return 0;
  // The mirror is added only after the source accepted the entry. It points back with chapter,
  // element and group swapped, carries no data, and skips the count check, since the limit is
  // decided on the source side.
  if (si_relAddRelation(rd, &s->out.groups[sg], relid, dc, dst, dg, rank, maxCount, position, serialid, countCheck,
                        data, activ))
    si_relAddRelation(rd, &d->in.groups[dg], relid, sc, src, sg, rank, maxCount, position, serialid, 0, nullptr,
                      activ);
  si_elemdictTouch(dict);
  return 1;
}

}  // namespace

int SI_elemdictAddCompleteRelation(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t src, std::int32_t dst,
                                   std::int32_t relid, int rule, int position, void* data, std::int16_t activ) {
  int sc, dc, sg, dg, rank, maxCount;
  if (!SI_reldictGetRelAttributes(rd, relid, rule, 0, &sc, &dc, &sg, &dg, &rank, &maxCount)) return 0;
  return addBoth(dict, rd, sc, dc, sg, dg, src, dst, relid, rank, maxCount, position, -1, data, activ, 1);
}

int SI_elemdictAddRelation(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t src, std::int32_t dst,
                           std::int32_t relid, int rule, int position) {
  return SI_elemdictAddCompleteRelation(dict, rd, src, dst, relid, rule, position, nullptr, 1);
}

int SI_elemdictAddUnCompleteRelation(SI_ElemDict* dict, const SI_RelDict* rd, int srcChap, int dstChap,
                                     std::int32_t src, std::int32_t dst, std::int32_t relid, int rule, int position,
                                     void* data, std::int16_t activ) {
  int sc, dc, sg, dg, rank, maxCount;
  if (!SI_reldictGetRelAttributes(rd, relid, rule, 0, &sc, &dc, &sg, &dg, &rank, &maxCount)) return 0;
  // Only an open chapter is filled in from the arguments; a chapter fixed by the rule wins over
  // what the caller passed.
  if (sc == SI_ANY_CHAPTER) sc = srcChap;
  if (dc == SI_ANY_CHAPTER) dc = dstChap;
  return addBoth(dict, rd, sc, dc, sg, dg, src, dst, relid, rank, maxCount, position, -1, data, activ, 1);
}

int SI_elemdictAddSerialRelation(SI_ElemDict* dict, const SI_RelDict* rd, int srcChap, int dstChap, int srcGrp,
                                 int dstGrp, std::int32_t src, std::int32_t dst, std::int32_t relid,
                                 std::int32_t serialid, int rule, int position, void* data, std::int16_t activ,
                                 std::int16_t countCheck) {
  int sc, dc, sg, dg, rank, maxCount;
  if (relid == SI_REL_CUSTOM) rule = 1;
  if (!SI_reldictGetRelAttributes(rd, relid, rule, 0, &sc, &dc, &sg, &dg, &rank, &maxCount)) return 0;
  // Chapters and groups come from the caller here. The rule supplies only the rank and the maximum
  // count.
  return addBoth(dict, rd, srcChap, dstChap, srcGrp, dstGrp, src, dst, relid, rank, maxCount, position, serialid,
                 data, activ, countCheck);
}

// Works on this group alone; the caller must remove the other end of the relation. A negative
// filter matches anything.
int si_relRemoveARelation(SI_ElemDict* dict, SI_RelGroup* g, std::int32_t relid, int chp, std::int32_t elemFilter,
                          std::int32_t serialFilter, std::int32_t owner) {
  if (!g) return 1;
  // The index stays put after a removal, because the next entry has moved into the slot: taking B
  // out of A, B, C at index 1 leaves C there to be tested. Count and entries are read again on
  // each turn, as a release may change the group.
  for (std::int32_t i = 0; i < g->count;) {
    const SI_RelEntry& e = g->entries[i];
    if (e.relid != relid || e.chp != chp || (elemFilter >= 0 && e.elem != elemFilter) ||
        (serialFilter >= 0 && e.serialid != serialFilter)) {
      ++i;
      continue;
    }
    // Closed up before its animation goes, which may touch this group.
    SI_RelEntry taken = takeEntry(g, i);
    releaseEntry(dict, taken, owner);
  }
  return 1;
}

// key is a relation id when byRelid is non-zero, otherwise the index of the related element.
// mirrorOnOutgoing is non-zero when this group is an incoming one, since its mirrors then lie in
// outgoing groups.
int si_relRemoveARelationId(SI_ElemDict* dict, SI_RelGroup* g, std::int32_t key, int thisChap, std::int32_t thisElem,
                            std::int32_t serialFilter, std::int16_t byRelid, std::int16_t mirrorOnOutgoing) {
  if (!g) return 1;
  for (std::int32_t i = 0; i < g->count;) {
    const SI_RelEntry& e = g->entries[i];
    bool match = byRelid ? (e.relid == key && (serialFilter < 0 || e.serialid == serialFilter)) : e.elem == key;
    if (!match) {
      ++i;
      continue;
    }
    SI_RelEntry taken = takeEntry(g, i);
    // The mirror is found by this element's chapter and index, and its owner is the related
    // element. If that element is gone, only the local entry is removed.
    if (SI_Elem* other = SI_elemdictGetElem(dict, taken.chp, taken.elem))
      si_relRemoveARelation(dict, groupOf(mirrorOnOutgoing ? &other->out : &other->in, taken.grp), taken.relid,
                            thisChap, thisElem, serialFilter, taken.elem);
    releaseEntry(dict, taken, thisElem);
  }
  return 1;
}

int SI_relRemoveRelations(SI_ElemDict* dict, SI_RelTable* side, std::int32_t chapter, std::int32_t index,
                          int incoming) {
  if (!side || !side->groups) return 1;
  for (int gi = 0; gi < side->nbGroups; ++gi) {
    // The group is emptied first: what the removals below reach back into
    // must not find these entries again.
    SI_RelGroup* g = &side->groups[gi];
    SI_RelEntry* entries = g->entries;
    const std::int32_t count = g->count;
    // With the pointer set to null, the clear below frees nothing and the array stays alive in the
    // local variable until the loop has finished with it.
    g->entries = nullptr;
    si_relGroupClear(g);
    for (std::int32_t i = 0; i < count; ++i) {
      SI_RelEntry& e = entries[i];
      // No serial filter is used, so the first of several entries toward one element removes all
      // their mirrors in that group. Later calls find none, yet each entry still releases its own
      // data.
      if (SI_Elem* other = SI_elemdictGetElem(dict, e.chp, e.elem))
        si_relRemoveARelation(dict, groupOf(incoming ? &other->out : &other->in, e.grp), e.relid, chapter, index, -1,
                              e.elem);
      releaseEntry(dict, e, index);
    }
    std::free(entries);
  }
  return 1;
}

int SI_elemdictRemoveRelationPair(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t src, std::int32_t dst,
                                  std::int32_t relid, int rule, int /*ignored*/) {
  int sc, dc, sg, dg, rank, maxCount;
  if (!SI_reldictGetRelAttributes(rd, relid, rule, 0, &sc, &dc, &sg, &dg, &rank, &maxCount)) return 0;
  if (!validGroup(sg) || !validGroup(dg)) return 0;
  SI_Elem* s = validEnd(dict, sc, src);
  SI_Elem* d = validEnd(dict, dc, dst);
  if (!s || !d) return 0;
  // The last argument is the element holding the group, so it is src for the outgoing entry and
  // dst for the mirror. Finding no matching entry is not an error.
  si_relRemoveARelation(dict, &s->out.groups[sg], relid, dc, dst, -1, src);
  si_relRemoveARelation(dict, &d->in.groups[dg], relid, sc, src, -1, dst);
  si_elemdictTouch(dict);
  return 1;
}

int SI_elemdictRemoveUncompleteRelPair(SI_ElemDict* dict, const SI_RelDict* rd, int srcChap, int dstChap,
                                      std::int32_t src, std::int32_t dst, std::int32_t relid, int rule,
                                      int /*ignored*/, std::int32_t serialFilter) {
  int sc, dc, sg, dg, rank, maxCount;
  if (!SI_reldictGetRelAttributes(rd, relid, rule, 0, &sc, &dc, &sg, &dg, &rank, &maxCount)) return 0;
  if (sc == SI_ANY_CHAPTER) sc = srcChap;
  if (dc == SI_ANY_CHAPTER) dc = dstChap;
  if (!validGroup(sg) || !validGroup(dg)) return 0;
  SI_Elem* s = validEnd(dict, sc, src);
  SI_Elem* d = validEnd(dict, dc, dst);
  if (!s || !d) return 0;
  // The same serial filter goes to both ends, so that a run leaves the source and its mirrors
  // together.
  si_relRemoveARelation(dict, &s->out.groups[sg], relid, dc, dst, serialFilter, src);
  si_relRemoveARelation(dict, &d->in.groups[dg], relid, sc, src, serialFilter, dst);
  si_elemdictTouch(dict);
  return 1;
}

namespace {

// Every group of one side of an element loses the entries of relid (and
// serialid when 0 or more) with their mirrors.
int removeFromSide(SI_ElemDict* dict, int chapter, std::int32_t elem, std::int32_t relid, std::int32_t serialid,
                   bool incoming) {
  SI_Elem* e = validEnd(dict, chapter, elem);
  if (!e) return 0;
  SI_RelTable& side = incoming ? e->in : e->out;
  // Entries of an incoming side have their mirrors on outgoing sides, hence the last flag follows
  // incoming.
  for (int g = 0; g < side.nbGroups; ++g)
    si_relRemoveARelationId(dict, &side.groups[g], relid, chapter, elem, serialid, 1, incoming ? 1 : 0);
  si_elemdictTouch(dict);
  return 1;
}

}  // namespace

int SI_elemdictRemoveSerialRelId(SI_ElemDict* dict, int /*ignored*/, int chapter, std::int32_t elem,
                                 std::int32_t relid, std::int32_t serialid) {
  return removeFromSide(dict, chapter, elem, relid, serialid, false);
}

int SI_elemdictRemoveBackwardRelId(SI_ElemDict* dict, int chapter, std::int32_t elem, std::int32_t relid,
                                   std::int32_t serialid) {
  return removeFromSide(dict, chapter, elem, relid, serialid, true);
}

// Looks only in the source chapter and group that rule 1 names, for entries of any serial number.
// SI_elemdictRemoveSerialRelId searches all groups of the side instead.
int SI_elemdictRemoveRelationId(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t elem, std::int32_t relid) {
  int sc, dc, sg, dg, rank, maxCount;
  if (!SI_reldictGetRelAttributes(rd, relid, 1, 0, &sc, &dc, &sg, &dg, &rank, &maxCount) || !validGroup(sg)) return 0;
  SI_Elem* s = validEnd(dict, sc, elem);
  if (!s) return 0;
  si_relRemoveARelationId(dict, &s->out.groups[sg], relid, sc, elem, -1, 1, 0);
  si_elemdictTouch(dict);
  return 1;
}

std::int32_t SI_elemdictGetRelSerialNumber() {
  // Numbers count up from 1, clear of the -1 that stands for no serial, and start over with each
  // process.
  static std::int32_t counter = 0;
  return ++counter;
}

SI_RelEntry* SI_elemdictGetCurRelation(SI_ElemDict* /*dict*/, SI_Elem* elem, std::int16_t side, int group) {
  if (!elem) return nullptr;
  SI_RelGroup* g = groupOf(side ? &elem->out : &elem->in, group);
  if (!g || g->count == 0) return nullptr;
  // position is 1-based, so 3 means index 2. With no iteration under way (0), or a position beyond
  // the count, the first entry is returned. The pointer is good only until the group next changes.
  std::int32_t i = g->position - 1;
  return &g->entries[(i >= 0 && i < g->count) ? i : 0];
}

SI_RelEntry* SI_elemdictGetRelationFromIds(SI_ElemDict* /*dict*/, const SI_RelDict* rd, SI_Elem* elem,
                                           std::int32_t relid, int chp, std::int32_t relElem,
                                           std::int32_t serialFilter) {
  if (!elem || !elem->out.groups) return nullptr;
  int first = 0, last = elem->out.nbGroups - 1;
  // An expression relation is searched for in all outgoing groups; any other only in the group the
  // dictionary gives. That single index relies on si_relAllocate giving a side either six groups
  // or none.
  if (relid != SI_REL_EXPRESSION) {
    int grp = 0;
    SI_reldictGetRelChapGrp(rd, relid, &grp);
    if (!validGroup(grp)) return nullptr;
    first = last = grp;
  }
  for (int gi = first; gi <= last; ++gi) {
    SI_RelGroup& g = elem->out.groups[gi];
    for (std::int32_t i = 0; i < g.count; ++i) {
      SI_RelEntry& e = g.entries[i];
      if (e.relid == relid && e.chp == chp && e.elem == relElem && (serialFilter < 0 || e.serialid == serialFilter))
        return &e;
    }
  }
  return nullptr;
}

// Counts without touching the group's position, so it can be called in the middle of an iteration.
// A negative chapFilter accepts every chapter, but mirrorGroup must match exactly.
std::int32_t SI_elemdictRelationsCount(int /*ignored*/, const SI_Elem* elem, std::int16_t side, int group,
                                       int mirrorGroup, std::int32_t relid, int chapFilter) {
  if (!elem) return 0;
  const SI_RelTable& t = side ? elem->out : elem->in;
  if (!t.groups || group < 0 || group >= t.nbGroups) return 0;
  const SI_RelGroup& g = t.groups[group];
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < g.count; ++i) {
    const SI_RelEntry& e = g.entries[i];
    n += e.relid == relid && e.grp == mirrorGroup && (chapFilter < 0 || e.chp == chapFilter);
  }
  return n;
}
