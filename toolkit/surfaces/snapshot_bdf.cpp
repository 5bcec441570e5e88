// The snapshot-image block of binary scene files (see snapshot_bdf.h).
#include "toolkit/surfaces/snapshot_bdf.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/surfaces/snapshot.h"

namespace {

// Stores a snapshot record as one block of numbered packets and rebuilds it from them. The writer
// sends the scalar fields and the three byte counts first, then one raw packet for each channel
// that has bytes. The reader dispatches on the opcode, allocates the channels when the counts
// arrive and copies each raw packet into its buffer, so the counts have to precede the data.
int snap_put_short(LX_BDF_Writer* f, std::uint16_t opcode, std::int16_t v) {
  return LX_FileWritePacket_Short(f, 1, opcode, &v);
}

}  // namespace

int LX_Write_BDF_SnapShotImage(LX_BDF_Writer* f, const char*, const LdSnapShotImage* s, int image_node) {
  if (!s || (s->size[0] == 0 && s->size[1] == 0 && s->size[2] == 0)) return 0;
  const std::uint16_t block = image_node ? LX_BDF_IMAGE_SNAPSHOT_BLOCK : LX_BDF_SNAPSHOT_BLOCK;
  std::int32_t sizes[3];
  // A channel without a buffer is counted as 0 whatever its size field says, so the counts never
  // announce bytes that no raw packet brings.
  for (int i = 0; i < 3; ++i) sizes[i] = s->block[i] ? s->size[i] : 0;
  if (LX_FileWrite_BlockBegin(f, block) || snap_put_short(f, 2357, s->thumb_width) ||
      snap_put_short(f, 2358, s->thumb_height) || snap_put_short(f, 2365, s->source_width) ||
      snap_put_short(f, 2366, s->source_height) || snap_put_short(f, 2359, s->bits_per_channel) ||
      LX_FileWritePacket_Long(f, 3, 2360, sizes) || snap_put_short(f, 2364, s->extra))
    return 1;
  // The opcode carries the channel number: counts of 0, 768 and 4096 produce packets 2362 and 2363
  // and no 2361.
  for (int i = 0; i < 3; ++i)
    if (sizes[i] > 0 && LX_FileWritePacket_Raw(f, sizes[i], static_cast<std::uint16_t>(2361 + i), s->block[i]))
      return 1;
  return LX_FileWrite_BlockEnd(f, block);
}

int LX_Read_BDF_SnapShotImage(LX_BDF_Reader* f, const char* path, std::uint16_t block, LdSnapShotImage** link) {
  static const char* const caller = "LX_Read_BDF_SnapShotImage()";
  Init_SnapShotImage_Info(link);
  LdSnapShotImage* s = *link;
  // Set once all three channels are allocated; until then a raw packet has no buffer to go to and
  // is refused.
  bool counted = false;
  std::vector<unsigned char> raw;
  const int failed = LX_BDF_Read_Block(f, path, block, [&](std::uint16_t op, std::int32_t length) {
    if (length == LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
    switch (op) {
      case 2357: return LX_FileRead_Short(f, 1, &s->thumb_width) ? 1 : 0;
      case 2358: return LX_FileRead_Short(f, 1, &s->thumb_height) ? 1 : 0;
      case 2365: return LX_FileRead_Short(f, 1, &s->source_width) ? 1 : 0;
      case 2366: return LX_FileRead_Short(f, 1, &s->source_height) ? 1 : 0;
      case 2359: return LX_FileRead_Short(f, 1, &s->bits_per_channel) ? 1 : 0;
      case 2364: return LX_FileRead_Short(f, 1, &s->extra) ? 1 : 0;
      case 2360: {
        std::int32_t sizes[3];
        if (LX_FileRead_Long(f, 3, sizes)) return 1;
        // The bytes of every channel follow in this file: a count that
        // cannot fit in what is left of it is damage, not an allocation.
        for (std::int32_t n : sizes) {
          if (n < 0 || static_cast<std::uint64_t>(n) > f->Remaining()) {
            Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_SNAPSHOT_SIZE", caller, static_cast<long>(n), path);
            return 1;
          }
        }
        // Freeing first lets a repeated counts packet replace the buffers without leaking them. A
        // count of 0 leaves the channel null, which also makes a later raw packet for it an error.
        for (int i = 0; i < 3; ++i) {
          std::free(s->block[i]);
          s->block[i] = nullptr;
          s->size[i] = sizes[i];
          if (sizes[i] == 0) continue;
          s->block[i] = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(sizes[i])));
          if (!s->block[i]) {
            Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_SNAPSHOT_MEM", caller, static_cast<long>(sizes[i]));
            return 1;
          }
        }
        counted = true;
        return 0;
      }
      case 2361:
      case 2362:
      case 2363: {
        const int i = op - 2361;
        if (!counted || !s->block[i]) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_SNAPSHOT_ORDER", caller, static_cast<int>(op), path);
          return 1;
        }
        if (LX_FileRead_Raw(f, &raw)) return 1;
        // The buffer was sized from the announced count, so the copy below must not run with any
        // other length.
        if (raw.size() != static_cast<std::size_t>(s->size[i])) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_SNAPSHOT_COUNT", caller, static_cast<int>(op),
                          static_cast<long>(raw.size()), static_cast<long>(s->size[i]), path);
          return 1;
        }
        std::memcpy(s->block[i], raw.data(), raw.size());
        return 0;
      }
      default: return LX_BDF_PACKET_UNKNOWN;
    }
  });
  if (failed) {
    Free_SnapShotImage_Info(link);
    return 1;
  }
  // Neither flag is in the file. Complete follows the index image's buffer, so a block that counts
  // 0 bytes for it loads with complete 0.
  s->complete = s->block[2] ? 1 : 0;
  s->valid = 1;
  return 0;
}
