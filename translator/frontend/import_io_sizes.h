// Byte sizes of the Import I/O records' arrays, computed in size_t with
// overflow checks: counts come from input files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

// count * element bytes, or nothing for a negative count or an overflow.
inline std::optional<std::size_t> Import_IO_Array_Bytes(std::int64_t count, std::size_t element) {
  if (count < 0) return std::nullopt;
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(count), element, &bytes)) return std::nullopt;
  return bytes;
}

// a + b, or nothing when either is missing or the sum overflows.
inline std::optional<std::size_t> Import_IO_Add_Bytes(std::optional<std::size_t> a, std::optional<std::size_t> b) {
  std::size_t sum = 0;
  if (!a || !b || __builtin_add_overflow(*a, *b, &sum)) return std::nullopt;
  return sum;
}

// Allocation sizes the toolkit's allocator takes (a signed 64-bit count).
inline bool Import_IO_Size_Fits(std::optional<std::size_t> bytes) {
  return bytes && *bytes <= static_cast<std::size_t>(INT64_MAX);
}
