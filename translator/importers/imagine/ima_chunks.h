// The bounded chunk framing shared by the binary TDDD and staging readers:
// IFF identifiers as numbers, the big-endian primitives of the format read
// from a cursor, and the sub-chunk loop, which refuses a chunk that runs
// past its parent and skips the pad byte of an odd size.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "toolkit/runtime/byte_reader.h"
#include "translator/importers/imagine/ima_records.h"

constexpr std::uint32_t ima_tag(const char (&text)[5]) {
  return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
         (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

// One sub-chunk: its identifier (as text and number) and a cursor over
// exactly its data.
struct Ima_Chunk {
  char id[5] = {};
  std::uint32_t tag = 0;
  LX_Byte_Cursor body;
};

// The next sub-chunk of `parent` into `chunk`; false when the parent is
// used up. A header or a size past the parent fails the read, naming
// `where` (the parent's identifier).
bool ima_next_chunk(LX_Byte_Cursor& parent, Ima_Chunk& chunk, const char* where);
// True when the chunk holds at least n bytes; else the chunk is reported
// as too short (and is to be skipped).
bool ima_chunk_holds(const Ima_Chunk& chunk, std::size_t n);
// True when `count` entries of `size` bytes fit in what the chunk has left;
// else reported and to be skipped.
bool ima_count_fits(const Ima_Chunk& chunk, std::uint64_t count, std::size_t size);

inline double ima_fract(LX_Byte_Cursor& c) {
  const auto whole = static_cast<std::int16_t>(c.U16_BE());
  const std::uint16_t fraction = c.U16_BE();
  return whole + fraction / 65536.0;
}
inline TDDD_Vec3 ima_vector(LX_Byte_Cursor& c) {
  TDDD_Vec3 v;
  v.x = ima_fract(c);
  v.y = ima_fract(c);
  v.z = ima_fract(c);
  return v;
}
inline TDDD_RGB ima_color(LX_Byte_Cursor& c) {
  c.U8();  // pad
  TDDD_RGB rgb;
  rgb[0] = c.U8();
  rgb[1] = c.U8();
  rgb[2] = c.U8();
  return rgb;
}
// n bytes of text into a field of `capacity` characters and a NUL: the
// text ends at its first NUL; what does not fit is passed over.
inline void ima_text(LX_Byte_Cursor& c, std::size_t n, char* field, std::size_t capacity) {
  std::memset(field, 0, capacity + 1);
  if (n > c.Remaining()) n = c.Remaining();
  const std::size_t keep = n < capacity ? n : capacity;
  std::memcpy(field, c.Here(), keep);
  c.Skip(n);
}
inline std::string ima_text(LX_Byte_Cursor& c, std::size_t n, std::size_t capacity) {
  if (n > c.Remaining()) n = c.Remaining();
  std::string s(reinterpret_cast<const char*>(c.Here()), n < capacity ? n : capacity);
  c.Skip(n);
  const std::size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s;
}
