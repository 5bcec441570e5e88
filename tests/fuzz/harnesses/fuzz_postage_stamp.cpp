// Fuzz harness of postage stamps: the first byte picks an image type, the
// rest is the image file, found along LM_SEARCHPATH_TEXTURES. An image-map
// texture names it (which makes the image node's stamp at once), the stamp
// is made again on request, and the texture is listed (which reads the
// header when the stamp could not), in a scene reset before each input.
#include <cstdint>
#include <cstdio>

#include "tests/fuzz/fuzz_support.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/surfaces/texture_listing.h"

namespace {

const LdToken* const kTypes[] = {&Lt_TARGA, &Lt_TIFF, &Lt_BMP, &Lt_GIF, &Lt_RASTER, &Lt_SGIIMG, &Lt_JPEG, &Lt_PSD};
constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  vx_fuzz::Reset_Scene();
  Lx_Set_Error_Handler(Lx_Ignore_Err_Handler);
  vx_fuzz::Write_Scratch_File("fuzz.img", data + 1, size - 1);
  Lx_Set_Environment("LM_SEARCHPATH_TEXTURES", vx_fuzz::Scratch_Folder().c_str());
  const LdToken type = *kTypes[data[0] % kTypeCount];
  Lx_Texture("t", Lt_IMAGE, Lt_TEXTUREIMAGE, type, "fuzz.img", Lt_CMDEND);
  Lx_Texture("t", Lt_IMAGE, Lt_POSTAGESTAMP, Lt_CREATE, Lt_CMDEND);
  static FILE* sink = std::fopen("/dev/null", "w");
  FILE* saved = Lv_more_printf_file_handle;
  Lv_more_printf_file_handle = sink;
  list_textures("t");
  Lv_more_printf_file_handle = saved;
  return 0;
}
