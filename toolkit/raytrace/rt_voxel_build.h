// Inside the voxel grids (rt_voxel.cpp, rt_voxel_build.cpp): what the walk
// and the cell builds share.
#pragma once
#include <cstdint>

#include "toolkit/raytrace/rt_types.h"
#include "toolkit/raytrace/rt_voxel.h"

// Whether the grid holds several primitives: it then works in eye space.
inline bool LX_RT_Grid_In_Eye_Space(const LX_Voxel_Cells* g) { return g->main->record_count > 1; }

// Builds g's cells over list (a sub-grid), or over every triangle of its
// primitives (a main grid; shared with job's helpers when there is a job).
// 1 when g got its sizes, 0 when it is not built.
int LX_RT_Build_Grid_Cells(LX_Voxel_Cells* g, const LX_Voxel_List* list, LX_RT_Grid_Job* job);
