// Mesh records: allocation, freeing, unsharing of index arrays and the
// per-polygon flags.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/work_crew.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"

// Builds, frees and reworks mesh records, and computes the per-polygon flags. The allocator sets
// up Lv_IP_Build_State as well as the record, so one construction is tracked at a time and the
// next allocation overwrites it; deleting any mesh closes that construction too, whichever mesh it
// belonged to. An attribute may borrow the vertices' index array instead of holding one, and
// LX_IP_Unshare_Arrays gives it a copy of its own. The flag pass reads vertex positions through
// the index entries, so it must run after both are filled with valid numbers.
LX_IP_Build_State Lv_IP_Build_State{};

// --- allocation -----------------------------------------------------------------

LX_IndexedPolygons_Struct* LX_New_IndexedPolygons_Record(const char* caller) {
  return static_cast<LX_IndexedPolygons_Struct*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_IndexedPolygons_Struct)));
}

// Returns null for refused counts, after a report, or when no primitive node can be had; a
// shortage of memory for the arrays throws std::bad_alloc instead. Callers have to allow for both.
// On success the arrays have their sizes but still await their contents, and the build state is
// open.
LX_IndexedPolygons_Struct* alloc_indexedpolygons(std::int32_t polygons, std::int32_t indices,
                                                 std::int32_t vertices, std::int32_t normals,
                                                 std::int32_t colors, std::int32_t textures,
                                                 std::int32_t utangents, std::int32_t vtangents,
                                                 std::int32_t opacities, std::int32_t index_offset,
                                                 std::int32_t shared_flags, std::int16_t with_surfaces,
                                                 std::int16_t as_primitive) {
  static const char* const caller = "alloc_indexedpolygons()";
  if (polygons <= 0 || vertices <= 0 || indices <= 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NZ_PVI", caller, polygons, vertices, indices);
    return nullptr;
  }
  const std::int32_t counts[LX_IP_SLOTS] = {vertices, normals, colors, textures, utangents, vtangents, opacities};
  // Starts at 1 because slot 0, the vertices, was checked above and must be positive. The other
  // attributes may be zero, which means absent.
  for (int s = 1; s < LX_IP_SLOTS; ++s) {
    if (counts[s] < 0) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_NEG_COUNT", caller, LX_IP_Slot_Name(s), counts[s]);
      return nullptr;
    }
  }
  Lv_IP_Build_State.index_offset = index_offset;

  LX_IndexedPolygons_Struct* mesh = LX_New_IndexedPolygons_Record(caller);
  // A shortage part way, returned or unwinding (LX_IP_Alloc_Values), leaves
  // nothing behind.
  LX_Owned_Mesh unfinished(mesh);
  mesh->polygons = polygons;
  mesh->indices = indices;
  bool ok = true;
  std::int64_t capacity = 0;
  for (int s = 0; s < LX_IP_SLOTS && ok; ++s) {
    LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    if (counts[s] == 0) continue;
    a->count = counts[s];
    a->values = LX_IP_Alloc_Values(caller, counts[s]);
    ok = a->values != nullptr;
  }
  for (int s = 0; s < LX_IP_SLOTS && ok; ++s) {
    LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    if (a->count == 0) continue;
    // A shared attribute gets no index array: its null `indices` with `shared` set means that the
    // vertices' entries apply. The vertices themselves are exempt, since they own the array the
    // others lean on.
    if (s != LX_IP_VERTICES && (shared_flags & LX_IP_Share_Bit(s))) {
      a->shared = 1;
      continue;
    }
    a->indices = LX_IP_Alloc_Ints(caller, indices);
    ok = a->indices != nullptr;
    // Sums the entries of the arrays really made. With 12 indices, vertices and normals of their
    // own and shared colors, the capacity is 24.
    capacity += indices;
  }
  if (ok) {
    mesh->vertices_per_polygon = static_cast<std::int16_t*>(
        LX_Alloc_Mem(caller, 1, 1, static_cast<std::int64_t>(polygons) * sizeof(std::int16_t)));
    ok = mesh->vertices_per_polygon != nullptr;
  }
  if (ok && with_surfaces) {
    mesh->surfaces = static_cast<Surface_Type**>(
        LX_Alloc_Mem(caller, 1, 1, static_cast<std::int64_t>(polygons) * sizeof(Surface_Type*)));
    ok = mesh->surfaces != nullptr;
  }
  // As the arrays' own allocations do (LX_IP_Alloc_Values): the shortage
  // unwinds to the work in hand, which says it.
  if (!ok) throw std::bad_alloc();
  if (as_primitive) {
    LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_INDEXEDPOLYGONS);
    // `unfinished` still owns the mesh at this point, so leaving early does not leak it.
    if (!prim) return nullptr;
    prim->data = mesh;
    Lv_IP_Build_State.prim = prim;
  }
  // Written after the last step that can fail, so positions and totals of an earlier construction
  // are cleared only for a mesh that is handed out. The mesh is recorded only when it hangs on a
  // primitive.
  LX_IP_Build_State& st = Lv_IP_Build_State;
  st.index_offset = index_offset;
  st.lists_taken = st.position = st.values_taken = st.values_in_all = 0;
  st.entries_in_all = 0;
  st.index_capacity = capacity;
  st.last_list_code = st.last_value_code = LX_IP_CODE_VERTEX;
  st.constructing = 1;
  st.mesh = as_primitive ? mesh : nullptr;
  if (!as_primitive) st.prim = nullptr;
  st.vertex_lists_done = 0;
  // Release ends the guard's ownership; from here the caller, or the primitive node whose data
  // points at the mesh, answers for it.
  return unfinished.Release();
}

// Drops one reference per polygon, not per distinct surface, so whoever fills the list must take
// one for each entry. It relies on `polygons` still holding the count the list was made with.
void LX_Free_IP_Surface_List(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh->surfaces) return;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) LX_Surface_Unref(mesh->surfaces[p]);
  Lx_Free_Memory(mesh->surfaces);
  mesh->surfaces = nullptr;
}

// Empties the record but does not free it, which suits records embedded elsewhere or reused. The
// build state is closed even for a null mesh. Zeroing comes last because the surface list needs
// the polygon count to release its references.
void delete_indexedpolygons(LX_IndexedPolygons_Struct* mesh) {
  Lv_IP_Build_State.constructing = 0;
  Lv_IP_Build_State.mesh = nullptr;
  Lv_IP_Build_State.prim = nullptr;
  if (!mesh) return;
  for (int s = 0; s < LX_IP_SLOTS; ++s) {
    LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    Lx_Free_Memory(a->values);
    Lx_Free_Memory(a->indices);
  }
  Lx_Free_Memory(mesh->selection);
  Lx_Free_Memory(mesh->flags);
  Lx_Free_Memory(mesh->vertices_per_polygon);
  LX_Free_IP_Surface_List(mesh);
  std::memset(static_cast<void*>(mesh), 0, sizeof(*mesh));
}

void LX_Free_IndexedPolygons_Record(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh) return;
  delete_indexedpolygons(mesh);
  Lx_Free_Memory(mesh);
}

// --- index arrays ---------------------------------------------------------------------

int LX_IP_Unshare_Arrays(LX_IndexedPolygons_Struct* mesh, std::int16_t normals, std::int16_t colors,
                         std::int16_t textures, std::int16_t utangents, std::int16_t vtangents,
                         std::int16_t opacities) {
  const std::int16_t wanted[LX_IP_SLOTS] = {0, normals, colors, textures, utangents, vtangents, opacities};
  for (int s = 1; s < LX_IP_SLOTS; ++s) {
    LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    // Absent index arrays are the mark of sharing, so attributes that already own one are passed
    // over. Array and flag change together: if a later copy fails and 0 is returned, the slots
    // already done stay unshared and consistent.
    if (!wanted[s] || !a->shared || a->indices) continue;
    std::int32_t* copy = LX_IP_Copy_Ints("LX_IP_Unshare_Arrays()", mesh->vertices.indices, mesh->indices);
    if (!copy) return 0;
    a->indices = copy;
    a->shared = 0;
  }
  return 1;
}

// --- per-polygon flags ------------------------------------------------------------------

namespace {

// Concave when the outer contour turns both ways in the plane that drops
// the largest component of its normal.
bool outer_contour_concave(const LX_IndexedPolygons_Struct* mesh, const std::int32_t* e, std::int32_t n) {
  // Entries are 1-based vertex numbers and are followed without a range check, so they must have
  // been validated. Dropping the largest normal component keeps the projection from collapsing to
  // a line.
  float normal[3];
  make_indexed_normal(mesh->vertices.values, e, static_cast<std::int16_t>(n), normal, mesh->vertices.count);
  const float ax = std::fabs(normal[0]), ay = std::fabs(normal[1]), az = std::fabs(normal[2]);
  int u = 0, v = 1;  // drop z
  if (ax >= ay && ax >= az) u = 1, v = 2;
  else if (ay >= az) u = 0, v = 2;
  std::int32_t outer = 0;
  while (outer < n && e[outer] != LX_IP_HOLE) ++outer;
  if (outer < 3) return false;
  const LdVector* values = mesh->vertices.values;
  auto at = [&](std::int32_t k) -> const LdVector& { return values[e[k] - 1]; };
  bool positive = false, negative = false;
  // The corners two and one before k, walked along instead of taken modulo.
  std::int32_t before2 = outer - 2, before1 = outer - 1;
  // Starting with the last two corners makes the contour close on itself. For (0,0), (4,0), (1,1),
  // (0,4) the turns are 4, 16, 4 and -8, so both signs occur and it is concave. Straight corners
  // give 0 and count for neither side, and the winding direction does not matter.
  for (std::int32_t k = 0; k < outer; before2 = before1, before1 = k, ++k) {
    const LdVector& p = at(before2);
    const LdVector& q = at(before1);
    const LdVector& r = at(k);
    const double turn = (static_cast<double>(q[u]) - p[u]) * (static_cast<double>(r[v]) - q[v]) -
                        (static_cast<double>(q[v]) - p[v]) * (static_cast<double>(r[u]) - q[u]);
    if (turn > 0) positive = true;
    else if (turn < 0) negative = true;
    if (positive && negative) return true;
  }
  return false;
}

}  // namespace

namespace {

// Flags of polygons [from, to), whose entries begin at `first`.
void set_poly_flags(LX_IndexedPolygons_Struct* mesh, std::int32_t from, std::int32_t to, std::int64_t first) {
  const std::int32_t* entries = mesh->vertices.indices;
  for (std::int32_t p = from; p < to; ++p) {
    const std::int32_t n = mesh->vertices_per_polygon[p];
    const std::int32_t* e = entries + first;
    // Advanced before small polygons are skipped, or the entries of every later polygon would be
    // read from the wrong place. Three corners cannot turn both ways.
    first += n;
    if (n <= 3) continue;
    unsigned char f = 0;
    for (std::int32_t k = 0; k < n; ++k)
      if (e[k] == LX_IP_HOLE) {
        f |= LX_IP_FLAG_HOLES;
        break;
      }
    if (outer_contour_concave(mesh, e, n)) f |= LX_IP_FLAG_CONCAVE;
    mesh->flags[p] = f;
  }
}

}  // namespace

void update_indexedpolygon_poly_flags(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh || mesh->polygons <= 0) return;
  Lx_Free_Memory(mesh->flags);
  mesh->flags = static_cast<unsigned char*>(
      LX_Alloc_Mem("update_indexedpolygon_poly_flags()", 1, 1, mesh->polygons));
  if (!mesh->flags) return;
  // A large mesh's polygons are taken in blocks on every worker: each
  // polygon's flags are its own.
  constexpr std::int32_t kBlock = 1 << 14;
  // Fewer than 32768 polygons, two blocks' worth, are done on the calling thread.
  const int crew = mesh->polygons >= 2 * kBlock ? LX_Work_Crew_Size() : 1;
  if (crew <= 1) {
    set_poly_flags(mesh, 0, mesh->polygons, 0);
    return;
  }
  const std::size_t window = LX_Work_Window(crew);
  std::vector<std::int64_t> firsts(window);
  std::int32_t next = 0;
  std::int64_t first = 0;
  LX_Run_Ordered(
      window,
      [&](std::uint64_t, std::size_t slot) {
        if (next >= mesh->polygons) return false;
        // Polygon sizes vary, so a block's first entry is known only by summing the sizes before
        // it. This step does that while handing out blocks in order and leaves the start in the
        // job's slot.
        firsts[slot] = first;
        const std::int32_t end = mesh->polygons - next > kBlock ? next + kBlock : mesh->polygons;
        for (; next < end; ++next) first += mesh->vertices_per_polygon[next];
        return true;
      },
      [&](std::uint64_t job, std::size_t slot) {
        // The polygon range follows from the job number alone: of 40000 polygons, job 2 takes
        // 32768 up to 40000. Comparing the remainder with kBlock avoids an overflow near the top
        // of the range.
        const auto from = static_cast<std::int32_t>(job * kBlock);
        const std::int32_t to = mesh->polygons - from > kBlock ? from + kBlock : mesh->polygons;
        set_poly_flags(mesh, from, to, firsts[slot]);
      },
      [](std::uint64_t, std::size_t) {});
}
