// The image types the toolkit knows: their token codes, keywords, codes in
// the binary scene file and the ".mip" cache, and the names the image
// messages use. One table (image_types.cpp) serves every lookup.
#pragma once
#include "toolkit/runtime/bdf_codes.h"
#include <cstdint>

inline constexpr std::int16_t LX_IMAGE_DGPRLE = 421;
inline constexpr std::int16_t LX_IMAGE_RASTER = 424;
inline constexpr std::int16_t LX_IMAGE_TIFF = 445;
inline constexpr std::int16_t LX_IMAGE_TARGA = 543;
inline constexpr std::int16_t LX_IMAGE_GIF = 544;
inline constexpr std::int16_t LX_IMAGE_FLIC = 644;
inline constexpr std::int16_t LX_IMAGE_JPEG = 791;
inline constexpr std::int16_t LX_IMAGE_BMP = 792;
inline constexpr std::int16_t LX_IMAGE_IFF = 809;
inline constexpr std::int16_t LX_IMAGE_UNNAMED_820 = 820;  // a type without keyword, read as rle
inline constexpr std::int16_t LX_IMAGE_SOFTPIC = 821;
inline constexpr std::int16_t LX_IMAGE_SGIIMG = 840;
inline constexpr std::int16_t LX_IMAGE_PSD = 841;
inline constexpr std::int16_t LX_IMAGE_EIIMG = 842;

struct LX_Image_Type {
  std::int16_t code;
  const char* keyword;       // "" for 820
  std::int16_t file_code;    // 0..13 in the binary scene file and ".mip" files
  const char* format_name;   // in decode messages: "TIFF", "Silicon Graphics RGB", ...
  const char* texture_text;  // in read messages: "TIFF texture image", ...
};

// The entry of a type code; codes not in the table answer with the rle
// entry, as the reader dispatch treats them.
const LX_Image_Type& LX_Image_Type_Of(std::int16_t code);
// Type code to file code 0..13 is the runtime's (bdf_codes.h); back to the
// type code here (-1 for a file code outside 0..13).
std::int16_t Convert_ImageFileType_From_BDF_Token(std::int16_t file_code);
