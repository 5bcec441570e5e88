// Ordered jobs on the thread layer's workers (work_crew.h).
#include "toolkit/runtime/work_crew.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/runtime/held_fatal.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/threads.h"

namespace {

int crew_limit = 0;

// What the workers share during one run. A job is claimed once it is
// started; done[slot] becomes job + 1 when its work is over.
struct Board {
  const std::function<void(std::uint64_t, std::size_t)>* work = nullptr;
  std::size_t window = 1;
  std::atomic<std::uint64_t> started{0};
  std::atomic<std::uint64_t> claimed{0};
  // Changes whenever a job is started or the run ends: what idle helpers
  // wait on.
  std::atomic<std::uint32_t> signal{0};
  std::atomic<bool> ended{false};
  std::unique_ptr<std::atomic<std::uint64_t>[]> done;
  std::unique_ptr<std::exception_ptr[]> failure;

  void wake_helpers() {
    signal.fetch_add(1, std::memory_order_acq_rel);
    signal.notify_all();
  }
  // A new job needs one helper: waking them all would have the others
  // find nothing and spin back to sleep, on every job, while the calling
  // thread is the one that limits the run. The caller does any job it
  // waits for itself, so no job waits on a helper that was not woken.
  void wake_one_helper() {
    signal.fetch_add(1, std::memory_order_acq_rel);
    signal.notify_one();
  }

  // Does one started job nobody has claimed; false when there is none.
  bool run_one() {
    std::uint64_t job = claimed.load(std::memory_order_acquire);
    while (job < started.load(std::memory_order_acquire)) {
      if (claimed.compare_exchange_weak(job, job + 1, std::memory_order_acq_rel)) {
        const std::size_t slot = job % window;
        try {
          (*work)(job, slot);
        } catch (...) {
          failure[slot] = std::current_exception();
        }
        done[slot].store(job + 1, std::memory_order_release);
        done[slot].notify_all();
        return true;
      }
    }
    return false;
  }
};

void helper(void* argument) {
  Board& board = *static_cast<Board*>(argument);
  const LX_Fatal_Reports_Held held;
  for (;;) {
    const std::uint32_t seen = board.signal.load(std::memory_order_acquire);
    if (board.run_one()) continue;
    if (board.ended.load(std::memory_order_acquire)) return;
    board.signal.wait(seen, std::memory_order_acquire);
  }
}

// The helper threads of one run, made as jobs come (a run of one job, a
// small file's, makes none); they are told to end and joined however the
// run ends.
class Helpers {
 public:
  Helpers(Board& board, int most) : board_(board), most_(most) {}
  // One more helper, while there are fewer than the run may have; false
  // when none was made.
  bool add() {
    if (static_cast<int>(threads_.size()) + failed_ >= most_) return false;
    if (const std::intptr_t thread = LX_T_Create(helper, &board_)) {
      threads_.push_back(thread);
      return true;
    }
    ++failed_;
    return false;
  }
  ~Helpers() {
    board_.ended.store(true, std::memory_order_release);
    board_.wake_helpers();
    for (std::intptr_t thread : threads_) LX_T_Join(thread);
  }
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

 private:
  Board& board_;
  const int most_;
  int failed_ = 0;
  std::vector<std::intptr_t> threads_;
};

// The jobs of one run, on this thread and the helpers.
void run_jobs(Board& board, Helpers& helpers, std::size_t window,
              const std::function<bool(std::uint64_t, std::size_t)>& start,
              const std::function<void(std::uint64_t, std::size_t)>& finish) {
  std::uint64_t started = 0, finished = 0;
  bool more = true;
  for (;;) {
    while (more && started - finished < window) {
      if (!start(started, started % window)) {
        more = false;
        break;
      }
      board.started.store(++started, std::memory_order_release);
      // The first job waits for this thread; each later one gets a helper
      // of its own until the run has all it may have, then wakes one.
      if (started == 1 || !helpers.add()) board.wake_one_helper();
    }
    if (finished == started) break;
    const std::size_t slot = finished % window;
    for (;;) {
      const std::uint64_t done = board.done[slot].load(std::memory_order_acquire);
      if (done == finished + 1) break;
      if (!board.run_one()) board.done[slot].wait(done, std::memory_order_acquire);
    }
    if (std::exception_ptr failed = std::exchange(board.failure[slot], nullptr)) std::rethrow_exception(failed);
    finish(finished, slot);
    ++finished;
  }
}

}  // namespace

int LX_Work_Crew_Size() {
  // The thread layer is switched on as a render switches it on; without
  // thread services, or on one processor, it stays off.
  if (!LX_T_Active() && LX_Scene_Thread_Services() && LX_Scene_Thread_Services()->callback) LX_T_Init_Locks();
  int workers = LX_T_Active() ? LX_T_Num_Processors() : 1;
  if (crew_limit > 0) workers = std::min(workers, crew_limit);
  return std::max(workers, 1);
}

void LX_Set_Work_Crew_Limit(int workers) { crew_limit = workers > 0 ? workers : 0; }

std::size_t LX_Work_Window(int crew) { return crew <= 1 ? 1 : 2 * static_cast<std::size_t>(crew); }

void LX_Run_Ordered(std::size_t window, const std::function<bool(std::uint64_t, std::size_t)>& start,
                    const std::function<void(std::uint64_t, std::size_t)>& work,
                    const std::function<void(std::uint64_t, std::size_t)>& finish) {
  window = std::max<std::size_t>(window, 1);
  Board board;
  board.work = &work;
  board.window = window;
  board.done = std::make_unique<std::atomic<std::uint64_t>[]>(window);
  board.failure = std::make_unique<std::exception_ptr[]>(window);
  for (std::size_t s = 0; s < window; ++s) board.done[s].store(0, std::memory_order_relaxed);
  const int crew = window > 1 ? LX_Work_Crew_Size() : 1;
  // With helpers, a fatal report here waits, as theirs do, until they are
  // down; what stopped the run goes on from there.
  std::exception_ptr failure;
  {
    std::optional<LX_Fatal_Reports_Held> held;
    if (crew > 1) held.emplace();
    Helpers helpers(board, static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(crew), window)) - 1);
    try {
      run_jobs(board, helpers, window, start, finish);
    } catch (...) {
      if (crew <= 1) throw;
      failure = std::current_exception();
    }
  }
  if (failure) LX_Give_On_Crew_Failure(failure);
}
