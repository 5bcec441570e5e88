// Fuzz harness of the image layer: the first byte picks an image type (or
// the ".mip" cache), the rest is the file. Images whose header passes are
// read row by row up to the texture limit of 4096 x 4096; caches whose
// header is sane are read whole, raw and run-length coded, from a scratch
// file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_scratch.h"
#include "toolkit/images/image_reader.h"
#include "toolkit/images/image_types.h"
#include "toolkit/images/mip_file.h"
#include "toolkit/images/targa_rle.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/byte_reader.h"

namespace {

constexpr std::int16_t kTypes[] = {LX_IMAGE_TIFF, LX_IMAGE_TARGA, LX_IMAGE_GIF,    LX_IMAGE_FLIC, LX_IMAGE_JPEG,
                                   LX_IMAGE_BMP,  LX_IMAGE_IFF,   LX_IMAGE_SOFTPIC, LX_IMAGE_SGIIMG, LX_IMAGE_PSD,
                                   LX_IMAGE_EIIMG, LX_IMAGE_DGPRLE};
constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];
constexpr int kMaxSide = 4096;
constexpr int kMaxMipLevel = 9;  // keeps a fuzzed pyramid small

void read_image(std::int16_t type, const std::uint8_t* data, std::size_t size) {
  LX_Image_Input input;
  LX_Open_Image_Memory({data, size}, type, "fuzz", &input);
  int w = 0, h = 0, channels = 0, flip = 0;
  if (ReadImageHeader(input, type, "fuzz", &w, &h, &channels, &flip, "fuzz") == 0 && w <= kMaxSide &&
      h <= kMaxSide) {
    std::vector<unsigned char> planes(static_cast<std::size_t>(w) * 4);
    LX_Image_Rows rows{planes.data(), planes.data() + w, planes.data() + 2 * w, planes.data() + 3 * w};
    for (int y = 0; y < h; ++y)
      if (ReadImageScanline(input, type, "fuzz", rows)) break;
  }
  CloseImageInputDriver(input, type);
}

void read_mip(const std::uint8_t* data, std::size_t size) {
  const std::string scratch = vx_fuzz::Fuzz_Write_Input("fuzz_images", "input.mip", data, size);
  LX_File_Reader file;
  if (!file.Open(scratch.c_str())) return;
  LX_Mip_Header header;
  if (LX_Read_Mip_Header(file, &header) != LX_Mip_Status::Ok || !LX_Mip_Header_Is_Sane(header) ||
      header.top_level > kMaxMipLevel)
    return;
  LX_Mip_Levels levels;
  levels.channels = header.channels;
  levels.top_level = header.top_level;
  std::vector<std::vector<unsigned char>> blocks;
  const int block = LX_Block_Level(header.top_level);
  for (int l = header.top_level; l > block; --l) {
    blocks.emplace_back(static_cast<std::size_t>(header.channels) << (2 * l));
    levels.level[l] = blocks.back().data();
  }
  blocks.emplace_back(static_cast<std::size_t>(header.channels) * static_cast<std::size_t>(LX_Pyramid_Total(block)));
  unsigned char* at = blocks.back().data();
  for (int l = block; l >= 0; --l) {
    levels.level[l] = at;
    at += static_cast<std::size_t>(header.channels) << (2 * l);
  }
  int complete = 0;
  LX_Read_Mip_Levels(file, levels, header.compressed != 0, &complete);
}

// The run-length decoder straight on the bytes, rows of a width they pick.
void decode_rows(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const int width = 1 + data[0];
  LX_Memory_Source source({data + 1, size - 1});
  LX_Targa_RLE_Decoder decoder;
  decoder.Start(1 + data[0] % 4);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
  while (decoder.Read_Row(source, row.data(), width)) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Lv_Error_Handler = Lx_Ignore_Err_Handler;
  if (size < 1) return 0;
  const int pick = data[0] % (kTypeCount + 2);
  if (pick < kTypeCount)
    read_image(kTypes[pick], data + 1, size - 1);
  else if (pick == kTypeCount)
    read_mip(data + 1, size - 1);
  else
    decode_rows(data + 1, size - 1);
  return 0;
}
