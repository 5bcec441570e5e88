// Per-vertex corner lists and the outer-edge map of a mesh (see
// mesh_adjacency.h).
#include "toolkit/geometry/mesh_adjacency.h"

#include <utility>

#include "toolkit/geometry/mesh_operations.h"

void LX_IP_Corner_Lists::build(const LX_IndexedPolygons_Struct* mesh, const std::vector<std::int64_t>& starts) {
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
  entry.resize(static_cast<std::size_t>(nodes));
  std::vector<std::int32_t> fill(first.begin(), first.end() - 1);
  // Newest corner first: polygons and their entries backwards.
  for (std::int32_t p = mesh->polygons - 1; p >= 0; --p) {
    if (mesh->vertices_per_polygon[p] < 3) continue;
    for (std::int64_t i = starts[p + 1] - 1; i >= starts[p]; --i) {
      if (!usable(e[i])) continue;
      const std::int32_t at = fill[e[i] - 1]++;
      polygon[at] = p;
      entry[at] = static_cast<std::int32_t>(i);
    }
  }
}

void LX_IP_Edge_Map::insert(std::uint64_t key, std::int32_t poly) {
  std::size_t s = hash(key) & mask_;
  while (slots_[s].head >= 0 && slots_[s].key != key) s = (s + 1) & mask_;
  const auto node = static_cast<std::int32_t>(polygon_.size());
  polygon_.push_back(poly);
  next_.push_back(slots_[s].head);
  slots_[s].key = key;
  slots_[s].head = node;
}

void LX_IP_Edge_Map::build(const LX_IndexedPolygons_Struct* mesh, const std::vector<std::int64_t>& starts) {
  std::int64_t edges = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p)
    if (mesh->vertices_per_polygon[p] >= 3) edges += mesh->vertices_per_polygon[p];
  std::size_t size = 16;
  while (size < static_cast<std::size_t>(edges) * 2) size <<= 1;
  slots_.assign(size, Slot{0, -1});
  mask_ = size - 1;
  polygon_.clear();
  next_.clear();
  polygon_.reserve(static_cast<std::size_t>(edges));
  next_.reserve(static_cast<std::size_t>(edges));
  const std::int32_t vertices = mesh->vertices.count;
  // Ascending polygons pushed at the head: each chain is highest first.
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int32_t n = mesh->vertices_per_polygon[p];
    if (n < 3) continue;
    const std::int32_t* e = mesh->vertices.indices + starts[p];
    std::int32_t a, b;
    for (std::int32_t k = 0; k < n && LX_Polygon_Edge(e, k, n, &a, &b); ++k) {
      if (a < 0 || b < 0 || a >= vertices || b >= vertices) continue;
      insert(make_key(a, b), p);
    }
  }
}
