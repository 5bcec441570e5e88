// Big-endian item transfer for every binary file of the kit.
#include "dbdk/dk_byteorder.h"

#include <unistd.h>

#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "toolkit/runtime/number_rule.h"

namespace {

// Known at compile time. On a big-endian host swap_fields returns at once and write_items passes
// the caller's buffer straight through.
constexpr bool kLittle = std::endian::native == std::endian::little;

// Swaps from both ends towards the middle: bytes 12 34 56 78 become 78 56 34 12. A single byte
// stays as it is.
void reverse(unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n / 2; ++i) std::swap(p[i], p[n - 1 - i]);
}

// Reverses every field of `field` bytes in n bytes (a whole number of fields).
void swap_fields(void* buffer, std::size_t n, std::size_t field) {
  // A field width of 1 is how callers ask for raw bytes.
  if (!kLittle || field < 2) return;
  auto* p = static_cast<unsigned char*>(buffer);
  // A tail shorter than one field is left alone: with n 10 and field 4, the fields at 0 and 4 are
  // turned and bytes 8 and 9 are not.
  for (std::size_t at = 0; at + field <= n; at += field) reverse(p + at, field);
}

// Takes the item size as the width of one number. An 8-byte item is therefore turned as a whole,
// and a pair of floats has to go through a typed call such as SI_float_fread instead.
std::size_t field_of(std::size_t size) { return size == 2 || size == 4 || size == 8 ? size : 1; }

// The first of the floats (`field` 4) or doubles (8) in n bytes read from
// the stream's byte `at` on that the scene cannot hold is noted.
void check_numbers(const void* buffer, std::size_t n, std::size_t field, std::size_t at) {
  // The bytes must already be in host order, so this runs after swap_fields. Values are copied out
  // with memcpy because the buffer need not be aligned for them.
  const auto* p = static_cast<const unsigned char*>(buffer);
  for (std::size_t k = 0; k + field <= n; k += field) {
    double value = 0.0;
    if (field == 8) {
      std::memcpy(&value, p + k, 8);
    } else {
      float f;
      std::memcpy(&f, p + k, 4);
      value = f;
    }
    if (!LX_Number_Held(value)) [[unlikely]] {
      // The stream position of the number itself: for a read that began at byte 88, the float at
      // offset 8 is reported as byte 96.
      dk_heldNumber(at + k, value);
      return;
    }
  }
}

std::size_t read_items(void* buffer, std::size_t size, std::size_t count, DK_Stream* stream, std::size_t field,
                       bool reals = false) {
  if (!stream || size == 0 || count == 0) return 0;
  // Keeps size * count from wrapping round to a small number.
  if (count > SIZE_MAX / size) return 0;
  // Taken before the read, which moves the position on.
  const std::size_t at = dk_tell(stream);
  const std::size_t got = dk_read(stream, buffer, size * count);
  // Only whole items are counted and converted. With items of 12 bytes and 20 bytes read, the
  // result is 1, and the last 8 bytes stay in the buffer in file order.
  const std::size_t items = got / size;
  swap_fields(buffer, items * size, field);
  if (reals) check_numbers(buffer, items * size, field, at);
  return items;
}

std::size_t write_items(const void* buffer, std::size_t size, std::size_t count, DK_Stream* stream,
                        std::size_t field) {
  if (!stream || size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) return 0;
  const std::size_t n = size * count;
  std::size_t put = 0;
  if (!kLittle || field < 2) {
    put = dk_write(stream, buffer, n);
  } else {
    // Convert a copy: the caller's values stay as they were.
    unsigned char small[256];
    // Used only above 256 bytes, so that small items, such as single numbers, need no heap
    // allocation.
    std::vector<unsigned char> large;
    unsigned char* copy = small;
    if (n > sizeof small) {
      large.resize(n);
      copy = large.data();
    }
    std::memcpy(copy, buffer, n);
    swap_fields(copy, n, field);
    put = dk_write(stream, copy, n);
  }
  // After a short write, an item that went out in part is not counted.
  return put / size;
}

// Turns the first two 4-byte fields of a header, magic and version. The comment after them is text
// and keeps its order.
void fix_chunk_bytes(unsigned char* p) { swap_fields(p, 8, 4); }

// Unlike the stream calls, this returns bytes, not items, and -1 for a zero size or an overflowing
// product as well as for a failed read.
long descriptor_read(int fd, void* buffer, std::size_t size, std::size_t count, std::size_t field) {
  if (size == 0 || count > SIZE_MAX / size) return -1;
  const long got = static_cast<long>(::read(fd, buffer, size * count));
  // Rounds down to whole items: 10 bytes of 4-byte items convert the first 8.
  if (got > 0) swap_fields(buffer, static_cast<std::size_t>(got) / size * size, field);
  return got;
}

}  // namespace

// The value comes back unchanged even when it is noted, so the call can wrap a value inside an
// expression.
double dk_heldNumber(std::size_t at, double value) {
  if (!LX_Number_Held(value)) [[unlikely]]
    DK_streamNoteNumberNotHeldAt(at, value);
  return value;
}

// These three reverse on every host, whereas the item calls reverse only on a little-endian one.
void SI_swap2byte(void* p) { reverse(static_cast<unsigned char*>(p), 2); }
void SI_swap4byte(void* p) { reverse(static_cast<unsigned char*>(p), 4); }
void SI_swap8byte(void* p) { reverse(static_cast<unsigned char*>(p), 8); }

std::size_t SI_byteswap_fread(void* b, std::size_t size, std::size_t count, DK_Stream* s) {
  return read_items(b, size, count, s, field_of(size));
}
std::size_t SI_byteswap_fwrite(const void* b, std::size_t size, std::size_t count, DK_Stream* s) {
  return write_items(b, size, count, s, field_of(size));
}
// The item size only sets the unit of the count; the fields are 4 bytes wide regardless, so a
// 12-byte item is turned as three floats. The size should be a multiple of the field width.
std::size_t SI_float_fread(void* b, std::size_t size, std::size_t count, DK_Stream* s) {
  return read_items(b, size, count, s, 4, true);
}
std::size_t SI_double_fread(void* b, std::size_t size, std::size_t count, DK_Stream* s) {
  return read_items(b, size, count, s, 8, true);
}
// Defines a read and write pair that differs from the others only in name and field width. The
// reads check their numbers; the writes don't.
#define DK_FLOAT_ITEMS(name, field)                                                           \
  std::size_t name##_fread(void* b, std::size_t size, std::size_t count, DK_Stream* s) {      \
    return read_items(b, size, count, s, field, true);                                        \
  }                                                                                           \
  std::size_t name##_fwrite(const void* b, std::size_t size, std::size_t count, DK_Stream* s) { \
    return write_items(b, size, count, s, field);                                             \
  }
DK_FLOAT_ITEMS(SI_Vector, 4)
DK_FLOAT_ITEMS(SI_3doubles, 8)
DK_FLOAT_ITEMS(SI_Hvector, 4)
DK_FLOAT_ITEMS(SI_RGBA, 4)
DK_FLOAT_ITEMS(SI_RGB, 4)
DK_FLOAT_ITEMS(SI_Matrix, 4)
#undef DK_FLOAT_ITEMS

std::size_t SI_FileChunk_fread(void* b, std::size_t size, std::size_t count, DK_Stream* s) {
  // Read as raw bytes, since 88 is not the width of one number; the two numeric fields are then
  // turned in each whole header.
  const std::size_t items = read_items(b, size, count, s, 1);
  if (size >= 8)
    for (std::size_t i = 0; i < items; ++i) fix_chunk_bytes(static_cast<unsigned char*>(b) + i * size);
  return items;
}

std::size_t SI_FileChunk_fwrite(const void* b, std::size_t size, std::size_t count, DK_Stream* s) {
  // Arguments that leave no header fields to convert go to write_items, which returns 0 or writes
  // the bytes unchanged.
  if (!s || size < 8 || count == 0 || count > SIZE_MAX / size) return write_items(b, size, count, s, 1);
  // The conversion works on a copy, so the caller's headers stay in host order.
  std::vector<unsigned char> copy(static_cast<const unsigned char*>(b), static_cast<const unsigned char*>(b) + size * count);
  for (std::size_t i = 0; i < count; ++i) fix_chunk_bytes(copy.data() + i * size);
  return dk_write(s, copy.data(), copy.size()) / size;
}

// Reversal undoes itself, so the same call serves before a write and after a read, and a second
// call restores the first state. A header from SI_FileChunk_fread is already converted.
void SI_fix_SI_FileChunk(SI_FileChunk* chunk) {
  if (chunk) fix_chunk_bytes(reinterpret_cast<unsigned char*>(chunk));
}

long SI_byteswap_read(int fd, void* b, std::size_t size, std::size_t count) {
  return descriptor_read(fd, b, size, count, field_of(size));
}
long SI_float_read(int fd, void* b, std::size_t size, std::size_t count) { return descriptor_read(fd, b, size, count, 4); }
long SI_double_read(int fd, void* b, std::size_t size, std::size_t count) { return descriptor_read(fd, b, size, count, 8); }

// Like the other dk_read calls below, this reads into a local first, so a short read leaves *v
// untouched.
bool dk_readI16(DK_Stream* s, std::int16_t* v) {
  std::int16_t x;
  if (SI_byteswap_fread(&x, 2, 1, s) != 1) return false;
  *v = x;
  return true;
}
bool dk_readI32(DK_Stream* s, std::int32_t* v) {
  std::int32_t x;
  if (SI_byteswap_fread(&x, 4, 1, s) != 1) return false;
  *v = x;
  return true;
}
bool dk_readU32(DK_Stream* s, std::uint32_t* v) {
  std::uint32_t x;
  if (SI_byteswap_fread(&x, 4, 1, s) != 1) return false;
  *v = x;
  return true;
}
bool dk_readF32(DK_Stream* s, float* v) {
  float x;
  // Goes through the checked read: a number the scene cannot hold is noted, yet the call still
  // returns true and stores it.
  if (SI_float_fread(&x, 4, 1, s) != 1) return false;
  *v = x;
  return true;
}
bool dk_writeI16(DK_Stream* s, std::int16_t v) { return SI_byteswap_fwrite(&v, 2, 1, s) == 1; }
bool dk_writeI32(DK_Stream* s, std::int32_t v) { return SI_byteswap_fwrite(&v, 4, 1, s) == 1; }
bool dk_writeU32(DK_Stream* s, std::uint32_t v) { return SI_byteswap_fwrite(&v, 4, 1, s) == 1; }
bool dk_writeF32(DK_Stream* s, float v) { return SI_byteswap_fwrite(&v, 4, 1, s) == 1; }
// Tag bytes go out in the order of the text. Reading them back with dk_readI32 gives the value of
// DK_tag: "ABCD" is 0x41424344.
bool dk_writeTag(DK_Stream* s, const char* tag) { return dk_write(s, tag, 4) == 4; }
