// The texture block of binary scene files (1050 .. 1051): an image-map
// texture with its image's file, filter and window settings and the image's
// snapshot, or a procedural texture with its colours, colour map,
// parameters and transform; either with its animation channels. Read
// textures are made through update_texture_node, as the texture API makes
// them. Bound to the container's table by toolkit/files/bdf_codec_install.cpp.
#pragma once
#include <cstdint>

#include "toolkit/runtime/bdf_codec.h"

struct LdTexture;

inline constexpr std::uint16_t LX_BDF_TEXTURE_BLOCK = 1050;

// The textures the context selects (all, those a wildcard pattern matches,
// or the one the pattern names); an image shared by several textures has
// its snapshot written once. 0, or 1 at the first failed write.
int LX_Write_BDF_Textures(LX_BDF_Writer* file, const LX_BDF_Write_Context* context);
// Packets 2191, 2192, 2193: the sampling method (a token code), the pyramid
// flag and the EWA clamp.
int LX_BDF_Write_Filtering_Params(LX_BDF_Writer* file, std::int16_t sampling, std::int16_t pyramid,
                                  std::int16_t clamp);
// One texture block after its opening header; 0, or 1 (nothing of the
// texture is kept).
int LX_Read_BDF_Texture(LX_BDF_Reader* file, const LX_BDF_Read_Context* context);
