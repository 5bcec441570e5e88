// The Newell normal of an indexed polygon, used by every mesh operation
// that needs a facet normal, and its toolkit API form.
#include <cmath>

#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/lifecycle.h"

namespace {

// The unit normal from Newell's sums; false when they are too short.
bool unit_normal(double nx, double ny, double nz, float* normal) {
  const double length2 = nx * nx + ny * ny + nz * nz;
  if (!(length2 >= 1e-6)) return false;
  const double length = std::sqrt(length2);
  if (!(length > 0) || !std::isfinite(length)) return false;
  normal[0] = static_cast<float>(nx / length);
  normal[1] = static_cast<float>(ny / length);
  normal[2] = static_cast<float>(nz / length);
  return true;
}

// Newell's terms summed over the contour, as they are; for polygons too
// small for the plain sums, again with each difference and sum scaled by
// 1e4. Most polygons need only the first walk.
bool newell(const LdVector* vertices, const std::int32_t* e, int n, float* normal) {
  double nx = 0, ny = 0, nz = 0;
  for (int k = 0; k < n; ++k) {
    const LdVector& a = vertices[e[k] - 1];
    const LdVector& b = vertices[e[k + 1 < n ? k + 1 : 0] - 1];
    nx += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
    ny += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
    nz += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
  }
  if (unit_normal(nx, ny, nz, normal)) return true;
  constexpr double kScale = 1e4;
  double sx = 0, sy = 0, sz = 0;
  for (int k = 0; k < n; ++k) {
    const LdVector& a = vertices[e[k] - 1];
    const LdVector& b = vertices[e[k + 1 < n ? k + 1 : 0] - 1];
    sx += (kScale * (static_cast<double>(a.y) - b.y)) * (kScale * (static_cast<double>(a.z) + b.z));
    sy += (kScale * (static_cast<double>(a.z) - b.z)) * (kScale * (static_cast<double>(a.x) + b.x));
    sz += (kScale * (static_cast<double>(a.x) - b.x)) * (kScale * (static_cast<double>(a.y) + b.y));
  }
  return unit_normal(sx, sy, sz, normal);
}

}  // namespace

int make_indexed_normal(const LdVector* vertices, const std::int32_t* indices, std::int16_t count, float* normal,
                        std::int32_t vertex_count) {
  // The contour: entries before the first marker, without entries that name
  // no vertex.
  auto names_vertex = [vertex_count](std::int32_t v) { return v >= 1 && (vertex_count < 0 || v <= vertex_count); };
  std::int32_t local[64];
  const std::int32_t* e = local;
  std::int32_t* heap = nullptr;
  int n = 0;
  bool whole = count > 0;
  for (int k = 0; k < count && whole; ++k) whole = names_vertex(indices[k]);
  if (whole) {
    // Every entry names a vertex, the common case: the indices as they are.
    e = indices;
    n = count;
  } else {
    std::int32_t* kept = local;
    if (count > 64) kept = heap = new std::int32_t[static_cast<std::size_t>(count)];
    for (int k = 0; k < count; ++k) {
      const std::int32_t v = indices[k];
      if (v == -999) break;
      if (!names_vertex(v)) continue;
      kept[n++] = v;
    }
    e = kept;
  }
  int found = 0;
  if (n > 0 && newell(vertices, e, n, normal)) found = 1;
  delete[] heap;
  if (!found) {
    normal[0] = 0.0f;
    normal[1] = 0.0f;
    normal[2] = 1.0f;
  }
  return found;
}

int Lx_Make_Indexed_Normal(const LdVector* vertices, const LdInt* indices, LdShort count, LdVector* normal) {
  LX_Check_If_Initialized("Lx_Make_Indexed_Normal()");
  if (!vertices || !indices || !normal) {
    if (normal) *normal = {0.0f, 0.0f, 1.0f};
    return 0;
  }
  return make_indexed_normal(vertices, indices, count, &normal->x);
}
