// CRC-16/ARC of a byte buffer (reflected polynomial 0xA001, initial value 0,
// no final inversion), table driven.
#include <array>

#include "toolkit/runtime/api/lx_math.h"

namespace {

constexpr std::array<std::uint16_t, 256> make_table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr auto kTable = make_table();

}  // namespace

std::uint16_t Lx_Crc16(const void* buffer, int length) {
  if (length <= 0 || !buffer) return 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  const unsigned count = static_cast<unsigned>(length) & 0xFFFFu;
  std::uint16_t crc = 0;
  for (unsigned i = 0; i < count; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ bytes[i]) & 0xFFu]);
  return crc;
}
