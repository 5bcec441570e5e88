// Vertex normals by angle and by masks against a plain corner-by-corner
// reckoning of the same rule, bit for bit: every corner averages, newest
// polygon first, the facet normals at its vertex that pass the test; a
// vertex of more than 24 corners sums its distinct facet normals once each,
// weighted; a normal reuses the newest equal one (within 1e-5) among the
// last 300 made. The written normals and where a vertex splits follow from
// these arrays, so every reader that computes normals is held to them.
#include <cmath>
#include <cstring>
#include <string>

#include "mesh_test_support.h"
#include "tests/support/thread_services.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/runtime/work_crew.h"

using namespace mesh_test;

namespace {

struct Expected {
  std::vector<LdVector> normals;
  std::vector<std::int32_t> index;
};

struct Sum {
  double x = 0, y = 0, z = 0;
  std::int32_t count = 0;
  void add(const LdVector& n, std::int32_t times) {
    x += static_cast<double>(n.x) * times;
    y += static_cast<double>(n.y) * times;
    z += static_cast<double>(n.z) * times;
    count += times;
  }
  LdVector average(const LdVector& single) const {
    if (count <= 1) return single;
    LdVector n{static_cast<float>(x / count), static_cast<float>(y / count), static_cast<float>(z / count)};
    LX_Normalize(&n.x);
    return n;
  }
};

float dot(const LdVector& a, const LdVector& b) {
  const float d = a.x * b.x + a.y * b.y + a.z * b.z;
  return d > 1.0f ? 1.0f : d < -1.0f ? -1.0f : d;
}

bool same(const LdVector& a, const LdVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

Expected reckon(const LX_IndexedPolygons_Struct* m, float angle, const std::int32_t* masks) {
  const float c = static_cast<float>(std::cos(static_cast<double>(angle) * 3.14159265358979323846 / 180.0));
  const std::int32_t* vi = m->vertices.indices;
  const std::int32_t nv = m->vertices.count;
  std::vector<std::int64_t> starts{0};
  for (std::int32_t p = 0; p < m->polygons; ++p) starts.push_back(starts.back() + m->vertices_per_polygon[p]);
  std::vector<LdVector> facet(static_cast<std::size_t>(m->polygons), LdVector{0, 0, 1});
  std::vector<std::vector<std::int32_t>> at(static_cast<std::size_t>(nv));
  for (std::int32_t p = m->polygons - 1; p >= 0; --p) {
    if (m->vertices_per_polygon[p] < 3) continue;
    make_indexed_normal(m->vertices.values, vi + starts[p], m->vertices_per_polygon[p], &facet[p].x, nv);
    for (std::int64_t i = starts[p + 1] - 1; i >= starts[p]; --i)
      if (vi[i] >= 1 && vi[i] <= nv) at[vi[i] - 1].push_back(p);
  }
  auto normal = [&](std::int32_t p, std::int32_t v) {
    const std::vector<std::int32_t>& list = at[v];
    const LdVector& np = facet[p];
    if (list.size() <= 1) return np;
    Sum s;
    if (masks) {
      const auto mp = static_cast<std::uint32_t>(masks[p]);
      if (!mp) return np;
      std::uint32_t closure = mp;
      for (bool grew = true; grew;) {
        grew = false;
        for (std::int32_t q : list) {
          const auto mq = static_cast<std::uint32_t>(masks[q]);
          if ((mq & closure) && (mq & ~closure)) closure |= mq, grew = true;
        }
      }
      for (std::int32_t q : list)
        if (static_cast<std::uint32_t>(masks[q]) & closure) s.add(facet[q], 1);
    } else if (list.size() > 24) {
      std::vector<std::pair<LdVector, std::int32_t>> groups;
      for (std::int32_t q : list) {
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return same(e.first, facet[q]); });
        if (g == groups.end()) groups.push_back({facet[q], 1});
        else ++g->second;
      }
      bool self = false;
      for (const auto& [n, weight] : groups)
        if (c < dot(n, np)) s.add(n, weight), self = self || same(n, np);
      if (!self) s.add(np, static_cast<std::int32_t>(std::count(list.begin(), list.end(), p)));
    } else {
      for (std::int32_t q : list)
        if (q == p || c < dot(facet[q], np)) s.add(facet[q], 1);
    }
    return s.average(np);
  };
  Expected e;
  for (std::int32_t p = 0; p < m->polygons; ++p)
    for (std::int64_t i = starts[p]; i < starts[p + 1]; ++i) {
      if (vi[i] == LX_IP_HOLE || vi[i] < 1 || vi[i] > nv || m->vertices_per_polygon[p] < 3) {
        e.index.push_back(vi[i] == LX_IP_HOLE ? LX_IP_HOLE : -1);
        continue;
      }
      const LdVector n = normal(p, vi[i] - 1);
      const auto made = static_cast<std::int32_t>(e.normals.size());
      std::int32_t found = -1;
      for (std::int32_t id = std::max(0, made - 300); id < made; ++id)
        if (std::fabs(e.normals[id].x - n.x) < 1e-5f && std::fabs(e.normals[id].y - n.y) < 1e-5f &&
            std::fabs(e.normals[id].z - n.z) < 1e-5f)
          found = id;
      if (found < 0) e.normals.push_back(n), found = made;
      e.index.push_back(found + 1);
    }
  return e;
}

// A field of quads and triangle pairs on shared vertices, with ridges
// steeper than 45 degrees, flat stretches whose facets are equal, a fan
// of 40 triangles around one vertex (half of them coplanar, some folded
// up), a collinear triangle and a line.
Spec field(int kX = 24, int kY = 16) {
  Spec s;
  for (int j = 0; j <= kY; ++j)
    for (int i = 0; i <= kX; ++i) {
      float z = j % 6 == 3 ? 1.5f : 0.0f;
      if (i > 12) z += 0.05f * std::sin(static_cast<float>(i * j));
      s.vertices.push_back({static_cast<float>(i), static_cast<float>(j), z});
    }
  auto at = [kX](int i, int j) { return j * (kX + 1) + i + 1; };
  for (int j = 0; j < kY; ++j)
    for (int i = 0; i < kX; ++i) {
      const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      if ((i + j) % 3 == 0) {
        s.vpp.push_back(4);
        s.indices.insert(s.indices.end(), {a, b, c, d});
      } else {
        s.vpp.insert(s.vpp.end(), {3, 3});
        s.indices.insert(s.indices.end(), {a, b, c, a, c, d});
      }
    }
  const auto center = static_cast<std::int32_t>(s.vertices.size()) + 1;
  s.vertices.push_back({40, 8, 0});
  constexpr int kFan = 40;
  for (int k = 0; k < kFan; ++k) {
    const double t = 2 * 3.14159265358979 * k / kFan;
    const float lift = k % 2 ? 0.0f : static_cast<float>(k % 7) * 0.4f;
    s.vertices.push_back({40 + static_cast<float>(std::cos(t)) * 3, 8 + static_cast<float>(std::sin(t)) * 3, lift});
  }
  for (int k = 0; k < kFan; ++k) {
    s.vpp.push_back(3);
    s.indices.insert(s.indices.end(), {center, center + 1 + k, center + 1 + (k + 1) % kFan});
  }
  const auto base = static_cast<std::int32_t>(s.vertices.size());
  s.vertices.insert(s.vertices.end(), {{50, 0, 0}, {51, 0, 0}, {52, 0, 0}});
  s.vpp.insert(s.vpp.end(), {3, 2});
  s.indices.insert(s.indices.end(), {base + 1, base + 2, base + 3, at(0, 0), at(1, 0)});
  return s;
}

// Groups of one to three of six bits, some polygons in none.
std::vector<std::int32_t> some_masks(std::int32_t polygons) {
  std::vector<std::int32_t> masks(static_cast<std::size_t>(polygons));
  for (std::size_t p = 0; p < masks.size(); ++p) {
    const std::uint32_t r = static_cast<std::uint32_t>(p) * 2654435761u >> 7;
    masks[p] = r % 9 == 0 ? 0 : static_cast<std::int32_t>((1u << (r % 6)) | (r % 4 == 0 ? 1u << ((r >> 5) % 6) : 0u));
  }
  return masks;
}

void expect_reckoned(const LX_IndexedPolygons_Struct* m, const Expected& e, int made) {
  ASSERT_EQ(made, static_cast<int>(e.normals.size()));
  ASSERT_EQ(m->normals.count, made);
  EXPECT_EQ(std::memcmp(m->normals.values, e.normals.data(), e.normals.size() * sizeof(LdVector)), 0);
  EXPECT_EQ(std::vector<std::int32_t>(m->normals.indices, m->normals.indices + m->indices), e.index);
}

}  // namespace

TEST_F(MeshTest, NormalsByAngleAreThoseOfTheCornerByCornerRule) {
  for (const float angle : {0.0f, 30.0f, 45.0f, 89.0f, 100.0f, 180.0f}) {
    SCOPED_TRACE(angle);
    Spec s = field();
    const std::string name = "mesh" + std::to_string(static_cast<int>(angle));
    LX_IndexedPolygons_Struct* m = build(s, name.c_str());
    ASSERT_NE(m, nullptr);
    const Expected e = reckon(m, angle, nullptr);
    expect_reckoned(m, e, LX_IndexedPolygons_Calc_Normals(Lt_ANGLE, m, angle, nullptr));
    EXPECT_VALID_MESH(m);
  }
}

TEST_F(MeshTest, NormalsByMasksAreThoseOfTheCornerByCornerRule) {
  Spec s = field();
  LX_IndexedPolygons_Struct* m = build(s);
  ASSERT_NE(m, nullptr);
  // Masks chained across the fan's crowded vertex.
  const std::vector<std::int32_t> masks = some_masks(m->polygons);
  const Expected e = reckon(m, 0.0f, masks.data());
  expect_reckoned(m, e, LX_IndexedPolygons_Calc_Normals(Lt_BITMASKS, m, 0.0f, masks.data()));
  EXPECT_VALID_MESH(m);
}

// A mesh of several chunks of polygons and of vertices, on four workers:
// the numbering takes the chunks in order, so the result is the same bits.
// At 30 degrees most vertices take one normal and the ridges' corners are
// listed; at 0 every curved vertex differs, too many to list, and its
// corners are worked out when asked.
TEST_F(MeshTest, NormalsOnFourWorkersAreThoseOfTheCornerByCornerRule) {
  test_threads::install(4);
  ASSERT_EQ(LX_Work_Crew_Size(), 4);
  struct Case {
    const char* name;
    float angle;
    bool by_masks;
  };
  for (const Case& c : {Case{"a30", 30.0f, false}, Case{"a0", 0.0f, false}, Case{"masks", 0.0f, true}}) {
    SCOPED_TRACE(c.name);
    Spec s = field(180, 100);
    LX_IndexedPolygons_Struct* m = build(s, c.name);
    ASSERT_NE(m, nullptr);
    ASSERT_GT(m->polygons, 3 * 8192);
    ASSERT_GT(m->vertices.count, 2 * 8192);
    const std::vector<std::int32_t> masks = some_masks(m->polygons);
    const Expected e = reckon(m, c.angle, c.by_masks ? masks.data() : nullptr);
    expect_reckoned(m, e,
                    LX_IndexedPolygons_Calc_Normals(c.by_masks ? Lt_BITMASKS : Lt_ANGLE, m, c.angle,
                                                    c.by_masks ? masks.data() : nullptr));
  }
  test_threads::uninstall();
}
