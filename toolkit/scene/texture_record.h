// The texture record as far as the scene database uses it, and its lookup
// by name. Making, copying and removing textures (and the built-in texture
// "default") is the surfaces library's (toolkit/surfaces/textures.h).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_image_info.h"

struct Comm_Type;
struct LdColorMap;
struct LdSnapShotImage;

// Texture kinds.
inline constexpr std::int16_t LX_TEXTURE_IMAGE = 0;
inline constexpr std::int16_t LX_TEXTURE_PROCEDURAL = 1;

struct LdTexture {
  std::int16_t kind;     // 0 image map, 1 procedural
  std::int16_t enabled;  // 1
  std::int16_t bdf_save;  // written to binary scene files; 1
  Comm_Type* channels;    // local animation channels
  std::int16_t channels_opened;
  LdSnapShotImage* snapshot;  // owned, or null
  std::int32_t user_count;    // texture layers and spherical maps that link it
  LdTextureImageInfo image_info;  // image-map settings and the bound image node
  // The procedural half; kept while the texture is an image map.
  std::int16_t procedural;  // token code of the procedural (8952..8999), 271 none
  LX_RGBA colour1, colour2, colour3;
  LdColorMap* colour_map;  // holds one reference, or null
  float param[6];
  float fbm_weight;
  float frequency;
  float turbscale;
  std::int16_t octaves;  // below 11
  std::uint8_t params_changed;
  LdMatrix* matrix;   // owned, or null
  LdMatrix* inverse;  // owned, or null
  std::uint8_t matrix_class;
  LX_DisplayList_Callback_Info callback;
  Comm_Type* node;  // its named node
  std::int16_t compute_map;
};

// The texture of that name in the current scene, or null; reports nothing.
LdTexture* lookup_texture(const char* name);
