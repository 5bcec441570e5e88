// Geometric kernels of the ray tracer: rays carried into a primitive's or a
// grid's space by matrix class, the ray-box entry test, the primitives'
// triangulated meshes with face normals and dominant-axis codes, the
// triangle test with per-worker mailboxes, and interpolation at a hit.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "toolkit/raytrace/rt_types.h"
#include "toolkit/scene/nodes.h"

// The geometry record of a primitive node, or null (inline: asked at every
// run of a cell's triangles, shade and build).
inline LX_RayTrace_GeometryNode_Info* LX_RT_Geometry_Of(const LX_Prim_Node* node) {
  return node ? static_cast<LX_RayTrace_GeometryNode_Info*>(node->raytrace) : nullptr;
}

double LX_RT_Transform_Ray(const LX_Ray* ray, LX_Ray* out, const LdMatrix* m, int cls);
// Vertices and normals are carried by the thousand in every grid build:
// these two are inline.
namespace lx_rt_detail {
inline double normalise(float* v) {
  const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
  if (len > 0) {
    v[0] = static_cast<float>(v[0] / len);
    v[1] = static_cast<float>(v[1] / len);
    v[2] = static_cast<float>(v[2] / len);
  }
  return len;
}

inline void times_3x3(const float* v, float* out, const LdMatrix* m) {
  const float x = v[0], y = v[1], z = v[2];
  out[0] = x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0];
  out[1] = x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1];
  out[2] = x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2];
}

// The test of LX_RT_Ray_BBox_Hit_Test without its count, inline for the
// walk, which enters a grid per crowded cell it meets.
inline double box_entry(const LX_Ray* ray, const float* box, float* out_point) {
  double best = -1;
  int axis = -1;
  for (int a = 0; a < 3; ++a) {
    const double o = ray->origin[a], d = ray->direction[a];
    double t;
    if (o < box[a]) t = d > 0 ? (box[a] - o) / d : LX_RT_FAR;
    else if (o > box[4 + a]) t = d < 0 ? (box[4 + a] - o) / d : LX_RT_FAR;
    else continue;
    if (t > 0 && t > best) best = t, axis = a;
  }
  if (axis < 0) {
    // Inside or on the box; a ray with non-finite parts meets nothing.
    for (int a = 0; a < 3; ++a)
      if (!std::isfinite(ray->origin[a]) || !std::isfinite(ray->direction[a])) return LX_RT_FAR;
    return 0;
  }
  if (best >= LX_RT_FAR) return LX_RT_FAR;
  float p[3];
  for (int a = 0; a < 3; ++a) p[a] = static_cast<float>(ray->origin[a] + best * ray->direction[a]);
  for (int a = 0; a < 3; ++a) {
    if (a == axis) continue;
    if (!(p[a] >= box[a] && p[a] <= box[4 + a])) return LX_RT_FAR;
  }
  p[axis] = box[ray->direction[axis] > 0 ? axis : 4 + axis];
  if (out_point) std::memcpy(out_point, p, sizeof p);
  return best;
}
}  // namespace lx_rt_detail

inline void LX_RT_Transform_Vertex(const float* p, float* out, const LdMatrix* m, int cls) {
  const float x = p[0], y = p[1], z = p[2];
  switch (cls) {
    case 0: out[0] = x, out[1] = y, out[2] = z; return;
    case 1: for (int a = 0; a < 3; ++a) out[a] = p[a] + m->m[3][a]; return;
    case 2:
    case 3:
      for (int a = 0; a < 3; ++a) out[a] = p[a] * m->m[a][a] + (cls == 3 ? m->m[3][a] : 0.0f);
      return;
    default: {
      const float q[3] = {x, y, z};
      lx_rt_detail::times_3x3(q, out, m);
      if (cls == 5)
        for (int a = 0; a < 3; ++a) out[a] += m->m[3][a];
    }
  }
}

inline double LX_RT_Transform_Normal(const float* n, float* out, const LdMatrix* m, int cls) {
  const float x = n[0], y = n[1], z = n[2];
  switch (cls) {
    case 0:
    case 1: out[0] = x, out[1] = y, out[2] = z; return 1.0;
    case 2:
    case 3:
      for (int a = 0; a < 3; ++a) out[a] = n[a] * m->m[a][a];
      return lx_rt_detail::normalise(out);
    default:
      out[0] = x * m->m[0][0] + y * m->m[0][1] + z * m->m[0][2];
      out[1] = x * m->m[1][0] + y * m->m[1][1] + z * m->m[1][2];
      out[2] = x * m->m[2][0] + y * m->m[2][1] + z * m->m[2][2];
      return lx_rt_detail::normalise(out);
  }
}

// Entry distance of the ray into the 8-float box; 0 inside, LX_RT_FAR on a miss.
double LX_RT_Ray_BBox_Hit_Test(const LX_Ray* ray, const float* box, float* out_point);

int LX_RT_CreateTriangulatedMeshStructure(LX_Prim_Node* node, LX_RT_PrimNode_Info* record, std::int16_t* aborted);
void LX_RT_Create_Geometric_Normals(LX_IndexedPolygons_Struct* mesh, LX_RayTrace_GeometryNode_Info* geo);
int Compute_DNAA(LX_RayTrace_GeometryNode_Info* geo, LX_IndexedPolygons_Struct* mesh);
void LX_Delete_RayTrace_GeometryNode_Info(LX_Prim_Node* node);

int LX_RT_Hit_Test(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_RT_PrimNode_Info* record, std::int32_t first,
                   std::int32_t count);
// Entries from .. to-1 of a cell's list, all of this record, tested in
// order as a call of LX_RT_Hit_Test(ray, hit, record, triangle, 1) each
// would test them.
int LX_RT_Hit_Test_Entries(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_RT_PrimNode_Info* record, const LX_Voxel_List& list,
                           std::int32_t from, std::int32_t to);
// A cell's entries of a grid in eye space (records: its record table),
// each record's run carried into its space (through the worker's ray
// cache) and tested in entry order, so that of equally near triangles the
// later one wins. The hit distance stays in eye units; with shadow, the
// records that cast none are skipped and a blocking hit ends the tests.
int LX_RT_Hit_Test_Cell(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_RT_PrimNode_Info* const* records,
                        const LX_Voxel_List& list, bool shadow);
// Calls f(read), read(k) giving entry k of the list as an LX_Voxel_Entry,
// with a reader made for the list's form, so that a loop over the entries
// does not branch on the form at every entry.
template <class F>
decltype(auto) LX_RT_With_Entry_Reader(const LX_Voxel_List& list, F&& f) {
  const auto by = [&](auto number) -> decltype(auto) {
    if (list.packed) {
      const std::uint32_t* packed = list.packed;
      const std::int32_t shift = list.shift;
      const std::uint32_t low = (std::uint32_t(1) << shift) - 1;
      return f([=](std::int32_t k) {
        const std::uint32_t e = packed[number(k)];
        return LX_Voxel_Entry{static_cast<std::int32_t>(e & low), static_cast<std::int32_t>(e >> shift)};
      });
    }
    const LX_Voxel_Entry* entries = list.entries;
    return f([=](std::int32_t k) { return entries[number(k)]; });
  };
  if (list.bytes) return by([bytes = list.bytes](std::int32_t k) -> std::int32_t { return bytes[k]; });
  if (list.numbers) return by([numbers = list.numbers](std::int32_t k) -> std::int32_t { return numbers[k]; });
  return by([](std::int32_t k) { return k; });
}
int LX_RT_Calc_Barycentric(const LX_Ray* ray, LX_RT_Hit_Record* hit, std::int32_t triangle,
                           LX_RT_PrimNode_Info* record);

// Length of the interpolated normal, or 0 when the face normal was used.
float InterpolateVertexNormal(const LX_RT_Hit_Record* hit, float* out);
void InterpolateVertexColor(const LX_RT_Hit_Record* hit, float* out);
int InterpolateVertexTexture(const LX_RT_Hit_Record* hit, float* out);
int InterpolateVertexTangents(const LX_RT_Hit_Record* hit, float* out_u, float* out_v);

// The triangle's corners in primitive space; false for a polygon that is no
// usable triangle (inline: asked for every triangle a grid build enters).
inline bool LX_RT_Triangle_Corners(const LX_RayTrace_GeometryNode_Info* geo, std::int32_t i, const float* p[3]) {
  if (!geo || i < 0 || i >= geo->triangles.count) return false;
  const std::int32_t* c = geo->triangles.corners + 3 * i;
  if (c[0] < 0) return false;
  for (int k = 0; k < 3; ++k) p[k] = &geo->triangles.vertices[c[k]].x;
  return true;
}
