// Ray-tracing statistics (per-worker counters summed for the printout), the
// tracked allocator of the ray tracer and the hierarchy printer.
#include "toolkit/raytrace/rt_stats.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "toolkit/raytrace/rt_types.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"

LX_RT_Stats_Slot Lv_RT_Stats_Of[10];
LX_RT_Stats ray_stats;

namespace {

std::mutex grid_size_lock;

void reset(LX_RT_Stats& s) {
  s = {};
  s.best_shrinkage = 1.0;
  s.min_grid = INT_MAX;
  for (int a = 0; a < 3; ++a) s.min_dims[a] = INT_MAX;
}

}  // namespace

void LX_RT_Note_Grid_Size(std::int64_t cells, int nx, int ny, int nz) {
  std::lock_guard<std::mutex> hold(grid_size_lock);
  LX_RT_Stats& s = Lv_RT_Stats_Of[0].s;
  if (cells < s.min_grid) {
    s.min_grid = cells;
    s.min_dims[0] = nx, s.min_dims[1] = ny, s.min_dims[2] = nz;
  }
  if (cells > s.max_grid) {
    s.max_grid = cells;
    s.max_dims[0] = nx, s.max_dims[1] = ny, s.max_dims[2] = nz;
  }
}

void LX_RT_Init_Raytrace_Stats() {
  for (auto& slot : Lv_RT_Stats_Of) reset(slot.s);
  reset(ray_stats);
}

const LX_RT_Stats& LX_RT_Gather_Raytrace_Stats() {
  LX_RT_Stats t = Lv_RT_Stats_Of[0].s;
  for (int w = 1; w < 10; ++w) {
    const LX_RT_Stats& s = Lv_RT_Stats_Of[w].s;
    t.voxels += s.voxels;
    t.occupied_voxels += s.occupied_voxels;
    t.primary_rays += s.primary_rays;
    t.shadow_rays += s.shadow_rays;
    t.reflection_rays += s.reflection_rays;
    t.refraction_rays += s.refraction_rays;
    t.max_triangles_per_voxel = std::max(t.max_triangles_per_voxel, s.max_triangles_per_voxel);
    t.main_grids += s.main_grids;
    t.sub_grids += s.sub_grids;
    t.triangle_tests += s.triangle_tests;
    t.triangle_hits += s.triangle_hits;
    t.retests_avoided += s.retests_avoided;
    t.bbox_tests += s.bbox_tests;
    t.hierarchy_tests += s.hierarchy_tests;
    t.primary_grid_bbox_tests += s.primary_grid_bbox_tests;
    t.sub_grid_bbox_tests += s.sub_grid_bbox_tests;
    t.insertion_attempts += s.insertion_attempts;
    t.insertions_accepted += s.insertions_accepted;
    t.objects += s.objects;
    t.polygons += s.polygons;
    t.cache_hits += s.cache_hits;
    t.best_shrinkage = std::min(t.best_shrinkage, s.best_shrinkage);
    t.truncated_depth += s.truncated_depth;
    t.truncated_intensity += s.truncated_intensity;
    t.pixels += s.pixels;
    t.kay_kajiya += s.kay_kajiya;
    t.max_aa_depth = std::max(t.max_aa_depth, s.max_aa_depth);
  }
  ray_stats = t;
  return ray_stats;
}

void LX_RT_Print_Raytrace_Stats() {
  const LX_RT_Stats& s = LX_RT_Gather_Raytrace_Stats();
  const long rays = static_cast<long>(s.primary_rays + s.shadow_rays + s.reflection_rays + s.refraction_rays);
  const double r = rays ? static_cast<double>(rays) : 1.0;
  auto q = [](double a, double b) { return b != 0 ? a / b : 0.0; };
  more_printf("Ray tracing statistics:\n");
  more_printf("\tTotal number of objects = %ld\n", static_cast<long>(s.objects));
  more_printf("\tTotal number of polygons = %ld\n", static_cast<long>(s.polygons));
  more_printf("\t\tTotal number of main grids created = %ld\n", static_cast<long>(s.main_grids));
  more_printf("\t\tMinimum sized grid created = %ld (%ld, %ld, %ld)\n", static_cast<long>(s.min_grid),
              static_cast<long>(s.min_dims[0]), static_cast<long>(s.min_dims[1]), static_cast<long>(s.min_dims[2]));
  more_printf("\t\tMaximum sized grid created = %ld (%ld, %ld, %ld)\n", static_cast<long>(s.max_grid),
              static_cast<long>(s.max_dims[0]), static_cast<long>(s.max_dims[1]), static_cast<long>(s.max_dims[2]));
  more_printf("\t\tTotal number of sub-grids created = %ld\n", static_cast<long>(s.sub_grids));
  more_printf("\t\tAverage grids per object = %g\n", q(double(s.main_grids + s.sub_grids), double(s.objects)));
  more_printf("\t\tMaximum triangles per primary-grid voxel = %d\n", static_cast<int>(s.max_triangles_per_voxel));
  more_printf("\t\tTotal number of voxels created = %ld\n", static_cast<long>(s.voxels));
  more_printf("\t\t\tTotal number of occupied voxels = %ld\n", static_cast<long>(s.occupied_voxels));
  more_printf("\t\t\tPercentage of occupied voxels = %g\n", q(double(s.occupied_voxels) * 100, double(s.voxels)));
  more_printf("\t\t\tTotal number of voxel insertion attempts = %ld\n", static_cast<long>(s.insertion_attempts));
  more_printf("\t\t\tFraction of insertions accepted = %g\n",
              q(double(s.insertions_accepted), double(s.insertion_attempts)));
  more_printf("\tTotal number of rays created = %ld\n", rays);
  more_printf("\t\tTotal number of primary rays = %ld\n", static_cast<long>(s.primary_rays));
  more_printf("\t\tTotal number of shadow rays = %ld\n", static_cast<long>(s.shadow_rays));
  more_printf("\t\tTotal number of reflection rays = %ld\n", static_cast<long>(s.reflection_rays));
  more_printf("\t\tTotal number of refraction rays = %ld\n", static_cast<long>(s.refraction_rays));
  more_printf("\t\tTotal number of pixels = %ld\n", static_cast<long>(s.pixels));
  more_printf("\t\tAverage primary rays per pixel = %g\n", q(double(s.primary_rays), double(s.pixels)));
  more_printf("\t\tAverage rays per ray tree = %g\n", q(double(rays), double(s.primary_rays)));
  more_printf("\t\tRays truncated due to depth = %ld\n", static_cast<long>(s.truncated_depth));
  more_printf("\t\tRays truncated due to intensity = %ld\n", static_cast<long>(s.truncated_intensity));
  more_printf("\tTotal number of intersection tests = %ld\n", static_cast<long>(s.triangle_tests + s.bbox_tests));
  more_printf("\t\tTotal number of triangle intersection tests = %ld\n", static_cast<long>(s.triangle_tests));
  more_printf("\t\tTotal number of bounding box intersection tests = %ld\n", static_cast<long>(s.bbox_tests));
  more_printf("\t\tAverage tests per ray = %g\n", double(s.triangle_tests + s.bbox_tests) / r);
  more_printf("\t\tAverage triangle tests per ray = %g\n", double(s.triangle_tests) / r);
  more_printf("\t\tAverage bounding box tests per ray = %g\n", double(s.bbox_tests) / r);
  more_printf("\t\tAverage number of tests to traverse ABVH tree = %g\n", double(s.hierarchy_tests) / r);
  more_printf("\t\tAverage number of primary grid bbox tests = %g\n", double(s.primary_grid_bbox_tests) / r);
  more_printf("\t\tAverage number of sub-grid bbox tests = %g\n", double(s.sub_grid_bbox_tests) / r);
  more_printf("\t\tAverage number of triangle retests avoided = %g\n", double(s.retests_avoided) / r);
  more_printf("\t\tAverage number of triangle hits = %g\n", double(s.triangle_hits) / r);
  more_printf("\t\tAverage number of Kay and Kajiya shortcuts = %g\n", double(s.kay_kajiya) / r);
  more_printf("\tAverage number of cache hits = %g\n", double(s.cache_hits) / r);
  more_printf("\tBest bounding box volume shrinkage = %g\n", s.best_shrinkage);
  more_printf("\tMaximum anti-alias pixel recursion depth (0-none) = %d\n", s.max_aa_depth);
}

void more_print_tree(LX_ABVH_Node* node, int depth) {
  if (!node) return;
  char indent[100];
  const int n = depth < 0 ? 0 : depth > 99 ? 99 : depth;
  std::memset(indent, ' ', static_cast<std::size_t>(n));
  indent[n] = 0;
  more_printf("%sbox(area=%g)\n", indent, static_cast<double>(node->area));
  for (LX_Voxel_Grid* g = node->grids; g; g = g->next) {
    more_printf("%s grid(%d,%d,%d)\n", indent, g->nx, g->ny, g->nz);
    for (LX_RT_PrimNode_Info* p = g->primitives; p; p = p->next)
      more_printf("%s  \"%s\"\n", indent, p->instance && p->instance->name ? p->instance->name : "");
  }
  for (LX_ABVH_Node* c = node->first_child; c; c = c->sibling) more_print_tree(c, depth + 1);
}

// --- tracked allocator ---------------------------------------------------------

namespace {

struct malloc_header {
  const char* name;
  malloc_header* next;
  malloc_header* prev;
  std::int64_t size;
};
constexpr std::int64_t kHeader = static_cast<std::int64_t>(sizeof(malloc_header));
// How much of a freed unset block is overwritten (see RT_free).
constexpr std::int64_t kPoisonBytes = std::int64_t(4) << 10;

malloc_header all_rt_mem{"", &all_rt_mem, &all_rt_mem, 0};
std::mutex rt_mem_lock;
// The live blocks made by RT_unset_track, under rt_mem_lock.
std::unordered_set<const malloc_header*> unset_blocks;

[[noreturn]] void rt_assert_failed(const char* text, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file rt_misc, line %d\n", text, line);
  std::fflush(stderr);
  std::abort();
}
#define RT_ASSERT(cond, text) \
  do {                        \
    if (!(cond)) rt_assert_failed(text, __LINE__); \
  } while (0)

char guard_of(const malloc_header* h) {
  return static_cast<char>(static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(h) & 0xff) ^ 0xBB);
}
char* bytes_of(malloc_header* h) { return reinterpret_cast<char*>(h) + kHeader; }

}  // namespace

namespace {

// Puts a fresh block on the list of live blocks.
void* track(malloc_header* h, const char* name, std::int64_t size) {
  h->name = name;
  h->size = size;
  bytes_of(h)[size] = guard_of(h);
  std::lock_guard<std::mutex> hold(rt_mem_lock);
  h->prev = all_rt_mem.prev;
  h->next = &all_rt_mem;
  all_rt_mem.prev->next = h;
  all_rt_mem.prev = h;
  return bytes_of(h);
}

}  // namespace

void* RT_malloc(const char* name, std::int16_t clear, std::int16_t no_fatal, std::int64_t size) {
  RT_ASSERT(size > 0, "size>0");
  auto* h = static_cast<malloc_header*>(LX_Alloc_Mem(name, clear, no_fatal, size + kHeader + 1));
  if (!h) return nullptr;
  if (!clear) std::memset(bytes_of(h), 0xAA, static_cast<std::size_t>(size));
  return track(h, name, size);
}

void* RT_malloc_unset(const char* name, std::int64_t size) {
  return RT_unset_track(RT_unset_reserve(size), name, size);
}

std::int64_t RT_unset_whole(std::int64_t size) { return size + kHeader + 1; }

void* RT_unset_reserve(std::int64_t size) {
  RT_ASSERT(size > 0, "size>0");
  return LX_Alloc_Huge_Block(static_cast<std::size_t>(RT_unset_whole(size)));
}

void RT_unset_release(void* raw) { std::free(raw); }

void* RT_unset_track(void* raw, const char* name, std::int64_t size) {
  if (!raw) return nullptr;
  const std::int64_t whole = RT_unset_whole(size);
  if (LX_Memory_Stats* m = LX_Scene_Memory_Stats()) {
    m->current += whole;
    m->total += whole;
    if (m->current > m->peak) m->peak = m->current;
  }
  void* block = track(static_cast<malloc_header*>(raw), name, size);
  std::lock_guard<std::mutex> hold(rt_mem_lock);
  unset_blocks.insert(static_cast<const malloc_header*>(raw));
  return block;
}

void* RT_realloc(const char* name, std::int16_t clear, std::int16_t no_fatal, std::int64_t size, void* block) {
  RT_ASSERT(block != nullptr, "ptr!=NULL");
  auto* h = reinterpret_cast<malloc_header*>(static_cast<char*>(block) - kHeader);
  RT_ASSERT(bytes_of(h)[h->size] == guard_of(h), "t[sizeof(malloc_header)+boldsize] == (char)t ^ 0xBB");
  if (size == h->size) return block;
  void* fresh = RT_malloc(name, clear, no_fatal, size);
  if (!fresh) return nullptr;
  std::memcpy(fresh, block, static_cast<std::size_t>(std::min(size, h->size)));
  RT_free(block, h->size);
  return fresh;
}

void RT_free(void* block, std::int64_t) {
  RT_ASSERT(block != nullptr, "ptr!=NULL");
  auto* h = reinterpret_cast<malloc_header*>(static_cast<char*>(block) - kHeader);
  bool unset = false;
  {
    std::lock_guard<std::mutex> hold(rt_mem_lock);
    RT_ASSERT(h->next->prev == h, "h->next->prev == h");
    RT_ASSERT(h->prev->next == h, "h->prev->next == h");
    RT_ASSERT(bytes_of(h)[h->size] == guard_of(h), "t[sizeof(malloc_header)+bsize] == (char)t ^ 0xBB");
    h->next->prev = h->prev;
    h->prev->next = h->next;
    unset = unset_blocks.erase(h) != 0;
  }
  const std::int64_t whole = h->size + kHeader + 1;
  // Every byte reads 0x55 once freed. A main grid's unset block (tens of MB,
  // many of its pages never touched) is spoilt only in its header, so that a
  // second free trips the checks above, and its first bytes: filling it all
  // would fault its untouched pages in just before they are given back.
  std::memset(h, 0x55, static_cast<std::size_t>(unset ? std::min(whole, kPoisonBytes) : whole));
  if (LX_Memory_Stats* m = LX_Scene_Memory_Stats()) m->current -= whole;
  std::free(h);
}

void RT_dump(FILE* file) {
  std::lock_guard<std::mutex> hold(rt_mem_lock);
  for (malloc_header* h = all_rt_mem.next; h != &all_rt_mem; h = h->next) {
    if (file) std::fprintf(file, "Orphaned memory (%ld bytes) allocated in %s\n", static_cast<long>(h->size), h->name);
    else more_printf("Orphaned memory (%ld bytes) allocated in %s\n", static_cast<long>(h->size), h->name);
  }
}

std::int64_t RT_live_blocks() {
  std::lock_guard<std::mutex> hold(rt_mem_lock);
  std::int64_t n = 0;
  for (malloc_header* h = all_rt_mem.next; h != &all_rt_mem; h = h->next) ++n;
  return n;
}
