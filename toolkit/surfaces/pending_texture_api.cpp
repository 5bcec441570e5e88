// Stand-in for the texture command until the texture code exists: it makes
// an image-map texture node of the name (or leaves an existing one alone)
// and keeps nothing of the image settings. Weak: the texture developer's
// Lx_Texture replaces it, and that developer deletes this file.
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_texture.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/texture_record.h"

#define LX_STAND_IN __attribute__((weak))

LX_STAND_IN int Lx_Texture(const char* name, ...) {
  if (!LX_Check_Name("Lx_Texture()", name, 0)) return 1;
  if (lookup_name(&curr_scene->textures, name)) return 0;
  Comm_Type* node = alloc_node(&curr_scene->textures, name, false);
  auto* texture = static_cast<LdTexture*>(LX_Alloc_Mem("Lx_Texture()", 1, 0, sizeof(LdTexture)));
  texture->node = node;
  node->payload = texture;
  curr_scene->texture_count += 1;
  return 0;
}
