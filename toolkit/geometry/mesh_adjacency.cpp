// Per-vertex corner lists of a mesh (see mesh_adjacency.h).
#include "toolkit/geometry/mesh_adjacency.h"

void LX_IP_Corner_Lists::build(const LX_IndexedPolygons_Struct* mesh, const std::vector<std::int64_t>& starts,
                               bool with_entries) {
  const std::int32_t vertices = mesh->vertices.count;
  const std::int32_t* e = mesh->vertices.indices;
  first.assign(static_cast<std::size_t>(vertices) + 1, 0);
  auto usable = [&](std::int32_t v) { return v >= 1 && v <= vertices; };
  std::int64_t nodes = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (mesh->vertices_per_polygon[p] < 3) continue;
    for (std::int64_t i = starts[p]; i < starts[p + 1]; ++i)
      if (usable(e[i])) ++first[e[i]], ++nodes;
  }
  // first[v + 1] counts vertex v's corners; prefix sums give each start.
  for (std::int32_t v = 0; v < vertices; ++v) first[v + 1] += first[v];
  polygon.resize(static_cast<std::size_t>(nodes));
  entry.resize(with_entries ? static_cast<std::size_t>(nodes) : 0);
  std::vector<std::int32_t> fill(first.begin(), first.end() - 1);
  // Newest corner first: polygons and their entries backwards.
  for (std::int32_t p = mesh->polygons - 1; p >= 0; --p) {
    if (mesh->vertices_per_polygon[p] < 3) continue;
    for (std::int64_t i = starts[p + 1] - 1; i >= starts[p]; --i) {
      if (!usable(e[i])) continue;
      const std::int32_t at = fill[e[i] - 1]++;
      polygon[at] = p;
      if (with_entries) entry[at] = static_cast<std::int32_t>(i);
    }
  }
}
