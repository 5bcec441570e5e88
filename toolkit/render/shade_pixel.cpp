// Shade_Pixel: the toolkit's lighting model for one surface sample
// (diffuse, Phong and Blinn highlights, spot cones and decay, shadows, the
// traced rays, environment terms, luminous blend, transparency), and the
// vertex shading of the rasterisers that do not shade per pixel.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include "toolkit/render/pipeline.h"
#include "toolkit/render/raytrace_services.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_blocks.h"

// One program-wide count; shading threads add to it, and converting it to an integer gives the
// total.
LX_Shaded_Pixel_Counter Lv_Shaded_Pixel_Count;

void LX_Shaded_Pixel_Counter::add() noexcept {
  // Threads take lines in the order they first shade.
  static std::atomic<unsigned> threads{0};
  thread_local const unsigned line = threads.fetch_add(1, std::memory_order_relaxed) % 16;
  lines_[line].n.fetch_add(1, std::memory_order_relaxed);
}

// The lines are read one after another without stopping the writers, so a total taken while
// threads are shading is approximate. It is exact once they have finished.
LX_Shaded_Pixel_Counter::operator std::int64_t() const noexcept {
  std::int64_t sum = 0;
  for (const Line& l : lines_) sum += l.n.load(std::memory_order_relaxed);
  return sum;
}

LX_Shaded_Pixel_Counter& LX_Shaded_Pixel_Counter::operator=(std::int64_t value) noexcept {
  for (Line& l : lines_) l.n.store(0, std::memory_order_relaxed);
  lines_[0].n.store(value, std::memory_order_relaxed);
  return *this;
}

namespace {

// Threshold under which an intensity or a weight is treated as contributing nothing. On a 0 to 255
// scale it is 0.51, about half a step.
constexpr float kLow = 0.002f;

// Reads three consecutive floats, so callers can pass the address of the x member of a vector
// record.
float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Can be true with rt_params null when the level is full ray tracing, so callers must still test
// rt_params before reading its switches.
bool frame_ray_traced(const LX_Scene* s) {
  return s->render_level == LX_RENDER_RAYTRACE ||
         (s->render_level == LX_RENDER_ZSCANLINE && s->rt_params && s->rt_params->scan_plus_rt);
}

// L toward the light and the distance d (direction lights: d 0). False
// when the light sits at the sample.
bool toward_light(const LX_Light_Struct* l, const float* point, float* L, float* d) {
  if (l->type == Lt_DIRECTION) {
    // The stored direction is used without normalising, so it has to be unit length and point from
    // the scene toward the light.
    L[0] = l->eye_direction.x, L[1] = l->eye_direction.y, L[2] = l->eye_direction.z;
    *d = 0.0f;
    return true;
  }
  const float v[3] = {l->eye_location.x - point[0], l->eye_location.y - point[1], l->eye_location.z - point[2]};
  const float length = std::sqrt(dot3(v, v));
  // Written as a negated test so that a NaN length is refused too. L and d are left untouched in
  // that case and the caller must supply its own values.
  if (!(length > 0.0f)) return false;
  for (int i = 0; i < 3; ++i) L[i] = v[i] / length;
  *d = length;
  return true;
}

// Lights that would light the sample from the normal's side minus those
// from behind decide whether a slightly back-facing sample keeps its normal.
bool more_lights_in_front(const LX_Scene* s, const float* point, const float* normal) {
  int front = 0, behind = 0;
  for (Comm_Type* node = s->lights.head; node; node = node->next) {
    const LX_Light_Struct* l = LX_Light_Of(node);
    // Lights that are off, ambient or dimmer than 0.1 have no vote. Negative lights fall under the
    // same limit.
    if (!l || !l->enabled || l->intensity < 0.1f || l->type == Lt_AMBIENT) continue;
    float L[3], d;
    if (!toward_light(l, point, L, &d)) continue;
    if (dot3(normal, L) > 0.0f) ++front;
    else ++behind;
  }
  // A tie, including no voting light at all, returns false, and the caller then turns the normal.
  return behind < front;
}

// Finds the instance's own switches for one light; the first matching entry wins. Null means that
// the light's own diffuse and specular switches hold unchanged.
const LX_Light_Override* override_for(const Comm_Type* instance, const Comm_Type* light) {
  if (!instance || !instance->payload) return nullptr;
  const LX_Instance_Struct* i = LX_Instance_Of(instance);
  if (!i->attributes) return nullptr;
  for (const LX_Light_Override* o = i->attributes->light_overrides; o; o = o->next)
    if (o->light == light) return o;
  return nullptr;
}

float pow_k(float x, std::int16_t k) {
  if (k == 1) return x;
  if (k == 2) return x * x;
  if (k == 3) return x * x * x;
  return compute_power(x, k);
}

// The spot cone and penumbra and the distance decay of a point or spot
// light on intensity I.
float shape_light(const LX_Light_Struct* l, const float* L, float d, float I, float* cone) {
  // The caller's cone value is overwritten only for a spot with a positive dropoff, so the caller
  // must set it beforehand.
  if (l->type == Lt_SPOT && l->dropoff > 0) {
    const float a = dot3(&l->eye_direction.x, L);
    *cone = a;
    if (a > l->cos_cutoff) {
      I *= l->dropoff == 1 ? a : compute_power(a, l->dropoff);
      if (a < l->cos_inner) {
        const float span = l->cos_inner - l->cos_cutoff;
        if (span > 0.0f) I *= (a - l->cos_cutoff) / span;
      }
    } else {
      I = 0.0f;
    }
  }
  // A light at the sample has d <= 0: no ratio can be formed, so no decay.
  if (l->decay > 0 && I > kLow && d > 0.0f) {
    const float r = l->unity_distance, q = l->decay_divisor;
    // With r 10, q 5 and d 20 the ratio is 1 / (10 / 5 + 1) = 1/3, so a decay of 2 leaves 1/9 of
    // the light. With q near zero the ratio is r / d = 0.5, and a decay of 2 leaves a quarter.
    const float ratio = q > 1e-4f && d > r ? 1.0f / ((d - r) / q + 1.0f) : r / d;
    // Up to the unity distance the ratio is 1 or more and is ignored, so closeness never brightens
    // a light beyond its intensity.
    if (ratio < 1.0f) I *= pow_k(ratio, l->decay);
  }
  return I;
}

// D collects what belongs to the surface body: diffuse, ambient, luminous, fog and refraction. P
// collects what is laid over it: highlights, environment and reflection. D starts with full alpha
// and P with none, since P gains coverage only as light is added.
struct Accumulators {
  float D[4] = {0, 0, 0, 1};
  float P[4] = {0, 0, 0, 0};
};

// Adds one light's highlight to P. The caller guarantees that cL, the cosine between N and L, is
// positive, and g arrives as the specular coefficient times the light's remaining intensity.
void add_specular(const Surface_Type* surf, const float* N, const float* V, const float* L, float cL, float g,
                  const float* spec, const LX_RGBA& lc, Accumulators& acc) {
  if (surf->specular_model == LX_CODE_PHONG) {
    if (surf->shininess <= 0) return;
    float R[3];
    // Mirrors L about N. The result is unit length only if both inputs are.
    for (int i = 0; i < 3; ++i) R[i] = 2.0f * cL * N[i] - L[i];
    const float p = dot3(V, R);
    if (!(p > 0.0f)) return;
    g *= compute_power(p, surf->shininess);
    const float m = surf->phong_metal;
    float largest = 0.0f;
    const float c[3] = {lc.r, lc.g, lc.b};
    for (int i = 0; i < 3; ++i) {
      // The metal value blends from a highlight in the light's colour at 0 to one tinted by the
      // specular colour at 1. With m 0.5 and a channel of 0.2 the factor is 0.5 + 0.1 = 0.6.
      const float f = g * (1.0f - m + m * spec[i]);
      acc.P[i] += f * c[i];
      largest = std::max(largest, f);
    }
    // The alpha grows by the strongest channel, before the light's colour is applied, so a tinted
    // highlight still covers what lies behind it.
    acc.P[3] += largest;
    return;
  }
  if (surf->specular_model != LX_CODE_BLINN) return;
  float H[3] = {L[0] + V[0], L[1] + V[1], L[2] + V[2]};
  const float hl = std::sqrt(dot3(H, H));
  // L and V cancel when the light is exactly opposite the viewer. The normal then stands in for
  // the half vector, which avoids dividing by zero.
  if (hl > 0.0f) {
    for (float& h : H) h /= hl;
  } else {
    for (int i = 0; i < 3; ++i) H[i] = N[i];
  }
  const float h = dot3(N, H), c = dot3(N, V), vh = dot3(V, H);
  // c and vh are divisors below. A normal turned away from the viewer gets no highlight either.
  if (!(c > 0.0f) || !(vh != 0.0f)) return;
  const float c3 = surf->c3 * surf->c3;
  // The squared ratio peaks at 1 when H coincides with N. With surf->c3 at 0.5 the squared value
  // is 0.25, giving 0.25 / 0.25 = 1 at h = 1 and 0.25 squared = 0.0625 at h = 0, so a smaller
  // value makes a tighter highlight.
  const float facet_root = c3 / (h * h * (c3 - 1.0f) + 1.0f);
  const float facet = facet_root * facet_root;
  // The smallest of the three terms models facets hiding each other from the viewer or from the
  // light. Dividing by c strengthens highlights at grazing views.
  const float shadowing = std::min({1.0f, 2.0f * h * c / vh, 2.0f * h * cL / vh}) / c;
  g *= facet * shadowing;
  if (!(std::fabs(g) > kLow)) return;
  const float n = surf->blinn_ior, u = vh;
  // Unpolarised dielectric Fresnel reflectance. For n 1.5 and u 1, j is 1.5, jp 2.5, jm 0.5, and a
  // and b are both 1.5, which gives 0.5 * 0.04 * 2 = 0.04. An index below 1 sets j to 0.
  const float j = n >= 1.0f ? std::sqrt(std::max(0.0f, n * n + u * u - 1.0f)) : 0.0f;
  const float jp = j + u, jm = j - u;
  const float a = u * jp - 1.0f, b = u * jm + 1.0f;
  if (jp == 0.0f || b == 0.0f) return;
  const float fresnel = 0.5f * (jm * jm) / (jp * jp) * (1.0f + (a * a) / (b * b));
  g *= fresnel;
  const float m = surf->blinn_metal;
  const float col[3] = {lc.r, lc.g, lc.b};
  // The same metal blend as in the Phong branch, written differently. Here the alpha takes g
  // itself, not the strongest tinted channel.
  for (int i = 0; i < 3; ++i) acc.P[i] += g * (1.0f + m * (spec[i] - 1.0f)) * col[i];
  acc.P[3] += g;
}

// The luminance the environment terms dim by: integer weights 71, 150, 28.
float lit_luminance(const float* D) {
  const auto byte = [](float v) { return static_cast<int>(std::trunc(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  // The weights add up to 249 and the shift divides by 256, so full white gives 248, or about
  // 0.97, and not exactly 1.
  const int y = (byte(D[0]) * 71 + byte(D[1]) * 150 + byte(D[2]) * 28) >> 8;
  return std::clamp(static_cast<float>(y) / 255.0f, 0.0f, 1.0f);
}

void add_environment(float w, float Y, float dimming, const float* E, const float* tint, float metal,
                     Accumulators& acc) {
  // A dimming near zero leaves the reflection at full weight whatever the lighting. Otherwise it
  // follows the lit brightness: weight 0.5, Y 0.8 and dimming 0.25 give 0.5 * 0.8 * 0.75 = 0.3.
  if (dimming > 1e-4f) w *= Y * (1.0f - dimming);
  acc.P[3] += w;
  for (int i = 0; i < 3; ++i) acc.P[i] += E[i] * w * (1.0f - metal + metal * tint[i]);
}

// Adds each environment map the surface uses to P. The samplers share one result convention:
// positive means E holds a colour, zero adds nothing, negative switches that map off for later
// samples.
void environment_terms(LX_Shade_Info* shade, const LX_Ray* ray, const float* B, float Y, Accumulators& acc) {
  Surface_Type* surf = shade->surface;
  LX_Txtr_Sample_Info* sample = shade->texture_sample;
  // The maps are looked up over the sample's footprint, so without corner points and normals no
  // term is added.
  if (!sample || !sample->corner_points[0] || !sample->corner_normals[0]) return;
  const float m = surf->phong_metal;
  float E[4] = {0, 0, 0, 1};
  LX_Instance_Attributes* automatic = shade->instance ? LX_Instance_Of(shade->instance)->attributes : nullptr;
  if (LX_CubicalEnvMap_Params* c = surf->cubical_map; c && c->in_use && !c->automatic) {
    const int r = lx_sample_cubical_env_map(c->faces, sample, E, B, ray);
    if (r < 0) c->in_use = 0;
    else if (r > 0) add_environment(c->reflect_coeff, Y, c->dimming, E, shade->specular, m, acc);
  }
  // The faces come from the instance while the strength and dimming come from the surface. A
  // failure therefore clears only the instance's valid flag, and other instances with the same
  // surface keep their maps.
  if (LX_CubicalEnvMap_Params* c = surf->cubical_map; c && c->in_use && c->automatic && automatic &&
                                                      automatic->cubenvmap && automatic->cubenvmap->valid) {
    const int r = lx_sample_cubical_env_map(automatic->cubenvmap->faces, sample, E, B, ray);
    if (r < 0) automatic->cubenvmap->valid = 0;
    else if (r > 0) add_environment(c->reflect_coeff, Y, c->dimming, E, shade->specular, m, acc);
  }
  if (LX_SphEnvMap_Params* sp = surf->spherical_map; sp && sp->in_use) {
    const int r = lx_sample_spherical_env_map(surf, sample, E, B, ray);
    if (r < 0) sp->in_use = 0;
    else if (r > 0) add_environment(sp->reflect_coeff, Y, sp->dimming, E, shade->specular, m, acc);
  }
  if (LX_Chrome_Params* ch = surf->chrome; ch && ch->enabled && ch->reflect_coeff > 0.0f) {
    lx_sample_chrome(surf, sample, E, B, ray);
    // Chrome has no result to test and passes a dimming of 0, so its weight does not depend on the
    // lighting.
    add_environment(ch->reflect_coeff, Y, 0.0f, E, shade->specular, m, acc);
  }
  if (LX_ReflectMap_Params* rm = surf->reflection_map; rm && rm->in_use && !rm->automatic) {
    const LX_Scene* s = curr_scene;
    // Unless field_rendering is 271 or the preview is on, the row is halved, so pixel rows 10 and
    // 11 both read image row 5.
    const int row = s->field_rendering == 271 || s->fast_preview ? shade->pixel_y : shade->pixel_y / 2;
    const int r = Sample_Reflection_Map(surf, shade->pixel_x, row, &rm->image, rm->inverse_width,
                                        rm->inverse_height, E);
    if (r < 0) rm->in_use = 0;
    else if (r > 0) add_environment(rm->reflect_coeff, Y, rm->dimming, E, shade->diffuse, m, acc);
  }
  if (LX_ReflectMap_Params* rm = surf->reflection_map; rm && rm->in_use && rm->automatic && automatic &&
                                                       automatic->reflectmap && automatic->reflectmap->valid) {
    LX_AutoReflectMap_Attributes* am = automatic->reflectmap;
    const LX_Scene* s = curr_scene;
    const int row = s->field_rendering == 271 || s->fast_preview ? shade->pixel_y : shade->pixel_y / 2;
    const int r = Sample_Reflection_Map(surf, shade->pixel_x, row, &am->image, rm->inverse_width,
                                        rm->inverse_height, E);
    if (r < 0) am->valid = 0;
    else if (r > 0) add_environment(rm->reflect_coeff, Y, rm->dimming, E, shade->diffuse, m, acc);
  }
}

}  // namespace

// Sums the lights first, then traces refraction and reflection, then adds ambient, environment,
// luminous and atmosphere, and last mixes in the refracted colour and writes the output. The order
// matters: several steps read what the previous ones left in D, and the ambient and reflection
// weights are complete only after the light loop and the refraction ray.
void Shade_Pixel(LX_Shade_Info* shade, LX_Ray* ray) {
  LX_Scene* s = curr_scene;
  Surface_Type* surf = shade->surface;
  Lv_Shaded_Pixel_Count.add();
  if (ray) ray->shade = shade;
  Accumulators acc;
  float A[3] = {0, 0, 0};
  bool ambient_seen = false;
  // f dims the ambient light in shadow, T is the refracted colour with weight wt, and rx is extra
  // reflection handed back by the refraction ray.
  float f = 1.0f, T[4] = {0, 0, 0, 0}, wt = 0.0f, rx = 0.0f;
  bool fall_back = false;
  const float* point = shade->point;
  // A copy, because the normal may be turned below and the caller's must stay unchanged.
  float N[3] = {shade->shading_normal[0], shade->shading_normal[1], shade->shading_normal[2]};
  float B[3] = {0, 0, 0};
  const float* G = shade->geometric_normal;
  if (G)
    for (int i = 0; i < 3; ++i) B[i] = N[i] - G[i];
  float V[3] = {0, 0, -1};
  if (ray)
    for (int i = 0; i < 3; ++i) V[i] = -ray->direction[i];

  // Back faces turn toward the viewer unless most lights shine on their front.
  float c = dot3(N, V);
  // Facing is judged by the geometric normal where there is one, since an interpolated or bumped
  // normal can point the other way near a silhouette.
  const float cg = G ? dot3(G, V) : c;
  if (cg < 0.0f) {
    // Only surfaces less than about 14.5 degrees past edge-on (sine 0.25) can keep their normal;
    // beyond that they are turned without asking the lights.
    const bool keep = cg > -0.25f && s->lights.head && more_lights_in_front(s, point, G ? G : N);
    if (!keep) {
      for (float& n : N) n = -n;
      c = -c;
    }
  }
  if (surf->edge_enabled && s->transparency) {
    // 1 where the surface faces the viewer, falling to 0 edge-on for a positive exponent. It is
    // stored in the record because lx_merge_transparent_shade needs it after this call.
    const float e = surf->edge_exponent < 1e-5f ? 1.0f
                    : surf->edge_exponent == 1.0f ? std::fabs(c)
                                                  : std::pow(std::fabs(c), surf->edge_exponent);
    shade->edge_factor = e;
  }
  const LX_Txtr_Sample_Info* ts = shade->texture_sample;
  float kl, ka, kd, ks, kr, t;
  // Texture layers may have changed the coefficients, so the sample's values take precedence over
  // the surface's.
  if (ts) {
    kl = ts->luminous_coeff, ka = ts->ambient_coeff, kd = ts->diffuse_coeff, ks = ts->specular_coeff,
    kr = ts->reflect_coeff, t = 1.0f - ts->face_opacity;
  } else {
    kl = surf->luminous, ka = surf->ambient, kd = surf->diffuse, ks = surf->specular, kr = surf->reflect,
    t = 1.0f - surf->face_opacity;
  }
  if (surf->edge_enabled) {
    // Moves from the edge opacity to the face opacity as the factor goes from 0 to 1. Edge 0.2,
    // face 0.8 and factor 0.5 give an opacity of 0.5.
    const float o = std::clamp(surf->edge_opacity + ((1.0f - t) - surf->edge_opacity) * shade->edge_factor, 0.0f, 1.0f);
    t = 1.0f - o;
  }
  const bool traced = frame_ray_traced(s);
  const LX_RT_Params* rt = s->rt_params;

  for (Comm_Type* node = s->lights.head; node; node = node->next) {
    LX_Light_Struct* l = LX_Light_Of(node);
    if (!l || !l->enabled) continue;
    std::int16_t use_diffuse = l->diffuse, use_specular = l->specular;
    if (const LX_Light_Override* o = override_for(shade->instance, node)) {
      // An override can only take components away. This test comes before the ambient case, so it
      // can remove an ambient light as well.
      if (!o->illumination || (!o->diffuse && !o->specular)) continue;
      if (!o->diffuse) use_diffuse = 0;
      if (!o->specular) use_specular = 0;
    }
    float I = l->intensity;
    const LX_RGBA& lc = l->colour;
    if (l->type == Lt_AMBIENT) {
      if (I >= kLow) {
        // Ambient light is only gathered here. It is applied after the loop, when every light's
        // shadow has had its say in f.
        A[0] += lc.r * I, A[1] += lc.g * I, A[2] += lc.b * I;
        ambient_seen = true;
      }
      continue;
    }
    float L[3] = {0, 0, -1}, d = -1.0f;
    if (!toward_light(l, point, L, &d)) {
      Lx_Report_Error(LX_WARNING, "ERR_LITE_TOO_CLOSE", "Shade_Pixel()", node->name ? node->name : "");
      // The light is then treated as lying toward the viewer, and the negative distance turns its
      // decay off.
      L[0] = L[1] = 0.0f, L[2] = -1.0f, d = -1.0f;
    }
    const bool spot_cone = l->type == Lt_SPOT && l->dropoff > 0;
    // Tested before the shadows so that no map is sampled and no ray traced for a point the cone
    // cannot reach.
    const bool outside_cone = spot_cone && l->cos_cutoff >= dot3(&l->eye_direction.x, L);
    float spot_ambient = 1.0f;
    // Marks a light that adds nothing more. The loop body is not left early, because a spot's
    // ambient shadow still has to be applied at its end.
    bool ended = false;
    if (shade->shadows_wanted && l->shadow_type == 487 && l->shadow_maps &&
        !(rt && rt->trace_all_shadows && traced)) {
      float v = 1.0f, a = 0.0f;
      if (outside_cone) {
        v = 0.0f;
      } else {
        // Only the first map that is enabled and generated counts. With none, v stays 1 and the
        // light is unshadowed.
        for (LX_Shadowmap_Node* m = l->shadow_maps; m; m = m->next)
          if (m->enabled && m->generated) {
            v = SampleShadow(m, shade->texture_sample, &a);
            break;
          }
      }
      if (v < 1.0f && a > 0.0f) {
        // Carries part of the shadow over to the ambient light: v 0.25 and a 0.4 give 1 - 0.4 *
        // 0.75 = 0.7. A spot's factor waits until its cone has been checked; the others apply at
        // once.
        const float sa = 1.0f - a * (1.0f - v);
        if (l->type == Lt_SPOT) spot_ambient = sa;
        else f *= sa;
      }
      if (v < kLow) ended = true;
      else I *= v;
    }
    if (!ended && shade->shadows_wanted && traced && rt && rt->trace_shadows &&
        (l->shadow_type == 808 || (l->shadow_type == 487 && rt->trace_all_shadows))) {
      const float v = outside_cone ? 0.0f : Lv_Render_Raytrace_Seam.trace_shadow_ray(l, ray, s);
      if (v < kLow) ended = true;
      else I *= v;
    }
    // The absolute value lets negative lights through, so they can take light away.
    if (!ended && std::fabs(I) < kLow) ended = true;
    // Set here because shape_light is skipped for a light that has ended, yet the test at the end
    // of the loop still reads it.
    float cone = dot3(&l->eye_direction.x, L);
    if (!ended && l->type != Lt_DIRECTION) I = shape_light(l, L, d, I, &cone);
    if (!ended && std::fabs(I) >= kLow && (kd != 0.0f || ks != 0.0f) && (use_diffuse || use_specular)) {
      const float cL = dot3(N, L);
      if (cL > 0.0f) {
        const float k = cL * kd * I;
        if (std::fabs(k) > kLow && use_diffuse) {
          acc.D[0] += shade->diffuse[0] * k * lc.r;
          acc.D[1] += shade->diffuse[1] * k * lc.g;
          acc.D[2] += shade->diffuse[2] * k * lc.b;
        }
        const float g = ks * I;
        if (std::fabs(g) > kLow && use_specular) add_specular(surf, N, V, L, cL, g, shade->specular, lc, acc);
      }
    }
    if (spot_cone && spot_ambient != 1.0f && cone > l->cos_cutoff) f *= spot_ambient;
  }

  // Refraction and reflection rays.
  if (rt && rt->trace_refraction && t > kLow && s->transparency && traced &&
      !(s->render_level == LX_RENDER_ZSCANLINE && surf->ior == 1.0f && ray && ray->kind == LX_RAY_PRIMARY)) {
    // The weight is saved first because the call receives t by address and may change it. A
    // primary scanline sample with an index of 1 does not get here and keeps a wt of 0.
    wt = t;
    Lv_Render_Raytrace_Seam.trace_refraction_ray(ray, t, N, &rx, &t, surf->fresnel, T);
    shade->refraction_traced = 1;
  }
  // Refraction has to run before this sum, since rx joins the surface's own reflection here.
  const float wr = kr + rx;
  if (wr > kLow && traced && rt && rt->trace_reflections) {
    shade->medium_transition = 0;
    float Q[4] = {0, 0, 0, 1};
    Lv_Render_Raytrace_Seam.trace_reflection_ray(ray, wr, N, Q);
    // The sign of the returned alpha decides: positive adds the reflected colour, negative asks
    // for the surface's own colour in its place further down, and zero adds nothing.
    if (Q[3] > 0.0f) {
      const float m = surf->phong_metal;
      for (int i = 0; i < 3; ++i) acc.P[i] += Q[i] * wr * (1.0f - m + m * shade->specular[i]);
      acc.P[3] += wr * Q[3];
    } else if (Q[3] < 0.0f) {
      fall_back = true;
    }
  }
  if (ambient_seen) {
    const float k = f * ka;
    for (int i = 0; i < 3; ++i) acc.D[i] += A[i] * shade->ambient[i] * k;
  }
  // Taken after the ambient light and before the luminous blend, so reflections are dimmed by
  // received light only and not by glow or highlights.
  const float Y = lit_luminance(acc.D);
  if (shade->frame_textures && shade->envmaps_wanted) environment_terms(shade, ray, B, Y, acc);
  if (kl > 1e-6f) {
    kl = std::min(kl, 1.0f);
    // From 0.99 on, the luminous colour replaces the lit colour outright, alpha included.
    // Highlights and reflections in P remain.
    if (kl >= 0.99f) {
      for (int i = 0; i < 4; ++i) acc.D[i] = shade->luminous[i];
    } else {
      for (int i = 0; i < 4; ++i) acc.D[i] = acc.D[i] * (1.0f - kl) + shade->luminous[i] * kl;
    }
  }
  if (s->mist || s->fog) {
    float distance = 0.0f;
    if (ray) {
      float v[3];
      for (int i = 0; i < 3; ++i) v[i] = point[i] - ray->origin[i];
      // Measured from the ray's origin, so for a reflected or refracted ray it covers that ray's
      // own stretch and not the way from the eye. P is not passed on and gets no fog here.
      distance = std::sqrt(dot3(v, v));
    }
    Compute_Atmospheric_Effects(shade->pixel_x, shade->pixel_y, distance, point, acc.D, 1);
  }
  if (fall_back)
    for (int i = 0; i < 4; ++i) acc.P[i] += acc.D[i] * wr;
  const float rho = ts ? ts->reflect_opacity : surf->reflect_opacity;
  if (rho < 1.0f)
    for (float& p : acc.P) p *= rho;
  wt = std::min(wt, 1.0f);
  if (wt > kLow) {
    for (int i = 0; i < 3; ++i) acc.D[i] = (1.0f - wt) * acc.D[i] + wt * T[i];
    acc.D[3] = (1.0f - wt) * std::min(acc.D[3], 1.0f) + wt * T[3];
  }
  // Primary scanline samples give up coverage for what they transmit: with wt 0.4 and both alphas
  // 1, the mix above gives 1 and this leaves 0.6. Secondary rays keep the mixed alpha.
  if (s->render_level == LX_RENDER_ZSCANLINE && (!ray || ray->kind == LX_RAY_PRIMARY)) acc.D[3] *= 1.0f - wt;
  acc.P[3] = std::min(acc.P[3], 1.0f);
  if (shade->combined_output) {
    float* out = shade->output;
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(acc.D[i] + acc.P[i], 0.0f, 1.0f);
    out[3] = std::min(acc.D[3] + acc.P[3], 1.0f);
  } else {
    // The parts stay apart so that the caller can weight the diffuse part by opacity without
    // fading the highlights.
    for (int i = 0; i < 3; ++i) {
      shade->diffuse_output[i] = std::clamp(acc.D[i], 0.0f, 1.0f);
      shade->specular_output[i] = std::clamp(acc.P[i], 0.0f, 1.0f);
    }
    shade->diffuse_output[3] = std::min(acc.D[3], 1.0f);
    shade->specular_output[3] = acc.P[3];
  }
}

// Must follow Shade_Pixel on the same record, which fills both outputs and the edge factor. The
// opacity comes from the base colour's alpha, not from the shaded alpha.
void lx_merge_transparent_shade(LX_Shade_Info* shade, Surface_Type* surface) {
  const float alpha = shade->diffuse[3];
  const float o = surface->edge_enabled ? surface->edge_opacity + (alpha - surface->edge_opacity) * shade->edge_factor
                                        : alpha;
  float* out = shade->output;
  for (int i = 0; i < 4; ++i) out[i] = shade->specular_output ? shade->specular_output[i] : 0.0f;
  // Highlights are kept at full strength and only the diffuse part is scaled. Opacity 0.5, diffuse
  // 0.8 and specular 0.3 give 0.4 + 0.3 = 0.7; at 0.01 or less the diffuse part is dropped.
  if (o > 0.01f) {
    for (int i = 0; i < 3; ++i) out[i] += shade->diffuse_output[i] * o;
    out[3] += o;
  }
  for (int i = 0; i < 4; ++i) out[i] = std::min(out[i], 1.0f);
}

// The colours array is both input and output: each entry brings a vertex's base colour and alpha
// and receives the shaded result.
void ShadePolygon(LdHVector* points, LdHVector* normals, LdHVector* colours, int count, Surface_Type* surface,
                  const float* plane_normal) {
  if (count <= 0 || !surface || !points || !normals || !colours) return;
  LX_Scene* s = curr_scene;
  LX_Shade_Info shade{};
  LX_Ray ray{};
  float diffuse_out[4], specular_out[4];
  shade.surface = surface;
  shade.instance = Lv_Render.current_instance;
  shade.frame_textures = Lv_Render.txtr_coords_needed;
  shade.origin_triangle = INT_MAX;
  // Transparent surfaces need separate outputs because lx_merge_transparent_shade weights only one
  // of them by opacity.
  if (s->transparency) {
    shade.combined_output = 0;
    shade.diffuse_output = diffuse_out;
    shade.specular_output = specular_out;
  } else {
    shade.combined_output = 1;
  }
  const auto shade_vertex = [&](LdHVector& point, float* normal, const float* geometric, LdHVector& colour) {
    shade.point = &point.x;
    shade.shading_normal = normal;
    shade.geometric_normal = const_cast<float*>(geometric);
    shade.diffuse = &colour.x;
    shade.output = &colour.x;
    shade.ambient = surface->flags & LX_SURF_AMBIENT_COLOUR ? &surface->ambient_colour.r : &colour.x;
    shade.specular = surface->flags & LX_SURF_SPECULAR_COLOUR ? &surface->specular_colour.r : &colour.x;
    shade.luminous = surface->flags & LX_SURF_LUMINOUS_COLOUR ? &surface->luminous_colour.r : &colour.x;
    Lv_Render_Raytrace_Seam.scanline_init_rayinfo(&ray, &shade);
    // The base colour is read after the output slot (the same vertex) is written.
    LdHVector base = colour;
    shade.diffuse = &base.x;
    // Every pointer that still refers to the vertex colour must move to the copy too. The copy
    // lives only for this vertex, so all of them are set again for the next one.
    if (!(surface->flags & LX_SURF_AMBIENT_COLOUR)) shade.ambient = &base.x;
    if (!(surface->flags & LX_SURF_SPECULAR_COLOUR)) shade.specular = &base.x;
    if (!(surface->flags & LX_SURF_LUMINOUS_COLOUR)) shade.luminous = &base.x;
    Shade_Pixel(&shade, &ray);
    if (s->transparency) lx_merge_transparent_shade(&shade, surface);
  };
  const bool flat = s->shading == LX_CODE_FLAT || surface->shading_override == LX_CODE_FLAT;
  if (!flat) {
    // The vertex normal also serves as the geometric one, so each vertex decides its facing by
    // itself and has no normal bend.
    for (int i = 0; i < count; ++i) shade_vertex(points[i], &normals[i].x, &normals[i].x, colours[i]);
    return;
  }
  // Without a plane normal the face points straight away from a viewer looking along z, and
  // Shade_Pixel turns it round.
  float face[4] = {0, 0, 1, 0};
  if (plane_normal) face[0] = plane_normal[0], face[1] = plane_normal[1], face[2] = plane_normal[2];
  shade_vertex(points[0], face, nullptr, colours[0]);
  // Flat shading uses only the first vertex's colour and position. The input colours and alphas of
  // the others are overwritten.
  for (int i = 1; i < count; ++i) colours[i] = colours[0];
}
