// Fuzz harness of the ".cmp" colour-map reader: the input is a colour-map
// file found along LM_SEARCHPATH_COLORMAPS and bound to a procedural
// texture, as Lx_Texture binds one, then bound again from a copy of the
// texture and released, in a scene reset before each input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "toolkit/runtime/lumora.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Reset_Scene();
  Lx_Set_Error_Handler(Lx_Ignore_Err_Handler);
  vx_fuzz::Write_Scratch_File("fuzz.cmp", data, size);
  Lx_Set_Environment("LM_SEARCHPATH_COLORMAPS", vx_fuzz::Scratch_Folder().c_str());
  Lx_Texture("t", Lt_PROCEDURAL, Lt_NAME, "mountain", Lt_CMDSEP, Lt_COLORMAP, Lt_FILENAME, "fuzz", Lt_CMDEND);
  Lx_Copy(Lt_TEXTURE, "t", "u", Lt_CMDEND);
  Lx_Texture("t", Lt_PROCEDURAL, Lt_COLORMAP, Lt_FILENAME, "none", Lt_CMDEND);
  Lx_Remove(Lt_TEXTURE, "u", Lt_CMDEND);
  return 0;
}
