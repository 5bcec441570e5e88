// Fuzz harness of the Alias triangle importer: the input is the ".tri"
// file vx is given, read into a fresh scene with the importer's default
// options, then once more only listed, verbosely.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("alias", data, size);
  vx_fuzz::Set_Options({"-in-alias-verbose", "=", "on", "-in-alias-list-objects", "=", "on"});
  vx_fuzz::Import_Bytes("alias", data, size);
  vx_fuzz::Reset_Options();
  return 0;
}
