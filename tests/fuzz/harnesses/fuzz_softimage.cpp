// Fuzz harness of the Softimage importer: the input is the ".hrc" file vx
// is given, read through the import dispatch with the default options, then
// again with object animation and the debug listing (written to the
// scratch folder).
// Seeds: tests/fixtures/softimage/dk_tool.py softimage-seeds.
#include "tests/fuzz/fuzz_support.h"
#include "translator/softimage/soft_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Import_Bytes("soft", data, size);
  Lx_Set_Environment("LM_WORKING_DIR", vx_fuzz::Scratch_Folder().c_str());
  soft_load_object_animation = 1;
  soft_output_debug_info = 1;
  vx_fuzz::Import_Bytes("soft", data, size);
  soft_load_object_animation = 0;
  soft_output_debug_info = 0;
  return 0;
}
