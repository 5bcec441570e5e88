// Corners of an Import I/O polygon that lack a value its other corners
// have. The mesh keeps an attribute of a polygon only when every corner
// has a value, so such a polygon would lose the attribute on all its
// corners: the missing ones are filled instead, a normal with the
// polygon's own facet normal, any other value with the nearest earlier
// corner's.
#include "translator/frontend/import_io_corners.h"

#include <cstdint>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"

namespace {

bool has_value(std::int32_t raw) { return raw >= 0; }
bool lacks_value(std::int32_t raw) { return raw < 0 && raw != LX_IP_HOLE; }

// One polygon's corners [first, first + n) of an attribute's index array.
struct Polygon_Run {
  const std::int32_t* vertex;  // the vertex indices of the same corners
  std::int32_t* values;
  std::int32_t n;
};

// A value position at a hole marker means nothing; the marker keeps the
// mesh from taking it for a corner without a value. True when the
// polygon mixes corners with and without a value.
bool settle_markers(const Polygon_Run& p) {
  bool with = false, without = false;
  for (std::int32_t k = 0; k < p.n; ++k) {
    if (p.vertex[k] == LX_IP_HOLE) continue;
    with |= has_value(p.values[k]);
    without |= lacks_value(p.values[k]);
  }
  if (with)
    for (std::int32_t k = 0; k < p.n; ++k)
      if (p.vertex[k] == LX_IP_HOLE) p.values[k] = LX_IP_HOLE;
  return with && without;
}

// Round the polygon from its last corner with a value, each corner
// without one takes the value of the last corner before it that has one.
void fill_from_neighbours(const Polygon_Run& p) {
  std::int32_t last = p.n - 1;
  while (last >= 0 && (p.vertex[last] == LX_IP_HOLE || !has_value(p.values[last]))) --last;
  if (last < 0) return;
  std::int32_t value = p.values[last];
  for (std::int32_t step = 1; step < p.n; ++step) {
    const std::int32_t k = (last + step) % p.n;
    if (p.vertex[k] == LX_IP_HOLE) continue;
    if (has_value(p.values[k]))
      value = p.values[k];
    else if (lacks_value(p.values[k]))
      p.values[k] = value;
  }
}

// The polygon's facet normal as the front sees it, or false when it has
// none (a degenerate polygon).
bool facet_normal(const Import_Polygons_Record& r, const Polygon_Run& p, LdVector* normal) {
  std::vector<std::int32_t> corners(static_cast<std::size_t>(p.n));
  for (std::int32_t k = 0; k < p.n; ++k)
    corners[static_cast<std::size_t>(k)] = p.vertex[k] == LX_IP_HOLE ? LX_IP_HOLE : p.vertex[k] + r.index_offset;
  float n[3];
  if (!make_indexed_normal(r.vertices, corners.data(), static_cast<std::int16_t>(p.n), n, r.num_vertices))
    return false;
  // Clockwise corners turn the other way round the front.
  const float sign = r.clockwise == Lt_ON ? -1.0f : 1.0f;
  *normal = {sign * n[0], sign * n[1], sign * n[2]};
  return true;
}

}  // namespace

std::vector<LdVector> Import_IO_Fill_Missing_Corners(Import_Polygons_Record& r) {
  std::int32_t* const arrays[] = {r.normal_indices,  r.color_indices,    r.texture_indices,
                                  r.opacity_indices, r.utangent_indices, r.vtangent_indices};
  const std::int32_t counts[] = {r.num_normals,   r.num_colors,    r.num_textures,
                                 r.num_opacities, r.num_utangents, r.num_vtangents};
  std::vector<LdVector> normals;  // the record's normals and the facet normals added
  // A normal index array that serves another attribute too takes no new
  // normal, which that attribute would not have.
  bool normals_alone = true;
  for (int a = 1; a < 6; ++a) normals_alone = normals_alone && arrays[a] != arrays[0];
  std::int32_t first = 0;
  for (std::int32_t polygon = 0; polygon < r.num_polygons; ++polygon) {
    const auto n = static_cast<std::int32_t>(r.vertices_per_polygon[polygon]);
    for (int a = 0; a < 6; ++a) {
      if (!arrays[a] || counts[a] <= 0) continue;
      const Polygon_Run p{r.vertex_indices + first, arrays[a] + first, n};
      if (!settle_markers(p)) continue;
      LdVector facet;
      // The index of a new value, as the record counts: it must not read
      // as "no value".
      const std::size_t so_far = normals.empty() ? static_cast<std::size_t>(r.num_normals) : normals.size();
      const std::int64_t added = static_cast<std::int64_t>(so_far) + 1 - r.index_offset;
      if (a == 0 && normals_alone && added >= 0 && added <= INT32_MAX && facet_normal(r, p, &facet)) {
        if (normals.empty()) normals.assign(r.normals, r.normals + r.num_normals);
        normals.push_back(facet);
        for (std::int32_t k = 0; k < n; ++k)
          if (p.vertex[k] != LX_IP_HOLE && lacks_value(p.values[k])) p.values[k] = static_cast<std::int32_t>(added);
        continue;
      }
      fill_from_neighbours(p);
    }
    first += n;
  }
  return normals;
}
