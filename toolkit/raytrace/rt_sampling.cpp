// Sample tables of the ray tracer. The generator keeps its state from frame
// to frame; tables are refilled for every frame before workers start and
// only read while they run.
#include "toolkit/raytrace/rt_sampling.h"

#include <cmath>
#include <cstdlib>

#include "toolkit/raytrace/rt_stats.h"
#include "toolkit/raytrace/rt_types.h"

float Lv_Lens_Sample[LX_RT_JITTERS];
float Lv_Shadow_Jitter[LX_RT_JITTERS];
const std::int16_t Lv_Prime[80] = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,
    73,  79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173,
    179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281,
    283, 293, 307, 311, 313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409};
float Lv_Halton_Sequence[LX_RT_HALTON_ROWS * LX_RT_HALTON_LENGTH];
float Lv_Halton_Sequence2[LX_RT_HALTON_ROWS * LX_RT_HALTON_LENGTH];
float* lens_sample_locations = nullptr;

namespace {
std::uint32_t s1 = 100, s2 = 4567, s3 = 28765;
}

double LX_RT_LensSampleRandomNumGen() {
  s1 = 171 * s1 % 30269;
  s2 = 176 * s2 % 30307;
  s3 = 178 * s3 % 30323;
  double x = s1 * 3.30371e-5 + s2 * 3.2995678e-5 + s3 * 3.297826e-5;
  x -= std::trunc(x);
  if (x > 1) return 1;
  return x < 0 ? -x : x;
}

void LX_RT_Reset_Random_Seeds() {
  s1 = 100;
  s2 = 4567;
  s3 = 28765;
}

void LX_RT_Generate_Shadow_Jitters() {
  const float scale = Lv_RT_Debug_Values[2];
  for (int k = 0; k < LX_RT_JITTERS; ++k) {
    const float u = static_cast<float>(LX_RT_LensSampleRandomNumGen() - 0.5);
    Lv_Lens_Sample[k] = u;
    Lv_Shadow_Jitter[k] = scale == 0 ? 0.0f : scale * u;
  }
}

void LX_RT_Generate_Halton_Sequences() {
  for (int i = 0; i < LX_RT_HALTON_ROWS; ++i) {
    const int b = Lv_Prime[i];
    for (int j = 0; j < LX_RT_HALTON_LENGTH; ++j) {
      float h = 0, f = 1;
      for (int c = j; c > 0; c /= b) {
        f /= static_cast<float>(b);
        h += static_cast<float>(c % b) * f;
      }
      Lv_Halton_Sequence[LX_RT_HALTON_LENGTH * i + j] = h;
      Lv_Halton_Sequence2[LX_RT_HALTON_LENGTH * i + j] = h - 0.5f;
    }
  }
}

void LX_RT_Compute_Poisson_Dist(std::int16_t count) {
  if (count <= 0) return;
  if (!lens_sample_locations)
    lens_sample_locations = static_cast<float*>(RT_malloc("LX_RT_Compute_Poisson_Dist()", 1, 0, 2 * sizeof(float) * count));
  float r = 0.5f;
  std::int16_t failures = 0;
  int placed = 0;
  while (placed < count) {
    const float x = static_cast<float>(2 * LX_RT_LensSampleRandomNumGen() - 1);
    const float y = static_cast<float>(2 * LX_RT_LensSampleRandomNumGen() - 1);
    bool ok = true;
    for (int k = 0; k < placed && ok; ++k) {
      const float dx = x - lens_sample_locations[2 * k], dy = y - lens_sample_locations[2 * k + 1];
      ok = std::sqrt(dx * dx + dy * dy) >= r;
    }
    if (ok) {
      lens_sample_locations[2 * placed] = x;
      lens_sample_locations[2 * placed + 1] = y;
      ++placed;
      failures = 0;
    } else {
      if (failures == 100) r *= 0.9f;
      failures = static_cast<std::int16_t>(failures + 1);
    }
  }
}

void LX_RT_Free_Lens_Samples() {
  if (lens_sample_locations) RT_free(lens_sample_locations, 0);
  lens_sample_locations = nullptr;
}
