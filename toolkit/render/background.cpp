// The background of a frame, the colour of the pixels no surface covers,
// by the scene's background type: a constant colour, a gradient of sky and
// ground, a two-colour pattern, a colour map from the bottom row to the
// top, or the colour of a surface with its texture layers over the image;
// the constant colour alone while background colouring is off.
// With effects it takes the scene's mist, fog and solarize as a background
// pixel does.
#include <algorithm>
#include <cmath>

#include "toolkit/render/display.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/scene/background.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/solid_textures.h"

namespace {

// The distance at which background pixels take the atmosphere.
constexpr float kBackgroundDistance = 10000000.0f;

LX_RGBA blend(const LX_RGBA& a, const LX_RGBA& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

int image_width() { return Lv_Rodi && Lv_Rodi->image_width > 1 ? Lv_Rodi->image_width : 2; }
int image_height() { return Lv_Rodi && Lv_Rodi->image_height > 1 ? Lv_Rodi->image_height : 2; }

// Where a row of the background reads its own height from: a frame row at
// or beyond the image (a display row of an oversampled frame) is kept in.
float row_fraction(int y) {
  return std::clamp(static_cast<float>(y) / static_cast<float>(image_height() - 1), 0.0f, 1.0f);
}

// Sky from the horizon (colour 2) up to the zenith (colour 1), ground from
// the horizon (colour 4) down to colour 3; a half whose switch is off keeps
// its far colour.
LX_RGBA gradient_at(const LX_Background_Settings& b, int y) {
  const float t = row_fraction(y), h = std::clamp(b.horizon_position, 0.0f, 1.0f);
  if (t >= h) {
    const float f = h < 1.0f ? (t - h) / (1.0f - h) : 1.0f;
    return b.horizon_switch[1] ? blend(b.gradient_colour[1], b.gradient_colour[0], f) : b.gradient_colour[0];
  }
  const float f = h > 0.0f ? (h - t) / h : 1.0f;
  return b.horizon_switch[0] ? blend(b.gradient_colour[3], b.gradient_colour[2], f) : b.gradient_colour[2];
}

// A board of repeat x by repeat y cells across the image, colour 1 in the
// bottom-left cell. Every pattern type draws this board.
LX_RGBA pattern_at(const LX_Background_Settings& b, int x, int y) {
  const auto cell = [](int pixel, int size, float repeat) {
    const double c = std::floor((pixel + 0.5) / size * static_cast<double>(repeat));
    return std::isfinite(c) ? static_cast<long long>(std::fmod(c, 2.0)) : 0LL;
  };
  const long long parity = cell(x, image_width(), b.pattern_repeat[0]) + cell(y, image_height(), b.pattern_repeat[1]);
  return b.pattern_colour[parity % 2 == 0 ? 0 : 1];
}

// The colour map from its first entry at the bottom row to its last at the
// top.
LX_RGBA colourmap_at(const LX_Background_Settings& b, int y) {
  LX_RGBA c{0, 0, 0, 1};
  float alpha = 1.0f;
  retrieve_cmap_entry(&c, static_cast<const LdColorMap*>(b.colormap), &alpha, row_fraction(y));
  c.a = 1.0f;
  return c;
}

// The surface's colour, through its texture layers with the image as their
// texture space: u across, v up, one pixel's footprint.
LX_RGBA surface_at(Surface_Type* surface, int x, int y, bool* constant) {
  LX_RGBA c = surface->colour;
  c.a = 1.0f;
  *constant = !check_surf_for_active_textures(surface);
  if (*constant) return c;
  const float w = static_cast<float>(image_width()), h = static_cast<float>(image_height());
  float diffuse[4] = {c.r, c.g, c.b, 1.0f};
  float ambient[4], luminous[4], specular[4];
  std::copy(diffuse, diffuse + 4, ambient);
  std::copy(diffuse, diffuse + 4, luminous);
  std::copy(diffuse, diffuse + 4, specular);
  float point[4] = {(x + 0.5f) / w, (y + 0.5f) / h, 0.0f, 1.0f};
  float normal[4] = {0, 0, 1, 0};
  float corner[4][3];
  LX_Txtr_Footprint footprint{};
  for (int k = 0; k < 4; ++k) {
    corner[k][0] = (x + (k & 1)) / w;
    corner[k][1] = (y + (k >> 1)) / h;
    corner[k][2] = 1.0f;
    footprint.corners[k] = corner[k];
  }
  Texture_Params derivatives{1.0f / w, 0.0f, 0.0f, 0.0f, 1.0f / h, 0.0f};
  LX_Txtr_Sample_Info sample{};
  sample.point = point;
  sample.diffuse = diffuse, sample.ambient = ambient, sample.luminous = luminous, sample.specular = specular;
  sample.normal = normal;
  sample.face_opacity = surface->face_opacity;
  sample.reflect_opacity = surface->reflect_opacity;
  sample.luminous_coeff = surface->luminous, sample.ambient_coeff = surface->ambient;
  sample.diffuse_coeff = surface->diffuse, sample.specular_coeff = surface->specular;
  sample.reflect_coeff = surface->reflect;
  for (int k = 0; k < 4; ++k) sample.corner_points[k] = point, sample.corner_normals[k] = normal;
  sample.texture_kinds = LX_TXTR_KIND_COORDS | LX_TXTR_KIND_SOLID;
  sample.texture_mode = 32;
  ProcessTexture(surface, &sample, &footprint, &derivatives, nullptr, 0);
  return {diffuse[0], diffuse[1], diffuse[2], 1.0f};
}

}  // namespace

void get_bg_colour(LX_RGBA* colour, int x, int y, int effects, int* constant) {
  const LX_Scene* s = curr_scene;
  const LX_Background_Settings& b = s->background;
  *constant = 1;
  // With background colouring off the frame shows the plain colour, as the
  // exporters write such a scene's backdrop.
  switch (b.enabled ? b.type : LX_BACKGROUND_COLOUR) {
    case LX_BACKGROUND_GRADIENT:
      *colour = gradient_at(b, y);
      *constant = 0;
      break;
    case LX_BACKGROUND_PATTERN:
      *colour = pattern_at(b, x, y);
      *constant = 0;
      break;
    case LX_BACKGROUND_COLOURMAP:
      if (b.colormap) {
        *colour = colourmap_at(b, y);
        *constant = 0;
      } else {
        *colour = b.constant_colour;
      }
      break;
    case LX_BACKGROUND_SURFACE:
      if (b.surface) {
        bool same = true;
        *colour = surface_at(b.surface, x, y, &same);
        *constant = same ? 1 : 0;
      } else {
        *colour = b.constant_colour;
      }
      break;
    default: *colour = b.constant_colour; break;
  }
  if (!effects) return;
  // The atmosphere and solarize depend on the colour only (the background
  // colour they may blend toward is this pixel's), so a constant
  // background stays constant.
  if (s->fog || s->mist) Compute_Atmospheric_Effects(x, y, kBackgroundDistance, nullptr, &colour->r, 0);
  solarize_colour(&colour->r, nullptr);
}

// Nothing is kept between frames: every pixel reads the scene's settings.
void shutdown_background() {}
