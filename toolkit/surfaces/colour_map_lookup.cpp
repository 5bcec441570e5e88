// The colour-map lookup of the procedural textures: linear interpolation
// between neighbouring entries, or a cardinal spline through them.
#include <algorithm>
#include <cmath>

#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/solid_textures.h"

namespace {

void cmap_set_entry(LX_RGBA* colour, float* alpha, const float* e) {
  colour->r = e[0];
  colour->g = e[1];
  colour->b = e[2];
  *alpha = e[3];
}

void cmap_linear_lookup(LX_RGBA* colour, float* alpha, float t, const float* entries, int count) {
  if (t <= 0.0f) return cmap_set_entry(colour, alpha, entries);
  if (t >= 1.0f) return cmap_set_entry(colour, alpha, entries + 4 * (count - 1));
  // The small bias lets a value that is meant to land on an entry do so
  // despite rounding.
  const float h = static_cast<float>(count - 1) * t + 1e-5f;
  const int i = std::min(static_cast<int>(h), count - 1);
  const int j = std::min(i + 1, count - 1);
  const float g = h - static_cast<float>(i);
  const float* a = entries + 4 * i;
  const float* b = entries + 4 * j;
  colour->r = a[0] * (1.0f - g) + b[0] * g;
  colour->g = a[1] * (1.0f - g) + b[1] * g;
  colour->b = a[2] * (1.0f - g) + b[2] * g;
  *alpha = a[3] * (1.0f - g) + b[3] * g;
}

}  // namespace

float colour_spline_segment(float p0, float p1, float p2, float p3, float t, float s) {
  const float a = -s * p0 + (2.0f - s) * p1 + (s - 2.0f) * p2 + s * p3;
  const float b = 2.0f * s * p0 + (s - 3.0f) * p1 + (3.0f - 2.0f * s) * p2 - s * p3;
  return ((a * t + b) * t + s * (p2 - p0)) * t + p1;
}

void colour_spline(LX_RGBA* colour, float* alpha, float t, const float* entries, int count, float tension) {
  if (t <= 0.0f) return cmap_set_entry(colour, alpha, entries + 4);
  if (t >= 1.0f) return cmap_set_entry(colour, alpha, entries + 4 * (count - 2));
  const float h = static_cast<float>(count - 3) * t;
  // A t just below 1 may round h up to count - 3; the last segment holds it.
  const int i = std::clamp(static_cast<int>(h), 0, count - 4);
  const float g = h - static_cast<float>(i);
  const float* e = entries + 4 * i;
  float out[4];
  for (int c = 0; c < 4; ++c) out[c] = colour_spline_segment(e[c], e[4 + c], e[8 + c], e[12 + c], g, tension);
  cmap_set_entry(colour, alpha, out);
}

void retrieve_cmap_entry(LX_RGBA* colour, const LdColorMap* map, float* alpha, float t) {
  if (!map || !map->entries || map->length < 1) {
    colour->r = colour->g = colour->b = 0.0f;
    *alpha = 1.0f;
    return;
  }
  if (!(t >= 0.0f)) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  // The map reader refuses cardinal maps of fewer than four entries; should
  // one arrive all the same it is read linearly rather than past its end.
  if (map->kind == LX_CMAP_LINEAR || map->length < 4)
    cmap_linear_lookup(colour, alpha, t, map->entries, map->length);
  else
    colour_spline(colour, alpha, t, map->entries, map->length, 0.5f);
}
