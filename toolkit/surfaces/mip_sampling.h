// Reading one level of an image node's MIP pyramid at a point: the texel
// taps and weights inside the image's crop window (lx_mip_bilinear_taps)
// and the bilinear or nearest value per channel (LevelVal). The renderer's
// texture lookups and the EWA filter's fallback stand on these.
#pragma once
#include <cstdint>

struct LX_Image_Node;
struct LdTextureImageInfo;

// Two columns and two rows of a level and their weights.
struct LX_MIP_Taps {
  std::int16_t column1, column2, row1, row2;
  float column1_weight, column2_weight, row2_weight, row1_weight;
};

// Taps around (x, y) in image units (0..1 across the stored square) at
// `level`, kept inside the crop window of info; outside it they wrap to the
// window's far side when info wraps that way, else they repeat its edge.
void lx_mip_bilinear_taps(LX_MIP_Taps* taps, const LX_Image_Node* node, int level, float x, float y,
                          const LdTextureImageInfo* info);

// One value per channel of the node (bytes / 255) at `level`: bilinear, or
// the nearest texel for "pointsample" (452), in preview mode and in the
// shadow-map pass. A level below the smallest built is built first; when
// that fails the smallest built level is read. Writes nothing when the
// node has no pixels.
void LevelVal(LX_Image_Node* node, int level, float x, float y, std::int16_t filter,
              const LdTextureImageInfo* info, float* out);

// One sample of an image over a square footprint of `size` (in the
// image's 0..1 units) at (u, v): the level (or the two levels) whose texel
// matches the footprint, or the 64 x 64 postage stamp when use_stamp is
// set (then four values, alpha 1). Writes one value per channel (0..1);
// returns 0 and writes nothing for coordinates that are not finite or an
// image without pixels.
int Sample_MIPmap(const LdTextureImageInfo* info, float u, float v, float size, float* out, int use_stamp);
