// The renderer's ray-tracing seam and its defaults until the ray tracer
// fills it: nothing is ray traced, shadow rays see their light, reflection
// rays are not made, and a scanline sample's ray is the eye ray toward it.
#include "toolkit/render/raytrace_services.h"

#include <cmath>

#include "toolkit/render/render_transforms.h"
#include "toolkit/render/shade.h"

namespace {

int nothing_traced(LX_SubScanlines_Info*) { return 0; }
int no_subtree_traced(Comm_Type*, LX_SubScanlines_Info*) { return 0; }
void no_raytracing_end() {}
void nothing_to_release() {}
float light_unshadowed(LX_Light_Struct*, LX_Ray*, LX_Scene*) { return 1.0f; }
void reflection_not_made(LX_Ray*, float, float*, float* out) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = -1.0f;
}
void refraction_brings_nothing(LX_Ray*, float, float*, float*, float*, short, float* out) {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
}

// The eye ray of a scanline sample: from the eye toward the point under a
// perspective camera, straight down the view axis otherwise.
void eye_ray(LX_Ray* ray, LX_Shade_Info* shade) {
  *ray = LX_Ray{};
  ray->depth = 1;
  ray->kind = LX_RAY_PRIMARY;
  ray->contribution = 1.0f;
  if (Lv_Projection.projection != LX_PROJ_ORTHOGRAPHIC && shade && shade->point) {
    const float* p = shade->point;
    const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (length > 0.0f) {
      for (int i = 0; i < 3; ++i) ray->direction[i] = p[i] / length;
    } else {
      ray->direction[2] = 1.0f;
    }
    ray->segment_length = Lv_Projection.distance;
  } else {
    ray->direction[2] = 1.0f;
    ray->segment_length = 1.5e20f;
    // The orthographic ray starts in the window plane under the sample.
    if (shade && shade->point) {
      ray->origin[0] = shade->point[0];
      ray->origin[1] = shade->point[1];
    }
  }
  if (shade) {
    shade->ray = ray;
    shade->origin_triangle = 2147483647;
    shade->origin_primitive = nullptr;
  }
}

}  // namespace

extern constexpr LX_Render_Raytrace_Seam Lv_Render_Raytrace_Seam_Defaults = {
    .raytrace_world = nothing_traced,
    .raytrace_subset_of_children = no_subtree_traced,
    .end_raytracing_mode = no_raytracing_end,
    .release_raytracing_data = nothing_to_release,
    .trace_shadow_ray = light_unshadowed,
    .trace_reflection_ray = reflection_not_made,
    .trace_refraction_ray = refraction_brings_nothing,
    .scanline_init_rayinfo = eye_ray,
};

LX_Render_Raytrace_Seam Lv_Render_Raytrace_Seam = Lv_Render_Raytrace_Seam_Defaults;
