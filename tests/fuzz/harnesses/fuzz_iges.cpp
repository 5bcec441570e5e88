// Fuzz harness of the IGES importer: the input is the ".igs" file vx is
// given, read with the importer's default options, then once more with
// the information and debug listings written into the scratch folder
// (the listing names every entity and directory entry, so it reaches
// code the plain read does not), and a third time with circles made into
// discs, closed curves into faces, knot removal of surfaces and curves and
// the patches tessellated while they are read. Files the input names as
// external references are looked for in the scratch folder only.
#include "tests/fuzz/fuzz_support.h"
#include "toolkit/runtime/lumora.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("iges", data, size);
  Lx_Set_Environment("LM_WORKING_DIR", vx_fuzz::Scratch_Folder().c_str());
  vx_fuzz::Set_Options({"-in-iges-verbose", "=", "on", "-in-iges-debug-mode", "=", "on"});
  vx_fuzz::Import_Bytes("iges", data, size);
  vx_fuzz::Reset_Options();
  vx_fuzz::Set_Options({"-in-iges-convert-circle-to-disc", "=", "on", "-in-iges-convert-closed-curves-to-faces",
                        "=", "on", "-in-iges-perform-surface-knot-removal", "=", "on",
                        "-in-iges-perform-curve-knot-removal", "=", "on", "-in-iges-tesselate-during-input", "=",
                        "on"});
  vx_fuzz::Import_Bytes("iges", data, size);
  vx_fuzz::Reset_Options();
  return 0;
}
