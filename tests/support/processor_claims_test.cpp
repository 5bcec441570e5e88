// Claimed processors: claims made at once take different processors, a
// claim never waits when every processor is taken, and a claim that ends
// frees its processors; Processor_Affinity narrows to a claimed pair and
// gives the old set back.
#include "tests/support/processor_claims.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/support/processor_affinity.h"
#include "tests/translator/frontend/frontend_test_support.h"

namespace {

const std::vector<int> kEight = {0, 1, 2, 3, 4, 5, 6, 7};

std::set<int> as_set(const std::vector<int>& cpus) { return {cpus.begin(), cpus.end()}; }

TEST(ProcessorClaims, ClaimsMadeAtOnceTakeDifferentProcessorsAndNeverWait) {
  const vx_test_support::Scratch_Dir dir;
  std::set<int> taken;
  {
    const vx_test::Processor_Claims first(1, 2, kEight, dir.path);
    const vx_test::Processor_Claims lanes(3, 2, kEight, dir.path);
    EXPECT_EQ(first.Set(0), (std::vector<int>{0, 1}));
    for (const auto& cpus : {first.Set(0), lanes.Set(0), lanes.Set(1), lanes.Set(2)}) {
      ASSERT_EQ(cpus.size(), 2u);
      for (const int cpu : cpus) EXPECT_TRUE(taken.insert(cpu).second) << cpu << " twice";
    }
    // Every processor is claimed: the next claim takes two of them at once.
    const vx_test::Processor_Claims late(1, 2, kEight, dir.path);
    ASSERT_EQ(as_set(late.Set(0)).size(), 2u);
  }
  // Ended claims leave their processors free.
  const vx_test::Processor_Claims again(4, 2, kEight, dir.path);
  EXPECT_EQ(again.Set(0), (std::vector<int>{0, 1}));
  EXPECT_EQ(again.Set(3), (std::vector<int>{6, 7}));
}

TEST(ProcessorClaims, MoreSetsThanProcessorsShareThemEvenly) {
  const vx_test_support::Scratch_Dir dir;
  const vx_test::Processor_Claims claims(6, 1, {2, 5, 9}, dir.path);
  std::vector<int> first;
  for (std::size_t s = 0; s < 6; ++s) first.push_back(claims.Set(s).at(0));
  EXPECT_EQ(first, (std::vector<int>{2, 5, 9, 2, 5, 9}));
  // More processors each than there are: every one, once.
  const vx_test::Processor_Claims wide(1, 5, {2, 5, 9}, dir.path);
  EXPECT_EQ(as_set(wide.Set(0)), (std::set<int>{2, 5, 9}));
}

TEST(ProcessorClaims, AffinityNarrowsToClaimedProcessorsAndGivesTheOldSetBack) {
  const std::vector<int> allowed = vx_test::Allowed_Processors();
  if (allowed.size() < 2) GTEST_SKIP() << "needs two processors";
  {
    const vx_test::Processor_Affinity two(2);
    const std::vector<int> narrowed = vx_test::Allowed_Processors();
    EXPECT_EQ(narrowed.size(), 2u);
    for (const int cpu : narrowed) EXPECT_NE(std::find(allowed.begin(), allowed.end(), cpu), allowed.end()) << cpu;
  }
  EXPECT_EQ(vx_test::Allowed_Processors(), allowed);
}

}  // namespace
