// JPEG output through libjpeg, row by row; the option "quality" (1..100,
// 90 when absent) sets the compression. Alpha is not kept.
#include <cstdlib>
#include <vector>

#include "toolkit/images/jpeg_encode.h"
#include "toolkit/images/writers.h"
#include "toolkit/runtime/api/lx_report.h"

namespace {

// Turns RGBA rows into a JPEG in a temporary file that replaces the target only when Finish
// succeeds. The opening function constructs the writer and calls Begin, which must create the
// encoder before Row or Finish can use it. Failures of the encoder go through report, whose false
// result becomes the result of the failing call.
class JPEG_Writer final : public LX_Image_Writer {
 public:
  JPEG_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file)
      : file_(std::move(file)), settings_(s), row_(static_cast<std::size_t>(s.width) * 3) {}
  // The body runs before file_ is destroyed, so the encoder goes while its stream still exists.
  ~JPEG_Writer() override { lx_jpeg_encode_destroy(encoder_); }

  bool Begin() {
    int quality = 90;
    if (auto q = LX_Image_Option(settings_.options, "quality")) quality = std::atoi(q->c_str());
    // Out-of-range values are not clamped but replaced: 150 gives 90, and so does text without a
    // number, which atoi reads as 0.
    if (quality < 1 || quality > 100) quality = 90;
    char error[256] = "";
    encoder_ = lx_jpeg_encode_begin(file_.Stream(), settings_.width, settings_.height, quality, error);
    return encoder_ || report(error);
  }

  bool Row(const unsigned char* rgba) override {
    for (int x = 0; x < settings_.width; ++x)
      for (int c = 0; c < 3; ++c) row_[static_cast<std::size_t>(x) * 3 + c] = rgba[x * 4 + c];
    return lx_jpeg_encode_row(encoder_, row_.data()) || report(lx_jpeg_encode_error(encoder_));
  }

  bool Finish() override {
    // Finishing writes the remaining compressed data, so it has to precede Commit, which closes
    // the stream.
    if (!lx_jpeg_encode_finish(encoder_)) {
      report(lx_jpeg_encode_error(encoder_));
      file_.Discard();
      return false;
    }
    return file_.Commit();
  }

 private:
  bool report(const char* text) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_WRITE", settings_.caller, "JPEG", settings_.path.c_str(), text);
    return false;
  }

  LX_Image_Temp_File file_;
  LX_Image_Writer_Settings settings_;
  std::vector<unsigned char> row_;
  lx_jpeg_out* encoder_ = nullptr;
};

}  // namespace

std::unique_ptr<LX_Image_Writer> LX_Open_JPEG_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file) {
  auto w = std::make_unique<JPEG_Writer>(s, std::move(file));
  if (!w->Begin()) return nullptr;
  return w;
}
