// The streaming writers of our own: binary PPM, uncompressed Targa with its
// origin at the top left, and verbatim SGI images (whose planes are
// bottom-up, so each row is written at its place). Each holds one row.
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/images/writers.h"

namespace {

class PPM_Writer final : public LX_Image_Writer {
 public:
  PPM_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file)
      : file_(std::move(file)), width_(s.width), row_(static_cast<std::size_t>(s.width) * 3) {}
  bool Begin(const LX_Image_Writer_Settings& s) {
    char header[64];
    const int n = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", s.width, s.height);
    return file_.Write(header, static_cast<std::size_t>(n));
  }
  bool Row(const unsigned char* rgba) override {
    for (int x = 0; x < width_; ++x) std::memcpy(&row_[static_cast<std::size_t>(x) * 3], rgba + x * 4, 3);
    return file_.Write(row_.data(), row_.size());
  }
  bool Finish() override { return file_.Commit(); }

 private:
  LX_Image_Temp_File file_;
  int width_;
  std::vector<unsigned char> row_;
};

class Targa_Writer final : public LX_Image_Writer {
 public:
  Targa_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file)
      : file_(std::move(file)),
        width_(s.width),
        channels_(s.channels == 4 ? 4 : 3),
        row_(static_cast<std::size_t>(s.width) * (s.channels == 4 ? 4 : 3)) {}
  bool Begin(const LX_Image_Writer_Settings& s) {
    unsigned char h[18] = {};
    h[2] = 2;  // uncompressed true colour
    h[12] = static_cast<unsigned char>(s.width & 0xFF);
    h[13] = static_cast<unsigned char>(s.width >> 8);
    h[14] = static_cast<unsigned char>(s.height & 0xFF);
    h[15] = static_cast<unsigned char>(s.height >> 8);
    h[16] = static_cast<unsigned char>(channels_ * 8);
    h[17] = static_cast<unsigned char>(0x20 | (channels_ == 4 ? 8 : 0));  // top-left origin, alpha bits
    return file_.Write(h, sizeof h);
  }
  bool Row(const unsigned char* rgba) override {
    unsigned char* out = row_.data();
    for (int x = 0; x < width_; ++x, rgba += 4) {
      *out++ = rgba[2];
      *out++ = rgba[1];
      *out++ = rgba[0];
      if (channels_ == 4) *out++ = rgba[3];
    }
    return file_.Write(row_.data(), row_.size());
  }
  bool Finish() override { return file_.Commit(); }

 private:
  LX_Image_Temp_File file_;
  int width_;
  int channels_;
  std::vector<unsigned char> row_;
};

void put16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
void put32(unsigned char* p, std::uint32_t v) {
  put16(p, v >> 16);
  put16(p + 2, v & 0xFFFFu);
}

class SGI_Writer final : public LX_Image_Writer {
 public:
  SGI_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file)
      : file_(std::move(file)),
        width_(s.width),
        height_(s.height),
        channels_(s.channels == 4 ? 4 : 3),
        plane_row_(static_cast<std::size_t>(s.width)) {}
  bool Begin() {
    unsigned char h[512] = {};
    put16(h, 474);
    h[2] = 0;  // verbatim
    h[3] = 1;  // one byte a sample
    put16(h + 4, 3);
    put16(h + 6, static_cast<unsigned>(width_));
    put16(h + 8, static_cast<unsigned>(height_));
    put16(h + 10, static_cast<unsigned>(channels_));
    put32(h + 12, 0);
    put32(h + 16, 255);
    return file_.Write(h, sizeof h);
  }
  bool Row(const unsigned char* rgba) override {
    const long long rows = height_;
    const long long file_row = rows - 1 - next_;
    for (int c = 0; c < channels_; ++c) {
      for (int x = 0; x < width_; ++x) plane_row_[static_cast<std::size_t>(x)] = rgba[x * 4 + c];
      const long long offset = 512 + (c * rows + file_row) * width_;
      if (!file_.Seek(offset) || !file_.Write(plane_row_.data(), plane_row_.size())) return false;
    }
    ++next_;
    return true;
  }
  bool Finish() override { return file_.Commit(); }

 private:
  LX_Image_Temp_File file_;
  int width_, height_, channels_;
  int next_ = 0;
  std::vector<unsigned char> plane_row_;
};

}  // namespace

std::unique_ptr<LX_Image_Writer> LX_Open_PPM_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file) {
  auto w = std::make_unique<PPM_Writer>(s, std::move(file));
  if (!w->Begin(s)) return nullptr;
  return w;
}

std::unique_ptr<LX_Image_Writer> LX_Open_Targa_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file) {
  auto w = std::make_unique<Targa_Writer>(s, std::move(file));
  if (!w->Begin(s)) return nullptr;
  return w;
}

std::unique_ptr<LX_Image_Writer> LX_Open_SGI_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file) {
  auto w = std::make_unique<SGI_Writer>(s, std::move(file));
  if (!w->Begin()) return nullptr;
  return w;
}
