// Targa, BMP, GIF, PSD and Softimage PIC images through stb_image. The
// header reader only looks at the header; the image is decoded whole when
// its first row is asked for, and rows are handed out from that.
#include <cstring>
#include <new>
#include <vector>

#include "toolkit/images/readers.h"
#include "toolkit/images/stb_decode.h"
#include "toolkit/runtime/byte_reader.h"

namespace {

enum class Kind { Targa, Bmp, Gif, Psd, Pic };

class Stb_State : public LX_Image_Reader_State {
 public:
  ~Stb_State() override {
    if (pixels) lx_stb_free(pixels);
  }
  Kind kind = Kind::Targa;
  std::vector<unsigned char> patched;  // a grey PSD with its colour mode set to RGB
  lx_stb_source source{};
  int decode_channels = 0;  // components per decoded pixel
  unsigned char* pixels = nullptr;
  bool failed = false;
};

// The blocks of a GIF up to its trailer: a file whose blocks run past its
// end, or that ends without the trailer, is cut short.
bool gif_blocks_complete(std::span<const unsigned char> bytes) {
  LX_Byte_Cursor c(bytes);
  auto colour_table = [&](unsigned flags) { return (flags & 0x80) ? c.Skip(3u * (2u << (flags & 7))) : true; };
  auto sub_blocks = [&] {
    for (;;) {
      const unsigned n = c.U8();
      if (c.Failed()) return false;
      if (n == 0) return true;
      if (!c.Skip(n)) return false;
    }
  };
  if (!c.Skip(10)) return false;
  const unsigned flags = c.U8();
  if (!c.Skip(2) || !colour_table(flags)) return false;
  for (;;) {
    const unsigned block = c.U8();
    if (c.Failed()) return false;
    if (block == 0x3B) return true;
    if (block == 0x21) {
      if (!c.Skip(1) || !sub_blocks()) return false;
    } else if (block == 0x2C) {
      if (!c.Skip(8)) return false;
      const unsigned local = c.U8();
      if (c.Failed() || !colour_table(local) || !c.Skip(1) || !sub_blocks()) return false;
    } else {
      return false;
    }
  }
}

// An uncompressed Targa holds all its pixels (stb_image would pad a short
// one silently); coded ones are checked as they are decoded.
bool targa_pixels_complete(std::span<const unsigned char> bytes) {
  LX_Byte_Cursor c(bytes);
  const unsigned id_length = c.U8();
  c.U8();
  const unsigned type = c.U8();
  c.Skip(2);
  const unsigned map_length = c.U16_LE();
  const unsigned map_bits = c.U8();
  c.Skip(4);
  const std::uint64_t w = c.U16_LE(), h = c.U16_LE();
  const unsigned bits = c.U8();
  if (c.Failed()) return false;
  if (type != 1 && type != 2 && type != 3) return true;
  const std::uint64_t need = 18 + id_length + static_cast<std::uint64_t>(map_length) * ((map_bits + 7) / 8) +
                             w * h * ((bits + 7) / 8);
  return need <= bytes.size();
}

bool stb_header(LX_Image_Input& in, Kind kind, LX_Image_Header* h) {
  auto state = std::make_unique<Stb_State>();
  state->kind = kind;
  std::span<const unsigned char> bytes = in.bytes;
  int psd_channels = 0;
  if (kind == Kind::Psd) {
    // stb_image reads RGB documents only; a grey one has the same layout
    // with fewer channels, so it is read as RGB with its colour mode changed.
    LX_Byte_Cursor c(bytes);
    if (c.U32_BE() != 0x38425053u || c.U16_BE() != 1 || !c.Skip(6)) return false;
    const unsigned count = c.U16_BE();
    c.Skip(10);
    const unsigned mode = c.U16_BE();
    if (c.Failed() || count == 0) return false;
    if (mode == 1) {
      psd_channels = count >= 2 ? 2 : 1;
      state->patched.assign(bytes.begin(), bytes.end());
      state->patched[24] = 0;
      state->patched[25] = 3;
      bytes = state->patched;
    } else if (mode == 3) {
      psd_channels = count >= 4 ? 4 : 3;
    } else {
      return false;
    }
  }
  if (kind == Kind::Gif && !gif_blocks_complete(bytes)) return false;
  if (kind == Kind::Targa && !targa_pixels_complete(bytes)) return false;
  state->source = {bytes.data(), bytes.size(), 0, 0};
  int w = 0, hgt = 0, comp = 0;
  if (!lx_stb_info(&state->source, &w, &hgt, &comp) || !LX_Image_Size_Ok(w, hgt)) return false;
  h->width = w;
  h->height = hgt;
  h->flip = 0;
  switch (kind) {
    case Kind::Targa:
      h->channels = comp;
      state->decode_channels = comp;
      break;
    case Kind::Pic:
      // Always RGBA: stb_image converts a PIC it failed to decode from a
      // null buffer when asked for fewer components.
      h->channels = comp;
      state->decode_channels = 4;
      break;
    case Kind::Bmp:
    case Kind::Gif:
      h->channels = 3;
      state->decode_channels = 3;
      break;
    case Kind::Psd:
      h->channels = psd_channels;
      state->decode_channels = 4;
      break;
  }
  in.state = std::move(state);
  return true;
}

bool stb_scanline(LX_Image_Input& in, const LX_Image_Rows& rows) {
  auto* s = dynamic_cast<Stb_State*>(in.state.get());
  if (!s || s->failed) return false;
  const int w = in.header.width;
  if (!s->pixels) {
    int dw = 0, dh = 0;
    s->pixels = lx_stb_load(&s->source, s->decode_channels, &dw, &dh);
    // Out of memory is no fault of the file.
    if (!s->pixels && lx_stb_out_of_memory()) throw std::bad_alloc();
    if (!s->pixels || dw != w || dh != in.header.height) {
      s->failed = true;
      return false;
    }
  }
  const std::size_t stride = static_cast<std::size_t>(w) * static_cast<std::size_t>(s->decode_channels);
  const unsigned char* p = s->pixels + stride * static_cast<std::size_t>(in.rows_delivered);
  if (s->kind == Kind::Psd && in.header.channels <= 2) {
    // Grey read as RGB: grey in the red position, alpha in the green one.
    for (int x = 0; x < w; ++x, p += 4) {
      rows.r[x] = p[0];
      if (in.header.channels == 2) rows.a[x] = p[1];
    }
    return true;
  }
  LX_Split_Pixels(p, w, in.header.channels, s->decode_channels, rows);
  return true;
}

void stb_close(LX_Image_Input& in) { in.state.reset(); }

}  // namespace

bool TargaDecodeHeader(LX_Image_Input& in, LX_Image_Header* h) { return stb_header(in, Kind::Targa, h); }
bool Read_Targa_Scanline(LX_Image_Input& in, const LX_Image_Rows& rows) { return stb_scanline(in, rows); }
void Close_Targa_Read_File(LX_Image_Input& in) { stb_close(in); }
bool BMPDecodeHeader(LX_Image_Input& in, LX_Image_Header* h) { return stb_header(in, Kind::Bmp, h); }
bool Read_BMP_Scanline(LX_Image_Input& in, const LX_Image_Rows& rows) { return stb_scanline(in, rows); }
void Close_BMP_Read_File(LX_Image_Input& in) { stb_close(in); }
bool GIFDecodeHeader(LX_Image_Input& in, LX_Image_Header* h) { return stb_header(in, Kind::Gif, h); }
bool Read_GIF_Scanline(LX_Image_Input& in, const LX_Image_Rows& rows) { return stb_scanline(in, rows); }
void Close_GIF_Read_File(LX_Image_Input& in) { stb_close(in); }
bool PSDDecodeHeader(LX_Image_Input& in, LX_Image_Header* h) { return stb_header(in, Kind::Psd, h); }
bool Read_PSD_Scanline(LX_Image_Input& in, const LX_Image_Rows& rows) { return stb_scanline(in, rows); }
void Close_PSD_Read_File(LX_Image_Input& in) { stb_close(in); }
bool SoftImageDecodeHeader(LX_Image_Input& in, LX_Image_Header* h) { return stb_header(in, Kind::Pic, h); }
bool Read_SoftImage_Scanline(LX_Image_Input& in, const LX_Image_Rows& rows) { return stb_scanline(in, rows); }
void Close_SoftImage_Read_File(LX_Image_Input& in) { stb_close(in); }
