// Fuzz harness of the LightWave importer: the input is the object or scene
// file vx is given, read into a fresh scene with the importer's default
// options, then once more keyframed and not exploded by surface.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("lw", data, size);
  vx_fuzz::Set_Options({"-in-lw-import-keyframe0-only", "=", "off", "-in-lw-break-apart-by-surf-name", "=", "off"});
  vx_fuzz::Import_Bytes("lw", data, size);
  vx_fuzz::Reset_Options();
  return 0;
}
