// The thread layer over a client callback (here one made of std::thread),
// the deferred reports of error reporting, and the time and key services.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/thread_services.h"
#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/threads.h"

namespace {

using rt_test::Capture;

// Threads, mutexes and conditions of std::thread, answering as many
// processors as test_threads::processors.
constexpr LX_T_Services_Callback std_thread_services = test_threads::services;
// This is a reference, not a copy: writing it also changes the processor count that the
// std::thread services answer.
int& g_processors = test_threads::processors;

// The record belongs to the scene, so a scene must exist first. The ASSERT leaves only this
// helper, not the calling test. The values 11 and 22 are arbitrary client parameters, and a test
// below checks that 11 arrives in the request.
void install(LX_T_Services_Callback callback) {
  LX_Thread_Services* s = LX_Scene_Thread_Services();
  ASSERT_NE(s, nullptr);
  *s = {callback, 11, 22};
}

// Undoes install and LX_T_Init_Locks. The mutexes go first, while the callback that made them is
// still installed, and the callback is cleared last. Each handle is zeroed, so a second call, as
// when a test body and then TearDown both make it, finds only zeros.
void uninstall() {
  for (std::intptr_t& m : Lv_Global_Locks.mutex) {
    LX_T_Destroy_Mutex(m);
    m = 0;
  }
  Lv_Multithreading_Enabled = 0;
  Lv_Global_Locks.active = 0;
  if (LX_Thread_Services* s = LX_Scene_Thread_Services()) *s = {nullptr, 0, 0};
}

// Runs without the scene fixture. Handle 0 stands for "no mutex" and "no thread": locking it
// returns, trying it succeeds with 1, and creating a thread answers 0 instead of running the
// function.
TEST(ThreadLayer, WithoutCallbackEverythingIsSingleThreaded) {
  EXPECT_EQ(LX_T_Num_Processors(), 1);
  LX_T_Init_Locks();
  EXPECT_EQ(Lv_Multithreading_Enabled, 0);
  EXPECT_EQ(LX_T_Create_Mutex(), 0);
  LX_T_Lock_Mutex(0);
  EXPECT_EQ(LX_T_Try_Mutex(0), 1);
  LX_T_Unlock_Mutex(0);
  EXPECT_EQ(LX_T_Create([](void*) {}, nullptr), 0);
  // No other thread exists to switch a toggle back: it must never wait.
  LX_T_Toggle* toggle = LX_T_Create_Toggle(0);
  LX_T_Toggle_On(toggle);
  LX_T_Toggle_On(toggle);
  EXPECT_EQ(toggle->state, 1);
  LX_T_Toggle_Off(toggle);
  LX_T_Toggle_Off(toggle);
  EXPECT_EQ(toggle->state, 0);
  LX_T_Destroy_Toggle(toggle);
  uninstall();
}

std::intptr_t g_seen_param1 = 0;
// Answers the processor count itself and passes every other operation on, so mutexes and threads
// made under it are real ones.
void counting_processors(LX_T_Services_Request* r) {
  g_seen_param1 = r->param1;
  if (r->operation == LX_T_OP_NUM_PROCESSORS) r->arg1 = g_processors;
  else std_thread_services(r);
}

class ThreadServices : public rt_test::WithScene {
 protected:
  // Uninstalls before the base class tears down, because the services record is reached through
  // the scene. It also cleans up after a test that an ASSERT ended early.
  void TearDown() override {
    uninstall();
    WithScene::TearDown();
  }
};

TEST_F(ThreadServices, ProcessorCountIsCapped) {
  install(counting_processors);
  g_processors = 16;
  LX_T_Init_Locks();
  EXPECT_EQ(Lv_Multithreading_Enabled, 1);
  // 16 processors are offered and 8 are answered.
  EXPECT_EQ(LX_T_Num_Processors(), 8);
  EXPECT_EQ(g_seen_param1, 11);
  EXPECT_NE(Lv_Global_Locks.mutex[LX_LOCK_ERROR_REPORT], 0);
  // The handles are zero again after this, so the zero found in mutex[0] below shows that one
  // processor creates no locks even with a callback installed.
  uninstall();
  install(counting_processors);
  g_processors = 1;
  LX_T_Init_Locks();
  EXPECT_EQ(Lv_Multithreading_Enabled, 0);
  EXPECT_EQ(Lv_Global_Locks.mutex[0], 0);
  uninstall();
  // uninstall does not reset the count, so it is set here for the tests that follow in the same
  // process and need more than one processor.
  g_processors = 4;
}

// The counter is a plain long on purpose: only the mutex keeps the increments apart. With an
// atomic the test would pass even if the mutex excluded nobody.
struct Shared {
  std::intptr_t mutex;
  long counter = 0;
};

void add_many(void* arg) {
  auto* s = static_cast<Shared*>(arg);
  for (int i = 0; i < 20000; ++i) {
    LX_T_Lock_Mutex(s->mutex);
    ++s->counter;
    LX_T_Unlock_Mutex(s->mutex);
  }
}

TEST_F(ThreadServices, MutexesExcludeEachOther) {
  install(std_thread_services);
  LX_T_Init_Locks();
  ASSERT_EQ(Lv_Multithreading_Enabled, 1);
  Shared shared{LX_T_Create_Mutex()};
  ASSERT_NE(shared.mutex, 0);
  std::intptr_t threads[4];
  for (auto& t : threads) t = LX_T_Create(add_many, &shared);
  for (auto t : threads) LX_T_Join(t);
  // 4 threads of 20000 increments each; one lost update would make the sum smaller.
  EXPECT_EQ(shared.counter, 80000);

  LX_T_Lock_Mutex(shared.mutex);
  // Starts at -1 so that "never ran" differs from the 0 of a busy mutex. The attempt is made on
  // another thread because trying a std::mutex its own thread already holds is undefined.
  std::atomic<int> tried{-1};
  std::thread other([&] { tried = LX_T_Try_Mutex(shared.mutex); });
  other.join();
  EXPECT_EQ(tried, 0);
  LX_T_Unlock_Mutex(shared.mutex);
  EXPECT_EQ(LX_T_Try_Mutex(shared.mutex), 1);
  LX_T_Unlock_Mutex(shared.mutex);
  LX_T_Destroy_Mutex(shared.mutex);
  uninstall();
}

struct Worker {
  LX_T_Toggle* go;
  LX_T_Toggle* done;
  int rows;
  std::atomic<int> finished{0};
};

// The hand-over the renderers use: the worker waits for "go" to be
// switched off, works one row, then switches "done" off.
void worker_rows(void* arg) {
  // Toggle_On waits until the toggle is off and then sets it on again, so each pass through it
  // uses up one Toggle_Off from the other side.
  auto* w = static_cast<Worker*>(arg);
  for (int row = 0; row < w->rows; ++row) {
    LX_T_Toggle_On(w->go);
    w->finished = row + 1;
    LX_T_Toggle_Off(w->done);
  }
}

TEST_F(ThreadServices, TogglesHandWorkBackAndForth) {
  install(std_thread_services);
  LX_T_Init_Locks();
  // Both toggles must start on. If "done" started off, the first Toggle_On(w.done) would return
  // before the worker had finished a row. One round runs: go 1 to 0 by this thread, back to 1 by
  // the worker, done 1 to 0 by the worker, back to 1 here, which is the starting state for the
  // next row.
  Worker w{LX_T_Create_Toggle(1), LX_T_Create_Toggle(1), 50};
  const std::intptr_t thread = LX_T_Create(worker_rows, &w);
  for (int row = 0; row < w.rows; ++row) {
    LX_T_Toggle_Off(w.go);
    LX_T_Toggle_On(w.done);  // returns once the worker finished the row
    // Exact equality holds because the worker cannot begin another row until "go" is switched off
    // again.
    EXPECT_EQ(w.finished, row + 1);
  }
  LX_T_Join(thread);
  LX_T_Destroy_Toggle(w.go);
  LX_T_Destroy_Toggle(w.done);
  uninstall();
}

// Debug reports are left out: they are not delivered without the debug flag.
int queued_type(int i) { return (const int[]){LX_INFO, LX_WARNING, LX_RECOVERABLE}[i % 3]; }

// The number in the caller name lets the test check which reports survive and in what order.
void twenty_reports(void*) {
  for (int i = 0; i < 20; ++i) {
    const std::string caller = "W" + std::to_string(i) + "()";
    Lx_Report_Error(queued_type(i), "ERR_ENV_0_LEN", caller.c_str());
  }
}

// A report that finds the lock held by another thread is queued instead of waiting. The queue
// keeps 19, so of W0 to W19 the last one is dropped.
TEST_F(ThreadServices, TwentiethQueuedReportIsLost) {
  install(std_thread_services);
  LX_T_Init_Locks();
  Capture capture;
  const std::intptr_t report_lock = Lv_Global_Locks.mutex[LX_LOCK_ERROR_REPORT];
  LX_T_Lock_Mutex(report_lock);  // as the ray tracer holds it while workers run
  const std::intptr_t worker = LX_T_Create(twenty_reports, nullptr);
  // The join is itself a check: if a report waited for the lock held here, the worker would never
  // end and this would hang.
  LX_T_Join(worker);
  EXPECT_TRUE(capture.all().empty());
  EXPECT_FALSE(LX_Err_Queue_Is_Empty());
  LX_T_Unlock_Mutex(report_lock);
  Lx_Report_Error(LX_FLUSH_REPORTS, "Deliver Queued messages");
  ASSERT_EQ(capture.all().size(), 19u);
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(capture.all()[i].type, queued_type(i));
    // rfind with position 0 looks only at the start of the text, so this is a prefix test.
    EXPECT_EQ(capture.all()[i].text.rfind("W" + std::to_string(i) + "():", 0), 0u) << i;
  }
  EXPECT_TRUE(LX_Err_Queue_Is_Empty());
  LX_Queued_Report empty;
  // Taking from an empty queue answers false and leaves the type at 0.
  EXPECT_FALSE(LX_Dequeue_Err_Msg(&empty));
  EXPECT_EQ(empty.type, 0);
  uninstall();
}

// Counts holds of each mutex; an unlock of a mutex nobody holds is noted
// and not passed on (std::mutex would be undefined there).
std::mutex g_holds_lock;
// g_holds is how often a mutex is held now, g_takes how often it was ever taken. Both maps and
// g_bad_unlocks are guarded by g_holds_lock while threads run.
std::map<std::intptr_t, int> g_holds, g_takes;
int g_bad_unlocks = 0;

void counting_mutexes(LX_T_Services_Request* r) {
  // Copied first because a try operation overwrites arg1 with its answer, after which the handle
  // is gone from the request.
  const std::intptr_t m = r->arg1;
  if (r->operation == LX_T_OP_UNLOCK_MUTEX) {
    // An unlock is counted before it is passed on, so the next owner cannot be counted while this
    // hold still stands. The guard ends before the real call: a lock that blocked while holding
    // g_holds_lock would keep the owner from ever recording its unlock.
    std::lock_guard hold(g_holds_lock);
    if (g_holds[m] <= 0) {
      ++g_bad_unlocks;
      return;
    }
    --g_holds[m];
  }
  std_thread_services(r);
  std::lock_guard hold(g_holds_lock);
  if (r->operation == LX_T_OP_LOCK_MUTEX || (r->operation == LX_T_OP_TRY_MUTEX && r->arg1 == 1)) {
    ++g_holds[m];
    ++g_takes[m];
  }
}

void throw_fatal(LdErrorReport* r) {
  if (r->type == LX_FATAL) throw LX_Abort(r->label, r->text);
}

// Counts takes and releases of the report lock over ordinary reports, a flush and a fatal report
// that leaves by exception. A missing release would show as a hold left over, a double one as a
// bad unlock.
TEST_F(ThreadServices, ReportLockIsReleasedExactlyOnce) {
  g_holds.clear();
  g_takes.clear();
  g_bad_unlocks = 0;
  install(counting_mutexes);
  LX_T_Init_Locks();
  ASSERT_EQ(Lv_Multithreading_Enabled, 1);
  const std::intptr_t report_lock = Lv_Global_Locks.mutex[LX_LOCK_ERROR_REPORT];
  {
    Capture capture;
    for (int type : {LX_INFO, LX_WARNING, LX_RECOVERABLE}) Lx_Report_Error(type, "ERR_ENV_0_LEN", "Caller()");
    Lx_Report_Error(LX_FLUSH_REPORTS, "Deliver Queued messages");
    EXPECT_EQ(capture.all().size(), 3u);
  }
  // A fatal report whose handler leaves by exception.
  LX_Error_Handler saved = Lv_Error_Handler;
  Lv_Error_Handler = throw_fatal;
  EXPECT_THROW(Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "Caller()"), LX_Abort);
  Lv_Error_Handler = saved;
  // Three reports, the flush and the fatal one make at least 5 takes.
  EXPECT_GE(g_takes[report_lock], 5);  // every report went through the lock
  EXPECT_EQ(g_bad_unlocks, 0);
  EXPECT_EQ(g_holds[report_lock], 0);
  // The lock is free for the next reporter.
  EXPECT_EQ(LX_T_Try_Mutex(report_lock), 1);
  LX_T_Unlock_Mutex(report_lock);
  uninstall();
}

void fifty_reports(void*) {
  for (int i = 0; i < 50; ++i) Lx_Report_Error(LX_WARNING, "ERR_ENV_0_LEN", "Worker()");
}

// Several threads reading the message files at once is not a recursion.
TEST_F(ThreadServices, ConcurrentReportersAreNotARecursion) {
  install(std_thread_services);
  LX_T_Init_Locks();
  Capture capture;
  std::intptr_t threads[4];
  for (auto& t : threads) t = LX_T_Create(fifty_reports, nullptr);
  for (auto t : threads) LX_T_Join(t);
  Lx_Report_Error(LX_FLUSH_REPORTS, "Deliver Queued messages");
  // 200 reports are sent, but one that finds the lock busy is queued and a full queue drops it, so
  // the number delivered depends on timing and only a low bound is asked for. The key check then
  // shows that no other report, such as one about recursion, came in between.
  EXPECT_GE(capture.all().size(), 50u);
  for (const auto& r : capture.all()) EXPECT_EQ(r.key, "ERR_ENV_0_LEN");
}

void fatal_report(void*) {
  // 25 warnings overfill the queue, so the fatal report that follows meets a full one and must
  // still get through.
  for (int i = 0; i < 25; ++i) Lx_Report_Error(LX_WARNING, "ERR_ENV_0_LEN", "Worker()");
  Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "Worker()");
}

// Writes to stderr because that is the stream a death test matches its pattern against.
void print_all(LdErrorReport* r) { std::fprintf(stderr, "[%d %s] %s", r->type, r->label, r->text); }

// googletest runs suites whose names end in DeathTest before the others, ahead of tests that start
// threads.
class ThreadServicesDeathTest : public ThreadServices {};

TEST_F(ThreadServicesDeathTest, FatalReportWhileTheLockIsBusyIsNotDropped) {
  // This style runs the test binary again for the child instead of only forking, which suits a
  // statement that creates threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The worker returns although its fatal report is pending; the flush then delivers the 19 queued
  // warnings and the fatal report last, and the process exits with code 1. All of this happens in
  // the child, so the parent has no locks to clean up.
  EXPECT_EXIT(
      {
        install(std_thread_services);
        LX_T_Init_Locks();
        Lv_Error_Handler = print_all;
        const std::intptr_t report_lock = Lv_Global_Locks.mutex[LX_LOCK_ERROR_REPORT];
        LX_T_Lock_Mutex(report_lock);
        LX_T_Join(LX_T_Create(fatal_report, nullptr));
        std::fprintf(stderr, "worker returned\n");
        LX_T_Unlock_Mutex(report_lock);
        Lx_Report_Error(LX_FLUSH_REPORTS, "Deliver Queued messages");
        std::fprintf(stderr, "not reached\n");
      },
      ::testing::ExitedWithCode(1),
      "worker returned\n(\\[3 ERR_ENV_0_LEN\\][^\n]*\n){19}\\[5 FATAL_DEF_REACHED\\] Worker\\(\\): reached");
}

TEST(Console, KeyWithoutTerminalReturnsAtOnce) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  // The write end stays open: a read would wait for ever.
  const int key = Lx_Get_Key();
  // With no terminal to ask, the default answer comes back.
  const int answer = LX_Read_Answer_Key("yn", 'y');
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(fds[0]);
  ::close(fds[1]);
  // Checked only after stdin is restored, so a failure cannot leave the pipe in its place.
  EXPECT_EQ(key, -1);
  EXPECT_EQ(answer, 'y');
}

TEST(Console, DateAndProcessTime) {
  LX_DateTime now{};
  Lx_Get_Local_DateTime(&now);
  EXPECT_GE(now.month, 0);
  EXPECT_LE(now.month, 11);
  EXPECT_GE(now.day, 1);
  // Months count from 0 and years from 1900, as in struct tm, so 124 is 2024.
  EXPECT_GE(now.year, 124);
  // Negative starting values make the test fail if a time is left unwritten.
  double user = -1, system = -1;
  get_cpu_time(&user, &system);
  EXPECT_GE(user, 0.0);
  EXPECT_GE(system, 0.0);
}

}  // namespace
