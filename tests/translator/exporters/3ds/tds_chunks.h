// A strict reader of the 3D Studio chunk tree for the exporter's tests:
// every chunk's length must hold its payload and sub-chunks exactly, and
// sub-chunks must fill their parent to its end.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tds_test {

// Turns a 3D Studio file held in a string into a tree of chunks and stops at the first length that
// does not fit. read_file starts read_chunks on the whole buffer; for each container, payload_of
// tells how many bytes to skip before read_chunks calls itself on the rest. Ids not listed there
// become leaves, so their contents go unchecked.
struct Chunk {
  std::uint16_t id = 0;
  std::uint32_t length = 0;
  std::size_t offset = 0;  // of the head
  std::vector<Chunk> children;
  // Looks at direct children only and returns the first match. The pointer goes into children, so
  // it lasts only while that vector is unchanged.
  const Chunk* find(std::uint16_t wanted) const {
    for (const Chunk& c : children)
      if (c.id == wanted) return &c;
    return nullptr;
  }
  std::vector<std::uint16_t> ids() const {
    std::vector<std::uint16_t> out;
    for (const Chunk& c : children) out.push_back(c.id);
    return out;
  }
};

// Low byte first: bytes 10 A0 give 0xA010. The casts to unsigned stop bytes above 0x7F from being
// sign-extended. The caller must make sure that both bytes exist.
inline std::uint16_t u16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}
inline std::uint32_t u32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}
inline float f32(const std::string& b, std::size_t at) {
  const std::uint32_t bits = u32(b, at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Bytes of payload before the sub-chunks of a container; -1 for a leaf.
inline long payload_of(const std::string& b, std::uint16_t id, std::size_t body) {
  switch (id) {
    case 0x4D4D: case 0x3D3D: case 0xAFFF: case 0xA010: case 0xA020: case 0xA030: case 0xA040: case 0xA041:
    case 0xA050: case 0x4100: case 0x2100: case 0x1200: case 0xA200: case 0xA204: case 0xA210: case 0xA220:
    case 0xA230: case 0xA33A: case 0xA33C: case 0xA33D:
      return 0;
    case 0x4000: return static_cast<long>(std::strlen(b.data() + body) + 1);
    // A 16-bit count and 8 bytes per face: 12 faces take 2 + 96 = 98 bytes.
    case 0x4120: return 2 + 8L * u16(b, body);
    case 0x4600: return 12;
    case 0x4610: return 20;
    case 0x4700: return 32;
    case 0x7001: return 14;
    case 0x1300: return 4;
    case 0x2200: return 16;
    case 0x3000: return 0;
    default: return -1;
  }
}

// Reads the chunks in [begin, end); false (with `error`) on any mismatch.
inline bool read_chunks(const std::string& b, std::size_t begin, std::size_t end, std::vector<Chunk>& out,
                        std::string& error) {
  std::size_t at = begin;
  while (at < end) {
    if (end - at < 6) {
      error = "truncated head at " + std::to_string(at);
      return false;
    }
    Chunk c;
    c.id = u16(b, at);
    c.length = u32(b, at + 2);
    c.offset = at;
    // A length below 6 cannot cover its own head, and 0 would keep the loop in place forever.
    if (c.length < 6 || c.length > end - at) {
      error = "chunk " + std::to_string(c.id) + " at " + std::to_string(at) + " has length " +
              std::to_string(c.length) + " beyond its parent";
      return false;
    }
    const long payload = payload_of(b, c.id, at + 6);
    if (payload >= 0) {
      if (6 + static_cast<std::size_t>(payload) > c.length) {
        error = "chunk " + std::to_string(c.id) + " too short for its payload";
        return false;
      }
      if (!read_chunks(b, at + 6 + static_cast<std::size_t>(payload), at + c.length, c.children, error)) return false;
    }
    out.push_back(std::move(c));
    // c has been moved from, so the length is read from the stored chunk.
    at += out.back().length;
  }
  return true;
}

// root is set only on success.
inline bool read_file(const std::string& b, Chunk& root, std::string& error) {
  std::vector<Chunk> top;
  if (!read_chunks(b, 0, b.size(), top, error)) return false;
  if (top.size() != 1 || top[0].id != 0x4D4D) {
    error = "not one 0x4D4D chunk";
    return false;
  }
  root = top[0];
  return true;
}

}  // namespace tds_test
