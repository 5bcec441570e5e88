// Shadow-map faces: their tile arrays, their slots in a node, and freeing.
#include "toolkit/render/shadowmap_face.h"

#include "toolkit/scene/shadowmap_list.h"

void Alloc_Shadowmap_Arrays(LX_Shadowmap_Face* f) {
  const std::size_t n = static_cast<std::size_t>(f->tile_cols) * static_cast<std::size_t>(f->tile_rows);
  f->coarse.assign(n, LX_SM_EMPTY);
  // Resizing alone would keep tiles from an earlier use of the face; clearing first frees them, so
  // each slot is null again and agrees with its empty coarse depth.
  f->fine.clear();
  f->fine.resize(n);
}

void LX_Free_Shadowmap_Face(void* face) { delete static_cast<LX_Shadowmap_Face*>(face); }

LX_Shadowmap_Face* LX_Shadowmap_Face_Of(const LX_Shadowmap_Node* node, int index) {
  if (!node || index < 0 || index >= LX_SHADOWMAP_FACES) return nullptr;
  return static_cast<LX_Shadowmap_Face*>(node->faces[index]);
}

LX_Shadowmap_Face* LX_Replace_Shadowmap_Face(LX_Shadowmap_Node* node, int index) {
  if (!node || index < 0 || index >= LX_SHADOWMAP_FACES) return nullptr;
  // Pointers to the old face dangle from here on. For an empty slot this deletes null, which does
  // nothing.
  LX_Free_Shadowmap_Face(node->faces[index]);
  auto* f = new LX_Shadowmap_Face;
  node->faces[index] = f;
  return f;
}
