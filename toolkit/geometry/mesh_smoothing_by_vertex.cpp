// The smoothing-group shortcut for meshes whose corners at each vertex share
// one normal (one normal for the whole mesh, or normals that follow the
// vertices): every polygon that touches another gets the first bit.
#include "toolkit/geometry/mesh_smoothing.h"

bool LX_IP_Vertex_Smoothing::prepare(const LX_IndexedPolygons_Struct* mesh, const std::int32_t* normal_index) {
  mesh_ = mesh;
  vertices_ = mesh->vertices.count;
  cursor_ = 0;
  uses_.clear();
  if (!normal_index || vertices_ <= 0) return false;
  uses_.assign(static_cast<std::size_t>(vertices_), 0);
  const std::int32_t* e = mesh->vertices.indices;
  // Normals on the vertex indices, or one normal for every corner, need no
  // look per vertex.
  const bool on_vertices = normal_index == e;
  std::int32_t only = 0;  // the one normal index seen so far
  bool one = true;
  std::int64_t at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int16_t n = mesh->vertices_per_polygon[p];
    if (n >= 3) {
      for (std::int64_t i = at; i < at + n; ++i) {
        const std::int32_t v = e[i];
        if (!usable(v)) continue;
        const std::int32_t k = normal_index[i];
        if (k < 1) return false;
        if (only == 0) only = k;
        else if (k != only) one = false;
        ++uses_[static_cast<std::size_t>(v - 1)];
      }
    }
    at += n;
  }
  if (on_vertices || one) return true;
  // The normal seen first at each vertex, 0 for none yet.
  std::vector<std::int32_t> normal_at(static_cast<std::size_t>(vertices_), 0);
  at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int16_t n = mesh->vertices_per_polygon[p];
    if (n >= 3) {
      for (std::int64_t i = at; i < at + n; ++i) {
        const std::int32_t v = e[i];
        if (!usable(v)) continue;
        std::int32_t& seen = normal_at[static_cast<std::size_t>(v - 1)];
        if (seen == 0) seen = normal_index[i];
        else if (seen != normal_index[i]) return false;
      }
    }
    at += n;
  }
  return true;
}

std::uint32_t LX_IP_Vertex_Smoothing::next_mask(std::int32_t p) {
  const std::int16_t n = mesh_->vertices_per_polygon[p];
  const std::int64_t first = cursor_;
  cursor_ += n;
  if (n < 3) return 0;
  const std::int32_t* e = mesh_->vertices.indices + first;
  // Without its own corners, a vertex still used is shared with another polygon.
  for (std::int16_t k = 0; k < n; ++k)
    if (usable(e[k])) --uses_[static_cast<std::size_t>(e[k] - 1)];
  bool shared = false;
  for (std::int16_t k = 0; k < n && !shared; ++k)
    shared = usable(e[k]) && uses_[static_cast<std::size_t>(e[k] - 1)] > 0;
  for (std::int16_t k = 0; k < n; ++k)
    if (usable(e[k])) ++uses_[static_cast<std::size_t>(e[k] - 1)];
  return shared ? 1u : 0u;
}
