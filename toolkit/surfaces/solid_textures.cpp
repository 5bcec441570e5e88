// Compute_Solid_Texture: takes a shading sample into texture space and runs
// the formula of the texture's procedural kind, which colours the sample or
// bends its normal.
#include "toolkit/surfaces/solid_textures.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/colour.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/solid_noise.h"
#include "toolkit/surfaces/solid_patterns.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/textures.h"

namespace {

// Turns one shading sample into a colour or a bent normal. Compute_Solid_Texture turns away kinds
// that solid_has_formula refuses, fills a Solid_Eval with the texture's colours and parameters,
// and gets the point p from solid_texture_space_point; the context has to be filled first, because
// that step already reads parameters and turbulence. solid_run_kind then works on p and answers
// with a Solid_Result: the formula wrote e.colour itself, named a flat colour, left a blend factor
// in e.k, or only changed the normal. The caller of the formula carries out picks and blends and
// replaces non-finite channels.
constexpr float kSolidPi = 3.14159265358979f;

// How the formula left the colour.
enum class Solid_Result : std::uint8_t { written, pick1, pick2, pick3, blend, bump, none };

// Working state of one call. It owns nothing: sample and matrix are the caller's, and alpha points
// at a local of Compute_Solid_Texture when the caller gave none, so the lookups need no null test.
struct Solid_Eval {
  LX_Solid_Context ctx;
  LX_RGBA colour;   // written by the formula
  float k = 0.0f;   // blend factor
  float* alpha;
  LX_Solid_Sample* sample;
  const LdMatrix* matrix;
};

const LdMatrix& solid_scene_matrix(bool eye_to_world) {
  // Without a current scene, eye and world space count as the same. The identity is static because
  // a reference to it leaves the function.
  static const LdMatrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  if (!curr_scene) return identity;
  return eye_to_world ? curr_scene->eye_to_world : curr_scene->world_to_eye;
}

// "map k", or else "scale k".
void solid_map_or_scale(Solid_Eval& e, float k) {
  if (e.ctx.map)
    retrieve_cmap_entry(&e.colour, e.ctx.map, e.alpha, k);
  else
    scale_copy_colour(&e.ctx.c1, &e.colour, k);
}

// The normal is changed in place, so a formula that also needs the unbent normal has to read it
// first, as solid_mountain does.
void solid_bump(Solid_Eval& e, const float v[3], float amount) { change_normal(e.sample->normal, amount, v, e.matrix); }

Solid_Result solid_colour_model(Solid_Eval& e, std::int16_t kind, const float* p) {
  float u[3];
  convert_to_unit_cube(p, &u[0], &u[1], &u[2]);
  float a = u[0], b = u[1], c = u[2];
  if (kind == LX_MODEL_HSV || kind == LX_MODEL_HLS) {
    // The x and z sides of the unit cube become -1..1, so hue is the angle around the middle and
    // saturation the distance from it. s = 0, t = 1 gives atan2(-1, 0) = -90 degrees, which is
    // then raised to 270.
    const float s = 2.0f * u[0] - 1.0f, t = 2.0f * u[2] - 1.0f;
    float hue = std::atan2(-t, s) * 180.0f / kSolidPi;
    if (hue < 0.0f) hue += 360.0f;
    const float saturation = std::min(1.0f, std::sqrt(s * s + t * t));
    a = hue;
    // HSV takes its components as hue, saturation, height; HLS takes hue, height, saturation.
    b = kind == LX_MODEL_HSV ? saturation : u[1];
    c = kind == LX_MODEL_HSV ? u[1] : saturation;
  } else if (kind == LX_MODEL_XYZ1) {
    a = 242.19f * u[0], b = 255.0f * u[1], c = 277.71f * u[2];
  } else if (kind == LX_MODEL_YIQ) {
    a = 255.0f * u[0], b = 152.0f * (u[1] - 0.5f), c = 133.11f * (u[2] - 0.5f);
  }
  e.colour.r = a, e.colour.g = b, e.colour.b = c;
  convert_colour(kind, &e.colour);
  return Solid_Result::written;
}

// "wood3" on q; hardwood passes its board's darkening.
void solid_wood3(Solid_Eval& e, const float q[3], float darken) {
  const float* p = e.ctx.p;
  // Adding y squared and taking it off again leaves the distance from the y axis, so the rings run
  // round that axis. Rounding could leave a tiny negative number, which max keeps from the root.
  const float r = std::sqrt(std::max(0.0f, q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - q[1] * q[1]));
  const float t = lx_turb(e.ctx, q, lx_param_or(p[2], 1.0f), 0.5, 2.0, LX_Turb::offset);
  const float c = r + lx_param_or(p[1], 1.0f) * t;
  const float v = lx_param_or(p[0], 1.0f) * c;
  const float f = lx_frac(v);
  const float s = f * f;
  const float n[3] = {10.0f * lx_param_or(p[0], 1.0f) * c, 0.0f, 0.0f};
  const float g = Noise(n);
  // Without the noise term, brightness falls within a ring from 0.2 + 0.8 = 1.0 at f = 0 to nearly
  // 0.8 as f nears 1, then jumps back. At f = 0.5 and g = 0 the whole sum is 0.15 + 0.8 - 0.15 =
  // 0.8.
  float k = (1.0f - s) / 5.0f + 0.8f - 0.3f * (g + 0.5f);
  k *= darken;
  scale_copy_colour(&e.ctx.c1, &e.colour, k);
}

// "wood" and "marble3": sine rings sharpened by repeated squaring.
float solid_ring_value(Solid_Eval& e, float b, const float* p) {
  const float* q = e.ctx.p;
  const float t = lx_turb(e.ctx, p, 1.0, 0.5, 2.0, LX_Turb::absolute);
  // b counts rings, as adding 1 to it gives the same sine. The shift and halving bring the sine
  // into 0..1, where squaring cannot raise a value.
  float z = (std::sin(2.0f * kSolidPi * (b + t * q[1])) + 1.0f) / 2.0f;
  // Squaring stops changing z once it reaches 0 or 1, so a huge p3 ends early.
  for (float j = 0.0f; j < q[2]; j += 1.0f) {
    // Each pass doubles the exponent, so q[2] = 3 gives z to the 8th and turns 0.9 into about
    // 0.43, which narrows the bright rings. A fractional count rounds up (2.5 makes three passes);
    // zero or less makes none.
    const float next = z * z;
    if (next == z) break;
    z = next;
  }
  z *= lx_param_or(q[3], 1.0f);
  return std::min(z, 1.0f);
}

// Checkerboard on x and z whose colours run into each other near the cell edges: a flat pick
// inside a cell, a blend within half the width of an edge.
Solid_Result solid_checkerblend(Solid_Eval& e, const float* p) {
  // Gives the cell number and the distance to the nearest cell edge, 0 to 0.5. Negative x counts
  // from 1, because plain truncation would put both sides of 0 into cell 0: x = 0.1 gives cell 0
  // and x = -0.1 gives cell 1, both at distance 0.1.
  auto edge = [](float x, std::int64_t* cell) {
    if (x >= 0.0f) {
      *cell = lx_solid_trunc(x);
      return 0.5f - std::fabs(x - (static_cast<float>(*cell) + 0.5f));
    }
    *cell = lx_solid_trunc(1.0f - x);
    return 0.5f - std::fabs((-x - static_cast<float>(*cell) + 1.0f) - 0.5f);
  };
  std::int64_t i, l;
  const float ex = edge(p[0], &i), ez = edge(p[2], &l);
  const float width = lx_param_or(e.ctx.p[0], 0.25f), half = width / 2.0f;
  // Stays -1 when no edge is near enough; otherwise it ends as the smaller of the two distances.
  float j = -1.0f;
  if (ex <= half) j = ex;
  if (ez <= half && (j < 0.0f || ez < j)) j = ez;
  const std::int64_t parity = (i + l) % 2;
  if (j < 0.0f) return parity == 0 ? Solid_Result::pick1 : Solid_Result::pick2;
  // k is 0 at the rim of the band and 0.5 on the edge, and odd cells mirror it, so both sides meet
  // at 0.5. With width 0.25, a distance of 0.05 gives (0.125 - 0.05) / 0.25 = 0.3 in an even cell
  // and 0.7 in an odd one.
  e.k = (half - j) / width;
  if (parity != 0) e.k = 1.0f - e.k;
  return Solid_Result::blend;
}

// Colours by height and slope and, when there is a colour map, also roughens the normal, although
// the result counts as a written colour. Without a map the height alone becomes a grey.
Solid_Result solid_mountain(Solid_Eval& e, const float* p) {
  const float* q = e.ctx.p;
  const float s = lx_param_or(q[0], 1.0f);
  const float qy = p[1] / s;
  if (!e.ctx.map) {
    e.colour.r = e.colour.g = e.colour.b = qy;
    clamp_colour(&e.colour);
    return Solid_Result::written;
  }
  const float world_up[3] = {0.0f, 1.0f, 0.0f};
  float up[3];
  norm_xform_tuple(world_up, up, &solid_scene_matrix(true));
  const float* n = e.sample->normal;
  // Cosine between the normal and world up. It has to be taken before solid_bump below, since n
  // points at the very normal which that call changes.
  float cs = n[0] * up[0] + n[1] * up[1] + n[2] * up[2];
  // acos gives NaN outside -1..1, which rounding could cause; a non-finite cosine counts as level
  // ground.
  cs = std::isfinite(cs) ? std::clamp(cs, -1.0f, 1.0f) : 1.0f;
  const float sn = std::sin(std::acos(cs));
  float v[3];
  lx_vturb(e.ctx, p, 1.0, 1.0, 2.0, LX_Turb::signed_sum, e.ctx.octaves, v);
  solid_bump(e, v, std::fabs(q[3]) < 0.001f ? 0.2f : q[3]);
  const float r = std::fabs(q[2]) < 0.001f ? 0.5f : q[2];
  const float t = r * lx_turb(e.ctx, p, 1.0, 0.5, 2.0, LX_Turb::offset);
  const float m = 1.0f - qy;
  const float m2 = m * m;
  // The factor 1 - m^6 ties the disturbance to height: at qy = 0 it is 0, so the foot stays put,
  // and at qy = 0.5 it is already about 0.98.
  const float height = qy + (0.4f * t - 0.1f * cs + 0.025f * sn) * (1.0f - m2 * m2 * m2);
  int a = lx_solid_int16(400.0f * height);
  // Steep faces get entry 185 instead of their own: height 0.25 gives 100, and with cs = 0.3 that
  // becomes 185. As 185 lies above 139, such faces also miss the tint further down.
  if (a >= 2 && ((a < 25 && cs < 0.25f) || (a >= 25 && a < 225 && cs < 0.4f))) a = 185;
  a = std::clamp(a, 0, 255);
  retrieve_cmap_entry(&e.colour, e.ctx.map, e.alpha, static_cast<float>(a) / 255.0f);
  if (a >= 25 && a <= 139) {
    e.colour.r += 0.3f * t;
    e.colour.g += 0.1f * t;
  }
  return Solid_Result::written;
}

// The formula of one kind; p is the texture-space point.
Solid_Result solid_run_kind(Solid_Eval& e, std::int16_t kind, const float* p) {
  const float* q = e.ctx.p;
  const LX_Solid_Context& ctx = e.ctx;
  float v[3];
  switch (kind) {
    case LX_MODEL_RGB:
    case LX_MODEL_HSV:
    case LX_MODEL_HLS:
    case LX_MODEL_CMY:
    case LX_MODEL_XYZ1:
    case LX_MODEL_YIQ: return solid_colour_model(e, kind, p);
    case LX_SOLID_BUMP:
      VNoise(p, v);
      solid_bump(e, v, q[0] > 1e-5f ? q[0] : 1.0f);
      return Solid_Result::bump;
    case 8952:    // hardwood2
    case 8953: {  // hardwood
      int gap = 0, dark = 0;
      float board[3];
      // solid_wood3 reads q[0] to q[2], so hardwood has its gap width and darkening in q[3] and
      // q[4].
      plank_point(p, kind == 8952 ? q[0] : q[3], &gap, &dark, board);
      if (gap) {
        e.colour.r = e.colour.g = e.colour.b = 0.0f;
        return Solid_Result::written;
      }
      if (kind == 8952) {
        wood_grain_colour(ctx, ctx.c1, board, LX_Grain::plain, &e.colour);
        if (q[1] > 0.0f && dark) scale_colour(&e.colour, q[1]);
      } else {
        solid_wood3(e, board, q[4] > 0.0f && dark ? q[4] : 1.0f);
      }
      return Solid_Result::written;
    }
    case 8954: solid_wood3(e, p, 1.0f); return Solid_Result::written;  // wood3
    case 8955:                                                          // rawturbulence
    case 8996: {                                                        // rawturbulence2
      float t = lx_turb(ctx, p, lx_param_or(q[1], 1.0f), 0.5, 2.0, LX_Turb::absolute);
      if (kind == 8996) t += 0.5f;
      const float k = t * lx_param_or(q[0], 1.0f);
      if (ctx.map)
        retrieve_cmap_entry(&e.colour, ctx.map, e.alpha, k);
      else
        LX_Blend_Color(&ctx.c2, &ctx.c1, k, &e.colour);
      return Solid_Result::written;
    }
    case 8956: return grid_line_test(p, q[0]) ? Solid_Result::pick2 : Solid_Result::pick1;  // grid
    case 8957: wood_grain_colour(ctx, ctx.c1, p, LX_Grain::swirl, &e.colour); return Solid_Result::written;
    case 8958:  // chaoticbump
      lx_vturb(ctx, p, 1.0, lx_param_or(q[2], 1.0f), 2.0, LX_Turb::signed_sum, ctx.octaves, v);
      solid_bump(e, v, lx_param_or(q[0], 1.0f));
      return Solid_Result::bump;
    case 8959: {  // wood2
      const float m = Noise(p) + 0.5f;
      const float f = std::sqrt((p[0] + m) * (p[0] + m) + (p[2] + m) * (p[2] + m)) * lx_param_or(q[0], 10.0f);
      const float fp[3] = {f, 0.0f, 0.0f};
      const float g = Noise(fp) + 0.5f;
      const float d = lx_frac(f + std::fabs(g));
      // k climbs from 0 to 1 over the first 0.8 of a ring, holds until 0.83 and is back at 0 by
      // the end, so neighbouring rings join without a step.
      e.k = smoothstep(0.0f, 0.8f, d) - smoothstep(0.83f, 1.0f, d);
      return Solid_Result::blend;
    }
    case 8960:  // wood
      // The distance from the y axis gives cylinders here; marble3 below passes plain height and
      // gets flat layers.
      e.k = solid_ring_value(e, std::sqrt(p[0] * p[0] + p[2] * p[2]) * lx_param_or(q[0], 1.0f), p);
      return Solid_Result::blend;
    case 8977:  // marble3
      e.k = solid_ring_value(e, p[1] * lx_param_or(q[0], 1.0f), p);
      return Solid_Result::blend;
    case 8961:  // windy
      windy_vector(ctx, p, v);
      solid_bump(e, v, q[0] > 1e-5f ? q[1] : 1.0f);
      return Solid_Result::bump;
    case 8962:    // wild
    case 8991: {  // wildbump
      const float t = lx_turb(ctx, p, 4.0, 0.5, 2.0, LX_Turb::offset);
      if (kind == 8962) {
        solid_map_or_scale(e, t * lx_param_or(q[0], 1.0f));
        return Solid_Result::written;
      }
      // The parameter is cut to an integer and raised by one: 0 leaves t as it is, 2.7 gives its
      // cube.
      const float w = std::pow(t, static_cast<float>(lx_solid_int16(q[1]) + 1));
      const float wv[3] = {w, w, w};
      solid_bump(e, wv, lx_param_or(q[0], 1.0f));
      return Solid_Result::bump;
    }
    case 8963: {  // waves
      // At least one wave keeps the division below valid, and 20 bounds the work. NaN becomes 0 in
      // lx_solid_int16 and so also gives one wave.
      const int m = std::clamp<int>(lx_solid_int16(q[0]), 1, 20);
      float sum[3] = {0.0f, 0.0f, 0.0f};
      for (int i = 0; i < m; ++i) {
        Compute_Wave(p, i, lx_param_or(q[1], 1.0f), lx_param_or(q[2], 1.0f), lx_param_or(q[3], 1.0f),
                     lx_param_or(q[4], 1.0f), lx_param_or(q[5], 1.0f), m > 1, v);
        for (int k = 0; k < 3; ++k) sum[k] += v[k];
      }
      for (float& s : sum) s /= static_cast<float>(m);
      solid_bump(e, sum, 1.0f);
      return Solid_Result::bump;
    }
    case 8964: {  // strata
      if (ctx.map) {
        const float p3[3] = {3.0f * p[0], 3.0f * p[1], 3.0f * p[2]};
        lx_vturb(ctx, p3, 1.0, 1.0, 2.0, LX_Turb::signed_sum, ctx.octaves, v);
        solid_bump(e, v, 0.15f);
        const float t = lx_turb(ctx, p, 1.0, 0.5, 2.0, LX_Turb::absolute);
        // With q[0] = 1 and no turbulence, the map runs from p[1] = 0.015, where 75 - 75 = 0, to
        // p[1] = 0.066, where 330 - 75 = 255.
        const float k = (5000.0f * p[1] / lx_param_or(q[0], 1.0f) + 120.0f * (2.0f * t) - 75.0f) / 255.0f;
        retrieve_cmap_entry(&e.colour, ctx.map, e.alpha, k);
      } else {
        const float t = lx_turb(ctx, p, 1.0, 0.5, 2.0, LX_Turb::absolute);
        scale_copy_colour(&ctx.c1, &e.colour, 0.5f * t + 0.75f);
      }
      return Solid_Result::written;
    }
    case 8965: soap_colour(ctx, ctx.c1, p, &e.colour); return Solid_Result::written;
    case 8968: {  // chaotic3d
      lx_vturb(ctx, p, 1.0, lx_param_or(q[2], 1.0f), 2.0, LX_Turb::signed_sum, ctx.octaves, v);
      const float power = static_cast<float>(lx_solid_int16(q[1]) + 1);
      const float s = lx_param_or(q[0], 1.0f);
      // Steps through r, g and b as an array, so the three floats must lie next to each other in
      // LX_RGBA, in that order.
      const float* c = &ctx.c1.r;
      float* out = &e.colour.r;
      for (int k = 0; k < 3; ++k) out[k] = c[k] * (std::pow(v[k], power) + 0.5f) * s;
      clamp_colour(&e.colour);
      return Solid_Result::written;
    }
    case 8970: parquet_colour(ctx, p, &e.colour); return Solid_Result::written;
    case 8971: return solid_checkerblend(e, p);
    case 8972:    // noise3d
    case 8973: {  // noise
      float moved[3] = {p[0], p[1], p[2]};
      if (q[0] != 0.0f) {
        lx_vturb(ctx, p, 1.0, 0.5, 2.0, LX_Turb::signed_sum, ctx.octaves, v);
        for (int k = 0; k < 3; ++k) moved[k] += q[0] * v[k];
      }
      if (kind == 8973) {
        float k = Noise(moved) + 0.5f;
        if (q[1] > 1e-5f) k *= q[1];
        solid_map_or_scale(e, k);
        return Solid_Result::written;
      }
      VNoise(moved, v);
      const float s = lx_param_or(q[1], 1.0f);
      e.colour.r = ctx.c1.r * (v[0] + 0.5f) * s;
      e.colour.g = ctx.c1.g * (v[1] + 0.5f) * s;
      e.colour.b = ctx.c1.b * (v[2] + 0.5f) * s;
      clamp_colour(&e.colour);
      return Solid_Result::written;
    }
    case 8974: return solid_mountain(e, p);
    case 8975: {  // randomcolormix
      const float* c1 = &ctx.c1.r;
      const float* c2 = &ctx.c2.r;
      float* out = &e.colour.r;
      for (int k = 0; k < 3; ++k) {
        // One draw per channel mixes the channels independently. p plays no part, so the same
        // point can get another colour at the next call.
        const float r = Lumora_Random();
        out[k] = r * c1[k] + (1.0f - r) * c2[k];
      }
      clamp_colour(&e.colour);
      return Solid_Result::written;
    }
    case 8976: {  // marble4
      const float t = lx_turb(ctx, p, lx_param_or(q[0], 4.0f), 0.5, 2.0, LX_Turb::offset);
      const float lo = std::max(q[1], 0.0f);
      float hi = lx_param_or(q[2], 1.0f);
      // An empty or reversed range is opened up to 1: q[1] = 0.5 and q[2] = 0.3 give 0.5..1, and t
      // = 0.75 then gives k = 0.5. When lo is itself 1 or more, the next line subtracts it without
      // dividing.
      if (hi <= lo) hi = 1.0f;
      float k = hi - lo < 1e-5f ? t - lo : (t - lo) / (hi - lo);
      k = std::clamp(k, 0.0f, 1.0f);
      solid_map_or_scale(e, k);
      const LX_RGBA c = e.colour;
      if (q[3] >= 2.0f)
        e.colour.g = c.b, e.colour.b = c.g;
      else if (q[3] >= 1.0f)
        e.colour.r = c.b, e.colour.b = c.r;
      return Solid_Result::written;
    }
    case 8978:    // marble2
    case 8999: {  // blackmarble
      const float k = marble_value(ctx, p);
      solid_map_or_scale(e, kind == 8999 ? 1.0f - k : k);
      return Solid_Result::written;
    }
    case 8979: marble_colour(ctx, ctx.c1, p, &e.colour); return Solid_Result::written;
    case LX_PROC_HLSSWEEP: hls_to_rgb(360.0f * p[1], 1.0f, 0.5f, &e.colour); return Solid_Result::written;
    case 8982: {  // randombump
      for (float& c : v) c = Lumora_Random();
      for (float& c : v)
        if (Lumora_Random() < 0.5f) c = -c;
      solid_bump(e, v, q[0]);
      return Solid_Result::bump;
    }
    case 8983:  // floor3
    case 8984:  // floor2
    case 8985: {  // floor1
      const int pick = textured_floors(kind, p, ctx);
      return pick == 2 ? Solid_Result::pick2 : (pick == 3 ? Solid_Result::pick3 : Solid_Result::pick1);
    }
    case LX_PROC_DFBMCLOUDS: {
      const float t = Turbulence(p, 0.0f, ctx.frequency, 1.0, ctx.texture->fbm_weight, q[0], 0, 0, ctx.octaves);
      solid_map_or_scale(e, std::fabs(p[1] / lx_param_or(q[3], 1.0f) + lx_param_or(q[2], 1.0f) * t));
      return Solid_Result::written;
    }
    case LX_PROC_DFBM: {
      float u = Turbulence(p, 0.0f, ctx.frequency, 1.0, ctx.texture->fbm_weight, q[0], 0, 0, ctx.octaves);
      const float x = std::clamp(q[2], -1.0f, 1.0f);
      float w = std::clamp(q[3], -1.0f, 1.0f);
      // With q[2] = -0.5 and q[3] = 0.5, a sum of 0.25 becomes 0.75. An upper limit not above the
      // lower one is replaced by 1; if both are then 1, the next line only subtracts.
      if (w <= x) w = 1.0f;
      u = w - x < 1e-5f ? u - x : (u - x) / (w - x);
      u = std::clamp(u, 0.0f, 1.0f);
      // Gain first, then offset: 0.75 with q[4] = 2 and q[5] = -0.5 gives 1.0.
      solid_map_or_scale(e, std::clamp(u * lx_param_or(q[4], 1.0f) + q[5], 0.0f, 1.0f));
      return Solid_Result::written;
    }
    case 8989: {  // clouds
      const float s = lx_param_or(q[0], 1.0f);
      const float qy = p[1] / s;
      if (ctx.map) {
        const float t = lx_turb(ctx, p, 1.0, 0.5, 2.0, LX_Turb::absolute);
        retrieve_cmap_entry(&e.colour, ctx.map, e.alpha, (t * qy + qy) * 250.0f / 255.0f);
      } else {
        float c[3] = {p[0] / s, qy, p[2] / s};
        // Dividing by the height projects the point through the origin onto a level plane, as c[1]
        // becomes p[1] / (p[1] / s) = s. At height 0 that is impossible, and the plainly scaled
        // point is used.
        if (qy != 0.0f) c[0] = p[0] / qy, c[1] = p[1] / qy, c[2] = p[2] / qy;
        scale_copy_colour(&ctx.c1, &e.colour, 0.5f * lx_turb(ctx, c, 1.0, 0.5, 2.0, LX_Turb::absolute) + 0.5f);
      }
      return Solid_Result::written;
    }
    case 8992: {  // checkermarble
      std::int64_t i, j, l;
      convert_to_int_lattice(p, &i, &j, &l);
      // The remainder of a negative odd sum is -1, so the test is against 0 and not for 1.
      if ((i + l) % 2 != 0) return Solid_Result::pick2;
      float c[3] = {p[0], p[1], p[2]};
      // Marbled cells whose sum is not a multiple of 4 have x and z swapped, which turns their
      // veins: 2 swaps, 4 does not.
      if ((i + l) % 4 != 0) std::swap(c[0], c[2]);
      const float x = c[0], z = c[2];
      c[0] = 2.0f * x + z;
      c[2] = x + 2.0f * z;
      solid_map_or_scale(e, marble_value(ctx, c));
      return Solid_Result::written;
    }
    case 8993:    // checker2
    case 8994: {  // checker
      std::int64_t i, j, l;
      convert_to_int_lattice(p, &i, &j, &l);
      if (kind == 8993) {
        // Zeroing an index takes that axis out of the parity, so the cubes become columns along
        // it; with two axes out, slabs remain.
        if (q[0] != 0.0f) i = 0;
        if (q[1] != 0.0f) j = 0;
        if (q[2] != 0.0f) l = 0;
      }
      return (i + j + l) % 2 != 0 ? Solid_Result::pick2 : Solid_Result::pick1;
    }
    case 8995: wood_grain_colour(ctx, ctx.c1, p, LX_Grain::plain, &e.colour); return Solid_Result::written;
    case 8997: {  // patchy
      const float n = Noise(p);
      if (n > q[0]) {
        // Rescales the part above the threshold, so k starts from 0 there: q[0] = 0.2 and n = 0.4
        // give 0.2 / 0.8 = 0.25.
        e.k = (n - q[0]) / (1.0f - q[0]);
        return Solid_Result::blend;
      }
      return Solid_Result::pick1;
    }
    case 8998: {  // transition
      const std::int16_t axis = lx_solid_int16(q[2]);
      const float a = axis == 1 ? p[0] : (axis == 3 ? p[2] : p[1]);
      float k = (a - q[0]) / lx_param_or(q[1], 1.0f);
      if (q[3] > 0.0f) k = get_fraction(k);
      if (ctx.map) {
        retrieve_cmap_entry(&e.colour, ctx.map, e.alpha, k);
        return Solid_Result::written;
      }
      if (k > 1.0f) return Solid_Result::pick2;
      if (k < 0.0f) return Solid_Result::pick1;
      e.k = k;
      return Solid_Result::blend;
    }
    default: return Solid_Result::none;
  }
}

// The sample point in texture space (steps common to every kind).
void solid_texture_space_point(const LdTexture* texture, LX_Solid_Sample* sample, const LdSurfTxtr* layer,
                         const LdMatrix* matrix, const LX_Solid_Context& ctx, float p[3]) {
  // A reference, not a copy: the cleaned coordinates and w = 1 stay in the caller's sample.
  LdHVector& s = sample->point;
  // A coordinate that is not a number stands for the origin's.
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(s[k])) s[k] = 0.0f;
  s.w = 1.0f;
  const bool world = layer && layer->worldspace;
  LdHVector h = s;
  if (world)
    xform_tuple(&s, &h, &solid_scene_matrix(true));
  else if (matrix)
    xform_tuple(&s, &h, matrix);
  if (texture->procedural == 8974) {  // solid_mountain: heights count from p2
    const float height = ctx.p[1] < 1e-5f ? 0.0f : ctx.p[1];
    if (world) {
      h.y -= height;
    } else {
      // The base point takes the same path out of world space as the sample, so that the two can
      // be subtracted in one space.
      LdHVector base = {0.0f, height, 0.0f, 1.0f};
      xform_tuple(&base, &base, &solid_scene_matrix(false));
      if (matrix) xform_tuple(&base, &base, matrix);
      h.x -= base.x, h.y -= base.y, h.z -= base.z;
    }
  }
  // The layer's placement is undone first, then the texture's own; swapping the two would give
  // another point. An inverse is used only when its matrix is set too.
  if (layer && layer->matrix && layer->inverse) opt_xform_tuple(&h, &h, layer->inverse, layer->matrix_class);
  if (texture->matrix && texture->inverse) opt_xform_tuple(&h, &h, texture->inverse, texture->matrix_class);
  p[0] = h.x, p[1] = h.y, p[2] = h.z;
  if (texture->turbscale > 0.0f) {
    // Taken once, before p changes, so the three coordinates move by the same amount.
    const float t = lx_turb(ctx, p, 1.0, 0.5, 2.0, LX_Turb::absolute);
    for (int k = 0; k < 3; ++k) p[k] += t * texture->turbscale;
  }
}

// Gate for solid_run_kind: a case added there stays unreachable until its code passes here.
bool solid_has_formula(std::int16_t kind) {
  if (kind >= LX_MODEL_RGB && kind <= LX_SOLID_BUMP) return true;
  if (kind < 8952 || kind > 8999) return false;
  switch (kind) {
    case 8966:
    case 8967:
    case 8969:
    case 8980:
    case 8987:
    case 8990: return false;
    default: return true;
  }
}

}  // namespace

// colour must not be null, since it is read as the starting value; alpha, layer and matrix may be.
int Compute_Solid_Texture(LX_RGBA* colour, float* alpha, const LdTexture* texture, LX_Solid_Sample* sample,
                          const LdSurfTxtr* layer, const LdMatrix* matrix) {
  if (!texture || !sample) return 0;
  const std::int16_t kind = texture->procedural;
  if (!solid_has_formula(kind)) {
    // A kind without a formula ("off" or a code no name stands for) comes
    // only from a damaged definition; rendering goes on without its colour.
    static std::atomic<bool> warned{false};
    // exchange sets the flag and returns the old value in one step, so of several threads only one
    // reports.
    if (!warned.exchange(true)) {
      Lx_Report_Error(LX_WARNING, "WARN_SOLID_NO_FORMULA", "Compute_Solid_Texture()", static_cast<int>(kind));
    }
    return 0;
  }
  float unused_alpha = 1.0f;
  Solid_Eval e{};
  e.alpha = alpha ? alpha : &unused_alpha;
  e.sample = sample;
  e.matrix = matrix;
  e.colour = *colour;
  LX_Solid_Context& ctx = e.ctx;
  ctx.texture = texture;
  ctx.map = texture->colour_map;
  ctx.c1 = texture->colour1, ctx.c2 = texture->colour2, ctx.c3 = texture->colour3;
  for (int k = 0; k < 6; ++k) ctx.p[k] = texture->param[k];
  ctx.frequency = texture->frequency < 1e-6f ? 1.0f : texture->frequency;
  ctx.octaves = texture->octaves <= 0 ? 6 : texture->octaves;

  float p[3];
  solid_texture_space_point(texture, sample, layer, matrix, ctx, p);
  const Solid_Result result = solid_run_kind(e, kind, p);
  const LX_RGBA* picked = nullptr;
  switch (result) {
    // The normal is already bent; returning here leaves the caller's colour as it was.
    case Solid_Result::bump: return 0;
    case Solid_Result::none: return 0;
    case Solid_Result::pick1: picked = &ctx.c1; break;
    case Solid_Result::pick2: picked = &ctx.c2; break;
    case Solid_Result::pick3: picked = &ctx.c3; break;
    case Solid_Result::blend: LX_Blend_Color(&ctx.c1, &ctx.c2, e.k, &e.colour); break;
    case Solid_Result::written: break;
  }
  if (picked) e.colour.r = picked->r, e.colour.g = picked->g, e.colour.b = picked->b;
  // Parameters far out of range can make 0·inf; such a channel is dark.
  colour->r = std::isfinite(e.colour.r) ? e.colour.r : 0.0f;
  colour->g = std::isfinite(e.colour.g) ? e.colour.g : 0.0f;
  colour->b = std::isfinite(e.colour.b) ? e.colour.b : 0.0f;
  if (!std::isfinite(*e.alpha)) *e.alpha = 1.0f;
  return 1;
}
