// Staging entries kept in time order and pruned to a frame, the objects of
// a frame placed by their entries, and the 3x3 matrix helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/translator/importers/imagine/ima_test_support.h"

namespace {

using namespace ima_test;

TDDD_StageEntry* entry(std::uint16_t start, std::uint16_t stop) {
  auto* e = new TDDD_StageEntry;
  e->start = start;
  e->stop = stop;
  return e;
}

struct Fresh_Lists {
  TDDD_StagingObject owner;  // frees what is left
  TDDD_StageEntry*& list = owner.lists[kStagePOSN];
  Fresh_Lists() {
    insert_into_sorted_list(&list, entry(30, 40));
    insert_into_sorted_list(&list, entry(10, 20));
  }
  std::vector<std::pair<int, int>> spans() const {
    std::vector<std::pair<int, int>> out;
    for (const TDDD_StageEntry* e = list; e; e = e->next) out.emplace_back(e->start, e->stop);
    return out;
  }
};

TEST(ImaStaging, EntriesStayInTimeOrderAndArePrunedToAFrame) {
  {
    Fresh_Lists l;
    EXPECT_EQ(l.spans(), (std::vector<std::pair<int, int>>{{10, 20}, {30, 40}}));
    EXPECT_EQ(l.list->next->previous, l.list);
    delete_unused_frames(&l.list, 5);
    EXPECT_TRUE(l.spans().empty());
  }
  {
    Fresh_Lists l;
    delete_unused_frames(&l.list, 25);
    EXPECT_EQ(l.spans(), (std::vector<std::pair<int, int>>{{10, 20}, {30, 40}}));
  }
  {
    Fresh_Lists l;
    delete_unused_frames(&l.list, 30);
    EXPECT_EQ(l.spans(), (std::vector<std::pair<int, int>>{{30, 40}}));
    EXPECT_EQ(l.list->previous, nullptr);
  }
}

using ImaStagingFrames = Ima_Test;

TEST_F(ImaStagingFrames, TheFrameObjectsArePlacedByPositionAndAlignment) {
  auto world = read("stage.istg");
  ASSERT_TRUE(world);
  vx_test_support::Current_Directory here(std::string(VX_FIXTURES_DIR) + "/imagine");
  load_staging_frame_objects(world.get(), 50);
  EXPECT_TRUE(said("desired frame (50) is larger than MAXF (40)"));
  EXPECT_EQ(world->objects, nullptr);
  load_staging_frame_objects(world.get(), 15);
  ASSERT_NE(world->objects, nullptr);
  // ALGN (30, 0, 45) turns by 45 degrees about Z only; POSN [10-20] moves
  // by (1, 2, 3): the crate's (1, 0, 0) goes to (1 + c, 2 + s, 3).
  const TDDD_Vec3 p = world->objects->desc->points[1];
  const double c = std::cos(45 * 3.14159265 / 180);
  EXPECT_NEAR(p.x, 1 + c, 1e-6);
  EXPECT_NEAR(p.y, 2 + c, 1e-6);
  EXPECT_NEAR(p.z, 3, 1e-6);
}

TEST(ImaMatrices, InverseAndAdjoint) {
  const double m[9] = {2, 0, 0, 0, 4, 0, 0, 0, 8};
  double out[9];
  inverse(m, out);
  EXPECT_DOUBLE_EQ(out[0], 0.5);
  EXPECT_DOUBLE_EQ(out[4], 0.25);
  EXPECT_DOUBLE_EQ(out[8], 0.125);
  const double r[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // a turn: its inverse is its transpose
  inverse(r, out);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(out[3 * i + j], r[3 * j + i], 1e-12);
  // A singular matrix leaves the adjugate.
  const double s[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
  double adj[9];
  adjoint(s, adj);
  inverse(s, out);
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(out[k], adj[k]);
  double b[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  matrix3_premultiply(r, b);
  for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(b[k], r[k]);
}

}  // namespace
