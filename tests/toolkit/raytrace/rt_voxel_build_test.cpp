// The cell builds' shortcuts against the general forms they stand for: a
// plane's least and most over a cell's corners from two sums by the steps'
// signs, as from all eight sums; a large main grid whose chunks' lists
// fill the build's shared room (and overflow it), and one with a floor as
// wide as the grid (entered in pieces of rows), as one thread builds them;
// grids built with the eye-space meshes instanced copies turned alike
// share, as without them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "tests/toolkit/raytrace/rt_test_support.h"
#include "toolkit/raytrace/rt_eye_mesh.h"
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

// A rotation by `angle` about the unit `axis`, moved to `at`; `flip`
// mirrors the local x first (and -1 with a zero angle is a plain mirror).
LdMatrix turned(LdVector axis, float angle, LdVector at, float flip = 1) {
  const float c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  LdMatrix m = identity();
  const float r[3][3] = {{c + x * x * k, x * y * k + z * s, x * z * k - y * s},
                         {y * x * k - z * s, c + y * y * k, y * z * k + x * s},
                         {z * x * k + y * s, z * y * k - x * s, c + z * z * k}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] = (i == 0 ? flip : 1) * r[i][j];
  m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
  return m;
}

// Sub-grids of the small form (16-bit starts) hold the same entries.
void expect_same_small_grid(const LX_Voxel_Cells& a, const LX_Voxel_Cells& b) {
  ASSERT_EQ(a.small, 1);
  ASSERT_EQ(b.small, 1);
  ASSERT_EQ(a.cell_count, b.cell_count);
  ASSERT_EQ(a.crowded, b.crowded);
  const auto* sa = static_cast<const std::uint16_t*>(a.cells.load());
  const auto* sb = static_cast<const std::uint16_t*>(b.cells.load());
  ASSERT_EQ(std::memcmp(sa, sb, sizeof(std::uint16_t) * (std::size_t(a.cell_count) + 1)), 0) << "starts";
  ASSERT_NE(a.number_block, nullptr);
  EXPECT_EQ(std::memcmp(a.number_block, b.number_block, sizeof(std::uint16_t) * sa[a.cell_count]), 0) << "entries";
  EXPECT_EQ(std::memcmp(a.crowded_cells, b.crowded_cells, sizeof(std::uint16_t) * std::size_t(a.crowded)), 0);
}

TEST_F(RayTest, InstancedCopiesTurnedAlikeShareAnEyeSpaceMeshAndBuildTheGridsOfVerticesAndNormalsTurnedOneByOne) {
  struct Sharing {
    ~Sharing() { LX_RT_Share_Eye_Meshes(true); }
  } restore;
  std::vector<Tri> tris = random_soup(89, 300, 1.2f, 0.4f);
  // No area (a normal of zero length), and nearly none.
  tris.push_back({LdVector{0, 0, 0}, LdVector{0.5f, 0.5f, 0.5f}, LdVector{1, 1, 1}});
  tris.push_back({LdVector{0, 0, 0}, LdVector{1, 0, 0}, LdVector{0.5f, 1e-7f, 0}});
  soup_object("s", tris);
  const LdVector u{0.267261f, 0.534522f, 0.801784f}, v{0, 1, 0};
  // Instances named by the mesh they share (x: none); a0 and m2 have no
  // translation (a turn's other kind of matrix).
  struct Place {
    const char* name;
    LdMatrix m;
  };
  const Place places[] = {
      {"a0", turned(u, 0.7f, {0, 0, 0})},       {"a1", turned(u, 0.7f, {1.5f, 0.3f, 0})},
      {"a2", turned(u, 0.7f, {-1.1f, 0, 0.9f})}, {"b0", turned(v, 2.1f, {0.4f, 0, 0})},
      {"b1", turned(v, 2.1f, {0.4f, 1.1f, -0.5f})}, {"m0", turned(v, 0, {0, -0.7f, 0}, -1)},
      {"m1", turned(v, 0, {0.8f, 0.7f, 0}, -1)},  {"m2", turned(v, 0, {0, 0, 0}, -1)},
      {"n0", turned(u, 0.7f, {0, 0, 1}, -1)},
      {"n1", turned(u, 0.7f, {1, 0, 1}, -1)},     {"x0", turned(u, 1.3f, {0.2f, 0.2f, 0.2f})},
      {"x1", turned(v, 0, {-0.6f, 0.4f, 0})},
  };
  std::vector<Comm_Type*> instances;
  for (const Place& p : places) instances.push_back(place(p.name, "s", p.m));
  LdMatrix squash = identity();
  squash.m[0][0] = 2, squash.m[1][1] = 0.5f, squash.m[2][2] = 1.5f;
  for (const char* name : {"d0", "d1"}) {
    squash.m[3][2] += 0.6f;
    instances.push_back(place(name, "s", squash));
  }
  const int count = static_cast<int>(instances.size());
  build();
  trace(LdVector{0, 0, -20}, LdVector{0, 0, 1});
  const LX_Voxel_Grid* g = abvh_top_node ? abvh_top_node->grids : nullptr;
  ASSERT_TRUE(g && g->record_count == count) << "one main grid of every instance";

  // Which records share a mesh: those of one name's letter, but x.
  std::vector<LX_RT_Eye_Mesh*> shared(std::size_t(count), nullptr);
  for (std::int32_t k = 0; k < g->record_count; ++k)
    for (int i = 0; i < count; ++i)
      if (g->records[k]->instance == instances[std::size_t(i)]) shared[std::size_t(i)] = g->records[k]->eye_mesh;
  auto letter = [&](int i) { return i < static_cast<int>(std::size(places)) ? places[i].name[0] : 'd'; };
  for (int i = 0; i < count; ++i) {
    if (letter(i) == 'x') {
      EXPECT_EQ(shared[std::size_t(i)], nullptr) << i;
      continue;
    }
    EXPECT_NE(shared[std::size_t(i)], nullptr) << i;
    for (int j = 0; j < count; ++j)
      EXPECT_EQ(shared[std::size_t(i)] == shared[std::size_t(j)], letter(i) == letter(j)) << i << " " << j;
  }
  EXPECT_EQ(LX_RT_Eye_Meshes_Made(), 5);

  // The main grid, and a sub-grid over every triangle, with and without.
  std::vector<LX_Voxel_Entry> all;
  for (std::int32_t r = 0; r < g->record_count; ++r)
    for (std::int32_t t = 0; t < static_cast<std::int32_t>(tris.size()); ++t) all.push_back({t, r});
  const LX_Voxel_List list{all.data(), static_cast<std::int32_t>(all.size())};
  LX_Voxel_Grid* grids[2] = {twin_of(g), twin_of(g)};
  LX_Voxel_Cells sub[2] = {};
  for (int off = 0; off < 2; ++off) {
    LX_RT_Share_Eye_Meshes(off == 0);
    ASSERT_EQ(LX_RT_Prim_Create_Voxel_Grid(grids[off], nullptr), 1);
    sub[off].main = grids[0];
    sub[off].depth = 2;
    sub[off].pooled = 1;
    std::memcpy(sub[off].box, g->box, sizeof g->box);
    ASSERT_EQ(LX_RT_Build_Grid_Cells(&sub[off], &list, nullptr), 1);
  }
  expect_same_grid(grids[0], grids[1]);
  expect_same_small_grid(sub[0], sub[1]);
  EXPECT_GT(sub[0].cell_count, 1000);
  for (LX_Voxel_Grid* m : grids) LX_Delete_RayTrace_VoxelGrid_Info(m, 0);
  EXPECT_EQ(render_test::problems(), "");
}

}  // namespace
