// The texture record as far as the scene database uses it, and the built-in
// texture "default". The surfaces library completes the record and takes
// these functions over.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/texture_image_info.h"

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
void add_default_texture();
// Removes a texture node unless surfaces still use it.
void delete_texture_node(Comm_Type* node);
// Removes every texture node of the current scene.
void FreeTextures();
void init_texture_code();
