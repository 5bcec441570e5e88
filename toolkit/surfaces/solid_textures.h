// Procedural solid textures: the formulas that turn a point in space into a
// colour or a change of the shading normal, selected by a procedural
// texture's kind, and the colour-map lookup they colour values through.
// The renderers call Init3DTextureTables (solid_noise.h) before the first
// sample.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LdColorMap;
struct LdSurfTxtr;
struct LdTexture;

// Kind codes handled besides the named procedurals 8952..8999: the six
// colour-model kinds 264..269 and the plain bump.
inline constexpr std::int16_t LX_SOLID_BUMP = 270;

// The renderer's shading sample as far as a solid texture reads it: the
// homogeneous point (its w is set to 1) and the shading normal, which bump
// kinds change in place.
struct LX_Solid_Sample {
  LdHVector point;
  float normal[3];
};

// Colours the sample: colour's r, g, b are written (its alpha is left);
// alpha is written only by colour-map lookups. matrix, when given, takes the
// sample point into texture space (and bump vectors with its 3 x 3 part).
// 1 when a colour was produced, 0 when only the normal was changed or the
// kind has no formula (that is reported once per process).
int Compute_Solid_Texture(LX_RGBA* colour, float* alpha, const LdTexture* texture, LX_Solid_Sample* sample,
                          const LdSurfTxtr* layer, const LdMatrix* matrix);

// Colour-map lookup at t (clamped to 0..1): linear maps interpolate
// neighbouring entries, others run a cardinal spline through them; without
// a map black with alpha 1.
void retrieve_cmap_entry(LX_RGBA* colour, const LdColorMap* map, float* alpha, float t);
void colour_spline(LX_RGBA* colour, float* alpha, float t, const float* entries, int count, float tension);
float colour_spline_segment(float p0, float p1, float p2, float p3, float t, float tension);
