// Autodesk Animator FLI and FLC animations: the first frame only, as RGB.
// The frame's chunks (colour maps of 64 or 256 levels, byte runs, plain
// copies, black, and the two delta codings) are applied to an 8-bit frame
// that starts black, then rows are looked up in the colour map, top row
// first.
#include <array>
#include <cstring>
#include <vector>

#include "toolkit/images/readers.h"
#include "toolkit/runtime/byte_reader.h"

namespace {

// Decodes the first frame of an animation into palette indices and hands it out as RGB rows.
// FLCDecodeHeader checks the header and stores the size and the frame's offset in a Flic_State; no
// pixel is touched until the first Read_FLC_Scanline call, which runs decode_frame over the input
// bytes, so those must still be there. Each chunk decoder changes the state's pixels or palette
// and returns false on data that is short or runs outside the picture, which fails the whole
// frame.
constexpr unsigned kFli = 0xAF11, kFlc = 0xAF12, kFrame = 0xF1FA;
constexpr unsigned kColour256 = 4, kDeltaFlc = 7, kColour64 = 11, kDeltaFli = 12, kBlack = 13, kByteRun = 15,
                   kCopy = 16;
constexpr std::size_t kHeaderSize = 128;

class Flic_State : public LX_Image_Reader_State {
 public:
  int width = 0, height = 0;
  std::size_t frame_offset = 0;
  // Set only after decode_frame succeeds, so later rows reuse the finished frame.
  bool decoded = false;
  std::vector<unsigned char> pixels;
  std::array<std::array<unsigned char, 3>, 256> palette{};
};

// Each packet gives a number of entries to skip and a number to set, and the index carries on from
// packet to packet: skip 2, set 3 fills entries 2 to 4, and a following skip of 1 starts at 6.
// Entries that are passed over keep their earlier colour.
bool colours(LX_Byte_Cursor& c, Flic_State& s, bool six_bit) {
  const unsigned packets = c.U16_LE();
  unsigned index = 0;
  for (unsigned p = 0; p < packets && !c.Failed(); ++p) {
    index += c.U8();
    unsigned count = c.U8();
    // A count byte cannot hold 256, so zero stands for a full map.
    if (count == 0) count = 256;
    for (unsigned i = 0; i < count; ++i, ++index) {
      unsigned char rgb[3];
      if (!c.Copy(rgb, 3)) return false;
      if (index > 255) return false;
      // Six-bit levels are widened by repeating their top bits below, so that 63 becomes 252 + 3 =
      // 255 and 0 stays 0; a plain shift would stop at 252.
      for (int k = 0; k < 3; ++k)
        s.palette[index][k] = six_bit ? static_cast<unsigned char>(((rgb[k] & 63) << 2) | ((rgb[k] & 63) >> 4)) : rgb[k];
    }
  }
  return !c.Failed();
}

// Every line is coded to its full width. A positive count repeats the next byte and a negative one
// copies that many bytes as they are: 5 then 9 writes five nines, -3 takes three bytes. A zero
// count writes nothing, but uses up a byte, so the loop still ends when the data does.
bool byte_run(LX_Byte_Cursor& c, Flic_State& s) {
  for (int y = 0; y < s.height; ++y) {
    unsigned char* line = s.pixels.data() + static_cast<std::size_t>(y) * s.width;
    c.U8();  // the packet count: not reliable for wide frames, the width decides
    int x = 0;
    while (x < s.width) {
      const auto count = static_cast<std::int8_t>(c.U8());
      if (c.Failed()) return false;
      if (count > 0) {
        const unsigned char v = c.U8();
        if (count > s.width - x) return false;
        std::memset(line + x, v, static_cast<std::size_t>(count));
        x += count;
      } else if (count < 0) {
        const int n = -count;
        if (n > s.width - x || !c.Copy(line + x, static_cast<std::size_t>(n))) return false;
        x += n;
      }
    }
  }
  return !c.Failed();
}

// Changes a band of lines and leaves the other pixels alone. The signs mean the reverse of
// byte_run: here a positive count copies bytes and a negative one repeats a single byte. Each
// packet first moves x to the right, and the width check after it covers both the move and the
// run.
bool delta_fli(LX_Byte_Cursor& c, Flic_State& s) {
  const int first = c.U16_LE();
  const int lines = c.U16_LE();
  if (c.Failed() || first + lines > s.height) return false;
  for (int y = first; y < first + lines; ++y) {
    unsigned char* line = s.pixels.data() + static_cast<std::size_t>(y) * s.width;
    const unsigned packets = c.U8();
    int x = 0;
    for (unsigned p = 0; p < packets; ++p) {
      x += c.U8();
      const auto count = static_cast<std::int8_t>(c.U8());
      if (c.Failed()) return false;
      const int n = count >= 0 ? count : -count;
      if (n > s.width - x) return false;
      if (count >= 0) {
        if (!c.Copy(line + x, static_cast<std::size_t>(n))) return false;
      } else {
        std::memset(line + x, c.U8(), static_cast<std::size_t>(n));
      }
      x += n;
    }
  }
  return !c.Failed();
}

bool delta_flc(LX_Byte_Cursor& c, Flic_State& s) {
  int lines = c.U16_LE();
  int y = 0;
  while (lines > 0 && !c.Failed()) {
    const unsigned word = c.U16_LE();
    if (c.Failed()) return false;
    if ((word & 0xC000) == 0xC000) {
      y += 0x10000 - static_cast<int>(word);  // lines skipped
      continue;
    }
    if (y >= s.height) return false;
    unsigned char* line = s.pixels.data() + static_cast<std::size_t>(y) * s.width;
    if ((word & 0xC000) == 0x8000) {
      // Sets the last pixel of the line, which packets writing two pixels at a time may not reach
      // when the width is odd. The line is not finished by this word, so neither y nor the line
      // count moves.
      line[s.width - 1] = static_cast<unsigned char>(word & 0xff);
      continue;
    }
    int x = 0;
    for (unsigned p = 0; p < word; ++p) {
      x += c.U8();
      const auto count = static_cast<std::int8_t>(c.U8());
      if (c.Failed()) return false;
      // Counts are in pairs of pixels: 3 copies six bytes, and -2 writes the next two bytes twice,
      // as a b a b.
      const int n = 2 * (count >= 0 ? count : -count);
      if (n > s.width - x) return false;
      if (count >= 0) {
        if (!c.Copy(line + x, static_cast<std::size_t>(n))) return false;
      } else {
        const unsigned char a = c.U8(), b = c.U8();
        for (int i = 0; i < n; i += 2) {
          line[x + i] = a;
          line[x + i + 1] = b;
        }
      }
      x += n;
    }
    ++y;
    --lines;
  }
  return !c.Failed();
}

bool decode_frame(std::span<const unsigned char> bytes, Flic_State& s) {
  s.pixels.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height), 0);
  LX_Byte_Cursor file(bytes);
  if (!file.Skip(s.frame_offset)) return false;
  // Chunks other than frames (an FLC prefix chunk) are passed over.
  for (;;) {
    const std::size_t start = file.Position();
    const std::uint32_t size = file.U32_LE();
    const unsigned type = file.U16_LE();
    if (file.Failed() || size < 6 || size - 6 > file.Remaining()) return false;
    if (type != kFrame) {
      // The cursor has already read the size and type, so it is set up afresh and moved to the
      // chunk's end from the start of the file. A size of at least 6 was required above, which
      // makes every pass go forward.
      file = LX_Byte_Cursor(bytes);
      file.Skip(start + size);
      continue;
    }
    LX_Byte_Cursor frame(bytes.subspan(start + 6, size - 6));
    const unsigned chunks = frame.U16_LE();
    if (!frame.Skip(8)) return false;
    for (unsigned i = 0; i < chunks; ++i) {
      const std::uint32_t chunk_size = frame.U32_LE();
      const unsigned chunk_type = frame.U16_LE();
      if (frame.Failed() || chunk_size < 6) return false;
      // Each chunk gets a cursor over its own data, so a decoder cannot read into the next chunk,
      // and bytes it leaves unread do not shift the chunks that follow.
      std::span<const unsigned char> data = frame.Take(chunk_size - 6);
      if (frame.Failed()) return false;
      LX_Byte_Cursor c(data);
      bool ok = true;
      switch (chunk_type) {
        case kColour256: ok = colours(c, s, false); break;
        case kColour64: ok = colours(c, s, true); break;
        case kByteRun: ok = byte_run(c, s); break;
        case kCopy: ok = c.Copy(s.pixels.data(), s.pixels.size()); break;
        case kBlack: std::fill(s.pixels.begin(), s.pixels.end(), 0); break;
        case kDeltaFli: ok = delta_fli(c, s); break;
        case kDeltaFlc: ok = delta_flc(c, s); break;
        default: break;  // postage stamps and chunks of no concern to the picture
      }
      if (!ok) return false;
    }
    return true;
  }
}

}  // namespace

bool FLCDecodeHeader(LX_Image_Input& in, LX_Image_Header* h) {
  LX_Byte_Cursor c(in.bytes);
  c.Skip(4);
  const unsigned type = c.U16_LE();
  c.Skip(2);
  const int width = c.U16_LE();
  const int height = c.U16_LE();
  const unsigned depth = c.U16_LE();
  if (c.Failed() || in.bytes.size() < kHeaderSize || (type != kFli && type != kFlc) || (depth != 8 && depth != 0) ||
      !LX_Image_Size_Ok(width, height))
    return false;
  auto state = std::make_unique<Flic_State>();
  state->width = width;
  state->height = height;
  state->frame_offset = kHeaderSize;
  // An FLC header can name where its first frame starts; zero leaves the place right after the
  // header.
  if (type == kFlc) {
    LX_Byte_Cursor at(in.bytes);
    at.Skip(80);
    const std::uint32_t first = at.U32_LE();
    if (first != 0) state->frame_offset = first;
  }
  if (state->frame_offset >= in.bytes.size()) return false;
  h->width = width;
  h->height = height;
  h->channels = 3;
  h->flip = 0;
  in.state = std::move(state);
  return true;
}

bool Read_FLC_Scanline(LX_Image_Input& in, const LX_Image_Rows& rows) {
  auto* s = dynamic_cast<Flic_State*>(in.state.get());
  if (!s) return false;
  if (!s->decoded) {
    if (!decode_frame(in.bytes, *s)) return false;
    s->decoded = true;
  }
  // The row is chosen by the input's count of delivered rows, which is not advanced here. Colours
  // are looked up only now, so a colour map counts even if it came after the pixels in the frame.
  const unsigned char* line = s->pixels.data() + static_cast<std::size_t>(in.rows_delivered) * s->width;
  for (int x = 0; x < s->width; ++x) {
    const auto& rgb = s->palette[line[x]];
    rows.r[x] = rgb[0];
    rows.g[x] = rgb[1];
    rows.b[x] = rgb[2];
  }
  return true;
}

void Close_FLC_Read_File(LX_Image_Input& in) { in.state.reset(); }
