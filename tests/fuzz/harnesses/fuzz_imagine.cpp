// Fuzz harness of the Imagine importer: the input is the binary TDDD
// object vx is given, read into a fresh scene with the importer's default
// options. Standard input is closed first, so that an external object the
// input names and that cannot be found never waits for an answer.
#include <cstdio>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool closed = std::freopen("/dev/null", "r", stdin) != nullptr;
  (void)closed;
  vx_fuzz::Import_Bytes("ima", data, size);
  return 0;
}
