// Image readers: per image type a header reader, a row reader and a closer
// (an LX_Image_Reader) that work on an LX_Image_Input, the bytes of one
// open image file together with the reader's own state for it, so any
// number of images of one type can be open at once. Rows come out as
// separate 8-bit red, green, blue and alpha rows.
//
// The per-type functions keep the names the rest of the toolkit knows them
// by (Read_TIFF_Header, TargaDecodeHeader, Read_SGI_Scanline, ...); the
// dispatch by type code with its messages is ReadImageHeader,
// ReadImageScanline and CloseImageInputDriver.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Sizes any reader accepts: the image fields of the toolkit are 16-bit.
inline constexpr int LX_IMAGE_MAX_SIDE = 65535;
// No texture image file a reader here takes is larger (stb_image decodes
// no more than 2 GB of pixels): the bound of a read of one.
inline constexpr std::uint64_t LX_IMAGE_FILE_BOUND = std::uint64_t{4} << 30;

struct LX_Image_Header {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  int flip = 0;      // 0: the first row delivered is the image's top row; 1: its bottom row
};

// Where one row goes: r always; g and b for 3 and 4 channels; a for 2 and
// 4 channels (a 2-channel image delivers grey in r and alpha in a).
struct LX_Image_Rows {
  unsigned char* r;
  unsigned char* g;
  unsigned char* b;
  unsigned char* a;
};

class LX_Image_Reader_State {
 public:
  virtual ~LX_Image_Reader_State() = default;
};

struct LX_Image_Input {
  std::int16_t type = 0;
  std::string path;  // for messages; the TIFF reader opens a file by it
  std::vector<unsigned char> owned;
  std::span<const unsigned char> bytes;  // the whole file, unless by_path
  bool by_path = false;                  // nothing read yet: the reader opens path itself
  LX_Image_Header header;                // what the header reader found
  int rows_delivered = 0;
  std::unique_ptr<LX_Image_Reader_State> state;
};

struct LX_Image_Reader {
  bool (*header)(LX_Image_Input& input, LX_Image_Header* header);
  bool (*scanline)(LX_Image_Input& input, const LX_Image_Rows& rows);
  void (*close)(LX_Image_Input& input);
};

// The reader of a type code; types without a layout of their own (rle and
// unknown codes) get one whose header always fails; null for raster, which
// has no header.
const LX_Image_Reader* LX_Image_Reader_Of(std::int16_t type);

// Opens an image file for its type's reader: the whole file is read into
// memory, except for TIFF, which reads the file by its path as it goes.
// False when the file cannot be opened or read, with *why (when given)
// saying why where more is known than that it cannot be opened.
bool LX_Open_Image_File(const char* path, std::int16_t type, LX_Image_Input* input, std::string* why = nullptr);
// The same over bytes the caller keeps alive while the input is open.
void LX_Open_Image_Memory(std::span<const unsigned char> bytes, std::int16_t type, const char* name,
                          LX_Image_Input* input);

// The dispatch. ReadImageHeader: 0 with the sizes and row order, or 1
// after "ERR_TXTR_FILE_DECODE" (sizes 0 or above 65535 and channel counts
// outside 1..4 fail here whatever the reader said). ReadImageScanline: the
// next row into the four rows (each `width` bytes), 0, or 1 after
// "ERR_FILE_READ". CloseImageInputDriver releases the reader's state and
// the bytes.
int ReadImageHeader(LX_Image_Input& input, std::int16_t type, const char* name, int* width, int* height,
                    int* channels, int* flip, const char* path);
int ReadImageScanline(LX_Image_Input& input, std::int16_t type, const char* path, const LX_Image_Rows& rows);
void CloseImageInputDriver(LX_Image_Input& input, std::int16_t type);
