// Amiga IFF ILBM pictures: bitplanes with a colour map (also extra
// half-brite and hold-and-modify), and 24- or 32-plane "deep" pictures of
// direct colour; BODY rows plain or ByteRun1 coded, a mask plane skipped.
// Rows are decoded one at a time from the BODY chunk, top row first, and
// delivered as RGB.
#include <array>
#include <cstring>
#include <vector>

#include "toolkit/images/readers.h"
#include "toolkit/runtime/byte_reader.h"

namespace {

// Reads planar pictures, in which each row is stored as one run of bits per plane, and rebuilds
// the pixels a row at a time. IFFDecodeHeader walks the chunks up to BODY and keeps the size,
// colour map, mode and a cursor on the BODY data in an Iff_State. Read_IFF_Scanline then unpacks
// the planes of the next row and turns their bits into RGB. That cursor is the only record of the
// position, so rows can only be read in sequence.
constexpr std::uint32_t kHam = 0x800;
constexpr std::uint32_t kHalfBrite = 0x80;

// Packs four characters with the first one highest, to compare equal with a big-endian read of the
// file. The array size of 5 takes in the closing zero, so a literal of another length does not
// compile.
std::uint32_t id(const char (&s)[5]) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

class Iff_State : public LX_Image_Reader_State {
 public:
  int width = 0, height = 0, planes = 0;
  bool mask = false;
  bool compressed = false;
  std::uint32_t mode = 0;
  std::vector<std::array<unsigned char, 3>> colours;
  LX_Byte_Cursor body;
  std::size_t row_bytes = 0;
  std::vector<unsigned char> plane_rows;  // the planes of one row, one after another
};

// The next `n` bytes of the BODY, ByteRun1-decoded when compressed.
bool read_plane_row(Iff_State& s, unsigned char* out, std::size_t n) {
  if (!s.compressed) return s.body.Copy(out, n);
  std::size_t at = 0;
  while (at < n) {
    const auto head = static_cast<std::int8_t>(s.body.U8());
    if (s.body.Failed()) return false;
    // Heads of 0 to 127 copy one byte more than their value; -1 to -127 repeat the next byte 2 to
    // 128 times; -128 does nothing. A run that would pass the end of this plane's row is refused.
    if (head >= 0) {
      const std::size_t count = static_cast<std::size_t>(head) + 1;
      if (count > n - at || !s.body.Copy(out + at, count)) return false;
      at += count;
    } else if (head != -128) {
      const std::size_t count = static_cast<std::size_t>(-head) + 1;
      const unsigned char v = s.body.U8();
      if (s.body.Failed() || count > n - at) return false;
      std::memset(out + at, v, count);
      at += count;
    }
  }
  return true;
}

}  // namespace

bool IFFDecodeHeader(LX_Image_Input& in, LX_Image_Header* h) {
  LX_Byte_Cursor c(in.bytes);
  if (c.U32_BE() != id("FORM")) return false;
  const std::uint32_t form_size = c.U32_BE();
  if (c.U32_BE() != id("ILBM") || c.Failed()) return false;
  // A FORM longer than the file is cut short.
  if (form_size < 4 || form_size > in.bytes.size() - 8) return false;
  // The FORM size includes the four bytes of the ILBM type already read, hence the 4 taken off.
  LX_Byte_Cursor form(in.bytes.subspan(12, form_size - 4));
  auto state = std::make_unique<Iff_State>();
  Iff_State& s = *state;
  bool have_header = false, have_body = false;
  // The walk stops at BODY, so a colour map or mode chunk has an effect only when it comes before
  // it.
  while (!have_body && form.Has(8)) {
    const std::uint32_t chunk = form.U32_BE();
    const std::uint32_t size = form.U32_BE();
    std::span<const unsigned char> data = form.Take(size);
    if (form.Failed()) return false;
    // Chunks of odd length are followed by a filler byte that their size does not count.
    if (size & 1) form.Skip(1);
    LX_Byte_Cursor d(data);
    if (chunk == id("BMHD")) {
      s.width = d.U16_BE();
      s.height = d.U16_BE();
      d.Skip(4);
      s.planes = d.U8();
      s.mask = d.U8() == 1;
      const unsigned compression = d.U8();
      if (d.Failed() || compression > 1) return false;
      s.compressed = compression == 1;
      have_header = true;
    } else if (chunk == id("CMAP")) {
      s.colours.resize(size / 3);
      for (auto& col : s.colours) d.Copy(col.data(), 3);
    } else if (chunk == id("CAMG")) {
      s.mode = d.U32_BE();
    } else if (chunk == id("BODY")) {
      s.body = LX_Byte_Cursor(data);
      have_body = true;
    }
  }
  if (!have_header || !have_body || !LX_Image_Size_Ok(s.width, s.height)) return false;
  const bool deep = s.planes == 24 || s.planes == 32;
  if (!deep && (s.planes < 1 || s.planes > 8)) return false;
  if (!deep && (s.mode & kHam) && s.planes != 6 && s.planes != 8) return false;
  // Plane rows are padded to whole 16-bit words: a width of 17 takes 4 bytes and a width of 320
  // takes 40.
  s.row_bytes = static_cast<std::size_t>((s.width + 15) / 16) * 2;
  const std::size_t stored_planes = static_cast<std::size_t>(s.planes) + (s.mask ? 1 : 0);
  // Plain rows must all be there; coded ones are checked as they come.
  if (!s.compressed &&
      !LX_Count_Fits(static_cast<std::uint64_t>(s.height) * stored_planes, s.row_bytes, s.body.Remaining()))
    return false;
  s.plane_rows.resize(stored_planes * s.row_bytes);
  h->width = s.width;
  h->height = s.height;
  h->channels = 3;
  h->flip = 0;
  in.state = std::move(state);
  return true;
}

bool Read_IFF_Scanline(LX_Image_Input& in, const LX_Image_Rows& rows) {
  auto* sp = dynamic_cast<Iff_State*>(in.state.get());
  if (!sp) return false;
  Iff_State& s = *sp;
  const std::size_t stored_planes = static_cast<std::size_t>(s.planes) + (s.mask ? 1 : 0);
  // The mask plane is unpacked as well, although its bits are not used, because the cursor has to
  // pass it to reach the next row.
  for (std::size_t p = 0; p < stored_planes; ++p)
    if (!read_plane_row(s, s.plane_rows.data() + p * s.row_bytes, s.row_bytes)) return false;
  // The leftmost pixel is in the highest bit of a byte: x = 10 is found in byte 1, shifted down by
  // 5.
  auto bit = [&](int plane, int x) -> unsigned {
    return (s.plane_rows[static_cast<std::size_t>(plane) * s.row_bytes + static_cast<std::size_t>(x >> 3)] >>
            (7 - (x & 7))) & 1u;
  };
  // The first plane supplies the lowest bit, so a pixel set in planes 0 and 2 only has the value
  // 5.
  auto bits = [&](int first, int count, int x) {
    unsigned v = 0;
    for (int p = 0; p < count; ++p) v |= bit(first + p, x) << p;
    return v;
  };
  // Direct colour has eight planes each for red, green and blue. With 32 planes the last eight are
  // unpacked but not delivered.
  if (s.planes >= 24) {
    for (int x = 0; x < s.width; ++x) {
      rows.r[x] = static_cast<unsigned char>(bits(0, 8, x));
      rows.g[x] = static_cast<unsigned char>(bits(8, 8, x));
      rows.b[x] = static_cast<unsigned char>(bits(16, 8, x));
    }
    return true;
  }
  // Has to stay below the return for deep pictures, since shifting a 32-bit value by 32 is
  // undefined.
  const unsigned levels = (1u << s.planes) - 1;
  // An index within the map is taken from it. In half-brite mode one beyond it is the colour 32
  // places lower at half strength: 40 gives colour 8, with 200 becoming 100. Without a map the
  // index becomes a grey, so that 5 of 15 gives 85; whatever is left is black.
  auto colour = [&](unsigned index, unsigned char out[3]) {
    if (index < s.colours.size()) {
      std::memcpy(out, s.colours[index].data(), 3);
    } else if ((s.mode & kHalfBrite) && index >= 32 && index - 32 < s.colours.size()) {
      for (int k = 0; k < 3; ++k) out[k] = static_cast<unsigned char>(s.colours[index - 32][k] >> 1);
    } else if (s.colours.empty()) {
      out[0] = out[1] = out[2] = static_cast<unsigned char>(index * 255 / levels);
    } else {
      out[0] = out[1] = out[2] = 0;
    }
  };
  if (s.mode & kHam) {
    // Hold and modify: the two top bits say whether the other bits index
    // the colour map or replace the blue, red or green of the pixel before.
    const int payload = s.planes - 2;
    // Each row starts again from colour 0, so nothing is held over from the row above.
    unsigned char held[3] = {0, 0, 0};
    colour(0, held);
    for (int x = 0; x < s.width; ++x) {
      const unsigned v = bits(0, s.planes, x);
      const unsigned value = v & ((1u << payload) - 1);
      const unsigned control = v >> payload;
      // Stretches the value to the full byte range: 15 * 17 = 255 for four bits, 252 + 3 = 255 for
      // six. With six planes, a pixel of binary 101010 has control 2 and value 10, which sets red
      // to 170 and keeps green and blue.
      const auto scaled = static_cast<unsigned char>(payload == 4 ? value * 17 : (value << 2) | (value >> 4));
      if (control == 0) colour(value, held);
      else if (control == 1) held[2] = scaled;
      else if (control == 2) held[0] = scaled;
      else held[1] = scaled;
      rows.r[x] = held[0];
      rows.g[x] = held[1];
      rows.b[x] = held[2];
    }
    return true;
  }
  for (int x = 0; x < s.width; ++x) {
    unsigned char c[3];
    colour(bits(0, s.planes, x), c);
    rows.r[x] = c[0];
    rows.g[x] = c[1];
    rows.b[x] = c[2];
  }
  return true;
}

void Close_IFF_Read_File(LX_Image_Input& in) { in.state.reset(); }
