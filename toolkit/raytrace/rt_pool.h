// Blocks of the sub-grids under one main grid. Sub-grids are built by the
// thousand while rays run; each worker cuts its blocks from pieces of 64 KB
// it claims from the pool's current region with one atomic add (no lock, no
// per-block header), and every region goes at once with the main grid.
// Regions are mappings of their own: their pages read zero and are backed
// only when reached (nothing is cleared ahead of use); they
// double from 256 KB, in 4 KB pages until the pool has 1 MB, then in 2 MB
// pages.
#pragma once
#include <cstddef>

#include "toolkit/raytrace/rt_types.h"

struct LX_RT_Pool;

LX_RT_Pool* LX_RT_Pool_Create();
// A zeroed block of the calling worker's chunks, 16-byte aligned; null when
// memory runs out.
void* LX_RT_Pool_Alloc(LX_RT_Pool* pool, std::size_t bytes);
// Bytes of regions mapped (all workers).
std::size_t LX_RT_Pool_Size(const LX_RT_Pool* pool);
void LX_RT_Pool_Free(LX_RT_Pool* pool);
// True once a frame, after its first region is mapped: the working blocks
// of the main grids' builds are freed by then, and their pages are best
// given back to the system (LX_Return_Free_Memory), else they count in the
// peak beside the pool's. The frame loop does it, between rows: not a
// worker inside a sub-grid build that others may be waiting for.
bool LX_RT_Pool_Take_Trim();
