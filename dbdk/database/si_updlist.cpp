// Update lists: init and dispose (the sort that fills them comes later).
#include "dbdk/database/si_updlist.h"

#include <cstdlib>

void SI_updlistInit(SI_UpdList* list) {
  if (!list) return;
  list->count = 0;
  list->nodes = nullptr;
  list->dirty = 1;
}

void SI_updlistDispose(SI_UpdList* list, int /*unused*/) {
  if (!list) return;
  for (std::int32_t i = 0; list->nodes && i < list->count; ++i) {
    std::free(list->nodes[i].deps);
    std::free(list->nodes[i].order);
  }
  std::free(list->nodes);
  SI_updlistInit(list);
}
