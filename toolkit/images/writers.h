// The image writers by type, each over a temporary file already made
// (opened for writing, except for TIFF, which libtiff opens by its path),
// and the colour mapping that GIF and colour-mapped BMP output share.
#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "toolkit/images/image_writer.h"

std::unique_ptr<LX_Image_Writer> LX_Open_TIFF_Writer(const LX_Image_Writer_Settings&, LX_Image_Temp_File&&);
std::unique_ptr<LX_Image_Writer> LX_Open_JPEG_Writer(const LX_Image_Writer_Settings&, LX_Image_Temp_File&&);
std::unique_ptr<LX_Image_Writer> LX_Open_GIF_Writer(const LX_Image_Writer_Settings&, LX_Image_Temp_File&&);
std::unique_ptr<LX_Image_Writer> LX_Open_Targa_Writer(const LX_Image_Writer_Settings&, LX_Image_Temp_File&&);
std::unique_ptr<LX_Image_Writer> LX_Open_BMP_Writer(const LX_Image_Writer_Settings&, LX_Image_Temp_File&&);
std::unique_ptr<LX_Image_Writer> LX_Open_PPM_Writer(const LX_Image_Writer_Settings&, LX_Image_Temp_File&&);
std::unique_ptr<LX_Image_Writer> LX_Open_SGI_Writer(const LX_Image_Writer_Settings&, LX_Image_Temp_File&&);
std::unique_ptr<LX_Image_Writer> LX_Open_PIC_Writer(const LX_Image_Writer_Settings&, LX_Image_Temp_File&&);
std::unique_ptr<LX_Image_Writer> LX_Open_IFF_Writer(const LX_Image_Writer_Settings&, LX_Image_Temp_File&&);

// A palette of at most `max_colours` entries and one index per pixel of
// `rgba` (4 bytes a pixel): the image's own colours when there are few
// enough, else the quantiser's (LX_Quantize_Image), else a fixed palette
// after a warning. False after a report (out of memory).
struct LX_Colour_Mapping {
  std::vector<std::array<unsigned char, 3>> palette;
  std::vector<unsigned char> indices;
};
bool LX_Map_Colours(const unsigned char* rgba, std::size_t pixels, int max_colours, LX_Colour_Mapping* out,
                    const char* caller);
