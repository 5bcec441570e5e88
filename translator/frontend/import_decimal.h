// Exact fast reading of the decimal numbers text formats are written in,
// for the importers of text files: digits with an optional point and
// exponent ("-12.345678", "0.00999999978", "6.9876769e-05"), read with one
// multiplication or division in double precision, or refused so that the
// caller falls back on std::from_chars.
//
// With at most 2^53 as the digits and a power of ten up to 10^22, both
// exact in a double, one operation rounds correctly (Clinger's fast path).
// A float is that double rounded once more, which gives the float nearest
// the text unless the double lies exactly halfway between two floats;
// those are refused too.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace import_decimal_detail {

// Eight ASCII digits at p (all of them digits) as their value, read as one
// little-endian word; false when any of the eight is no digit.
inline bool eight_digits(const char* p, std::uint64_t& value) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap64(v);
  if ((((v & 0xF0F0F0F0F0F0F0F0ull) | (((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4))) !=
      0x3333333333333333ull)
    return false;
  v -= 0x3030303030303030ull;
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) +
       (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
      32;
  value = static_cast<std::uint32_t>(v);
  return true;
}

// Four ASCII digits at p as their value; false when any is no digit.
inline bool four_digits(const char* p, std::uint32_t& value) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap32(v);
  if (((v & 0xF0F0F0F0u) | (((v + 0x06060606u) & 0xF0F0F0F0u) >> 4)) != 0x33333333u) return false;
  v -= 0x30303030u;
  v = v * 10 + (v >> 8);  // the two pairs in bytes 0 and 2
  value = (v & 0xFF) * 100 + ((v >> 16) & 0xFF);
  return true;
}

// Digits from p on (before end) into mantissa, eight or four at a time
// where the run is long (`wide`: the fractions, where runs are), one at a
// time otherwise; false when they would make more than 18 digits in all.
inline bool read_digits(const char*& p, const char* end, std::uint64_t& mantissa, int& digits, int& count,
                        bool wide) {
  const char* start = p;
  if (wide) {
    std::uint64_t eight;
    while (end - p >= 8 && eight_digits(p, eight)) {
      if ((digits += 8) > 18) return false;
      mantissa = mantissa * 100000000u + eight;
      p += 8;
    }
    std::uint32_t four;
    if (end - p >= 4 && four_digits(p, four)) {
      if ((digits += 4) > 18) return false;
      mantissa = mantissa * 10000u + four;
      p += 4;
    }
  }
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    if (++digits > 18) return false;
    mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  }
  count = static_cast<int>(p - start);
  return true;
}

}  // namespace import_decimal_detail

// Reads the number at s (no sign, no blanks: the caller handles those)
// up to `end`; true with the value and `stop` past it. False, having
// decided nothing, for anything the fast path cannot read exactly: more
// than 18 digits, exponents beyond the range above, an "e" without digits,
// and "inf", "nan" and hexadecimal forms.
template <class Real>
inline bool Import_Fast_Decimal(const char* s, const char* end, Real& out, const char*& stop) {
  static_assert(sizeof(Real) == 4 || sizeof(Real) == 8);
  constexpr std::uint64_t kMaxMantissa = std::uint64_t{1} << 53;
  constexpr int kMaxPower = 22;
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  using import_decimal_detail::read_digits;
  std::uint64_t mantissa = 0;
  int digits = 0, power = 0, count = 0;
  const char* p = s;
  if (!read_digits(p, end, mantissa, digits, count, false)) return false;
  bool any = count > 0;
  if (p < end && *p == '.') {
    ++p;
    if (!read_digits(p, end, mantissa, digits, count, true)) return false;
    power = -count;
    any = any || count > 0;
  }
  if (!any || mantissa > kMaxMantissa) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    int exponent = 0, exponent_digits = 0;
    for (; q < end && *q >= '0' && *q <= '9'; ++q) {
      if (++exponent_digits > 4) return false;
      exponent = exponent * 10 + (*q - '0');
    }
    if (exponent_digits == 0) return false;
    power += negative ? -exponent : exponent;
    p = q;
  }
  if (power < -kMaxPower || power > kMaxPower) return false;
  const double wide = power < 0 ? static_cast<double>(mantissa) / kPowers[-power]
                                : static_cast<double>(mantissa) * kPowers[power];
  if constexpr (sizeof(Real) == 4) {
    // The values here (0, or 1e-22 to 2^53 * 1e22) are normal floats: a
    // double halfway between two of them has its 29 low mantissa bits 100...0.
    constexpr std::uint64_t kLow = (std::uint64_t{1} << 29) - 1;
    if ((std::bit_cast<std::uint64_t>(wide) & kLow) == (std::uint64_t{1} << 28)) return false;
  }
  out = static_cast<Real>(wide);
  stop = p;
  return true;
}
