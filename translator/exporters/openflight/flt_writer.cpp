// The OpenFlight record writer: big-endian fields in a block buffer in
// front of the output file, values patched once they are known, and the
// framing records every part shares (push, pop, long identifiers).
#include <algorithm>
#include <cstring>

#include "toolkit/runtime/remote_io.h"
#include "translator/exporters/openflight/flt_export.h"

// Packs record fields as big-endian bytes into a memory block and passes the block to the stream
// once the next field would take it past 1 MiB. Field methods get their room from Reserve, and
// flushed_ plus the buffered size is the position of the next byte in the file. Begin has to come
// first and Flush last, because End drops what is still buffered. A failure lasts until the next
// Begin and turns later writes and patches into no-ops, so a caller can check once at the end.
FLT_Writer flt_file;

namespace {

constexpr std::size_t kFltBlock = std::size_t{1} << 20;

}  // namespace

// Keeps only the low 16 bits, so 65537 is stored as 00 01. Like the other put functions it returns
// the address just past the field, which lets calls be chained.
std::uint8_t* flt_put16(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u >> 8);
  p[1] = static_cast<std::uint8_t>(u);
  return p + 2;
}

std::uint8_t* flt_put32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u >> 24);
  p[1] = static_cast<std::uint8_t>(u >> 16);
  p[2] = static_cast<std::uint8_t>(u >> 8);
  p[3] = static_cast<std::uint8_t>(u);
  return p + 4;
}

std::uint8_t* flt_put_float32(std::uint8_t* p, float v) {
  std::int32_t bits;
  std::memcpy(&bits, &v, 4);
  return flt_put32(p, bits);
}

std::uint8_t* flt_put_float64(std::uint8_t* p, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  return p + 8;
}

// With Y up the point passes unchanged. Otherwise it is turned a quarter about X so that Z is up:
// (1, 2, 3) becomes (1, -3, 2). The sign change keeps the handedness.
void flt_convert_point(const float* p, double out[3]) {
  out[0] = p[0];
  if (flt_out.output_y_up) {
    out[1] = p[1];
    out[2] = p[2];
  } else {
    out[1] = -static_cast<double>(p[2]);
    out[2] = p[1];
  }
}

void FLT_Writer::Begin(FILE* stream) {
  stream_ = stream;
  buffer_.clear();
  buffer_.reserve(kFltBlock + 4096);
  flushed_ = 0;
  // A null stream counts as failed from the start, so Reserve and Flush never touch it.
  failed_ = stream == nullptr;
}

void FLT_Writer::End() {
  stream_ = nullptr;
  buffer_.clear();
  buffer_.shrink_to_fit();
}

void FLT_Writer::fail() {
  failed_ = true;
  buffer_.clear();
}

bool FLT_Writer::Flush() {
  if (failed_) return false;
  if (!buffer_.empty()) {
    if (REMOTE_FWRITE(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
      fail();
      return false;
    }
    flushed_ += buffer_.size();
    buffer_.clear();
  }
  return true;
}

void FLT_Writer::put(const void* data, std::size_t n) {
  if (std::uint8_t* p = Reserve(n)) std::memcpy(p, data, n);
}

// Flushes before the field is added, so one reservation is never split between file and buffer;
// patch relies on that. The address is good only until the next call, which may move or empty the
// buffer. A request larger than a block still succeeds, by growing the buffer.
std::uint8_t* FLT_Writer::Reserve(std::size_t n) {
  if (failed_) return nullptr;
  if (buffer_.size() + n > kFltBlock && !Flush()) return nullptr;
  const std::size_t at = buffer_.size();
  buffer_.resize(at + n);
  return buffer_.data() + at;
}

void FLT_Writer::Int16(std::int32_t v) {
  std::uint8_t b[2];
  flt_put16(b, v);
  put(b, 2);
}

void FLT_Writer::Int32(std::int32_t v) {
  std::uint8_t b[4];
  flt_put32(b, v);
  put(b, 4);
}

void FLT_Writer::Float32(float v) {
  std::uint8_t b[4];
  flt_put_float32(b, v);
  put(b, 4);
}

void FLT_Writer::Float64(double v) {
  std::uint8_t b[8];
  flt_put_float64(b, v);
  put(b, 8);
}

void FLT_Writer::Zeros(std::size_t n) {
  if (std::uint8_t* p = Reserve(n)) std::memset(p, 0, n);
}

void FLT_Writer::Name(const char* text, std::size_t width) {
  std::uint8_t* p = Reserve(width);
  if (!p) return;
  std::memset(p, 0, width);
  if (text && width > 0) {
    // The last byte always stays zero: a width of 8 holds at most 7 characters, and a longer text
    // is cut.
    const std::size_t n = std::min(std::strlen(text), width - 1);
    std::memcpy(p, text, n);
  }
}

void FLT_Writer::Point64(const float* point) {
  double d[3];
  flt_convert_point(point, d);
  for (double v : d) Float64(v);
}

void FLT_Writer::Point32(const float* point) {
  double d[3];
  flt_convert_point(point, d);
  for (double v : d) Float32(static_cast<float>(v));
}

void FLT_Writer::patch(std::uint64_t position, const std::uint8_t* bytes, std::size_t n) {
  if (failed_) return;
  if (position >= flushed_) {
    // The position counts from the start of the file: with 1048576 bytes flushed, position 1048580
    // is buffer offset 4.
    std::memcpy(buffer_.data() + (position - flushed_), bytes, n);
    return;
  }
  // The field went out with an earlier block: write the buffer, patch the
  // file and go back to its end.
  if (!Flush()) return;
  // Later blocks are appended at the stream's current position, so a failed return to the end must
  // fail the writer too, or the next block would overwrite earlier records.
  if (REMOTE_FSEEK(stream_, static_cast<long>(position), SEEK_SET) != 0 || REMOTE_FWRITE(bytes, 1, n, stream_) != n ||
      REMOTE_FSEEK(stream_, 0, SEEK_END) != 0)
    fail();
}

void FLT_Writer::Patch16(std::uint64_t position, std::int32_t value) {
  std::uint8_t b[2];
  flt_put16(b, value);
  patch(position, b, 2);
}

void FLT_Writer::Patch32(std::uint64_t position, std::int32_t value) {
  std::uint8_t b[4];
  flt_put32(b, value);
  patch(position, b, 4);
}

// The length counts the four-byte head itself, so this record has no body.
void lx_flt_push_level() { flt_file.Head(10, 4); }

void lx_flt_pop_level() { flt_file.Head(11, 4); }

void lx_flt_write_long_id(const char* name) {
  const std::size_t n = name ? std::strlen(name) : 0;
  // Up to seven characters fit the record's own eight-byte name field with its closing zero, so no
  // extra record is needed.
  if (n < 8) return;
  // The name and the padding to a multiple of four must fit the 16-bit length.
  const std::size_t kept = std::min<std::size_t>(n, 65528);
  // A name of 9 characters is padded to 12, giving a record length of 16.
  const std::size_t padded = (kept + 3) / 4 * 4;
  flt_file.Head(33, static_cast<std::int32_t>(4 + padded));
  if (std::uint8_t* p = flt_file.Reserve(padded)) {
    std::memcpy(p, name, kept);
    std::memset(p + kept, 0, padded - kept);
  }
}

bool flt_reserved_name(const char* name) { return name && std::strncmp(name, "LUMORA___", 9) == 0; }
