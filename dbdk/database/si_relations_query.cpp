// Walking related elements with the position a group remembers: by relid,
// by a range of relids, by mirror group or serial id; serial runs, the
// current entry, sources, counts and custom relation data.
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_relations.h"

namespace {

// Searches the relation groups of an element and remembers in each group where a search stands. A
// group's position is one past the entry last found, or 0 when there is none, and that entry
// carries the current flag. The relid, range, mirror and serial searches fill a RelMatch and share
// findRelated; the serial run and current-entry functions keep the same two marks themselves.
// Because the marks live in the group, two walks over one group disturb each other. The counting
// functions and the lookup of the n-th entry leave them alone.
SI_RelGroup* sideGroup(SI_Elem* elem, std::int16_t side, int g) {
  if (!elem) return nullptr;
  SI_RelTable& t = side ? elem->out : elem->in;
  return (t.groups && g >= 0 && g < t.nbGroups) ? &t.groups[g] : nullptr;
}

// What an entry must be to be found; -1 (or below) leaves a part open.
struct RelMatch {
  // Both ends are included; a search for a single relid sets lo and hi equal.
  std::int32_t lo, hi;  // relid range
  int chapFilter;
  int mirrorGroup;
  std::int32_t serial;

  // Only negative filters are open, so 0 is a real chapter, group or serial. With lo 220, hi 231
  // and the rest -1, relid 230 passes and 239 does not.
  bool operator()(const SI_RelEntry& e) const {
    return e.relid >= lo && e.relid <= hi && (chapFilter < 0 || e.chp == chapFilter) &&
           (mirrorGroup < 0 || e.grp == mirrorGroup) && (serial < 0 || e.serialid == serial);
  }
};

RelMatch matchRelid(std::int32_t relid, int chapFilter) { return {relid, relid, chapFilter, -1, -1}; }

// A first search starts at 0; a next search clears the current flag of
// the entry at position-1 and resumes at position. outKind receives the
// chapter (byChapter) or the relid of the hit.
SI_Elem* findRelated(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group, const RelMatch& m, bool next,
              bool byChapter, int* outKind, std::int32_t* outElem) {
  SI_RelGroup* g = sideGroup(elem, side, group);
  if (!g) return nullptr;
  std::int32_t start = 0;
  if (next) {
    // Position 0 gives index -1 and clears nothing; the upper test covers a position that lies
    // beyond the present count.
    if (g->position - 1 >= 0 && g->position - 1 < g->count) g->entries[g->position - 1].current = 0;
    start = g->position;
  }
  for (std::int32_t i = start < 0 ? 0 : start; i < g->count; ++i) {
    SI_RelEntry& e = g->entries[i];
    if (!m(e)) continue;
    // An entry whose element cannot be found or is not valid is stepped over, and the search goes
    // on behind it.
    SI_Elem* related = SI_elemdictGetElem(dict, e.chp, e.elem);
    if (!related || related->status != SI_ELEM_VALID) continue;
    // A hit at index 2 stores 3, so the next search clears the flag at 2 and resumes at 3. The
    // outputs are written only on a hit.
    g->position = i + 1;
    e.current = 1;
    if (outKind) *outKind = byChapter ? e.chp : static_cast<int>(e.relid);
    if (outElem) *outElem = e.elem;
    return related;
  }
  // An exhausted walk rewinds, so one more next call would start over at the first entry; callers
  // must stop at the first null.
  g->position = 0;
  return nullptr;
}

// The same validity test as in findRelated, for the functions that scan entries themselves.
bool relatedExists(SI_ElemDict* dict, const SI_RelEntry& e) {
  const SI_Elem* r = SI_elemdictGetElem(dict, e.chp, e.elem);
  return r && r->status == SI_ELEM_VALID;
}

}  // namespace

SI_Elem* SI_elemdictFindRelatedElem(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                    std::int32_t relid, int chapFilter, int* outChp, std::int32_t* outElem) {
  return findRelated(dict, elem, side, group, matchRelid(relid, chapFilter), false, true, outChp, outElem);
}

// The group remembers only the position, not what was searched for, so pass the same relid and
// filter as in the first call.
SI_Elem* SI_elemdictFindNextRelatedElem(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                        std::int32_t relid, int chapFilter, int* outChp, std::int32_t* outElem) {
  return findRelated(dict, elem, side, group, matchRelid(relid, chapFilter), true, true, outChp, outElem);
}

// The mirror group is the entry's grp: the group of the related element in which the opposite
// entry lies.
SI_Elem* SI_elemdictFindRelatedElem2(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group, int mirrorGroup,
                                     std::int32_t relid, int chapFilter, int* outChp, std::int32_t* outElem) {
  // RelMatch would take a negative group as open and accept all of them, so it is refused here,
  // before the position changes.
  if (mirrorGroup < 0) return nullptr;  // no entry has a negative group
  return findRelated(dict, elem, side, group, RelMatch{relid, relid, chapFilter, mirrorGroup, -1}, false, true, outChp,
              outElem);
}

// The hit's relid is handed out instead of its chapter, since within a range the caller cannot
// know which relation matched.
SI_Elem* SI_elemdictFindRangeRelatedElem(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                         std::int32_t lo, std::int32_t hi, int chapFilter, int* outRelid,
                                         std::int32_t* outElem) {
  return findRelated(dict, elem, side, group, RelMatch{lo, hi, chapFilter, -1, -1}, false, false, outRelid, outElem);
}

SI_Elem* SI_elemdictFindRangeNextRelatedElem(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                             std::int32_t lo, std::int32_t hi, int chapFilter, int* outRelid,
                                             std::int32_t* outElem) {
  return findRelated(dict, elem, side, group, RelMatch{lo, hi, chapFilter, -1, -1}, true, false, outRelid, outElem);
}

SI_Elem* SI_elemdictFindRangeNextRelatedElem2(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                              int mirrorGroup, std::int32_t lo, std::int32_t hi, int chapFilter,
                                              int* outRelid, std::int32_t* outElem) {
  if (mirrorGroup < 0) return nullptr;
  return findRelated(dict, elem, side, group, RelMatch{lo, hi, chapFilter, mirrorGroup, -1}, true, false, outRelid, outElem);
}

// A negative serialFilter leaves the serial open, which makes this the same search as
// SI_elemdictFindRelatedElem.
SI_Elem* SI_elemdictFindRelatedElemSerial(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                          std::int32_t relid, int chapFilter, int* outChp, std::int32_t* outElem,
                                          std::int32_t serialFilter) {
  return findRelated(dict, elem, side, group, RelMatch{relid, relid, chapFilter, -1, serialFilter}, false, true, outChp,
              outElem);
}

SI_Elem* SI_elemdictFindNextRelatedElemSerial(SI_ElemDict* dict, SI_Elem* elem, std::int16_t side, int group,
                                              std::int32_t relid, int chapFilter, int* outChp,
                                              std::int32_t* outElem, std::int32_t serialFilter) {
  return findRelated(dict, elem, side, group, RelMatch{relid, relid, chapFilter, -1, serialFilter}, true, true, outChp,
              outElem);
}

// Gives the n-th entry, counted from 0, of an unbroken run of matching outgoing entries. The group
// comes from the relation dictionary, and the related element's validity is not checked.
SI_RelEntry* SI_elemdictGetRelation(SI_ElemDict* /*dict*/, const SI_RelDict* rd, SI_Elem* elem, std::int32_t relid,
                                    int chapFilter, std::int32_t n) {
  int grp = 0;
  if (!elem || SI_reldictGetRelIndexFromId(rd, relid) < 0) return nullptr;
  SI_reldictGetRelChapGrp(rd, relid, &grp);
  SI_RelGroup* g = sideGroup(elem, 1, grp);
  if (!g || n < 0) return nullptr;
  std::int32_t run = 0;
  for (std::int32_t i = 0; i < g->count; ++i) {
    SI_RelEntry& e = g->entries[i];
    // Any other entry breaks the run. With n = 1 and relids 102, 103, 102, 102 the count goes 1,
    // 0, 1, 2 and index 3 is returned.
    if (e.relid != relid || (chapFilter >= 0 && e.chp != chapFilter)) {
      run = 0;
      continue;
    }
    if (++run == n + 1) return &e;
  }
  return nullptr;
}

// Positions are rewound in all outgoing groups, but flags are cleared only on entries of this
// relid; other relations keep theirs, so SI_elemdictSetCurrRelPointer can still find them.
void SI_elemdictResetCurrFlag(SI_Elem* elem, std::int32_t relid) {
  if (!elem || !elem->out.groups) return;
  for (int gi = 0; gi < elem->out.nbGroups; ++gi) {
    SI_RelGroup& g = elem->out.groups[gi];
    g.position = 0;
    for (std::int32_t i = 0; i < g.count; ++i)
      if (g.entries[i].relid == relid) g.entries[i].current = 0;
  }
}

// Rebuilds the position from the current flag: the first flagged entry of the relid wins. Returns
// 0 with group -1 when there is none.
int SI_elemdictSetCurrRelPointer(SI_ElemDict* /*dict*/, SI_Elem* elem, std::int32_t relid, int* outGroup) {
  if (outGroup) *outGroup = -1;
  if (!elem || !elem->out.groups) return 0;
  // All groups are rewound first, so afterwards at most one outgoing group has a position.
  for (int gi = 0; gi < elem->out.nbGroups; ++gi) elem->out.groups[gi].position = 0;
  for (int gi = 0; gi < elem->out.nbGroups; ++gi) {
    SI_RelGroup& g = elem->out.groups[gi];
    for (std::int32_t i = 0; i < g.count; ++i) {
      if (g.entries[i].relid != relid || !g.entries[i].current) continue;
      g.position = i + 1;
      if (outGroup) *outGroup = gi;
      return 1;
    }
  }
  return 0;
}

// Steps from one run of equal serial ids to the next and returns an entry that stands for the run.
// Without restart, group must hold the group of the last hit; it is updated only on a new hit.
SI_RelEntry* SI_elemdictFindSerialRelation(SI_ElemDict* dict, SI_Elem* elem, std::int32_t relid, int* group,
                                           int chapFilter, std::int16_t forwards, std::int16_t restart) {
  if (!elem || !elem->out.groups || !group) return nullptr;
  const int n = elem->out.nbGroups;
  const int step = forwards ? 1 : -1;
  for (int gi = restart ? (forwards ? 0 : n - 1) : *group; gi >= 0 && gi < n; gi += step) {
    SI_RelGroup& g = elem->out.groups[gi];
    // Kept per group, so a run in the next group is found even if it has the same serial. On
    // restart nothing is skipped.
    bool hasPrevious = false;
    std::int32_t previousSerial = -1;
    const std::int32_t p = g.position - 1;
    if (p >= 0 && p < g.count) {
      g.entries[p].current = 0;
      if (!restart) {
        hasPrevious = true;
        previousSerial = g.entries[p].serialid;
      }
    }
    std::int32_t i;
    // Position 4 means index 3 is current, so forwards resumes at 4 and backwards at 2. Position 0
    // going backwards starts at the last entry.
    if (restart)
      i = forwards ? 0 : g.count - 1;
    else if (forwards)
      i = g.position;
    else
      i = g.position ? g.position - 2 : g.count - 1;
    for (; i >= 0 && i < g.count; i += step) {
      const SI_RelEntry& e = g.entries[i];
      if (e.relid != relid || (chapFilter >= 0 && e.chp != chapFilter)) continue;
      // Passes over the rest of the run already returned: with serials 5, 5, 7 and position 1,
      // index 1 is skipped and index 2 is the hit.
      if (hasPrevious && e.serialid == previousSerial) continue;
      // Going backwards the scan meets a run at its last entry; moving to its first makes both
      // directions stop at the same place.
      if (!forwards) {
        // Back to the first entry of the run.
        while (i > 0 && g.entries[i - 1].relid == e.relid && g.entries[i - 1].serialid == e.serialid &&
               g.entries[i - 1].chp == e.chp)
          --i;
      }
      SI_RelEntry& hit = g.entries[i];
      if (!relatedExists(dict, hit)) continue;
      g.position = i + 1;
      hit.current = 1;
      *group = gi;
      return &hit;
    }
    // The group is used up; rewinding it lets a later walk enter it afresh from either end.
    g.position = 0;
  }
  return nullptr;
}

// Makes the first valid entry with this relid and serial the current one, so that next searches
// continue behind it. Groups searched before the hit are rewound; those after it are not touched.
SI_RelEntry* SI_elemdictSetRelToSerialid(SI_ElemDict* dict, SI_Elem* elem, std::int32_t relid, std::int32_t serialid,
                                         std::int16_t side) {
  if (!elem) return nullptr;
  SI_RelTable& t = side ? elem->out : elem->in;
  for (int gi = 0; t.groups && gi < t.nbGroups; ++gi) {
    SI_RelGroup& g = t.groups[gi];
    if (g.position - 1 >= 0 && g.position - 1 < g.count) g.entries[g.position - 1].current = 0;
    for (std::int32_t i = 0; i < g.count; ++i) {
      SI_RelEntry& e = g.entries[i];
      if (e.relid != relid || e.serialid != serialid || !relatedExists(dict, e)) continue;
      g.position = i + 1;
      e.current = 1;
      return &e;
    }
    g.position = 0;
  }
  return nullptr;
}

// Finds the outgoing entry on a source element that leads to elem. The filter is tested on the
// source's outgoing entries, so it concerns the chapter of elem and not that of the source.
SI_RelEntry* SI_elemdictFindSourceRelation(SI_ElemDict* dict, SI_Elem* elem, int chapFilter) {
  if (!elem || !elem->in.groups) return nullptr;
  for (int gi = 0; gi < elem->in.nbGroups; ++gi) {
    const SI_RelGroup& g = elem->in.groups[gi];
    for (std::int32_t i = 0; i < g.count; ++i) {
      const SI_RelEntry e = g.entries[i];
      SI_Elem* source = SI_elemdictGetElem(dict, e.chp, e.elem);
      if (!source) continue;
      // The walk moves the position of the source's own group. It must stop at the match, because
      // the current relation is then taken from that group.
      for (SI_Elem* r = SI_elemdictFindRelatedElem(dict, source, 1, e.grp, e.relid, chapFilter, nullptr, nullptr); r;
           r = SI_elemdictFindNextRelatedElem(dict, source, 1, e.grp, e.relid, chapFilter, nullptr, nullptr))
        if (r == elem) return SI_elemdictGetCurRelation(dict, source, 1, e.grp);
    }
  }
  return nullptr;
}

// Leaves position and flags alone, so it may be called during a walk. Validity is not tested, so
// the count can exceed the elements a walk returns.
std::int32_t SI_elemdictRangeRelationsCount(int /*ignored*/, const SI_Elem* elem, std::int16_t side, int group,
                                            std::int32_t lo, std::int32_t hi, int chapFilter) {
  if (!elem) return 0;
  const SI_RelTable& t = side ? elem->out : elem->in;
  if (!t.groups || group < 0 || group >= t.nbGroups) return 0;
  const SI_RelGroup& g = t.groups[group];
  const RelMatch m{lo, hi, chapFilter, -1, -1};
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < g.count; ++i) count += m(g.entries[i]);
  return count;
}

// Counts runs of equal serials, not entries: serials 4, 4, 9, 4 give 3. Entries of other relids in
// between do not end a run, nor does the end of a group.
std::int32_t SI_elemdictSerialRelCount(int /*ignored*/, const SI_Elem* elem, std::int32_t relid,
                                       const SI_RelEntry* entry, std::int32_t* outOrdinal) {
  if (outOrdinal) *outOrdinal = 0;
  if (!elem || !elem->out.groups) return 0;
  std::int32_t count = 0;
  std::int32_t lastSerial = 0;
  for (int gi = 0; gi < elem->out.nbGroups; ++gi) {
    const SI_RelGroup& g = elem->out.groups[gi];
    for (std::int32_t i = 0; i < g.count; ++i) {
      const SI_RelEntry& e = g.entries[i];
      // The count test lets a first serial of 0 be counted, although lastSerial also starts at 0.
      if (e.relid != relid || (count > 0 && e.serialid == lastSerial)) continue;
      ++count;
      lastSerial = e.serialid;
      // The ordinal starts at 1 and is set only if entry is the very one that opens its run;
      // otherwise it stays 0.
      if (outOrdinal && &e == entry) *outOrdinal = count;
    }
  }
  return count;
}

// Data hangs on the outgoing entry, so for an entry without data the opposite entry is looked up
// on the related element. The pointer is the one that entry holds, not a copy.
void* SI_elemdictCusGetRelData(const SI_RelEntry* entry) {
  if (!entry) return nullptr;
  if (entry->data) return entry->data;
  SI_ElemDict* dict = SI_elemdictCurrent();
  SI_Elem* related = SI_elemdictGetElem(dict, entry->chp, entry->elem);
  if (!related || related->status != SI_ELEM_VALID) return nullptr;
  SI_RelGroup* g = sideGroup(related, 1, entry->grp);
  // Relid and serial together pick out the opposite entry; its data may itself be null.
  for (std::int32_t i = 0; g && i < g->count; ++i)
    if (g->entries[i].relid == entry->relid && g->entries[i].serialid == entry->serialid) return g->entries[i].data;
  return nullptr;
}
