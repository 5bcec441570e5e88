// Fuzz harness of the NFF importer: the input is the ".nff" file vx is
// given, read into a fresh scene with the importer's default options.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("nff", data, size);
  return 0;
}
