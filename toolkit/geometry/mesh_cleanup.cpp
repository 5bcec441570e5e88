// Clean-up rewrites of a mesh: removing polygons that repeat an earlier
// polygon (the back face of a double-sided pair), and rewriting the mesh so
// that every attribute uses the vertex index array, as exporters of
// single-index formats need.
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
#include "toolkit/runtime/notifications.h"

// --- double-sided polygons -----------------------------------------------------------

namespace {

// The byte comparison comes first because it also accepts infinities and NaNs with equal bits,
// whose differences would fail the test below. The tolerance applies per axis, so two points may
// lie further apart than t along a diagonal and still match.
bool same_vertex(const LdVector& a, const LdVector& b, float t) {
  if (std::memcmp(&a, &b, sizeof a) == 0) return true;
  return std::fabs(a.x - b.x) <= t && std::fabs(a.y - b.y) <= t && std::fabs(a.z - b.z) <= t;
}

}  // namespace

// Returns the number of polygons removed, 0 when there was nothing to do or the deletion returned
// 0, and -2 when the user interrupted. The search just marks polygons, so an interrupt leaves the
// mesh as it was.
int LX_Remove_Double_Sided_Polygons(LX_IndexedPolygons_Struct** mesh_ptr, float tolerance) {
  static const char* const caller = "LX_Remove_Double_Sided_Polygons()";
  LX_IndexedPolygons_Struct* mesh = mesh_ptr ? *mesh_ptr : nullptr;
  if (!mesh || mesh->polygons < 2) return 0;
  const std::int32_t polygons = mesh->polygons;
  const LdVector* v = mesh->vertices.values;
  const std::int32_t* e = mesh->vertices.indices;
  const std::int32_t count = mesh->vertices.count;
  std::vector<unsigned char> marked;
  int removed = 0;
  {
    const std::vector<std::int64_t> starts = LX_IP_Polygon_Starts(mesh);
    // Matching polygons have centroids within the tolerance: a spatial hash
    // of the centroids finds the candidates of each polygon.
    std::vector<LdVector> centre(static_cast<std::size_t>(polygons), LdVector{0, 0, 0});
    double largest = 0;
    for (std::int32_t p = 0; p < polygons; ++p) {
      double c[3] = {0, 0, 0};
      int n = 0;
      for (std::int64_t i = starts[p]; i < starts[p + 1]; ++i) {
        if (e[i] < 1 || e[i] > count) continue;
        for (int k = 0; k < 3; ++k) c[k] += v[e[i] - 1][k];
        ++n;
      }
      if (n == 0) continue;
      for (int k = 0; k < 3; ++k) {
        centre[p][k] = static_cast<float>(c[k] / n);
        if (std::isfinite(centre[p][k])) largest = std::max(largest, std::fabs(static_cast<double>(centre[p][k])));
      }
    }
    // Room for the rounding of the sums, which differs with the vertex order.
    const double slack = largest * 1e-6 + 1e-30;
    // With a tolerance of 0.01 and a largest coordinate of 1000 the distance is 0.0100001 + 0.001
    // = 0.0110001. The 1e-30 in the slack keeps it above zero when the tolerance is 0 and the
    // centroids lie at the origin.
    LX_Value_Grid grid(centre.data(), static_cast<float>(tolerance * (1.0 + 1e-5) + slack),
                       2 * static_cast<std::size_t>(polygons));
    for (std::int32_t p = 0; p < polygons; ++p)
      if (mesh->vertices_per_polygon[p] >= 3) grid.insert(p);

    marked.assign(static_cast<std::size_t>(polygons), 0);
    std::vector<unsigned char> taken(512);
    std::int64_t comparisons = 0;
    bool stop = false;
    // The lowest-numbered polygon of a matching pair survives, as candidates at or below a are
    // passed over. Matching does not chain: of three copies of a large polygon shifted by 0, 0.9
    // and 1.8 tolerances, the first removes the second, and the third stays because the marked
    // second is no longer compared.
    for (std::int32_t a = 0; a < polygons && !stop; ++a) {
      const std::int32_t n = mesh->vertices_per_polygon[a];
      if (n < 3 || marked[a]) continue;
      if (taken.size() < static_cast<std::size_t>(n)) taken.resize(static_cast<std::size_t>(n));
      const std::int32_t* ea = e + starts[a];
      grid.candidates(centre[a], [&](std::int32_t b) {
        if (b <= a || marked[b] || mesh->vertices_per_polygon[b] != n) return true;
        // The counter advances per pair compared, not per polygon, so many candidates at one place
        // still lead to progress reports and interrupt checks.
        if (comparisons % 500 == 0) {
          if (LX_IP_Progress_Allowed(true))
            Lx_Report_Error(LX_INFO, "INFO_IP_REMOVE_DBL_SIDED", caller, a, polygons);
          if (comparisons >= 500 && polygons > 100 && LX_Check_For_User_Interrupt_With_Stats(a, polygons)) {
            stop = true;
            return false;
          }
        }
        ++comparisons;
        const std::int32_t* eb = e + starts[b];
        std::fill(taken.begin(), taken.begin() + n, 0);
        // Corners are paired regardless of order, which is how a reversed back face matches: for 1
        // 2 3 against 3 2 1 the corners of a take entries 2, 1 and 0 of b.
        for (std::int32_t i = 0; i < n; ++i) {
          bool found = false;
          for (std::int32_t j = 0; j < n && !found; ++j) {
            // An entry of b serves one corner of a. Without this 1 1 2 would match 1 2 2; here the
            // second 1 finds no free partner and the polygons stay distinct.
            if (taken[j]) continue;
            const bool marker_a = ea[i] == LX_IP_HOLE, marker_b = eb[j] == LX_IP_HOLE;
            // A hole marker pairs with a hole marker alone. An index out of range pairs with
            // nothing, so a polygon holding one is not taken for a repeat.
            if (marker_a || marker_b) {
              found = marker_a && marker_b;
            } else if (ea[i] >= 1 && ea[i] <= count && eb[j] >= 1 && eb[j] <= count) {
              found = same_vertex(v[ea[i] - 1], v[eb[j] - 1], tolerance);
            }
            if (found) taken[j] = 1;
          }
          if (!found) return true;
        }
        marked[b] = 1;
        ++removed;
        return true;
      });
    }
    if (stop) return -2;
  }
  if (removed == 0) return 0;
  if (LX_Delete_Selected_IndexedPolygons(mesh_ptr, marked.data()) == 0) return 0;
  return removed;
}

// --- single index array -------------------------------------------------------------

namespace {

// Values used where a corner has none.
const LdVector kDefaults[LX_IP_SLOTS] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 0, 0},
                                         {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};

}  // namespace

// On a rewrite *mesh_ptr gets a new mesh and the old one is freed, so other pointers to it dangle.
// Returns 0 also when no rewrite was needed, and -1 after an interrupt or a refused allocation,
// with the old mesh still in place.
int LX_IndexedPolygons_CombineToSingleIndiceArray(LX_IndexedPolygons_Struct** mesh_ptr) {
  static const char* const caller = "LX_IndexedPolygons_CombineToSingleIndiceArray()";
  LX_IndexedPolygons_Struct* mesh = mesh_ptr ? *mesh_ptr : nullptr;
  if (!mesh || mesh->vertices.count < 2) return 0;
  int present[LX_IP_SLOTS];
  int attributes = 0;
  bool own = false;
  for (int s = 1; s < LX_IP_SLOTS; ++s) {
    const LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    if (a->count <= 0) continue;
    present[attributes++] = s;
    if (!a->shared && a->indices) own = true;
  }
  if (!own) return 0;

  const std::int32_t polygons = mesh->polygons;
  const std::int32_t* vi = mesh->vertices.indices;
  const std::int32_t* read[LX_IP_SLOTS] = {};
  for (int k = 0; k < attributes; ++k) read[k] = LX_IP_Effective_Indices(mesh, present[k]);

  // Variants: one per distinct combination of attribute values at a vertex.
  std::vector<std::int32_t> head, next, vertex, attr, corner, number;
  {
    // The variants of a vertex form a linked list: head gives the newest, next the one before it,
    // and -1 ends the list. corner maps a polygon corner to its variant and stays -1 for hole
    // markers and vertex indices out of range.
    head.assign(static_cast<std::size_t>(mesh->vertices.count), -1);
    corner.assign(static_cast<std::size_t>(mesh->indices), -1);
    next.reserve(static_cast<std::size_t>(mesh->vertices.count));
    const bool progress = polygons > 10 && LX_IP_Progress_Allowed();
    std::int64_t first = 0;
    std::int32_t key[LX_IP_SLOTS];
    for (std::int32_t p = 0; p < polygons; ++p) {
      if (progress && p % 2000 == 0) Lx_Report_Error(LX_INFO, "INFO_IP_SINGARRAY_PASS1", caller, p, polygons);
      if (polygons > 100 && p >= 500 && p % 500 == 0 && LX_Check_For_User_Interrupt_With_Stats(p, polygons))
        return -1;
      const std::int64_t end = first + mesh->vertices_per_polygon[p];
      for (std::int64_t i = first; i < end; ++i) {
        if (vi[i] == LX_IP_HOLE || vi[i] < 1 || vi[i] > mesh->vertices.count) continue;
        for (int k = 0; k < attributes; ++k) {
          const std::int32_t x = read[k][i];
          // Keys are zero-based, with -1 for a corner that has no valid value; the second pass
          // puts the default there.
          key[k] = (x >= 1 && x <= LX_IP_Slot_Of(mesh, present[k])->count) ? x - 1 : -1;
        }
        const std::int32_t v = vi[i] - 1;
        std::int32_t found = -1;
        for (std::int32_t c = head[v]; c >= 0 && found < 0; c = next[c]) {
          bool equal = true;
          for (int k = 0; k < attributes && equal; ++k) {
            const std::int32_t mine = attr[static_cast<std::size_t>(c) * attributes + k];
            if (mine == key[k]) continue;
            const LdVector* values = LX_IP_Slot_Of(mesh, present[k])->values;
            // Different indices with bitwise equal values count as the same, which keeps repeated
            // values from splitting a vertex. A missing value equals only another missing one.
            equal = mine >= 0 && key[k] >= 0 && std::memcmp(&values[mine], &values[key[k]], sizeof(LdVector)) == 0;
          }
          if (equal) found = c;
        }
        if (found < 0) {
          found = static_cast<std::int32_t>(vertex.size());
          vertex.push_back(v);
          next.push_back(head[v]);
          head[v] = found;
          attr.insert(attr.end(), key, key + attributes);
        }
        corner[i] = found;
      }
      first = end;
    }
    number.resize(vertex.size());
  }

  const auto variants = static_cast<std::int32_t>(vertex.size());
  if (variants == 0) return 0;
  std::int32_t counts[LX_IP_SLOTS] = {variants};
  for (int k = 0; k < attributes; ++k) counts[present[k]] = variants;
  // Freed however this ends but by taking the mesh's place, a shortage
  // that unwinds included.
  LX_Owned_Mesh held(alloc_indexedpolygons(polygons, mesh->indices, counts[0], counts[1], counts[2], counts[3],
                                           counts[4], counts[5], counts[6], 0, 0x3f, 0, 0));
  LX_IndexedPolygons_Struct* single = held.mesh;
  // Refused counts were said; the callers fail the export on -1 without a
  // word of their own.
  if (!single) return -1;
  std::memcpy(single->vertices_per_polygon, mesh->vertices_per_polygon,
              static_cast<std::size_t>(polygons) * sizeof(std::int16_t));

  // Numbers vertex by vertex, each vertex's variants from the head of its list.
  std::int32_t made = 0;
  const bool progress = mesh->vertices.count > 10 && LX_IP_Progress_Allowed();
  // A vertex no corner uses has an empty list and drops out of the new mesh. If vertex 1 has
  // variants 0 and 2 and vertex 2 has variant 1, the new order is 2, 0, 1, giving number[2] = 0,
  // number[0] = 1 and number[1] = 2.
  for (std::int32_t v = 0; v < mesh->vertices.count; ++v) {
    if (progress && v % 2000 == 0)
      Lx_Report_Error(LX_INFO, "INFO_IP_SINGARRAY_PASS2", caller, v, mesh->vertices.count);
    for (std::int32_t c = head[v]; c >= 0; c = next[c]) {
      number[c] = made;
      single->vertices.values[made] = mesh->vertices.values[v];
      for (int k = 0; k < attributes; ++k) {
        const std::int32_t x = attr[static_cast<std::size_t>(c) * attributes + k];
        LX_IP_Slot_Of(single, present[k])->values[made] =
            x >= 0 ? LX_IP_Slot_Of(mesh, present[k])->values[x] : kDefaults[present[k]];
      }
      ++made;
    }
  }
  // Stored indices are one-based, hence the + 1. Hole markers survive, and a corner whose vertex
  // index was out of range becomes 1, which exists because there is at least one variant.
  for (std::int64_t i = 0; i < mesh->indices; ++i)
    single->vertices.indices[i] = corner[i] >= 0 ? number[corner[i]] + 1 : (vi[i] == LX_IP_HOLE ? LX_IP_HOLE : 1);

  single->surfaces = mesh->surfaces;
  // The surface array changes owner; clearing the old pointer keeps it out of the freeing of the
  // old mesh. It fits as it is because polygons keep their number and order.
  mesh->surfaces = nullptr;
  update_indexedpolygon_poly_flags(single);
  LX_Free_IndexedPolygons_Record(mesh);
  Lv_IP_Build_State.constructing = 0;
  *mesh_ptr = held.Release();
  return 0;
}
