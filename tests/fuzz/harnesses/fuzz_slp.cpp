// Fuzz harness of the SLP importer: the input is the SLP file vx is given,
// read into a fresh scene twice: with the importer's default options, and
// exploded, welded, with normals combined, reversed and with statistics.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("slp", data, size);
  vx_fuzz::Set_Options({"-in-slp-report-statistics", "=", "on", "-in-slp-explode-object", "=", "on",
                        "-in-slp-weld-vertices-enable", "=", "on", "-in-slp-combine-normals", "=", "on",
                        "-in-slp-reverse-poly-orientations", "=", "on", "-in-slp-weld-vertices-threshold", "=",
                        "0.01"});
  vx_fuzz::Import_Bytes("slp", data, size);
  vx_fuzz::Reset_Options();
  return 0;
}
