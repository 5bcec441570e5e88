// Helpers shared by the mesh operations (see mesh_util.h).
#include "toolkit/geometry/mesh_util.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/scene_access.h"

namespace {

// A mesh operation out of memory leaves the work in hand: the shortage
// unwinds to the entry that says so (an import's frame, the program's main)
// rather than fail the operation without a word.
void* mesh_block(void* block) {
  // Throwing here means the two allocators return null for a count of 0 or less and for no other
  // reason.
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace

std::int32_t* LX_IP_Alloc_Ints(const char* caller, std::int64_t n, bool clear) {
  if (n <= 0) return nullptr;
  // The byte count is worked out in 64 bits, so a large n is not cut short before the allocator
  // sees it.
  return static_cast<std::int32_t*>(
      mesh_block(LX_Alloc_Mem(caller, clear ? 1 : 0, 1, n * static_cast<std::int64_t>(sizeof(std::int32_t)))));
}

LdVector* LX_IP_Alloc_Values(const char* caller, std::int64_t n) {
  if (n <= 0) return nullptr;
  return static_cast<LdVector*>(
      mesh_block(LX_Alloc_Mem(caller, 0, 1, n * static_cast<std::int64_t>(sizeof(LdVector)))));
}

std::int32_t* LX_IP_Copy_Ints(const char* caller, const std::int32_t* from, std::int64_t n) {
  std::int32_t* to = LX_IP_Alloc_Ints(caller, n);
  // A null here means n was 0 or less, as a shortage has already thrown; from is not read in that
  // case, so it may be null too.
  if (to) std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(std::int32_t));
  return to;
}

LdVector* LX_IP_Copy_Values(const char* caller, const LdVector* from, std::int64_t n) {
  LdVector* to = LX_IP_Alloc_Values(caller, n);
  if (to) std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(LdVector));
  return to;
}

std::vector<std::int64_t> LX_IP_Polygon_Starts(const LX_IndexedPolygons_Struct* mesh) {
  // Polygon p owns the entries starts[p] up to, but not including, starts[p + 1]. Polygons of 4, 3
  // and 5 entries give 0, 4, 7, 12; the extra last element lets the same rule hold for the last
  // polygon.
  std::vector<std::int64_t> starts(static_cast<std::size_t>(mesh->polygons) + 1);
  std::int64_t at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    starts[p] = at;
    at += mesh->vertices_per_polygon[p];
  }
  starts[mesh->polygons] = at;
  return starts;
}

bool LX_IP_Progress_Allowed(bool always) {
  if (LX_Scene_Quiet()) return false;
  if (always) return true;
  return LX_Environment_Value("LM_RUNING_IN_MAX") == nullptr;
}

void LX_IP_Replace_Values(LX_IP_Attribute* slot, LdVector* values, std::int32_t count) {
  // The slot takes over the new array. Handing back the array it already holds changes the count
  // alone, where freeing it would leave the slot with a dead pointer.
  if (slot->values != values) Lx_Free_Memory(slot->values);
  slot->values = values;
  slot->count = count;
}

void LX_IP_Replace_Indices(LX_IP_Attribute* slot, std::int32_t* indices) {
  if (slot->indices != indices) Lx_Free_Memory(slot->indices);
  slot->indices = indices;
  slot->shared = 0;
}
