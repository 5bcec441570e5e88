// What the current consumer wants with each polygon of a procedural
// primitive: normals (smooth shading), texture coordinates and tangents.
#pragma once
#include "toolkit/scene/pipeline_polygon.h"

struct LX_Render_Wants {
  bool normals, textures, tangents;
};

inline LX_Render_Wants LX_Current_Wants() {
  return {Lv_Render.attributes_needed != 0, Lv_Render.txtr_coords_wanted != 0 && temp_texture_array != nullptr,
          Lv_Render.tangents_needed != 0};
}

// Texture kinds of a polygon with texture coordinates: 2D and 3D layers.
inline constexpr std::int16_t LX_BOTH_LAYERS = LX_TXTR_KIND_2D | LX_TXTR_KIND_3D;
