// Narrows the processors this test process (and every program it starts
// while the guard lives) may run on to `most` of its allowed ones, then
// gives the old set back: a program that sizes its work by the processors
// it may use then does the same work on any machine. The processors are
// claimed (processor_claims.h), so that tests run at once narrow to
// different ones rather than all to the first two.
#pragma once
#include <sched.h>

#include "tests/support/processor_claims.h"

namespace vx_test {

class Processor_Affinity {
 public:
  explicit Processor_Affinity(int most) : claims_(1, most > 0 ? static_cast<std::size_t>(most) : 1) {
    if (sched_getaffinity(0, sizeof old_, &old_) != 0) return;
    const cpu_set_t narrow = Processor_Set(claims_.Set(0));
    narrowed_ = sched_setaffinity(0, sizeof narrow, &narrow) == 0;
  }
  Processor_Affinity(const Processor_Affinity&) = delete;
  Processor_Affinity& operator=(const Processor_Affinity&) = delete;
  ~Processor_Affinity() {
    if (narrowed_) sched_setaffinity(0, sizeof old_, &old_);
  }

 private:
  Processor_Claims claims_;
  cpu_set_t old_{};
  bool narrowed_ = false;
};

}  // namespace vx_test
