// Relation sides: allocation, freeing and removal with mirrors.
#include "dbdk/database/si_relations.h"

#include <cstdlib>
#include <cstring>

#include "dbdk/database/si_elemdict.h"

void si_relGroupClear(SI_RelGroup* group) {
  std::free(group->entries);
  group->entries = nullptr;
  group->count = group->capacity = group->position = group->vis = 0;
  group->enabled = 1;
}

void si_relAllocate(SI_RelTable* side) {
  side->groups = static_cast<SI_RelGroup*>(std::calloc(SI_REL_NB_GROUPS, sizeof(SI_RelGroup)));
  side->nbGroups = side->groups ? SI_REL_NB_GROUPS : 0;
  for (int g = 0; g < side->nbGroups; ++g) side->groups[g].enabled = 1;
}

void si_relFree(SI_RelTable* side) {
  for (int g = 0; side->groups && g < side->nbGroups; ++g) std::free(side->groups[g].entries);
  std::free(side->groups);
  side->groups = nullptr;
  side->nbGroups = 0;
}

int si_relCheck(const SI_RelTable* side, int group, std::int32_t relid) {
  if (!side || !side->groups || group < 0 || group >= side->nbGroups) return 0;
  const SI_RelGroup& g = side->groups[group];
  for (std::int32_t i = 0; i < g.count; ++i)
    if (g.entries[i].relid == relid) return 1;
  return 0;
}

namespace {

// Removes from the group the first entry that mirrors (relid, serial)
// pointing at (chapter, index); later entries move down.
void removeMirror(SI_RelGroup* g, std::int32_t relid, std::int32_t serial, std::int32_t chapter,
                  std::int32_t index) {
  for (std::int32_t i = 0; i < g->count; ++i) {
    const SI_RelEntry& e = g->entries[i];
    if (e.relid == relid && e.serialid == serial && e.chp == chapter && e.elem == index) {
      std::memmove(g->entries + i, g->entries + i + 1, sizeof(SI_RelEntry) * (g->count - i - 1));
      if (--g->count == 0) si_relGroupClear(g);
      return;
    }
  }
}

}  // namespace

int SI_relRemoveRelations(SI_ElemDict* dict, SI_RelTable* side, std::int32_t chapter, std::int32_t index,
                          int incoming) {
  if (!side || !side->groups) return 1;
  for (int gi = 0; gi < side->nbGroups; ++gi) {
    SI_RelGroup* g = &side->groups[gi];
    // The mirror of an entry of this side lies on the other side of the
    // related element; an entry pointing at this very side is skipped.
    for (std::int32_t i = 0; i < g->count; ++i) {
      const SI_RelEntry e = g->entries[i];
      SI_Elem* other = SI_elemdictGetElem(dict, e.chp, e.elem);
      if (!other) continue;
      SI_RelTable* otherSide = incoming ? &other->out : &other->in;
      if (otherSide == side || !otherSide->groups || e.grp < 0 || e.grp >= otherSide->nbGroups) continue;
      removeMirror(&otherSide->groups[e.grp], e.relid, e.serialid, chapter, index);
    }
    si_relGroupClear(g);
  }
  return 1;
}
