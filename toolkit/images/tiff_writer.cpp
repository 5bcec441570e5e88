// TIFF output through libtiff: 8-bit RGB or RGBA strips, written row by
// row; the option "compression" chooses none (the default; "off"), LZW
// ("lzw", "on"), Deflate ("deflate", "zip") or PackBits ("packbits").
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/images/writers.h"
#include "toolkit/runtime/api/lx_report.h"

namespace {

struct Tiff_Errors {
  bool failed = false;
  char text[256] = "";
};

int tiff_write_error(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* e = static_cast<Tiff_Errors*>(user);
  if (!e->failed) std::vsnprintf(e->text, sizeof e->text, format, args);
  e->failed = true;
  return 1;
}

int tiff_write_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

std::uint16_t compression_of(const LX_Image_Writer_Settings& s) {
  const auto value = LX_Image_Option(s.options, "compression");
  if (!value) return COMPRESSION_NONE;
  if (*value == "lzw" || *value == "on" || *value == "yes") return COMPRESSION_LZW;
  if (*value == "deflate" || *value == "zip") return COMPRESSION_ADOBE_DEFLATE;
  if (*value == "packbits") return COMPRESSION_PACKBITS;
  return COMPRESSION_NONE;
}

class TIFF_Writer final : public LX_Image_Writer {
 public:
  TIFF_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file)
      : file_(std::move(file)),
        settings_(s),
        channels_(s.grey ? 1 : s.channels == 4 ? 4 : 3),
        row_(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(channels_)) {}
  ~TIFF_Writer() override {
    if (tif_) TIFFClose(tif_);
  }

  bool Begin() {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return report();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_write_error, &errors_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_write_warning, &errors_);
    tif_ = TIFFOpenExt(file_.Temporary().c_str(), "w", options);
    TIFFOpenOptionsFree(options);
    if (!tif_) return report();
    TIFFSetField(tif_, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(settings_.width));
    TIFFSetField(tif_, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(settings_.height));
    TIFFSetField(tif_, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(channels_));
    TIFFSetField(tif_, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(8));
    TIFFSetField(tif_, TIFFTAG_PHOTOMETRIC, channels_ == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif_, TIFFTAG_COMPRESSION, compression_of(settings_));
    if (channels_ == 4) {
      const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tif_, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    TIFFSetField(tif_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif_, 0));
    return !errors_.failed || report();
  }

  bool Row(const unsigned char* rgba) override {
    unsigned char* out = row_.data();
    for (int x = 0; x < settings_.width; ++x, rgba += 4) {
      std::memcpy(out, rgba, static_cast<std::size_t>(channels_));
      out += channels_;
    }
    if (TIFFWriteScanline(tif_, row_.data(), static_cast<std::uint32_t>(next_++), 0) < 0 || errors_.failed)
      return report();
    return true;
  }

  bool Finish() override {
    TIFF* tif = tif_;
    tif_ = nullptr;
    const bool flushed = TIFFFlush(tif) == 1;
    TIFFClose(tif);
    if (!flushed || errors_.failed) {
      report();
      file_.Discard();
      return false;
    }
    return file_.Commit();
  }

 private:
  bool report() {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_WRITE", settings_.caller, "TIFF", settings_.path.c_str(),
                    errors_.text[0] ? errors_.text : "libtiff failed");
    return false;
  }

  LX_Image_Temp_File file_;
  LX_Image_Writer_Settings settings_;
  int channels_;
  TIFF* tif_ = nullptr;
  Tiff_Errors errors_;
  std::vector<unsigned char> row_;
  int next_ = 0;
};

}  // namespace

std::unique_ptr<LX_Image_Writer> LX_Open_TIFF_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file) {
  auto w = std::make_unique<TIFF_Writer>(s, std::move(file));
  if (!w->Begin()) return nullptr;
  return w;
}
