// Voxel grids: the records, sub-grids of crowded cells built on the first
// ray that enters them, the 3D-DDA walk and the cell tests (the cells are
// built in rt_voxel_build.cpp).
#include "toolkit/raytrace/rt_voxel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "toolkit/raytrace/rt_geometry.h"
#include "toolkit/raytrace/rt_pool.h"
#include "toolkit/raytrace/rt_stats.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

#include "toolkit/raytrace/rt_voxel_build.h"

namespace {

// count entries of a grid's cells from first, in whichever form it keeps.
LX_Voxel_List entries_of(const LX_Voxel_Cells* g, std::int32_t first, std::int32_t count) {
  LX_Voxel_List l{nullptr, count};
  const std::uint32_t* packed = nullptr;
  if (g->base) {
    l.bytes = g->byte_block ? g->byte_block + first : nullptr;
    l.numbers = g->number_block ? g->number_block + first : nullptr;
    if (g->base_packed) packed = static_cast<const std::uint32_t*>(g->base);
    else l.entries = static_cast<const LX_Voxel_Entry*>(g->base);
  } else if (g->entry_block) {
    l.entries = g->entry_block + first;
  } else {
    packed = g->main->packed_block + first;  // a main grid's own
  }
  if (packed) l.packed = packed, l.shift = g->main->packed_shift;
  return l;
}

// A sub-grid of a cell of g: in g's pool, else a tracked block of its own.
LX_Voxel_Cells* new_sub_grid(const LX_Voxel_Cells* g) {
  LX_RT_Pool* pool = g->main->pool;
  void* raw = pool ? LX_RT_Pool_Alloc(pool, sizeof(LX_Voxel_Cells))
                      : RT_malloc("LX_RT_Init_VoxelGrid()", 1, 1, sizeof(LX_Voxel_Cells));
  if (!raw) return nullptr;
  auto* sub = new (raw) LX_Voxel_Cells{};
  sub->pooled = pool ? 1 : 0;
  return sub;
}

// Marks a cell whose sub-grid one worker is building: every other ray that
// needs it waits for that one build instead of making its own. A worker
// that waits turns the mark into waited(), and only then does the builder
// wake the sleepers: a wake-up writes a line shared by every atomic in the
// process, at each of the frame's tens of thousands of builds.
LX_Voxel_Cells building_marker{}, waited_marker{};
LX_Voxel_Cells* building() { return &building_marker; }
LX_Voxel_Cells* waited() { return &waited_marker; }


LX_Voxel_Cells* build_sub_grid(LX_Voxel_Cells* g, std::int32_t index, const LX_Voxel_List& list) {
  LX_Voxel_Cells* sub = new_sub_grid(g);
  if (!sub) return nullptr;
  sub->main = g->main;
  sub->depth = static_cast<std::int16_t>(g->depth + 1);
  const std::int32_t x = index % g->nx, y = (index / g->nx) / g->nz, z = (index / g->nx) % g->nz;
  const int c[3] = {x, y, z};
  for (int a = 0; a < 3; ++a) {
    sub->box[a] = g->box[a] + c[a] * g->cell_size[a];
    sub->box[4 + a] = sub->box[a] + g->cell_size[a];
  }
  sub->box[3] = g->box[3];
  sub->box[7] = g->box[7];
  LX_RT_Build_Grid_Cells(sub, &list, nullptr);
  return sub;
}

void identity(LdMatrix* m) { make_identity(m); }

void extents_of(const LX_RT_PrimNode_Info* r, float* out) { FindBoundingBoxExtents(r->box, out, &r->to_eye); }

void to_eye_grid(LX_Voxel_Grid* g) {
  float box[8];
  FindBoundingBoxExtents(g->box, box, &g->to_eye);
  std::memcpy(g->box, box, sizeof box);
  identity(&g->to_eye);
  identity(&g->from_eye);
  g->to_eye_class = g->from_eye_class = 0;
}

int hit_direct(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_Voxel_Cells* g, const LX_Voxel_List& entries, bool shadow);

int walk(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_Voxel_Cells* g, bool shadow);

// Small is the form of a small sub-grid (starts), else the cell table.
template <bool Small>
int check_voxel(LX_Ray* ray, LX_RT_Hit_Record* hit, std::int32_t index, LX_Voxel_Cells* g, bool shadow) {
  std::int32_t first, count, crowded = -1;
  if constexpr (Small) {
    const auto* starts = static_cast<const std::uint16_t*>(g->cells.load(std::memory_order_acquire));
    first = starts[index];
    count = starts[index + 1] - first;
    if (count == 0) return 0;
    if (g->crowded) {
      const std::uint16_t* end = g->crowded_cells + g->crowded;
      const std::uint16_t* at = std::lower_bound(static_cast<const std::uint16_t*>(g->crowded_cells), end, index);
      if (at != end && *at == index) crowded = static_cast<std::int32_t>(at - g->crowded_cells);
    }
  } else {
    const auto* bits = static_cast<const std::uint64_t*>(g->cells.load(std::memory_order_acquire));
    const std::uint64_t word = bits[index >> 6];
    const int bit = index & 63;
    if (!(word >> bit & 1)) return 0;
    const auto* ranks = reinterpret_cast<const std::int32_t*>(bits + (std::int64_t(g->cell_count) + 63) / 64);
    const std::int32_t slot = ranks[index >> 6] + LX_RT_Bits_Set(word & ((std::uint64_t(1) << bit) - 1));
    const LX_Voxel_Cell& cell = g->cell_block[slot];
    first = cell.first;
    count = cell.count;
    if (count == 0) return 0;
    if (g->crowded && count > g->main->keep) crowded = slot;
  }
  const LX_Voxel_List entries = entries_of(g, first, count);
  if (crowded < 0) return hit_direct(ray, hit, g, entries, shadow);
  std::atomic<LX_Voxel_Cells*>& subgrid = g->subgrids[crowded];
  LX_Voxel_Cells* sub = subgrid.load(std::memory_order_acquire);
  // The parameters are read only for a cell with no sub-grid yet.
  const auto refine = [g, count] {
    const LX_RT_Params& p = LX_RT_Parameters();
    return count > p.triangles_per_voxel && g->depth < p.max_obj_sub_grid_depth && p.obj_sub_grids &&
           !g->degenerate && !g->no_refine;
  };
  if (!sub && refine()) {
    // Built without holding the grid, so workers needing other cells of it
    // go on; the first worker to claim the cell builds, the rest wait.
    LX_Voxel_Cells* expected = nullptr;
    if (subgrid.compare_exchange_strong(expected, building(), std::memory_order_acq_rel)) {
      // Given to the waiters however the build ends: one that ran short
      // of memory leaves the cell without a sub-grid.
      struct Claim {
        std::atomic<LX_Voxel_Cells*>& slot;
        LX_Voxel_Cells* made = nullptr;
        ~Claim() {
          if (slot.exchange(made, std::memory_order_acq_rel) == waited()) slot.notify_all();
        }
      } claim{subgrid};
      sub = claim.made = build_sub_grid(g, index, entries);
    } else {
      sub = expected;
    }
  }
  // Asleep rather than spinning: on a busy machine the builder needs the CPU.
  while (sub == building() || sub == waited()) {
    // A failed mark reloads sub: the build may have ended meanwhile.
    if (sub == building() && !subgrid.compare_exchange_strong(sub, waited(), std::memory_order_acq_rel)) continue;
    subgrid.wait(waited(), std::memory_order_acquire);
    sub = subgrid.load(std::memory_order_acquire);
  }
  if (sub && sub->cells.load(std::memory_order_acquire)) return walk(ray, hit, sub, shadow);
  return hit_direct(ray, hit, g, entries, shadow);
}

int hit_direct(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_Voxel_Cells* g, const LX_Voxel_List& entries, bool shadow) {
  if (!LX_RT_Grid_In_Eye_Space(g)) {
    LX_RT_PrimNode_Info* r = g->main->records[0];
    if (shadow && !LX_RT_Casts_Shadow(r)) return 0;
    // In entry order, so that of equally near triangles the later one wins
    // here as everywhere else (a shadow ray stops at its first hit).
    return LX_RT_Hit_Test_Entries(ray, hit, r, entries, 0, entries.count);
  }
  return LX_RT_Hit_Test_Cell(ray, hit, g->main->records, entries, shadow);
}

template <bool Small>
int walk_cells(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_Voxel_Cells* g, bool shadow) {
  const void* table = g->cells.load(std::memory_order_acquire);
  if (!table) return 0;
  const auto* starts = static_cast<const std::uint16_t*>(table);
  const auto* bits = static_cast<const std::uint64_t*>(table);
  LX_RT_Stats& st = rt_stats();
  if (g->depth <= 1) st.primary_grid_bbox_tests++;
  else st.sub_grid_bbox_tests++;
  float entry[3];
  st.bbox_tests++;
  const double t0 = lx_rt_detail::box_entry(ray, g->box, entry);
  if (t0 >= LX_RT_FAR || t0 > hit->distance) return 0;
  if (t0 == 0) std::memcpy(entry, ray->origin, sizeof entry);
  const float* d = ray->direction;
  LX_RT_Hit_Record copy = *hit;
  const std::int32_t n[3] = {g->nx, g->ny, g->nz};
  const std::int64_t stride[3] = {1, std::int64_t(g->nx) * g->nz, g->nx};
  // Per axis: the cell, the next crossing, the step between crossings, the
  // move of the index and the steps left before the grid's side (none on
  // an axis the ray does not move along: there the walk ends where it
  // would step).
  int i[3], left[3];
  double t[3], delta[3];
  std::int64_t move[3];
  for (int a = 0; a < 3; ++a) {
    const double off = double(entry[a]) - g->origin[a];
    const double pos = off * g->inverse_size[a];
    i[a] = std::clamp(static_cast<int>(std::max(-1.0, std::min(pos, double(n[a])))), 0, n[a] - 1);
    const double c = d[a], size = g->cell_size[a];
    if (c > 1e-18) {
      t[a] = ((i[a] + 1) * size - off) / c, delta[a] = size / c, move[a] = stride[a], left[a] = n[a] - 1 - i[a];
    } else if (c < -1e-18) {
      t[a] = (i[a] * size - off) / c, delta[a] = -size / c, move[a] = -stride[a], left[a] = i[a];
    } else {
      t[a] = LX_RT_FAR, delta[a] = 0, move[a] = 0, left[a] = 0;
    }
  }
  std::int64_t index = i[0] + std::int64_t(n[0]) * (i[2] + std::int64_t(n[2]) * i[1]);
  // The step loop keeps each axis in locals of its own.
  double tx = t[0], ty = t[1], tz = t[2];
  const double dx = delta[0], dy = delta[1], dz = delta[2];
  int lx = left[0], ly = left[1], lz = left[2];
  const std::int64_t mx = move[0], my = move[1], mz = move[2];
  // The best distance so far, kept out of the hit record between cells.
  double nearest = copy.distance;
  for (;;) {
    if (Small ? starts[index] != starts[index + 1] : (bits[index >> 6] >> (index & 63) & 1) != 0) {
      check_voxel<Small>(ray, &copy, static_cast<std::int32_t>(index), g, shadow);
      if (shadow && ray->contribution < 0.002f) break;
      nearest = copy.distance;
    }
    // No later cell can hold a nearer hit once the best one lies before
    // this cell's exit.
    if (tx < ty && tx < tz) {
      if (nearest <= t0 + tx || --lx < 0) break;
      tx += dx, index += mx;
    } else if (tz < ty) {
      if (nearest <= t0 + tz || --lz < 0) break;
      tz += dz, index += mz;
    } else {
      if (nearest <= t0 + ty || --ly < 0) break;
      ty += dy, index += my;
    }
  }
  if (copy.triangle == hit->triangle && copy.record == hit->record) return 0;
  *hit = copy;
  return 1;
}

int walk(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_Voxel_Cells* g, bool shadow) {
  return g->small ? walk_cells<true>(ray, hit, g, shadow) : walk_cells<false>(ray, hit, g, shadow);
}

int check_cell(LX_Ray* ray, LX_RT_Hit_Record* hit, std::int32_t index, LX_Voxel_Cells* g, bool shadow) {
  if (!g->cells.load(std::memory_order_acquire)) return 0;
  return g->small ? check_voxel<true>(ray, hit, index, g, shadow) : check_voxel<false>(ray, hit, index, g, shadow);
}

}  // namespace

bool LX_RT_Casts_Shadow(const LX_RT_PrimNode_Info* r) {
  if (!r->instance || r->instance->state == -1) return true;
  const LX_Instance_Struct* in = LX_Instance_Of(r->instance);
  return !in->attributes || (in->attributes->flags & 1);
}

void LX_RT_Bbox_Union(float* result, const float* a, const float* b) {
  float out[8];
  for (int k = 0; k < 3; ++k) {
    out[k] = std::min(a[k], b[k]);
    out[4 + k] = std::max(a[4 + k], b[4 + k]);
  }
  out[3] = a[3];
  out[7] = a[7];
  std::memcpy(result, out, sizeof out);
}

float LX_RT_Bbox_Area(const float* box) {
  const float dx = box[4] - box[0], dy = box[5] - box[1], dz = box[6] - box[2];
  return (dx + dy) * dz + dx * dy;
}

void LX_RT_Grid_Number_Records(LX_Voxel_Grid* g) {
  std::int32_t n = 0;
  for (LX_RT_PrimNode_Info* r = g->primitives; r; r = r->next) ++n;
  std::free(g->records);
  g->records = static_cast<LX_RT_PrimNode_Info**>(std::malloc(sizeof(LX_RT_PrimNode_Info*) * (n + 1)));
  g->record_count = g->records ? n : 0;
  std::int32_t k = 0;
  for (LX_RT_PrimNode_Info* r = g->primitives; r && g->records; r = r->next) g->records[k++] = r;
}

LX_Voxel_Grid* LX_RT_Init_VoxelGrid(LX_RT_PrimNode_Info* list) {
  if (!list) return nullptr;
  void* raw = RT_malloc("LX_RT_Init_VoxelGrid()", 1, 0, sizeof(LX_Voxel_Grid));
  auto* g = new (raw) LX_Voxel_Grid{};
  g->main = g;
  g->mutex = new std::mutex;
  g->primitives = list;
  if (!list->next) {
    std::memcpy(g->box, list->box, sizeof g->box);
    g->to_eye = list->to_eye;
    g->from_eye = list->from_eye;
    g->to_eye_class = list->to_eye_class;
    g->from_eye_class = list->from_eye_class;
  } else {
    identity(&g->to_eye);
    identity(&g->from_eye);
    extents_of(list, g->box);
    for (LX_RT_PrimNode_Info* r = list->next; r; r = r->next) {
      float e[8];
      extents_of(r, e);
      LX_RT_Bbox_Union(g->box, g->box, e);
    }
  }
  LX_RT_Grid_Number_Records(g);
  return g;
}

void LX_RT_Add_Prims_To_VoxelGrid(LX_Voxel_Grid* g, LX_RT_PrimNode_Info* list) {
  if (!list) return;
  if (g->primitives && !g->primitives->next) to_eye_grid(g);
  LX_RT_PrimNode_Info* last = list;
  for (LX_RT_PrimNode_Info* r = list; r; r = r->next) {
    float e[8];
    extents_of(r, e);
    LX_RT_Bbox_Union(g->box, g->box, e);
    last = r;
  }
  last->next = g->primitives;
  g->primitives = list;
  LX_RT_Grid_Number_Records(g);
}


int LX_RT_Primitive_Voxel_Walk(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_Voxel_Grid* grid) {
  return walk(ray, hit, grid, false);
}
int LX_RT_Primitive_Voxel_Walk2(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_Voxel_Grid* grid) {
  return walk(ray, hit, grid, true);
}
int LX_RT_Primitive_Check_Voxel(LX_Ray* ray, LX_RT_Hit_Record* hit, std::int32_t cell, LX_Voxel_Grid* grid) {
  return check_cell(ray, hit, cell, grid, false);
}
int LX_RT_Primitive_Check_Voxel2(LX_Ray* ray, LX_RT_Hit_Record* hit, std::int32_t cell, LX_Voxel_Grid* grid) {
  return check_cell(ray, hit, cell, grid, true);
}

void LX_Delete_RayTrace_PrimNode_Info(LX_RT_PrimNode_Info* record) {
  if (!record) return;
  for (float*& p : record->projected) std::free(p), p = nullptr;
}

namespace {

// Frees a grid's blocks, and the sub-grids under it that are not pooled.
void free_cells(LX_Voxel_Cells* g) {
  void* cells = g->cells.load();
  if (!cells) return;
  for (std::int32_t k = 0; k < g->crowded; ++k)
    if (LX_Voxel_Cells* sub = g->subgrids[k].load(); sub && sub != building() && sub != waited() && !sub->pooled) {
      free_cells(sub);
      sub->~LX_Voxel_Cells();
      RT_free(sub, 0);
    }
  // A small grid's cells are its starts.
  // A small grid's arrays are one block, from its slots or else its starts.
  if (g->small) {
    RT_free(g->crowded ? static_cast<void*>(g->subgrids) : cells, 0);
    return;
  }
  // (cell_block and crowded_cells share their place.)
  for (void* block : {static_cast<void*>(g->cell_block), static_cast<void*>(g->subgrids),
                      static_cast<void*>(g->entry_block), static_cast<void*>(g->number_block),
                      static_cast<void*>(g->byte_block), static_cast<void*>(cells)})
    if (block) RT_free(block, 0);
}

}  // namespace

void LX_Delete_RayTrace_VoxelGrid_Info(LX_Voxel_Grid* g, int free_primitives) {
  if (!g) return;
  if (free_primitives) {
    for (LX_RT_PrimNode_Info* r = g->primitives; r;) {
      LX_RT_PrimNode_Info* next = r->next;
      LX_Delete_RayTrace_PrimNode_Info(r);
      r = next;
    }
    g->primitives = nullptr;
  }
  // The blocks of a main grid are its own; its sub-grids' go with the pool.
  free_cells(g);
  if (g->packed_block) RT_free(g->packed_block, 0);
  std::free(g->records);
  LX_RT_Pool_Free(g->pool);
  delete g->mutex;
  g->~LX_Voxel_Grid();
  RT_free(g, 0);
}
