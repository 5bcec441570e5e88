// The tracer against a brute-force search over every triangle of random
// soups (flat ones, slivers, coincident vertices), with sub-grids and the
// hierarchy on and off; sub-grid thresholds, ties, shared grids and input
// that must never crash.
#include "tests/toolkit/raytrace/rt_test_support.h"
#include "toolkit/raytrace/rt_voxel.h"

namespace {

using namespace rt_test;

enum class Soup { Plain, Flat, Slivers, Coincident };

std::vector<Tri> make_soup(Soup kind, int n, std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-5, 5), small(-0.6f, 0.6f);
  std::vector<Tri> tris;
  for (int i = 0; i < n; ++i) {
    const LdVector c{u(rng), u(rng), kind == Soup::Flat ? 0.0f : u(rng)};
    Tri t;
    for (auto& p : t) p = {c.x + small(rng), c.y + small(rng), kind == Soup::Flat ? 0.0f : c.z + small(rng)};
    if (kind == Soup::Slivers) t[2] = {t[0].x + 1e-4f * (t[1].x - t[0].x) + 1e-5f, t[0].y + 1e-4f * (t[1].y - t[0].y),
                                       t[0].z + 1e-4f * (t[1].z - t[0].z)};
    if (kind == Soup::Coincident && i % 3 == 0) t[1] = t[0];
    if (kind == Soup::Coincident && i % 3 == 1 && i > 0) t = tris[i - 1];
    tris.push_back(t);
  }
  return tris;
}

// A fresh scene of the soup split at `split` into two objects of one
// instance each (so grids of one and of several primitives are both
// walked), with the frame's data built.
void build_two_objects(const std::vector<Tri>& all, std::size_t split) {
  const std::vector<Tri> a(all.begin(), all.begin() + split), b(all.begin() + split, all.end());
  soup_object("a", a);
  soup_object("b", b);
  place("ia", "a", identity());
  place("ib", "b", identity());
  build();
}

// A fresh toolkit with quiet reports and the grid settings given.
void fresh_scene(std::int16_t subgrids, std::int16_t hierarchy, std::int16_t depth) {
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  vx_reports::start_capture(vx_reports::capture);
  curr_scene->quiet = 1;
  curr_scene->rt_params->obj_sub_grids = subgrids;
  curr_scene->rt_params->hier_bboxes = hierarchy;
  curr_scene->rt_params->max_obj_sub_grid_depth = depth;
}

// The traced hit lies within the brute force's bracket: no hit where no
// triangle can be met, a hit where one surely is (counted in `hits`).
void expect_in_bracket(const Bracket& want, const Hit& got, const std::string& where, int* hits) {
  if (std::isinf(want.loose)) {
    EXPECT_FALSE(got.hit) << where;
    return;
  }
  if (!std::isinf(want.sure)) {
    ASSERT_TRUE(got.hit) << where;
    ++*hits;
  }
  if (got.hit) {
    EXPECT_GE(got.t, want.loose * (1 - 1e-4)) << where;
    if (!std::isinf(want.sure)) {
      EXPECT_LE(got.t, want.sure * (1 + 1e-4)) << where;
    }
  }
}

TEST_F(RayTest, NearestHitsAgreeWithBruteForce) {
  struct Setting {
    std::int16_t subgrids, hierarchy;
  };
  int compared = 0, hits = 0;
  for (Soup kind : {Soup::Plain, Soup::Flat, Soup::Slivers, Soup::Coincident})
    for (Setting s : {Setting{1, 0}, Setting{0, 0}, Setting{1, 1}, Setting{0, 1}}) {
      fresh_scene(s.subgrids, s.hierarchy, 3);
      std::mt19937 rng(17 + static_cast<int>(kind));
      const std::vector<Tri> all = make_soup(kind, 600, rng);
      build_two_objects(all, 300);
      std::uniform_real_distribution<float> u(-6, 6);
      for (int r = 0; r < 400; ++r) {
        const LdVector o{u(rng), u(rng), -12};
        const LdVector target{u(rng), u(rng), kind == Soup::Flat ? 0.0f : u(rng)};
        const LdVector d{target.x - o.x, target.y - o.y, target.z - o.z};
        const Bracket want = brute(all, o, d);
        const Hit got = trace(o, d);
        ++compared;
        expect_in_bracket(want, got, "ray " + std::to_string(r) + " kind " + std::to_string(int(kind)), &hits);
        if (HasFatalFailure()) return;
      }
      LX_Delete_RayTrace_Sub_Structs();
      LX_RT_Free_ABVHstack();
    }
  EXPECT_GT(hits, compared / 8);
  EXPECT_EQ(render_test::problems(), "");
}

// A cluster of k tiny triangles in one corner cell, among larger ones
// spread along a line; a ray through the cluster builds its sub-grid.
std::int64_t subgrids_for_cluster(int k) {
  std::vector<Tri> tris;
  for (int i = 0; i < k; ++i) {
    const float z = 0.001f * i;
    tris.push_back({LdVector{0, 0, z}, LdVector{0.01f, 0, z}, LdVector{0, 0.01f, z}});
  }
  for (int i = 0; i < 40; ++i) {
    const float x = 1 + i;
    tris.push_back({LdVector{x, 0, 0}, LdVector{x + 0.5f, 0, 0}, LdVector{x, 0.5f, 0}});
  }
  soup_object("cluster", tris);
  place("c", "cluster", identity());
  build();
  const Hit h = trace({0.002f, 0.002f, -5}, {0, 0, 1});
  EXPECT_TRUE(h.hit);
  EXPECT_NEAR(h.t, 5.0, 1e-4);
  return LX_RT_Gather_Raytrace_Stats().sub_grids;
}

// Clusters inside clusters: crowded cells of sub-grids get sub-grids of
// their own (three levels under the main grid), and every level must find
// the nearest hit a brute force finds.
TEST_F(RayTest, NestedSubGridsAgreeWithBruteForce) {
  for (std::int16_t hierarchy : {0, 1}) {
    fresh_scene(1, hierarchy, 4);
    std::mt19937 rng(91);
    std::vector<Tri> all = make_soup(Soup::Plain, 300, rng);
    // 300 triangles in a box of 0.4, 200 of them in one of 0.02, 100 of
    // those in one of 0.001.
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 300; ++i) {
      const float size = i < 100 ? 0.001f : i < 200 ? 0.02f : 0.4f;
      const LdVector c{1 + size * u(rng), 1 + size * u(rng), size * u(rng)};
      Tri t;
      for (auto& q : t) q = {c.x + size * u(rng), c.y + size * u(rng), c.z + size * u(rng)};
      all.push_back(t);
    }
    build_two_objects(all, 350);
    int hits = 0;
    for (int r = 0; r < 600; ++r) {
      const float spread = r < 200 ? 0.002f : r < 400 ? 0.04f : 0.8f;
      const LdVector o{1 + spread * u(rng), 1 + spread * u(rng), -12};
      const LdVector target{1 + spread * u(rng), 1 + spread * u(rng), spread * u(rng)};
      const LdVector d{target.x - o.x, target.y - o.y, target.z - o.z};
      const Bracket want = brute(all, o, d);
      const Hit got = trace(o, d);
      expect_in_bracket(want, got, "ray " + std::to_string(r), &hits);
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(hits, 200);
    EXPECT_GE(LX_RT_Gather_Raytrace_Stats().sub_grids, 3);
    LX_Delete_RayTrace_Sub_Structs();
    LX_RT_Free_ABVHstack();
  }
  EXPECT_EQ(render_test::problems(), "");
}

// Instances of one mesh, each scaled differently along each axis and all
// overlapping, share the cells of one eye-space grid: a cell holds runs of
// entries of several records, each tested in its record's space, and the
// nearest hit must come back in eye units as a brute force over the placed
// triangles finds it.
TEST_F(RayTest, DifferentlyScaledInstancesSharingCellsAgreeWithBruteForce) {
  struct Placed {
    float scale[3];
    float shift[3];
  };
  const Placed placed[] = {{{1, 1, 1}, {0, 0, 0}},
                           {{2, 0.5f, 1.5f}, {0.3f, -0.2f, 0.4f}},
                           {{0.7f, 1.3f, 0.6f}, {-0.4f, 0.5f, -0.3f}}};
  for (std::int16_t hierarchy : {0, 1}) {
    fresh_scene(1, hierarchy, 3);
    const std::vector<Tri> mesh = random_soup(23, 400, 3, 0.5f);
    soup_object("m", mesh);
    std::vector<Tri> all;
    for (std::size_t k = 0; k < std::size(placed); ++k) {
      LdMatrix m = identity();
      for (int a = 0; a < 3; ++a) m.m[a][a] = placed[k].scale[a], m.m[3][a] = placed[k].shift[a];
      place(("s" + std::to_string(k)).c_str(), "m", m);
      for (Tri t : mesh) {
        for (LdVector& p : t)
          for (int a = 0; a < 3; ++a) (&p.x)[a] = (&p.x)[a] * placed[k].scale[a] + placed[k].shift[a];
        all.push_back(t);
      }
    }
    build();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-4, 4);
    int hits = 0;
    for (int r = 0; r < 400; ++r) {
      const LdVector o{u(rng), u(rng), -12};
      const LdVector target{u(rng), u(rng), u(rng)};
      const LdVector d{target.x - o.x, target.y - o.y, target.z - o.z};
      expect_in_bracket(brute(all, o, d), trace(o, d), "ray " + std::to_string(r), &hits);
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(hits, 100);
    LX_Delete_RayTrace_Sub_Structs();
    LX_RT_Free_ABVHstack();
  }
  EXPECT_EQ(render_test::problems(), "");
}

TEST_F(RayTest, ACellOfTenEntriesGetsNoSubGridElevenGetOne) {
  EXPECT_EQ(subgrids_for_cluster(10), 0);
  LX_Delete_RayTrace_Sub_Structs();
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  vx_reports::start_capture(vx_reports::capture);
  curr_scene->quiet = 1;
  EXPECT_EQ(subgrids_for_cluster(11), 1);
}

// A ray from z = -3 straight up the z axis: whether it hit, and what.
bool trace_up_z(LX_RT_Hit_Record* h) {
  LX_Ray ray{};
  LX_RT_Init_Ray_Info(&ray, nullptr, &Air_Medium);
  ray.origin[2] = -3;
  ray.direction[2] = 1;
  h->distance = LX_RT_FAR;
  return LX_RT_Trace_Ray(&ray, h) == 1;
}

TEST_F(RayTest, ATieGoesToTheLaterTriangle) {
  const Tri t{LdVector{-1, -1, 0}, LdVector{1, -1, 0}, LdVector{0, 1, 0}};
  for (int count : {2, 40}) {  // tested one by one, and through a grid
    std::vector<Tri> tris(static_cast<std::size_t>(count), t);
    soup_object(count == 2 ? "two" : "many", tris);
    place(count == 2 ? "i2" : "i40", count == 2 ? "two" : "many", identity());
    build();
    LX_RT_Hit_Record h{};
    ASSERT_TRUE(trace_up_z(&h));
    EXPECT_EQ(h.triangle, count - 1) << count;
    LX_Delete_RayTrace_Sub_Structs();
    Lx_Detach(Lt_INSTANCE, count == 2 ? "i2" : "i40", Lt_CMDEND);
  }
}

// Between records too: coincident copies in one eye-space grid, the cell
// tested directly and through a sub-grid, give the hit to the last entry.
TEST_F(RayTest, ATieBetweenCopiesGoesToTheLaterEntry) {
  soup_object("t", {Tri{LdVector{-1, -1, 0}, LdVector{1, -1, 0}, LdVector{0, 1, 0}}});
  for (int count : {2, 40}) {
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k) {
      names.push_back("c" + std::to_string(count) + "_" + std::to_string(k));
      place(names.back().c_str(), "t", identity());
    }
    build();
    ASSERT_NE(abvh_top_node, nullptr);
    const LX_Voxel_Grid* grid = abvh_top_node->grids;
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->record_count, count);
    LX_RT_Hit_Record h{};
    ASSERT_TRUE(trace_up_z(&h));
    EXPECT_EQ(h.record, grid->records[count - 1]) << count;
    LX_Delete_RayTrace_Sub_Structs();
    for (const std::string& name : names) Lx_Detach(Lt_INSTANCE, name.c_str(), Lt_CMDEND);
  }
}

TEST_F(RayTest, TwoCoincidentPrimitivesShareOneGridWithTheHierarchyOn) {
  curr_scene->rt_params->hier_bboxes = 1;
  soup_object("t", {Tri{LdVector{-1, -1, 0}, LdVector{1, -1, 0}, LdVector{0, 1, 0}}});
  place("one", "t", identity());
  place("two", "t", identity());
  build();
  ASSERT_NE(abvh_top_node, nullptr);
  ASSERT_NE(abvh_top_node->grids, nullptr);
  EXPECT_EQ(abvh_top_node->grids->next, nullptr);
  EXPECT_EQ(abvh_top_node->grids->record_count, 2);
  EXPECT_TRUE(trace({0, 0, -2}, {0, 0, 1}).hit);
}

TEST_F(RayTest, AQueueOfPendingBoxesGrowsWithoutLosingBoxes) {
  curr_scene->rt_params->hier_bboxes = 1;
  // Small separate triangles along the ray, each far from the others, make
  // many children pending at once.
  std::vector<Tri> all;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "t" + std::to_string(i);
    const float x = float(i % 8) * 40 - 140, y = float(i / 8) * 40 - 140;
    const Tri t{LdVector{x, y, float(i)}, LdVector{x + 1, y, float(i)}, LdVector{x, y + 1, float(i)}};
    all.push_back(t);
    soup_object(name.c_str(), {t});
    place(("i" + name).c_str(), name.c_str(), identity());
  }
  build();
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-150, 150);
  for (int r = 0; r < 300; ++r) {
    const LdVector o{u(rng), u(rng), -50}, target{u(rng), u(rng), 30};
    const LdVector d{target.x - o.x, target.y - o.y, target.z - o.z};
    const Bracket want = brute(all, o, d);
    const Hit got = trace(o, d);
    EXPECT_EQ(got.hit, !std::isinf(want.sure)) << r;
  }
  for (int i = 0; i < 60; ++i) {
    const float x = float(i % 8) * 40 - 140 + 0.2f, y = float(i / 8) * 40 - 140 + 0.2f;
    const Hit got = trace({x, y, -50}, {0, 0, 1});
    ASSERT_TRUE(got.hit) << i;
    EXPECT_NEAR(got.t, 50 + i, 1e-3) << i;
  }
}

// The walk's records are cut from blocks of growing size: with hundreds of
// instances they fill several, and every record keeps its own matrix
// whether a grid of its own or one shared grid takes it over; rebuilding
// frees the blocks of the frame before.
TEST_F(RayTest, EveryInstanceIsHitWhenItsRecordsFillSeveralBlocks) {
  soup_object("t", {Tri{LdVector{0, 0, 0}, LdVector{1, 0, 0}, LdVector{0, 1, 0}}});
  constexpr int kCount = 300;
  for (int k = 0; k < kCount; ++k) {
    LdMatrix m = identity();
    m.m[3][0] = 3.0f * float(k % 20);
    m.m[3][1] = 3.0f * float(k / 20);
    m.m[3][2] = 0.01f * float(k);
    place(("i" + std::to_string(k)).c_str(), "t", m);
  }
  for (std::int16_t h : {0, 1, 0}) {
    curr_scene->rt_params->hier_bboxes = h;
    build();
    for (int k = 0; k < kCount; ++k) {
      const Hit got = trace({3.0f * float(k % 20) + 0.2f, 3.0f * float(k / 20) + 0.2f, -10}, {0, 0, 1});
      ASSERT_TRUE(got.hit) << "hierarchy " << h << " instance " << k;
      EXPECT_NEAR(got.t, 10 + 0.01 * k, 1e-4) << "hierarchy " << h << " instance " << k;
    }
  }
}

TEST_F(RayTest, DegenerateInputNeverCrashes) {
  // Nothing to trace.
  build();
  EXPECT_EQ(abvh_top_node, nullptr);
  EXPECT_FALSE(trace({0, 0, -1}, {0, 0, 1}).hit);
  LX_Delete_RayTrace_Sub_Structs();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<Tri> tris;
  for (int i = 0; i < 30; ++i) {
    const float x = float(i);
    tris.push_back({LdVector{x, 0, 0}, LdVector{x, 0, 0}, LdVector{x, 0, 0}});              // a point
    tris.push_back({LdVector{x, 0, 0}, LdVector{x + 1, 0, 0}, LdVector{x + 2, 0, 0}});      // a line
    tris.push_back({LdVector{x, nan, 0}, LdVector{x + 1, 0, 0}, LdVector{x, 1, 0}});        // NaN
    tris.push_back({LdVector{x, 0, inf}, LdVector{x + 1, 0, 0}, LdVector{x, 1, 0}});        // infinite
  }
  tris.push_back({LdVector{0, 2, 1}, LdVector{30, 2, 1}, LdVector{0, 3, 1}});              // one real one
  soup_object("bad", tris);
  place("b", "bad", identity());
  soup_object("flat", {Tri{LdVector{0, 0, 0}, LdVector{0, 0, 0}, LdVector{0, 0, 0}}});
  place("f", "flat", identity());
  for (std::int16_t h : {0, 1}) {
    curr_scene->rt_params->hier_bboxes = h;
    build();
    EXPECT_FALSE(trace({0.5f, 0.0f, -1}, {0, 0, 1}).hit);
    EXPECT_FALSE(trace({nan, 0, -1}, {0, 0, 1}).hit);
    EXPECT_FALSE(trace({0, 0, -1}, {nan, nan, nan}).hit);
    EXPECT_FALSE(trace({0, 0, -1}, {0, 0, 0}).hit);
    const Hit real = trace({1, 2.2f, -1}, {0, 0, 1});
    EXPECT_TRUE(real.hit);
    EXPECT_NEAR(real.t, 2.0, 1e-4);
    LX_Delete_RayTrace_Sub_Structs();
  }
}

TEST_F(RayTest, AHitNearerThanTheMinimumDistanceIsIgnored) {
  soup_object("t", {Tri{LdVector{-1, -1, 0}, LdVector{1, -1, 0}, LdVector{0, 1, 0}},
                    Tri{LdVector{-1, -1, 1}, LdVector{1, -1, 1}, LdVector{0, 1, 1}}});
  place("i", "t", identity());
  build();
  const Hit h = trace({0, 0, -5e-6f}, {0, 0, 1});
  ASSERT_TRUE(h.hit);
  EXPECT_NEAR(h.t, 1.0, 1e-4);
}

}  // namespace

#if __has_include(<embree3/rtcore.h>)
#include <embree3/rtcore.h>

namespace {

using namespace rt_test;

TEST_F(RayTest, NearestHitsAgreeWithEmbree) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> u(-5, 5), small(-0.8f, 0.8f);
  std::vector<Tri> tris;
  for (int i = 0; i < 3000; ++i) {
    const LdVector c{u(rng), u(rng), u(rng)};
    tris.push_back({LdVector{c.x + small(rng), c.y + small(rng), c.z + small(rng)},
                    LdVector{c.x + small(rng), c.y + small(rng), c.z + small(rng)},
                    LdVector{c.x + small(rng), c.y + small(rng), c.z + small(rng)}});
  }
  soup_object("soup", tris);
  place("s", "soup", identity());
  for (std::int16_t h : {0, 1}) {
    curr_scene->rt_params->hier_bboxes = h;
    build();
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene scene = rtcNewScene(device);
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vb = static_cast<float*>(
        rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * tris.size()));
    auto* ib = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), tris.size()));
    for (std::size_t t = 0; t < tris.size(); ++t)
      for (int k = 0; k < 3; ++k) {
        vb[9 * t + 3 * k] = tris[t][k].x, vb[9 * t + 3 * k + 1] = tris[t][k].y, vb[9 * t + 3 * k + 2] = tris[t][k].z;
        ib[3 * t + k] = static_cast<unsigned>(3 * t + k);
      }
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene, g);
    rtcReleaseGeometry(g);
    rtcCommitScene(scene);
    int agreed = 0;
    for (int r = 0; r < 1000; ++r) {
      const LdVector o{u(rng) * 2, u(rng) * 2, -15}, target{u(rng), u(rng), u(rng)};
      const LdVector d{target.x - o.x, target.y - o.y, target.z - o.z};
      const Bracket want = brute(tris, o, d);
      if (want.sure != want.loose) continue;  // grazes an edge: either answer is right
      const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      RTCIntersectContext context;
      rtcInitIntersectContext(&context);
      RTCRayHit rh{};
      rh.ray.org_x = o.x, rh.ray.org_y = o.y, rh.ray.org_z = o.z;
      rh.ray.dir_x = d.x / len, rh.ray.dir_y = d.y / len, rh.ray.dir_z = d.z / len;
      rh.ray.tnear = 1e-5f;
      rh.ray.tfar = 1e30f;
      rh.ray.mask = 0xFFFFFFFF;
      rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rtcIntersect1(scene, &context, &rh);
      const Hit got = trace(o, d);
      const bool embree_hit = rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
      ASSERT_EQ(got.hit, embree_hit) << "ray " << r;
      if (got.hit) EXPECT_NEAR(got.t, rh.ray.tfar, 1e-4 * rh.ray.tfar) << "ray " << r;
      ++agreed;
    }
    EXPECT_GT(agreed, 950);
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
    LX_Delete_RayTrace_Sub_Structs();
  }
}

}  // namespace
#endif
