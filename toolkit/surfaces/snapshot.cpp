// Record operations of snapshot images: make empty, free, compare, copy.
#include "toolkit/surfaces/snapshot.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/memory.h"

LdSnapShotImage* Init_SnapShotImage_Info(LdSnapShotImage** link) {
  LdSnapShotImage* made = nullptr;
  if (!*link) {
    made = static_cast<LdSnapShotImage*>(
        LX_Alloc_Mem("Init_SnapShotImage_Info()", 1, 0, sizeof(LdSnapShotImage)));
    *link = made;
  }
  LdSnapShotImage* s = *link;
  *s = {};
  s->bits_per_channel = 8;
  return made;
}

void Free_SnapShotImage_Info(LdSnapShotImage** link) {
  LdSnapShotImage* s = *link;
  if (!s) return;
  for (unsigned char* b : s->block) std::free(b);
  std::free(s);
  *link = nullptr;
}

int LX_Compare_SnapShotImage_Info(const LdSnapShotImage* a, const LdSnapShotImage* b) {
  if (!a && !b) return 1;
  if (!a || !b) return 0;
  if (a->valid != b->valid || a->complete != b->complete || a->thumb_width != b->thumb_width ||
      a->thumb_height != b->thumb_height || a->source_width != b->source_width ||
      a->source_height != b->source_height || a->bits_per_channel != b->bits_per_channel ||
      a->failed != b->failed || a->extra != b->extra)
    return 0;
  for (int i = 0; i < 3; ++i)
    if (a->size[i] != b->size[i]) return 0;
  for (int i = 0; i < 3; ++i) {
    if (!a->block[i] != !b->block[i]) return 0;
    if (a->block[i] && a->size[i] > 0 &&
        std::memcmp(a->block[i], b->block[i], static_cast<std::size_t>(a->size[i])) != 0)
      return 0;
  }
  return 1;
}

void Copy_SnapShotImage_Info(const LdSnapShotImage* source, LdSnapShotImage** target) {
  if (!*target)
    *target = static_cast<LdSnapShotImage*>(
        LX_Alloc_Mem("Copy_SnapShotImage_Info()", 1, 0, sizeof(LdSnapShotImage)));
  LdSnapShotImage* t = *target;
  *t = *source;
  for (int i = 0; i < 3; ++i) {
    t->block[i] = nullptr;
    if (!source->block[i] || source->size[i] <= 0) {
      t->size[i] = source->block[i] ? 0 : source->size[i];
      continue;
    }
    t->block[i] = static_cast<unsigned char*>(LX_Alloc_Mem("Copy_SnapShotImage_Info()", 0, 0, source->size[i]));
    std::memcpy(t->block[i], source->block[i], static_cast<std::size_t>(source->size[i]));
  }
}
