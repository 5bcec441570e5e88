// Silicon Graphics image files (".rgb", ".int"): a 512-byte big-endian
// header, then either every channel's rows stored plainly or, run-length
// coded, a table of row offsets and lengths followed by the coded rows.
// Rows are stored bottom row first; 16-bit samples keep their high byte.
#include <algorithm>
#include <vector>

#include "toolkit/images/readers.h"
#include "toolkit/runtime/byte_reader.h"

namespace {

// Checks an SGI header, keeps what the rows need in a state object on the input, and then builds
// each requested row from one stored row per plane. Coded rows are found through the offset table
// and expanded, while plain rows are found by arithmetic. The size of the plain data is checked
// once with the header, but each coded row's range is checked when it is read.
constexpr unsigned kMagic = 474;
constexpr std::size_t kHeaderSize = 512;

class Sgi_State : public LX_Image_Reader_State {
 public:
  bool rle = false;
  int bytes_per_sample = 1;
  int width = 0, height = 0, planes = 0;
  // Both stay empty for plain storage, so they may be indexed only when rle is set.
  std::vector<std::uint32_t> starts, lengths;  // per (plane, row) when rle
};

// Decodes one coded row of samples into out (width samples).
bool decode_rle_row(std::span<const unsigned char> coded, int bytes_per_sample, unsigned char* out, int width) {
  LX_Byte_Cursor c(coded);
  int x = 0;
  auto sample = [&]() -> unsigned { return bytes_per_sample == 2 ? c.U16_BE() >> 8 : c.U8(); };
  while (x < width) {
    const unsigned head = sample();
    if (c.Failed()) return false;
    // The low seven bits count samples and the top bit picks the kind: with one-byte samples, 0x83
    // copies the next 3 and 0x05 repeats the next one 5 times.
    const int count = static_cast<int>(head & 0x7f);
    if (count == 0) break;
    // This must precede the writes, as it is what keeps them inside out.
    if (count > width - x) return false;
    if (head & 0x80) {
      for (int i = 0; i < count; ++i) out[x++] = static_cast<unsigned char>(sample());
    } else {
      const auto v = static_cast<unsigned char>(sample());
      for (int i = 0; i < count; ++i) out[x++] = v;
    }
    if (c.Failed()) return false;
  }
  // A zero count may end the row early, and such a short row is refused. A full row needs no zero
  // count after it.
  return x == width;
}

}  // namespace

bool SGIDecodeHeader(LX_Image_Input& in, LX_Image_Header* h) {
  LX_Byte_Cursor c(in.bytes);
  if (c.U16_BE() != kMagic) return false;
  const unsigned storage = c.U8();
  const unsigned bpc = c.U8();
  const unsigned dimension = c.U16_BE();
  const unsigned xsize = c.U16_BE();
  const unsigned ysize = c.U16_BE();
  const unsigned zsize = c.U16_BE();
  if (c.Failed() || in.bytes.size() < kHeaderSize || storage > 1 || (bpc != 1 && bpc != 2) || dimension < 1 ||
      dimension > 3)
    return false;
  auto state = std::make_unique<Sgi_State>();
  state->rle = storage == 1;
  state->bytes_per_sample = static_cast<int>(bpc);
  state->width = static_cast<int>(xsize);
  // Unused dimensions are ignored: with dimension 1 the height is 1 whatever ysize holds, and
  // below 3 there is a single plane.
  state->height = dimension == 1 ? 1 : static_cast<int>(ysize);
  state->planes = dimension == 3 ? static_cast<int>(zsize) : 1;
  if (!LX_Image_Size_Ok(state->width, state->height) || state->planes < 1 || state->planes > 4) return false;
  const std::uint64_t plane_rows = static_cast<std::uint64_t>(state->height) * static_cast<std::uint64_t>(state->planes);
  const std::size_t data = in.bytes.size() - kHeaderSize;
  if (state->rle) {
    // Two tables of 32-bit entries, one per row of every plane.
    if (!LX_Count_Fits(plane_rows, 8, data)) return false;
    // The check above asks for 8 bytes per row, 4 of offset and 4 of length, before the tables are
    // allocated. 100 rows in 3 planes need 2400 bytes.
    LX_Byte_Cursor t(in.bytes.subspan(kHeaderSize));
    state->starts.resize(plane_rows);
    state->lengths.resize(plane_rows);
    for (auto& v : state->starts) v = t.U32_BE();
    for (auto& v : state->lengths) v = t.U32_BE();
  } else if (!LX_Count_Fits(plane_rows * static_cast<std::uint64_t>(state->width), bpc, data)) {
    return false;
  }
  h->width = state->width;
  h->height = state->height;
  h->channels = state->planes;  // more than 4 is refused by the dispatch
  h->flip = 1;
  in.state = std::move(state);
  return true;
}

bool Read_SGI_Scanline(LX_Image_Input& in, const LX_Image_Rows& rows) {
  auto* s = dynamic_cast<Sgi_State*>(in.state.get());
  if (!s) return false;
  const int y = in.rows_delivered;
  const int channels = in.header.channels;
  unsigned char* targets[4] = {rows.r, nullptr, nullptr, nullptr};
  // A second plane is alpha when there are two channels, but green when there are three or four.
  if (channels == 2) targets[1] = rows.a;
  if (channels >= 3) {
    targets[1] = rows.g;
    targets[2] = rows.b;
  }
  if (channels == 4) targets[3] = rows.a;
  for (int z = 0; z < channels; ++z) {
    // Planes follow one another whole: with 100 rows, row 5 of plane 2 has index 205.
    const std::size_t index = static_cast<std::size_t>(z) * static_cast<std::size_t>(s->height) + static_cast<std::size_t>(y);
    unsigned char* out = targets[z];
    if (s->rle) {
      const std::uint64_t start = s->starts[index], length = s->lengths[index];
      // Offsets count from the start of the file. Testing start first keeps the subtraction from
      // wrapping.
      if (start > in.bytes.size() || length > in.bytes.size() - start) return false;
      if (!decode_rle_row(in.bytes.subspan(start, length), s->bytes_per_sample, out, s->width)) return false;
    } else {
      const std::size_t row_bytes = static_cast<std::size_t>(s->width) * static_cast<std::size_t>(s->bytes_per_sample);
      // No range check is needed here, because SGIDecodeHeader made sure that all plain rows fit.
      const unsigned char* p = in.bytes.data() + kHeaderSize + index * row_bytes;
      if (s->bytes_per_sample == 1)
        std::copy(p, p + s->width, out);
      else
        for (int x = 0; x < s->width; ++x) out[x] = p[2 * x];
    }
  }
  return true;
}

void Close_SGI_Read_File(LX_Image_Input& in) { in.state.reset(); }
