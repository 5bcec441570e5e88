// CRC-16/ARC of a byte buffer (reflected polynomial 0xA001, initial value 0,
// no final inversion), table driven; and the MacBinary II header CRC
// (polynomial 0x1021 unreflected, initial value 0, no final inversion).
#include <array>

#include "toolkit/runtime/api/lx_math.h"

namespace {

constexpr std::array<std::uint16_t, 256> make_table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    // Eight shifts run one byte through the register from its low bit up, so that one lookup can
    // later replace eight steps. Entry 1 ends as 0xC0C1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr auto kTable = make_table();

constexpr std::array<std::uint16_t, 256> make_ccitt_table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    // Bits shifted past bit 15 stay in the wider unsigned and are dropped by the cast below: entry
    // 1 reaches 0x8000 after seven shifts, and the eighth gives 0x11021, stored as 0x1021.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000u) ? (crc << 1) ^ 0x1021u : crc << 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr auto kCcittTable = make_ccitt_table();

}  // namespace

std::uint16_t Lx_Crc16(const void* buffer, int length) {
  if (length <= 0 || !buffer) return 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  // Only the low 16 bits of the length count: 65536 yields 0, and 65537 covers one byte.
  const unsigned count = static_cast<unsigned>(length) & 0xFFFFu;
  std::uint16_t crc = 0;
  for (unsigned i = 0; i < count; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ bytes[i]) & 0xFFu]);
  return crc;
}

std::uint16_t lx_macbinary_crc16(const void* buffer, std::size_t length) {
  if (!buffer) return 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::uint16_t crc = 0;
  // The register shifts left here, so its high byte picks the table entry.
  for (std::size_t i = 0; i < length; ++i)
    crc = static_cast<std::uint16_t>((crc << 8) ^ kCcittTable[((crc >> 8) ^ bytes[i]) & 0xFFu]);
  return crc;
}
