// Construction of a mesh primitive step by step, as the script parser reads
// it: one call per value, one per index list, and a closing check. Every
// report here is fatal and ends the script run; nothing is written past an
// array after a report.
#include <cstdint>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"

namespace {

// Fills the arrays of a mesh under construction, whose sizes are fixed beforehand, and keeps its
// progress in the global build state. Values go into one attribute at a time, index lists into one
// index array at a time, and a change of code starts the next one. Per-array counters restart at
// that change, while running totals go on to the closing check. That check compares the totals
// with what the mesh declares and then ends construction, after which further values or lists are
// refused.
const char* const kPointCaller = "add_indexedpolygons_point()";
const char* const kListCaller = "add_indexedpolygons_indice()";
const char* const kCheckCaller = "check_indexedpolygons()";

// Both key tables are indexed by slot number, so their order must match that of the slots.
const char* const kValueKeys[LX_IP_SLOTS] = {"FATAL_INDX_MINDX1", "FATAL_INDX_MINDX2", "FATAL_INDX_MINDX3",
                                             "FATAL_INDX_MINDX4", "FATAL_INDX_MINDX5", "FATAL_INDX_MINDX6",
                                             "FATAL_INDX_MINDX7"};
const char* const kBoundKeys[LX_IP_SLOTS] = {"FATAL_INDX_VBND",  "FATAL_INDX_NBND",  "FATAL_INDX_CBND",
                                             "FATAL_INDX_TBND",  "FATAL_INDX_UTBND", "FATAL_INDX_VTBND",
                                             "FATAL_INDX_OBND"};

// Reverses each run between markers (as found in `markers`) in place.
void reverse_runs(std::int32_t* entries, const std::int32_t* markers, std::int32_t n) {
  LX_Reverse_Polygon_Corners(entries, markers, n);
}

}  // namespace

void add_indexedpolygons_point(std::int16_t code, float x, float y, float z, std::int16_t update_box) {
  LX_IP_Build_State& st = Lv_IP_Build_State;
  LX_IndexedPolygons_Struct* mesh = st.mesh;
  if (!st.constructing || !mesh) {
    LX_Default_Reached(kPointCaller);
    return;
  }
  // Values of one attribute must arrive in one unbroken run: coming back to an earlier code would
  // begin again at its element 0.
  if (code != st.last_value_code) {
    st.last_value_code = code;
    st.values_taken = 0;
  }
  const int slot = LX_IP_Code_Slot(code);
  if (slot < 0) {
    LX_Default_Reached(kPointCaller);
    return;
  }
  LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, slot);
  // Tested before the write: with a count of 4, values_taken 0 to 3 are stored and a fifth value
  // is reported.
  if (st.values_taken >= a->count) {
    Lx_Report_Error(LX_FATAL, kValueKeys[slot], kPointCaller, st.values_taken, a->count);
    return;
  }
  a->values[st.values_taken] = {x, y, z};
  if (slot == LX_IP_VERTICES && update_box && st.prim) {
    const float p[3] = {x, y, z};
    update_bb(&st.prim->bbox, p, st.values_taken == 0);
  }
  ++st.values_taken;
  // Not reset on a change of code; check_indexedpolygons() compares it with the sum of all counts.
  ++st.values_in_all;
}

// Takes one polygon's entries for one index array. The counters move on only at the end, after
// every test has passed.
void add_indexedpolygons_indice(std::int16_t n, std::int16_t code, std::int32_t* entries, std::int16_t clockwise,
                                Surface_Type* surface) {
  LX_IP_Build_State& st = Lv_IP_Build_State;
  LX_IndexedPolygons_Struct* mesh = st.mesh;
  if (!st.constructing || !mesh) {
    LX_Default_Reached(kListCaller);
    return;
  }
  // Leaving an index array requires it to be full, with one list per polygon and every entry used.
  // The last array has no successor, so check_indexedpolygons() repeats both tests for it.
  if (code != st.last_list_code) {
    if (st.lists_taken != mesh->polygons) {
      Lx_Report_Error(LX_FATAL, "FATAL_INDX_INCPLY", kListCaller, mesh->polygons, st.lists_taken);
      return;
    }
    if (st.position != mesh->indices) {
      Lx_Report_Error(LX_FATAL, "FATAL_INDX_INCIND", kListCaller, mesh->indices, st.position);
      return;
    }
    // Set only after the tests above, so the flag means that all vertex indices are stored and
    // their markers can be relied on.
    if (st.last_list_code == LX_IP_CODE_VERTEX) st.vertex_lists_done = 1;
    st.lists_taken = 0;
    st.position = 0;
    st.last_list_code = code;
  }
  const int slot = LX_IP_Code_Slot(code);
  if (slot < 0) {
    LX_Default_Reached(kListCaller);
    return;
  }
  LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, slot);
  if (!a->indices) {
    // Absent or sharing the vertex indices: there is no array to fill.
    Lx_Report_Error(LX_FATAL, "FATAL_INDX_NOARRAY", kListCaller, LX_IP_Slot_Name(slot));
    return;
  }
  if (n < 1) {
    Lx_Report_Error(LX_FATAL, "FATAL_INDX_VPP_RANGE", kListCaller, static_cast<int>(n), LX_IP_MAX_POLYGON_ENTRIES);
    return;
  }
  // This limit covers all index arrays together; the one on position below covers the current
  // array alone.
  if (st.entries_in_all + n > st.index_capacity) {
    Lx_Report_Error(LX_FATAL, "FATAL_INDX_2MNYIND", kListCaller, static_cast<long long>(st.entries_in_all + n),
                    static_cast<long long>(st.index_capacity));
    return;
  }
  // Also protects the per-polygon arrays, vertices_per_polygon and surfaces, which are indexed by
  // lists_taken.
  if (st.lists_taken >= mesh->polygons) {
    Lx_Report_Error(LX_FATAL, "FATAL_INDX_2MNYPLY", kListCaller, mesh->polygons);
    return;
  }
  if (static_cast<std::int64_t>(st.position) + n > mesh->indices) {
    Lx_Report_Error(LX_FATAL, "FATAL_INDX_2MNYIND", kListCaller, static_cast<long long>(st.position) + n,
                    static_cast<long long>(mesh->indices));
    return;
  }
  const bool is_vertex = slot == LX_IP_VERTICES;
  if (is_vertex) {
    // The vertex list sets the polygon's entry count and lists for other attributes must match it.
    // This keeps the arrays parallel, so one position means the same corner in each.
    mesh->vertices_per_polygon[st.lists_taken] = n;
  } else if (n != mesh->vertices_per_polygon[st.lists_taken]) {
    Lx_Report_Error(LX_FATAL, "YACC_BAD_INDICES", kListCaller, static_cast<int>(mesh->vertices_per_polygon[st.lists_taken]));
    return;
  }

  // Markers count as neither kind. A non-vertex list made up only of negative entries passes and
  // is stored unchanged, without offset or bounds test.
  bool non_negative = false, negative = false;
  for (std::int16_t i = 0; i < n; ++i) {
    if (entries[i] >= 0) non_negative = true;
    else if (entries[i] != LX_IP_HOLE) negative = true;
  }
  if (is_vertex) {
    // A vertex list like 0 1 2 hole 3 4 5 passes; a marker at either end or right after another is
    // reported by its 1-based place.
    for (std::int16_t i = 0; i < n; ++i) {
      if (entries[i] < 0 && entries[i] != LX_IP_HOLE) {
        Lx_Report_Error(LX_FATAL, "FATAL_INDX_NEG", kListCaller, entries[i]);
        return;
      }
      // A marker may only separate two contours.
      if (entries[i] == LX_IP_HOLE && (i == 0 || i == n - 1 || entries[i - 1] == LX_IP_HOLE)) {
        Lx_Report_Error(LX_FATAL, "FATAL_INDX_HOLE", kListCaller, static_cast<int>(i) + 1);
        return;
      }
    }
  } else if (non_negative && negative) {
    Lx_Report_Error(LX_FATAL, "FATAL_INDX_POSNEG", kListCaller, LX_IP_Slot_Name(slot));
    return;
  }
  if (non_negative) {
    const std::int32_t offset = st.index_offset;
    for (std::int16_t i = 0; i < n; ++i) {
      if (entries[i] == LX_IP_HOLE) continue;
      // After the offset an index must lie in 1..count. With offset 1 and count 8, 0 becomes 1 and
      // 7 becomes 8, while 8 becomes 9 and is reported. The 64-bit sum cannot overflow.
      const std::int64_t value = static_cast<std::int64_t>(entries[i]) + offset;
      if (value <= 0) {
        Lx_Report_Error(LX_FATAL, "FATAL_INDX_VID0", kListCaller, static_cast<long long>(value));
        return;
      }
      if (value > a->count) {
        Lx_Report_Error(LX_FATAL, kBoundKeys[slot], kListCaller, static_cast<long long>(value), a->count);
        return;
      }
      // Written back into the caller's own list, which therefore holds shifted indices afterwards;
      // passing it in again would shift it twice.
      entries[i] = static_cast<std::int32_t>(value);
    }
  }

  std::int32_t* out = a->indices + st.position;
  for (std::int16_t i = 0; i < n; ++i) out[i] = entries[i];
  if (clockwise) {
    // Contours come from the vertex list: this one for vertices, else the
    // stored vertex indices once they are complete, else the list itself.
    const std::int32_t* markers = out;
    // The same position finds the same polygon in the vertex array. Its markers are still in place
    // even if that list was itself stored reversed.
    if (!is_vertex && st.vertex_lists_done) markers = mesh->vertices.indices + st.position;
    reverse_runs(out, markers, n);
  }
  if (is_vertex && mesh->surfaces) {
    Surface_Type*& entry = mesh->surfaces[st.lists_taken];
    // Each polygon entry holds a reference to its surface. Skipping an unchanged surface avoids
    // releasing a reference that is about to be taken again.
    if (entry != surface) {
      LX_Surface_Unref(entry);
      entry = surface;
      LX_Surface_Ref(surface);
    }
  }
  ++st.lists_taken;
  // position restarts with each index array, entries_in_all does not.
  st.position += n;
  st.entries_in_all += n;
}

void check_indexedpolygons() {
  LX_IP_Build_State& st = Lv_IP_Build_State;
  LX_IndexedPolygons_Struct* mesh = st.mesh;
  if (!st.constructing || !mesh) return;
  std::int64_t expected = 0;
  // Every slot counts here, including those that share the vertex indices, since their values are
  // still given one by one.
  for (int s = 0; s < LX_IP_SLOTS; ++s) expected += LX_IP_Slot_Of(mesh, s)->count;
  if (st.values_in_all != expected) {
    Lx_Report_Error(LX_FATAL, "FATAL_INDX_CNTR", kCheckCaller, st.values_in_all, static_cast<long long>(expected));
    return;
  }
  if (st.lists_taken != mesh->polygons) {
    Lx_Report_Error(LX_FATAL, "FATAL_INDX_INCPLY", kCheckCaller, mesh->polygons, st.lists_taken);
    return;
  }
  if (st.position != mesh->indices) {
    Lx_Report_Error(LX_FATAL, "FATAL_INDX_INCIND", kCheckCaller, mesh->indices, st.position);
    return;
  }
  // Finds an index array that was left out entirely: with a capacity of 12 for vertices and
  // normals of two triangles, vertex lists alone stop at 6.
  if (st.entries_in_all != st.index_capacity) {
    Lx_Report_Error(LX_FATAL, "FATAL_INDX_ICNTR", kCheckCaller, static_cast<long long>(st.entries_in_all),
                    static_cast<long long>(st.index_capacity));
    return;
  }
  // Flags that are already set are kept; they are worked out only when still zero.
  if (!mesh->flags) update_indexedpolygon_poly_flags(mesh);
  // Reached only when every test passed. The state lets go of the mesh without freeing it.
  st.constructing = 0;
  st.mesh = nullptr;
  st.prim = nullptr;
}
