// The table of image types and its lookups.
#include "toolkit/images/image_types.h"

#include <iterator>

namespace {

// Describes each image type in one constant table, which both lookups scan from the top until a
// field matches. The first entry is also the answer for an unknown type code, so its place in the
// table matters.
constexpr LX_Image_Type kTypes[] = {
    {LX_IMAGE_DGPRLE, "dgprle", 0, "RLE", "RLE texture image"},
    {LX_IMAGE_RASTER, "raster", 1, "raster", "raster texture image"},
    {LX_IMAGE_TIFF, "tiff", 2, "TIFF", "TIFF texture image"},
    {LX_IMAGE_TARGA, "targa", 3, "TARGA", "Targa texture image"},
    {LX_IMAGE_GIF, "gif", 4, "GIF", "GIF texture image"},
    {LX_IMAGE_FLIC, "flic", 5, "FLIC", "CEL/FLI/FLC texture image"},
    {LX_IMAGE_JPEG, "jpeg", 6, "JPEG", "JPEG texture image"},
    {LX_IMAGE_BMP, "bmp", 7, "BMP", "BMP texture image"},
    {LX_IMAGE_IFF, "iff", 8, "IFF", "IFF texture image"},
    {LX_IMAGE_UNNAMED_820, "", 9, "RLE", "RLE texture image"},
    {LX_IMAGE_SOFTPIC, "softpic", 10, "SoftImage .pic", "SoftImage .pic texture image"},
    {LX_IMAGE_SGIIMG, "sgiimg", 11, "Silicon Graphics RGB", "Silicon Graphics RGB texture image"},
    {LX_IMAGE_PSD, "psd", 12, "PhotoShop PSD", "PhotoShop PSD texture image"},
    {LX_IMAGE_EIIMG, "eiimg", 13, "Electric Image .img", "Electric Image .img texture image"},
};

}  // namespace

// The reference points into the static table and so stays valid for the whole run. Code 445 gives
// the TIFF entry.
const LX_Image_Type& LX_Image_Type_Of(std::int16_t code) {
  for (const LX_Image_Type& t : kTypes)
    if (t.code == code) return t;
  return kTypes[0];
}

std::int16_t Convert_ImageFileType_From_BDF_Token(std::int16_t file_code) {
  // Matches the stored file_code, not the position in the table: 9 gives 820, while 0 gives 421,
  // though both entries carry the same RLE texts.
  for (const LX_Image_Type& t : kTypes)
    if (t.file_code == file_code) return t.code;
  return -1;
}
