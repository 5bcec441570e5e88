// TIFF images through libtiff. 8-bit interleaved grey and RGB files with the
// usual orientation are read row by row (or by bands of tiles) as they are
// stored; everything else (palettes, 16-bit samples, separate planes,
// YCbCr, other orientations) goes through libtiff's RGBA interface in
// bands. libtiff's messages are kept out of the error stream, and no
// single allocation of libtiff may exceed what a legal image needs.
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "toolkit/images/readers.h"
#include "toolkit/images/tiff_errors.h"
#include "toolkit/runtime/remote_io.h"

namespace {

// The largest block libtiff may allocate for one strip or tile.
constexpr tmsize_t kMaxSingleAlloc = tmsize_t{1} << 30;

// libtiff's messages stay out of the error stream. Its errors, and its
// warnings of data it could not read (a tag whose value lies past the end
// of a cut file), make the image fail; memory it could not have is a
// shortage, not a fault of the file.
int warning_handler(TIFF*, void* user, const char*, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  if (std::strstr(text, "IO error")) static_cast<LX_Tiff_Errors*>(user)->failed = true;
  return 1;
}

// A TIFF in memory, for images that come as bytes.
struct Memory_File {
  const unsigned char* data;
  toff_t size;
  toff_t position;
};

tmsize_t mem_read(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<Memory_File*>(h);
  if (n <= 0 || m->position >= m->size) return 0;
  const toff_t count = std::min<toff_t>(static_cast<toff_t>(n), m->size - m->position);
  std::memcpy(buf, m->data + m->position, count);
  m->position += count;
  return static_cast<tmsize_t>(count);
}
tmsize_t mem_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t mem_seek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<Memory_File*>(h);
  toff_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->size : 0;
  if (offset > ~toff_t{0} - base) return static_cast<toff_t>(-1);
  m->position = base + offset;
  return m->position;
}
int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<Memory_File*>(h)->size; }
int mem_map(thandle_t, void**, toff_t*) { return 0; }
void mem_unmap(thandle_t, void*, toff_t) {}

class Tiff_State : public LX_Image_Reader_State {
 public:
  ~Tiff_State() override {
    if (rgba_begun) TIFFRGBAImageEnd(&rgba);
    if (tif) TIFFClose(tif);
  }
  Memory_File memory{};
  TIFF* tif = nullptr;
  bool direct = false;  // stored samples are read as they are
  bool invert = false;  // min-is-white grey
  bool tiled = false;
  int samples = 0;      // samples per pixel in the stored rows
  std::uint32_t tile_width = 0, tile_height = 0;
  TIFFRGBAImage rgba{};
  bool rgba_begun = false;
  // Decoded rows at hand: [band_first, band_first + band_rows).
  std::vector<unsigned char> band;
  std::vector<std::uint32_t> rgba_band;
  std::vector<unsigned char> tile;
  std::uint32_t band_first = 0, band_rows = 0;
  std::uint32_t band_height = 0;
  bool failed = false;
  LX_Tiff_Errors libtiff;
};

TIFF* open_tiff(LX_Image_Input& in, Tiff_State& s) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, LX_Tiff_Error, &s.libtiff);
  TIFFOpenOptionsSetWarningHandlerExtR(options, warning_handler, &s.libtiff);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAlloc);
  TIFF* tif = nullptr;
  if (in.by_path) {
    // "m": read, not map: a mapped file would count twice in memory.
    tif = TIFFOpenExt(in.path.c_str(), "rm", options);
  } else {
    s.memory = {in.bytes.data(), static_cast<toff_t>(in.bytes.size()), 0};
    tif = TIFFClientOpenExt(in.path.c_str(), "rm", &s.memory, mem_read, mem_write, mem_seek, mem_close, mem_size,
                            mem_map, mem_unmap, options);
  }
  TIFFOpenOptionsFree(options);
  return tif;
}

// Reads the band of rows that holds row y.
bool fill_band(Tiff_State& s, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  s.band_first = y - y % s.band_height;
  s.band_rows = std::min(s.band_height, height - s.band_first);
  if (!s.direct) {
    s.rgba.row_offset = static_cast<int>(s.band_first);
    s.rgba.col_offset = 0;
    return TIFFRGBAImageGet(&s.rgba, s.rgba_band.data(), width, s.band_rows) != 0;
  }
  const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(s.samples);
  if (!s.tiled) return TIFFReadScanline(s.tif, s.band.data(), y, 0) == 1;
  const std::size_t tile_row = static_cast<std::size_t>(s.tile_width) * static_cast<std::size_t>(s.samples);
  for (std::uint32_t x = 0; x < width; x += s.tile_width) {
    if (TIFFReadTile(s.tif, s.tile.data(), x, s.band_first, 0, 0) < 0) return false;
    const std::size_t columns = std::min<std::size_t>(s.tile_width, width - x) * static_cast<std::size_t>(s.samples);
    for (std::uint32_t r = 0; r < s.band_rows; ++r)
      std::memcpy(s.band.data() + r * row_bytes + static_cast<std::size_t>(x) * s.samples, s.tile.data() + r * tile_row,
                  columns);
  }
  return true;
}

// The first directory with its link to the next lies inside the file: a
// file cut in its last directory still opens in libtiff.
bool directory_in_file(const LX_Image_Input& in, Tiff_State& s) {
  const std::uint64_t offset = TIFFCurrentDirOffset(s.tif);
  const bool big = TIFFIsBigTIFF(s.tif) != 0;
  std::uint64_t size = in.bytes.size();
  unsigned char count_bytes[8] = {};
  const std::size_t count_size = big ? 8 : 2;
  if (in.by_path) {
    // No stream for want of memory: no fault of the file.
    FILE* f = LX_Stream_Or_Shortage(std::fopen(in.path.c_str(), "rb"));
    if (!f) return false;
    const bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long end = std::ftell(f);
    const bool read = ok && end >= 0 && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
                      std::fread(count_bytes, 1, count_size, f) == count_size;
    std::fclose(f);
    if (!read) return false;
    size = static_cast<std::uint64_t>(end);
  } else {
    if (offset > size || size - offset < count_size) return false;
    std::memcpy(count_bytes, in.bytes.data() + offset, count_size);
  }
  std::uint64_t count = 0;
  const bool swapped = TIFFIsByteSwapped(s.tif) != 0;
  const bool little = (std::endian::native == std::endian::little) != swapped;
  for (std::size_t i = 0; i < count_size; ++i) {
    const std::size_t k = little ? count_size - 1 - i : i;
    count = (count << 8) | count_bytes[k];
  }
  const std::uint64_t entry = big ? 20 : 12, link = big ? 8 : 4;
  return count <= (size - offset) / entry && offset + count_size + count * entry + link <= size;
}

bool read_header(LX_Image_Input& in, LX_Image_Header* h) {
  auto state = std::make_unique<Tiff_State>();
  Tiff_State& s = *state;
  s.tif = open_tiff(in, s);
  LX_Throw_If_Tiff_Ran_Short(s.libtiff);
  if (!s.tif) return false;
  std::uint32_t width = 0, height = 0;
  std::uint16_t spp = 1, bits = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
  std::uint16_t extra_count = 0;
  std::uint16_t* extra = nullptr;
  if (!TIFFGetField(s.tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(s.tif, TIFFTAG_IMAGELENGTH, &height))
    return false;
  TIFFGetFieldDefaulted(s.tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(s.tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(s.tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(s.tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(s.tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  if (!TIFFGetField(s.tif, TIFFTAG_PHOTOMETRIC, &photometric))
    photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  LX_Throw_If_Tiff_Ran_Short(s.libtiff);
  if (!LX_Image_Size_Ok(width, height) || spp == 0 || s.libtiff.failed || !directory_in_file(in, s)) return false;

  const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  const bool alpha = extra_count > 0 && (grey ? spp >= 2 : spp >= 4);
  h->width = static_cast<int>(width);
  h->height = static_cast<int>(height);
  h->channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
  h->flip = 0;

  s.tiled = TIFFIsTiled(s.tif) != 0;
  s.samples = spp;
  s.direct = bits == 8 && planar == PLANARCONFIG_CONTIG && orientation == ORIENTATION_TOPLEFT &&
             (grey || (photometric == PHOTOMETRIC_RGB && spp >= 3));
  s.invert = photometric == PHOTOMETRIC_MINISWHITE;
  if (s.tiled) {
    TIFFGetField(s.tif, TIFFTAG_TILEWIDTH, &s.tile_width);
    TIFFGetField(s.tif, TIFFTAG_TILELENGTH, &s.tile_height);
    if (s.tile_width == 0 || s.tile_height == 0 || s.tile_width > 65536 || s.tile_height > 65536) return false;
  }
  in.state = std::move(state);
  return true;
}

bool read_scanline(Tiff_State* s, LX_Image_Input& in, const LX_Image_Rows& rows) {
  const auto width = static_cast<std::uint32_t>(in.header.width);
  const auto height = static_cast<std::uint32_t>(in.header.height);
  const auto y = static_cast<std::uint32_t>(in.rows_delivered);
  if (s->band_height == 0) {
    // First row: set up the band buffers now that the sizes are accepted.
    if (!s->direct) {
      char message[1024] = "";
      if (!TIFFRGBAImageOK(s->tif, message) || !TIFFRGBAImageBegin(&s->rgba, s->tif, 0, message)) {
        s->failed = true;
        return false;
      }
      s->rgba_begun = true;
      s->rgba.req_orientation = ORIENTATION_TOPLEFT;
      s->band_height = s->tiled ? s->tile_height : 64;
      s->rgba_band.resize(static_cast<std::size_t>(width) * std::min(s->band_height, height));
    } else {
      s->band_height = s->tiled ? s->tile_height : 1;
      s->band.resize(static_cast<std::size_t>(width) * s->samples * std::min(s->band_height, height));
      if (s->tiled) {
        const tmsize_t size = TIFFTileSize(s->tif);
        if (size <= 0 || static_cast<std::uint64_t>(size) <
                             static_cast<std::uint64_t>(s->tile_width) * s->tile_height * s->samples) {
          s->failed = true;
          return false;
        }
        s->tile.resize(static_cast<std::size_t>(size));
      } else if (TIFFScanlineSize(s->tif) > static_cast<tmsize_t>(s->band.size())) {
        s->failed = true;
        return false;
      }
    }
    s->band_rows = 0;
  }
  if (s->band_rows == 0 || y < s->band_first || y >= s->band_first + s->band_rows) {
    if (!fill_band(*s, y, width, height)) {
      s->failed = true;
      return false;
    }
  }
  const std::size_t r = y - s->band_first;
  if (!s->direct) {
    const std::uint32_t* p = s->rgba_band.data() + r * width;
    for (std::uint32_t x = 0; x < width; ++x) {
      rows.r[x] = static_cast<unsigned char>(TIFFGetR(p[x]));
      if (in.header.channels >= 3) {
        rows.g[x] = static_cast<unsigned char>(TIFFGetG(p[x]));
        rows.b[x] = static_cast<unsigned char>(TIFFGetB(p[x]));
      }
      if (in.header.channels == 2 || in.header.channels == 4) rows.a[x] = static_cast<unsigned char>(TIFFGetA(p[x]));
    }
    return true;
  }
  const unsigned char* p = s->band.data() + r * width * static_cast<std::size_t>(s->samples);
  LX_Split_Pixels(p, static_cast<int>(width), in.header.channels, s->samples, rows);
  if (s->invert)
    for (std::uint32_t x = 0; x < width; ++x) rows.r[x] = static_cast<unsigned char>(255 - rows.r[x]);
  return true;
}

}  // namespace

bool Read_TIFF_Header(LX_Image_Input& in, LX_Image_Header* h) {
  errno = 0;
  return read_header(in, h);
}

bool Read_TIFF_Scanline(LX_Image_Input& in, const LX_Image_Rows& rows) {
  auto* s = dynamic_cast<Tiff_State*>(in.state.get());
  if (!s || s->failed) return false;
  errno = 0;
  if (read_scanline(s, in, rows)) return true;
  LX_Throw_If_Tiff_Ran_Short(s->libtiff);
  return false;
}

void Close_TIFF_Read_File(LX_Image_Input& in) { in.state.reset(); }
