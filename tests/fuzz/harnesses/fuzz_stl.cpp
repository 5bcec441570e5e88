// Fuzz harness of the STL importer: the input is the STL file vx is given
// (binary or ASCII, told apart as the importer does), read into a fresh
// scene twice: with the importer's default options, and with the vertices
// welded and the normals computed as the demo's start-up options ask.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("stl", data, size);
  vx_fuzz::Set_Options({"-in-stl-weld-vertices", "=", "on", "-in-stl-vertices-threshold", "=", "0.0001",
                        "-in-stl-compute-normals", "=", "on", "-in-stl-smoothing-angle", "=", "30"});
  vx_fuzz::Import_Bytes("stl", data, size);
  vx_fuzz::Reset_Options();
  return 0;
}
