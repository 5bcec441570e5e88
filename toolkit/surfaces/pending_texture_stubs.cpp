// Stand-ins for the textures of a scene until the texture code exists: the
// texture "default" (an image map without image), texture lookup and
// removal, texture copies, comparisons and layer enumeration, the EWA
// filter set-up. They are weak: the
// texture developer's definitions replace them, and that developer deletes
// this file.
#include <cstdlib>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/notify.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surfaces_services.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"

#define LX_STAND_IN __attribute__((weak))

namespace {

void free_texture_node(Comm_Type* node) {
  if (auto* t = static_cast<LdTexture*>(node->payload)) {
    std::free(t->matrix);
    std::free(t->inverse);
    std::free(t);
  }
  char* name = node->name;
  delete_node(node, &curr_scene->textures);
  std::free(name);
  curr_scene->texture_count -= 1;
}

}  // namespace

LX_STAND_IN LdTexture* lookup_texture(const char* name) {
  Comm_Type* node = lookup_name(&curr_scene->textures, name);
  return node ? static_cast<LdTexture*>(node->payload) : nullptr;
}

LX_STAND_IN void add_default_texture() {
  Comm_Type* node = alloc_node(&curr_scene->textures, LX_DEFAULT_NAME, false);
  auto* t = static_cast<LdTexture*>(LX_Alloc_Mem("add_default_texture()", 1, 0, sizeof(LdTexture)));
  t->node = node;
  node->payload = t;
  curr_scene->texture_count += 1;
}

LX_STAND_IN void delete_texture_node(Comm_Type* node) {
  auto* t = static_cast<LdTexture*>(node->payload);
  if (t && t->user_count != 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_SURFPNT", "delete_texture_node()", node->name);
    return;
  }
  LX_Notify_Deleted(Lt_TEXTURE, node->name);
  free_texture_node(node);
}

// Every texture node and every image node of the current scene.
LX_STAND_IN void FreeTextures() {
  while (curr_scene->textures.head) free_texture_node(curr_scene->textures.head);
  remove_image_nodes();
}

LX_STAND_IN void default_ewa_filter() {}
LX_STAND_IN int LX_Copy_Texture(const char*, const char*) { return 1; }
LX_STAND_IN int LX_Compare_Textures(const char*, const char*) { return 0; }

LX_STAND_IN int LX_Enumerate_SurfTxtr_List(const char*, std::int16_t, LX_Enum_Callback callback,
                                           std::int32_t client_param, void* client_data) {
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  info.kind = Lt_SURFACE;
  info.sub_kind = Lt_TEXTURE;
  if (callback) callback(&info);
  return 0;
}
