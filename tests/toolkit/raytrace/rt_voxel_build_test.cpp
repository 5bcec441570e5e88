// The cell builds' shortcuts against the general forms they stand for: a
// plane's least and most over a cell's corners from two sums by the steps'
// signs, as from all eight sums.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "toolkit/raytrace/rt_voxel_build.h"

namespace {

TEST(RayVoxelBuild, TheCornerRangeBySignsIsTheRangeOfTheEightSums) {
  // Steps of every sign and size (zeros of both signs, subnormals, steps
  // lost against c0, steps cancelling c0) around values near the cell
  // test's +-1e-5 bounds and far from them.
  std::mt19937_64 rng(87);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
  auto unit = [&] { return std::uniform_real_distribution<double>(-1, 1)(rng); };
  auto step = [&]() -> float {
    switch (pick(8)) {
      case 0: return 0.0f;
      case 1: return -0.0f;
      case 2: return static_cast<float>(unit()) * std::numeric_limits<float>::denorm_min() * 64;
      case 3: return static_cast<float>(unit() * 1e-6);
      case 4: return static_cast<float>(unit() * 1e30);
      default: return static_cast<float>(unit() * std::ldexp(1.0, pick(20) - 10));
    }
  };
  int near_bound = 0;
  for (int n = 0; n < 1000000; ++n) {
    float s[3];
    for (float& x : s) x = step();
    double c0;
    switch (pick(6)) {
      case 0: c0 = unit() * 2e-5; break;
      case 1: c0 = -(double(s[0]) + s[1]) + unit() * 1e-12; break;
      case 2: c0 = unit() * 1e17; break;
      case 3: c0 = pick(2) ? 0.0 : -0.0; break;
      default: c0 = unit() * std::ldexp(1.0, pick(30) - 15);
    }
    double want_least, want_most, least, most, down[3], up[3];
    LX_RT_Corner_Range_Of_Eight(c0, s, want_least, want_most);
    LX_RT_Corner_Steps(s, down, up);
    LX_RT_Corner_Range(c0, down, up, least, most);
    ASSERT_EQ(least, want_least) << "case " << n;
    ASSERT_EQ(most, want_most) << "case " << n;
    if (std::fabs(want_least) < 2e-5 || std::fabs(want_most) < 2e-5) ++near_bound;
  }
  EXPECT_GT(near_bound, 100000);
}

}  // namespace
