// The reader table by image type, opening image files, and the dispatch
// with its messages.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/images/image_file_type.h"
#include "toolkit/images/image_types.h"
#include "toolkit/images/readers.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"

namespace {

struct Reader_Entry {
  std::int16_t type;
  LX_Image_Reader reader;
};

constexpr Reader_Entry kReaders[] = {
    {LX_IMAGE_TIFF, {Read_TIFF_Header, Read_TIFF_Scanline, Close_TIFF_Read_File}},
    {LX_IMAGE_TARGA, {TargaDecodeHeader, Read_Targa_Scanline, Close_Targa_Read_File}},
    {LX_IMAGE_GIF, {GIFDecodeHeader, Read_GIF_Scanline, Close_GIF_Read_File}},
    {LX_IMAGE_FLIC, {FLCDecodeHeader, Read_FLC_Scanline, Close_FLC_Read_File}},
    {LX_IMAGE_JPEG, {JPEGDecodeHeader, Read_JPEG_Scanline, Close_JPEG_Read_File}},
    {LX_IMAGE_BMP, {BMPDecodeHeader, Read_BMP_Scanline, Close_BMP_Read_File}},
    {LX_IMAGE_IFF, {IFFDecodeHeader, Read_IFF_Scanline, Close_IFF_Read_File}},
    {LX_IMAGE_SOFTPIC, {SoftImageDecodeHeader, Read_SoftImage_Scanline, Close_SoftImage_Read_File}},
    {LX_IMAGE_SGIIMG, {SGIDecodeHeader, Read_SGI_Scanline, Close_SGI_Read_File}},
    {LX_IMAGE_PSD, {PSDDecodeHeader, Read_PSD_Scanline, Close_PSD_Read_File}},
    {LX_IMAGE_EIIMG, {EIDecodeHeader, Read_EI_Scanline, Close_EI_Read_File}},
};

constexpr LX_Image_Reader kRleReader = {DecodeHeader, DecodeCCLine, shutdown_rle_reader};

// What the input's bytes say it is, named `name` or by its own path.
LX_Image_File_Kind kind_of(const LX_Image_Input& input, const std::string& name) {
  if (input.by_path) return LX_Image_File_Type(input.path);
  LX_Image_File_Kind kind = LX_Image_Bytes_Type(input.bytes, input.bytes.size(), name.empty() ? input.path : name);
  return kind;
}

// The type's name when the file is an image of a type that is not read.
const char* unread_type_of(const LX_Image_Input& input, const std::string& name) {
  return kind_of(input, name).unread;
}

// The type an opened input is read as: what its bytes said at the opening.
std::int16_t opened_type(const LX_Image_Input& input, std::int16_t asked) {
  return input.type ? input.type : asked;
}

}  // namespace

const LX_Image_Reader* LX_Image_Reader_Of(std::int16_t type) {
  if (type == LX_IMAGE_RASTER) return nullptr;
  for (const Reader_Entry& e : kReaders)
    if (e.type == type) return &e.reader;
  return &kRleReader;
}

bool LX_Open_Image_File(const char* path, std::int16_t type, LX_Image_Input* input, std::string* why) {
  *input = LX_Image_Input{};
  input->type = type;
  input->path = path ? path : "";
  std::string cause;
  if (!why) why = &cause;
  // An image read is one of the run's inputs: no output may replace it.
  LX_Note_Run_Side_Input(input->path);
  // Only a regular file: a device would never end, a pipe never open.
  // A missing file is said to be one by the caller.
  auto refused = [why] {
    if (errno == ENOENT) why->clear();
    return false;
  };
  // The file's bytes say what it is; the caller's type (from a name)
  // stands only where they say nothing.
  if (const LX_Image_File_Kind kind = LX_Image_File_Type(input->path); kind.type && kind.by_bytes) {
    input->type = kind.type;
  } else if (kind.unread) {
    input->type = LX_IMAGE_DGPRLE;  // no reader takes it; the header says what it is
  }
  if (input->type == LX_IMAGE_TIFF) {
    input->by_path = true;
    return Lv_Remote_Services_Handler || LX_Is_Regular_File(input->path.c_str(), why) || refused();
  }
  FILE* f = LX_Open_Named_File(input->path.c_str(), "rb", why, LX_IMAGE_FILE_BOUND);
  if (!f) return refused();
  // Closed too when the buffer cannot grow (std::bad_alloc).
  struct Closing {
    FILE* f;
    ~Closing() { REMOTE_FCLOSE(f); }
  } closing{f};
  bool ok = true;
  // Read in blocks that start small and double: most texture images are
  // small, and every byte the buffer grows by is cleared first.
  constexpr std::size_t kFirstBlock = std::size_t{1} << 16, kLargestBlock = std::size_t{1} << 26;
  std::size_t have = 0;
  for (std::size_t block = kFirstBlock;; block = std::min(block * 2, kLargestBlock)) {
    input->owned.resize(have + block);
    errno = 0;
    const std::size_t got = REMOTE_FREAD(input->owned.data() + have, 1, block, f);
    const int error = errno;
    have += got;
    if (got < block) {
      ok = REMOTE_FERROR(f) == 0;
      if (!ok) *why = std::strerror(error ? error : EIO);
      break;
    }
  }
  input->owned.resize(have);
  input->owned.shrink_to_fit();
  input->bytes = input->owned;
  return ok;
}

void LX_Open_Image_Memory(std::span<const unsigned char> bytes, std::int16_t type, const char* name,
                          LX_Image_Input* input) {
  *input = LX_Image_Input{};
  input->path = name ? name : "";
  input->bytes = bytes;
  const LX_Image_File_Kind kind = kind_of(*input, input->path);
  input->type = kind.type && kind.by_bytes ? kind.type : kind.unread ? LX_IMAGE_DGPRLE : type;
}

int ReadImageHeader(LX_Image_Input& input, std::int16_t asked, const char* name, int* width, int* height,
                    int* channels, int* flip, const char* path) {
  const std::int16_t type = opened_type(input, asked);
  const LX_Image_Reader* reader = LX_Image_Reader_Of(type);
  LX_Image_Header h;
  const bool ok = reader && reader->header(input, &h) && LX_Image_Size_Ok(h.width, h.height) &&
                  h.channels >= 1 && h.channels <= 4;
  if (!ok) {
    const std::string file = name ? name : (path ? path : "");
    if (const char* unread = unread_type_of(input, file))
      Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_TYPE_NOT_READ", "ReadImageHeader()", file.c_str(), unread);
    else
      Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_FILE_DECODE", "ReadImageHeader()", LX_Image_Type_Of(type).format_name,
                      file.c_str());
    return 1;
  }
  input.header = h;
  input.rows_delivered = 0;
  *width = h.width;
  *height = h.height;
  *channels = h.channels;
  *flip = h.flip ? 1 : 0;
  return 0;
}

int ReadImageScanline(LX_Image_Input& input, std::int16_t asked, const char* path, const LX_Image_Rows& rows) {
  const std::int16_t type = opened_type(input, asked);
  const LX_Image_Reader* reader = LX_Image_Reader_Of(type);
  // A reader is asked for at most the rows its header announced.
  const bool ok = reader && input.header.width > 0 && input.rows_delivered < input.header.height &&
                  reader->scanline(input, rows);
  if (!ok) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_READ", "ReadImageScanline()", LX_Image_Type_Of(type).texture_text,
                    path ? path : input.path.c_str());
    return 1;
  }
  input.rows_delivered += 1;
  return 0;
}

void CloseImageInputDriver(LX_Image_Input& input, std::int16_t asked) {
  if (const LX_Image_Reader* reader = LX_Image_Reader_Of(opened_type(input, asked))) reader->close(input);
  input.state.reset();
  input.owned.clear();
  input.owned.shrink_to_fit();
  input.bytes = {};
}

namespace {

// The split with the pixel size known at compile time, so the loop is a
// plain fixed-stride gather the compiler unrolls.
template <int C, int Stride>
void split(const unsigned char* p, int count, const LX_Image_Rows& rows) {
  unsigned char* r = rows.r;
  unsigned char* g = rows.g;
  unsigned char* b = rows.b;
  unsigned char* a = rows.a;
  for (int x = 0; x < count; ++x, p += Stride) {
    r[x] = p[0];
    if constexpr (C == 2) a[x] = p[1];
    if constexpr (C >= 3) {
      g[x] = p[1];
      b[x] = p[2];
    }
    if constexpr (C == 4) a[x] = p[3];
  }
}

}  // namespace

void LX_Split_Pixels(const unsigned char* p, int count, int channels, int stride, const LX_Image_Rows& rows) {
  if (stride == channels || (channels == 3 && stride == 4)) {
    switch (channels * 8 + stride) {
      case 1 * 8 + 1: std::memcpy(rows.r, p, static_cast<std::size_t>(count)); return;
      case 2 * 8 + 2: split<2, 2>(p, count, rows); return;
      case 3 * 8 + 3: split<3, 3>(p, count, rows); return;
      case 3 * 8 + 4: split<3, 4>(p, count, rows); return;
      case 4 * 8 + 4: split<4, 4>(p, count, rows); return;
      default: break;
    }
  }
  for (int x = 0; x < count; ++x, p += stride) {
    rows.r[x] = p[0];
    if (channels == 2) rows.a[x] = p[1];
    if (channels >= 3) {
      rows.g[x] = p[1];
      rows.b[x] = p[2];
    }
    if (channels == 4) rows.a[x] = p[3];
  }
}
