// The image calls of the toolkit API: loading an image row by row through
// the readers (Lx_Image_Load), saving one row by row through the enabled
// output drivers (Lx_Image_Save), rescaling pixels (Lx_Image_Scale), the
// output-driver registry (Lx_Output_Driver, Lx_Inquire_Output_Driver), and
// the conversion of an image file into another type and size
// (Lx_Convert_Image_File_Format).
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_types.h"

// One image being read or written. The caller fills width, height,
// channels and orientation before a save; a load fills them from the
// file. The four channel rows (width bytes each) are the call's own,
// allocated at the header and freed at the close.
struct LdImage {
  std::int32_t width;
  std::int32_t height;
  std::int16_t channels;     // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  std::int16_t orientation;  // 0: the first row is the top row; 1: the bottom row
  unsigned char* red;
  unsigned char* green;
  unsigned char* blue;
  unsigned char* alpha;
  void* internal;  // the open reader or the open output; null when closed
};

// Lx_Image_Load(image, working-directory variable, &status,
//   Lt_READHEADER, type token, path, Lt_CMDEND  | Lt_READSCANLINE, Lt_CMDEND
//   | Lt_CLOSE, Lt_CMDEND)
// Status 0 on success, 1 after a report. A grey image delivers its rows in
// red, grey and alpha in red and alpha.
int Lx_Image_Load(LdImage* image, const char* directory_variable, int* status, LdToken operation, ...);

// Lx_Image_Save(image, &status, Lt_WRITEHEADER | Lt_WRITESCANLINE | Lt_CLOSE,
//   Lt_CMDEND). The header checks the sizes (2..8192; outside: reported,
// 2), channels (1..4; outside: reported, 1) and orientation (0 or 1),
// allocates the rows and opens every enabled output driver. A missing
// green or blue channel is written as 0, a missing alpha as opaque. The
// files appear at the close, and only when every row was written: an
// output that failed, or an image closed before its last row, leaves no
// file (and status 1).
int Lx_Image_Save(LdImage* image, int* status, LdToken operation, ...);
// The next row of an image opened by Lx_Image_Save with four channels,
// given as interleaved r, g, b, a bytes instead of through the record's
// rows: what Lt_WRITESCANLINE does, without the copies. 0, or 1 after a
// report.
int LX_Image_Save_RGBA_Row(LdImage* image, const unsigned char* rgba);

// Rescales width x height pixels of `channels` interleaved bytes to
// new_width x new_height (a triangle filter, widened when shrinking).
// Into target when given, else into a block of LX_Alloc_Mem that the
// caller frees with std::free. Null after a report on bad sizes.
unsigned char* Lx_Image_Scale(const unsigned char* pixels, int width, int height, int channels, unsigned char* target,
                              int new_width, int new_height);

// Lx_Output_Driver(name, items separated by Lt_CMDSEP, Lt_CMDEND): makes
// the driver when no driver of the name exists, else changes it. Items:
// Lt_FILE type token (Lt_TIFF, Lt_JPEG, Lt_GIF, Lt_TARGA, Lt_BMP, Lt_PPM,
// Lt_SGIIMG; the others are "not available in this build"); Lt_FILENAME
// text; Lt_MODE Lt_RGB or Lt_RGBA; Lt_ENABLED Lt_ON/Lt_OFF; Lt_IMAGEQUANTIZE
// Lt_ENABLED on/off or Lt_IMAGEQUANTIZE Lt_NUMCOLORS pointer to an int32
// (-1: as the option string or 256); Lt_NUMCOLORS pointer (the same);
// Lt_OPTIONSTRING text ("compression = lzw", "quality = 85",
// "colormaplength = 8"). 0, or 1 after a report.
int Lx_Output_Driver(const char* name, ...);
// Lx_Inquire_Output_Driver(name, &kind, &description, [Lt_ENABLED,
// LdToken* result], Lt_CMDEND): the driver's kind (Lt_FILE) and a text that
// describes it (the call's own, valid until the driver changes). A name
// not registered: "ERR_FIND_OUTPUT_DRIVER", 1.
int Lx_Inquire_Output_Driver(const char* name, LdToken* kind, char** description, ...);

// An Lx_Enumerate callback over the output drivers: with the client word 1
// it saves each driver's enabled state and switches it off; with 0 it gives
// each saved driver its state back and forgets the saved states after the
// last driver.
int LX_OutputDriverEnables_Callback(LX_Enum_Info_Struct* info);

// Writes the image `source` (as LX_Find_Texture_Image resolves it) again as
// an image of type `type` (an image-type token: Lt_TARGA, ...) named after the last
// component of `base_name` (or of the source) cut at its last dot, plus
// `extension`, in `directory`. 1 when the target was written, or exists
// and `rewrite` is 0; 0 after a report. Sizes: 0 the next power of two, 1
// the source's, others as given; `rewrite` 0 writes a missing target at the
// source size. `quantize` asks the driver for a colour-mapped image.
int LX_Convert_Image_File_Format(const char* source, const char* base_name, const char* directory,
                                 LdToken type, const char* extension, const char* options, std::int16_t rewrite,
                                 std::int16_t width, std::int16_t height, std::int16_t quantize);
// The converter's source: a scene's image comes here as the path it was
// resolved to where it was read (LX_Image_Source), which stands as
// written; a caller's own name is resolved from the current folder
// (LX_Resolve_Texture_File, texture_files.h). Writers take the scene's
// answer from its image node and never ask here. True with *found the
// path; false otherwise, after "ERR_IMG_CONVERT_NOT_FOUND" (which names
// the folders searched) at the given severity unless it is 0.
bool LX_Find_Texture_Image(const char* source, std::string* found, int severity);
// Says that the texture image `source` is not found
// ("ERR_IMG_CONVERT_NOT_FOUND", naming the folders searched) at `severity`.
void LX_Report_Texture_Not_Found(int severity, const char* source);
// Warns that the texture image `name`, which `written_file` refers to as
// `reference`, is not found ("WARN_EXPORT_TEXTURE_MISSING", naming the
// folders searched): every writer says it so.
void LX_Report_Texture_Missing(const char* caller, const char* name, const std::string& written_file,
                               const std::string& reference);
// Where LX_Find_Texture_Image looks for `source`, for a message: the
// folders that exist, each once, and PATH; or the name itself when it is
// absolute.
std::string LX_Texture_Search_Places(const char* source);
// True when the image file at `path` is of a type the image readers know
// and its header reads: a conversion of it can be written.
bool LX_Texture_Image_Decodes(const std::string& path);
// The option text exporters hand the conversion for a texture image: with
// a colour depth of 1 to 8, "colormaplength = <depth>" unless the target
// type keeps its colours (JPEG, PPM, Softimage, and SGI when sgi_keeps is
// set); otherwise "".
std::string LX_Texture_Palette_Option(int depth, LdToken type, bool sgi_keeps);
// The API call: the same ten arguments, then Lt_CMDEND.
int Lx_Convert_Image_File_Format(const char* source, const char* base_name, const char* directory, LdToken type,
                                 const char* extension, const char* options, int rewrite, int width, int height,
                                 int quantize, ...);
