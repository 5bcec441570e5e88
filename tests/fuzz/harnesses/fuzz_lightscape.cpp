// Fuzz harness of the Lightscape importer: the input is the ".lsa" file vx
// is given, read into a fresh scene with the importer's default options.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("lsa", data, size);
  return 0;
}
