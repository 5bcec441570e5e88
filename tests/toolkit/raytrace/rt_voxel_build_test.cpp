// The cell builds' shortcuts against the general forms they stand for: a
// plane's least and most over a cell's corners from two sums by the steps'
// signs, as from all eight sums; a large main grid whose chunks' lists
// fill the build's shared room (and overflow it), and one with a floor as
// wide as the grid (entered in pieces of rows), as one thread builds them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "tests/toolkit/raytrace/rt_test_support.h"
#include "toolkit/raytrace/rt_voxel.h"
#include "toolkit/raytrace/rt_voxel_build.h"

namespace {

using namespace rt_test;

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

TEST_F(RayTest, ALargeMainGridEnteredByEightThreadsIsTheOneThreadBuilds) {
  // Enough triangles for the chunks' lists to share one room, and wide
  // enough (many cells each) for the room to run out part way.
  soup_object("s", random_soup(87, 24000, 4, 0.6f));
  place_in_row("s", 2, 9.0f);
  const LX_Voxel_Grid* g = nullptr;
  LX_Voxel_Grid *alone = nullptr, *shared = nullptr;
  LX_RT_Grid_Job job;
  if (!main_grid_both_ways(LdVector{0, 0, -20}, 2, g, alone, shared, job)) return;
  // The room holds 8 entries a triangle: more than that and some chunks
  // kept their own lists.
  EXPECT_GT(shared->entries, 8 * std::int64_t(g->triangle_count));
  expect_same_grid(shared, alone);
  LX_Delete_RayTrace_VoxelGrid_Info(alone, 0);
  LX_Delete_RayTrace_VoxelGrid_Info(shared, 0);
  EXPECT_EQ(render_test::problems(), "");
}

TEST_F(RayTest, AMainGridWithAFloorAsWideAsTheGridEnteredByEightThreadsIsTheOneThreadBuilds) {
  // A flat soup (its instances squashed in y) over a floor of two
  // triangles as wide as the grid: each meets far more cells than a chunk
  // of the soup's, and is entered in pieces of rows of cells (cut inside
  // layers) by several workers. One lies flat, the other slants up
  // through the layers.
  soup_object("flat", {Tri{LdVector{-5, -0.5f, -5}, LdVector{5, -0.5f, -5}, LdVector{5, -0.5f, 5}}});
  soup_object("slant", {Tri{LdVector{-5, -0.5f, -5}, LdVector{5, 0.45f, 5}, LdVector{-5, 0.1f, 5}}});
  soup_object("s", random_soup(88, 30000, 4, 0.3f));
  place("f", "flat", identity());
  place("g", "slant", identity());
  place_in_row("s", 2, 0.5f, 0.1f);
  const LX_Voxel_Grid* g = nullptr;
  LX_Voxel_Grid *alone = nullptr, *shared = nullptr;
  LX_RT_Grid_Job job;
  if (!main_grid_both_ways(LdVector{0, 0, -20}, 4, g, alone, shared, job)) return;
  EXPECT_GT(alone->ny, 4) << "layers";
  expect_same_grid(shared, alone);
  LX_Delete_RayTrace_VoxelGrid_Info(alone, 0);
  LX_Delete_RayTrace_VoxelGrid_Info(shared, 0);
  EXPECT_EQ(render_test::problems(), "");
}

}  // namespace
