// Diagnostic dumps of a dictionary, its lists and relation groups.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dbdk/database/si_elemdict.h"

// Prints a nested text dump to stderr and changes nothing it walks. SI_elemdictDump goes through
// the chapters and hands each list to SI_elemlistDump, which prints the elements and calls
// si_relGroupDump for the groups of their outgoing side; incoming relations are not shown. A null
// dictionary or list still prints its frame lines, and a null side or a group out of range prints
// nothing.
void si_relGroupDump(const SI_RelTable* side, int group) {
  if (!side || !side->groups || group < 0 || group >= side->nbGroups) return;
  const SI_RelGroup& g = side->groups[group];
  std::fprintf(stderr, "  |  |  |  |Group %d ------------------ vis[%d] --\n", group, g.vis);
  for (std::int32_t i = 0; i < g.count; ++i) {
    const SI_RelEntry& e = g.entries[i];
    // The data pointer is cut down to an int, so where pointers are wider it serves to tell
    // entries apart, not to find the object.
    std::fprintf(stderr, "  |  |  |  |%d relid[%d] activ[%d] grp[%d] chp[%d] elem[%d] data[%d]", i, e.relid, e.activ,
                 e.grp, e.chp, e.elem, static_cast<int>(reinterpret_cast<std::intptr_t>(e.data)));
    // A negative serialid or actfcv is left off the line.
    if (e.serialid >= 0) std::fprintf(stderr, " serialid[%d]", e.serialid);
    if (e.actfcv >= 0) std::fprintf(stderr, " actfcv[%d]", e.actfcv);
    std::fprintf(stderr, "\n");
  }
}

void SI_elemlistDump(const SI_ElemList* list) {
  std::fprintf(stderr, "  |  |Elements  ===============================\n");
  for (std::int32_t i = 0; list && i < list->nbElems; ++i) {
    const SI_Elem& e = list->elems[i];
    // dirty passes through an unsigned 16-bit type, so a value of -1 shows as 65535.
    std::fprintf(stderr, "  |  |  |Element %d (selected %d)(dirty %u)(new %d)(wrkid %d)(lev %d)(root %d)(FLAG %d)\n", i,
                 e.selected, static_cast<unsigned>(static_cast<std::uint16_t>(e.dirty)), e.isNew, e.workId, e.level,
                 e.root, e.workFlag);
    if (e.status != 0) std::fprintf(stderr, "  |  |  |Deleted = %d\n", e.status);
    if (const SI_DbListNode* n = e.fileName) {
      auto s = [](const char* t) { return t ? t : "(null)"; };
      std::fprintf(stderr, "  |  |  |  |(%s) %s [%s %s]", s(n->sourcePath), s(n->fullName), s(n->prefix), s(n->name));
      if (n->originDb) {
        std::size_t len = std::strlen(n->originDb);
        // Only the last 20 characters of the path are shown: a path of 25 characters prints from
        // offset 5.
        std::fprintf(stderr, " DB ...%s\n", n->originDb + (len > 20 ? len - 20 : 0));
      } else {
        std::fprintf(stderr, "\n");
      }
      std::fprintf(stderr, "  |  |  |  | subdir [%s]\n", s(n->subDir));
    }
    std::fprintf(stderr, "  |  |  |  |%d aux(%d) icn(%d)\n", static_cast<int>(reinterpret_cast<std::intptr_t>(e.data)),
                 e.aux, static_cast<int>(reinterpret_cast<std::intptr_t>(e.icon)));
    std::fprintf(stderr, "  |  |  |Relations >> for elem %d\n", i);
    for (int g = 0; e.out.groups && g < e.out.nbGroups; ++g) si_relGroupDump(&e.out, g);
  }
  std::fprintf(stderr, "  |  |==========================================\n");
}

void SI_elemdictDump(const SI_ElemDict* dict) {
  std::fprintf(stderr, "Dictionnary >>>>>>>>>>>>>>>>>>>>>>>\n");
  for (std::int32_t i = 0; dict && i < dict->nbLists; ++i) {
    // chapterOrder maps the display position to a list index, which is used directly and must be
    // valid. The number printed is that index, not the position.
    std::int32_t index = dict->chapterOrder ? dict->chapterOrder[i] : i;
    const SI_ElemList& l = dict->lists[index];
    std::fprintf(stderr, "  |Chapter %d (%s) chpicn(%d)\n", index, l.name ? l.name : "(null)", l.chapterIcon);
    SI_elemlistDump(&l);
  }
  std::fprintf(stderr, ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n");
}
