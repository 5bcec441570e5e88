// Fuzz harness of the VistaPro DEM importer: the input is the ".dem" file
// vx is given, read into a fresh scene with the importer's default
// options, then once more triangulated as one object of every seventh
// sample with the default 3D texture (a skip that leaves the grid small,
// so that each input stays quick to run).
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("vpro", data, size);
  vx_fuzz::Set_Options({"-in-vpro-skip-factor", "=", "7", "-in-vpro-create-one-object", "=", "on",
                        "-in-vpro-triangulate-data", "=", "on", "-in-vpro-add-default-3d-texture", "=", "on",
                        "-in-vpro-print-statistics", "=", "on"});
  vx_fuzz::Import_Bytes("vpro", data, size);
  vx_fuzz::Reset_Options();
  return 0;
}
