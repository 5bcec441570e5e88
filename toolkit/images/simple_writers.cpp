// The streaming writers of our own: binary PPM, uncompressed Targa with its
// origin at the top left, verbatim SGI images (whose planes are bottom-up,
// so each row is written at its place), Softimage PIC (stb_image reads
// PIC, but stb_image_write does not write it) and 24-bit IFF ILBM. Each
// holds one row.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "toolkit/images/writers.h"

namespace {

// Writes images row by row from RGBA input, with one class for each format. An opener moves the
// temporary file into a writer and has Begin write the header, returning null if that fails. The
// caller then passes rows to Row from the top down and ends with Finish, which commits the file.
// Rows are not counted against the height, so the caller must supply them all before Finish. Most
// formats append each row, but SGI seeks to a separate place for each channel.
class PPM_Writer final : public LX_Image_Writer {
 public:
  PPM_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file)
      : file_(std::move(file)), width_(s.width), row_(static_cast<std::size_t>(s.width) * 3) {}
  bool Begin(const LX_Image_Writer_Settings& s) {
    char header[64];
    // Two ints take at most 11 characters each, so the text is at most 31 characters and cannot be
    // cut off by the buffer.
    const int n = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", s.width, s.height);
    return file_.Write(header, static_cast<std::size_t>(n));
  }
  bool Row(const unsigned char* rgba) override {
    // Copying three of every four bytes drops alpha.
    for (int x = 0; x < width_; ++x) std::memcpy(&row_[static_cast<std::size_t>(x) * 3], rgba + x * 4, 3);
    return file_.Write(row_.data(), row_.size());
  }
  bool Finish() override { return file_.Commit(); }

 private:
  LX_Image_Temp_File file_;
  int width_;
  std::vector<unsigned char> row_;
};

// Stores pixels as blue, green, red and, only when the settings ask for four channels, alpha. Any
// other channel count is written as three.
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
    // Sizes are little-endian 16-bit values, so both sides must fit in 16 bits: a width of 640 is
    // stored as 0x80, 0x02.
    h[12] = static_cast<unsigned char>(s.width & 0xFF);
    h[13] = static_cast<unsigned char>(s.width >> 8);
    h[14] = static_cast<unsigned char>(s.height & 0xFF);
    h[15] = static_cast<unsigned char>(s.height >> 8);
    h[16] = static_cast<unsigned char>(channels_ * 8);
    // The descriptor is 0x28 with alpha and 0x20 without.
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

// Stores the low 16 bits of v, high byte first, whatever the byte order of the machine.
void put16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
void put32(unsigned char* p, std::uint32_t v) {
  put16(p, v >> 16);
  put16(p + 2, v & 0xFFFFu);
}

// Splits each row into its channels, since the file keeps whole planes one after another. The file
// has gaps until the last row has been written.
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
    // Three dimensions are declared so that the plane count below applies.
    put16(h + 4, 3);
    put16(h + 6, static_cast<unsigned>(width_));
    put16(h + 8, static_cast<unsigned>(height_));
    put16(h + 10, static_cast<unsigned>(channels_));
    put32(h + 12, 0);
    // The smallest and largest sample values, 0 and 255.
    put32(h + 16, 255);
    return file_.Write(h, sizeof h);
  }
  bool Row(const unsigned char* rgba) override {
    const long long rows = height_;
    // The first row received goes last in its plane: with 100 rows, next_ = 0 gives file row 99.
    const long long file_row = rows - 1 - next_;
    for (int c = 0; c < channels_; ++c) {
      for (int x = 0; x < width_; ++x) plane_row_[static_cast<std::size_t>(x)] = rgba[x * 4 + c];
      // With width 10 and 100 rows, the first row of channel 1 lands at 512 + (100 + 99) * 10 =
      // 2502. The long long operands keep large images from overflowing int.
      const long long offset = 512 + (c * rows + file_row) * width_;
      if (!file_.Seek(offset) || !file_.Write(plane_row_.data(), plane_row_.size())) return false;
    }
    // Advanced only once every channel is written, so a failed row does not count.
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

// Softimage PIC: the 104-byte header, one channel packet for red, green
// and blue and one for alpha when the image keeps it, then each row top
// first, packet by packet, in Softimage's mixed run-length coding
// ("compression = off" stores the rows as they are). Numbers are big-endian.
constexpr std::uint32_t kPicMagic = 0x5380F634;
constexpr unsigned char kRGB = 0xE0, kAlpha = 0x10;
constexpr unsigned char kUncompressed = 0, kMixedRun = 2;

// Copies the bit pattern rather than converting the value: 1.0f becomes 3F 80 00 00.
void put_float(unsigned char* p, float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  put32(p, bits);
}

class PIC_Writer final : public LX_Image_Writer {
 public:
  PIC_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file)
      : file_(std::move(file)), width_(s.width), alpha_(s.channels == 4) {
    const auto compression = LX_Image_Option(s.options, "compression");
    // Compression is on unless the option is exactly off, none or 0; a missing option or another
    // value leaves it on.
    compressed_ = !compression || (*compression != "off" && *compression != "none" && *compression != "0");
    // Sized for the three-byte colour packet; the one-byte alpha packet reuses the front of it.
    pixels_.resize(static_cast<std::size_t>(width_) * 3);
    out_.reserve(static_cast<std::size_t>(width_) * 4 + 16);
  }

  bool Begin(const LX_Image_Writer_Settings& s) {
    unsigned char h[104 + 8] = {};
    put32(h, kPicMagic);
    put_float(h + 4, 3.71f);
    std::memcpy(h + 8, "vx", 2);
    std::memcpy(h + 88, "PICT", 4);
    put16(h + 92, static_cast<unsigned>(s.width));
    put16(h + 94, static_cast<unsigned>(s.height));
    put_float(h + 96, 1.0f);  // square pixels
    put16(h + 100, 3);        // both fields: a whole frame
    const unsigned char type = compressed_ ? kMixedRun : kUncompressed;
    unsigned char* p = h + 104;
    *p++ = alpha_ ? 1 : 0, *p++ = 8, *p++ = type, *p++ = kRGB;
    // The leading 1 in the first packet announces this one, and the 0 here ends the list. The 8 is
    // the bits per channel.
    if (alpha_) *p++ = 0, *p++ = 8, *p++ = type, *p++ = kAlpha;
    // Writes 108 bytes without alpha and 112 with it.
    return file_.Write(h, static_cast<std::size_t>(p - h));
  }

  bool Row(const unsigned char* rgba) override {
    out_.clear();
    // The packets must come in the order the header lists them, colour before alpha.
    pack(rgba, 0, 3);
    if (alpha_) pack(rgba, 3, 1);
    return file_.Write(out_.data(), out_.size());
  }
  bool Finish() override { return file_.Commit(); }

 private:
  // The `size` channels from `first` of every pixel of the row.
  void pack(const unsigned char* rgba, int first, int size) {
    const std::size_t n = static_cast<std::size_t>(size);
    for (int x = 0; x < width_; ++x) std::memcpy(&pixels_[static_cast<std::size_t>(x) * n], rgba + x * 4 + first, n);
    if (!compressed_) {
      // Copies only width_ * n bytes, because during the alpha pass the rest of pixels_ still
      // holds colour bytes.
      out_.insert(out_.end(), pixels_.begin(), pixels_.begin() + static_cast<std::ptrdiff_t>(width_ * n));
      return;
    }
    auto same = [&](int a, int b) {
      return std::memcmp(&pixels_[static_cast<std::size_t>(a) * n], &pixels_[static_cast<std::size_t>(b) * n], n) == 0;
    };
    int x = 0;
    while (x < width_) {
      // Counts equal pixels from x, up to the 65535 a 16-bit count can hold; a longer run
      // continues in another packet.
      int run = 1;
      while (x + run < width_ && run < 65535 && same(x, x + run)) ++run;
      if (run >= 2) {
        // 128 to 254 stand for 1 to 127 repeats; 128 itself is followed by a 16-bit count.
        if (run <= 127) {
          // The run is at least 2 here, so the byte is 129 to 254 and cannot be mistaken for the
          // 128 marker. A run of 5 gives 132.
          out_.push_back(static_cast<unsigned char>(run + 127));
        } else {
          unsigned char c[3] = {128, 0, 0};
          // A run of 300 is written as 128, 1, 44, followed by the pixel.
          put16(c + 1, static_cast<unsigned>(run));
          out_.insert(out_.end(), c, c + 3);
        }
        out_.insert(out_.end(), &pixels_[static_cast<std::size_t>(x) * n], &pixels_[static_cast<std::size_t>(x) * n] + n);
        x += run;
        continue;
      }
      // Up to 128 pixels as they are, stopping where a repeat begins.
      int literal = 1;
      // For pixels A B B the literal stops after A, leaving both Bs for a run. The last pixel of a
      // row has no successor and so can join the literal.
      while (x + literal < width_ && literal < 128 && !(x + literal + 1 < width_ && same(x + literal, x + literal + 1)))
        ++literal;
      // Lengths 1 to 128 become 0 to 127, below the values that mark runs.
      out_.push_back(static_cast<unsigned char>(literal - 1));
      const unsigned char* from = &pixels_[static_cast<std::size_t>(x) * n];
      out_.insert(out_.end(), from, from + static_cast<std::size_t>(literal) * n);
      x += literal;
    }
  }

  LX_Image_Temp_File file_;
  int width_;
  bool alpha_;
  bool compressed_ = true;
  std::vector<unsigned char> pixels_;
  std::vector<unsigned char> out_;
};

// Amiga IFF ILBM of 24 bit-planes (eight for each of red, green and blue,
// lowest bit first), uncompressed: every size is known before the first
// row, so the file streams. Alpha has no plane here.
class IFF_Writer final : public LX_Image_Writer {
 public:
  // Each bit-plane row is padded to 16 bits: width 17 gives (17 + 15) / 16 = 2 words, or 4 bytes,
  // and planes_ takes 24 * 4 = 96. row_bytes_ must stay declared before planes_, whose size
  // depends on it.
  IFF_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file)
      : file_(std::move(file)),
        width_(s.width),
        row_bytes_(static_cast<std::size_t>((s.width + 15) / 16) * 2),
        planes_(kPlanes * row_bytes_) {}

  bool Begin(const LX_Image_Writer_Settings& s) {
    const std::uint64_t body = static_cast<std::uint64_t>(s.height) * planes_.size();
    // Refuses, before anything is written, a body that would push the whole file past what 32-bit
    // sizes can express.
    if (body > 0xFFFFFFFFull - 48) return false;
    unsigned char h[48] = {};
    std::memcpy(h, "FORM", 4);
    // The FORM size leaves out its own 8 bytes: 4 for the type, 28 for the BMHD chunk, 8 for the
    // BODY heading, then the body. At width 17 and height 10 the body is 960 and this is 1000.
    put32(h + 4, static_cast<std::uint32_t>(4 + 28 + 8 + body));
    std::memcpy(h + 8, "ILBMBMHD", 8);
    put32(h + 16, 20);
    put16(h + 20, static_cast<unsigned>(s.width));
    put16(h + 22, static_cast<unsigned>(s.height));
    h[28] = kPlanes;  // no mask, no compression
    h[34] = 1;        // square pixels
    h[35] = 1;
    put16(h + 36, static_cast<unsigned>(s.width));
    put16(h + 38, static_cast<unsigned>(s.height));
    std::memcpy(h + 40, "BODY", 4);
    put32(h + 44, static_cast<std::uint32_t>(body));
    return file_.Write(h, sizeof h);
  }

  bool Row(const unsigned char* rgba) override {
    // The loop below only sets bits, so those of the previous row must be cleared first.
    std::fill(planes_.begin(), planes_.end(), 0);
    for (int x = 0; x < width_; ++x) {
      const std::size_t byte = static_cast<std::size_t>(x) >> 3;
      // The leftmost pixel takes the highest bit: x = 10 falls in byte 1 with bit 0x20.
      const auto bit = static_cast<unsigned char>(0x80u >> (x & 7));
      for (int c = 0; c < 3; ++c) {
        // Bit b of channel c goes to plane c * 8 + b, so bit 3 of green is in plane 11.
        const unsigned value = rgba[x * 4 + c];
        for (int b = 0; b < 8; ++b)
          if (value & (1u << b)) planes_[static_cast<std::size_t>(c * 8 + b) * row_bytes_ + byte] |= bit;
      }
    }
    return file_.Write(planes_.data(), planes_.size());
  }
  bool Finish() override { return file_.Commit(); }

 private:
  static constexpr int kPlanes = 24;
  LX_Image_Temp_File file_;
  int width_;
  std::size_t row_bytes_;
  std::vector<unsigned char> planes_;
};

}  // namespace

std::unique_ptr<LX_Image_Writer> LX_Open_IFF_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file) {
  auto w = std::make_unique<IFF_Writer>(s, std::move(file));
  // Begin must succeed before the writer is handed out, as Row does not check for a header. On
  // failure the writer is destroyed along with the file it took over.
  if (!w->Begin(s)) return nullptr;
  return w;
}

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
  // Begin takes no settings here, because the constructor has already stored the sizes and channel
  // count.
  if (!w->Begin()) return nullptr;
  return w;
}

std::unique_ptr<LX_Image_Writer> LX_Open_PIC_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file) {
  // The constructor settles compression and alpha, which Begin then records in the packet list.
  auto w = std::make_unique<PIC_Writer>(s, std::move(file));
  if (!w->Begin(s)) return nullptr;
  return w;
}
