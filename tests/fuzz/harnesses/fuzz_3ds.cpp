// Fuzz harness of the 3D Studio importer: the input is the .3ds file vx is
// given, read into a fresh scene with the importer's default options, then
// again with the skip warnings on, normals from smoothing groups off and
// every key of the key-frame section read.
// Seeds: tests/fixtures/make_3ds_files.py.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("3ds", data, size);
  vx_fuzz::Set_Options({"-in-3ds-print-warn", "=", "on", "-in-3ds-smooth", "=", "off",
                        "-in-3ds-import-keyframe0-only", "=", "off"});
  vx_fuzz::Import_Bytes("3ds", data, size);
  vx_fuzz::Reset_Options();
  return 0;
}
