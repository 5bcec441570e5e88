// Narrows the processors this test process (and every program it starts
// while the guard lives) may run on to its first `most` allowed ones, then
// gives the old set back: a program that sizes its work by the processors
// it may use then does the same work on any machine.
#pragma once
#include <sched.h>

namespace vx_test {

class Processor_Affinity {
 public:
  explicit Processor_Affinity(int most) {
    if (sched_getaffinity(0, sizeof old_, &old_) != 0) return;
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < most; ++cpu) {
      if (!CPU_ISSET(cpu, &old_)) continue;
      CPU_SET(cpu, &narrow);
      ++kept;
    }
    narrowed_ = sched_setaffinity(0, sizeof narrow, &narrow) == 0;
  }
  Processor_Affinity(const Processor_Affinity&) = delete;
  Processor_Affinity& operator=(const Processor_Affinity&) = delete;
  ~Processor_Affinity() {
    if (narrowed_) sched_setaffinity(0, sizeof old_, &old_);
  }

 private:
  cpu_set_t old_{};
  bool narrowed_ = false;
};

}  // namespace vx_test
