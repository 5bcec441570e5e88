// The corners at each vertex of a mesh, built in linear time, newest
// polygon first: the order in which the walks meet their neighbours.
#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"

// Corners of every polygon of 3 or more entries, grouped by vertex.
struct LX_IP_Corner_Lists {
  std::vector<std::int32_t> first;    // vertex v (0-based): nodes first[v] .. first[v + 1] - 1
  std::vector<std::int32_t> polygon;  // polygon of each node
  std::vector<std::int32_t> entry;    // absolute entry number of each node (when asked for)

  // Throws std::bad_alloc when memory is short.
  void build(const LX_IndexedPolygons_Struct* mesh, const std::vector<std::int64_t>& starts,
             bool with_entries = true);
  std::int32_t begin(std::int32_t v) const { return first[v]; }
  std::int32_t end(std::int32_t v) const { return first[v + 1]; }
};
