// How long a test waits for what should end at once (a run, a pipe's
// reader, a lock's waiter) before it calls it hung: a guard against a hang,
// never a time limit. The sanitizer build runs about ten times slower, and
// a machine kept busy by other work slower again, so the guard is far past
// what either reaches; only a real hang ever waits it out.
#pragma once
#include <string>

namespace vx_test_support {

inline constexpr int kHangSeconds = 600;

// The same, as the duration /usr/bin/timeout takes.
inline std::string Hang_Timeout() { return std::to_string(kHangSeconds); }

}  // namespace vx_test_support
