// Coverage-guided fuzzing of the Lightscape importer: every input is
// imported as an ".lsa" file (importer_harness.h).
#include "tests/fuzz/harnesses/importer_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const importer_harness::Scratch_File file(".lsa");
  return importer_harness::Run(5, file.path, ImportConverter_Lightscape, data, size);
}
