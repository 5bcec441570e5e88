// Blocks of the sub-grids under one main grid. Sub-grids are built by the
// thousand while rays run; each worker cuts its blocks from chunks of its
// own (no lock, no per-block header), and every chunk goes at once with the
// main grid. The chunks themselves are tracked blocks (RT_malloc).
#pragma once
#include <cstddef>

#include "toolkit/raytrace/rt_types.h"

struct LX_RT_Pool;

LX_RT_Pool* LX_RT_Pool_Create();
// A zeroed block of the calling worker's chunks, 16-byte aligned; null when
// memory runs out.
void* LX_RT_Pool_Alloc(LX_RT_Pool* pool, std::size_t bytes);
// Bytes of chunks held (all workers).
std::size_t LX_RT_Pool_Size(const LX_RT_Pool* pool);
void LX_RT_Pool_Free(LX_RT_Pool* pool);
