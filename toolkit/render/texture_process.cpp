// ProcessTexture: the texture layers of a surface applied to one shading
// sample before it is lit. Each layer samples its image (MIP pyramid or
// elliptical filter) or its solid texture over the sample's footprint; the
// result replaces or blends the sample's colours, scales its opacities and
// coefficients and tilts its normal (bump mapping), in list order.
#include <algorithm>
#include <cmath>

#include "toolkit/render/pipeline.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/colour.h"
#include "toolkit/surfaces/ewa_filter.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mip_sampling.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/solid_textures.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/texture_images.h"

namespace {

// Applies a surface's texture layers to one shading sample, changing the sample in place.
// ProcessTexture walks the list; each enabled layer samples an image or a solid texture into a
// Layer_Result, which opacity_step, coefficient_step and colour_step then fold into the sample. A
// layer therefore works on what earlier layers left, and list order changes the outcome. Bump
// mapping bypasses the result and tilts the normal directly. An opacity-only call skips colours,
// coefficients and bumps, and the scene settings come from curr_scene.
constexpr std::uint16_t kColourBits = LX_MOD_COLOUR | LX_MOD_AMBIENT_COLOUR | LX_MOD_SPECULAR_COLOUR |
                                      LX_MOD_LUMINOUS_COLOUR;
constexpr std::uint16_t kCoefficientBits = LX_MOD_DIFFUSE | LX_MOD_AMBIENT | LX_MOD_LUMINOUS | LX_MOD_SPECULAR |
                                           LX_MOD_REFLECT;
// Colour targets in the layer's colour order (colour, ambient, specular,
// luminous) and their modulate bits.
constexpr std::uint16_t kTargetBit[4] = {LX_MOD_COLOUR, LX_MOD_AMBIENT_COLOUR, LX_MOD_SPECULAR_COLOUR,
                                         LX_MOD_LUMINOUS_COLOUR};
// The blend of each target: blends are stored diffuse, ambient, specular, luminous.
constexpr int kSourceScalar = 4;  // sources of the scalars follow the four colours

// The weights add up to 1, so white stays 1; pure red gives 0.3.
float luminance(const float* c) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }
bool inside_unit(float v) { return v >= 0.0f && v < 1.0f; }

// The results of one layer at the sample.
struct Layer_Result {
  // A row of value means something only where its modulated entry is true.
  bool modulated[4] = {false, false, false, false};
  float value[4][3] = {};
  float blend[4] = {1, 1, 1, 1};
  // These two flags decide whether coefficient_step and opacity_step run for the layer.
  bool coefficients = false, opacity = false;
  // Stays 1 for image layers; a solid texture's alpha also multiplies the face opacity source.
  float solid_alpha = 1.0f;
  float luminance_value = 0.0f, alpha_value = 1.0f;
};

// Colour targets from a sampled colour c (alpha a) or a grey g.
void colour_targets(const LdSurfTxtr* layer, const float* c, float a, bool grey, Layer_Result& r) {
  // Grey images use the first bias and multiplier of the colour target for all targets: bias 0.2,
  // multiplier 0.5 and sample 0.6 give 0.5. A coloured sample takes its luminance before any bias.
  const float lum = grey ? std::clamp(layer->colour_bias[0][0] + c[0] * layer->colour_multiplier[0][0], 0.0f, 1.0f)
                         : luminance(c);
  // Stored even when no colour target is modulated, because opacities and coefficients read them
  // through source_value.
  r.luminance_value = lum;
  r.alpha_value = a;
  for (int t = 0; t < 4; ++t) {
    if (!(layer->modulate & kTargetBit[t])) continue;
    r.modulated[t] = true;
    // An alpha source is used as it is, without the target's bias and multiplier.
    const bool alpha_source = layer->source[t] == LX_LAYER_ALPHACHAN;
    for (int i = 0; i < 3; ++i) {
      if (alpha_source) r.value[t][i] = a;
      else if (grey) r.value[t][i] = lum;
      else r.value[t][i] = std::clamp(layer->colour_bias[t][i] + c[i] * layer->colour_multiplier[t][i], 0.0f, 1.0f);
    }
    // The mask scales the layer's own blend: blend 0.5 with luminance 0.4 leaves 0.2.
    if (layer->blend_mask[t] == LX_LAYER_RGB) r.blend[t] *= grey ? lum : luminance(c);
    else if (layer->blend_mask[t] == LX_LAYER_ALPHACHAN) r.blend[t] *= a;
  }
}

// A blend of 1 copies the value, and 0 or less leaves the slot alone. slot[3] is read for the
// blend, so a slot needs four floats, but it is never written.
void blend_slot(float* slot, const float* value, float b) {
  if (b == 1.0f) {
    slot[0] = value[0], slot[1] = value[1], slot[2] = value[2];
  } else if (b > 0.0f) {
    LX_RGBA from{slot[0], slot[1], slot[2], slot[3]}, to{value[0], value[1], value[2], slot[3]}, out;
    LX_Blend_Color(&from, &to, b, &out);
    slot[0] = out.r, slot[1] = out.g, slot[2] = out.b;
  }
}

float scalar_step(float coefficient, float v, float bias, float multiplier, float mix) {
  const float R = bias + v * multiplier;
  // mix draws the old coefficient towards 1 before the texture scales it: coefficient 0.5 with mix
  // 0.8 gives 0.6, and R = 0.5 then yields 0.3. With mix 0 the texture value alone remains.
  const float q = mix * coefficient + (1.0f - mix);
  return R < 1e-4f || q < 0.001f ? 0.0f : q * R;
}

float source_value(const LdSurfTxtr* layer, int scalar, const Layer_Result& r) {
  return layer->source[kSourceScalar + scalar] == LX_LAYER_ALPHACHAN ? r.alpha_value : r.luminance_value;
}

void opacity_step(const LdSurfTxtr* layer, LX_Txtr_Sample_Info* s, const Layer_Result& r) {
  if (layer->modulate & LX_MOD_FACE_OPACITY) {
    const float S = source_value(layer, LX_LS_FACE_OPACITY, r) * r.solid_alpha;
    const float bias = layer->bias[LX_LS_FACE_OPACITY], mult = layer->multiplier[LX_LS_FACE_OPACITY];
    // Inversion applies to the source before bias and multiplier, so a source of 0.25 enters as
    // 0.75.
    const float R = layer->modulate & LX_MOD_FACE_OPACITY_INVERT ? bias + (1.0f - S) * mult : bias + S * mult;
    const float m = layer->mix[LX_LM_FACE_OPACITY];
    const float q = m * s->face_opacity + (1.0f - m);
    s->face_opacity = R < 1e-4f || q < 0.001f ? 0.0f : q * R;
  }
  if (layer->modulate & LX_MOD_REFLECT_OPACITY) {
    const float S = source_value(layer, LX_LS_REFLECT_OPACITY, r);
    const float bias = layer->bias[LX_LS_REFLECT_OPACITY], mult = layer->multiplier[LX_LS_REFLECT_OPACITY];
    const float W = layer->modulate & LX_MOD_REFLECT_OPACITY_INVERT ? bias + (1.0f - S) * mult : bias + S * mult;
    const float m = layer->mix[LX_LM_REFLECT_OPACITY];
    s->reflect_opacity =
        W < 1e-4f || s->reflect_opacity < 0.001f ? 0.0f : (m * s->reflect_opacity + (1.0f - m)) * W;
  }
  // Bias and multiplier can push an opacity above 1. The limits also apply when neither opacity
  // bit is set, since a solid texture's alpha can bring the layer here.
  s->face_opacity = std::min(s->face_opacity, 1.0f);
  s->reflect_opacity = std::min(s->reflect_opacity, 1.0f);
}

void coefficient_step(const LdSurfTxtr* layer, LX_Txtr_Sample_Info* s, const Layer_Result& r) {
  struct Row {
    std::uint16_t bit;
    int scalar, mix;
    float* coefficient;
  };
  // Each row ties a modulate bit to its bias and multiplier index, its mix index and the sample
  // field it changes, so a new coefficient needs one row here and its bit in kCoefficientBits.
  const Row rows[5] = {{LX_MOD_DIFFUSE, LX_LS_DIFFUSE, LX_LM_DIFFUSE, &s->diffuse_coeff},
                       {LX_MOD_AMBIENT, LX_LS_AMBIENT, LX_LM_AMBIENT, &s->ambient_coeff},
                       {LX_MOD_LUMINOUS, LX_LS_LUMINOUS, LX_LM_LUMINOUS, &s->luminous_coeff},
                       {LX_MOD_SPECULAR, LX_LS_SPECULAR, LX_LM_SPECULAR, &s->specular_coeff},
                       {LX_MOD_REFLECT, LX_LS_REFLECT, LX_LM_REFLECT, &s->reflect_coeff}};
  for (const Row& row : rows) {
    if (!(layer->modulate & row.bit)) continue;
    *row.coefficient = scalar_step(*row.coefficient, source_value(layer, row.scalar, r), layer->bias[row.scalar],
                                   layer->multiplier[row.scalar], layer->mix[row.mix]);
  }
}

void colour_step(const LdSurfTxtr* layer, const Surface_Type* surface, LX_Txtr_Sample_Info* s,
                 const Layer_Result& r) {
  if (r.modulated[LX_LC_COLOUR]) {
    const float* c = r.value[LX_LC_COLOUR];
    const float b = r.blend[LX_LC_COLOUR];
    if (s->diffuse) blend_slot(s->diffuse, c, b);
    // The main colour also spreads to the ambient, luminous and specular slots, unless the layer
    // modulates that slot itself or the surface has its own colour for it. Null slots are skipped.
    if (s->ambient && !(layer->modulate & LX_MOD_AMBIENT_COLOUR) && !(surface->flags & LX_SURF_AMBIENT_COLOUR))
      blend_slot(s->ambient, c, b);
    if (s->luminous && !(layer->modulate & LX_MOD_LUMINOUS_COLOUR) && !(surface->flags & LX_SURF_LUMINOUS_COLOUR))
      blend_slot(s->luminous, c, b);
    if (s->specular && !(layer->modulate & LX_MOD_SPECULAR_COLOUR) && !(surface->flags & LX_SURF_SPECULAR_COLOUR))
      blend_slot(s->specular, c, b);
  }
  // Targets the layer modulates itself are written with their own value and blend; the tests above
  // kept the main colour out of them.
  if (r.modulated[LX_LC_AMBIENT] && s->ambient) blend_slot(s->ambient, r.value[LX_LC_AMBIENT], r.blend[LX_LC_AMBIENT]);
  if (r.modulated[LX_LC_LUMINOUS] && s->luminous)
    blend_slot(s->luminous, r.value[LX_LC_LUMINOUS], r.blend[LX_LC_LUMINOUS]);
  if (r.modulated[LX_LC_SPECULAR] && s->specular)
    blend_slot(s->specular, r.value[LX_LC_SPECULAR], r.blend[LX_LC_SPECULAR]);
}

// The footprint's centre, extents and the w of its corners (lower left,
// lower right, upper left, upper right; 1 without corners).
struct Footprint {
  float u, v, w, du, dv;
  bool corners;
  float corner_w[4];
};

// Without a footprint the sample is a point at the origin; without a first corner it is a square
// of the given size round the centre. Otherwise the first two corners (opacity only) or all four
// must be present, since they are averaged without a check.
Footprint footprint_of(const LX_Txtr_Footprint* f, bool opacity_only) {
  Footprint p{0, 0, 1, 0, 0, false, {1, 1, 1, 1}};
  if (!f) return p;
  if (!f->corners[0]) {
    p.u = f->centre_u, p.v = f->centre_v, p.du = p.dv = f->size;
    return p;
  }
  p.corners = true;
  const int n = opacity_only ? 2 : 4;
  float umin = f->corners[0][0], umax = umin, vmin = f->corners[0][1], vmax = vmin;
  p.u = p.v = p.w = 0.0f;
  // Corners that are absent keep w = 1, which matters when only two are supplied.
  for (int k = 0; k < 4; ++k)
    if (f->corners[k]) p.corner_w[k] = f->corners[k][2];
  for (int k = 0; k < n; ++k) {
    const float* c = f->corners[k];
    p.u += c[0] / n, p.v += c[1] / n, p.w += c[2] / n;
    umin = std::min(umin, c[0]), umax = std::max(umax, c[0]);
    vmin = std::min(vmin, c[1]), vmax = std::max(vmax, c[1]);
  }
  if (opacity_only) {
    p.du = std::fabs(f->corners[0][0] - f->corners[1][0]);
    p.dv = std::fabs(f->corners[0][1] - f->corners[1][1]);
  } else {
    p.du = umax - umin, p.dv = vmax - vmin;
  }
  return p;
}

// Plain scanline rendering falls back to the MIP pyramid even if the elliptical filter is chosen;
// scanline combined with ray tracing does not.
bool use_ewa(std::int16_t filter, const Texture_Params* derivatives) {
  const LX_Scene* s = curr_scene;
  const bool scanline_only = s->render_level == LX_RENDER_ZSCANLINE && !(s->rt_params && s->rt_params->scan_plus_rt);
  return filter == LX_FILTER_EWA && derivatives && !scanline_only;
}

// The elliptical filter of one layer's image: it takes coordinates before
// the layer's offset and scale, which it applies itself.
struct Ewa_Lookup {
  LdTexture* texture;
  LdTextureGradients gradients;
  float mapping[4];
  std::int16_t mode;
  // False means the filter gave no result, and the callers then turn to the MIP pyramid. kind
  // decides which of the two outputs is meant.
  bool filter(float u, float v, float w, std::int16_t kind, float* scalar, float* colour) const {
    return EWA_Filter(texture, u, v, w, &gradients, kind, scalar, colour, mapping, mode) != 0;
  }
};

Ewa_Lookup ewa_lookup(const LdSurfTxtr* layer, LdTexture* texture, const Texture_Params* derivatives,
                      std::int16_t mode) {
  Ewa_Lookup e{texture, {}, {layer->u_scale, layer->v_scale, layer->u_offset, layer->v_offset}, mode};
  // The six derivatives are read as consecutive floats starting at du_dx, so the order of those
  // members in Texture_Params must not change.
  const float* d = &derivatives->du_dx;
  std::copy(d, d + 6, e.gradients.d);
  return e;
}

// One value per channel of the layer's image at the footprint's centre
// (u', v' after the layer's mapping); false when nothing could be read.
bool sample_image(const LdSurfTxtr* layer, LdTexture* texture, std::int16_t filter, const Texture_Params* derivatives,
                  const Footprint& f, float u, float v, float size, bool stamp, std::int16_t mode, float* out) {
  const LdTextureImageInfo* info = &texture->image_info;
  // The filter gets the footprint's unmapped coordinates, while the MIP pyramid below gets u and v
  // with offset and scale already applied; passing the mapped ones here would apply the mapping
  // twice.
  if (use_ewa(filter, derivatives)) {
    const bool grey = info->image && info->image->channels < 3;
    float scalar = 0.0f, colour[4] = {0, 0, 0, 1};
    if (ewa_lookup(layer, texture, derivatives, mode)
            .filter(f.u, f.v, f.w, grey ? LX_EWA_OUT_GRAYSCALE : LX_EWA_OUT_COLOR, &scalar, colour)) {
      std::copy(colour, colour + 4, out);
      return true;
    }
  }
  return Sample_MIPmap(info, u, v, size, out, stamp) != 0;
}

// The height of a bump sample from its channels.
float bump_height(const LX_Image_Node* node, bool stamp, std::int16_t source, const float* c) {
  const bool alpha = source == LX_LAYER_ALPHACHAN;
  // Postage stamps are read as colour with alpha in the fourth channel, whatever the node's own
  // count; a one- or two-channel image has its height first and its alpha second.
  if (stamp || node->channels >= 3) return alpha ? c[3] : luminance(c);
  return alpha ? c[1] : c[0];
}

// Samples heights on both sides of the centre along u and v, turns the differences into slopes and
// adds the tangents to the normal in those proportions. The caller must have checked that the
// tangents and normal are present.
void bump_map(const LdSurfTxtr* layer, LdTexture* texture, LX_Txtr_Sample_Info* s, const Footprint& f, float size,
              bool stamp, std::int16_t filter, const Texture_Params* derivatives, std::int16_t mode) {
  const LdTextureImageInfo* info = &texture->image_info;
  const auto mapped_u = [&](float u) { return (u - layer->u_offset) * layer->u_scale; };
  const auto mapped_v = [&](float v) { return (v - layer->v_offset) * layer->v_scale; };
  // On a map that does not wrap, the layer leaves the normal alone unless the coordinates one full
  // extent either side of the centre fall inside the image, so no slope is measured across its
  // border.
  if (!info->wrap_u && !(inside_unit(mapped_u(f.u - f.du)) && inside_unit(mapped_u(f.u + f.du)))) return;
  if (!info->wrap_v && !(inside_unit(mapped_v(f.v - f.dv)) && inside_unit(mapped_v(f.v + f.dv)))) return;
  // The floor keeps the two sample points apart when the footprint has no extent.
  const float hu = std::max(f.du / 2.0f, 1e-5f), hv = std::max(f.dv / 2.0f, 1e-5f);
  const LX_Image_Node* node = info->image;
  const auto height = [&](float u, float v, std::int16_t source) {
    float c[4] = {0, 0, 0, 1};
    // Preset alpha for a two-channel image, which stands if the sampling writes nothing, since its
    // return value is not looked at.
    if (node->channels == 2) c[1] = 1.0f;
    Sample_MIPmap(info, mapped_u(u), mapped_v(v), size, c, stamp);
    return bump_height(node, stamp, source, c);
  };
  // The elliptical filter gives a one-channel image's height directly, and
  // any other's as the luminance of its filtered colour.
  const bool ewa = use_ewa(filter, derivatives);
  const Ewa_Lookup lookup = ewa ? ewa_lookup(layer, texture, derivatives, mode) : Ewa_Lookup{};
  const auto ewa_height = [&](float u, float v, float w, float* h) {
    float colour[4] = {0, 0, 0, 1};
    if (node->channels == 1) return lookup.filter(u, v, w, LX_EWA_OUT_BUMP, h, colour);
    if (!lookup.filter(u, v, w, LX_EWA_OUT_COLOR, h, colour)) return false;
    *h = luminance(colour);
    return true;
  };
  // The heights of one direction, below and above the centre: both from
  // the elliptical filter, or both from the MIP pyramid.
  const auto heights = [&](float du, float dv, float w_minus, float w_plus, std::int16_t source, float* minus,
                           float* plus) {
    // If the second lookup fails, the first is discarded too; heights from two different filters
    // would show a slope that is not in the image.
    if (ewa && ewa_height(f.u - du, f.v - dv, w_minus, minus) && ewa_height(f.u + du, f.v + dv, w_plus, plus)) return;
    *minus = height(f.u - du, f.v - dv, source);
    *plus = height(f.u + du, f.v + dv, source);
  };
  const auto mean_w = [&](int a, int b) { return (f.corner_w[a] + f.corner_w[b]) * 0.5f; };
  const float divisor = std::max(size, 1e-5f);
  const auto gradient = [&](int scalar, float h_minus, float h_plus) {
    const float m = layer->multiplier[scalar];
    // Height rising along the tangent gives a negative slope: m = 2, heights 0.4 and 0.5, size 0.1
    // and no bias give -2. The bias takes the sign of m, so a negative multiplier flips the whole
    // relief.
    return m * (h_minus - h_plus) / divisor + layer->bias[scalar] * (m < 0.0f ? -1.0f : 1.0f);
  };
  float u_minus, u_plus, v_minus, v_plus;
  // Each side uses the mean w of its two corners: 0 and 2 on the left, 1 and 3 on the right, then
  // 0 and 1 below, 2 and 3 above.
  heights(hu, 0.0f, mean_w(0, 2), mean_w(1, 3), layer->source[kSourceScalar + LX_LS_BUMPU], &u_minus, &u_plus);
  heights(0.0f, hv, mean_w(0, 1), mean_w(2, 3), layer->source[kSourceScalar + LX_LS_BUMPV], &v_minus, &v_plus);
  const float gu = gradient(LX_LS_BUMPU, u_minus, u_plus);
  const float gv = gradient(LX_LS_BUMPV, v_minus, v_plus);
  // The sample's tangents are normalised in place, even when the slope is too small to use, so gu
  // and gv act on unit vectors and later layers see the changed tangents.
  LX_Normalize(s->utangent);
  if (std::fabs(gu) > 1e-5f)
    for (int i = 0; i < 3; ++i) s->normal[i] += s->utangent[i] * gu;
  LX_Normalize(s->vtangent);
  if (std::fabs(gv) > 1e-5f)
    for (int i = 0; i < 3; ++i) s->normal[i] += s->vtangent[i] * gv;
  LX_Normalize(s->normal);
}

}  // namespace

// The sample's colour, tangent, normal and point pointers may be null, and the steps that need
// them are then skipped. A solid texture receives solid_matrix; image layers use the footprint and
// derivatives.
void ProcessTexture(Surface_Type* surface, LX_Txtr_Sample_Info* sample, LX_Txtr_Footprint* footprint,
                    Texture_Params* derivatives, LdMatrix* solid_matrix, short opacity_only) {
  if (!surface || !surface->layers || !sample || sample->texture_kinds == 0) return;
  const LX_Scene* scene = curr_scene;
  Footprint f{0, 0, 1, 0, 0, false, {1, 1, 1, 1}};
  // The footprint is only worked out for surfaces flagged as having an image texture; solid
  // textures do not use it.
  if (surface->flags & LX_SURF_HAS_IMAGE_TEXTURE) f = footprint_of(footprint, opacity_only != 0);
  for (LdSurfTxtr* layer = surface->layers; layer; layer = layer->next) {
    LdTexture* texture = layer->texture;
    if (!layer->enabled || !texture || !texture->enabled) continue;
    Layer_Result r;
    r.blend[LX_LC_COLOUR] = layer->blend[0];
    r.blend[LX_LC_AMBIENT] = layer->blend[1];
    r.blend[LX_LC_SPECULAR] = layer->blend[2];
    r.blend[LX_LC_LUMINOUS] = layer->blend[3];
    // Opacity bits count only if the scene renders transparency or a shadow map is being made; an
    // opacity-only call passes over the other layers.
    const bool affects_opacity = (layer->modulate & (LX_MOD_FACE_OPACITY | LX_MOD_REFLECT_OPACITY)) &&
                                 (scene->transparency || scene->render_level == LX_RENDER_SHADOWMAP);
    if (opacity_only && !affects_opacity) continue;
    bool have_result = false;
    if (texture->kind == 0) {
      if (sample->texture_kinds == LX_TXTR_KIND_SOLID) continue;
      LdTextureImageInfo* info = &texture->image_info;
      LX_Image_Node* node = info->image;
      if (!node) continue;
      bool stamp = false;
      // A complete postage stamp stands in for the full image. The warning appears only when there
      // is neither a stamp nor a loaded image, and the code then goes on to load the image.
      if (scene->use_postage_stamps && !node->error) {
        if (node->postage_stamp && node->postage_stamp->complete) stamp = true;
        else if (!node->loaded)
          Lx_Report_Error(LX_WARNING, "ERR_NO_STAMP", "ProcessTexture()", node->file_name ? node->file_name : "");
      }
      if (!stamp) {
        // Images are loaded when first sampled. A node marked with an error is not tried again,
        // and one that is still not loaded drops out of this layer.
        if (!node->loaded && !node->error) Load_Texture_Image(info, 0);
        if (!node->loaded || !info->usable) continue;
      }
      const std::int16_t filter = scene->texture_filter_override != LX_CODE_DISABLED ? scene->texture_filter_override
                                                                                     : info->filter;
      const float u = (f.u - layer->u_offset) * layer->u_scale, v = (f.v - layer->v_offset) * layer->v_scale;
      // The larger mapped extent wins: du = 0.1 at scale 2 and dv = 0.3 at scale 0.5 give max(0.2,
      // 0.15) = 0.2.
      const float size = std::max(f.du * layer->u_scale, f.dv * layer->v_scale);
      const bool wants_colour =
          affects_opacity || (!opacity_only && (layer->modulate & (kColourBits | kCoefficientBits)));
      // NaN coordinates count as outside even where the map wraps.
      const bool inside = (info->wrap_u ? std::isfinite(u) : inside_unit(u)) &&
                          (info->wrap_v ? std::isfinite(v) : inside_unit(v));
      if (wants_colour && inside) {
        // Opaque black until sampled; a two-channel image keeps its alpha in c[1], which therefore
        // starts at 1 as well.
        float c[4] = {0, 0, 0, 1};
        if (node->channels == 2) c[1] = 1.0f;
        if (sample_image(layer, texture, filter, derivatives, f, u, v, size, stamp, sample->texture_mode, c)) {
          const bool grey = !stamp && node->channels < 3;
          if (grey) {
            const float a = node->channels == 2 ? c[1] : 1.0f;
            colour_targets(layer, c, a, true, r);
          } else {
            const float a = !stamp && (node->channels == 2 || node->channels == 4) ? c[3] : 1.0f;
            colour_targets(layer, c, a, false, r);
          }
          if (opacity_only)
            for (bool& m : r.modulated) m = false;
          r.coefficients = (layer->modulate & kCoefficientBits) != 0;
          r.opacity = affects_opacity;
          have_result = true;
        }
      }
      // Bumps do not depend on the colour lookup having succeeded. usable is tested again here
      // because the postage stamp path skips the earlier test.
      if (!opacity_only && (layer->modulate & LX_MOD_BUMP) && sample->utangent && sample->vtangent &&
          sample->normal && info->usable && std::isfinite(f.u) && std::isfinite(f.v))
        bump_map(layer, texture, sample, f, size, stamp, filter, derivatives, sample->texture_mode);
    } else {
      const bool solid_kind = sample->texture_kinds == LX_TXTR_KIND_SOLID ||
                              sample->texture_kinds == (LX_TXTR_KIND_SOLID | LX_TXTR_KIND_COORDS);
      // Solid textures are not evaluated on a sample that is already practically invisible;
      // written this way round, the test also skips a NaN opacity.
      if (!(affects_opacity || solid_kind) || texture->procedural == LX_CODE_OFF || !(sample->face_opacity > 0.001f))
        continue;
      if (opacity_only && !(layer->modulate & (LX_MOD_FACE_OPACITY | LX_MOD_REFLECT_OPACITY))) continue;
      if (!sample->point) continue;
      LX_Solid_Sample solid{};
      solid.point = {sample->point[0], sample->point[1], sample->point[2], 1.0f};
      if (sample->normal) std::copy(sample->normal, sample->normal + 3, solid.normal);
      LX_RGBA colour{0, 0, 0, 1};
      float alpha = 1.0f;
      const int produced = Compute_Solid_Texture(&colour, &alpha, texture, &solid, layer, solid_matrix);
      // The normal goes in and comes back through the solid sample, so a texture may tilt it even
      // when it reports no colour.
      if (sample->normal && !opacity_only) std::copy(solid.normal, solid.normal + 3, sample->normal);
      if (!produced) continue;
      r.solid_alpha = alpha;
      const float c[3] = {colour.r, colour.g, colour.b};
      colour_targets(layer, c, alpha, false, r);
      if (opacity_only)
        for (bool& m : r.modulated) m = false;
      r.coefficients = (layer->modulate & kCoefficientBits) != 0;
      // A translucent solid reaches opacity_step even when the scene does not ask for opacity, but
      // that step still changes only opacities whose modulate bits are set.
      r.opacity = affects_opacity || alpha < 1.0f;
      have_result = true;
    }
    // A layer that sampled nothing leaves the colours, coefficients and opacities as they were,
    // though its bump may already have changed the normal.
    if (!have_result) continue;
    if (r.opacity) opacity_step(layer, sample, r);
    if (r.coefficients && !opacity_only) coefficient_step(layer, sample, r);
    if (!opacity_only) colour_step(layer, surface, sample, r);
  }
}
