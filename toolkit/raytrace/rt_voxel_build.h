// Inside the voxel grids (rt_voxel.cpp, rt_voxel_build.cpp): what the walk
// and the cell builds share, and the builds' per-frame tables.
#pragma once
#include <algorithm>
#include <cstdint>

#include "toolkit/raytrace/rt_types.h"
#include "toolkit/raytrace/rt_voxel.h"

// Bits set in x, inline: the baseline build has no popcount instruction
// and __builtin_popcountll becomes a library call.
inline int LX_RT_Bits_Set(std::uint64_t x) {
  x -= x >> 1 & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + (x >> 2 & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// Whether the grid holds several primitives: it then works in eye space.
inline bool LX_RT_Grid_In_Eye_Space(const LX_Voxel_Cells* g) { return g->main->record_count > 1; }

// Builds g's cells over list (a sub-grid), or over every triangle of its
// primitives (a main grid; shared with job's helpers when there is a job).
// 1 when g got its sizes, 0 when it is not built.
int LX_RT_Build_Grid_Cells(LX_Voxel_Cells* g, const LX_Voxel_List* list, LX_RT_Grid_Job* job);

// A plane's values at the eight corners of a cell: c0 at its low corner,
// corner k stepped by step[a] along each axis a that its bits 1, 2, 4 name,
// the steps added in axis order (a step of 0 adds nothing). Their least
// and most, from the eight sums.
inline void LX_RT_Corner_Range_Of_Eight(double c0, const float* step, double& least, double& most) {
  const double c1 = c0 + step[0], c2 = c0 + step[1], c3 = c1 + step[1];
  const double val[8] = {c0, c1, c2, c3, c0 + step[2], c1 + step[2], c2 + step[2], c3 + step[2]};
  least = val[0], most = val[0];
  for (int k = 1; k < 8; ++k) least = std::min(least, val[k]), most = std::max(most, val[k]);
}

// The same from two sums when c0 and the steps are finite: rounding keeps
// order, so the least is the corner taking every negative step and no
// other, the most the one taking every positive step. down and up are the
// steps kept by sign (LX_RT_Corner_Steps), 0 for the others.
inline void LX_RT_Corner_Steps(const float* step, double* down, double* up) {
  for (int a = 0; a < 3; ++a) down[a] = step[a] < 0 ? double(step[a]) : 0.0, up[a] = step[a] > 0 ? double(step[a]) : 0.0;
}
inline void LX_RT_Corner_Range(double c0, const double* down, const double* up, double& least, double& most) {
  least = c0 + down[0] + down[1] + down[2];
  most = c0 + up[0] + up[1] + up[2];
}
