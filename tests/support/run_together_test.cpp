// Runs started together: every job runs once, its result in its place,
// the programs a job starts on processors no other job's programs use, and
// a job's failure reaches the test.
#include "tests/support/run_together.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/hang_guard.h"
#include "tests/translator/frontend/frontend_test_support.h"

namespace {

// Holds each of the first `lanes` jobs until a job has begun on every lane,
// so that a lane started late on a busy machine still takes one instead of
// an early lane running every job.
class First_Jobs_Held {
 public:
  explicit First_Jobs_Held(std::size_t lanes) : lanes_(lanes) {}
  void Begin(std::size_t job) {
    ++begun_;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(vx_test_support::kHangSeconds);
    while (job < lanes_ && begun_ < lanes_ && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  const std::size_t lanes_;
  std::atomic<std::size_t> begun_{0};
};

// The processors the program started says it may use.
std::string Processors_Of_A_Started_Program() {
  const vx_test_support::Scratch_Dir dir;
  const auto run = vx_test_support::Run_Program("/bin/grep", {"Cpus_allowed_list", "/proc/self/status"}, dir.path);
  return run.out;
}

TEST(RunTogether, EveryJobRunsOnceOnProcessorsOfItsOwn) {
  // Claims of its own: no test running beside this one holds processors.
  const vx_test_support::Scratch_Dir claims;
  const vx_test_support::Scoped_Env tmpdir("TMPDIR", claims.path.c_str());
  const std::size_t processors = vx_test::Allowed_Processors().size();
  const std::size_t count = 2 * processors + 3;  // more jobs than lanes
  First_Jobs_Held hold(processors);
  const auto results = vx_test::Run_Together(count, [&](std::size_t i) {
    hold.Begin(i);
    return std::make_pair(i * i, Processors_Of_A_Started_Program());
  });
  ASSERT_EQ(results.size(), count);
  std::set<std::string> lanes;
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(results[i].first, i * i);
    EXPECT_EQ(results[i].second.find_first_of(",-"), std::string::npos) << "one processor each: " << results[i].second;
    lanes.insert(results[i].second);
  }
  EXPECT_EQ(lanes.size(), processors) << "every processor this test may use takes jobs";

  const auto pairs = vx_test::Run_Together(
      3, [](std::size_t) { return Processors_Of_A_Started_Program(); }, 2);
  if (processors >= 4) {
    for (const std::string& allowed : pairs) EXPECT_NE(allowed.find_first_of(",-"), std::string::npos) << allowed;
  }
}

// Beside a test that holds all but two processors, the jobs run in two
// lanes, on the two free ones.
TEST(RunTogether, ATestBesideOthersTakesOnlyTheFreeProcessors) {
  const std::vector<int> allowed = vx_test::Allowed_Processors();
  if (allowed.size() < 4) GTEST_SKIP() << "needs four processors";
  const vx_test_support::Scratch_Dir claims;
  const vx_test_support::Scoped_Env tmpdir("TMPDIR", claims.path.c_str());
  const vx_test::Processor_Claims other(1, allowed.size() - 2);
  const std::set<int> held(other.Set(0).begin(), other.Set(0).end());
  First_Jobs_Held hold(2);
  std::set<std::string> lanes;
  for (const std::string& started : vx_test::Run_Together(12, [&](std::size_t i) {
         hold.Begin(i);
         return Processors_Of_A_Started_Program();
       })) {
    lanes.insert(started);
    const int cpu = std::stoi(started.substr(started.find_first_of("0123456789")));
    EXPECT_FALSE(held.contains(cpu)) << started;
  }
  EXPECT_EQ(lanes.size(), 2u);
}

TEST(RunTogether, AJobsFailureReachesTheTestAfterEveryJobEnded) {
  std::atomic<int> ended{0};
  EXPECT_THROW(vx_test::Run_Together(9,
                                     [&](std::size_t i) {
                                       ++ended;
                                       if (i == 4) throw std::runtime_error("job 4");
                                       return static_cast<int>(i);
                                     }),
               std::runtime_error);
  EXPECT_EQ(ended.load(), 9);
}

}  // namespace
