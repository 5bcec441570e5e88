// JPEG images through libjpeg-turbo (jpeg_decode.c): grey files give one
// channel, everything else RGB; CMYK files are turned into RGB.
#include <vector>

#include "toolkit/images/jpeg_decode.h"
#include "toolkit/images/readers.h"

namespace {

class Jpeg_State : public LX_Image_Reader_State {
 public:
  ~Jpeg_State() override { lx_jpeg_destroy(decoder); }
  lx_jpeg* decoder = nullptr;
  int components = 0;
  bool started = false;
  bool failed = false;
  std::vector<unsigned char> row;
};

}  // namespace

bool JPEGDecodeHeader(LX_Image_Input& in, LX_Image_Header* h) {
  auto state = std::make_unique<Jpeg_State>();
  state->decoder = lx_jpeg_create(in.bytes.data(), in.bytes.size());
  int w = 0, hgt = 0, comp = 0;
  if (!state->decoder || !lx_jpeg_read_header(state->decoder, &w, &hgt, &comp) || !LX_Image_Size_Ok(w, hgt))
    return false;
  state->components = comp;
  h->width = w;
  h->height = hgt;
  h->channels = comp == 1 ? 1 : 3;
  h->flip = 0;
  in.state = std::move(state);
  return true;
}

bool Read_JPEG_Scanline(LX_Image_Input& in, const LX_Image_Rows& rows) {
  auto* s = dynamic_cast<Jpeg_State*>(in.state.get());
  if (!s || s->failed) return false;
  const int w = in.header.width;
  if (!s->started) {
    // Decompression allocates for the whole image: only once the caller
    // has accepted the header's sizes.
    if (!lx_jpeg_start(s->decoder)) {
      s->failed = true;
      return false;
    }
    s->started = true;
    s->row.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(s->components));
  }
  // The last row also reads on to the end of the image: a file cut in its
  // final marker is cut short all the same.
  if (!lx_jpeg_read_row(s->decoder, s->row.data()) ||
      (in.rows_delivered + 1 == in.header.height && !lx_jpeg_finish(s->decoder))) {
    s->failed = true;
    return false;
  }
  const unsigned char* p = s->row.data();
  if (s->components == 4) {
    // Adobe's inverted CMYK: each ink value already holds 255 - ink.
    for (int x = 0; x < w; ++x, p += 4) {
      const unsigned k = p[3];
      rows.r[x] = static_cast<unsigned char>(p[0] * k / 255);
      rows.g[x] = static_cast<unsigned char>(p[1] * k / 255);
      rows.b[x] = static_cast<unsigned char>(p[2] * k / 255);
    }
    return true;
  }
  LX_Split_Pixels(p, w, s->components, s->components, rows);
  return true;
}

void Close_JPEG_Read_File(LX_Image_Input& in) { in.state.reset(); }
