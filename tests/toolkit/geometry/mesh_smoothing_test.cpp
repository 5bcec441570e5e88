// Smoothing groups of meshes whose corners at each vertex share one normal:
// the shortcut gives the region walk's masks, and meshes of another kind
// are left to the walk.
#include <random>

#include "mesh_test_support.h"
#include "toolkit/geometry/mesh_smoothing.h"
#include "toolkit/scene/mesh_record.h"

using namespace mesh_test;

namespace {

// Several patches of polygons over their own vertices (so regions lie
// apart), with holes, repeated corners, short polygons and lone polygons.
Spec patches(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Spec s;
  const int groups = pick(1, 5);
  for (int g = 0; g < groups; ++g) {
    const int first = static_cast<int>(s.vertices.size()) + 1;
    const int count = pick(3, 12);
    for (int i = 0; i < count; ++i) s.vertices.push_back({static_cast<float>(i), static_cast<float>(g), 0});
    const int polygons = pick(1, 8);
    for (int p = 0; p < polygons; ++p) {
      const int outer = pick(1, 5);
      int n = 0;
      for (int k = 0; k < outer; ++k, ++n) s.indices.push_back(first + pick(0, count - 1));
      if (outer >= 3 && pick(0, 4) == 0) {
        s.indices.push_back(-999);
        for (int k = 0; k < 3; ++k) s.indices.push_back(first + pick(0, count - 1));
        n += 4;
      }
      s.vpp.push_back(n);
    }
  }
  return s;
}

std::vector<std::int32_t> masks_of(LX_IndexedPolygons_Struct* m, bool walk) {
  std::int32_t* masks = reinterpret_cast<std::int32_t*>(1);
  EXPECT_EQ(walk ? LX_ComputeSmoothingGroups_Walk(m, &masks) : LX_ComputeSmoothingGroups(m, &masks, nullptr), 0);
  std::vector<std::int32_t> out = ints(masks, masks ? m->polygons : 0);
  Lx_Free_Memory(masks);
  return out;
}

bool takes_shortcut(const LX_IndexedPolygons_Struct* m) {
  LX_IP_Vertex_Smoothing s;
  return s.prepare(m, LX_IP_Effective_Indices(m, LX_IP_NORMALS));
}

}  // namespace

TEST_F(MeshTest, SmoothingShortcutGivesTheWalksMasks) {
  std::mt19937 rng(63);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int nonzero = 0, lone = 0;
  for (int round = 0; round < 200; ++round) {
    Spec s = patches(rng);
    const int vertices = static_cast<int>(s.vertices.size());
    switch (round % 3) {
      case 0:  // shared with the vertices
        for (int v = 0; v < vertices; ++v) s.normals.values.push_back({0, 0, 1});
        break;
      case 1:  // one normal for every corner (as assimp writes a flat grid)
        s.normals.values.push_back({0, 0, 1});
        for (std::int32_t v : s.indices) s.normals.indices.push_back(v == -999 ? -999 : 1);
        break;
      default: {  // own indices that follow the vertices, several vertices to a normal
        std::vector<std::int32_t> normal_of(static_cast<std::size_t>(vertices));
        for (auto& n : normal_of) n = pick(1, 4);
        for (int i = 0; i < 4; ++i) s.normals.values.push_back({0, 0, 1});
        for (std::int32_t v : s.indices) s.normals.indices.push_back(v == -999 ? -999 : normal_of[v - 1]);
      }
    }
    const std::string name = "m" + std::to_string(round);
    LX_IndexedPolygons_Struct* m = build(s, name.c_str());
    ASSERT_NE(m, nullptr) << problems();
    SCOPED_TRACE(name);
    EXPECT_TRUE(takes_shortcut(m));
    const std::vector<std::int32_t> fast = masks_of(m, false), walk = masks_of(m, true);
    EXPECT_EQ(fast, walk);
    for (std::int32_t k : walk) (k ? nonzero : lone)++;
  }
  // Both outcomes were met.
  EXPECT_GT(nonzero, 100);
  EXPECT_GT(lone, 10);
}

TEST_F(MeshTest, SmoothingShortcutLeavesOtherMeshesToTheWalk) {
  // Two triangles over an edge: the shortcut only where each vertex's corners agree.
  struct Case {
    const char* name;
    std::vector<std::int32_t> normal_indices;
    bool shortcut;
  };
  const Case cases[] = {
      {"agree", {1, 2, 3, 3, 2, 4}, true},
      {"differ at a vertex", {1, 2, 3, 3, 1, 4}, false},
      {"a corner without a normal", {1, 2, 3, 3, 2, -1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spec s;
    s.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    s.vpp = {3, 3};
    s.indices = {1, 2, 3, 3, 2, 4};
    s.normals.values = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    s.normals.indices = c.normal_indices;
    LX_IndexedPolygons_Struct* m = build(s, c.name);
    ASSERT_NE(m, nullptr) << problems();
    EXPECT_EQ(takes_shortcut(m), c.shortcut);
    EXPECT_EQ(masks_of(m, false), masks_of(m, true));
  }
}
