// The number formats of the text exporters, written straight into a buffer:
// printf's "%g" and "%f" (six digits) and decimal integers, byte for byte
// what printf gives. Each call returns the end of the number; it may use
// the buffer up to its room (kExportGRoom, kExportNumberRoom, kExportIntRoom)
// as scratch, so whole words can be copied at once.
//
// Most numbers exported are floats of moderate size. Their exact value
// times a power of ten up to 10^12 is exact in a double (24 + 28
// significant bits), so rounding that product to a whole number, ties to
// even, rounds exactly as printf does, and the digits come from a table of
// pairs. Everything else (doubles that are no float, very large or very
// small magnitudes, NaN and infinities) goes through std::to_chars, which
// formats as printf does too, only several times more slowly.
//
// The vector forms at the end are the lines of the OBJ and ASCII STL
// writers (and the other text writers'): pure functions of their numbers,
// so that blocks of lines can be made on any thread.
#pragma once
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "toolkit/runtime/api/lx_types.h"

inline constexpr std::size_t kExportNumberRoom = 400;  // "%f" of the largest double, with sign
inline constexpr std::size_t kExportGRoom = 32;        // "%g": "-1.23457e-308" and scratch
inline constexpr std::size_t kExportIntRoom = 24;      // "%lld": sign and 20 digits

namespace export_number_detail {

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr std::uint64_t kPowers[] = {1ull,
                                            10ull,
                                            100ull,
                                            1000ull,
                                            10000ull,
                                            100000ull,
                                            1000000ull,
                                            10000000ull,
                                            100000000ull,
                                            1000000000ull,
                                            10000000000ull,
                                            100000000000ull,
                                            1000000000000ull,
                                            10000000000000ull,
                                            100000000000000ull,
                                            1000000000000000ull,
                                            10000000000000000ull,
                                            100000000000000000ull,
                                            1000000000000000000ull,
                                            10000000000000000000ull};

inline constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

// `n` (below 10^6) as exactly six digits, leading zeros kept.
inline void six_digits(char* p, std::uint32_t n) {
  const std::uint32_t high = n / 10000;
  const std::uint32_t low4 = n - high * 10000;
  const std::uint32_t middle = low4 / 100;
  const std::uint32_t low = low4 - middle * 100;
  std::memcpy(p, kPairs + 2 * high, 2);
  std::memcpy(p + 2, kPairs + 2 * middle, 2);
  std::memcpy(p + 4, kPairs + 2 * low, 2);
}

// Trailing zeros of six digits (100000 to 999999), two digits at a time.
inline int trailing_zeros(std::uint32_t digits) {
  auto zeros_of_pair = [](std::uint32_t pair) { return pair % 10 == 0 ? 1 : 0; };
  if (const std::uint32_t low = digits % 100; low != 0) return zeros_of_pair(low);
  if (const std::uint32_t middle = (digits / 100) % 100; middle != 0) return 2 + zeros_of_pair(middle);
  return 4 + zeros_of_pair(digits / 10000);
}

// The whole number nearest to x (0 <= x < 2^63), ties to the even one.
inline std::uint64_t round_even(double x) {
  auto whole = static_cast<std::uint64_t>(x);
  const double fraction = x - static_cast<double>(whole);  // exact
  if (fraction > 0.5 || (fraction == 0.5 && (whole & 1))) ++whole;
  return whole;
}

// True when `value` is a float (and so its products with kPow10 exact).
inline bool is_float(double value) {
  return std::fabs(value) <= 3.4028234663852886e38 && static_cast<double>(static_cast<float>(value)) == value;
}

inline char* g_by_to_chars(char* p, double value) {
  return std::to_chars(p, p + kExportGRoom, value, std::chars_format::general, 6).ptr;
}

}  // namespace export_number_detail

// Decimal digits of n, no leading zeros.
inline char* Export_Format_Unsigned(char* p, std::uint64_t n) {
  using namespace export_number_detail;
  // The length from the bit length (1233 / 4096 is just above log10(2)).
  const int guess = (std::bit_width(n | 1) * 1233) >> 12;
  const int length = guess + 1 - ((n | 1) < kPowers[guess]);
  char* q = p + length;
  while (n >= 100) {
    q -= 2;
    std::memcpy(q, kPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) std::memcpy(q - 2, kPairs + 2 * n, 2);
  else q[-1] = static_cast<char>('0' + n);
  return p + length;
}

// "%lld".
inline char* Export_Format_Int(char* p, long long value) {
  if (value < 0) {
    *p++ = '-';
    return Export_Format_Unsigned(p, 0ull - static_cast<unsigned long long>(value));
  }
  return Export_Format_Unsigned(p, static_cast<unsigned long long>(value));
}

// "%f": six decimals.
inline char* Export_Format_F(char* p, double value) {
  using namespace export_number_detail;
  const double magnitude = std::fabs(value);
  if (magnitude < 9.0e12 && is_float(value)) {
    const std::uint64_t whole = round_even(magnitude * 1e6);
    if (std::signbit(value)) *p++ = '-';
    const std::uint64_t units = whole / 1000000;
    if (units < 10) *p++ = static_cast<char>('0' + units);
    else p = Export_Format_Unsigned(p, units);
    *p++ = '.';
    six_digits(p, static_cast<std::uint32_t>(whole - units * 1000000));
    return p + 6;
  }
  return std::to_chars(p, p + kExportNumberRoom, value, std::chars_format::fixed, 6).ptr;
}

// "%g": six significant digits, trailing zeros dropped, the exponent form
// below 1e-4 and from 1e6 on.
inline char* Export_Format_G(char* p, double value) {
  using namespace export_number_detail;
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) {
    if (std::signbit(value)) *p++ = '-';
    *p++ = '0';
    return p;
  }
  // Floats from 1e-7 up to 999999.5, which round at 10^-12 to 10^0.
  if (magnitude >= 1e-7 && magnitude < 999999.5 && is_float(value)) {
    // The decimal exponent is floor(log10(2^e)) or one more, e the binary one.
    const int binary = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
    int exponent = (binary * 78913) >> 18;
    if (exponent < 5) ++exponent;
    double scaled = magnitude * kPow10[5 - exponent];
    if (scaled < 1e5 && exponent > -7) {
      --exponent;
      scaled = magnitude * kPow10[5 - exponent];
    }
    std::uint32_t digits = static_cast<std::uint32_t>(round_even(scaled));
    if (digits == 1000000) {
      digits = 100000;
      ++exponent;
    }
    // Just below 1e-7 the table ends; from 999999.5 on the exponent form.
    if (scaled < 1e5 || exponent > 5) return g_by_to_chars(p, value);
    // The digits, then whole words copied and the end moved on by the
    // part that counts (the room allows for the rest).
    char text[16] = {};
    six_digits(text, digits);
    const int count = 6 - trailing_zeros(digits);
    if (std::signbit(value)) *p++ = '-';
    if (exponent < -4) {
      p[0] = text[0];
      p[1] = '.';
      std::memcpy(p + 2, text + 1, 8);
      p += count > 1 ? count + 1 : 1;
      std::memcpy(p, "e-0", 4);
      p[3] = static_cast<char>('0' - exponent);
      return p + 4;
    }
    if (exponent < 0) {
      std::memcpy(p, "0.000000", 8);
      p += 1 - exponent;
      std::memcpy(p, text, 8);
      return p + count;
    }
    const int whole = exponent + 1;
    std::memcpy(p, text, 8);
    p += whole;
    if (count > whole) {
      *p = '.';
      std::memcpy(p + 1, text + whole, 8);
      p += 1 + count - whole;
    }
    return p;
  }
  return g_by_to_chars(p, value);
}

// Magnitudes below this are written as zero, so that rounding noise of the
// transforms does not show up as 1e-08 in the files.
inline constexpr float kExportZero = 1e-6f;
inline float Export_Flush_Small(float v) { return std::fabs(v) < kExportZero ? 0.0f : v; }

// "0.0 ", "1.0 ", "-1.0 ", or the value as "%f" and a blank.
inline char* Export_Format_Short_F(char* p, float v) {
  if (v == 0.0f) {
    std::memcpy(p, "0.0 ", 4);
    return p + 4;
  }
  if (v == 1.0f) {
    std::memcpy(p, "1.0 ", 4);
    return p + 4;
  }
  if (v == -1.0f) {
    std::memcpy(p, "-1.0 ", 5);
    return p + 5;
  }
  p = Export_Format_F(p, v);
  *p = ' ';
  return p + 1;
}

// The room of the two vector forms.
inline constexpr std::size_t kExportVectorGRoom = 3 * (1 + kExportGRoom);
inline constexpr std::size_t kExportVectorFRoom = 3 * (kExportNumberRoom + 1);

// " %g %g %g".
inline char* Export_Format_G3(char* p, float a, float b, float c) {
  for (const float v : {a, b, c}) {
    *p++ = ' ';
    p = Export_Format_G(p, v);
  }
  return p;
}

// " %g %g %g" of a vector, magnitudes below kExportZero as 0.
inline char* Export_Format_Vector_G(char* p, const LdVector& v) {
  return Export_Format_G3(p, Export_Flush_Small(v.x), Export_Flush_Small(v.y), Export_Flush_Small(v.z));
}

// Export_Format_Short_F of each coordinate, magnitudes below kExportZero
// as 0.
inline char* Export_Format_Vector_Short_F(char* p, const LdVector& v) {
  for (int i = 0; i < 3; ++i) p = Export_Format_Short_F(p, Export_Flush_Small(v[i]));
  return p;
}
