// Number scanning for the Wavefront readers: the prefix forms of the C
// scanner ("%f", "%lf", "%ld", atoi) over NUL-terminated line text, done
// with std::from_chars so a large file parses at the speed of its bytes.
#pragma once
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "toolkit/runtime/number_rule.h"
#include "toolkit/runtime/text_rules.h"

#include "translator/frontend/import_decimal.h"

namespace wave_numbers {

// The blanks the C scanner skips before a conversion.
inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

inline const char* skip_spaces(const char* p) {
  while (is_space(*p)) ++p;
  return p;
}

// A floating-point number at p (after blanks): true with the value and p
// moved past it. Accepts what strtod accepts in its common forms: the
// plain ones by the exact fast path (import_decimal.h), the rest by
// from_chars. `end` is the text's end (its NUL) when the caller knows it.
template <class Real>
inline bool scan_real(const char*& p, Real& out, const char* end = nullptr) {
  const char* s = skip_spaces(p);
  bool negative = false;
  if (*s == '+' || *s == '-') {
    negative = *s == '-';
    ++s;
    if (*s == '+' || *s == '-') return false;
  }
  // from_chars stops at the first byte that is no part of the number, the
  // NUL at the latest; without a known end the word's end bounds it.
  if (!end) {
    end = s;
    while (*end && !is_space(*end)) ++end;
  }
  {
    Real value{};
    const char* stop = nullptr;
    if (Import_Fast_Decimal(s, end, value, stop)) {
      out = negative ? -value : value;
      p = stop;
      return true;
    }
  }
  // Overflow gives infinity and underflow zero, as the C scanner does.
  Real value{};
  auto [stop, ec] = LX_Read_Real(s, end, value);
  if (ec != std::errc()) return false;
  out = negative ? -value : value;
  p = stop;
  return true;
}

// An integer at p (after blanks), saturated to the range of long long.
inline bool scan_integer(const char*& p, long long& out) {
  const char* s = skip_spaces(p);
  bool negative = false;
  if (*s == '+' || *s == '-') {
    negative = *s == '-';
    ++s;
  }
  if (*s < '0' || *s > '9') return false;
  unsigned long long value = 0;
  bool overflow = false;
  // Eighteen digits cannot overflow; only longer numbers are checked.
  for (int plain = 0; plain < 18 && *s >= '0' && *s <= '9'; ++plain, ++s)
    value = value * 10 + static_cast<unsigned>(*s - '0');
  for (; *s >= '0' && *s <= '9'; ++s) {
    const unsigned digit = static_cast<unsigned>(*s - '0');
    if (value > (ULLONG_MAX - digit) / 10) overflow = true;
    else value = value * 10 + digit;
  }
  if (overflow || value > static_cast<unsigned long long>(LLONG_MAX))
    out = negative ? LLONG_MIN : LLONG_MAX;
  else
    out = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
  p = s;
  return true;
}

// Whether a number read ends its word: at a blank, the text's end or a
// comment.
inline bool ends_word(const char* q, const char* end) { return q == end || *q == '\0' || *q == '#' || is_space(*q); }

// Whether the word at s (up to a blank, the NUL or `end`) begins as a
// number and is none ("1e", "1e+", "0x1p3", "1.5x"), by the one rule.
inline bool malformed_word(const char* s, const char* end) {
  const char* e = s;
  while (!ends_word(e, end)) ++e;
  double value = 0.0;
  return LX_Read_Number_Word({s, static_cast<std::size_t>(e - s)}, &value) == LX_Number_Word::Malformed;
}

// A number that is the whole word [p, end): a word that only begins as one
// ("1e", "0x1p3") is none.
template <class Real>
inline bool scan_word(const char* p, const char* end, Real& out) {
  const char* q = p;
  return scan_real(q, out, end) && q == end;
}

// Up to `count` blank-separated numbers ("%f %f %f"): how many were read,
// or -1 when the word where reading stopped begins as a number and is
// none, which the C scanner would have taken for its first digits.
template <class Real>
inline int scan_reals(const char* p, Real* out, int count, const char* end = nullptr) {
  int read = 0;
  while (read < count) {
    const char* q = p;
    if (!scan_real(q, out[read], end) || !ends_word(q, end)) break;
    p = q;
    ++read;
  }
  if (read < count && malformed_word(skip_spaces(p), end)) return -1;
  return read;
}

// The first of the blank-separated words at p (up to `end` or the NUL)
// whose number the scene cannot hold (LX_Number_Held), as written; empty
// when there is none. For the message of a refusal: read out of line, so
// that the parser's inlined scan has no other caller.
template <class Real>
std::string_view first_number_not_held(const char* p, const char* end = nullptr) {
  const std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
  return LX_First_Number_Not_Held({p, length}, sizeof(Real) == sizeof(float));
}

// atoi: the leading integer, 0 when there is none; kept within int.
inline int leading_int(const char* p) {
  long long value = 0;
  if (!scan_integer(p, value)) return 0;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace wave_numbers
