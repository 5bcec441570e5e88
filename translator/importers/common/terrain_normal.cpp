// The lattice-point normal of the terrain importers.
#include <cmath>

#include "translator/importers/common/terrain.h"

namespace {

// Averages the unit face normals around a lattice point: face_normal makes one from each pair of
// adjacent edges, or zero without both, and the divisor stays 4 even at a border.
LdVector face_normal(const LdVector* a, const LdVector* b) {
  if (!a || !b) return {0.0f, 0.0f, 0.0f};
  LdVector n;
  Lx_Compute_Cross_Product(a, b, &n);
  const double length = std::sqrt(double{n.x} * n.x + double{n.y} * n.y + double{n.z} * n.z);
  // The negated test catches a NaN length as well as zero, so parallel edges add nothing to the
  // sum.
  if (!(length > 0.0) || !std::isfinite(length)) return {0.0f, 0.0f, 0.0f};
  return {static_cast<float>(n.x / length), static_cast<float>(n.y / length), static_cast<float>(n.z / length)};
}

}  // namespace

LdVector Terrain_Vertex_Normal(const LdVector* west, const LdVector* north, const LdVector* east,
                               const LdVector* south) {
  const LdVector f[4] = {face_normal(west, north), face_normal(north, east), face_normal(east, south),
                         face_normal(south, west)};
  LdVector sum{0.0f, 0.0f, 0.0f};
  for (const LdVector& n : f) {
    sum.x += n.x;
    sum.y += n.y;
    sum.z += n.z;
  }
  // On flat ground west x north is (0, -1, 0), hence the minus: four faces give (0, 1, 0), a
  // corner's single face (0, 0.25, 0).
  return {-sum.x / 4.0f, -sum.y / 4.0f, -sum.z / 4.0f};
}

float Terrain_U_Scale(float repeat) { return std::fabs(repeat) > 1e-4f ? 1.0f / repeat : 1.0f; }
float Terrain_V_Scale(float repeat) { return std::fabs(repeat) > 1e-5f ? 1.0f / repeat : 1.0f; }
