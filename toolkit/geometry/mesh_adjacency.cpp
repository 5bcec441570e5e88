// Per-vertex corner lists of a mesh (see mesh_adjacency.h): one counting
// sort of the corners by vertex. `first[v]` counts vertex v's corners,
// then (prefix sums) holds the end of its list, then, each corner placed
// in front of those after it, the list's beginning.
#include "toolkit/geometry/mesh_adjacency.h"

#include "toolkit/runtime/memory.h"

void LX_IP_Corner_Lists::build(const LX_IndexedPolygons_Struct* mesh, bool with_entries) {
  first.assign(static_cast<std::size_t>(mesh->vertices.count) + 1, 0);
  count(mesh, 0, mesh->polygons, 0);
  place(mesh, with_entries);
}

void LX_IP_Corner_Lists::count(const LX_IndexedPolygons_Struct* mesh, std::int32_t p0, std::int32_t p1,
                               std::int64_t entry) {
  const std::int32_t vertices = mesh->vertices.count;
  const std::int32_t* e = mesh->vertices.indices;
  const std::int16_t* per_polygon = mesh->vertices_per_polygon;
  for (std::int32_t p = p0; p < p1; ++p) {
    const std::int64_t end = entry + per_polygon[p];
    if (per_polygon[p] >= 3)
      for (std::int64_t i = entry; i < end; ++i)
        if (e[i] >= 1 && e[i] <= vertices) ++first[e[i] - 1];
    entry = end;
  }
}

void LX_IP_Corner_Lists::place(const LX_IndexedPolygons_Struct* mesh, bool with_entries) {
  const std::int32_t vertices = mesh->vertices.count;
  const std::int32_t* e = mesh->vertices.indices;
  const std::int16_t* per_polygon = mesh->vertices_per_polygon;
  std::int32_t nodes = 0;
  for (std::int32_t v = 0; v < vertices; ++v) first[v] = nodes += first[v];
  first[vertices] = nodes;
  polygon.resize(static_cast<std::size_t>(nodes));
  LX_Advise_Huge_Pages(polygon.data(), polygon.size() * sizeof(std::int32_t));
  entry.resize(with_entries ? static_cast<std::size_t>(nodes) : 0);
  // Forwards, each corner in front of those placed before it: newest
  // polygon first, and within a polygon its later entries first.
  std::int64_t at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int64_t end = at + per_polygon[p];
    if (per_polygon[p] >= 3)
      for (std::int64_t i = at; i < end; ++i) {
        if (e[i] < 1 || e[i] > vertices) continue;
        const std::int32_t node = --first[e[i] - 1];
        polygon[node] = p;
        if (with_entries) entry[node] = static_cast<std::int32_t>(i);
      }
    at = end;
  }
}
