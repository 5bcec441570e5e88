// The one rule every reader, text or binary, holds the numbers it reads
// to: a number the scene cannot hold (infinite, NaN, beyond single
// precision, in which the scene keeps coordinates) refuses its file, said
// by one message that names where it stands, the line of a text file or
// the byte of a binary one. And one reading of a number whose digits lie
// beyond the range of a double, so that no reader takes such a number for
// 0 or for the largest double.
#pragma once
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "toolkit/runtime/abort.h"

// A number the scene holds: finite and within single precision. A larger
// one would be an infinity there, and a point with an infinite coordinate
// turns its finite ones into NaN wherever a matrix places it (0 times
// infinity).
inline bool LX_Number_Held(float value) { return std::fabs(value) <= std::numeric_limits<float>::max(); }
inline bool LX_Number_Held(double value) { return std::fabs(value) <= std::numeric_limits<float>::max(); }
// The same test of n floats at once, for a reader's inner loop: a float
// beyond the range is an infinity, and x - x is 0 for a finite x and NaN
// for any other.
inline bool LX_Numbers_Held(const float* values, std::size_t n) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) sum += values[i] - values[i];
  return sum == 0.0f;
}

// Why a file holding `word`, a number the scene cannot hold, is not read:
// "line 4 holds the number 'inf', which ..." (line 0 when none is known).
std::string LX_Number_Not_Held_Cause(long long line, std::string_view word);
// The same for `value`, read from the bytes of a binary file at `offset`
// (counted from the file's first byte): "byte 96 holds the number 'nan',
// which ...".
std::string LX_Number_Not_Held_At_Byte_Cause(std::uint64_t offset, double value);
// Refuses the `kind` file `path` for such a number: said as a read that
// fails is, and the work in hand is left (LX_Number_Refused, an LX_Abort).
[[noreturn]] void LX_Refuse_Number(const char* kind, const char* path, long long line, std::string_view word);
[[noreturn]] void LX_Refuse_Number_At_Byte(const char* kind, const char* path, std::uint64_t offset, double value);
// Refuses the `kind` file `path` for a word on `line` that begins as a
// number and is none (1e, 1e+, 0x1p3), where a number must stand: "line 4
// holds '1e', which is not a well-formed number", said as a read that
// fails, and the work in hand is left (LX_Abort).
[[noreturn]] void LX_Refuse_Malformed_Number(const char* kind, const char* path, long long line,
                                             std::string_view word);
// What a refusal throws once it has said so: the reader of a file that an
// input names (an object a scene loads) may catch it to pass that file
// over and go on, as a material library holding such a number is.
class LX_Number_Refused : public LX_Abort {
 public:
  explicit LX_Number_Refused(const LX_Abort& said) : LX_Abort(said) {}
};

// The first of the blank-separated words of `text` that reads as a number
// the scene cannot hold, as written; empty when there is none. For the
// message of a line a reader found such a number on: each word is read as
// the reader read it, as a float (`single`) or as a double.
std::string_view LX_First_Number_Not_Held(std::string_view text, bool single);

// What a word of text is as a number, read whole by the one rule: a
// number (its value set), a number the scene cannot hold ("inf",
// "infinity", "nan", "nan(...)" in any case, or beyond single precision;
// its value set), a malformed number (a word that begins as one, with a
// sign, a digit or a point and a digit, and is none: 1e, 1e+, 0x1p3, 1.5x,
// 1.2.3), or no number at all (a name, a lone sign or point).
enum class LX_Number_Word { Number, Not_Held, Malformed, None };
LX_Number_Word LX_Read_Number_Word(std::string_view word, double* value);
// Why a file holding such a malformed `word` on `line` is not read: "line
// 4 holds '1e', which is not a well-formed number" ("it holds" for line 0).
std::string LX_Malformed_Number_Cause(long long line, std::string_view word);

// The value of a number that std::from_chars finds beyond the double
// range (result_out_of_range), given the characters it matched: an
// infinity of its sign when too large, a zero of its sign when too small,
// as the C library's strtod gives.
double LX_Out_Of_Range_Number(std::string_view number);
// A double as a float, a value beyond single precision as an infinity of
// its sign (the conversion alone is undefined there).
inline float LX_Narrow_Number(double value) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  if (std::fabs(value) > std::numeric_limits<float>::max() && !std::isnan(value))
    return value > 0 ? kInfinity : -kInfinity;
  return static_cast<float>(value);
}
// std::from_chars of a float or double over [first, last), with a number
// beyond its range read by the rule above (an infinity or 0, and no
// error): every reader's parse of a number goes through here.
template <class Real>
std::from_chars_result LX_Read_Real(const char* first, const char* last, Real& value) {
  std::from_chars_result result = std::from_chars(first, last, value);
  if (result.ec == std::errc::result_out_of_range) {
    const double wide = LX_Out_Of_Range_Number({first, static_cast<std::size_t>(result.ptr - first)});
    if constexpr (sizeof(Real) == sizeof(float))
      value = LX_Narrow_Number(wide);
    else
      value = wide;
    result.ec = std::errc();
  }
  return result;
}
