// Coverage-guided fuzzing of the SLP importer: every input is imported as
// an ".slp" file with vx's default options, then once more welded, with
// normals combined, reversed and split by surface (importer_harness.h).
#include "tests/fuzz/harnesses/importer_harness.h"

namespace {

void every_step() {
  geom_slp_report_statistics = 1;
  geom_slp_explode_object = 1;
  geom_slp_weld_vertices_enable = 1;
  geom_slp_combine_normals = 1;
  geom_slp_reverse_poly_orientations = 1;
  geom_slp_weld_vertices_threshold = 0.01f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const importer_harness::Scratch_File file(".slp");
  return importer_harness::Run(17, file.path, ImportConverter_SLP, data, size, every_step);
}
