// The text form's primitive reads: each scans one word of the open object's
// text at the position, then passes over the whitespace and '#' comments
// that follow. The open text always ends in a NUL at `end`.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "metafile3d/reader/file_access.h"
#include "metafile3d/reader/forms.h"
#include "metafile3d/reader/primitives.h"
#include "metafile3d/reader/text_form.h"
#include "toolkit/runtime/text_rules.h"

namespace {

// Reads numbers, strings, raw bytes, labels and references from the open object's text, and offers
// them to the record readers as a table of function pointers, gMF3D_TextAccessor. The state they
// share is in the stream: `data`, `position` and `end`. A read scans ahead with a local index and,
// when the word is good, hands the length to finish(), which moves the position to the start of
// the next word. The next read therefore expects no whitespace in front of it. A failed number,
// string or label leaves the position where it was; t_raw, which takes several words, does not.
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_alnum(unsigned char c) { return std::isalnum(c) != 0; }

const unsigned char* here(const MF3DFile* s) { return s->data + s->position; }
// Gives 0 at the end of the text, so callers can compare with '"', '|' or ')' without a bounds
// check of their own.
unsigned char peek(const MF3DFile* s) { return s->position < s->end ? s->data[s->position] : 0; }

// A number the scene cannot hold (LX_Number_Held) at data[at], `length`
// bytes: noted, and the read ends.
std::int32_t not_held(MF3DFile* s, std::uint64_t at, std::uint64_t length) {
  s->notHeldWord.assign(reinterpret_cast<const char*>(s->data + at), static_cast<std::size_t>(length));
  // `at` counts from the start of `data`; textObjectAt shifts it by where that text lies. With
  // textObjectAt 200 and a word at 15, 215 is noted.
  s->notHeldAt = s->textObjectAt + at;
  return kMF3D_NumberNotHeld;
}

// A word at data[at] that begins as a number and is none: noted as above.
std::int32_t malformed(MF3DFile* s, std::uint64_t at, std::uint64_t length) {
  // Called for the fields it sets; its return code is dropped in favour of the one below.
  not_held(s, at, length);
  return kMF3D_MalformedNumber;
}

// `consumed` counts from the current position, not from the start of the word, so leading
// characters a scanner passed over must be included.
std::int32_t finish(MF3DFile* s, std::uint64_t consumed) {
  s->position += consumed;
  MF3D_SkipWhitespace(s);
  return kMF3D_NoErr;
}

// The integer scanner: '-', '+' and digits, a '-' anywhere making the value
// negative. A value beyond 32 bits does not scan.
std::int32_t scan_long(MF3DFile* s, bool* negative, std::uint64_t* magnitude) {
  if (!s->data) return kMF3D_ParseError;
  std::uint64_t i = s->position, value = 0;
  bool digits = false, minus = false;
  for (; i < s->end; ++i) {
    const unsigned char c = s->data[i];
    if (c == '-') {
      // The sign is only remembered, wherever it stands: "5-3" scans as the digits 53 with a
      // minus, so t_int32 gives -53.
      minus = true;
    } else if (c == '+') {
    } else if (is_digit(c)) {
      digits = true;
      value = value * 10 + (c - '0');
      // Testing after each digit also keeps the 64-bit sum from overflowing: it is at most
      // 4294967295 before the next digit multiplies it by ten.
      if (value > 0xFFFFFFFFull) return kMF3D_ParseError;
    } else {
      break;
    }
  }
  // A word of signs alone, such as "+-", is no number.
  if (!digits) return kMF3D_ParseError;
  *negative = minus;
  *magnitude = value;
  return finish(s, i - s->position);
}

// "%hu" / "%hd": an optional sign, then digits.
std::int32_t scan_short(MF3DFile* s, bool isSigned, std::uint16_t* out) {
  if (!s->data) return kMF3D_ParseError;
  std::uint64_t i = s->position, value = 0;
  bool minus = false;
  // Takes one sign at most. In "+-5" the '-' is then no digit, so the read fails below with
  // nothing consumed.
  if (i < s->end && (s->data[i] == '-' || s->data[i] == '+')) minus = s->data[i++] == '-';
  const std::uint64_t first = i;
  for (; i < s->end && is_digit(s->data[i]); ++i) {
    value = value * 10 + (s->data[i] - '0');
    // A coarse bound that keeps long digit runs from overflowing; the exact limits depend on sign
    // and type and are tested after the loop.
    if (value > 65536) return kMF3D_ParseError;
  }
  if (i == first) return kMF3D_ParseError;
  // Signed reads take -32768 to 32767. Unsigned reads limit only the magnitude and wrap a minus
  // around, so "-1" gives 65535.
  if (isSigned ? (minus ? value > 32768 : value > 32767) : value > 65535) return kMF3D_ParseError;
  *out = static_cast<std::uint16_t>(minus ? 0u - value : value);
  return finish(s, i - s->position);
}

std::int32_t t_uns16(MF3DFile* s, std::uint16_t* v) { return scan_short(s, false, v); }
std::int32_t t_int16(MF3DFile* s, std::int16_t* v) {
  std::uint16_t u;
  if (std::int32_t code = scan_short(s, true, &u)) return code;
  *v = static_cast<std::int16_t>(u);
  return kMF3D_NoErr;
}
std::int32_t t_uns8(MF3DFile* s, std::uint8_t* v) {
  std::uint16_t u;
  if (std::int32_t code = scan_short(s, false, &u)) return code;
  *v = static_cast<std::uint8_t>(u);
  return kMF3D_NoErr;
}
std::int32_t t_int8(MF3DFile* s, std::int8_t* v) {
  std::uint16_t u;
  if (std::int32_t code = scan_short(s, true, &u)) return code;
  *v = static_cast<std::int8_t>(static_cast<std::uint8_t>(u));
  return kMF3D_NoErr;
}

std::int32_t t_uns32(MF3DFile* s, std::uint32_t* v) {
  bool neg;
  std::uint64_t m;
  if (std::int32_t code = scan_long(s, &neg, &m)) return code;
  *v = static_cast<std::uint32_t>(m);
  return kMF3D_NoErr;
}
std::int32_t t_int32(MF3DFile* s, std::int32_t* v) {
  bool neg;
  std::uint64_t m;
  // scan_long has already moved the position when the range is tested below, so the start is kept
  // to undo that.
  const std::uint64_t start = s->position;
  if (std::int32_t code = scan_long(s, &neg, &m)) return code;
  // The negative side reaches one further: -2147483648 passes, 2147483648 does not. The negation
  // below is done in 64 bits because 2147483648 has no 32-bit signed form.
  if (m > (neg ? 0x80000000ull : 0x7FFFFFFFull)) {
    s->position = start;
    return kMF3D_ParseError;
  }
  *v = neg ? static_cast<std::int32_t>(-static_cast<std::int64_t>(m)) : static_cast<std::int32_t>(m);
  return kMF3D_NoErr;
}
std::int32_t t_uns64(MF3DFile* s, std::uint64_t* v) {
  std::uint32_t low;
  if (std::int32_t code = t_uns32(s, &low)) return code;
  *v = low;
  return kMF3D_NoErr;
}
std::int32_t t_int64(MF3DFile* s, std::int64_t* v) {
  // Sign-extended: a negative value keeps its sign in 64 bits.
  std::int32_t low;
  if (std::int32_t code = t_int32(s, &low)) return code;
  *v = low;
  return kMF3D_NoErr;
}

// A character of a word where a number stands: a word is read whole, so
// that 0x1p3 or 1.5e3e2 is no number followed by more.
inline bool word_goes_on(unsigned char c) { return is_alnum(c) || c == '.' || c == '_' || c == '+' || c == '-'; }

// The real scanner of both widths: the word at the position, read whole
// by the number rule (LX_Read_Number_Word). A word that is no number at
// all is a parse error, and the position stays; a number the scene cannot
// hold and a malformed number end the read.
std::int32_t scan_real(MF3DFile* s, double* v) {
  if (!s->data) return kMF3D_ParseError;
  std::uint64_t i = s->position;
  while (i < s->end && (s->data[i] == ' ' || s->data[i] == '\t' || s->data[i] == '\n')) ++i;
  // The word starts after the skipped blanks, but lengths given to finish() still count from
  // s->position, so that the blanks are consumed too.
  const std::uint64_t start = i;
  while (i < s->end && word_goes_on(s->data[i])) ++i;
  // "nan(chars)" takes its parentheses.
  if (i < s->end && s->data[i] == '(') {
    // `close` is the first character after '(', where the search for ')' begins.
    const std::uint64_t close = i + 1;
    std::uint64_t k = close;
    while (k < s->end && (is_alnum(s->data[k]) || s->data[k] == '_')) ++k;
    const std::string_view name(reinterpret_cast<const char*>(s->data + start), i - start);
    double nan = 0.0;
    // The parentheses join the word only if the part before them, with "()" added, is classed as
    // Not_Held. So "nan(12)" becomes one word of seven characters; otherwise the word ends before
    // '('.
    if (k < s->end && s->data[k] == ')' &&
        LX_Read_Number_Word(std::string(name) + "()", &nan) == LX_Number_Word::Not_Held)
      i = k + 1;
  }
  const std::string_view word(reinterpret_cast<const char*>(s->data + start), i - start);
  double value = 0.0;
  // The position has not moved yet in any of these cases. The two that end the read note the word
  // first, so the stream keeps its text and place.
  switch (LX_Read_Number_Word(word, &value)) {
    case LX_Number_Word::None: return kMF3D_ParseError;
    case LX_Number_Word::Malformed: return malformed(s, start, i - start);
    case LX_Number_Word::Not_Held: return not_held(s, start, i - start);
    case LX_Number_Word::Number: break;
  }
  *v = value;
  return finish(s, i - s->position);
}

std::int32_t t_float32(MF3DFile* s, float* v) {
  double value = 0.0;
  if (std::int32_t code = scan_real(s, &value)) return code;
  *v = static_cast<float>(value);
  return kMF3D_NoErr;
}

std::int32_t t_float64(MF3DFile* s, double* v) { return scan_real(s, v); }

std::int32_t t_cstring(MF3DFile* s, char** out) {
  if (!s->data) return kMF3D_ParseError;
  if (peek(s) != '"') return kMF3D_StringNotQuoted;
  // The string is built here first, so `*out` and the position change only once the closing quote
  // has been found and the copy made.
  std::string text;
  std::uint64_t i = s->position + 1;
  for (;; ++i) {
    if (i >= s->end) return kMF3D_ParseError;
    unsigned char c = s->data[i];
    if (c == '"') break;
    if (c == '\\') {
      // Steps over the backslash. The character after it never reaches the quote test above, which
      // is how \" gets into a string without ending it.
      if (++i >= s->end) return kMF3D_ParseError;
      c = s->data[i];
      switch (c) {
        case 'a': c = '\a'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'v': c = '\v'; break;
        // Other characters stand for themselves, which covers \" and \\.
        default: break;
      }
    }
    text.push_back(static_cast<char>(c));
  }
  char* copy = MF3D_DuplicateText(text.data(), text.size());
  if (!copy) return kMF3D_OutOfMemory;
  *out = copy;
  // `i` is at the closing quote; the 1 added takes the quote as well.
  return finish(s, i + 1 - s->position);
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

std::int32_t t_raw(MF3DFile* s, std::uint32_t count, unsigned char* out) {
  if (!s->data) return kMF3D_ParseError;
  // Counts bytes over all words, since the data may be split into several 0x words. A count of 0
  // consumes nothing.
  std::uint32_t filled = 0;
  while (filled < count) {
    MF3D_SkipWhitespace(s);
    const std::uint64_t p = s->position;
    // The first test keeps the three character reads after it inside the text.
    if (p + 2 >= s->end || s->data[p] != '0' || (s->data[p + 1] != 'x' && s->data[p + 1] != 'X') ||
        !is_alnum(s->data[p + 2]))
      return kMF3D_ParseError;
    std::uint64_t q = p + 2;
    while (q < s->end && is_alnum(s->data[q])) ++q;
    const std::uint64_t digits = q - (p + 2);
    // Two digits make a byte. The even count also guarantees that k + 1 below stays inside the
    // word.
    if (digits % 2) return kMF3D_OddHexDigits;
    // "7F" gives 7 * 16 + 15 = 127. Digits beyond `count` are passed over with their word: for 3
    // bytes, "0x0102 0x03FF" stores 1, 2, 3 and drops FF.
    for (std::uint64_t k = p + 2; k < q && filled < count; k += 2)
      out[filled++] = static_cast<unsigned char>(hex_value(s->data[k]) * 16 + hex_value(s->data[k + 1]));
    s->position = q;
    MF3D_SkipWhitespace(s);
  }
  return kMF3D_NoErr;
}

// "%li": decimal, octal with a leading 0 or hexadecimal with 0x.
bool scan_number(MF3DFile* s, long long* value, std::uint64_t* length) {
  const unsigned char c = peek(s);
  // strtoll would skip leading whitespace by itself; this test keeps the read to a word that
  // begins right here.
  if (!(is_digit(c) || c == '-' || c == '+')) return false;
  const char* start = reinterpret_cast<const char*>(here(s));
  char* stop = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would spoil
  // a good number. Overflow in either direction becomes LLONG_MAX, which t_flags rejects as too
  // large.
  errno = 0;
  const long long v = std::strtoll(start, &stop, 0);
  if (stop == start) return false;
  *value = errno == ERANGE ? LLONG_MAX : v;
  *length = static_cast<std::uint64_t>(stop - start);
  return true;
}

// Moves the position past the word, so a caller that then rejects the word has to put the position
// back.
bool scan_word(MF3DFile* s, std::string* word) {
  std::uint64_t i = s->position;
  while (i < s->end && is_alnum(s->data[i])) ++i;
  if (i == s->position) return false;
  word->assign(reinterpret_cast<const char*>(here(s)), i - s->position);
  finish(s, i - s->position);
  return true;
}

// A null table is allowed and holds no labels.
const MF3DLabel* label_by_name(const MF3DLabel* table, const std::string& word) {
  for (; table && table->name; ++table)
    if (MF3D_CmpStrInsensitive(table->name, word.c_str()) == 0) return table;
  return nullptr;
}

bool label_has_value(const MF3DLabel* table, long long value) {
  for (; table && table->name; ++table)
    if (table->value == value) return true;
  return false;
}

std::int32_t t_enum(MF3DFile* s, const MF3DLabel* table, std::int32_t* v) {
  if (!s->data) return kMF3D_ParseError;
  long long number;
  std::uint64_t length;
  if (scan_number(s, &number, &length)) {
    // A number must be one of the table's values: 2 for gMF3D_BooleanEnum is a bad label.
    // scan_number has not moved the position, so nothing needs undoing.
    if (!label_has_value(table, number)) return kMF3D_BadLabel;
    *v = static_cast<std::int32_t>(number);
    return finish(s, length);
  }
  std::string word;
  const std::uint64_t start = s->position;
  if (!scan_word(s, &word)) return kMF3D_BadLabel;
  const MF3DLabel* label = label_by_name(table, word);
  if (!label) {
    s->position = start;
    return kMF3D_BadLabel;
  }
  *v = label->value;
  return kMF3D_NoErr;
}

std::int32_t t_flags(MF3DFile* s, const MF3DLabel* table, std::uint32_t* v) {
  if (!s->data) return kMF3D_ParseError;
  long long number;
  std::uint64_t length;
  if (scan_number(s, &number, &length)) {
    if (number < 0 || number > 0xFFFFFFFFll) return kMF3D_BadLabel;
    // Each set bit needs a row of its own. With gMF3D_CapsFlags, 3 passes as 1 and 2, while 4
    // fails; 0 has no bits to test and passes.
    for (int bit = 0; bit < 32; ++bit)
      if ((number >> bit) & 1 && !label_has_value(table, 1ll << bit)) return kMF3D_BadLabel;
    *v = static_cast<std::uint32_t>(number);
    return finish(s, length);
  }
  const std::uint64_t start = s->position;
  std::uint32_t value = 0;
  // Joins names with '|': "Bottom | Top" gives 1 | 2 = 3. The blanks around the bar are skipped by
  // the finish() calls in scan_word and below.
  for (;;) {
    std::string word;
    const MF3DLabel* label = scan_word(s, &word) ? label_by_name(table, word) : nullptr;
    if (!label) {
      // One unknown or missing name rejects the whole list, so the position returns to the first
      // name, not the last.
      s->position = start;
      return kMF3D_BadLabel;
    }
    value |= static_cast<std::uint32_t>(label->value);
    if (peek(s) != '|') break;
    finish(s, 1);
  }
  *v = value;
  return kMF3D_NoErr;
}

std::int32_t t_objtype(MF3DFile* s, const MF3DObjStuff** row, std::uint32_t* tag) {
  // `row` may be null when a caller wants only the tag; the local gives the call below a place to
  // write.
  const MF3DObjStuff* found = nullptr;
  const std::int32_t code = MF3D_ReadObjectStuff(s, &found, tag);
  if (row) *row = found;
  return code;
}

// A label reference: the characters up to '>', whitespace dropped.
std::int32_t t_ref(MF3DFile* s, MF3DPositionReference* ref) {
  if (!s->data) return kMF3D_ParseError;
  std::string label;
  std::uint64_t i = s->position;
  for (;; ++i) {
    if (i >= s->end) return kMF3D_ParseError;
    const unsigned char c = s->data[i];
    if (c == '>') break;
    // A parenthesis before '>' means the reference was not closed, and stops the scan from running
    // on into later text.
    if (c == '(' || c == ')') return kMF3D_ParseError;
    if (!MF3D_IsTextSpace(c)) label.push_back(static_cast<char>(c));
  }
  char* copy = MF3D_DuplicateText(label.data(), label.size());
  if (!copy) return kMF3D_OutOfMemory;
  // The text form refers by label, so the numeric position is set to zero.
  ref->position = {0, 0};
  ref->label = copy;
  return finish(s, i + 1 - s->position);
}

// Relies on the previous read having skipped whitespace, and leaves the ')' unconsumed.
bool t_at_end(MF3DFile* s) { return s->data && peek(s) == ')'; }

}  // namespace

// The entries are matched by position, so their order must follow the members of
// MF3DPrimitivesAccessor.
const MF3DPrimitivesAccessor gMF3D_TextAccessor = {
    t_uns8,  t_uns16,   t_uns32, t_uns64, t_int8,  t_int16,  t_int32,  t_int64,
    t_float32, t_float64, t_cstring, t_raw, t_enum, t_flags, MF3D_TextBeginRead, MF3D_TextEndRead,
    t_objtype, t_ref, MF3D_PreprocessTextFile, MF3D_GetRefNameT, MF3D_PostprocessTextFile, t_at_end};
