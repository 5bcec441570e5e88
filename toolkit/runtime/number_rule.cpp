// The number rule of every reader (number_rule.h).
#include "toolkit/runtime/number_rule.h"

#include <charconv>
#include <cstdlib>
#include <limits>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"

namespace {

// A word of any length could be read as a number; a message shows its start.
std::string shown(std::string_view word) {
  // A word of exactly 40 characters is shown whole; one of 60 shows its first 40 and then "...".
  constexpr std::size_t kShown = 40;
  std::string start(word.substr(0, kShown));
  if (word.size() > kShown) start += "...";
  return start;
}

// Where a text's word stands: "line 4", or "it" when no line is known.
std::string at_line(long long line) { return line > 0 ? LX_Format("line %lld", line) : std::string("it"); }

// "<where> holds the number '<word>', which ...": the one message.
std::string not_held_cause(const std::string& where, std::string_view word) {
  return LX_Format("%s holds the number '%s', which is not finite or lies beyond single precision (3.4e38)",
                   where.c_str(), shown(word).c_str());
}

// The abort is thrown again as LX_Number_Refused, so a caller can tell a refused number from other
// aborts and pass over just that file.
[[noreturn]] void refuse(const char* kind, const char* path, const std::string& why) {
  try {
    LX_Leave_File_Unread("LX_Refuse_Number()", kind, path, why);
  } catch (const LX_Abort& said) {
    throw LX_Number_Refused(said);
  }
}

// Space, and tab through carriage return, whatever the locale.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the letters of text are lowered, so word must be given in lower case.
bool lower_starts(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (lower(text[k]) != word[k]) return false;
  return true;
}

// "inf", "infinity", "nan" or "nan(chars)" in any case, the whole text.
bool special_word(std::string_view text) {
  if (text.size() == 3 && (lower_starts(text, "inf") || lower_starts(text, "nan"))) return true;
  if (text.size() == 8 && lower_starts(text, "infinity")) return true;
  // Five characters is the shortest form, "nan()"; the part between the parentheses may be empty.
  if (text.size() < 5 || !lower_starts(text, "nan(") || text.back() != ')') return false;
  for (char c : text.substr(4, text.size() - 5))
    if (!((c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_')) return false;
  return true;
}

// The word's number as a reader of Real reads it; false when it begins
// with no number.
template <class Real>
bool word_value(std::string_view word, double* out) {
  // std::from_chars accepts a minus sign but no leading plus, so the plus is stepped over.
  const char* first = word.data() + (word.starts_with('+') ? 1 : 0);
  Real value{};
  // Only a failure to match counts. Trailing characters are ignored, so "1.5x" gives 1.5, and a
  // number out of range comes back as an infinity or zero without an error.
  if (LX_Read_Real(first, word.data() + word.size(), value).ec != std::errc()) return false;
  *out = value;
  return true;
}

}  // namespace

std::string LX_Number_Not_Held_Cause(long long line, std::string_view word) {
  return not_held_cause(at_line(line), word);
}

std::string LX_Number_Not_Held_At_Byte_Cause(std::uint64_t offset, double value) {
  return not_held_cause(LX_Format("byte %llu", static_cast<unsigned long long>(offset)), LX_Format("%g", value));
}

void LX_Refuse_Number(const char* kind, const char* path, long long line, std::string_view word) {
  refuse(kind, path, LX_Number_Not_Held_Cause(line, word));
}

void LX_Refuse_Number_At_Byte(const char* kind, const char* path, std::uint64_t offset, double value) {
  refuse(kind, path, LX_Number_Not_Held_At_Byte_Cause(offset, value));
}

std::string LX_Malformed_Number_Cause(long long line, std::string_view word) {
  return LX_Format("%s holds '%s', which is not a well-formed number", at_line(line).c_str(), shown(word).c_str());
}

// Throws a plain LX_Abort, not LX_Number_Refused, so a handler for the latter does not catch it.
void LX_Refuse_Malformed_Number(const char* kind, const char* path, long long line, std::string_view word) {
  LX_Leave_File_Unread("LX_Refuse_Malformed_Number()", kind, path, LX_Malformed_Number_Cause(line, word));
}

// Checks the word's form by hand before converting it, since the conversion alone would accept a
// valid beginning. *value is written for Number and Not_Held and left alone for None and
// Malformed.
LX_Number_Word LX_Read_Number_Word(std::string_view word, double* value) {
  const std::size_t n = word.size();
  std::size_t i = 0;
  const bool negative = n > 0 && word[0] == '-';
  if (n > 0 && (word[0] == '+' || word[0] == '-')) ++i;
  const std::string_view rest = word.substr(i);
  if (special_word(rest)) {
    const double magnitude = lower_starts(rest, "nan") ? std::numeric_limits<double>::quiet_NaN()
                                                       : std::numeric_limits<double>::infinity();
    *value = negative ? -magnitude : magnitude;
    return LX_Number_Word::Not_Held;
  }
  // Moves i past a run of digits and returns its length, which may be 0.
  auto digits = [&] {
    const std::size_t from = i;
    while (i < n && word[i] >= '0' && word[i] <= '9') ++i;
    return i - from;
  };
  std::size_t mantissa = digits();
  if (i < n && word[i] == '.') {
    ++i;
    // Digits on either side of the point are enough: "1." and ".5" both pass.
    mantissa += digits();
  }
  // No digit so far means a name, a lone sign or a lone point. This also settles the empty word,
  // so word[0] below exists.
  if (mantissa == 0) return LX_Number_Word::None;
  if (i < n && (word[i] == 'e' || word[i] == 'E')) {
    ++i;
    if (i < n && (word[i] == '+' || word[i] == '-')) ++i;
    if (digits() == 0) return LX_Number_Word::Malformed;
  }
  // Anything left over spoils the number: "0x1p3" stops at the x and "1.2.3" at the second point.
  if (i != n) return LX_Number_Word::Malformed;
  // The form is already proved, so the result code needs no test. "1e999" arrives as an infinity
  // and "1e39" as a finite double above the float range; both are Not_Held.
  LX_Read_Real(word.data() + (word[0] == '+' ? 1 : 0), word.data() + n, *value);
  return LX_Number_Held(*value) ? LX_Number_Word::Number : LX_Number_Word::Not_Held;
}

// The result is a view into text and lives no longer than it. The precision matters at the edge:
// 3.4028235e38 rounds to the largest float and is held when read as a float, but as a double it
// lies just above that and is returned.
std::string_view LX_First_Number_Not_Held(std::string_view text, bool single) {
  for (std::size_t at = 0; at < text.size();) {
    while (at < text.size() && is_blank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !is_blank(text[end])) ++end;
    const std::string_view word = text.substr(at, end - at);
    double value = 0.0;
    const bool read = single ? word_value<float>(word, &value) : word_value<double>(word, &value);
    // Blanks at the end of the text leave an empty word, which must not be taken for a find.
    if (!word.empty() && read && !LX_Number_Held(value)) return word;
    at = end;
  }
  return {};
}

double LX_Out_Of_Range_Number(std::string_view number) {
  // strtod reads the digits whatever their count and says which way they
  // left the range; from_chars matched them already, so it reads them all.
  const std::string text(number);
  return std::strtod(text.c_str(), nullptr);
}
