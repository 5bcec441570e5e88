// BMP output: true colour through stb_image_write, and colour-mapped
// images (1, 4 or 8 bits a pixel) of our own when the driver quantises or
// its options ask for a colour map ("colormaplength = bits"). Both keep the
// whole image until the last row, BMP rows being stored bottom-up.
#include <cerrno>
#include <cstring>
#include <vector>

#include "toolkit/images/writers.h"
#include "toolkit/images/stb_write.h"

namespace {

void le16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
// Low byte first: 1078, which is 0x436, is stored as 36 04 00 00.
void le32(unsigned char* p, std::uint32_t v) {
  le16(p, v & 0xFFFFu);
  le16(p + 2, v >> 16);
}

// Rows are collected as RGBA whatever the output format, and nothing reaches the file before
// Finish.
class BMP_Writer final : public LX_Image_Writer {
 public:
  BMP_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file, bool mapped)
      : file_(std::move(file)),
        settings_(s),
        mapped_(mapped),
        pixels_(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4) {}

  bool Row(const unsigned char* rgba) override {
    // A row beyond the declared height is refused, as pixels_ has room for exactly height rows.
    if (rows_ >= settings_.height) return false;
    std::memcpy(&pixels_[static_cast<std::size_t>(rows_) * settings_.width * 4], rgba,
                static_cast<std::size_t>(settings_.width) * 4);
    ++rows_;
    return true;
  }

  // To be called once, after the rows: the true-colour path may pack pixels_ in place and destroy
  // the RGBA layout. On failure the temporary file is discarded instead of committed.
  bool Finish() override {
    if (mapped_ ? !write_mapped() : !write_true_colour()) {
      file_.Discard();
      return false;
    }
    return file_.Commit();
  }

 private:
  bool write_true_colour() {
    const int channels = settings_.channels == 4 ? 4 : 3;
    if (channels == 3) {
      // Packed in place: row-major RGBA to RGB.
      std::size_t n = static_cast<std::size_t>(settings_.width) * settings_.height;
      // Source and target overlap for the first pixels (pixel 1 moves from bytes 4-6 to 3-5),
      // hence memmove. Going forwards works because the target never reaches a pixel still to be
      // read.
      for (std::size_t i = 0; i < n; ++i) std::memmove(&pixels_[i * 3], &pixels_[i * 4], 3);
    }
    // Cleared so that the code passed to Fail_Write comes from this write and not from an earlier
    // call.
    errno = 0;
    if (lx_stb_write_bmp(file_.Stream(), settings_.width, settings_.height, channels, pixels_.data()) &&
        !std::ferror(file_.Stream()))
      return true;
    // A full disk says so, naming the file.
    file_.Fail_Write(errno);
    return false;
  }

  bool write_mapped() {
    const std::size_t count = static_cast<std::size_t>(settings_.width) * settings_.height;
    LX_Colour_Mapping map;
    if (!LX_Map_Colours(pixels_.data(), count, LX_Image_Colour_Count(settings_), &map, settings_.caller)) return false;
    const std::size_t colours = map.palette.size();
    // The smallest of the three depths that holds the palette: 2 colours take 1 bit, 16 take 4,
    // and 17 already take 8.
    const int bits = colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
    // Rows are padded to a multiple of 4 bytes: 10 pixels of 4 bits need 5 bytes and get 8.
    const std::size_t stride = ((static_cast<std::size_t>(settings_.width) * bits + 31) / 32) * 4;
    const std::size_t table = std::size_t{1} << bits;
    // File header, info header and a full table of 4-byte entries: at 4 bits, 14 + 40 + 64 = 118.
    const std::size_t offset = 14 + 40 + table * 4;
    const std::size_t size = offset + stride * settings_.height;
    std::vector<unsigned char> head(offset, 0);
    head[0] = 'B';
    head[1] = 'M';
    le32(&head[2], static_cast<std::uint32_t>(size));
    le32(&head[10], static_cast<std::uint32_t>(offset));
    le32(&head[14], 40);
    le32(&head[18], static_cast<std::uint32_t>(settings_.width));
    le32(&head[22], static_cast<std::uint32_t>(settings_.height));
    le16(&head[26], 1);
    le16(&head[28], static_cast<unsigned>(bits));
    le32(&head[34], static_cast<std::uint32_t>(stride * settings_.height));
    le32(&head[38], 2835);
    le32(&head[42], 2835);
    le32(&head[46], static_cast<std::uint32_t>(table));
    for (std::size_t i = 0; i < colours; ++i) {
      // Table entries are stored blue, green, red; the fourth byte and any unused entries stay
      // zero.
      head[54 + i * 4] = map.palette[i][2];
      head[54 + i * 4 + 1] = map.palette[i][1];
      head[54 + i * 4 + 2] = map.palette[i][0];
    }
    if (!file_.Write(head.data(), head.size())) return false;
    std::vector<unsigned char> row(stride);
    for (int y = settings_.height - 1; y >= 0; --y) {
      // Needed for every row, because packed pixels are ORed in and the padding must not keep old
      // data.
      std::fill(row.begin(), row.end(), 0);
      const unsigned char* index = &map.indices[static_cast<std::size_t>(y) * settings_.width];
      for (int x = 0; x < settings_.width; ++x) {
        // The leftmost pixel takes the highest bits: at 1 bit, pixel 10 goes to byte 1, shifted by
        // 5.
        const unsigned v = index[x];
        if (bits == 8)
          row[x] = static_cast<unsigned char>(v);
        else if (bits == 4)
          row[x / 2] |= static_cast<unsigned char>(x % 2 ? v : v << 4);
        else
          row[x / 8] |= static_cast<unsigned char>(v << (7 - x % 8));
      }
      if (!file_.Write(row.data(), row.size())) return false;
    }
    return true;
  }

  LX_Image_Temp_File file_;
  LX_Image_Writer_Settings settings_;
  bool mapped_;
  std::vector<unsigned char> pixels_;
  // Rows received so far, and so also the index of the next one.
  int rows_ = 0;
};

}  // namespace

std::unique_ptr<LX_Image_Writer> LX_Open_BMP_Writer(const LX_Image_Writer_Settings& s, LX_Image_Temp_File&& file) {
  // The option's mere presence selects the mapped form; its value is not looked at here.
  const bool mapped = s.quantize || LX_Image_Option(s.options, "colormaplength").has_value();
  return std::make_unique<BMP_Writer>(s, std::move(file), mapped);
}
