// The image-map settings record shared by image-map textures and by the
// cubical environment-map faces and reflection maps of surfaces: the bound
// image node, the crop window, wrapping, filter and alpha settings.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LX_Image_Node;

struct LdTextureImageInfo {
  float window_corner1[3];  // (umin, vmin, 0)
  float window_corner2[3];  // (umax, vmax, 0)
  std::int16_t usable;      // an image is bound (and loads)
  std::int16_t wrap_u;
  std::int16_t wrap_v;
  float mipmap_blur;
  LX_Image_Node* image;  // holds one reference, or null
  LdToken alpha_source;  // Lt_OFF or Lt_TYPE1 .. Lt_TYPE10
  LX_RGBA chroma_key;
  std::int16_t chroma_tolerance[3];
  std::int16_t invert;
  float window_u;  // derived from the corners
  float window_width;
  float window_v;
  float window_height;
  float window_extent;
  std::int16_t filter;  // 452 pointsample, 453 mipmap, 456 bilinear, 457 ewa
  std::int16_t pyramid;
  std::int16_t ewa_clamp;
};

inline constexpr std::int16_t LX_FILTER_POINTSAMPLE = 452;
inline constexpr std::int16_t LX_FILTER_MIPMAP = 453;
inline constexpr std::int16_t LX_FILTER_BILINEAR = 456;
inline constexpr std::int16_t LX_FILTER_EWA = 457;

// The defaults: whole image window, wrapping on, mipmap filter, no image.
void init_texture_image_info(LdTextureImageInfo* info);
// 1 when the two records hold the same settings and the same image.
int LX_Compare_Texture_Info(const LdTextureImageInfo* a, const LdTextureImageInfo* b);
