// Text read in chunks on several workers gives what one thread gives: a
// run repeated with one worker reading whole chunks, then with many small
// chunks on several workers, each run's result (the scene, tables and
// messages it left, as text) compared with the first.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tests/support/thread_services.h"
#include "toolkit/runtime/text_chunks.h"

namespace test_threads {

// prepare() makes a fresh start (before the workers are set), run() does
// the work and returns what it left; the first run's result is returned.
template <class Prepare, class Run>
std::string Expect_Same_On_Every_Crew(const std::string& what, Prepare&& prepare, Run&& run) {
  static constexpr struct {
    int processors;
    std::size_t chunk_bytes;
  } kRuns[] = {{1, 0}, {1, 5}, {4, 1}, {4, 7}, {3, 64}, {8, 200}};
  std::string one_thread;
  for (const auto& r : kRuns) {
    prepare();
    install(r.processors);
    LX_Set_Text_Chunk_Bytes(r.chunk_bytes);
    const std::string result = run();
    LX_Set_Text_Chunk_Bytes(0);
    uninstall();
    if (one_thread.empty())
      one_thread = result;
    else
      EXPECT_EQ(result, one_thread) << what << ", " << r.processors << " workers, chunks of " << r.chunk_bytes
                                    << " bytes";
  }
  return one_thread;
}

// The text with each LF made `end` (CR LF, CR).
inline std::string With_Line_Ends(const std::string& text, const char* end) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string(end) : std::string(1, c);
  return out;
}

}  // namespace test_threads
