// GIF output through giflib: the whole image is kept until the last row,
// mapped to a palette of at most 256 colours (or the driver's count), and
// written as one image.
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "toolkit/images/writers.h"
#include "toolkit/runtime/api/lx_report.h"

namespace {

// Collects RGBA rows in memory and encodes them as a GIF once the image is finished. Row fills the
// pixel buffer from the top; Finish has encode map it to a palette and pass it to giflib, which
// sends its bytes through put_bytes to the temporary file's stream. The count put_bytes returns is
// how giflib notices a short write. The file is committed only if every step of the encoding
// succeeded, and discarded otherwise.
int put_bytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* stream = static_cast<FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(size), stream));
}

class GIF_Writer final : public LX_Image_Writer {
 public:
  GIF_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file)
      : file_(std::move(file)),
        settings_(s),
        pixels_(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4) {}

  bool Row(const unsigned char* rgba) override {
    if (rows_ >= settings_.height) return false;
    std::memcpy(&pixels_[static_cast<std::size_t>(rows_) * settings_.width * 4], rgba,
                static_cast<std::size_t>(settings_.width) * 4);
    ++rows_;
    return true;
  }

  bool Finish() override {
    if (!encode()) {
      file_.Discard();
      return false;
    }
    return file_.Commit();
  }

 private:
  bool encode() {
    const std::size_t count = static_cast<std::size_t>(settings_.width) * settings_.height;
    LX_Colour_Mapping map;
    if (!LX_Map_Colours(pixels_.data(), count, LX_Image_Colour_Count(settings_), &map, settings_.caller)) return false;
    // GIF colour tables hold a power of two of entries, at least 2, and GifMakeMapObject refuses
    // other counts. Five colours get a table of 8, with the last three black and unused by the
    // pixels.
    int table = 2;
    while (table < static_cast<int>(map.palette.size())) table *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(table), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < map.palette.size(); ++i)
      colours[i] = GifColorType{map.palette[i][0], map.palette[i][1], map.palette[i][2]};
    int error = 0;
    GifFileType* gif = EGifOpen(file_.Stream(), put_bytes, &error);
    if (!gif) return report(error);
    ColorMapObject* cmap = GifMakeMapObject(table, colours.data());
    bool ok = cmap && EGifPutScreenDesc(gif, settings_.width, settings_.height, 8, 0, cmap) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, settings_.width, settings_.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < settings_.height; ++y)
      ok = EGifPutLine(gif, &map.indices[static_cast<std::size_t>(y) * settings_.width], settings_.width) == GIF_OK;
    // Taken before the close below, which releases the object that holds it.
    if (!ok) error = gif->Error;
    if (cmap) GifFreeMapObject(cmap);
    int close_error = 0;
    // Closing is needed after a failure too, to release the encoder. Its own error is reported
    // only when nothing failed earlier, so the first cause is kept.
    if (EGifCloseFile(gif, &close_error) != GIF_OK && ok) {
      ok = false;
      error = close_error;
    }
    return ok ? !std::ferror(file_.Stream()) || report(E_GIF_ERR_WRITE_FAILED) : report(error);
  }

  // Returns false in every case, so that a caller can report and fail in one expression.
  // GifErrorString gives null for codes it does not know.
  bool report(int error) {
    const char* text = GifErrorString(error);
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_WRITE", settings_.caller, "GIF", settings_.path.c_str(),
                    text ? text : "unknown error");
    return false;
  }

  LX_Image_Temp_File file_;
  LX_Image_Writer_Settings settings_;
  std::vector<unsigned char> pixels_;
  int rows_ = 0;
};

}  // namespace

std::unique_ptr<LX_Image_Writer> LX_Open_GIF_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file) {
  return std::make_unique<GIF_Writer>(s, std::move(file));
}
