// The ray tracer's sample tables: one random generator of its own, the
// jitter tables, Halton sequences and the Poisson-disc lens samples.
#pragma once
#include <cstdint>

inline constexpr int LX_RT_JITTERS = 600;
inline constexpr int LX_RT_HALTON_ROWS = 20;
inline constexpr int LX_RT_HALTON_LENGTH = 300;

extern float Lv_Lens_Sample[LX_RT_JITTERS];
extern float Lv_Shadow_Jitter[LX_RT_JITTERS];
extern const std::int16_t Lv_Prime[80];
extern float Lv_Halton_Sequence[LX_RT_HALTON_ROWS * LX_RT_HALTON_LENGTH];
extern float Lv_Halton_Sequence2[LX_RT_HALTON_ROWS * LX_RT_HALTON_LENGTH];
// (x, y) pairs in -1..1, one per lens sample; null until the lens is used.
extern float* lens_sample_locations;

// std::lround of a float of magnitude under 2^31, inline: the library call
// came once per primary ray and lattice corner. q - trunc(q) is exact in
// float, so halves go away from zero exactly as there.
inline long LX_RT_Round(float q) {
  const long i = static_cast<long>(q);
  const float f = q - static_cast<float>(i);
  return f >= 0.5f ? i + 1 : f <= -0.5f ? i - 1 : i;
}

double LX_RT_LensSampleRandomNumGen();
void LX_RT_Reset_Random_Seeds();
void LX_RT_Generate_Shadow_Jitters();
void LX_RT_Generate_Halton_Sequences();
void LX_RT_Compute_Poisson_Dist(std::int16_t count);
void LX_RT_Free_Lens_Samples();
