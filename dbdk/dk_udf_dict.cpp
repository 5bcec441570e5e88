// The shader dictionary of setup files.
#include "dbdk/dk_udf_dict.h"

#include <cstdlib>

#include "dbdk/dk_memory.h"

// Keeps shader entries in a process-wide array whose slots may be null. Allocation takes the
// lowest empty slot and grows the array only when there is none; release empties a slot without
// moving the others. A reset returns to the unallocated state, from which the next allocation
// starts afresh.
SI_UdfEntry** si_udfList = nullptr;
int si_numUdf = 0;

SI_UdfEntry* SI_udfAllocate() {
  if (!si_udfList) {
    si_udfList = static_cast<SI_UdfEntry**>(SI_calloc(1, sizeof(SI_UdfEntry*)));
    if (!si_udfList) return nullptr;
    si_numUdf = 1;
  }
  int slot = 0;
  while (slot < si_numUdf && si_udfList[slot]) ++slot;
  if (slot == si_numUdf) {
    const int size = static_cast<int>(sizeof(SI_UdfEntry*));
    // Keeps the byte counts within an int: with 8-byte pointers, growth stops at 268435454 slots.
    if (si_numUdf >= 0x7FFFFFFF / size - 1) return nullptr;
    auto* grown = static_cast<SI_UdfEntry**>(SI_realloc(si_udfList, (si_numUdf + 1) * size, si_numUdf * size));
    if (!grown) return nullptr;
    si_udfList = grown;
    // Emptied at once, so the slot counts as free if the entry cannot be allocated.
    si_udfList[si_numUdf++] = nullptr;
  }
  auto* entry = static_cast<SI_UdfEntry*>(SI_calloc(1, sizeof(SI_UdfEntry)));
  if (!entry) return nullptr;
  entry->active = 0;
  si_udfList[slot] = entry;
  return entry;
}

void SI_udfRelease(SI_UdfEntry* entry) {
  if (!entry) return;
  for (int i = 0; i < si_numUdf; ++i) {
    if (si_udfList[i] != entry) continue;
    std::free(entry->name);
    std::free(entry->text);
    std::free(entry);
    si_udfList[i] = nullptr;
    return;
  }
}

void SI_udfDictionaryReset() {
  for (int i = 0; i < si_numUdf; ++i) {
    if (!si_udfList[i]) continue;
    std::free(si_udfList[i]->name);
    std::free(si_udfList[i]->text);
    std::free(si_udfList[i]);
  }
  std::free(si_udfList);
  si_udfList = nullptr;
  si_numUdf = 0;
}
