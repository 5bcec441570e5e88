// Fuzz harness of the 3DMF importer: the input is the ".3dmf" file vx is
// given, read with the importer's default options, then once more with
// surfaces, transparency and the debug trace (written into the scratch
// folder), which walks every object the dispatcher sees.
#include "tests/fuzz/fuzz_support.h"
#include "toolkit/runtime/lumora.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("3dmf", data, size);
  Lx_Set_Environment("LM_WORKING_DIR", vx_fuzz::Scratch_Folder().c_str());
  vx_fuzz::Set_Options({"-in-3dmf-debug", "=", "on", "-in-3dmf-read-materials", "=", "on",
                        "-in-3dmf-ignore-transparency", "=", "off"});
  vx_fuzz::Import_Bytes("3dmf", data, size);
  vx_fuzz::Reset_Options();
  return 0;
}
