// The optional blocks of a surface: cubical, spherical and planar
// reflection maps, the chrome environment and the render model; their
// defaults, copies, comparison and release, and the ".cub" face lists.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/texture_image_info.h"

struct Surface_Type;
struct LdTexture;

// Faces of a cubical map, in record order.
enum LX_Cube_Face : int { LX_FACE_FRONT, LX_FACE_BACK, LX_FACE_LEFT, LX_FACE_RIGHT, LX_FACE_TOP, LX_FACE_BOTTOM };

struct LX_CubicalEnvMap_Params {
  std::int16_t enabled;
  float dimming;
  std::int16_t automatic;
  std::int16_t in_use;  // per frame
  float reflect_coeff;
  LdTextureImageInfo faces[6];  // the block's filter is kept in every face
};

struct LX_SphEnvMap_Params {
  std::int16_t enabled;
  float dimming;
  std::int16_t in_use;     // per frame
  LdMatrix* rotation;      // owned, or null
  LdMatrix* view;          // owned, or null; per frame
  std::int16_t rotated;    // a rotation was given
  float reflect_coeff;
  LdTexture* texture;      // an image-map texture; counts as one user
  float u_scale, v_scale;  // reciprocals of "uscale" and "vscale"
  float u_offset, v_offset;
};

struct LX_ReflectMap_Params {
  std::int16_t enabled;
  float dimming;
  std::int16_t automatic;
  std::int16_t in_use;  // per frame
  float inverse_width, inverse_height;  // per frame
  float reflect_coeff;
  LdTextureImageInfo image;
};

struct LX_Chrome_Params {
  std::int16_t enabled;
  float reflect_coeff;
  LdMatrix* rotation;  // owned, or null
  LX_RGBA ground, horizon, sky, zenith;
};

// Wire modes of the render model.
inline constexpr std::int16_t LX_CODE_OUTLINE = 328;
inline constexpr std::int16_t LX_CODE_BOTH = 440;
inline constexpr std::int16_t LX_CODE_INTERIOR = 664;

struct LX_RenderModel_Params {
  std::int16_t outliner;
  LX_RGBA outliner_colour;
  std::int16_t outline_fill;  // the polygon-wire post-processor
  float outline_width;
  std::int16_t mode;  // 328, 664 or 440
  LX_RGBA outline_fill_colour;
  float delta_area;  // minimum interior area
  std::int16_t extrude;
  LX_RGBA side_colour;
  LX_RGBA back_colour;
  float extrude_depth;
  std::int16_t front_face_enabled, side_face_enabled, back_face_enabled, vanishing_point_enabled;
  float vanishing_point[4];
  std::int16_t fake_shadow;
  float shadow_plane_mask[4];
  float shadow_plane_position[4];
  float colour_scale;
  LX_RGBA plane_colour[3];  // X, Y and Z plane shadows
};

// Each makes its block with the defaults when the surface has none.
void init_cubicalenvmap_params(Surface_Type* surface);
void init_sphenvmap_params(Surface_Type* surface);
void init_reflectmap_params(Surface_Type* surface);
void init_chrome_params(Surface_Type* surface);
void init_rendermodel_params(Surface_Type* surface);

// Releases the blocks of a surface (image references and texture users
// given back; image nodes are not deleted here). Links are not cleared.
void LX_Free_Surface_Blocks(Surface_Type* surface);
// Gives target deep copies of source's blocks (target's links must be
// clear): matrices copied, image references and texture users taken.
void LX_Copy_Surface_Blocks(const Surface_Type* source, Surface_Type* target);
// 1 when each block is absent in both or present in both and equal.
int LX_Compare_Surface_Blocks(const Surface_Type* a, const Surface_Type* b);

// Prepares every surface's maps for the frame about to be rendered: the
// in-use flags, the spherical maps' view matrices (eye to world, then the
// map's rotation) and the reflection maps' inverse output-image sizes
// (the height halved under field rendering).
void setup_env_map_matrices();

// Fills the six faces of the surface's cubical map from a ".cub" file
// found along LM_SEARCHPATH_MAPS, its name read from a file in `folder`
// ("" a caller's own name, from the current folder); the faces' names are
// found from the .cub file's own folder.
void LoadFilenamesFromCUBFile(Surface_Type* surface, const char* name, const std::string& folder);
