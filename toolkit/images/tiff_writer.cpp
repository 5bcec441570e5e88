// TIFF output through libtiff: 8-bit RGB or RGBA strips, written row by
// row through the temporary file's stream (opened once, written in large
// blocks); the option "compression" chooses none (the default; "off"), LZW
// ("lzw", "on"), Deflate ("deflate", "zip") or PackBits ("packbits").
#include <sys/types.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "toolkit/images/tiff_errors.h"
#include "toolkit/images/writers.h"
#include "toolkit/runtime/api/lx_report.h"

namespace {

int tiff_write_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

std::uint16_t compression_of(const LX_Image_Writer_Settings& s) {
  const auto value = LX_Image_Option(s.options, "compression");
  if (!value) return COMPRESSION_NONE;
  if (*value == "lzw" || *value == "on" || *value == "yes") return COMPRESSION_LZW;
  if (*value == "deflate" || *value == "zip") return COMPRESSION_ADOBE_DEFLATE;
  if (*value == "packbits") return COMPRESSION_PACKBITS;
  return COMPRESSION_NONE;
}

// libtiff writes through the temporary file's stream, with a buffer large
// enough that a frame goes out in a few writes, not one a strip. libtiff
// seeks to the end of the file before each strip, where it already is: the
// place is kept here, as a seek of the stream would empty the buffer.
constexpr std::size_t kStreamBuffer = std::size_t(64) << 10;

struct Stream_Place {
  FILE* stream = nullptr;
  off_t at = 0;   // where the stream is
  off_t end = 0;  // the file's length, written bytes included
  int error = 0;  // why the first write or seek failed (an errno value)
};

Stream_Place& place_of(thandle_t handle) { return *static_cast<Stream_Place*>(handle); }

tmsize_t stream_read(thandle_t handle, void* out, tmsize_t size) {
  Stream_Place& p = place_of(handle);
  if (size <= 0) return 0;
  const std::size_t n = std::fread(out, 1, static_cast<std::size_t>(size), p.stream);
  p.at += static_cast<off_t>(n);
  return static_cast<tmsize_t>(n);
}

tmsize_t stream_write(thandle_t handle, void* data, tmsize_t size) {
  Stream_Place& p = place_of(handle);
  if (size <= 0) return 0;
  errno = 0;
  const std::size_t n = std::fwrite(data, 1, static_cast<std::size_t>(size), p.stream);
  p.at += static_cast<off_t>(n);
  p.end = std::max(p.end, p.at);
  if (n == static_cast<std::size_t>(size)) return size;
  if (!p.error) p.error = errno ? errno : EIO;
  return -1;
}

toff_t stream_seek(thandle_t handle, toff_t offset, int whence) {
  Stream_Place& p = place_of(handle);
  if (offset > static_cast<toff_t>(std::numeric_limits<off_t>::max() / 2)) return static_cast<toff_t>(-1);
  const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? p.at : p.end;
  if (whence == SEEK_SET || whence == SEEK_CUR || whence == SEEK_END) {
    if (base + static_cast<off_t>(offset) == p.at) return static_cast<toff_t>(p.at);
  }
  if (::fseeko(p.stream, static_cast<off_t>(offset), whence) != 0) {
    if (!p.error) p.error = errno ? errno : EIO;
    return static_cast<toff_t>(-1);
  }
  p.at = ::ftello(p.stream);
  return p.at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(p.at);
}

// The stream is closed by the temporary file.
int stream_close(thandle_t) { return 0; }

toff_t stream_size(thandle_t handle) { return static_cast<toff_t>(place_of(handle).end); }

int stream_map(thandle_t, void**, toff_t*) { return 0; }
void stream_unmap(thandle_t, void*, toff_t) {}

class TIFF_Writer final : public LX_Image_Writer {
 public:
  TIFF_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file)
      : buffer_(kStreamBuffer),
        file_(std::move(file)),
        settings_(s),
        channels_(s.grey ? 1 : s.channels == 4 ? 4 : 3),
        row_(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(channels_)) {}
  ~TIFF_Writer() override {
    if (tif_) TIFFClose(tif_);
  }

  bool Begin() {
    errno = 0;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, LX_Tiff_Error, &errors_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_write_warning, &errors_);
    // (glibc takes the size only with a buffer given.)
    std::setvbuf(file_.Stream(), buffer_.data(), _IOFBF, buffer_.size());
    place_.stream = file_.Stream();
    tif_ = TIFFClientOpenExt(file_.Written().c_str(), "w", &place_, stream_read, stream_write, stream_seek,
                             stream_close, stream_size, stream_map, stream_unmap, options);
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
    errno = 0;
    unsigned char* out = row_.data();
    // Copies of a fixed size: a call to memcpy per pixel cost more than
    // the rest of the save.
    if (channels_ == 4) {
      std::memcpy(out, rgba, row_.size());
    } else if (channels_ == 3) {
      for (int x = 0; x < settings_.width; ++x, rgba += 4, out += 3) std::memcpy(out, rgba, 3);
    } else {
      for (int x = 0; x < settings_.width; ++x, rgba += 4) *out++ = rgba[0];
    }
    if (TIFFWriteScanline(tif_, row_.data(), static_cast<std::uint32_t>(next_++), 0) < 0 || errors_.failed) {
      if (!place_.error) return report();
      // libtiff's words ("Write error at scanline 72") leave out the cause.
      TIFFClose(tif_);  // before its stream goes
      tif_ = nullptr;
      return file_.Fail_Write(place_.error);
    }
    return true;
  }

  bool Finish() override {
    errno = 0;
    TIFF* tif = tif_;
    tif_ = nullptr;
    const bool flushed = TIFFFlush(tif) == 1;
    TIFFClose(tif);
    if (place_.error) return file_.Fail_Write(place_.error);
    if (!flushed || errors_.failed) {
      report();
      file_.Discard();
      return false;
    }
    return file_.Commit();
  }

 private:
  bool report() {
    LX_Throw_If_Tiff_Ran_Short(errors_);
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_WRITE", settings_.caller, "TIFF", settings_.path.c_str(),
                    errors_.text[0] ? errors_.text : "libtiff failed");
    return false;
  }

  std::vector<char> buffer_;  // the stream's: goes after it
  LX_Image_Temp_File file_;
  Stream_Place place_;
  LX_Image_Writer_Settings settings_;
  int channels_;
  TIFF* tif_ = nullptr;
  LX_Tiff_Errors errors_;
  std::vector<unsigned char> row_;
  int next_ = 0;
};

}  // namespace

std::unique_ptr<LX_Image_Writer> LX_Open_TIFF_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file) {
  auto w = std::make_unique<TIFF_Writer>(s, std::move(file));
  if (!w->Begin()) return nullptr;
  return w;
}
