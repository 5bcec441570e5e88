// Snapshot (postage-stamp) images: the 64 x 64 palette thumbnails kept with
// image nodes, textures and surfaces, their record operations, and the
// making of an image node's stamp from its image.
#pragma once
#include <cstdint>

struct LX_Image_Node;

struct LdSnapShotImage {
  std::int16_t complete;  // the index image is present
  std::int16_t failed;
  std::int16_t valid;
  std::int16_t thumb_width;
  std::int16_t thumb_height;
  std::int16_t source_width;
  std::int16_t source_height;
  std::int16_t bits_per_channel;  // 8
  std::int16_t extra;
  unsigned char* block[3];  // owned: none, the palette, the index image
  std::int32_t size[3];     // byte counts of the blocks
};

// Makes a record in an empty link (fatal when memory runs out) and sets
// every field of the linked record to its initial value; the new record, or
// null when the link held one.
LdSnapShotImage* Init_SnapShotImage_Info(LdSnapShotImage** link);
// Frees the record and its blocks and clears the link (which must hold one).
void Free_SnapShotImage_Info(LdSnapShotImage** link);
// 1 when equal (both null counts as equal), else 0.
int LX_Compare_SnapShotImage_Info(const LdSnapShotImage* a, const LdSnapShotImage* b);
// Deep copy into the link (a new record when it is empty).
void Copy_SnapShotImage_Info(const LdSnapShotImage* source, LdSnapShotImage** target);

// Side of a thumbnail and the size of its palette.
inline constexpr int LX_STAMP_SIDE = 64;
inline constexpr int LX_STAMP_COLOURS = 256;

// Reads the node's image (the file its name was resolved to), samples it down to
// 64 x 64 and reduces it to a 256-colour palette as the node's new postage
// stamp; 0 when made. On failure the node holds an empty stamp with failed
// set and its error flag is set; 1.
int Create_PostageStamp_Image(LX_Image_Node* node);
// The node's postage stamp, made now when its texture definition asked for
// one that was not made yet (an empty one with failed set when that
// fails); null when it has none.
LdSnapShotImage* LX_Postage_Stamp_Of(LX_Image_Node* node);
