// Internal to the procedural solid textures: the values every formula reads
// from its texture, and the shared patterns (wood grain, marble, boards,
// parquet, floors, waves, wind) built on the noise functions.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LdColorMap;
struct LdTexture;

// Flags of a turbulence sum: absolute values, +0.5 per octave, or neither.
enum class LX_Turb : std::uint8_t { signed_sum, absolute, offset };

struct LX_Solid_Context {
  const LdTexture* texture;
  const LdColorMap* map;  // or null
  LX_RGBA c1, c2, c3;
  float p[6];
  float frequency;       // 1 when the texture's is below 1e-6
  std::int16_t octaves;  // 6 when the texture's is 0 or less
};

// p, or d when p is below 1e-5.
inline float lx_param_or(float p, float d) { return p < 9.99999975e-6f ? d : p; }
// Float to integer for values that may be NaN, infinite or huge: the
// integer part, 0 for NaN and infinities, limited to the type's range.
std::int64_t lx_solid_trunc(double v);
std::int16_t lx_solid_int16(double v);
// v - floor(v) per component; 0 for a non-finite component.
float lx_frac(float v);
// v less its integer part, plus 1 when that is negative.
float get_fraction(float v);
void convert_to_int_lattice(const float p[3], std::int64_t* i, std::int64_t* j, std::int64_t* k);
void convert_to_unit_cube(const float p[3], float* u, float* v, float* w);
float smoothstep(float a, float b, float v);

float lx_turb(const LX_Solid_Context& ctx, const float q[3], double b, double c, double d, LX_Turb flags);
void lx_vturb(const LX_Solid_Context& ctx, const float q[3], double b, double c, double d, LX_Turb flags,
              std::int16_t octaves, float v[3]);

// Adds v (through the 3 x 3 part of matrix when given) times amount to
// the normal and normalises it; non-finite components of v count as 0.
void change_normal(float normal[3], float amount, const float v[3], const LdMatrix* matrix);

// Which colour a floor kind picks: 1, 2 or 3.
int textured_floors(std::int16_t kind, const float p[3], const LX_Solid_Context& ctx);

enum class LX_Grain : std::uint8_t { plain, swirl };
void wood_grain_colour(const LX_Solid_Context& ctx, const LX_RGBA& c, const float q[3], LX_Grain style,
                       LX_RGBA* out);
void marble_colour(const LX_Solid_Context& ctx, const LX_RGBA& c, const float p[3], LX_RGBA* out);
float marble_value(const LX_Solid_Context& ctx, const float p[3]);
void soap_colour(const LX_Solid_Context& ctx, const LX_RGBA& c, const float p[3], LX_RGBA* out);
void parquet_colour(const LX_Solid_Context& ctx, const float p[3], LX_RGBA* out);
void parquet_cell_point(const float p[3], float q[3]);

// Boards of width 1 along z: gap set when the point lies in the gap
// between boards (q is then p); dark set for the darker boards.
void plank_point(const float p[3], float w, int* gap, int* dark, float q[3]);
int grid_line_test(const float p[3], float w);
void windy_vector(const LX_Solid_Context& ctx, const float p[3], float v[3]);
void Compute_Wave(const float p[3], int i, float wavelength, float amplitude, float damping, float phase,
                  float spread, int several, float v[3]);
