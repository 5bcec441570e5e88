// Fuzz harness of the Strata StudioPro importer: the input is the ".vis"
// file vx is given, read into a fresh scene with the importer's default
// options, then once more without geometry, lights and cameras.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("sspro", data, size);
  vx_fuzz::Set_Options({"-in-sspro-read-geometry", "=", "off", "-in-sspro-read-materials", "=", "on"});
  vx_fuzz::Import_Bytes("sspro", data, size);
  vx_fuzz::Reset_Options();
  return 0;
}
