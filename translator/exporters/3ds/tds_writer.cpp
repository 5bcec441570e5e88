// The chunk writer of the 3D Studio exporter: little-endian fields in a
// block buffer, chunk lengths patched when the chunk ends, and the colour
// and percentage sub-chunks with their saturating conversions.
#include <cmath>
#include <cstring>

#include "toolkit/runtime/remote_io.h"
#include "translator/exporters/3ds/tds_export.h"

// A piece goes to the stream only when the next one would take the buffer past its block or when
// Flush is called, so a chunk's length can often be patched in memory. Begin starts a file, and
// Open returns a mark that Close turns into the chunk's length. A failed write is remembered until
// the next Begin and makes later writes do nothing, so callers can write on and learn of it from
// Flush. End drops the buffer unwritten, so Flush has to come first.
TDS_Writer tds_file;

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

void TDS_Writer::Begin(FILE* stream) {
  stream_ = stream;
  buffer_.clear();
  buffer_.reserve(kBlock + 4096);
  flushed_ = 0;
  failed_ = stream == nullptr;
}

void TDS_Writer::End() {
  stream_ = nullptr;
  buffer_.clear();
  buffer_.shrink_to_fit();
}

void TDS_Writer::fail() {
  failed_ = true;
  buffer_.clear();
}

bool TDS_Writer::Flush() {
  if (failed_) return false;
  if (!buffer_.empty()) {
    if (REMOTE_FWRITE(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
      fail();
      return false;
    }
    // Keeps flushed_ equal to the file offset of the buffer's first byte, which Patch_Long relies
    // on.
    flushed_ += buffer_.size();
    buffer_.clear();
  }
  return true;
}

void TDS_Writer::put(const void* data, std::size_t n) {
  if (failed_) return;
  // Flushing before the append keeps a piece whole, so a four-byte length is never split between
  // file and buffer.
  if (buffer_.size() + n > kBlock && !Flush()) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  buffer_.insert(buffer_.end(), p, p + n);
}

// Appends n zero bytes for the caller to fill in place. The pointer holds only until the next
// write, which may move or empty the buffer; after a failure it is null.
std::uint8_t* TDS_Writer::Reserve(std::size_t n) {
  if (failed_) return nullptr;
  if (buffer_.size() + n > kBlock && !Flush()) return nullptr;
  const std::size_t at = buffer_.size();
  buffer_.resize(at + n);
  return buffer_.data() + at;
}

void TDS_Writer::Short(std::uint16_t v) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  put(b, 2);
}

void TDS_Writer::Long(std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  put(b, 4);
}

void TDS_Writer::Float(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  Long(bits);
}

void TDS_Writer::String(const char* text) {
  if (!text) text = "";
  put(text, std::strlen(text) + 1);
}

// Turns the axes: (1, 2, 3) is written as 1, -3, 2.
void TDS_Writer::Vector(const LdVector& v) {
  Float(v.x);
  Float(-v.z);
  Float(v.y);
}

void TDS_Writer::Head(std::uint16_t id, std::uint32_t length) {
  Short(id);
  Long(length);
}

std::uint64_t TDS_Writer::Open(std::uint16_t id) {
  Short(id);
  const std::uint64_t mark = Position();
  Long(0);
  return mark;
}

// For a chunk whose id is already written: Close counts those two bytes all the same.
std::uint64_t TDS_Writer::Open_Body() {
  const std::uint64_t mark = Position();
  Long(0);
  return mark;
}

// The mark is the length field's position, two bytes past the chunk's start. With the id at 100
// the mark is 102, and twelve body bytes end at 118, giving 118 - 102 + 2 = 18.
std::uint32_t TDS_Writer::Close(std::uint64_t mark) {
  const auto length = static_cast<std::uint32_t>(Position() - mark + 2);
  Patch_Long(mark, length);
  return length;
}

void TDS_Writer::Patch_Long(std::uint64_t position, std::uint32_t value) {
  if (failed_) return;
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  if (position >= flushed_) {
    std::memcpy(buffer_.data() + (position - flushed_), b, 4);
    return;
  }
  // The head went out with an earlier block: write the buffer, patch the
  // file and go back to its end.
  if (!Flush()) return;
  if (REMOTE_FSEEK(stream_, static_cast<long>(position), SEEK_SET) != 0 || REMOTE_FWRITE(b, 1, 4, stream_) != 4 ||
      REMOTE_FSEEK(stream_, 0, SEEK_END) != 0)
    fail();
}

// The fraction is dropped: 0.5 at scale 1 gives 127.5 and so 127.
std::uint8_t lx_3ds_colour_byte(float component, float scale) {
  const double v = static_cast<double>(component) * scale * 255.0;
  if (!(v > 0.0)) return 0;  // NaN and negatives
  if (v >= 255.0) return 255;
  return static_cast<std::uint8_t>(v);
}

std::int16_t lx_3ds_percentage(float value) {
  const double v = static_cast<double>(value) * 100.0;
  if (std::isnan(v)) return 0;
  if (v > 100.0) return 100;
  if (v < -32768.0) return -32768;
  return static_cast<std::int16_t>(v);
}

void lx_3ds_write_color_chunk(const LX_RGBA& c, float scale, std::uint16_t id) {
  if (id == 0x0011 || id == 0x0012) {
    lx_3ds_write_color24_chunk(id, c, scale);
    return;
  }
  // Any other id writes nothing. The float form is 6 head bytes and three 4-byte floats, hence 18.
  if (id != 0x0010 && id != 0x0013) return;
  tds_file.Head(id, 18);
  for (float component : {c.r, c.g, c.b}) {
    float v = component * scale;
    if (v > 1.0f) v = 1.0f;
    tds_file.Float(v);
  }
}

void lx_3ds_write_color24_chunk(std::uint16_t id, const LX_RGBA& c, float scale) {
  tds_file.Head(id, 9);
  tds_file.Byte(lx_3ds_colour_byte(c.r, scale));
  tds_file.Byte(lx_3ds_colour_byte(c.g, scale));
  tds_file.Byte(lx_3ds_colour_byte(c.b, scale));
}

void lx_3ds_write_percentage_chunk(float value) {
  tds_file.Head(0x0030, 8);
  tds_file.Short(static_cast<std::uint16_t>(lx_3ds_percentage(value)));
}
