// Ordered jobs on the thread layer's workers: made and finished in order on
// the calling thread whatever the workers, at most a window of them under
// way, a failure of one job coming out of the run, a single thread doing
// everything without thread services, helpers that never take the
// signals that end a run, and a helper's fatal report said by the caller
// once no job is at work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/thread_services.h"
#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/runtime/unfinished_files.h"
#include "toolkit/runtime/work_crew.h"

namespace {

class WorkCrew : public rt_test::WithScene {
 protected:
  void TearDown() override {
    LX_Set_Work_Crew_Limit(0);
    test_threads::uninstall();
    WithScene::TearDown();
  }
};

// What a run did: the threads the work ran on and the most jobs under
// way at once.
struct Trace {
  std::set<std::thread::id> workers;
  std::mutex lock;
  std::atomic<int> under_way{0};
  int most_under_way = 0;
};

void run_jobs(Trace& trace, std::uint64_t jobs, std::size_t window, std::vector<std::uint64_t>& results) {
  results.assign(window, 0);
  std::vector<std::uint64_t> finished;
  LX_Run_Ordered(
      window,
      [&](std::uint64_t job, std::size_t slot) {
        if (job == jobs) return false;
        EXPECT_EQ(slot, job % window);
        trace.most_under_way = std::max(trace.most_under_way, ++trace.under_way);
        return true;
      },
      [&](std::uint64_t job, std::size_t slot) {
        // Later jobs quicker than earlier ones, so that they end first.
        std::this_thread::sleep_for(std::chrono::microseconds(50 * ((jobs - job) % 7)));
        results[slot] = job * job;
        std::lock_guard hold(trace.lock);
        trace.workers.insert(std::this_thread::get_id());
      },
      [&](std::uint64_t job, std::size_t slot) {
        EXPECT_EQ(results[slot], job * job);
        finished.push_back(job);
        --trace.under_way;
      });
  ASSERT_EQ(finished.size(), jobs);
  for (std::uint64_t j = 0; j < jobs; ++j) EXPECT_EQ(finished[j], j);
}

TEST_F(WorkCrew, WithoutThreadServicesOneThreadDoesEachJobInTurn) {
  EXPECT_EQ(LX_Work_Crew_Size(), 1);
  EXPECT_EQ(LX_Work_Window(1), 1u);
  std::set<std::thread::id> workers;
  std::vector<std::string> order;
  LX_Run_Ordered(
      1,
      [&](std::uint64_t job, std::size_t) {
        if (job == 3) return false;
        order.push_back("start " + std::to_string(job));
        return true;
      },
      [&](std::uint64_t job, std::size_t) {
        order.push_back("work " + std::to_string(job));
        workers.insert(std::this_thread::get_id());
      },
      [&](std::uint64_t job, std::size_t) { order.push_back("finish " + std::to_string(job)); });
  EXPECT_EQ(order, (std::vector<std::string>{"start 0", "work 0", "finish 0", "start 1", "work 1", "finish 1",
                                             "start 2", "work 2", "finish 2"}));
  EXPECT_EQ(workers, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(WorkCrew, JobsFinishInOrderWhateverTheWorkers) {
  for (int processors : {1, 2, 4, 16}) {
    test_threads::install(processors);
    const int crew = LX_Work_Crew_Size();
    EXPECT_EQ(crew, processors > 8 ? 8 : processors) << processors;
    const std::size_t window = LX_Work_Window(crew);
    Trace trace;
    std::vector<std::uint64_t> results;
    run_jobs(trace, 300, window, results);
    EXPECT_LE(trace.most_under_way, static_cast<int>(window)) << processors;
    if (processors > 1) EXPECT_GT(trace.workers.size(), 1u) << processors;
    test_threads::uninstall();
  }
}

TEST_F(WorkCrew, TheLimitCapsTheCrew) {
  test_threads::install(4);
  LX_Set_Work_Crew_Limit(1);
  EXPECT_EQ(LX_Work_Crew_Size(), 1);
  LX_Set_Work_Crew_Limit(3);
  EXPECT_EQ(LX_Work_Crew_Size(), 3);
  LX_Set_Work_Crew_Limit(0);
  EXPECT_EQ(LX_Work_Crew_Size(), 4);
}

TEST_F(WorkCrew, AFailedJobEndsTheRunInItsPlace) {
  test_threads::install(4);
  const std::size_t window = LX_Work_Window(LX_Work_Crew_Size());
  std::vector<std::uint64_t> finished;
  EXPECT_THROW(LX_Run_Ordered(
                   window, [&](std::uint64_t job, std::size_t) { return job < 1000; },
                   [&](std::uint64_t job, std::size_t) {
                     if (job == 37) throw std::runtime_error("job 37");
                   },
                   [&](std::uint64_t job, std::size_t) { finished.push_back(job); }),
               std::runtime_error);
  ASSERT_EQ(finished.size(), 37u);
  EXPECT_EQ(finished.back(), 36u);
  // A failure of the calling thread's own part ends the run too.
  finished.clear();
  EXPECT_THROW(LX_Run_Ordered(
                   window, [&](std::uint64_t job, std::size_t) { return job < 1000; },
                   [&](std::uint64_t, std::size_t) {},
                   [&](std::uint64_t job, std::size_t) {
                     if (job == 5) throw std::logic_error("finish 5");
                     finished.push_back(job);
                   }),
               std::logic_error);
  EXPECT_EQ(finished.size(), 5u);
}

TEST_F(WorkCrew, AClientThatStartsNoThreadLeavesTheCallerAlone) {
  test_threads::install(4);
  test_threads::refuse_threads = true;
  Trace trace;
  std::vector<std::uint64_t> results;
  run_jobs(trace, 20, LX_Work_Window(LX_Work_Crew_Size()), results);
  EXPECT_EQ(trace.workers, std::set<std::thread::id>{std::this_thread::get_id()});
  test_threads::refuse_threads = false;
}

}  // namespace

namespace {

// Helpers come as jobs come: a run of one job (a small file's) makes no
// thread, a run of many makes no more than the crew allows.
TEST_F(WorkCrew, HelpersAreMadeOnlyForJobsBeyondTheFirst) {
  test_threads::install(4);
  const std::size_t window = LX_Work_Window(LX_Work_Crew_Size());
  struct Case {
    std::uint64_t jobs;
    int most_threads;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {40, 3}};
  for (const Case& c : cases) {
    test_threads::created = 0;
    Trace trace;
    std::vector<std::uint64_t> results;
    run_jobs(trace, c.jobs, window, results);
    if (c.most_threads == 0) {
      EXPECT_EQ(test_threads::created, 0) << c.jobs << " jobs";
    }
    EXPECT_LE(test_threads::created, c.most_threads) << c.jobs << " jobs";
    if (c.jobs > 1) {
      EXPECT_GE(test_threads::created, 1) << c.jobs << " jobs";
    }
  }
}

// Whatever the client's services (these start plain std::threads), every
// helper starts with the ending signals held: they come to the calling
// thread, so that their handler never runs on a helper while the caller
// forgets a name the handler would remove.
TEST_F(WorkCrew, HelpersNeverTakeTheSignalsThatEndARun) {
  test_threads::install(4);
  const std::size_t window = LX_Work_Window(LX_Work_Crew_Size());
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex lock;
  int helpers = 0, taking = 0;
  LX_Run_Ordered(
      window, [&](std::uint64_t job, std::size_t) { return job < 200; },
      [&](std::uint64_t job, std::size_t) {
        std::this_thread::sleep_for(std::chrono::microseconds(20 * (job % 5)));
        if (std::this_thread::get_id() == caller) return;
        sigset_t held;
        ::pthread_sigmask(SIG_BLOCK, nullptr, &held);
        std::lock_guard hold(lock);
        ++helpers;
        for (const int signal_number : kLX_Ending_Signals)
          if (sigismember(&held, signal_number) != 1) ++taking;
      },
      [](std::uint64_t, std::size_t) {});
  EXPECT_GT(helpers, 0) << "no job ran on a helper";
  EXPECT_EQ(taking, 0) << "ending signals a helper would take";
  sigset_t here;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &here);
  EXPECT_EQ(sigismember(&here, SIGINT), 0) << "the calling thread takes them";
}

}  // namespace

namespace {

// A fatal report made on a helper (a job's work) ends nothing there: the
// calling thread says it, once, when no job is at work any more, and the
// run ends with it (here the handler leaves by exception).
struct Said {
  std::thread::id on;
  int jobs_at_work = -1;
};
Said said;
std::atomic<int> jobs_at_work{0};

void keep_where_said(LdErrorReport* r) {
  if (r->type == LX_FATAL) said = {std::this_thread::get_id(), jobs_at_work.load()};
  rt_test::capture_and_throw(r);
}

TEST_F(WorkCrew, AHelpersFatalReportIsSaidByTheCallerOnceNoJobIsAtWork) {
  test_threads::install(4);
  rt_test::Capture capture;
  Lv_Error_Handler = keep_where_said;
  said = {};
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> reported{false};
  EXPECT_THROW(LX_Run_Ordered(
                   LX_Work_Window(LX_Work_Crew_Size()), [&](std::uint64_t job, std::size_t) { return job < 400; },
                   [&](std::uint64_t job, std::size_t) {
                     ++jobs_at_work;
                     struct Left {
                       ~Left() { --jobs_at_work; }
                     } left;
                     std::this_thread::sleep_for(std::chrono::microseconds(20 * (job % 5)));
                     if (std::this_thread::get_id() != caller && job >= 20 && !reported.exchange(true))
                       Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "job()");
                   },
                   [](std::uint64_t, std::size_t) {}),
               LX_Abort);
  ASSERT_TRUE(reported) << "no job ran on a helper";
  EXPECT_EQ(capture.count("FATAL_DEF_REACHED"), 1);
  EXPECT_EQ(said.on, caller);
  EXPECT_EQ(said.jobs_at_work, 0);
}

}  // namespace
