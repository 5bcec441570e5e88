// Lx_Image_Save: an image written row by row through every enabled file
// output driver. Files appear only when the whole image went through.
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "toolkit/images/image_writer.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/images/output_drivers.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/lifecycle.h"

namespace {

constexpr int kSaveMinSide = 2;
constexpr int kSaveMaxSide = 8192;
const char* const kSaveCaller = "Lx_Image_Save()";

struct Save_State {
  std::vector<std::unique_ptr<LX_Image_Writer>> writers;
  std::vector<unsigned char> rows;      // red, green, blue, alpha rows of the record
  std::vector<unsigned char> rgba;      // one row as the writers take it
  std::vector<unsigned char> gathered;  // orientation 1: the whole image until its last row
  int written = 0;
  bool failed = false;
};

void release_save(LdImage* image) {
  delete static_cast<Save_State*>(image->internal);
  image->internal = nullptr;
  image->red = image->green = image->blue = image->alpha = nullptr;
}

bool hand_over(Save_State& s, const unsigned char* rgba) {
  for (auto& w : s.writers)
    if (!w->Row(rgba)) return false;
  return true;
}

int write_header(LdImage* image) {
  if (image->internal) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGSAV_OPEN", kSaveCaller);
    return 1;
  }
  if (image->width < kSaveMinSide || image->width > kSaveMaxSide) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGSAV_BADX", kSaveCaller, static_cast<int>(image->width));
    image->width = kSaveMinSide;
  }
  if (image->height < kSaveMinSide || image->height > kSaveMaxSide) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGSAV_BADY", kSaveCaller, static_cast<int>(image->height));
    image->height = kSaveMinSide;
  }
  if (image->channels < 1 || image->channels > 4) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGSAV_BADZ", kSaveCaller, static_cast<int>(image->channels));
    image->channels = 1;
  }
  if (image->orientation != 0 && image->orientation != 1) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGSAV_BADORIENT", kSaveCaller, static_cast<int>(image->orientation));
    image->orientation = 0;
  }
  auto state = std::make_unique<Save_State>();
  const std::size_t width = static_cast<std::size_t>(image->width);
  state->rows.assign(width * 4, 0);
  state->rgba.assign(width * 4, 0);
  for (const LX_Output_Driver_Record* d : LX_Output_Drivers()) {
    if (!d->enabled || d->kind != Lt_FILE) continue;
    if (d->file_name.empty()) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_OD_NOFILENAME", kSaveCaller, d->name.c_str());
      return 1;
    }
    LX_Image_Writer_Settings settings;
    settings.path = d->file_name;
    settings.width = image->width;
    settings.height = image->height;
    settings.channels = d->mode == Lt_RGBA ? 4 : 3;
    settings.quantize = d->quantize;
    settings.colours = d->colours;
    settings.options = d->options;
    settings.caller = kSaveCaller;
    auto writer = LX_Open_Image_Writer(d->type_token, settings);
    if (!writer) return 1;  // the writers opened so far go with the state
    state->writers.push_back(std::move(writer));
  }
  if (state->writers.empty()) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_OD_NONE_ENABLED", kSaveCaller);
    return 1;
  }
  if (image->orientation == 1) state->gathered.resize(width * static_cast<std::size_t>(image->height) * 4);
  unsigned char* rows = state->rows.data();
  image->red = rows;
  image->green = rows + width;
  image->blue = rows + 2 * width;
  image->alpha = rows + 3 * width;
  image->internal = state.release();
  return 0;
}

// The state of an open image that takes another row; null after a report.
Save_State* row_state(LdImage* image) {
  auto* s = static_cast<Save_State*>(image->internal);
  if (!s) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGSAV_NOT_OPEN", kSaveCaller);
    return nullptr;
  }
  if (s->failed) return nullptr;
  if (s->written >= image->height) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGSAV_ROW_RANGE", kSaveCaller, s->written + 1, static_cast<int>(image->height));
    return nullptr;
  }
  return s;
}

// Where the next row goes as the writers take it.
unsigned char* row_place(LdImage* image, Save_State& s) {
  return image->orientation == 1
             ? &s.gathered[static_cast<std::size_t>(s.written) * static_cast<std::size_t>(image->width) * 4]
             : s.rgba.data();
}

int pass_row(LdImage* image, Save_State* s, const unsigned char* rgba);

int write_scanline(LdImage* image) {
  Save_State* s = row_state(image);
  if (!s) return 1;
  const int width = image->width;
  const int channels = image->channels;
  unsigned char* const row = row_place(image, *s);
  unsigned char* out = row;
  for (int x = 0; x < width; ++x, out += 4) {
    out[0] = image->red[x];
    out[1] = channels >= 3 ? image->green[x] : 0;
    out[2] = channels >= 3 ? image->blue[x] : 0;
    out[3] = (channels == 2 || channels == 4) ? image->alpha[x] : 255;
  }
  return pass_row(image, s, row);
}

// Counts the row (in place at row_place, or the caller's when the image
// is written top first) and gives it to the writers when it is their turn.
int pass_row(LdImage* image, Save_State* s, const unsigned char* rgba) {
  const int width = image->width;
  s->written += 1;
  if (image->orientation == 0) {
    if (!hand_over(*s, rgba)) s->failed = true;
  } else if (s->written == image->height) {
    // The rows came bottom first: the writers take the top one first.
    for (int y = image->height - 1; y >= 0 && !s->failed; --y)
      if (!hand_over(*s, &s->gathered[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4]))
        s->failed = true;
    std::vector<unsigned char>().swap(s->gathered);
  }
  return s->failed ? 1 : 0;
}

int close_image(LdImage* image) {
  auto* s = static_cast<Save_State*>(image->internal);
  if (!s) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGSAV_NOT_OPEN", kSaveCaller);
    return 1;
  }
  // Released however the writers end: a Finish that runs short of memory
  // leaves by exception.
  struct Release {
    LdImage* image;
    ~Release() { release_save(image); }
  } release{image};
  int status = 0;
  if (!s->failed && s->written < image->height) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMGSAV_INCOMPLETE", kSaveCaller, s->written, static_cast<int>(image->height));
    s->failed = true;
  }
  if (s->failed) {
    status = 1;  // the writers go without finishing: their files are removed
  } else {
    for (auto& w : s->writers)
      if (!w->Finish()) status = 1;
  }
  return status;
}

}  // namespace

int LX_Image_Save_RGBA_Row(LdImage* image, const unsigned char* rgba) {
  LX_Init_Lx_Function(kSaveCaller);
  if (!image) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_PARAMS_PTR", kSaveCaller, "image");
    return 1;
  }
  if (image->channels != 4) {
    // The record's rows then hold what the channels do not.
    const std::size_t width = static_cast<std::size_t>(image->width);
    if (image->internal)
      for (std::size_t x = 0; x < width; ++x) {
        image->red[x] = rgba[x * 4];
        if (image->green) image->green[x] = rgba[x * 4 + 1];
        if (image->blue) image->blue[x] = rgba[x * 4 + 2];
        if (image->alpha) image->alpha[x] = rgba[x * 4 + 3];
      }
    return write_scanline(image);
  }
  Save_State* s = row_state(image);
  if (!s) return 1;
  if (image->orientation == 1)
    std::memcpy(row_place(image, *s), rgba, static_cast<std::size_t>(image->width) * 4);
  return pass_row(image, s, rgba);
}

int Lx_Image_Save(LdImage* image, int* status, LdToken operation, ...) {
  LX_Init_Lx_Function(kSaveCaller);
  int result = 1;
  if (!image) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_PARAMS_PTR", kSaveCaller, "image");
  } else if (operation == Lt_WRITEHEADER) {
    result = write_header(image);
    if (result != 0 && image->internal == nullptr) image->red = image->green = image->blue = image->alpha = nullptr;
  } else if (operation == Lt_WRITESCANLINE) {
    result = write_scanline(image);
  } else if (operation == Lt_CLOSE) {
    result = close_image(image);
  } else {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", kSaveCaller, LX_Describe_Word(operation).c_str());
  }
  if (status) *status = result;
  return result;
}

void LX_Abandon_Image_Save(LdImage* image) {
  if (image && image->internal) release_save(image);
}
