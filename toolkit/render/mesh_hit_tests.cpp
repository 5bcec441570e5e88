// The ray and window hit tests of meshes (see mesh_hit_tests.h). The ray
// test lowers its search distance only for a polygon it picks, so that a
// ray through the hole of a near polygon still finds the one behind it.
#include "toolkit/render/mesh_hit_tests.h"

#include <algorithm>
#include <vector>

#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/nodes.h"

namespace {

constexpr float kFarAway = 1e7f;

LX_IndexedPolygons_Struct* tested_mesh(LX_Prim_Node* prim) {
  if (!prim) return nullptr;
  if (prim->temp_mesh) return prim->temp_mesh;
  return prim->kind == LX_PRIM_INDEXEDPOLYGONS ? static_cast<LX_IndexedPolygons_Struct*>(prim->data) : nullptr;
}

bool usable(const LX_IndexedPolygons_Struct* m) {
  return m && m->polygons > 0 && m->vertices.indices && m->vertices_per_polygon && m->vertices.values;
}

// The vertex of an entry; a marker or a bad index gives the origin.
LdVector vertex_of(const LX_IndexedPolygons_Struct* m, std::int32_t entry) {
  return entry >= 1 && entry <= m->vertices.count ? m->vertices.values[entry - 1] : LdVector{0, 0, 0};
}

}  // namespace

int LX_IndexedPolyRayHitTest(LX_Prim_Node* prim, const float* origin, const float* dir, float* hit, float* distance) {
  LX_IndexedPolygons_Struct* m = tested_mesh(prim);
  if (!usable(m)) return 0;
  float best = kFarAway;
  std::int32_t found = -1;
  std::vector<LdVector> contour;
  const std::int32_t* e = m->vertices.indices;
  for (std::int32_t p = 0; p < m->polygons; e += m->vertices_per_polygon[p], ++p) {
    const std::int32_t n = m->vertices_per_polygon[p];
    if (n < 3) continue;
    float normal[3];
    if (!make_indexed_normal(m->vertices.values, e, static_cast<std::int16_t>(n), normal, m->vertices.count)) continue;
    bool outer_hit = false, hole_hit = false;
    float outer_distance = best, outer_point[3] = {0, 0, 0};
    for (std::int32_t start = 0; start < n && !hole_hit;) {
      std::int32_t stop = start;
      while (stop < n && e[stop] != LX_IP_HOLE) ++stop;
      contour.clear();
      for (std::int32_t k = start; k < stop; ++k) contour.push_back(vertex_of(m, e[k]));
      const bool outer = start == 0;
      // The outer contour must lie nearer than the best so far; a hole
      // lies in the same plane, so any meeting of it counts.
      float d = outer ? best : kFarAway;
      float point[3];
      const bool met = LX_ComputePolygonIntersection(contour.data(), static_cast<int>(contour.size()), normal, origin,
                                                     dir, &d, point) != 0;
      if (outer) {
        if (!met) break;
        outer_hit = true;
        outer_distance = d;
        std::copy(point, point + 3, outer_point);
      } else if (met) {
        hole_hit = true;
      }
      start = stop + 1;
    }
    if (!outer_hit || hole_hit || outer_distance >= best) continue;
    best = outer_distance;
    found = p;
    std::copy(outer_point, outer_point + 3, hit);
  }
  if (found < 0) return 0;
  *distance = best;
  return found + 1;
}

int LX_IndexedPolyRectHitTest(LX_Prim_Node* prim, std::int16_t all_inside, LdToken mode, std::int16_t apply) {
  LX_IndexedPolygons_Struct* m = tested_mesh(prim);
  if (!usable(m)) return 0;
  if (apply && !m->selection)
    m->selection = static_cast<unsigned char*>(LX_Alloc_Mem("LX_IndexedPolyRectHitTest()", 1, 0, m->polygons));
  int count = 0;
  std::vector<LdHVector> points;
  const std::int32_t* e = m->vertices.indices;
  for (std::int32_t p = 0; p < m->polygons; e += m->vertices_per_polygon[p], ++p) {
    const std::int32_t n = m->vertices_per_polygon[p];
    if (n < 3) continue;
    // Room for the points the clipper adds.
    points.resize(static_cast<std::size_t>(std::max(2 * n, n + 6)));
    std::int32_t outer = 0;
    for (; outer < n && e[outer] != LX_IP_HOLE; ++outer) {
      const LdVector v = vertex_of(m, e[outer]);
      points[static_cast<std::size_t>(outer)] = {v.x, v.y, v.z, 1.0f};
    }
    ToEyeSpace(points.data(), nullptr, nullptr, nullptr, outer, 0, 0);
    int whole = 0;
    const int left = ClipSinglePolygonVertices(points.data(), outer, &whole);
    if (left <= 0 || (all_inside && (!whole || left != outer))) continue;
    if (!apply) {
      ++count;
      continue;
    }
    unsigned char& selected = m->selection[p];
    if (mode == Lt_SELECT) {
      if (!selected) ++count;
      selected = 1;
    } else if (mode == Lt_UNSELECT) {
      if (selected) ++count;
      selected = 0;
    } else if (mode == Lt_TOGGLE) {
      selected = selected ? 0 : 1;
      ++count;
    }
  }
  return count;
}
