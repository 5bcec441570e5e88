// Reading and writing ".mip" cache files.
#include "toolkit/images/mip_file.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/images/image_types.h"
#include "toolkit/images/targa_rle.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/remote_io.h"

namespace {

// Turns a MIP pyramid into a stream of bytes and back. Writing gathers the header in memory, sends
// it in one go and then sends the planes from the top level down; reading takes the same fields in
// the same order, so a change to one side needs the same change to the other. The level reader
// starts where the header reader stopped and works from the sizes it is given, which
// LX_Mip_Header_Is_Sane checks in a separate call that the caller makes first.
std::uint16_t swap16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }

// Header fields in the file's byte order.
class Field_Reader {
 public:
  explicit Field_Reader(LX_File_Reader& file) : file_(file) {}
  bool ok() const { return ok_; }
  void set_swap(bool swap) { swap_ = swap; }
  std::uint16_t raw16() {
    LX_Byte_Cursor c;
    // A failed read sticks: later calls return 0 without touching the file, so the header reader
    // can take a run of fields and test ok() once at the end.
    if (!ok_ || !file_.Read(2, &c)) {
      ok_ = false;
      return 0;
    }
    std::uint16_t v = 0;
    c.Copy(&v, 2);
    return v;
  }
  int short_value() {
    std::uint16_t v = raw16();
    // The swap comes before the cast to a signed short, so the sign is taken from the writer's
    // high byte.
    return static_cast<std::int16_t>(swap_ ? swap16(v) : v);
  }
  float float_value() {
    LX_Byte_Cursor c;
    if (!ok_ || !file_.Read(4, &c)) {
      ok_ = false;
      return 0;
    }
    std::uint32_t v = 0;
    c.Copy(&v, 4);
    if (swap_) v = __builtin_bswap32(v);
    return std::bit_cast<float>(v);
  }
  bool bytes(std::string* out, std::size_t n) {
    LX_Byte_Cursor c;
    if (!ok_ || !file_.Read(n, &c)) return ok_ = false;
    out->assign(reinterpret_cast<const char*>(c.Here()), n);
    return true;
  }

 private:
  LX_File_Reader& file_;
  bool swap_ = false;
  bool ok_ = true;
};

void put16(std::vector<unsigned char>& out, int v) {
  const auto s = static_cast<std::int16_t>(v);
  const auto* p = reinterpret_cast<const unsigned char*>(&s);
  out.insert(out.end(), p, p + 2);
}

void put_float(std::vector<unsigned char>& out, float v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  out.insert(out.end(), p, p + 4);
}

std::size_t plane_bytes(int level) { return std::size_t{1} << (2 * level); }

}  // namespace

std::int64_t LX_Pyramid_Total(int level) {
  std::int64_t total = 0;
  for (int k = 0; k <= level; ++k) total += std::int64_t{1} << (2 * k);
  return total;
}

LX_Mip_Status LX_Read_Mip_Header(LX_File_Reader& file, LX_Mip_Header* h) {
  Field_Reader r(file);
  // Read unswapped, as the byte order is not known yet: 30600 is 0x7788, and a file of the other
  // order gives 0x8877, which swap16 turns back into 0x7788.
  const std::uint16_t magic = r.raw16();
  if (!r.ok()) return LX_Mip_Status::Short;
  // The writer's byte order shows in the magic itself.
  if (magic == LX_MIP_MAGIC)
    r.set_swap(false);
  else if (swap16(magic) == LX_MIP_MAGIC)
    r.set_swap(true);
  else
    return LX_Mip_Status::Bad_Magic;
  for (int i = 0; i < 3; ++i) r.short_value();  // format words and byte order: the magic told
  r.short_value();                              // reserved
  h->image_type = Convert_ImageFileType_From_BDF_Token(static_cast<std::int16_t>(r.short_value()));
  // The length is stored as a signed short; the cast back makes 40000, stored as -25536, 40000
  // again.
  const auto name_length = static_cast<std::uint16_t>(r.short_value());
  r.bytes(&h->name, name_length);
  h->width = r.short_value();
  h->height = r.short_value();
  h->channels = r.short_value();
  h->u_scale = r.float_value();
  h->v_scale = r.float_value();
  h->side = r.short_value();
  h->top_level = r.short_value();
  h->compressed = r.short_value();
  // One test covers the fields since the magic. On Short the header is part filled, with 0 in the
  // sizes and scales that could not be read.
  return r.ok() ? LX_Mip_Status::Ok : LX_Mip_Status::Short;
}

bool LX_Mip_Header_Is_Sane(const LX_Mip_Header& h) {
  if (h.channels < 1 || h.channels > 4 || h.top_level < 1 || h.top_level > LX_MIP_MAX_LEVEL) return false;
  // top_level is known to be 1 to 12 here, so the shift is defined; 12 asks for a side of 4096.
  if (h.side != (1 << h.top_level)) return false;
  if (h.width < 1 || h.height < 1 || h.width > h.side || h.height > h.side) return false;
  auto scale_ok = [](float s) { return std::isfinite(s) && s > 0.0f && s <= 1.0f; };
  return scale_ok(h.u_scale) && scale_ok(h.v_scale);
}

LX_Mip_Status LX_Read_Mip_Levels(LX_File_Reader& file, const LX_Mip_Levels& lv, bool compressed, int* complete) {
  // With top level 10 the block level is 7: levels 10, 9 and 8 are read one by one, then 7 down to
  // 0 in a single read.
  const int block = LX_Block_Level(lv.top_level);
  *complete = lv.top_level + 1;
  LX_Targa_RLE_Decoder decoder;
  decoder.Start(1);
  for (int level = lv.top_level; level > block; --level) {
    unsigned char* plane = lv.level[level];
    const std::size_t side = std::size_t{1} << level;
    if (!compressed) {
      if (!decoder.Read_Bytes(file, plane, static_cast<std::size_t>(lv.channels) * plane_bytes(level)))
        return LX_Mip_Status::Short;
      *complete = level;
      continue;
    }
    for (int c = 0; c < lv.channels; ++c) {
      unsigned char* p = plane + static_cast<std::size_t>(c) * plane_bytes(level);
      for (std::size_t y = 0; y < side; ++y)
        if (!decoder.Read_Row(file, p + y * side, static_cast<int>(side))) return LX_Mip_Status::Bad_Rle;
      // Drops what is left of a packet, so that it does not run on into the next channel's plane.
      decoder.End_Plane();
    }
    *complete = level;
  }
  if (block >= 0) {
    // For block level 7 and 3 channels this is 3 * 21845 = 65535 bytes. When the read falls short,
    // *complete stays at block + 1, the last level the loop finished.
    const auto bytes = static_cast<std::size_t>(lv.channels) * static_cast<std::size_t>(LX_Pyramid_Total(block));
    if (!decoder.Read_Bytes(file, lv.level[block], bytes)) return LX_Mip_Status::Short;
  }
  *complete = 0;
  return LX_Mip_Status::Ok;
}

// The header fields come from h but the loops run on lv, so channels and top level must agree in
// both, or the file describes other planes than it holds.
bool LX_Write_Mip_File(FILE* f, const LX_Mip_Header& h, const LX_Mip_Levels& lv) {
  std::vector<unsigned char> head;
  put16(head, LX_MIP_MAGIC);
  put16(head, 1);
  put16(head, 1);
  put16(head, Lv_Machine_EndianMode);
  put16(head, 0);
  put16(head, Convert_ImageFileType_To_BDF_Token(h.image_type));
  put16(head, static_cast<int>(h.name.size()));
  head.insert(head.end(), h.name.begin(), h.name.end());
  put16(head, h.width);
  put16(head, h.height);
  put16(head, h.channels);
  put_float(head, h.u_scale);
  put_float(head, h.v_scale);
  put16(head, h.side);
  put16(head, h.top_level);
  put16(head, h.compressed);
  if (REMOTE_FWRITE(head.data(), 1, head.size(), f) != head.size()) return false;

  const int block = LX_Block_Level(lv.top_level);
  std::vector<unsigned char> coded;
  for (int level = lv.top_level; level > block; --level) {
    const std::size_t side = std::size_t{1} << level;
    const std::size_t bytes = static_cast<std::size_t>(lv.channels) * plane_bytes(level);
    if (!h.compressed) {
      if (REMOTE_FWRITE(lv.level[level], 1, bytes, f) != bytes) return false;
      continue;
    }
    // Room for a whole plane with each row at its worst coded size, so the rows can be coded one
    // behind the other.
    coded.resize(LX_RLE_Max_Coded(static_cast<int>(side), 1) * side);
    for (int c = 0; c < lv.channels; ++c) {
      // One plane's rows coded together, written in one go.
      const unsigned char* p = lv.level[level] + static_cast<std::size_t>(c) * plane_bytes(level);
      std::size_t length = 0;
      for (std::size_t y = 0; y < side; ++y)
        length += RLE_Encode_Scanline(p + y * side, coded.data() + length, static_cast<int>(side), 1);
      if (REMOTE_FWRITE(coded.data(), 1, length, f) != length) return false;
    }
  }
  if (block >= 0) {
    const auto bytes = static_cast<std::size_t>(lv.channels) * static_cast<std::size_t>(LX_Pyramid_Total(block));
    if (REMOTE_FWRITE(lv.level[block], 1, bytes, f) != bytes) return false;
  }
  return true;
}
