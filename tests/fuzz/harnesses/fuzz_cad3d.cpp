// Fuzz harness of the CAD-3D importer: the input is the ".3d2" file vx is
// given, read into a fresh scene twice: with the importer's default
// options, and once more listing its objects verbosely.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("cad3d", data, size);
  vx_fuzz::Set_Options({"-in-cad3d-verbose", "=", "on", "-in-cad3d-list-objects", "=", "on"});
  vx_fuzz::Import_Bytes("cad3d", data, size);
  vx_fuzz::Reset_Options();
  return 0;
}
