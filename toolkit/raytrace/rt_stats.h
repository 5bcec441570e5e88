// The ray tracer's statistics and its tracked allocator: every block carries
// a header naming its caller, lives on one list until freed, and ends in a
// guard byte that RT_free and RT_realloc check.
#pragma once
#include <cstdint>
#include <cstdio>

struct LX_ABVH_Node;

struct LX_RT_Stats {
  std::int64_t voxels, occupied_voxels;
  std::int64_t primary_rays, shadow_rays, reflection_rays, refraction_rays;
  std::int64_t max_triangles_per_voxel;
  std::int64_t main_grids, sub_grids;
  std::int64_t triangle_tests, triangle_hits, retests_avoided;
  std::int64_t bbox_tests, hierarchy_tests, primary_grid_bbox_tests, sub_grid_bbox_tests;
  std::int64_t insertion_attempts, insertions_accepted;
  std::int64_t objects, polygons, cache_hits;
  double best_shrinkage;
  std::int32_t min_dims[3], max_dims[3];
  std::int64_t min_grid, max_grid;
  std::int64_t truncated_depth, truncated_intensity;
  std::int64_t pixels;
  std::int64_t kay_kajiya;
  std::int16_t max_aa_depth;
};

// Each worker counts in its own copy (no shared cache lines in the inner
// loops); LX_RT_Gather_Raytrace_Stats sums them into ray_stats.
struct alignas(64) LX_RT_Stats_Slot {
  LX_RT_Stats s;
};
extern LX_RT_Stats_Slot Lv_RT_Stats_Of[10];
extern LX_RT_Stats ray_stats;

// The counters of the calling worker (inline: every walk and triangle test
// counts). lx_rt_worker_slot is the thread's worker slot (rt_types.h).
extern thread_local constinit int lx_rt_worker_slot;
inline LX_RT_Stats& rt_stats() { return Lv_RT_Stats_Of[lx_rt_worker_slot].s; }
// A grid size seen by a build (smallest and largest so far).
void LX_RT_Note_Grid_Size(std::int64_t cells, int nx, int ny, int nz);

void LX_RT_Init_Raytrace_Stats();
// Sums the workers' counters into ray_stats and returns it.
const LX_RT_Stats& LX_RT_Gather_Raytrace_Stats();
void LX_RT_Print_Raytrace_Stats();
void more_print_tree(LX_ABVH_Node* node, int depth);

// --- tracked allocator ---------------------------------------------------------

void* RT_malloc(const char* name, std::int16_t clear, std::int16_t no_fatal, std::int64_t size);
// A block of which every byte will be written before it is read (a main
// grid's cells and entries): not poisoned, and from half a huge page up in
// whole 2 MB pages (one fault a page, written side by side by the workers).
// Freed by RT_free; null when memory ran out (never fatal).
void* RT_malloc_unset(const char* name, std::int64_t size);
// The same in two steps, for a block whose pages are faulted in (by
// several threads) before its header is written: RT_unset_reserve gives
// the untracked block of RT_unset_whole(size) bytes, RT_unset_track makes
// it the tracked block (null stays null), RT_unset_release frees one that
// was not tracked.
void* RT_unset_reserve(std::int64_t size);
std::int64_t RT_unset_whole(std::int64_t size);
void* RT_unset_track(void* raw, const char* name, std::int64_t size);
void RT_unset_release(void* raw);
void* RT_realloc(const char* name, std::int16_t clear, std::int16_t no_fatal, std::int64_t size, void* block);
void RT_free(void* block, std::int64_t size);
// One line per live block, oldest first.
void RT_dump(FILE* file);
// Number of live blocks (for the report at the end of ray tracing).
std::int64_t RT_live_blocks();
