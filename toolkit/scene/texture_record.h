// The texture record as far as the scene database uses it, and its lookup
// by name. Making, copying and removing textures (and the built-in texture
// "default") is the surfaces library's (toolkit/surfaces/textures.h).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_image_info.h"

struct Comm_Type;

struct LdTexture {
  std::int16_t kind;        // 0 image map, 1 procedural
  std::int32_t user_count;  // texture layers and spherical maps that link it
  Comm_Type* node;          // its named node
  LdMatrix* matrix;
  LdMatrix* inverse;
  std::uint8_t matrix_class;
  LdTextureImageInfo image_info;  // image-map settings and the bound image node
  LX_DisplayList_Callback_Info callback;
};

// The texture of that name in the current scene, or null; reports nothing.
LdTexture* lookup_texture(const char* name);
