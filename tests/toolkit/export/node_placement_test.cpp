// What a node of position, rotation and scale holds of a matrix: the
// matrix itself when it is of that form, else a frame its readers can
// invert (a flattened or nearly flattened axis takes the largest scale),
// with a mirror kept only where asked; and the frame the file then places.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "toolkit/export/node_placement.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/matrix.h"

namespace {

LdMatrix rows(std::initializer_list<float> values) {
  LdMatrix m;
  Lx_Matrix_Identity(&m);
  auto v = values.begin();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = *v++;
  return m;
}

float determinant(const LdMatrix& m) {
  const auto& a = m.m;
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// The largest and smallest row lengths (the scales of a matrix of
// position, rotation and scale).
void row_lengths(const LdMatrix& m, float* least, float* most) {
  *least = 1e30f, *most = 0;
  for (int r = 0; r < 3; ++r) {
    const float l = std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
    *least = std::fmin(*least, l), *most = std::fmax(*most, l);
  }
}

TEST(NodePlacement, AMatrixOfThatFormIsHeldAsItIs) {
  // Turned 30 degrees about z, scaled (2, 3, 0.5) along its own axes, moved.
  const LdMatrix m = rows({1.7320508f, 1, 0, -1.5f, 2.5980762f, 0, 0, 0, 0.5f, 5, -2, 1});
  for (const LdMatrix& held : {LX_Position_Rotation_Scale(m), LX_Position_Rotation_Signed_Scale(m), LX_Without_Mirror(m)})
    EXPECT_TRUE(LX_Places_Alike(held, m));
}

TEST(NodePlacement, NoHeldFrameIsFlatOrNearlyFlat) {
  struct Case {
    const char* what;
    LdMatrix m;
  };
  const Case cases[] = {
      {"y flattened", rows({1, 0, 0, 0, 0, 0, 0, 0, 1, 5, 0, 0})},
      {"turned, y flattened", rows({0.8660254f, 0.5f, 0, 0, 0, 0, 0, 0, 1, 5, 0, 0})},
      {"y a millionth", rows({0.8660254f, 0.5f, 0, -5e-7f, 8.660254e-7f, 0, 0, 0, 1, 5, 0, 0})},
      {"all zero", rows({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3})},
      {"stretched along turned axes, flat", rows({1.7320508f, 0.5f, 0, 0, 0, 0, 0, 0, 1, 5, 0, 0})},
  };
  int checked = 0;
  for (const Case& c : cases) {
    for (const LdMatrix& held :
         {LX_Position_Rotation_Scale(c.m), LX_Position_Rotation_Signed_Scale(c.m), LX_Without_Mirror(c.m)}) {
      float least = 0, most = 0;
      row_lengths(held, &least, &most);
      EXPECT_TRUE(std::isfinite(least) && std::isfinite(most)) << c.what;
      EXPECT_GT(std::fabs(determinant(held)), 1e-3f * most * most * most) << c.what;
      // The move stays with the node.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(held.m[3][k], c.m.m[3][k]) << c.what;
      EXPECT_FALSE(LX_Places_Alike(held, c.m)) << c.what;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 15);
}

TEST(NodePlacement, AMirrorIsKeptOnlyAsASignedScale) {
  const LdMatrix mirror = rows({-1, 0, 0, 0, 2, 0, 0, 0, 1, 3, 0, 0});
  EXPECT_TRUE(LX_Places_Alike(LX_Position_Rotation_Signed_Scale(mirror), mirror));
  EXPECT_GT(determinant(LX_Position_Rotation_Scale(mirror)), 0.0f);
  EXPECT_GT(determinant(LX_Without_Mirror(mirror)), 0.0f);
}

TEST(NodePlacement, AFlattenedParentLeavesAFrameItsChildIsPlacedIn) {
  // The parent holds a frame it can invert; its child's world is then
  // relative to that frame, and the child's frame folds the flattening.
  const LdMatrix parent_world = rows({1, 0, 0, 0, 0, 0, 0, 0, 1, 5, 0, 0});
  const LdMatrix child_world = rows({1, 0, 0, 0, 0, 0, 0, 0, 1, 6, 0, 0});
  const LX_Node_Placement parent = LX_Place_Node(parent_world, nullptr, nullptr, nullptr, LX_Position_Rotation_Scale);
  EXPECT_TRUE(parent.folded);
  EXPECT_TRUE(LX_Invertible(parent.placed));
  const LX_Node_Placement child =
      LX_Place_Node(child_world, nullptr, &parent_world, &parent.placed, LX_Position_Rotation_Scale);
  // Relative to the parent's frame the child moves by 1, not by 6.
  EXPECT_NEAR(child.written.m[3][0], 1.0f, 1e-6);
  EXPECT_TRUE(child.folded);
  EXPECT_TRUE(LX_Invertible(child.placed));
  EXPECT_NEAR(child.placed.m[3][0], 6.0f, 1e-6);
}

// Nothing the rule hands a writer is other than finite, and every frame
// inverts: an axis flattened to nearly nothing (the polar split of such a
// matrix is not finite), a scale float cannot invert, and a child of
// either.
TEST(NodePlacement, NoFrameOrPartIsNotFiniteOrSingular) {
  const LdMatrix worlds[] = {
      rows({1, 0, 0, 0, 1e-25f, 0, 0, 0, 0, 5, 0, 0}),
      rows({1e-30f, 0, 0, 0, 1e-30f, 0, 0, 0, 1e-30f, 1, 2, 3}),
      rows({1e-30f, 1e-30f, 0, 1e-30f, 1e-30f, 0, 0, 0, 1e-30f, 0, 0, 0}),
      rows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
  };
  const auto finite = [](const LdMatrix& m) {
    for (const auto& row : m.m)
      for (float v : row)
        if (!std::isfinite(v)) return false;
    return true;
  };
  int checked = 0;
  for (const LdMatrix& parent_world : worlds) {
    for (const LX_Node_Hold hold : {LX_Position_Rotation_Scale, LX_Position_Rotation_Signed_Scale, LX_Without_Mirror}) {
      const LX_Node_Placement parent = LX_Place_Node(parent_world, &parent_world, nullptr, nullptr, hold);
      for (const LdMatrix& child_world : worlds) {
        const LX_Node_Placement child = LX_Place_Node(child_world, nullptr, &parent_world, &parent.placed, hold);
        for (const LX_Node_Placement& p : {parent, child}) {
          EXPECT_TRUE(finite(p.written));
          EXPECT_TRUE(LX_Invertible(p.placed));
          LdAffineParts parts;
          LX_Node_Parts(p.written, &parts);
          for (double v : {parts.t.x, parts.k.x, parts.k.y, parts.k.z, parts.q.w, parts.u.w}) EXPECT_TRUE(std::isfinite(v));
        }
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 48);
}

// Down a chain of identity nodes below a sheared one, with one turn
// half-way, every node is written with what it has itself: no error of
// one node feeds into the next, so the identity nodes hold the identity
// and the frame at the bottom is the top's times the turn.
TEST(NodePlacement, NodesDownAChainHoldTheirOwnMatrices) {
  const LdMatrix shear = rows({1, 5e-4f, 0, 0, 1, 0, 0, -1.398f, 1, 0, 0, 0});
  const LdMatrix turn = rows({0.8660254f, 0.5f, 0, -0.5f, 0.8660254f, 0, 0, 0, 1, 0, 1, 0});
  LdMatrix identity;
  Lx_Matrix_Identity(&identity);
  LX_Node_Placement above = LX_Place_Node(shear, &shear, nullptr, nullptr, LX_Position_Rotation_Scale);
  LdMatrix world_above = shear;
  const LdMatrix top_placed = above.placed;
  for (int depth = 1; depth < 1000; ++depth) {
    const LdMatrix& own = depth == 500 ? turn : identity;
    LdMatrix world;
    matrix_mult_2(&own, &world_above, &world);
    const LX_Node_Placement p = LX_Place_Node(world, &own, &world_above, &above.placed, LX_Position_Rotation_Scale);
    EXPECT_TRUE(LX_Places_Alike(p.written, own)) << depth;
    above = p;
    world_above = world;
  }
  LdMatrix expected;
  matrix_mult_2(&turn, &top_placed, &expected);
  EXPECT_TRUE(LX_Places_Alike(above.placed, expected));
}

}  // namespace
