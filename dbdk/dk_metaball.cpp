// Metaball and meta-system records, their group lists and binary bodies.
#include "dbdk/dk_metaball.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"

// Allocates, links and frees metaball and meta-system records, and moves their bodies to and from
// a binary stream. A system owns two doubly linked lists, its groups and its unblended pairs, and
// each group owns a list of named primitives; new entries go to the tail. The prototype decides
// which fields a body has and in what order: writers walk its id lists, and readers take ids from
// a field walk until it gives 0. Readers build the lists through the public functions, and fields
// that don't arrive keep the values set at allocation.
DK_Metaball* DK_metaballAllocate() {
  auto* m = static_cast<DK_Metaball*>(dk_calloc(1, sizeof(DK_Metaball)));
  if (!m) return nullptr;
  for (int i = 0; i < 4; ++i) m->centerMat[i][i] = 1.0f;
  m->weight = 2.0;
  m->ratio = 0.5;
  m->exponent[0] = m->exponent[1] = m->exponent[2] = 2.0;
  return m;
}

DK_MetaSystem* DK_metaSystemAllocate() {
  auto* s = static_cast<DK_MetaSystem*>(dk_calloc(1, sizeof(DK_MetaSystem)));
  if (!s) return nullptr;
  s->wfResolution = 0.5f;
  s->renResolution = 0.5f;
  return s;
}

void DK_metaballDispose(DK_Metaball** metaball) {
  if (!metaball) return;
  std::free(*metaball);
  *metaball = nullptr;
}

void DK_metaSystemDispose(DK_MetaSystem** system) {
  if (!system || !*system) return;
  DK_MetaSystem* s = *system;
  while (s->groups) {
    // A local copy is passed because DK_metaGroupDispose nulls the pointer it is given after
    // moving s->groups on. Given &s->groups, it would null the list head itself, and the groups
    // after the first would be lost.
    DK_MetaGroup* head = s->groups;
    DK_metaGroupDispose(s, &head);
  }
  while (s->unblends) DK_metaGroupsBlend(s, s->unblends->name1, s->unblends->name2);
  std::free(s);
  *system = nullptr;
}

DK_MetaGroup* DK_metaGroupAllocate(DK_MetaSystem* system) {
  if (!system) return nullptr;
  auto* g = static_cast<DK_MetaGroup*>(dk_calloc(1, sizeof(DK_MetaGroup)));
  if (!g) return nullptr;
  if (!system->groups) {
    system->groups = g;
  } else {
    DK_MetaGroup* tail = system->lastGroup;
    if (!tail)
      for (tail = system->groups; tail->next;) tail = tail->next;
    tail->next = g;
    g->prev = tail;
  }
  system->lastGroup = g;
  return g;
}

void DK_metaGroupDispose(DK_MetaSystem* system, DK_MetaGroup** group) {
  if (!group || !*group) return;
  DK_MetaGroup* g = *group;
  while (g->primitives) DK_metaGroupRemovePrimitive(g, g->primitives->name);
  // The ends of the list move too: removing C from A, B, C sets lastGroup to B, and B's next then
  // becomes null. Without a system only the neighbours are joined.
  if (system) {
    if (system->groups == g) system->groups = g->next;
    if (system->lastGroup == g) system->lastGroup = g->prev;
  }
  if (g->prev) g->prev->next = g->next;
  if (g->next) g->next->prev = g->prev;
  std::free(g->name);
  std::free(g);
  *group = nullptr;
}

// Stores its own copy of the name, so the caller keeps and frees the one it passed. Equal names
// may occur more than once.
int DK_metaGroupAddPrimitive(DK_MetaGroup* group, const char* name) {
  if (!group) return 0;
  auto* p = static_cast<DK_MetaPrimitive*>(dk_calloc(1, sizeof(DK_MetaPrimitive)));
  if (!p) return 0;
  p->name = dk_strdup(name ? name : "");
  // A primitive without a name must not enter the list: DK_metaGroupDispose empties it by name,
  // and removal does nothing for a null name, so its loop would not end.
  if (!p->name) {
    std::free(p);
    return 0;
  }
  if (!group->primitives) {
    group->primitives = p;
  } else {
    DK_MetaPrimitive* tail = group->lastPrimitive;
    if (!tail)
      for (tail = group->primitives; tail->next;) tail = tail->next;
    tail->next = p;
    p->prev = tail;
  }
  group->lastPrimitive = p;
  return 1;
}

// Removes the first primitive of that name; later ones with the same name stay. The result is 0
// when none matches.
int DK_metaGroupRemovePrimitive(DK_MetaGroup* group, const char* name) {
  if (!group || !name) return 0;
  for (DK_MetaPrimitive* p = group->primitives; p; p = p->next) {
    if (!p->name || std::strcmp(p->name, name) != 0) continue;
    if (group->primitives == p) group->primitives = p->next;
    if (group->lastPrimitive == p) group->lastPrimitive = p->prev;
    if (p->prev) p->prev->next = p->next;
    if (p->next) p->next->prev = p->prev;
    std::free(p->name);
    std::free(p);
    return 1;
  }
  return 0;
}

namespace {

// Null equals nothing, not even another null.
bool mb_same(const char* x, const char* y) { return x && y && std::strcmp(x, y) == 0; }

DK_MetaUnblend* mb_find_pair(DK_MetaSystem* system, const char* a, const char* b) {
  for (DK_MetaUnblend* u = system->unblends; u; u = u->next)
    if ((mb_same(u->name1, a) && mb_same(u->name2, b)) || (mb_same(u->name1, b) && mb_same(u->name2, a))) return u;
  return nullptr;
}

}  // namespace

// Takes ownership of a and b on every path: they end up in the list or are freed, so the caller
// must not free them. A pair already listed in either order counts as done: with (x, y) present,
// (y, x) is freed and the result is 1. A pair with a null name skips that search and is appended.
int DK_metaGroupsUnblend(DK_MetaSystem* system, char* a, char* b) {
  if (!system) {
    std::free(a);
    std::free(b);
    return 0;
  }
  if (a && b && mb_find_pair(system, a, b)) {
    std::free(a);
    std::free(b);
    return 1;
  }
  auto* u = static_cast<DK_MetaUnblend*>(dk_calloc(1, sizeof(DK_MetaUnblend)));
  if (!u) {
    std::free(a);
    std::free(b);
    return 0;
  }
  u->name1 = a;
  u->name2 = b;
  if (!system->unblends) {
    system->unblends = u;
  } else {
    DK_MetaUnblend* tail = system->unblends;
    while (tail->next) tail = tail->next;
    tail->next = u;
    u->prev = tail;
  }
  return 1;
}

// Names match in either order, and only the first matching pair goes. The result is 1 also when no
// pair matches, as there is then nothing to undo.
int DK_metaGroupsBlend(DK_MetaSystem* system, const char* a, const char* b) {
  if (!system) return 1;
  DK_MetaUnblend* u = nullptr;
  for (DK_MetaUnblend* p = system->unblends; p && !u; p = p->next)
    // Pointer equality lets the disposal remove a pair whose names are null.
    if ((p->name1 == a && p->name2 == b) || (mb_same(p->name1, a) && mb_same(p->name2, b)) ||
        (mb_same(p->name1, b) && mb_same(p->name2, a)))
      u = p;
  if (!u) return 1;
  if (system->unblends == u) system->unblends = u->next;
  if (u->prev) u->prev->next = u->next;
  if (u->next) u->next->prev = u->prev;
  // a and b may point at these very strings, as in DK_metaSystemDispose, so they are freed only
  // after the search is over.
  std::free(u->name1);
  std::free(u->name2);
  std::free(u);
  return 1;
}

// ---------------------------------------------------------------- binary

namespace {

bool mb_write_f64(DK_Stream* s, double v) { return SI_byteswap_fwrite(&v, 8, 1, s) == 1; }
bool mb_read_f64(DK_Stream* s, double* v) {
  // A short read leaves *v alone, which lets a record keep its default.
  double x;
  if (SI_byteswap_fread(&x, 8, 1, s) != 1) return false;
  *v = x;
  return true;
}

template <typename Field>
void mb_walk_list(const DK_Prototype* proto, int slot, Field field) {
  int count = 0;
  const std::int16_t* list = DK_prototypeList(proto, slot, &count);
  for (int i = 0; list && i < count; ++i)
    if (!field(list[i])) return;
}

// When a field can't be skipped, the start of the next one is unknown, so the stream is failed
// rather than read out of step.
void mb_skip(DK_Stream* s, std::int16_t id) {
  if (!DK_fileSkipField(s, id)) dk_fail(s);
}

// Caps a count at what the 16-bit field holds: 40000 becomes 32767, where a plain cast would give
// -25536.
std::int16_t mb_count_of(int n) { return static_cast<std::int16_t>(n > 32767 ? 32767 : n); }

}  // namespace

int DK_metaballWriteBinary(DK_Stream* stream, const DK_Metaball* m, const DK_Prototype* prototype) {
  if (!stream || !m) return 0;
  // The first failed write makes the lambda return false, which stops the walk and gives a result
  // of 0.
  bool ok = true;
  mb_walk_list(prototype, DK_PROTO_METABALL, [&](std::int16_t id) {
    switch (id) {
      case 0: break;
      case 4: ok = mb_write_f64(stream, m->ratio); break;
      case 5: ok = mb_write_f64(stream, m->weight); break;
      case 6: ok = mb_write_f64(stream, m->exponent[0]) && mb_write_f64(stream, m->exponent[1]) &&
                   mb_write_f64(stream, m->exponent[2]);
        break;
      case 7: ok = SI_Matrix_fwrite(m->centerMat, 64, 1, stream) == 1; break;
      default:
        if (dk_verbose())
          std::fprintf(DK_option.stream, "Error: %s %d): illegal token: %hd\n", "tinyMetaball", 120, id);
    }
    return ok;
  });
  return ok ? 1 : 0;
}

DK_Metaball* DK_metaballReadBinary(DK_Stream* stream, const DK_Prototype* prototype) {
  DK_Metaball* m = DK_metaballAllocate();
  if (!m || !stream) return m;
  DK_FieldWalk walk = DK_fieldWalk(prototype, DK_PROTO_METABALL);
  for (std::int16_t id; (id = walk.next(stream)) != 0;) {
    switch (id) {
      // Fields 1 and 2 take 4 bytes each that are not kept; field 3 takes none.
      case 1:
      case 2: dk_skip(stream, 4); break;
      case 3: break;
      case 4: mb_read_f64(stream, &m->ratio); break;
      case 5: mb_read_f64(stream, &m->weight); break;
      case 6:
        for (double& e : m->exponent) mb_read_f64(stream, &e);
        break;
      case 7: {
        // Read into a local array so that a short read leaves the identity matrix from allocation
        // in place.
        float x[4][4];
        if (SI_Matrix_fread(x, 64, 1, stream) == 1) std::memcpy(m->centerMat, x, sizeof x);
        break;
      }
      default: mb_skip(stream, id);
    }
  }
  return m;
}

int DK_metaSystemWriteBinary(DK_Stream* stream, const DK_MetaSystem* sys, const DK_Prototype* prototype) {
  if (!stream || !sys) return 0;
  mb_walk_list(prototype, DK_PROTO_METASYSTEM, [&](std::int16_t id) {
    if (id == 1) {
      dk_writeF32(stream, sys->wfResolution);
    } else if (id == 2) {
      dk_writeF32(stream, sys->renResolution);
    } else if (id == 3) {
      dk_writeI16(stream, sys->showSurface);
    } else if (id == 4) {
      int n = 0;
      for (const DK_MetaGroup* g = sys->groups; g; g = g->next) ++n;
      // The count goes out before the entries and the loop stops at it, so the two agree even when
      // the list is longer than 32767.
      n = mb_count_of(n);
      dk_writeI16(stream, static_cast<std::int16_t>(n));
      int i = 0;
      for (const DK_MetaGroup* g = sys->groups; g && i < n; g = g->next, ++i)
        mb_walk_list(prototype, DK_PROTO_METAGROUP, [&](std::int16_t gid) {
          if (gid == 1) {
            DK_stringWriteBinary(stream, g->name ? g->name : "");
          } else if (gid == 2) {
            int k = 0;
            for (const DK_MetaPrimitive* p = g->primitives; p; p = p->next) ++k;
            k = mb_count_of(k);
            dk_writeI16(stream, static_cast<std::int16_t>(k));
            int j = 0;
            for (const DK_MetaPrimitive* p = g->primitives; p && j < k; p = p->next, ++j)
              DK_stringWriteBinary(stream, p->name ? p->name : "");
          }
          return true;
        });
    } else if (id == 5) {
      int n = 0;
      for (const DK_MetaUnblend* u = sys->unblends; u; u = u->next) ++n;
      n = mb_count_of(n);
      dk_writeI16(stream, static_cast<std::int16_t>(n));
      int i = 0;
      for (const DK_MetaUnblend* u = sys->unblends; u && i < n; u = u->next, ++i)
        mb_walk_list(prototype, DK_PROTO_UNBLEND, [&](std::int16_t uid) {
          if (uid == 1) {
            DK_stringWriteBinary(stream, u->name1 ? u->name1 : "");
            DK_stringWriteBinary(stream, u->name2 ? u->name2 : "");
          }
          return true;
        });
    }
    return true;
  });
  return 1;
}

namespace {

void mb_read_group(DK_Stream* s, DK_MetaSystem* sys, const DK_Prototype* proto) {
  DK_MetaGroup* g = DK_metaGroupAllocate(sys);
  DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_METAGROUP);
  for (std::int16_t id; (id = walk.next(s)) != 0;) {
    if (id == 1) {
      char* name = DK_stringReadBinary(s);
      // A repeated name field replaces the earlier name. When allocation failed, the string is
      // still read, to keep the place in the stream, and then freed.
      if (g) std::free(g->name), g->name = name;
      else std::free(name);
    } else if (id == 2) {
      std::int16_t n = 0;
      dk_readI16(s, &n);
      for (int i = 0; i < n && !dk_ended(s); ++i) {
        char* name = DK_stringReadBinary(s);
        if (g) DK_metaGroupAddPrimitive(g, name);
        std::free(name);
      }
    } else {
      mb_skip(s, id);
    }
  }
}

void mb_read_pair(DK_Stream* s, DK_MetaSystem* sys, const DK_Prototype* proto) {
  char *a = nullptr, *b = nullptr;
  DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_UNBLEND);
  for (std::int16_t id; (id = walk.next(s)) != 0;) {
    if (id == 1) {
      std::free(a);
      std::free(b);
      a = DK_stringReadBinary(s);
      b = DK_stringReadBinary(s);
    } else {
      mb_skip(s, id);
    }
  }
  // Hands both names over, so nothing is freed here. A record without field 1 passes two nulls,
  // which still makes an entry.
  DK_metaGroupsUnblend(sys, a, b);
}

}  // namespace

DK_MetaSystem* DK_metaSystemReadBinary(DK_Stream* stream, const DK_Prototype* prototype) {
  DK_MetaSystem* sys = DK_metaSystemAllocate();
  if (!sys || !stream) return sys;
  DK_FieldWalk walk = DK_fieldWalk(prototype, DK_PROTO_METASYSTEM);
  for (std::int16_t id; (id = walk.next(stream)) != 0;) {
    switch (id) {
      case 1: dk_readF32(stream, &sys->wfResolution); break;
      case 2: dk_readF32(stream, &sys->renResolution); break;
      case 3: {
        std::int16_t v;
        if (dk_readI16(stream, &v)) sys->showSurface = v;
        break;
      }
      case 4:
      case 5: {
        std::int16_t n = 0;
        dk_readI16(stream, &n);
        for (int i = 0; i < n && !dk_ended(stream); ++i) {
          // A record that takes no bytes would repeat 32767 times a count.
          const std::size_t before = dk_tell(stream);
          // An entry made by a record of no bytes stays in the list, since the check comes after
          // it is read.
          id == 4 ? mb_read_group(stream, sys, prototype) : mb_read_pair(stream, sys, prototype);
          if (dk_tell(stream) == before) break;
        }
        break;
      }
      default: mb_skip(stream, id);
    }
  }
  return sys;
}
