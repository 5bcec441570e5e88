// Independent runs of one test started together: each job runs on a
// worker thread pinned to processors of its own among those this process
// may use, so that the programs a job starts (which inherit the thread's
// processors) neither wait on one another nor crowd onto one processor.
// Assert on the results in the test's own thread: an ASSERT inside a job
// only leaves the job.
#pragma once
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/processor_claims.h"

namespace vx_test {

// Runs job(0) ... job(count - 1), each on `processors_each` processors of
// its own (fewer jobs at once when the process has fewer processors, or
// when other tests hold some of them; one at least),
// claimed so that another test running at once prefers others, and
// gives their results in the order of their index. The first exception a
// job throws is thrown again once every job has ended.
template <class Job>
auto Run_Together(std::size_t count, Job&& job, int processors_each = 1) {
  using Result = decltype(job(std::size_t{}));
  const std::vector<int> cpus = Allowed_Processors();
  const std::size_t each = static_cast<std::size_t>(std::clamp<int>(processors_each, 1, static_cast<int>(cpus.size())));
  const std::size_t most = std::max<std::size_t>(1, std::min(count, cpus.size() / each));
  const Processor_Claims claims(most, each, cpus);
  // Only as many lanes as there are free processors: beside other tests
  // (ctest -j) a test takes fewer lanes instead of crowding the machine,
  // which costs every test time in contention.
  const std::size_t lanes = std::clamp<std::size_t>(claims.Free() / each, 1, most);

  std::vector<std::optional<Result>> done(count);
  std::atomic<std::size_t> next{0};
  std::mutex failure_lock;
  std::exception_ptr failure;
  std::vector<std::thread> workers;
  for (std::size_t lane = 0; lane < lanes; ++lane)
    workers.emplace_back([&, lane] {
      const cpu_set_t own = Processor_Set(claims.Set(lane));
      pthread_setaffinity_np(pthread_self(), sizeof own, &own);
      for (std::size_t i; (i = next++) < count;) try {
          done[i].emplace(job(i));
        } catch (...) {
          const std::lock_guard<std::mutex> hold(failure_lock);
          if (!failure) failure = std::current_exception();
        }
    });
  for (auto& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);

  std::vector<Result> results;
  results.reserve(count);
  for (auto& result : done) results.push_back(std::move(*result));
  return results;
}

}  // namespace vx_test
