// Welding: equal or nearly equal values of one attribute become one value.
// Each value joins the earliest group whose leader lies within the
// tolerance in every component (or has the same bytes); leaders are found
// through a spatial hash, so a weld is linear in the number of values. A
// value with the same bytes as one met before joins that one's group at
// once, through a hash of the bytes: no leader made since can be earlier.
// The new arrays are built aside and installed only when the weld
// completes, so an interrupt leaves the mesh as it was.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/geometry/value_grid.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/notifications.h"

namespace {

const char* const kCaller = "LX_IndexedPolygons_Combine_Coordinates()";

bool within(const LdVector& leader, const LdVector& v, float t) {
  if (std::memcmp(&leader, &v, sizeof(LdVector)) == 0) return true;
  return std::fabs(leader.x - v.x) <= t && std::fabs(leader.y - v.y) <= t && std::fabs(leader.z - v.z) <= t;
}

std::uint32_t hash_of_bytes(const LdVector& v) {
  std::uint32_t b[3];
  std::memcpy(b, &v, sizeof b);
  std::uint32_t h = b[0] * 0x9E3779B1u ^ (b[1] * 0x85EBCA77u + 0x165667B1u) ^ (b[2] * 0xC2B2AE3Du + 0x27D4EB2Fu);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

int slot_number(const LX_IndexedPolygons_Struct* mesh, const LX_IP_Attribute* slot) {
  for (int s = 0; s < LX_IP_SLOTS; ++s)
    if (LX_IP_Slot_Of(mesh, s) == slot) return s;
  return -1;
}

// New arrays of a weld, freed unless installed.
struct Pending {
  LdVector* values = nullptr;
  std::int32_t* indices = nullptr;
  std::int32_t* unshared[LX_IP_SLOTS] = {};
  ~Pending() {
    Lx_Free_Memory(values);
    Lx_Free_Memory(indices);
    for (std::int32_t* a : unshared) Lx_Free_Memory(a);
  }
};

}  // namespace

int LX_IP_Weld_Attribute(const LdVector* values, std::int32_t n, const std::int32_t* read, bool keep_other,
                         std::int32_t polygons, const std::int16_t* per_polygon, std::int32_t corners,
                         float tolerance, const char* name, LdVector** new_values, std::int32_t* groups_out,
                         std::int32_t** new_indices) {
  *new_values = nullptr;
  *new_indices = nullptr;
  *groups_out = 0;
  if (LX_IP_Progress_Allowed(true)) Lx_Report_Error(LX_INFO, "INFO_IP_COMBINE_PASS0", kCaller, n, name);
  if (n > 100 && LX_Check_For_User_Interrupt_With_Stats(0, n)) return -1;

  Pending pending;
  std::int32_t groups = 0;
  std::vector<std::int32_t> group;
  {
    group.resize(static_cast<std::size_t>(n));
    std::vector<std::int32_t> leaders;
    LX_Value_Grid grid(values, tolerance, static_cast<std::size_t>(n));
    // The first value of each distinct bytes, by open addressing.
    std::size_t table_size = 1024;
    while (table_size < 2 * static_cast<std::size_t>(n)) table_size <<= 1;
    std::vector<std::int32_t> first_of_bytes(table_size, -1);
    const std::size_t mask = table_size - 1;
    const bool progress = n > 30 && LX_IP_Progress_Allowed();
    for (std::int32_t i = 0; i < n; ++i) {
      if (progress && i % 2000 == 0) Lx_Report_Error(LX_INFO, "INFO_IP_COMBINE_PASS1", kCaller, name, i, n);
      if (n > 100 && i > 0 && i % 400 == 0 && LX_Check_For_User_Interrupt_With_Stats(i, n)) return -1;
      std::size_t at = hash_of_bytes(values[i]) & mask;
      std::int32_t same = -1;
      for (; first_of_bytes[at] >= 0; at = (at + 1) & mask) {
        if (std::memcmp(&values[first_of_bytes[at]], &values[i], sizeof(LdVector)) == 0) {
          same = first_of_bytes[at];
          break;
        }
      }
      if (same >= 0) {
        group[i] = group[same];
        continue;
      }
      first_of_bytes[at] = i;
      std::int32_t best = -1;
      grid.candidates(values[i], [&](std::int32_t id) {
        if ((best < 0 || group[id] < best) && within(values[id], values[i], tolerance)) best = group[id];
        return true;
      });
      if (best >= 0) {
        group[i] = best;
      } else {
        group[i] = static_cast<std::int32_t>(leaders.size());
        leaders.push_back(i);
        grid.insert(i);
      }
    }
    groups = static_cast<std::int32_t>(leaders.size());
    pending.values = LX_IP_Alloc_Values(kCaller, groups);
    if (!pending.values) return -1;
    for (std::int32_t g = 0; g < groups; ++g) pending.values[g] = values[leaders[g]];
  }

  // The rewritten index array: a copy of the one read, else a new one (0
  // wherever the read array names no value).
  pending.indices = keep_other ? LX_IP_Copy_Ints(kCaller, read, corners) : LX_IP_Alloc_Ints(kCaller, corners, true);
  if (!pending.indices) return -1;
  const bool progress = polygons > 30 && LX_IP_Progress_Allowed();
  std::int64_t first = 0;
  std::int32_t* out = pending.indices;
  for (std::int32_t p = 0; p < polygons; ++p) {
    if (progress && p % 400 == 0) Lx_Report_Error(LX_INFO, "INFO_IP_COMBINE_PASS2", kCaller, name, p, polygons);
    if (polygons > 100 && p > 0 && p % 400 == 0 && LX_Check_For_User_Interrupt_With_Stats(p, polygons)) return -1;
    const std::int64_t end = first + per_polygon[p];
    for (std::int64_t i = first; i < end; ++i) {
      const std::int32_t v = read[i];
      if (v >= 1 && v <= n) out[i] = group[static_cast<std::size_t>(v) - 1] + 1;
    }
    first = end;
  }
  *new_values = pending.values;
  *new_indices = pending.indices;
  *groups_out = groups;
  pending.values = nullptr;
  pending.indices = nullptr;
  return 0;
}

int LX_IndexedPolygons_Combine_Coordinates(LdToken /*attribute*/, LX_IndexedPolygons_Struct** mesh_ptr,
                                           LX_IP_Attribute* slot, float tolerance, LX_Flat_Polygons flat) {
  LX_IndexedPolygons_Struct* mesh = mesh_ptr ? *mesh_ptr : nullptr;
  if (!mesh || !slot) return -1;
  const int s = slot_number(mesh, slot);
  if (s < 0) return -1;
  const std::int32_t n = slot->count;
  if (n < 2) return 0;
  const bool vertex = s == LX_IP_VERTICES;
  const bool own = vertex || (!slot->shared && slot->indices);

  Pending pending;
  std::int32_t groups = 0;
  if (LX_IP_Weld_Attribute(slot->values, n, LX_IP_Effective_Indices(mesh, s), own, mesh->polygons,
                           mesh->vertices_per_polygon, mesh->indices, tolerance, LX_IP_Slot_Name(s), &pending.values,
                           &groups, &pending.indices) != 0)
    return -1;
  if (vertex) {
    // Attributes that shared the old vertex numbers keep them in arrays of their own.
    for (int a = 1; a < LX_IP_SLOTS; ++a) {
      const LX_IP_Attribute* attr = LX_IP_Slot_Of(mesh, a);
      if (attr->count == 0 || !attr->shared) continue;
      pending.unshared[a] = LX_IP_Copy_Ints(kCaller, mesh->vertices.indices, mesh->indices);
      if (!pending.unshared[a]) return -1;
    }
  }

  // Install.
  LX_IP_Replace_Values(slot, pending.values, groups);
  pending.values = nullptr;
  LX_IP_Replace_Indices(slot, pending.indices);
  pending.indices = nullptr;
  for (int a = 1; a < LX_IP_SLOTS; ++a) {
    if (!pending.unshared[a]) continue;
    LX_IP_Replace_Indices(LX_IP_Slot_Of(mesh, a), pending.unshared[a]);
    pending.unshared[a] = nullptr;
  }

  // Polygon flags (holes, concave outlines) depend on the vertices alone:
  // they are made again only when a vertex weld moved or removed some.
  bool reshaped = vertex && groups != n;
  if (vertex && flat == LX_Flat_Polygons::remove) {
    // Polygons that welding flattened to a line or a point go.
    std::vector<unsigned char> flags(static_cast<std::size_t>(mesh->polygons), 0);
    bool any = false;
    std::int64_t first = 0;
    for (std::int32_t p = 0; p < mesh->polygons; ++p) {
      const std::int16_t count = mesh->vertices_per_polygon[p];
      float normal[3];
      if (count >= 3 &&
          !make_indexed_normal(mesh->vertices.values, mesh->vertices.indices + first, count, normal,
                               mesh->vertices.count))
        flags[p] = 1, any = true;
      first += count;
    }
    if (any) {
      LX_Delete_Selected_IndexedPolygons(mesh_ptr, flags.data());
      mesh = *mesh_ptr;
      if (!mesh) return -999;
      reshaped = true;
    }
  }
  if (reshaped || !mesh->flags) update_indexedpolygon_poly_flags(mesh);
  return n - groups;
}

int LX_Combine_Coordinates_FrontEnd(LX_IndexedPolygons_Struct** mesh, LdToken attribute, float tolerance,
                                    LX_Flat_Polygons flat) {
  if (!mesh || !*mesh) return -2;
  int first = -1, last = -1;
  if (attribute == Lt_ALL) {
    first = 0;
    last = LX_IP_SLOTS - 1;
  } else {
    for (int s = 0; s < LX_IP_SLOTS; ++s)
      if (LX_IP_Slot_Token(s) == attribute) first = last = s;
  }
  if (first < 0) return -2;
  int removed = 0;
  for (int s = first; s <= last; ++s) {
    const int r =
        LX_IndexedPolygons_Combine_Coordinates(LX_IP_Slot_Token(s), mesh, LX_IP_Slot_Of(*mesh, s), tolerance, flat);
    if (r == -999) return -999;
    if (r < 0) return -2;
    removed += r;
  }
  return removed;
}
