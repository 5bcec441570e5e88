// Coverage-guided fuzzing of the CAD-3D importer: every input is imported
// as a ".3d2" file with vx's default options, then once more listing its
// objects verbosely (importer_harness.h).
#include "tests/fuzz/harnesses/importer_harness.h"

namespace {

void listing() {
  geom_cad3d_verbose = 1;
  geom_cad3d_describe_objects = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const importer_harness::Scratch_File file(".3d2");
  return importer_harness::Run(1, file.path, ImportConverter_CAD3D, data, size, listing);
}
