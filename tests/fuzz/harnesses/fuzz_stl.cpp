// Fuzz harness of the STL importer: the input is the STL file vx is given
// (binary or ASCII, told apart as the importer does), read with the
// importer's default options into a fresh scene.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("stl", data, size);
  return 0;
}
