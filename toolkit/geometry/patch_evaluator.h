// The bicubic patch evaluator: basis-weight tables per subdivision count and
// basis, kept between patches and rebuilt only when a patch with other
// settings is drawn, the two row buffers of grid points, and the
// evaluation of one grid point of a sub-patch.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LX_Patch_Struct;

// One evaluated grid point.
struct LX_Patch_Point {
  LdHVector point, normal, utangent, vtangent;
  LdVector texture;
};

// What the consumer wants of each point.
struct LX_Patch_Wants {
  bool normals, tangents, textures;
};

void Reset_Patch_Subdivisions(std::int16_t usub, std::int16_t vsub);
void Free_Patch_Subdivisions();
void patch_fill_basis_tables(std::int16_t ubasis, const float uparams[2], std::int16_t usub, std::int16_t vbasis,
                             const float vparams[2], std::int16_t vsub);
// Makes the tables fit the patch's bases and the subdivisions.
void LX_Patch_Tables_For(const LX_Patch_Struct* patch, std::int16_t usub, std::int16_t vsub);
// How often the tables were rebuilt (for tests of the caching).
std::int64_t LX_Patch_Table_Builds();
// The row buffer (0 or 1) of usub + 1 points.
LX_Patch_Point* LX_Patch_Row(int which);
// Grid point (s, t) of the sub-patch whose 16 control points are
// ctrl[row k][column j], at column window c0 and row window r0 of an
// nu x nv grid.
void patch_eval_point(int s, int t, const LdHVector* const ctrl[4][4], LX_Patch_Point* out, int c0, int r0, int nu,
                      int nv, const LX_Patch_Wants& wants);
