// Hit shading of the ray tracer: surface, colour and normal at the hit, the
// shading buffers of each worker and ray depth, refraction and media.
#include "toolkit/raytrace/rt_shade.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/raytrace/rt_geometry.h"
#include "toolkit/raytrace/rt_projected.h"
#include "toolkit/raytrace/rt_trace.h"
#include "toolkit/render/display.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/shade.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

struct LX_RT_Shade_Buffer {
  Surface_Type* last_surface;
  LX_Shade_Info shade;
  LX_Txtr_Sample_Info sample;
  LX_Txtr_Footprint footprint;
  float colours[4][4];  // diffuse, ambient, luminous, specular
  float texture[3];
  float point[4];
  float normal[4];
  float geometric_normal[4];
  float u_tangent[4], v_tangent[4];
  // tangents: the surface's bumps tilt the normal (decided per surface, as
  // the rasterisers' surface set-up decides it).
  std::int16_t shadows, environment, tangents, texturing;
  std::int16_t linked[2];
};

constexpr int kDepths = LX_RT_MAX_RAY_DEPTH + 2;
LX_RT_Shade_Buffer** rt_shadepixel_list[LX_RT_MAX_WORKERS];
// Each worker's media on lines of their own.
struct alignas(64) Kept_Media {
  LX_Medium at[kDepths];
};
Kept_Media kept_media[LX_RT_MAX_WORKERS];

constexpr std::int16_t kOff = 271, kFlat = 374, kGouraud = 375, kSmooth = 376;

// Zeroed whole cache lines, freed by std::free: a worker writes its shading
// buffers at every hit, and no block of another worker may share a line
// with them.
void* line_block(std::size_t bytes) {
  void* p = LX_Alloc_Line_Block(bytes, true);
  if (!p) LX_Report_Memory_Shortage(LX_FATAL, "LX_RT_Shade_Pixel()", static_cast<long long>(bytes));
  return p;
}

LX_RT_Shade_Buffer* buffer_for(const LX_Ray* ray) {
  const int w = ray->thread_index >= 0 && ray->thread_index < LX_RT_MAX_WORKERS ? ray->thread_index : 0;
  LX_RT_Shade_Buffer**& list = rt_shadepixel_list[w];
  if (!list) list = static_cast<LX_RT_Shade_Buffer**>(line_block(sizeof(void*) * kDepths));
  const int d = std::max(0, std::min(ray->depth - 1, kDepths - 1));
  if (!list[d]) list[d] = static_cast<LX_RT_Shade_Buffer*>(line_block(sizeof(LX_RT_Shade_Buffer)));
  return list[d];
}

Surface_Type* surface_at(const LX_RT_Hit_Record* hit, const LX_IndexedPolygons_Struct* mesh) {
  Surface_Type* s = nullptr;
  if (mesh && mesh->surfaces && hit->triangle >= 0 && hit->triangle < mesh->polygons) s = mesh->surfaces[hit->triangle];
  if (!s || s == rt_inherited_surf_marker) s = hit->record->surface;
  return s ? s : LX_Default_Surface();
}

std::int16_t shading_of(const Surface_Type* s) {
  const std::int16_t scene = curr_scene->shading;
  if (scene == kOff || s->shading_override == kOff) return kOff;
  return s->shading_override == 489 || s->shading_override == 0 ? scene : s->shading_override;
}

void copy4(float* dst, const LX_RGBA& c) { dst[0] = c.r, dst[1] = c.g, dst[2] = c.b, dst[3] = c.a; }

bool same_instance(const LX_Shade_Info* a, const LX_Shade_Info* b) { return a && b && a->instance == b->instance; }

}  // namespace

void LX_RT_Alloc_Shade_Lists() {}

void LX_RT_Free_Shade_Lists() {
  for (auto& list : rt_shadepixel_list) {
    if (!list) continue;
    for (int d = 0; d < kDepths; ++d) std::free(list[d]);
    std::free(list);
    list = nullptr;
  }
}

const LX_Medium* LX_RT_Keep_Medium(int worker, int depth, const LX_Medium& medium) {
  const int w = worker >= 0 && worker < LX_RT_MAX_WORKERS ? worker : 0;
  const int d = std::max(0, std::min(depth, kDepths - 1));
  kept_media[w].at[d] = medium;
  return &kept_media[w].at[d];
}

void LX_RT_Shade_Pixel(LX_Ray* ray, LX_RT_Hit_Record* hit, float* out) {
  ray->segment_length = static_cast<float>(hit->distance);
  const LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(hit->record->primitive);
  const LX_IndexedPolygons_Struct* mesh = geo ? geo->mesh : nullptr;
  Surface_Type* surface = surface_at(hit, mesh);
  const std::int16_t shading = shading_of(surface);
  if (shading == kOff) {
    copy4(out, surface->colour);
    if (mesh && mesh->colors.values && geo && hit->triangle >= 0 && hit->triangle < geo->triangles.count) {
      const std::int32_t* idx = mesh->colors.shared ? mesh->vertices.indices : mesh->colors.indices;
      const std::int64_t at = geo->triangles.first[hit->triangle];
      const std::int32_t i = idx && at < mesh->indices ? idx[at] : 0;
      if (i > 0 && i <= mesh->colors.count) {
        const LdVector& c = mesh->colors.values[i - 1];
        out[0] = c.x, out[1] = c.y, out[2] = c.z, out[3] = 1;
      }
    }
    return;
  }
  float base[4];
  copy4(base, surface->colour);
  if (mesh && mesh->colors.values && (shading == kGouraud || shading == kSmooth)) InterpolateVertexColor(hit, base);
  for (int a = 0; a < 3; ++a) hit->point[a] = static_cast<float>(ray->origin[a] + hit->distance * ray->direction[a]);

  LX_RT_Shade_Buffer* b = buffer_for(ray);
  float n[3] = {0, 0, 1};
  if (shading == kFlat && geo && geo->face_normals) std::memcpy(n, geo->face_normals + 3 * hit->triangle, sizeof n);
  else InterpolateVertexNormal(hit, n);
  const LdMatrix& m = hit->record->from_eye;
  float eye[3];
  for (int r = 0; r < 3; ++r) eye[r] = m.m[r][0] * n[0] + m.m[r][1] * n[1] + m.m[r][2] * n[2];
  std::memcpy(b->geometric_normal, eye, sizeof eye);
  b->geometric_normal[3] = 0;
  if (shading != kFlat) {
    const double len = std::sqrt(double(eye[0]) * eye[0] + double(eye[1]) * eye[1] + double(eye[2]) * eye[2]);
    if (len > 0)
      for (float& v : eye) v = static_cast<float>(v / len);
  }
  std::memcpy(b->normal, eye, sizeof eye);
  b->normal[3] = 0;
  const LX_Instance_Struct* in = hit->record->instance && hit->record->instance->state != -1
                                     ? LX_Instance_Of(hit->record->instance) : nullptr;
  const std::int16_t attr = in && in->attributes ? in->attributes->flags : 3;
  b->shadows = curr_scene->shadows && (attr & 2) ? 1 : 0;
  if (surface != b->last_surface) {
    b->environment = (surface->chrome || surface->spherical_map || surface->cubical_map || surface->reflection_map) ? 1 : 0;
    b->texturing = Lv_RT_Frame_Textures && (surface->flags & (0x08 | 0x10)) ? 1 : 0;
    b->tangents = LX_Surface_Wants_Tangents(surface) ? 1 : 0;
  }
  LX_Txtr_Sample_Info& ts = b->sample;
  ts.worker = ray->thread_index;
  std::memcpy(b->point, hit->point, sizeof hit->point);
  b->point[3] = 1;
  ts.point = b->point;
  ts.face_opacity = surface->face_opacity;
  ts.reflect_opacity = surface->reflect_opacity;
  ts.luminous_coeff = surface->luminous, ts.ambient_coeff = surface->ambient, ts.diffuse_coeff = surface->diffuse;
  ts.specular_coeff = surface->specular, ts.reflect_coeff = surface->reflect;
  ts.texture_kinds = 0;
  const bool catcher = (surface->flags & 0x100) != 0;
  bool texturing = false;
  ts.utangent = ts.vtangent = nullptr;
  if (!catcher && b->texturing && curr_scene->texturing && shading == kSmooth) {
    ts.texture_kinds = 128;
    // A projection of the instance or object wins over the mesh's own.
    if (LX_RT_Interpolate_Projected(hit, LX_RT_PROJECTED_TEXTURES, b->texture) ||
        InterpolateVertexTexture(hit, b->texture))
      ts.texture_kinds = 192;
    texturing = true;
    float u[3], v[3];
    const bool projected = b->tangents && LX_RT_Interpolate_Projected(hit, LX_RT_PROJECTED_U_TANGENTS, u) &&
                           LX_RT_Interpolate_Projected(hit, LX_RT_PROJECTED_V_TANGENTS, v);
    const bool own = !projected && b->tangents && mesh && mesh->utangents.values && mesh->vtangents.values &&
                     InterpolateVertexTangents(hit, u, v);
    if (projected || own) {
      // To eye space as the normal goes.
      for (int r = 0; r < 3; ++r) {
        b->u_tangent[r] = m.m[r][0] * u[0] + m.m[r][1] * u[1] + m.m[r][2] * u[2];
        b->v_tangent[r] = m.m[r][0] * v[0] + m.m[r][1] * v[1] + m.m[r][2] * v[2];
      }
      b->u_tangent[3] = b->v_tangent[3] = 0;
      ts.utangent = b->u_tangent;
      ts.vtangent = b->v_tangent;
    }
  }
  for (int k = 0; k < 4; ++k) {
    std::memcpy(b->colours[k], base, sizeof base);
  }
  if (surface->flags & 0x40) copy4(b->colours[1], surface->ambient_colour);
  if (surface->flags & 0x200) copy4(b->colours[2], surface->luminous_colour);
  if (surface->flags & 0x80) copy4(b->colours[3], surface->specular_colour);
  ts.diffuse = b->colours[0];
  ts.ambient = b->colours[1];
  ts.luminous = b->colours[2];
  ts.specular = b->colours[3];
  ts.normal = b->normal;
  for (int k = 0; k < 4; ++k) ts.corner_points[k] = b->point, ts.corner_normals[k] = b->normal;
  LX_Shade_Info& sh = b->shade;
  if (texturing || b->environment) {
    Camera_Type* camera = LX_Active_Camera();
    if (camera && Lv_Rodi && camera->window_width > 0 && camera->window_height > 0) {
      const int X = Lv_Rodi->image_width, Y = Lv_Rodi->image_height;
      const float D = camera->window_distance;
      // Reads of the reflection map stay on the image: divide by the
      // forward component, clamp, and keep the last pixel otherwise.
      if (ray->direction[2] > 0) {
        const double px = D * ray->direction[0] / ray->direction[2] * X / camera->window_width + X / 2;
        const double py = D * ray->direction[1] / ray->direction[2] * Y / camera->window_height + Y / 2;
        sh.pixel_x = static_cast<std::int16_t>(std::max(0.0, std::min(double(X - 1), std::trunc(px))));
        sh.pixel_y = static_cast<std::int16_t>(std::max(0.0, std::min(double(Y - 1), std::trunc(py))));
      }
    }
    b->footprint = {};
    b->footprint.centre_u = b->texture[0];
    b->footprint.centre_v = b->texture[1];
    ProcessTexture(surface, &ts, &b->footprint, nullptr, &hit->record->from_eye, 0);
  }
  sh.point = b->point;
  sh.geometric_normal = b->geometric_normal;
  sh.shading_normal = b->normal;
  sh.texture_sample = &ts;
  sh.combined_output = 1;
  sh.diffuse_output = sh.specular_output = nullptr;
  sh.ray = ray;
  sh.surface = surface;
  sh.instance = hit->record->instance;
  sh.diffuse = b->colours[0];
  sh.ambient = b->colours[1];
  sh.luminous = b->colours[2];
  sh.specular = b->colours[3];
  out[3] = 1;
  sh.output = out;
  sh.shadows_wanted = b->shadows;
  sh.envmaps_wanted = b->environment;
  sh.frame_textures = Lv_RT_Frame_Textures;
  sh.refraction_traced = 0;
  sh.origin_triangle = hit->triangle;
  sh.origin_primitive = hit->record;
  sh.medium_transition = 0;
  b->last_surface = surface;
  if (catcher) {
    out[3] = Shade_Shadow_Catcher(&sh, ray);
    out[0] = out[1] = out[2] = 0;
  } else {
    Shade_Pixel(&sh, ray);
  }
}

int RefractVector(const float* I, const float* N, double eta, float* out, float* reflectance, float* transmittance,
                  std::int16_t fresnel) {
  double c = double(I[0]) * N[0] + double(I[1]) * N[1] + double(I[2]) * N[2];
  const int entering = c < 0;
  c = std::fabs(c);
  if (fresnel) {
    if (eta * eta + c * c <= 1) {
      *reflectance = 1, *transmittance = 0;
      return entering;
    }
    const double g = std::sqrt(eta * eta + c * c - 1);
    const double a = (c * (g + c) - 1), bb = (c * (g - c) + 1);
    const double R = 0.5 * (g - c) * (g - c) / ((g + c) * (g + c)) * (1 + a * a / (bb * bb));
    *reflectance = static_cast<float>(R);
    *transmittance = static_cast<float>(1 - R);
  } else {
    *reflectance = 0, *transmittance = 1;
  }
  const double sign = entering ? 1.0 : -1.0;
  const double k = (1 / eta) * (1 / eta) * (1 - c * c);
  if (k > 1) {
    *reflectance = 1, *transmittance = 0;
    return entering;
  }
  const double f = c / eta - std::sqrt(1 - k);
  for (int a = 0; a < 3; ++a) out[a] = static_cast<float>(I[a] / eta + f * sign * N[a]);
  return entering;
}

LX_Medium* Determine_Next_Medium(LX_Medium* out, LX_Ray* ray) {
  LX_Shade_Info* S = ray->shade;
  *out = Air_Medium;
  if (!S) return out;
  bool entering = true;
  for (LX_Ray* a = ray->parent; a; a = a->parent)
    if (a->shade && a->shade != S && a->shade->medium_transition != 0 && same_instance(a->shade, S)) entering = !entering;
  S->medium_transition = entering ? 1 : -1;
  if (entering) {
    out->index = S->surface ? S->surface->ior : 1.0f;
    return out;
  }
  if (ray->depth >= 21) return out;
  Comm_Type* stack[22];
  int top = 0;
  for (LX_Ray* a = ray; a; a = a->parent) {
    LX_Shade_Info* sh = a->shade;
    if (!sh || sh->medium_transition == 0) continue;
    if (a != ray && sh == S) continue;
    if (sh->medium_transition < 0) {
      if (top < 22) stack[top++] = sh->instance;
      continue;
    }
    int k = top - 1;
    while (k >= 0 && stack[k] != sh->instance) --k;
    if (k >= 0) {
      stack[k] = nullptr;
      while (top > 0 && !stack[top - 1]) --top;
      continue;
    }
    out->index = sh->surface ? sh->surface->ior : 1.0f;
    return out;
  }
  return out;
}

void LX_RT_Compute_Shadow_Blockage(LX_Ray* shadow_ray, LX_RT_Hit_Record* hit) {
  shadow_ray->segment_length = static_cast<float>(hit->distance);
  const LX_RayTrace_GeometryNode_Info* geo = hit->record ? LX_RT_Geometry_Of(hit->record->primitive) : nullptr;
  const LX_IndexedPolygons_Struct* mesh = geo ? geo->mesh : nullptr;
  Surface_Type* surface = hit->record ? surface_at(hit, mesh) : nullptr;
  // Only a textured surface at a point with texture coordinates lets light
  // through, as much as its layers leave of the face opacity; every other
  // hit blocks.
  float uvw[3] = {0, 0, 1};
  const bool textured = surface && shading_of(surface) == kSmooth && Lv_RT_Frame_Textures &&
                        !(surface->flags & 0x100) && (surface->flags & (0x08 | 0x10)) &&
                        (LX_RT_Interpolate_Projected(hit, LX_RT_PROJECTED_TEXTURES, uvw) ||
                         InterpolateVertexTexture(hit, uvw));
  if (!textured) {
    shadow_ray->contribution = 0;
    return;
  }
  uvw[2] = 1;
  float colours[4][4] = {}, point[4] = {0, 0, 0, 1}, normal[4] = {0, 0, 1, 0};
  for (int a = 0; a < 3; ++a)
    point[a] = static_cast<float>(shadow_ray->origin[a] + hit->distance * shadow_ray->direction[a]);
  LX_Txtr_Sample_Info ts{};
  ts.worker = shadow_ray->thread_index;
  ts.point = point;
  ts.normal = normal;
  ts.diffuse = colours[0], ts.ambient = colours[1], ts.luminous = colours[2], ts.specular = colours[3];
  for (int k = 0; k < 4; ++k) ts.corner_points[k] = point, ts.corner_normals[k] = normal;
  ts.face_opacity = surface->face_opacity;
  ts.reflect_opacity = surface->reflect_opacity;
  ts.texture_kinds = 192;
  LX_Txtr_Footprint footprint{};
  for (float*& corner : footprint.corners) corner = uvw;
  footprint.centre_u = uvw[0];
  footprint.centre_v = uvw[1];
  ProcessTexture(surface, &ts, &footprint, nullptr, &hit->record->from_eye, 1);
  shadow_ray->contribution *= 1.0f - ts.face_opacity;
}

Surface_Type* LX_RT_Compute_ShadowRay_Attentuation(LX_Ray* shadow_ray, Surface_Type** per_polygon,
                                                   Surface_Type* primitive_surface, std::int32_t triangle) {
  Surface_Type* s = per_polygon ? per_polygon[triangle] : nullptr;
  if (!s || s == rt_inherited_surf_marker) s = primitive_surface;
  if (s) shadow_ray->contribution *= 1 - s->face_opacity;
  return s;
}
