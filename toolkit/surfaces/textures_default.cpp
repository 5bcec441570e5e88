// Textures are not written yet. Until they are, the scene has one texture
// "default" (an image map without image); the texture command makes an
// image-map texture node of the name (or leaves an existing one alone) and
// keeps nothing of the image settings; lookup and removal work on those
// nodes; copies and comparisons fail, layer enumeration finds nothing, and
// the EWA filter needs no set-up. The texture code replaces this file.
#include <cstdlib>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_texture.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/notify.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/textures.h"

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
  LX_Notify_Deleted(Lt_TEXTURE, node->name);
  free_texture_node(node);
}

// Every texture node and every image node of the current scene.
void FreeTextures() {
  while (curr_scene->textures.head) free_texture_node(curr_scene->textures.head);
  remove_image_nodes();
}

void default_ewa_filter() {}
int LX_Copy_Texture(const char*, const char*) { return 1; }
int LX_Compare_Textures(const char*, const char*) { return 0; }

int LX_Enumerate_SurfTxtr_List(const char*, std::int16_t, LX_Enum_Callback callback,
                                           std::int32_t client_param, void* client_data) {
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  info.kind = Lt_SURFACE;
  info.sub_kind = Lt_TEXTURE;
  if (callback) callback(&info);
  return 0;
}

int Lx_Texture(const char* name, ...) {
  if (!LX_Check_Name("Lx_Texture()", name, 0)) return 1;
  if (lookup_name(&curr_scene->textures, name)) return 0;
  Comm_Type* node = alloc_node(&curr_scene->textures, name, false);
  auto* texture = static_cast<LdTexture*>(LX_Alloc_Mem("Lx_Texture()", 1, 0, sizeof(LdTexture)));
  texture->node = node;
  node->payload = texture;
  curr_scene->texture_count += 1;
  return 0;
}
