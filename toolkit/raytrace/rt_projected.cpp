// Texture coordinates of primitives whose instance (or object) projects its
// textures: every triangle's corners go through the projection once, when
// the grid that holds the primitive is first prepared, and hits interpolate
// them as they would a mesh's own coordinates.
#include "toolkit/raytrace/rt_projected.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/raytrace/rt_geometry.h"
#include "toolkit/render/display.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/txtr_param_record.h"
#include "toolkit/surfaces/texture_projection.h"

namespace {

constexpr int kPerTriangle = 9;  // three corners of three floats

float* take(std::int32_t triangles) {
  return static_cast<float*>(std::calloc(static_cast<std::size_t>(triangles) * kPerTriangle + 1, sizeof(float)));
}

// Tangents for a primitive whose own surface, or a surface of one of its
// polygons, has bumps: the frame's own surfaces decide, as they do at hits.
bool wants_tangents(const LX_RT_PrimNode_Info* record, const LX_IndexedPolygons_Struct* mesh) {
  if (LX_Surface_Wants_Tangents(record->surface)) return true;
  if (!mesh || !mesh->surfaces) return false;
  const Surface_Type* last = nullptr;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const Surface_Type* s = mesh->surfaces[p];
    if (!s || s == last || s == rt_inherited_surf_marker) continue;
    if (LX_Surface_Wants_Tangents(s)) return true;
    last = s;
  }
  return false;
}

}  // namespace

void LX_RT_CheckForProjectedTxtrCoords(LX_RT_PrimNode_Info* record) {
  if (!record || record->projected[LX_RT_PROJECTED_TEXTURES]) return;
  const LdTxtrParam* projection = LX_DetermineIfTxtrProjEnabled(record->instance);
  const LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(record->primitive);
  if (!projection || !geo || !geo->mesh || geo->triangles.count <= 0) return;
  const std::int32_t n = geo->triangles.count;
  const bool tangents = wants_tangents(record, geo->mesh);
  float* uv = take(n);
  float* tu = tangents ? take(n) : nullptr;
  float* tv = tangents ? take(n) : nullptr;
  if (!uv || (tangents && (!tu || !tv))) {
    std::free(uv), std::free(tu), std::free(tv);
    return;
  }
  // Primitive to world: the record's primitive-to-eye and the eye's way back.
  LdMatrix world, inverse;
  matrix_mult_2(&record->to_eye, &curr_scene->eye_to_world, &world);
  InvertMatrix(&world, &inverse);

  LdHVector corners[3], utan[3], vtan[3];
  LdVector textures[3];
  LX_Poly_Pipeline_Info polygon{};
  polygon.num_vertices = 3;
  polygon.closed = 1;
  polygon.vertices = corners;
  polygon.textures = textures;
  polygon.utangents = tangents ? utan : nullptr;
  polygon.vtangents = tangents ? vtan : nullptr;
  for (std::int32_t t = 0; t < n; ++t) {
    const float* p[3];
    if (!LX_RT_Triangle_Corners(geo, t, p)) continue;  // never hit: its slots stay 0
    for (int j = 0; j < 3; ++j) corners[j] = {p[j][0], p[j][1], p[j][2], 1.0f};
    std::memset(textures, 0, sizeof textures);
    polygon.facet_normal = geo->face_normals ? geo->face_normals + 3 * t : nullptr;
    project_texture_coords(&polygon, 3, projection, record->instance, &world, &inverse, tangents);
    for (int j = 0; j < 3; ++j) {
      float* out = uv + kPerTriangle * t + 3 * j;
      out[0] = textures[j].x, out[1] = textures[j].y, out[2] = 1.0f;
      if (!tangents) continue;
      std::memcpy(tu + kPerTriangle * t + 3 * j, &utan[j].x, 3 * sizeof(float));
      std::memcpy(tv + kPerTriangle * t + 3 * j, &vtan[j].x, 3 * sizeof(float));
    }
  }
  record->projected[LX_RT_PROJECTED_U_TANGENTS] = tu;
  record->projected[LX_RT_PROJECTED_V_TANGENTS] = tv;
  record->projected[LX_RT_PROJECTED_TEXTURES] = uv;
}

bool LX_RT_Interpolate_Projected(const LX_RT_Hit_Record* hit, int which, float* out) {
  const LX_RT_PrimNode_Info* r = hit->record;
  const float* a = r ? r->projected[which] : nullptr;
  const LX_RayTrace_GeometryNode_Info* geo = r ? LX_RT_Geometry_Of(r->primitive) : nullptr;
  if (!a || !geo || hit->triangle < 0 || hit->triangle >= geo->triangles.count) return false;
  const float* c = a + kPerTriangle * hit->triangle;
  const float w[3] = {hit->weight0, hit->weight1, hit->weight2};
  for (int k = 0; k < 3; ++k) out[k] = c[k] * w[0] + c[3 + k] * w[1] + c[6 + k] * w[2];
  return true;
}
