// Box trees: the node layout of small trees, every triangle reaching one
// leaf when the midpoint cannot split, the enclosing boxes, and the
// smallest widths.
#include <cfloat>
#include <functional>
#include <random>
#include <set>

#include "tests/toolkit/collision/collision_test_support.h"
#include "toolkit/collision/col_aabox.h"

namespace {

using collision_test::Triangle;

LX_Col_Object object_of(const std::vector<Triangle>& triangles) {
  LX_Col_Object o{nullptr, static_cast<std::int32_t>(triangles.size()), static_cast<std::int32_t>(3 * triangles.size()),
                  {}, {}, 0, nullptr, 0};
  for (std::size_t t = 0; t < triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      for (int a = 0; a < 3; ++a) o.vertices.push_back(triangles[t][3 * k + a]);
      o.triangles.push_back(static_cast<std::int32_t>(3 * t + k));
    }
  return o;
}

LdMatrix identity() {
  LdMatrix m;
  make_identity(&m);
  return m;
}

// The triangles reached from the root, each box enclosing its children,
// each child numbered after its parent.
std::multiset<int> leaves_checked(const LX_Col_Aabox_Tree& tree) {
  std::multiset<int> found;
  std::vector<int> stack = {0};
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    const LX_Col_Aabox_Node& n = tree.nodes[i];
    if (n.left == 0) {
      EXPECT_GE(n.triangle, 0) << "node " << i;
      found.insert(n.triangle);
      continue;
    }
    EXPECT_EQ(n.triangle, -1);
    for (int c : {n.left, n.right}) {
      EXPECT_GT(c, i);
      for (int a = 0; a < 3; ++a) {
        EXPECT_GE(n.maximum[a], tree.nodes[c].maximum[a]);
        EXPECT_LE(n.minimum[a], tree.nodes[c].minimum[a]);
      }
      stack.push_back(c);
    }
  }
  return found;
}

TEST(BoxTree, SmallTreesHaveTheirFixedLayout) {
  const Triangle t0 = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const Triangle t1 = {5, 0, 0, 6, 0, 0, 5, 1, 0};
  const LdMatrix m = identity();

  LX_Col_Object one = object_of({t0});
  LX_Col_Aabox_Tree* tree = nullptr;
  Col_Generate_Aabox(&one, &m, &tree);
  ASSERT_EQ(tree->nodes.size(), 1u);
  EXPECT_EQ(tree->nodes[0].left, 0);
  EXPECT_EQ(tree->nodes[0].triangle, 0);
  Col_Delete_Aabox(tree);

  LX_Col_Object two = object_of({t0, t1});
  tree = nullptr;
  Col_Generate_Aabox(&two, &m, &tree);
  ASSERT_EQ(tree->nodes.size(), 3u);
  EXPECT_EQ(tree->nodes[0].left, 1);
  EXPECT_EQ(tree->nodes[0].right, 2);
  EXPECT_EQ(tree->nodes[1].triangle, 0);
  EXPECT_EQ(tree->nodes[2].triangle, 1);
  EXPECT_EQ(tree->nodes[0].maximum[0], 6.0f);
  EXPECT_EQ(tree->nodes[0].minimum[0], 0.0f);
  Col_Delete_Aabox(tree);
}

TEST(BoxTree, EveryTriangleReachesOneLeaf) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-10, 10);
  const struct {
    const char* what;
    std::function<Triangle(int)> make;
  } cases[] = {
      {"random", [&](int) { Triangle t; for (float& v : t) v = u(rng); return t; }},
      // One point: no axis to split on.
      {"coinciding points", [](int) { return Triangle{1, 2, 3, 1, 2, 3, 1, 2, 3}; }},
      // Centres all left of the middle but one: cut by position.
      {"one far out", [](int i) { const float x = i == 0 ? 1000.0f : 0.0f; return Triangle{x, 0, 0, x + 1, 0, 0, x, 1, 0}; }},
      // Exponential spacing: midpoint splits peel one triangle at a time.
      {"deep chain", [](int i) { const float x = std::ldexp(1.0f, i); return Triangle{x, 0, 0, x, 1, 0, x, 0, 1}; }},
  };
  const LdMatrix m = identity();
  for (const auto& c : cases) {
    for (int n : {3, 17, 100}) {
      std::vector<Triangle> triangles;
      for (int i = 0; i < n; ++i) triangles.push_back(c.make(i));
      LX_Col_Object o = object_of(triangles);
      LX_Col_Aabox_Tree* tree = nullptr;
      Col_Generate_Aabox(&o, &m, &tree);
      std::multiset<int> expected;
      for (int i = 0; i < n; ++i) expected.insert(i);
      EXPECT_EQ(leaves_checked(*tree), expected) << c.what << " " << n;
      Col_Delete_Aabox(tree);
    }
  }
}

TEST(BoxTree, SmallestWidthsSkipThinAxes) {
  Col_Reset_Smallest_Width();
  const LdMatrix m = identity();
  // Flat in z: only x and y count.
  LX_Col_Object flat = object_of({{0, 0, 0, 3, 0, 0, 0, 2, 0}});
  LX_Col_Aabox_Tree* tree = nullptr;
  Col_Generate_Aabox(&flat, &m, &tree);
  float w[3];
  Col_Get_Minimum_Box(w);
  EXPECT_EQ(w[0], 3.0f);
  EXPECT_EQ(w[1], 2.0f);
  EXPECT_EQ(w[2], FLT_MAX);
  EXPECT_EQ(Col_Get_Minimum_Width(), 2.0f);
  Col_Delete_Aabox(tree);
}

}  // namespace
