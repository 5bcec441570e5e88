// The patterns shared by the procedural solid textures: wood grain, marble,
// soap film, boards and parquet, the three floors, grids, waves and wind,
// with the lattice and fraction helpers they stand on. Every conversion of
// a coordinate to an integer goes through lx_solid_trunc, so NaN, infinite
// and far-away points give defined cells.
#include "toolkit/surfaces/solid_patterns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "toolkit/runtime/vecmath.h"
#include "toolkit/surfaces/colour.h"
#include "toolkit/surfaces/randtable.h"
#include "toolkit/surfaces/solid_noise.h"
#include "toolkit/surfaces/textures.h"

namespace {

// The 6 x 6 tile pattern of "floor2", rows from uz = 0, columns from ux = 0.
constexpr std::int8_t kFloor2Pattern[6][6] = {
    {2, 1, 1, 1, 2, 2}, {1, 1, 1, 2, 2, 2}, {2, 2, 1, 2, 1, 2},
    {1, 2, 2, 2, 1, 1}, {2, 2, 2, 1, 1, 1}, {2, 1, 2, 2, 2, 1},
};

// The upper bound is 511, not 510, because solid_board_index returns 511 for negative multiples of
// 511.
float solid_randtable_at(std::int64_t index) { return randtable[std::clamp<std::int64_t>(index, 0, 511)]; }

// randtable index of a board number: its remainder by 511, counted from the
// top for negative numbers.
std::int64_t solid_board_index(std::int64_t i) { return i >= 0 ? i % 511 : 511 - ((-i) % 511); }

}  // namespace

// Cuts toward zero, so everything between -1 and 1 falls in cell 0. The range is tested before the
// cast because converting an out-of-range double to an integer is undefined.
std::int64_t lx_solid_trunc(double v) {
  if (!std::isfinite(v)) return 0;
  // Far beyond any cell a float can tell apart, and small enough that the
  // board arithmetic on cell numbers cannot overflow.
  constexpr double kLimit = 1.0e15;
  if (v > kLimit) return static_cast<std::int64_t>(kLimit);
  if (v < -kLimit) return -static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(v);
}

// Saturates instead of wrapping: 40000 becomes 32767.
std::int16_t lx_solid_int16(double v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(lx_solid_trunc(v), -32768, 32767));
}

// Counts up from the floor, so -0.25 gives 0.75. A tiny negative value can round to exactly 1,
// which callers that turn the result into an index must allow for.
float lx_frac(float v) {
  if (!std::isfinite(v)) return 0.0f;
  return v - std::floor(v);
}

float get_fraction(float v) {
  if (!std::isfinite(v)) return 0.0f;
  float f = v - std::trunc(v);
  if (f < 0.0f) f += 1.0f;
  return f;
}

// Negative coordinates are mirrored onto positive cell numbers: -0.5 gives 1, the same cell as
// 1.2.
void convert_to_int_lattice(const float p[3], std::int64_t* i, std::int64_t* j, std::int64_t* k) {
  std::int64_t* out[3] = {i, j, k};
  for (int c = 0; c < 3; ++c) {
    const double s = static_cast<double>(p[c]) + 0.001;
    *out[c] = s >= 0.0 ? lx_solid_trunc(s) : lx_solid_trunc(1.0 - s);
  }
}

void convert_to_unit_cube(const float p[3], float* u, float* v, float* w) {
  *u = lx_frac(p[0]);
  *v = lx_frac(p[1]);
  *w = lx_frac(p[2]);
}

// A straight ramp, not a curve: a = 0.2, b = 0.6, v = 0.3 gives 0.25. With a equal to b, any
// ordinary number leaves through one of the two tests, so the division by zero is not reached.
float smoothstep(float a, float b, float v) {
  if (v < a) return 0.0f;
  if (v >= b) return 1.0f;
  return v / (b - a) - a / (b - a);
}

float lx_turb(const LX_Solid_Context& ctx, const float q[3], double b, double c, double d, LX_Turb flags) {
  return Turbulence(q, 0.0f, ctx.frequency, b, c, d, flags == LX_Turb::offset, flags == LX_Turb::absolute,
                    ctx.octaves);
}

// Unlike lx_turb, takes the octave count from the caller and not from the context.
void lx_vturb(const LX_Solid_Context& ctx, const float q[3], double b, double c, double d, LX_Turb flags,
              std::int16_t octaves, float v[3]) {
  VTurbulence(q, 0.0f, ctx.frequency, b, c, d, flags == LX_Turb::offset, flags == LX_Turb::absolute, octaves, v);
}

// Adds the scaled vector to the normal and renormalizes. Non-finite parts of v count as 0, and a
// component whose sum is not finite keeps its old value.
void change_normal(float normal[3], float amount, const float v[3], const LdMatrix* matrix) {
  float d[3];
  for (int k = 0; k < 3; ++k) d[k] = std::isfinite(v[k]) ? v[k] : 0.0f;
  if (matrix) {
    const float x = d[0], y = d[1], z = d[2];
    // Row vector times the upper 3 x 3 part; no translation is applied, since v is a direction.
    for (int k = 0; k < 3; ++k) d[k] = x * matrix->m[0][k] + y * matrix->m[1][k] + z * matrix->m[2][k];
  }
  for (int k = 0; k < 3; ++k) {
    const float moved = normal[k] + d[k] * amount;
    normal[k] = std::isfinite(moved) ? moved : normal[k];
  }
  LX_Normalize(normal);
}

int textured_floors(std::int16_t kind, const float p[3], const LX_Solid_Context& ctx) {
  if (kind == 8985) {  // floor1: a diamond around the cell centre crossed by two bands
    const float w = ctx.p[0] == 0.0f ? 0.5f : ctx.p[0];
    const float d = 0.7071f * w, h = ctx.p[1] / 2.0f;
    const float ax = std::fabs(lx_frac(p[0]) - 0.5f), az = std::fabs(lx_frac(p[2]) - 0.5f);
    // The diamond is tested first, so the bands show only outside it. A zero first parameter means
    // w = 0.5, which reaches about 0.354 from the centre along each axis.
    if (az < d - ax) return 2;
    if (ax < h || az < h) return 3;
    return 1;
  }
  if (kind == 8984) {  // floor2
    // The clamp catches a fraction that rounded up to 1, which would give row 6. For x = 0.4 and z
    // = 0 the lookup is row 0, column 2, tile 1.
    const auto row = std::clamp<std::int64_t>(lx_solid_trunc(6.0f * lx_frac(p[2])), 0, 5);
    const auto column = std::clamp<std::int64_t>(lx_solid_trunc(6.0f * lx_frac(p[0])), 0, 5);
    return kFloor2Pattern[row][column];
  }
  if (kind == 8983) {  // floor3: hexagonal tiles in three colours
    const float u = 1.732f * lx_frac(0.577367f * p[0]) - 0.866f;
    const float v = 3.0f * lx_frac(0.3333333f * p[2]) - 1.5f;
    int tile = 0;
    if (std::fabs(v) - 0.5f < 0.5773f * std::fabs(u)) tile = u >= 0.0f ? 1 : 2;
    // This period is three times that of u, so band numbers three successive columns and shifts
    // the colours from one to the next.
    const float g = lx_frac(0.1924557f * p[0]);
    const int band = g < 0.33333f ? 0 : (g >= 0.6666667f ? 2 : 1);
    // Adding 3 keeps the remainder non-negative: band 0 with tile 2 gives -2, then 1, and the
    // result is 1.
    const int r = ((band - tile) % 3 + 3) % 3;
    return r == 0 ? 2 : (r == 2 ? 3 : 1);
  }
  // Only the three floor kinds come here.
  return 1;
}

void wood_grain_colour(const LX_Solid_Context& ctx, const LX_RGBA& c, const float q[3], LX_Grain style,
                       LX_RGBA* out) {
  const bool swirl = style == LX_Grain::swirl;
  const float t = lx_turb(ctx, q, 1.0, 0.5, 2.0, LX_Turb::absolute);
  const float a = std::sin(8.0f * t + 7.0f * q[0] + 3.0f * q[1]);
  // Plain grain folds the wave to be non-negative; swirl keeps the sign, so its negative half
  // takes the second ring formula below.
  const float s = swirl ? std::sin(a) : std::fabs(std::sin(a));
  float r;
  if (s > 0.0f)
    r = std::fabs(std::sin(40.0f * t + 50.0f * q[1]));
  else
    r = std::fabs(std::sin((swirl ? 24.0f : 30.0f) * t + 30.0f * q[0]));
  // A negative base with a fractional exponent would give NaN, hence the absolute value. Where s
  // is 0, o is 0 and the colour comes out black.
  const float o = 0.5f * std::pow(std::fabs(s), 0.3f);
  const float m = std::pow(std::max(0.0f, (s + 1.0f) / 2.0f), 0.6f);
  const float w = m * (0.6f * r + 0.3f);
  const float u = m * (0.2f * r + 0.8f);
  const float v = 0.35f * u;
  out->r = c.r * 2.0f * o * (0.6f * w + v);
  out->g = c.g * o * std::max(u, w) * (0.15f * r + 0.85f);
  out->b = c.b * 2.0f * o * (0.25f * w + v);
  clamp_colour(out);
}

void marble_colour(const LX_Solid_Context& ctx, const LX_RGBA& c, const float p[3], LX_RGBA* out) {
  const float t = lx_turb(ctx, p, 1.0, 0.5, 2.0, LX_Turb::absolute);
  const float m = (std::sin(8.0f * t + 7.0f * p[1]) + 1.0f) / 2.0f;
  // The high power confines the blend toward white to the wave's crests: m = 1 is pure white
  // whatever the base colour, while m = 0.9 gives h of about 0.034.
  float h = std::pow(m, 32.0f);
  if (h < 1e-10f) h = 0.0f;
  out->r = m * (h + (1.0f - h) * c.r);
  out->g = m * (h + (1.0f - h) * c.g);
  out->b = m * (h + (1.0f - h) * c.b);
  clamp_colour(out);
}

float marble_value(const LX_Solid_Context& ctx, const float p[3]) {
  const float t = lx_turb(ctx, p, 1.0, 0.5, 2.0, LX_Turb::absolute);
  return std::pow(std::max(0.0f, (std::sin(8.0f * t + 7.0f * p[1]) + 1.0f) / 2.0f), 0.77f);
}

// Each channel swings around 1 at its own rate, so the hues drift apart as turbulence grows. A
// channel of 0.5 ranges over 0.5 to 1.5 before clamp_colour.
void soap_colour(const LX_Solid_Context& ctx, const LX_RGBA& c, const float p[3], LX_RGBA* out) {
  const float t = lx_turb(ctx, p, 1.0, 0.5, 2.0, LX_Turb::absolute);
  out->r = 1.0f + c.r * std::sin(9.0f * t + ctx.p[0]);
  out->g = 1.0f + c.g * std::sin(12.0f * t + ctx.p[1]);
  out->b = 1.0f + c.b * std::sin(15.0f * t - ctx.p[2]);
  clamp_colour(out);
}

// Odd cells exchange x and z, turning the grain a quarter, and s moves each diagonal of cells to
// another part of the noise. (2.5, 0, 1.25) has s = 3 and gives (4.5, 0, 4.25).
void parquet_cell_point(const float p[3], float q[3]) {
  const std::int32_t i = lx_solid_int16(p[0]), l = lx_solid_int16(p[2]);
  const std::int32_t s = i + l;
  float x = p[0], z = p[2];
  if (s % 2 != 0) std::swap(x, z);
  q[0] = 1.2f * x + static_cast<float>(s);
  q[1] = p[1];
  q[2] = 0.5f * z + static_cast<float>(s);
}

void parquet_colour(const LX_Solid_Context& ctx, const float p[3], LX_RGBA* out) {
  const float w = lx_param_or(ctx.p[0], 0.02f);
  // Joints lie along the low x and z edges of a cell and return before any turbulence is computed.
  if (lx_frac(p[0]) < w || lx_frac(p[2]) < w) {
    out->r = 0.1f;
    out->g = out->b = 0.0f;
    return;
  }
  float q[3];
  parquet_cell_point(p, q);
  wood_grain_colour(ctx, ctx.c1, q, LX_Grain::plain, out);
}

void plank_point(const float p[3], float w, int* gap, int* dark, float q[3]) {
  const std::int64_t i = lx_solid_trunc(p[0]);
  // Shifts each row of boards along z by its own table value, so the end joints of neighbouring
  // rows do not line up.
  const float o = 5.0f * solid_randtable_at(solid_board_index(i));
  const float along = (p[2] - o) / 5.0f;
  const std::int64_t k = std::abs(lx_solid_trunc(along));
  *dark = 0;
  if (w > 0.0f) {
    const float a = get_fraction(p[0]), b = get_fraction(along);
    // The fraction b is measured in boards 5 units long, hence w / 5. With w = 0.05 and a table
    // value of 0 the end gap is 0.02 of a board, or 0.1 units.
    const float g = 2.0f * (w / 5.0f) * (1.0f + 0.5f * solid_randtable_at(k % 511));
    if (a < w || b < g) {
      *gap = 1;
      q[0] = p[0], q[1] = p[1], q[2] = p[2];
      return;
    }
  }
  *gap = 0;
  if (std::abs(i + k) % 2 == 0) {
    q[0] = p[0], q[1] = p[1], q[2] = p[2] + o;
  } else {
    // Every other board is turned half round by negating x and z, so adjacent boards do not
    // continue the same grain.
    q[0] = -p[0], q[1] = p[1], q[2] = -p[2] - o;
  }
  const auto fi = static_cast<float>(i), fk = static_cast<float>(k);
  // Moves each board to its own region of the grain: i = 2, k = 1 adds 21 to x and 0.9 to z.
  q[0] += 9.3f * fi + 2.4f * fk;
  q[2] += -1.4f * fi + 3.7f * fk;
  *dark = solid_randtable_at(std::abs(3 * i + 4 * k) % 511) > 0.3f ? 1 : 0;
}

// Both edges of a cell count, so a line is centred on each integer and is 2w wide. With w = 0.1, a
// fraction of 0.95 is on the line.
int grid_line_test(const float p[3], float w) {
  w = std::clamp(w, 0.0f, 1.0f);
  const float ux = lx_frac(p[0]), uz = lx_frac(p[2]);
  return ux < w || ux > 1.0f - w || uz < w || uz > 1.0f - w;
}

void windy_vector(const LX_Solid_Context& ctx, const float p[3], float v[3]) {
  const float a = lx_param_or(ctx.p[0], 0.02f);
  const float ap[3] = {a * p[0], a * p[1], a * p[2]};
  const float t = lx_turb(ctx, ap, 1.0, 0.5, 2.0, LX_Turb::absolute);
  // A slow turbulence over the scaled point sets the strength: m runs from 0 to 0.8, so the fine
  // vector noise is multiplied by 0.2 to 1.
  const float m = 0.4f * (std::sin(8.0f * t + 7.0f * a * p[2]) + 1.0f);
  lx_vturb(ctx, p, 1.0, lx_param_or(ctx.p[2], 1.0f), 2.0, LX_Turb::signed_sum, 3, v);
  for (int k = 0; k < 3; ++k) v[k] *= m + 0.2f;
}

void Compute_Wave(const float p[3], int i, float wavelength, float amplitude, float damping, float phase,
                  float spread, int several, float v[3]) {
  const LX_Noise_Tables& t = Lv_Noise_Tables;
  if (several) wavelength = std::max(wavelength * t.wavelength_scale[i], 1.0f);
  float centre[3] = {0.0f, 0.0f, 0.0f};
  if (spread >= 1e-6f)
    for (int k = 0; k < 3; ++k) centre[k] = t.wave_centers[i][k] * (2.0f * spread);
  float dir[3];
  float d = direction(p, centre, dir);
  // Written as a negation so that NaN is caught along with 0.
  if (!(d > 0.0f)) d = 1.0f;
  const float x = d / wavelength + phase;
  // Damping starts beyond one wavelength: a damping of 0.9 at x = 3 leaves 0.729 of the amplitude.
  const float g = (x > 1.0f && damping != 1.0f) ? std::pow(damping, x) : 1.0f;
  const float s = lookup_sin(x) * g * amplitude;
  for (int k = 0; k < 3; ++k) v[k] = dir[k] * s;
}
