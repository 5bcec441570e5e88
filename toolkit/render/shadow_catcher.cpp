// The shadow catcher: an invisible receiver that shows only the shadows
// falling on it, black with the shadow's density as alpha, so rendered
// objects can be laid over a photograph together with their shadows.
#include <algorithm>
#include <cmath>

#include "toolkit/render/pipeline.h"
#include "toolkit/render/raytrace_services.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_blocks.h"

namespace {

// Turns the light blocked at a receiver sample into one opacity. Shade_Shadow_Catcher takes a
// single factor from light_visibility, the product of what shadow maps or traced rays let through
// for the scene's lights, and makes alpha from the blocked share while the colour outputs go
// black. The light list, render level and ray-tracing settings come from curr_scene, and the
// lights' eye-space positions and directions must be current before the call.
constexpr float kCatcherLow = 0.002f;

float catcher_dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The first override naming the light decides; without an instance, attributes or a match the
// light stays on.
bool illumination_off(const Comm_Type* instance, const Comm_Type* light) {
  if (!instance || !instance->payload) return false;
  const LX_Instance_Struct* i = LX_Instance_Of(instance);
  if (!i->attributes) return false;
  for (const LX_Light_Override* o = i->attributes->light_overrides; o; o = o->next)
    if (o->light == light) return !o->illumination;
  return false;
}

// The visibility of every light at the sample, multiplied.
float light_visibility(LX_Shade_Info* shade, LX_Ray* ray) {
  LX_Scene* s = curr_scene;
  const LX_RT_Params* rt = s->rt_params;
  const bool traced = s->render_level == LX_RENDER_RAYTRACE ||
                      (s->render_level == LX_RENDER_ZSCANLINE && rt && rt->scan_plus_rt);
  float g = 1.0f;
  for (Comm_Type* node = s->lights.head; node && g >= kCatcherLow; node = node->next) {
    LX_Light_Struct* l = LX_Light_Of(node);
    if (!l || !l->enabled || l->type == Lt_AMBIENT || l->intensity < kCatcherLow) continue;
    if (illumination_off(shade->instance, node)) continue;
    float L[3] = {0, 0, -1};
    if (l->type == Lt_DIRECTION) {
      L[0] = l->eye_direction.x, L[1] = l->eye_direction.y, L[2] = l->eye_direction.z;
    } else {
      const float* p = shade->point;
      const float v[3] = {l->eye_location.x - p[0], l->eye_location.y - p[1], l->eye_location.z - p[2]};
      const float d = std::sqrt(catcher_dot(v, v));
      // A light exactly at the sample has no direction, so L keeps (0, 0, -1) rather than being
      // divided by zero.
      if (d > 0.0f) {
        for (int i = 0; i < 3; ++i) L[i] = v[i] / d;
      } else {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_LITE_TOO_CLOSE", "Shade_Shadow_Catcher()", node->name ? node->name : "");
      }
    }
    // L points towards the light: with cos_cutoff 0.866, a dot product of 0.8 is outside and the
    // spot adds no shadow.
    const bool outside_cone = l->type == Lt_SPOT && l->dropoff > 0 && l->cos_cutoff >= catcher_dot(&l->eye_direction.x, L);
    if (l->shadow_type == 487 && l->shadow_maps && !(rt && rt->trace_all_shadows && traced)) {
      if (outside_cone) continue;
      // SampleShadow walks the rest of the list itself, so only the first usable map is passed; a
      // call per map would multiply the same shadows in again.
      for (LX_Shadowmap_Node* m = l->shadow_maps; m; m = m->next)
        if (m->enabled && m->generated) {
          float ambient = 0.0f;
          g *= SampleShadow(m, shade->texture_sample, &ambient);
          break;
        }
    }
    // Never runs after the map branch for the same light: a 487 light needs trace_all_shadows in a
    // traced render here, and that closes the other branch.
    if (traced && rt && rt->trace_shadows && (l->shadow_type == 808 || rt->trace_all_shadows)) {
      if (outside_cone) continue;
      g *= Lv_Render_Raytrace_Seam.trace_shadow_ray(l, ray, s);
    }
  }
  return g;
}

}  // namespace

float Shade_Shadow_Catcher(LX_Shade_Info* shade, LX_Ray* ray) {
  if (ray) ray->shade = shade;
  // With transparency off or no shadows wanted, g is 1 and alpha becomes 0.
  const float g = curr_scene->transparency && shade->shadows_wanted ? light_visibility(shade, ray) : 1.0f;
  if (shade->diffuse_output) shade->diffuse_output[0] = shade->diffuse_output[1] = shade->diffuse_output[2] = 0.0f;
  if (shade->specular_output) std::fill(shade->specular_output, shade->specular_output + 4, 0.0f);
  const LX_Txtr_Sample_Info* t = shade->texture_sample;
  const Surface_Type* surf = shade->surface;
  const float ka = t ? t->ambient_coeff : (surf ? surf->ambient : 0.0f);
  const float kl = t ? t->luminous_coeff : (surf ? surf->luminous : 0.0f);
  // Ambient and luminous light thin the shadow: ka 0.2, kl 0.1 and g 0.25 give 0.7 * 0.75 = 0.525,
  // and ka + kl of 1 or more gives 0.
  const float alpha = (1.0f - std::min(1.0f, ka + kl)) * (1.0f - g);
  if (shade->combined_output) {
    if (shade->output) shade->output[3] = alpha;
  } else if (shade->diffuse_output) {
    shade->diffuse_output[3] = alpha;
  }
  return alpha;
}
