// The scene's atmosphere over a colour: mist (ground fog whose density
// halves every vertical scale above its zero altitude) and fog (a depth
// cue from the near to the far distance); and solarize, a colour map over
// r, g and b.
#include <cmath>

#include "toolkit/render/output_device.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/solid_textures.h"

namespace {

// Changes a colour in place according to settings in curr_scene. Compute_Atmospheric_Effects
// applies mist first and then fog over its result, both by blending toward a target that is either
// a set colour or the background at the pixel. solarize_colour is independent of them and sends r,
// g and b through a colour map chosen from the surface or the scene.
constexpr double kLn2 = 0.69314718;

// exp(-ln2 q), held inside 0 .. 1e13.
double halving(double q) {
  // One step of q halves the result: q = 1 gives 0.5. From about q = 14.4 the result is cut to 0,
  // and large negative q is capped so exp cannot overflow.
  const double e = -kLn2 * q;
  if (e < -10.0) return 0.0;
  if (e > 30.0) return 1e13;
  return std::exp(e);
}

int axis_of(std::int16_t token) { return token == 292 ? 1 : token == 291 ? 0 : 2; }

void blend_toward(float* colour, double keep, const float* target) {
  // A keep of 1 leaves the colour, 0 gives the target. Alpha is not touched.
  for (int k = 0; k < 3; ++k) colour[k] = static_cast<float>(colour[k] * keep + (1.0 - keep) * target[k]);
}

void background_at(int x, int y, float* out) {
  LX_RGBA bg{};
  int constant = 0;
  get_bg_colour(&bg, x, y, 0, &constant);
  out[0] = bg.r, out[1] = bg.g, out[2] = bg.b, out[3] = bg.a;
}

void apply_mist(const LX_Scene* s, int x, int y, double distance, const float* point, float* colour, bool surface) {
  // A background pixel has no distance to work with, so it takes the mist colour whole, or stays
  // as it is when the mist fades to the background.
  if (!surface) {
    if (!s->mist_use_background)
      colour[0] = s->mist_colour.r, colour[1] = s->mist_colour.g, colour[2] = s->mist_colour.b,
      colour[3] = s->mist_colour.a;
    return;
  }
  const int a = axis_of(s->mist_up_axis);
  const LdMatrix& m = s->eye_to_world;
  const double he = m.m[3][a];
  // World height of the eye-space point. The eye is the origin of that space, so its own height he
  // is just the translation row.
  const double hp = point[0] * m.m[0][a] + point[1] * m.m[1][a] + point[2] * m.m[2][a] + m.m[3][a];
  const double S = s->mist_thickness, z0 = s->mist_base_altitude;
  const double D = (hp - he) / S;
  // The division by D fails for a nearly level ray, which takes the density at the point's height
  // instead. With the eye at z0 and the point one thickness above, rho is (1 - 0.5) / 1 = 0.5.
  const double rho = std::fabs(D) > 1e-5 ? (halving((he - z0) / S) - halving((hp - z0) / S)) / D : halving((hp - z0) / S);
  const double e = -kLn2 * rho * distance / s->mist_density_distance;
  // With rho 1 and distance equal to mist_density_distance, keep is 0.5. Below about 0.0009 it
  // becomes 0.
  const double keep = e <= -7.0 ? 0.0 : e > 30.0 ? 1e13 : std::exp(e);
  float target[4] = {s->mist_colour.r, s->mist_colour.g, s->mist_colour.b, s->mist_colour.a};
  if (s->mist_use_background) background_at(x, y, target);
  blend_toward(colour, keep, target);
}

void apply_fog(const LX_Scene* s, int x, int y, double distance, float* colour) {
  const double n = s->fog_near, f = s->fog_far;
  double blend;
  if (s->fog_type == 565) {
    // The end tests come before the division, so equal near and far distances never divide by
    // zero. Blends of 0.2 and 0.8 give 0.5 halfway.
    if (distance <= n) blend = s->fog_near_blend;
    else if (distance >= f) blend = s->fog_far_blend;
    else blend = s->fog_near_blend + (s->fog_far_blend - s->fog_near_blend) * (distance - n) / (f - n);
  } else {
    if (distance <= n) {
      blend = 0.0;
    } else if (distance >= f) {
      blend = s->fog_far_blend;
    } else {
      // Halfway, e is about 0.1 and blend 0.9 of fog_far_blend. At the far distance e is about
      // 0.01, which the next line drops to 0 so the curve meets the far value.
      double e = std::exp(-4.6 * (distance - n) / (f - n));
      if (e <= 0.011) e = 0.0;
      blend = (1.0 - e) * s->fog_far_blend;
    }
  }
  float target[4] = {s->fog_colour.r, s->fog_colour.g, s->fog_colour.b, s->fog_colour.a};
  if (s->fog_use_background) background_at(x, y, target);
  blend_toward(colour, 1.0 - blend, target);
}

}  // namespace

void Compute_Atmospheric_Effects(int x, int y, float distance, const float* point, float* colour, int not_background) {
  const LX_Scene* s = curr_scene;
  if (!s || (!s->mist && !s->fog)) return;
  const bool surface = not_background != 0;
  if (s->mist && (surface || s->mist_background) && (!surface || point))
    apply_mist(s, x, y, distance, point, colour, surface);
  if (s->fog && (surface || (s->fog_background && !s->fog_use_background))) apply_fog(s, x, y, distance, colour);
}

void solarize_colour(float* colour, const Surface_Type* surface) {
  const LX_Scene* s = curr_scene;
  const void* map = nullptr;
  const bool scene_on = s && s->solarize == 294;
  // Without a surface the scene's setting decides. A surface with 489 follows the scene, one with
  // 294 uses its own map even when the scene's is off, and other values give no map.
  if (!surface) map = scene_on ? s->solarize_colormap : nullptr;
  else if (scene_on && surface->solarize_override == 489) map = s->solarize_colormap;
  else if (surface->solarize_override == 294) map = surface->solarize_colormap;
  if (!map) return;
  const auto* cmap = static_cast<const LdColorMap*>(map);
  const float in[3] = {colour[0], colour[1], colour[2]};
  float channel[3];
  for (int k = 0; k < 3; ++k) {
    LX_RGBA entry{};
    float alpha = 0;
    retrieve_cmap_entry(&entry, cmap, &alpha, in[k]);
    // Each channel is looked up by its own value and takes just the matching component of the
    // entry.
    channel[k] = k == 0 ? entry.r : k == 1 ? entry.g : entry.b;
  }
  colour[0] = channel[0], colour[1] = channel[1], colour[2] = channel[2];
}
