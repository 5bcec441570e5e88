// The snapshot-image block of binary scene files: a postage-stamp image of
// a texture, an image node or a surface, embedded in texture and surface
// blocks as 1090 .. 1091 (the holder's own) or 1092 .. 1093 (a texture's
// image node).
#pragma once
#include <cstdint>

#include "toolkit/runtime/bdf_packets.h"

struct LdSnapShotImage;

inline constexpr std::uint16_t LX_BDF_SNAPSHOT_BLOCK = 1090;
inline constexpr std::uint16_t LX_BDF_IMAGE_SNAPSHOT_BLOCK = 1092;

// Writes the block (1092 when image_node is set, else 1090). A null record,
// or one whose three byte counts are all 0, writes nothing. 0, or 1.
int LX_Write_BDF_SnapShotImage(LX_BDF_Writer* file, const char* path, const LdSnapShotImage* snapshot,
                               int image_node);
// Reads a block whose start header (1090 or 1092) was just read into *link
// (made when null). Each channel's byte count must fit the file, and its
// bytes must follow the counts with exactly that many bytes. On failure
// the record is freed, *link is null and 1 returned.
int LX_Read_BDF_SnapShotImage(LX_BDF_Reader* file, const char* path, std::uint16_t block,
                              LdSnapShotImage** link);
