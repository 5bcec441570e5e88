// Fuzz harness of the OpenFlight importer: the input is the ".flt"
// database vx is given, read into a fresh scene with every switch on, then
// once more without meshes and without tagged node names.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("flt", data, size);
  vx_fuzz::Set_Options({"-in-flt-import-polymesh", "=", "off", "-in-flt-tag-special-nodes", "=", "off"});
  vx_fuzz::Import_Bytes("flt", data, size);
  vx_fuzz::Reset_Options();
  return 0;
}
