// The per-type reader functions behind the reader table (reader_dispatch.cpp).
#pragma once
#include "toolkit/images/image_reader.h"

// Declares the entry points that turn one image file into a header and then rows of separate
// colour channels. In the SGI and stb_image readers, the header call attaches the decoding state
// to the input, the scanline call delivers the row numbered rows_delivered, and the close call
// releases that state. So the header call must succeed first, and a scanline call without its
// state returns false.
bool Read_TIFF_Header(LX_Image_Input& input, LX_Image_Header* header);
bool Read_TIFF_Scanline(LX_Image_Input& input, const LX_Image_Rows& rows);
void Close_TIFF_Read_File(LX_Image_Input& input);

bool JPEGDecodeHeader(LX_Image_Input& input, LX_Image_Header* header);
bool Read_JPEG_Scanline(LX_Image_Input& input, const LX_Image_Rows& rows);
void Close_JPEG_Read_File(LX_Image_Input& input);

// This and the other stb_image readers decode the whole image at the first scanline call, so a
// file whose header is accepted can still fail there.
bool TargaDecodeHeader(LX_Image_Input& input, LX_Image_Header* header);
bool Read_Targa_Scanline(LX_Image_Input& input, const LX_Image_Rows& rows);
void Close_Targa_Read_File(LX_Image_Input& input);
bool BMPDecodeHeader(LX_Image_Input& input, LX_Image_Header* header);
bool Read_BMP_Scanline(LX_Image_Input& input, const LX_Image_Rows& rows);
void Close_BMP_Read_File(LX_Image_Input& input);
bool GIFDecodeHeader(LX_Image_Input& input, LX_Image_Header* header);
bool Read_GIF_Scanline(LX_Image_Input& input, const LX_Image_Rows& rows);
void Close_GIF_Read_File(LX_Image_Input& input);
bool PSDDecodeHeader(LX_Image_Input& input, LX_Image_Header* header);
bool Read_PSD_Scanline(LX_Image_Input& input, const LX_Image_Rows& rows);
void Close_PSD_Read_File(LX_Image_Input& input);
bool SoftImageDecodeHeader(LX_Image_Input& input, LX_Image_Header* header);
bool Read_SoftImage_Scanline(LX_Image_Input& input, const LX_Image_Rows& rows);
void Close_SoftImage_Read_File(LX_Image_Input& input);

// SGI rows are decoded straight from input.bytes at each scanline call, so those bytes must stay
// valid until the last row is read.
bool SGIDecodeHeader(LX_Image_Input& input, LX_Image_Header* header);
bool Read_SGI_Scanline(LX_Image_Input& input, const LX_Image_Rows& rows);
void Close_SGI_Read_File(LX_Image_Input& input);
bool IFFDecodeHeader(LX_Image_Input& input, LX_Image_Header* header);
bool Read_IFF_Scanline(LX_Image_Input& input, const LX_Image_Rows& rows);
void Close_IFF_Read_File(LX_Image_Input& input);
bool FLCDecodeHeader(LX_Image_Input& input, LX_Image_Header* header);
bool Read_FLC_Scanline(LX_Image_Input& input, const LX_Image_Rows& rows);
void Close_FLC_Read_File(LX_Image_Input& input);
bool EIDecodeHeader(LX_Image_Input& input, LX_Image_Header* header);
bool Read_EI_Scanline(LX_Image_Input& input, const LX_Image_Rows& rows);
void Close_EI_Read_File(LX_Image_Input& input);
bool DecodeHeader(LX_Image_Input& input, LX_Image_Header* header);
bool DecodeCCLine(LX_Image_Input& input, const LX_Image_Rows& rows);
void shutdown_rle_reader(LX_Image_Input& input);

// Shared by the readers that hold the decoded image whole or a row of
// interleaved pixels: splits `count` pixels of `stride` bytes (grey,
// grey+alpha, RGB or RGBA order as `channels` says) into the rows.
void LX_Split_Pixels(const unsigned char* pixels, int count, int channels, int stride, const LX_Image_Rows& rows);
// A header's sizes are usable by every reader.
inline bool LX_Image_Size_Ok(long long width, long long height) {
  // Zero and negative sides fail, while a side of exactly LX_IMAGE_MAX_SIDE passes. The long long
  // parameters let a 32-bit unsigned size arrive without turning negative.
  return width > 0 && height > 0 && width <= LX_IMAGE_MAX_SIDE && height <= LX_IMAGE_MAX_SIDE;
}
