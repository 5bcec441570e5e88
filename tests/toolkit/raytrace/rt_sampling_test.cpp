// The tracer's sample helpers: the inline rounding that places lattice
// points and chooses a primary ray's jitter.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "toolkit/raytrace/rt_sampling.h"

namespace {

// A sample's lattice point and jitter come from LX_RT_Round: it must round
// as std::lround does, halves and the floats next to them included, or
// frames would change.
TEST(RaySampling, RoundingIsLround) {
  std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 8388607.5f, -8388607.5f,
                               8388608.0f, 16777215.0f, 16777217.0f, 1e9f, -1e9f, 2147483520.0f, -2147483648.0f};
  for (float half = 0.5f; half < 3e6f; half = half * 1.37f + 1.0f)
    for (float v : {half, std::floor(half) + 0.5f})
      for (float s : {v, -v})
        values.insert(values.end(), {s, std::nextafter(s, 0.0f), std::nextafter(s, 2 * s)});
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> any(-70000.0f, 70000.0f);
  for (int k = 0; k < 100000; ++k) values.push_back(any(rng));
  for (float v : values) ASSERT_EQ(LX_RT_Round(v), std::lround(v)) << v;
}

}  // namespace
