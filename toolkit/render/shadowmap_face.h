// The depth image of a shadow map (one face of a map; a point light's map
// has up to six): the midpoint depths between the nearest shadow caster and
// the next receiver behind it, seen from the light, kept sparsely in tiles
// of 16 x 32 texels. A tile nobody wrote has no fine tile and the coarse
// depth 1.0e7 (empty); a written tile keeps its largest depth as its coarse
// depth, so that a lookup can decide a whole footprint from it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/runtime/api/lx_types.h"

struct LX_Shadowmap_Node;

inline constexpr int LX_SM_TILE_W = 16;
inline constexpr int LX_SM_TILE_H = 32;
inline constexpr int LX_SM_TILE_TEXELS = LX_SM_TILE_W * LX_SM_TILE_H;
inline constexpr float LX_SM_EMPTY = 1.0e7f;
// Largest map side; empty bounds start just past it.
inline constexpr int LX_SM_MAX_RESOLUTION = 4096;
inline constexpr std::int16_t LX_SM_PERSPECTIVE = 304;
inline constexpr std::int16_t LX_SM_ORTHOGRAPHIC = 307;

struct LX_Shadowmap_Face {
  std::int16_t tile_cols = 0, tile_rows = 0;
  std::int16_t width = 0, height = 0;
  // Written area in texels; empty: (4097, 0, 4097, 0).
  std::int16_t min_x = LX_SM_MAX_RESOLUTION + 1, max_x = 0, min_y = LX_SM_MAX_RESOLUTION + 1, max_y = 0;
  float max_depth = -1.0e7f, min_depth = 1.0e7f;
  std::vector<float> coarse;                    // tile_rows x tile_cols
  std::vector<std::unique_ptr<float[]>> fine;   // tile_rows x tile_cols; row r of a tile at 16 r
  LdMatrix light_to_image{}, world_to_light{}, eye_to_image{};
  std::int16_t projection = LX_SM_PERSPECTIVE;

  int tile_index(int tx, int ty) const { return ty * tile_cols + tx; }
  // The stored depth of a texel inside the image (empty when its tile has no fine tile).
  float texel(int x, int y) const {
    const float* f = fine[static_cast<std::size_t>(tile_index(x / LX_SM_TILE_W, y / LX_SM_TILE_H))].get();
    return f ? f[(y % LX_SM_TILE_H) * LX_SM_TILE_W + x % LX_SM_TILE_W] : LX_SM_EMPTY;
  }
};

// Sizes the tile arrays for width x height: coarse depths 1.0e7, no fine tiles.
void Alloc_Shadowmap_Arrays(LX_Shadowmap_Face* face);
// Frees a face held by a node (the scene's seam frees faces through this).
void LX_Free_Shadowmap_Face(void* face);
LX_Shadowmap_Face* LX_Shadowmap_Face_Of(const LX_Shadowmap_Node* node, int index);
// A new empty face in the node's slot, replacing the one there.
LX_Shadowmap_Face* LX_Replace_Shadowmap_Face(LX_Shadowmap_Node* node, int index);

// The per-frame preparation of a light's maps (the scene's seam): files of
// maps not in memory are loaded, and each face gets its eye-to-image matrix
// for this frame's eye.
struct LX_Light_Struct;
void Setup_Shadowmaps_For_Rendering(LX_Light_Struct* light);
