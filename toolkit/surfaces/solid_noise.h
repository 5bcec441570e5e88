// Solid noise under the procedural textures: scalar gradient noise in
// fixed-point integers (Noise, noise3), vector noise over value-and-gradient
// lattice entries (VNoise), their fractal sums (Turbulence, VTurbulence), a
// tabulated sine, the wave tables of the "waves" kind, and the one-time
// set-up that fills every table from the toolkit's random generator.
#pragma once
#include <cstdint>

inline constexpr int LX_NOISE_HASH_SIZE = 4096;
inline constexpr int LX_NOISE_LATTICE_SIZE = 267;
inline constexpr int LX_NOISE_WAVES = 20;

// The tables, read-only once Init3DTextureTables has run.
struct LX_Noise_Tables {
  std::int16_t hash[LX_NOISE_HASH_SIZE];       // shuffled 0..4095
  float lattice[LX_NOISE_LATTICE_SIZE];        // values in [-1, 1) from a CRC-16
  std::int32_t scurve[4096];                   // fixed-point ease curve 0..4096
  std::int32_t perm[514];                      // shuffled 0..255, then 0..257 again
  std::int32_t gradient[514][3];               // directions of length 256
  float wave_centers[LX_NOISE_WAVES][3];
  float wavelength_scale[LX_NOISE_WAVES];      // 0.25 .. 1
  float sine[1000];                            // sin(2 pi k / 1000)
};
extern LX_Noise_Tables Lv_Noise_Tables;
// Non-zero once the tables are built.
extern std::int16_t Lv_Noise_Tables_Built;

// Builds every table on the first call, drawing from Lumora_Random in a
// fixed order; later calls change nothing (the random seeds included).
void Init3DTextureTables();
// The parts of the set-up, in the order they run.
float lattice_crc_value(const float p[3]);
void init_gradient_noise_tables();
void make_waves();

// Gradient noise about -1..1, exactly 0 at integer points, period 256. A
// coordinate that is NaN or infinite counts as 0.
float Noise(const float p[3]);
// The integer core: fixed-point coordinates with 12 fraction bits; the
// result has 8 fraction bits.
std::int32_t noise3(std::int32_t x, std::int32_t y, std::int32_t z);
// Vector noise of period 4096; NaN or infinite coordinates count as 0.
void VNoise(const float p[3], float v[3]);

// Fractal sums over `octaves` octaves: the first sampled at b·a with
// amplitude 1/a, each further one at d times the frequency and c times the
// amplitude. offset adds 0.5 per octave; absolute (without offset) sums
// absolute values. The second argument is not used.
float Turbulence(const float p[3], float unused, double a, double b, double c, double d, std::int16_t offset,
                 std::int16_t absolute, std::int16_t octaves);
void VTurbulence(const float p[3], float unused, double a, double b, double c, double d, std::int16_t offset,
                 std::int16_t absolute, std::int16_t octaves, float v[3]);

// sin(2 pi x) from the sine table, without interpolation.
float lookup_sin(float x);
