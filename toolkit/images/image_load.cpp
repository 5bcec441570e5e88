// Lx_Image_Load: an image file read row by row through the readers.
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/images/image_reader.h"
#include "toolkit/images/image_types.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lifecycle.h"

namespace {

// Reads an image file one row per call, with the caller's LdImage as the only link between calls.
// Lt_READHEADER finds and opens the file and hangs a Load_State on image->internal,
// Lt_READSCANLINE decodes the next row into the planes the record points at, and Lt_CLOSE frees
// the state. A non-null internal is what marks a record as open, so a fresh record must come with
// it null, and a second header call before a close is refused.
const char* const kLoadCaller = "Lx_Image_Load()";

struct Load_State {
  LX_Image_Input input;
  std::int16_t type = 0;
  std::string path;
  // One block of four planes of width bytes each; the record's row pointers point into it, so it
  // must not be resized while the image is open.
  std::vector<unsigned char> rows;
};

// The driver is closed before the delete because it works on the input inside the state. The row
// pointers are cleared since their memory goes with it.
void release_load(LdImage* image) {
  auto* s = static_cast<Load_State*>(image->internal);
  if (s) CloseImageInputDriver(s->input, s->type);
  delete s;
  image->internal = nullptr;
  image->red = image->green = image->blue = image->alpha = nullptr;
}

// The file as named, or else along the directory variable's search path.
std::string locate(const char* path, const char* variable) {
  int exists = 0;
  if (Lx_File_Exists(path, &exists) && exists) return path;
  if (variable && *variable) {
    std::string found;
    // Opened only to learn the full path in found; the reader opens the file again by that path.
    if (FILE* f = LX_Search_Open_File(path, "rb", 0, variable, &found)) {
      std::fclose(f);
      return found;
    }
  }
  // Found nowhere: the name goes back unchanged, and read_header reports the failure to open it.
  return path;
}

int read_header(LdImage* image, const char* variable, va_list ap) {
  if (image->internal) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGLD_OPEN", kLoadCaller);
    return 1;
  }
  LX_Arg_List list(ap);
  LdToken type_token = nullptr;
  if (LX_Parse_Token_List(kLoadCaller, list.next(), Lt_READHEADER, &type_token,
                          {Lt_TIFF, Lt_TARGA, Lt_GIF, Lt_FLIC, Lt_JPEG, Lt_BMP, Lt_IFF, Lt_SOFTPIC, Lt_SGIIMG,
                           Lt_PSD, Lt_EIIMG, Lt_DGPRLE}) != 0)
    return 1;
  const char* name = nullptr;
  if (LX_Parse_Filename(kLoadCaller, 0, list.next(), &name, Lt_READHEADER) != 0) return 1;
  // Until the release at the end the record is untouched, so an error return frees the state and
  // leaves the image closed.
  auto state = std::make_unique<Load_State>();
  state->type = Convert_ImageFileType_To_Short(type_token);
  state->path = locate(name, variable);
  const LX_Image_Type& type = LX_Image_Type_Of(state->type);
  std::string why;
  if (!LX_Open_Image_File(state->path.c_str(), state->type, &state->input, &why)) {
    LX_Report_File_Not_Read(kLoadCaller, type.texture_text, name, why);
    return 1;
  }
  int width = 0, height = 0, channels = 0, flip = 0;
  if (ReadImageHeader(state->input, state->type, name, &width, &height, &channels, &flip, state->path.c_str()) != 0) {
    // The record does not own the state yet, so Lt_CLOSE could not release the driver later.
    CloseImageInputDriver(state->input, state->type);
    return 1;
  }
  const std::size_t w = static_cast<std::size_t>(width);
  state->rows.assign(w * 4, 0);
  // Readers fill alpha only for 2 and 4 channels; otherwise this plane stays opaque. For width 100
  // it covers bytes 300 to 399.
  std::memset(state->rows.data() + 3 * w, 255, w);
  image->width = width;
  image->height = height;
  image->channels = static_cast<std::int16_t>(channels);
  image->orientation = static_cast<std::int16_t>(flip);
  image->red = state->rows.data();
  image->green = image->red + w;
  image->blue = image->red + 2 * w;
  image->alpha = image->red + 3 * w;
  image->internal = state.release();
  return 0;
}

int read_scanline(LdImage* image) {
  auto* s = static_cast<Load_State*>(image->internal);
  if (!s) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGLD_NOT_OPEN", kLoadCaller);
    return 1;
  }
  if (s->input.rows_delivered >= image->height) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGLD_ROW_RANGE", kLoadCaller, s->path.c_str());
    return 1;
  }
  // The pointers are taken from the record at each call, so the row goes wherever they point at
  // that moment.
  const LX_Image_Rows rows{image->red, image->green, image->blue, image->alpha};
  return ReadImageScanline(s->input, s->type, s->path.c_str(), rows) != 0 ? 1 : 0;
}

}  // namespace

int Lx_Image_Load(LdImage* image, const char* directory_variable, int* status, LdToken operation, ...) {
  LX_Init_Lx_Function(kLoadCaller);
  int result = 1;
  if (!image) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_PARAMS_PTR", kLoadCaller, "image");
  } else if (operation == Lt_READHEADER) {
    va_list ap;
    va_start(ap, operation);
    result = read_header(image, directory_variable, ap);
    va_end(ap);
  } else if (operation == Lt_READSCANLINE) {
    result = read_scanline(image);
  } else if (operation == Lt_CLOSE) {
    if (image->internal) {
      release_load(image);
      result = 0;
    } else {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGLD_NOT_OPEN", kLoadCaller);
    }
  } else {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", kLoadCaller, LX_Describe_Word(operation).c_str());
  }
  if (status) *status = result;
  return result;
}
