// The frame's grids under load and in little room: sub-grids built while
// eight workers trace at once (each built once, the same hits on every
// worker), the sub-grids' pool (zeroed, aligned, non-overlapping blocks that
// all go with the pool) and the workers' mailboxes (a ray's marks are its
// own: not another ray's, not another worker's, gone after a reset).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "tests/toolkit/raytrace/rt_test_support.h"
#include "toolkit/raytrace/rt_mailbox.h"
#include "toolkit/raytrace/rt_pool.h"
#include "toolkit/raytrace/rt_stats.h"
#include "toolkit/raytrace/rt_voxel.h"

namespace {

using namespace rt_test;

std::int64_t published_sub_grids(const LX_Voxel_Cells* g) {
  std::int64_t n = 0;
  if (g->cells.load())
    for (std::int32_t k = 0; k < g->crowded; ++k)
      if (const LX_Voxel_Cells* sub = g->subgrids[k].load()) n += 1 + published_sub_grids(sub);
  return n;
}

TEST_F(RayTest, EightWorkersBuildEachSubGridOnceAndFindTheSameHits) {
  // Two triangles a cell and three levels: most cells are crowded, and the
  // workers all start on the same rays, so they meet in the same cells.
  curr_scene->rt_params->triangles_per_voxel = 2;
  curr_scene->rt_params->max_obj_sub_grid_depth = 3;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-2, 2), small(-0.5f, 0.5f);
  std::vector<Tri> tris;
  for (int i = 0; i < 3000; ++i) {
    const LdVector c{u(rng), u(rng), u(rng)};
    tris.push_back({LdVector{c.x + small(rng), c.y + small(rng), c.z + small(rng)},
                    LdVector{c.x + small(rng), c.y + small(rng), c.z + small(rng)},
                    LdVector{c.x + small(rng), c.y + small(rng), c.z + small(rng)}});
  }
  soup_object("s", tris);
  place("i", "s", identity());
  build();
  std::vector<std::pair<LdVector, LdVector>> rays;
  for (int r = 0; r < 400; ++r)
    rays.push_back({LdVector{u(rng), u(rng), -8}, LdVector{u(rng) * 0.2f, u(rng) * 0.2f, 1}});
  constexpr int kWorkers = 8;
  std::vector<std::vector<Hit>> seen(kWorkers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      LX_RT_Set_Worker_Slot(w);
      for (const auto& [o, d] : rays) seen[w].push_back(trace(o, d, w));
      LX_RT_Set_Worker_Slot(0);
    });
  for (std::thread& t : workers) t.join();
  ASSERT_NE(abvh_top_node, nullptr);
  std::int64_t published = 0;
  for (const LX_Voxel_Grid* g = abvh_top_node->grids; g; g = g->next) published += published_sub_grids(g);
  EXPECT_GT(published, 50);
  EXPECT_EQ(LX_RT_Gather_Raytrace_Stats().sub_grids, published) << "a sub-grid built twice";
  int hits = 0;
  for (std::size_t r = 0; r < rays.size(); ++r) {
    const Hit alone = trace(rays[r].first, rays[r].second);
    hits += alone.hit;
    for (int w = 0; w < kWorkers; ++w) {
      EXPECT_EQ(seen[w][r].hit, alone.hit) << "ray " << r << " worker " << w;
      EXPECT_EQ(seen[w][r].t, alone.t) << "ray " << r << " worker " << w;
    }
  }
  EXPECT_GT(hits, 100);
  EXPECT_EQ(render_test::problems(), "");
}

// A main grid built by eight threads at once (triangles entered in chunks
// that run from one instance into the next, cells counted and filled in
// ranges) is the grid one thread builds: the same cells and every cell's
// entries in the same order (which decides equally near hits).
TEST_F(RayTest, AMainGridEnteredByEightThreadsIsTheOneThreadBuilds) {
  soup_object("s", random_soup(9, 12000, 2, 0.3f));
  place_in_row("s", 3, 3.0f);
  const LX_Voxel_Grid* g = nullptr;
  LX_Voxel_Grid *alone = nullptr, *shared = nullptr;
  LX_RT_Grid_Job job;
  if (!main_grid_both_ways(LdVector{0, 0, -8}, 3, g, alone, shared, job)) return;
  EXPECT_GE(job.tasks[0].count, 4) << "chunks of triangles";
  EXPECT_GE(job.tasks[1].count, 4) << "ranges of cells";
  for (const LX_RT_Grid_Job::Tasks& t : job.tasks) EXPECT_EQ(t.done.load(), t.count);
  // Three records of 12,000 triangles: the entries are packed.
  ASSERT_NE(alone->packed_block, nullptr);
  expect_same_grid(shared, alone);
  if (HasFatalFailure()) return;
  // A grid over a list of entries outside any pool: a small grid (its
  // arrays in one tracked block), with sub-grids of its own crowded cells,
  // and every block it took goes with it.
  const std::int64_t live = RT_live_blocks();
  std::vector<LX_Voxel_Entry> list_entries;
  for (std::int32_t t = 0; t < 240; ++t) list_entries.push_back({t % 20, 1});  // each 12 times: crowded cells
  LX_Voxel_Grid* over_list = twin_of(g);
  const LX_Voxel_List list{list_entries.data(), static_cast<std::int32_t>(list_entries.size())};
  ASSERT_EQ(LX_RT_Prim_Create_Voxel_Grid(over_list, &list), 1);
  ASSERT_NE(over_list->cells.load(), nullptr);
  EXPECT_EQ(over_list->small, 1);
  EXPECT_GT(RT_live_blocks(), live);
  for (std::int32_t c = 0; c < over_list->cell_count; ++c) {
    LX_Ray ray{};
    ray.origin[0] = 3, ray.origin[2] = -8, ray.direction[2] = 1;
    LX_RT_Hit_Record hit{};
    hit.distance = LX_RT_FAR;
    LX_RT_Primitive_Check_Voxel(&ray, &hit, c, over_list);  // builds the crowded cells' sub-grids
  }
  EXPECT_GT(published_sub_grids(over_list), 0);
  LX_Delete_RayTrace_VoxelGrid_Info(over_list, 0);
  EXPECT_EQ(RT_live_blocks(), live);
  LX_Delete_RayTrace_VoxelGrid_Info(alone, 0);
  LX_Delete_RayTrace_VoxelGrid_Info(shared, 0);
  EXPECT_EQ(render_test::problems(), "");
}

// The cell test as first written: every edge clipped against the six
// planes of the grown cell by the general clip3d_test, then the line
// through the cell's centre against the projected triangle.
int triangle_in_voxel_reference(const float* p0, const float* p1, const float* p2, int axis, float x, float y,
                                float z) {
  static const float normals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  const float offsets[6] = {-x + 0.1f, x + 1.1f, -y + 0.1f, y + 1.1f, -z + 0.1f, z + 1.1f};
  if (clip3d_test(p0, p1, 6, normals, offsets) || clip3d_test(p1, p2, 6, normals, offsets) ||
      clip3d_test(p2, p0, 6, normals, offsets))
    return 1;
  const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
  const float centre[3] = {x + 0.5f, y + 0.5f, z + 0.5f};
  const double e1u = double(p1[u]) - p0[u], e1v = double(p1[v]) - p0[v];
  const double e2u = double(p2[u]) - p0[u], e2v = double(p2[v]) - p0[v];
  const double du = double(centre[u]) - p0[u], dv = double(centre[v]) - p0[v];
  if (e2u * e1v == e2v * e1u) return 1;
  const double beta = (dv * e1u - du * e1v) / (e2v * e1u - e2u * e1v);
  if (!(beta >= 0 && beta <= 1)) return 0;
  double alpha;
  if (std::fabs(e1u) < 1e-5) {
    if (std::fabs(e1v) < 1e-5) return 0;
    alpha = (dv - beta * e2v) / e1v;
  } else {
    alpha = (du - beta * e2u) / e1u;
  }
  return alpha >= 0 && alpha + beta <= 1;
}

TEST(RayVoxel, TheCellTestDecidesAsTheGeneralClipDoes) {
  // Corners near a cell, on its grown faces, on its planes, axis-parallel
  // edges and slivers: the fast cell test must agree on every case.
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  auto coordinate = [&](float c) {
    switch (next() % 6) {
      case 0: return c - 0.1f;
      case 1: return c + 1.1f;
      case 2: return c + float(next() % 3);
      default: return c - 1.5f + float(next() % 4096) / 1024.0f;
    }
  };
  int accepted = 0, rejected = 0;
  for (int n = 0; n < 200000; ++n) {
    const float cell[3] = {float(next() % 5), float(next() % 5), float(next() % 5)};
    float p[3][3];
    for (auto& corner : p)
      for (int a = 0; a < 3; ++a) corner[a] = coordinate(cell[a]);
    if (next() % 4 == 0) std::memcpy(p[2], p[next() % 2], sizeof p[2]);
    if (next() % 4 == 0) p[1][next() % 3] = p[0][next() % 3];
    const int axis = static_cast<int>(next() % 3);
    const int want = triangle_in_voxel_reference(p[0], p[1], p[2], axis, cell[0], cell[1], cell[2]);
    ASSERT_EQ(LX_RT_Triangle_In_Voxel(p[0], p[1], p[2], axis, cell[0], cell[1], cell[2]), want) << "case " << n;
    (want ? accepted : rejected)++;
  }
  EXPECT_GT(accepted, 20000);
  EXPECT_GT(rejected, 20000);
}

TEST(RayPool, BlocksAreZeroedAlignedApartAndGoWithThePool) {
  const std::int64_t before = RT_live_blocks();
  LX_RT_Pool* pool = LX_RT_Pool_Create();
  ASSERT_NE(pool, nullptr);
  // Small blocks, blocks across chunk ends, and one larger than any chunk.
  const std::size_t sizes[] = {1, 16, 24, 100, 5000, 20000, 40000, 3u << 20, 8, 70000};
  std::vector<std::pair<unsigned char*, std::size_t>> blocks;
  std::size_t total = 0;
  for (int round = 0; round < 20; ++round)
    for (std::size_t size : sizes) {
      auto* b = static_cast<unsigned char*>(LX_RT_Pool_Alloc(pool, size));
      ASSERT_NE(b, nullptr) << size;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u) << size;
      for (std::size_t k = 0; k < size; ++k)
        if (b[k]) ADD_FAILURE() << "block of " << size << " not zeroed at " << k;
      std::memset(b, static_cast<int>(blocks.size() % 251 + 1), size);
      blocks.emplace_back(b, size);
      total += size;
    }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const unsigned char want = static_cast<unsigned char>(i % 251 + 1);
    for (std::size_t k = 0; k < blocks[i].second; k += 7)
      if (blocks[i].first[k] != want) ADD_FAILURE() << "block " << i << " overwritten at " << k;
  }
  EXPECT_GE(LX_RT_Pool_Size(pool), total);
  LX_RT_Pool_Free(pool);
  EXPECT_EQ(RT_live_blocks(), before);
}

TEST(RayMailbox, AMarkHoldsForItsRayAndWorkerOnly) {
  LX_RT_Mailbox_Reset();
  const std::int64_t a = LX_RT_Mailbox_Reserve(100), b = LX_RT_Mailbox_Reserve(1000);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 100);
  struct Case {
    int worker;
    std::int32_t ray;
    std::int64_t number;
    bool seen;
    const char* what;
  };
  LX_RT_Mailbox_Mark(0, 7, a + 5);
  LX_RT_Mailbox_Mark(0, 7, b + 999);
  LX_RT_Mailbox_Mark(1, 7, b + 3);
  const Case before_next[] = {
      {0, 7, a + 5, true, "marked"},
      {0, 7, b + 999, true, "marked, last number"},
      {0, 7, a + 6, false, "its neighbour"},
      {0, 7, b + 3, false, "marked by another worker"},
      {1, 7, b + 3, true, "that worker's mark"},
      {1, 7, a + 5, false, "another worker's mark"},
  };
  for (const Case& c : before_next)
    EXPECT_EQ(LX_RT_Mailbox_Seen(c.worker, c.ray, c.number), c.seen) << c.what;
  // The next ray on worker 0 starts clear, and the first ray's marks do
  // not come back with it.
  EXPECT_FALSE(LX_RT_Mailbox_Seen(0, 8, a + 5));
  LX_RT_Mailbox_Mark(0, 8, a + 6);
  EXPECT_FALSE(LX_RT_Mailbox_Seen(0, 8, b + 999));
  EXPECT_TRUE(LX_RT_Mailbox_Seen(0, 8, a + 6));
  EXPECT_FALSE(LX_RT_Mailbox_Seen(0, 7, a + 5)) << "ray 7 is over on worker 0";
  EXPECT_FALSE(LX_RT_Mailbox_Seen(0, 8, -1));
  LX_RT_Mailbox_Reset();
  EXPECT_EQ(LX_RT_Mailbox_Reserve(10), 0);
  EXPECT_FALSE(LX_RT_Mailbox_Seen(1, 7, b + 3)) << "a reset forgets every mark";
  LX_RT_Mailbox_Reset();
}

// The marks live in a small table that grows with the words one ray marks
// and is reused from ray to ray by generation: thousands of words in one
// ray, and hundreds of rays (past the generations' wrap), answer as a bit
// per number would.
TEST(RayMailbox, ManyWordsAndManyRaysAnswerAsBitsWould) {
  LX_RT_Mailbox_Reset();
  const std::int64_t base = LX_RT_Mailbox_Reserve(1 << 30);
  constexpr int kWords = 3000;
  const auto number = [base](int k) { return base + std::int64_t(k) * 64 * 331 + k % 61; };
  for (int k = 0; k < kWords; ++k) LX_RT_Mailbox_Mark(3, 1, number(k));
  int wrong = 0;
  for (int k = 0; k < kWords; ++k) {
    wrong += !LX_RT_Mailbox_Seen(3, 1, number(k));
    wrong += LX_RT_Mailbox_Seen(3, 1, number(k) + 1);  // same word, unmarked
    wrong += LX_RT_Mailbox_Seen(3, 1, number(k) + 64);  // next word, never marked
  }
  EXPECT_EQ(wrong, 0) << "after growing past " << kWords << " words";
  // Ray after ray on the same worker: each sees its own mark only, and the
  // first ray's marks never come back, also once the generations wrap.
  for (std::int32_t ray = 2; ray < 700; ++ray) {
    const std::int64_t own = base + ray * 97;
    if (LX_RT_Mailbox_Seen(3, ray, number(ray % kWords))) ++wrong;
    if (LX_RT_Mailbox_Seen(3, ray, own)) ++wrong;
    LX_RT_Mailbox_Mark(3, ray, own);
    if (!LX_RT_Mailbox_Seen(3, ray, own)) ++wrong;
    if (LX_RT_Mailbox_Seen(3, ray, own - 97)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  LX_RT_Mailbox_Reset();
}

// Workers claim pieces of one shared region at once, and past the first
// region the pool maps larger ones in 2 MB pages: every block stays zeroed,
// aligned and apart from every other worker's, across the regions and for
// blocks larger than a piece.
TEST(RayPool, WorkersShareRegionsWithoutOverlap) {
  const std::int64_t before = RT_live_blocks();
  LX_RT_Pool* pool = LX_RT_Pool_Create();
  ASSERT_NE(pool, nullptr);
  constexpr int kWorkers = 8;
  struct Block {
    unsigned char* at;
    std::size_t size;
    unsigned char mark;
  };
  std::vector<std::vector<Block>> made(kWorkers);
  std::vector<int> unzeroed(kWorkers, 0);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWorkers; ++w)
    threads.emplace_back([&, w] {
      LX_RT_Set_Worker_Slot(w);
      std::uint32_t state = 977u * (w + 1);
      std::size_t total = 0;
      // About 3 MB a worker: the small regions and larger ones in 2 MB pages.
      for (int k = 0; total < (std::size_t(3) << 20); ++k) {
        state = state * 1664525u + 1013904223u;
        std::size_t size = 1 + state % 3000;
        if (k % 97 == 0) size = 40000 + state % 40000;  // more than half a piece
        if (w == 3 && k == 500) size = std::size_t(5) << 20;  // more than the region it comes in
        auto* b = static_cast<unsigned char*>(LX_RT_Pool_Alloc(pool, size));
        if (!b) break;
        if (std::any_of(b, b + size, [](unsigned char c) { return c != 0; })) ++unzeroed[w];
        const auto mark = static_cast<unsigned char>(1 + (w * 31 + k) % 251);
        std::memset(b, mark, size);
        made[w].push_back({b, size, mark});
        total += size;
      }
      LX_RT_Set_Worker_Slot(0);
    });
  for (std::thread& t : threads) t.join();
  std::vector<Block> all;
  std::size_t total = 0;
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(unzeroed[w], 0) << "worker " << w;
    EXPECT_GT(made[w].size(), 500u) << "worker " << w;
    for (const Block& b : made[w]) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.at) % 16, 0u);
      all.push_back(b);
      total += b.size;
    }
  }
  std::sort(all.begin(), all.end(), [](const Block& a, const Block& b) { return a.at < b.at; });
  for (std::size_t i = 0; i + 1 < all.size(); ++i)
    ASSERT_LE(all[i].at + all[i].size, all[i + 1].at) << "blocks " << i << " and " << i + 1 << " overlap";
  for (const Block& b : all)
    if (std::any_of(b.at, b.at + b.size, [&](unsigned char c) { return c != b.mark; }))
      ADD_FAILURE() << "a block of " << b.size << " was written by another";
  EXPECT_GE(LX_RT_Pool_Size(pool), total);
  LX_RT_Pool_Free(pool);
  EXPECT_EQ(RT_live_blocks(), before);
}

}  // namespace
