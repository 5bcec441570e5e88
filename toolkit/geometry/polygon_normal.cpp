// The Newell normal of an indexed polygon, used by every mesh operation
// that needs a facet normal, and its toolkit API form.
#include <cmath>

#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/lifecycle.h"

namespace {

// Sums of Newell's terms over the contour, each difference and sum scaled
// (Scaled) or as they are: a product with a scale of 1 is exact, so the
// plain sums are those of a scale of 1.
template <bool Scaled>
bool newell(const LdVector* vertices, const std::int32_t* e, int n, double scale, float* normal) {
  double nx = 0, ny = 0, nz = 0;
  for (int k = 0; k < n; ++k) {
    const LdVector& a = vertices[e[k] - 1];
    const LdVector& b = vertices[e[k + 1 < n ? k + 1 : 0] - 1];
    if constexpr (Scaled) {
      nx += (scale * (static_cast<double>(a.y) - b.y)) * (scale * (static_cast<double>(a.z) + b.z));
      ny += (scale * (static_cast<double>(a.z) - b.z)) * (scale * (static_cast<double>(a.x) + b.x));
      nz += (scale * (static_cast<double>(a.x) - b.x)) * (scale * (static_cast<double>(a.y) + b.y));
    } else {
      nx += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
      ny += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
      nz += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
    }
  }
  const double length2 = nx * nx + ny * ny + nz * nz;
  if (!(length2 >= 1e-6)) return false;
  const double length = std::sqrt(length2);
  if (!(length > 0) || !std::isfinite(length)) return false;
  normal[0] = static_cast<float>(nx / length);
  normal[1] = static_cast<float>(ny / length);
  normal[2] = static_cast<float>(nz / length);
  return true;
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
  if (count == 3 && names_vertex(indices[0]) && names_vertex(indices[1]) && names_vertex(indices[2])) {
    // A whole triangle, the common case: its indices as they are.
    e = indices;
    n = 3;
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
  if (n > 0 && (newell<false>(vertices, e, n, 1.0, normal) || newell<true>(vertices, e, n, 1e4, normal))) found = 1;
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
