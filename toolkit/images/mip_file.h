// The ".mip" cache file of a MIP pyramid: a header (magic 30600, the
// writer's byte order, the image's type and base name, its sizes, scales,
// side and top level, a compressed flag) and the levels from the top level
// down: levels above the block level raw or Targa run-length coded row by
// row, the block level (with every smaller level after it) always raw.
// Shorts and floats are in the writer's byte order, which the reader takes
// from the magic; no setting outside the file is touched.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/runtime/byte_reader.h"

inline constexpr int LX_MIP_MAGIC = 30600;
inline constexpr int LX_MIP_MAX_LEVEL = 12;

struct LX_Mip_Header {
  std::int16_t image_type = 0;  // image type code (stored as its file code)
  std::string name;             // base name of the image file
  int width = 0, height = 0, channels = 0;
  float u_scale = 0, v_scale = 0;
  int side = 0, top_level = 0;
  int compressed = 0;
};

// Pixels of levels 0..L together (1, 5, 21, 85, ...).
std::int64_t LX_Pyramid_Total(int level);
// min(top - 1, 7): the level allocated and stored together with the smaller ones.
inline int LX_Block_Level(int top_level) { return top_level - 1 < 8 ? top_level - 1 : 7; }

enum class LX_Mip_Status { Ok, Short, Bad_Magic, Bad_Rle };

// Reads the header (fields 1 to 16).
LX_Mip_Status LX_Read_Mip_Header(LX_File_Reader& file, LX_Mip_Header* header);
// A header whose sizes can describe a pyramid: channels 1..4, width and
// height 1..side, side = 2^top with top 1..12, scales in (0, 1].
bool LX_Mip_Header_Is_Sane(const LX_Mip_Header& header);

// A pyramid's planes as the file stores them: level[L] is plane 0 of level
// L; a level's planes follow each other; level[block_level] begins the
// block that holds every smaller level too.
struct LX_Mip_Levels {
  int channels = 0;
  int top_level = 0;
  unsigned char* level[LX_MIP_MAX_LEVEL + 1] = {};
};

// Reads the levels that follow the header into the planes. Coded rows keep
// their packet state from row to row within a plane; a packet running past
// a plane's end stops there. *complete receives the smallest level read
// whole (0 when all were; top level + 1 when not even the top level was).
LX_Mip_Status LX_Read_Mip_Levels(LX_File_Reader& file, const LX_Mip_Levels& levels, bool compressed, int* complete);
// Writes the header and the levels; false after a failed write.
bool LX_Write_Mip_File(FILE* stream, const LX_Mip_Header& header, const LX_Mip_Levels& levels);
