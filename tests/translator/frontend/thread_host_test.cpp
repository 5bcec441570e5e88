// vx's worker threads never take a signal that ends the run: it comes to
// the run's own thread, which holds it off while it puts a set of files in
// place, so that no handler removes them half way.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>

#include "toolkit/runtime/threads.h"
#include "toolkit/runtime/unfinished_files.h"
#include "translator/frontend/front_end_main.h"

namespace {

TEST(ThreadHost, WorkersNeverTakeTheSignalsThatEndARun) {
  Initialize_Toolkit(false);
  LX_T_Init_Locks();
  if (!LX_T_Active()) {
    LX_T_Destroy_Locks();
    GTEST_SKIP() << "one processor: the toolkit starts no thread";
  }
  static sigset_t in_worker;
  const std::intptr_t worker =
      LX_T_Create([](void*) { ::pthread_sigmask(SIG_BLOCK, nullptr, &in_worker); }, nullptr);
  ASSERT_NE(worker, 0);
  LX_T_Join(worker);
  LX_T_Destroy_Locks();
  for (const int signal_number : kLX_Ending_Signals)
    EXPECT_EQ(sigismember(&in_worker, signal_number), 1) << signal_number;
  sigset_t here;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &here);
  EXPECT_EQ(sigismember(&here, SIGINT), 0) << "the run's own thread takes them";
}

}  // namespace
