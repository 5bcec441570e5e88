// The texture every scene holds ("default"), texture lookup and removal.
// The surfaces library takes this file over.
#include <cstdlib>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/notify.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/texture_record.h"

namespace {

// Stores each texture as the payload of a named node in the scene's texture list, the two pointing
// at each other. Both removal paths end here, where the record, its two matrices, the node and the
// name go and the count drops. delete_texture_node first checks for users; FreeTextures does not.
void free_texture_node(Comm_Type* node) {
  if (auto* t = static_cast<LdTexture*>(node->payload)) {
    std::free(t->matrix);
    std::free(t->inverse);
    std::free(t);
  }
  // The name is held aside because the node is not read again once delete_node has run.
  char* name = node->name;
  delete_node(node, &curr_scene->textures);
  std::free(name);
  curr_scene->texture_count -= 1;
}

}  // namespace

LdTexture* lookup_texture(const char* name) {
  Comm_Type* node = lookup_name(&curr_scene->textures, name);
  return node ? static_cast<LdTexture*>(node->payload) : nullptr;
}

void add_default_texture() {
  Comm_Type* node = alloc_node(&curr_scene->textures, LX_DEFAULT_NAME, false);
  auto* t = static_cast<LdTexture*>(LX_Alloc_Mem("add_default_texture()", 1, 0, sizeof(LdTexture)));
  t->node = node;
  node->payload = t;
  curr_scene->texture_count += 1;
}

void delete_texture_node(Comm_Type* node) {
  auto* t = static_cast<LdTexture*>(node->payload);
  if (t && t->user_count != 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_SURFPNT", "delete_texture_node()", node->name);
    return;
  }
  // Sent before the removal, while the node's name can still be read.
  LX_Notify_Deleted(Lt_TEXTURE, node->name);
  free_texture_node(node);
}

void FreeTextures() {
  while (curr_scene->textures.head) free_texture_node(curr_scene->textures.head);
}

void init_texture_code() {}
