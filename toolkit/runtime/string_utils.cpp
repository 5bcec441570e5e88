// Byte-string helpers: ASCII case folding, comparison, searching, trimming.
#include "toolkit/runtime/string_utils.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// Each byte is read and tested before the same index is written, so folding in place works. The
// destination needs room for the length plus the terminator.
template <unsigned char (*Fold)(unsigned char)>
int fold_copy(const char* source, char* destination) {
  int n = 0;
  for (; source[n]; ++n) destination[n] = static_cast<char>(Fold(static_cast<unsigned char>(source[n])));
  destination[n] = '\0';
  return n;
}

}  // namespace

int string_to_lower(const char* source, char* destination) { return fold_copy<lower>(source, destination); }
int string_to_upper(const char* source, char* destination) { return fold_copy<upper>(source, destination); }

std::string LX_Lower_Case(std::string text) {
  for (char& c : text) c = static_cast<char>(lower(static_cast<unsigned char>(c)));
  return text;
}

// Folding to small letters puts '_' (95) before every letter: "_" against "A" gives 95 - 97 = -2.
// A string that ends first meets its NUL as the smaller byte, so "ab" against "abc" gives -99, and
// neither is read past its end.
int case_insensitive_strcmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char ca = lower(static_cast<unsigned char>(*a));
    const unsigned char cb = lower(static_cast<unsigned char>(*b));
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
    if (ca == '\0') return 0;
  }
}

int in_string(const char* text, const char* pattern) { return std::strstr(text, pattern) ? 1 : 0; }

int search_string(const char* text, const char* pattern, std::int16_t* position) {
  // The whole text is searched, however long it is.
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(lower(static_cast<unsigned char>(c)));
  const std::string_view needle(pattern);
  if (needle.size() > folded.size()) return 0;
  const std::size_t at = folded.find(needle);
  // An index above 32767 would not survive the narrowing below; *position is left untouched
  // whenever 0 is returned.
  if (at == std::string::npos || at > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
    return 0;
  *position = static_cast<std::int16_t>(at);
  return 1;
}

// For " \tab " start stops at 2 and n at 4, so two bytes move to the front. In an all-blank text
// start reaches n, the second loop does not run and the result is empty.
int strip_whitespace(char* text) {
  std::size_t n = std::strlen(text);
  std::size_t start = 0;
  while (start < n && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (n > start && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  const std::size_t length = n - start;
  // The two ranges may overlap, which memcpy does not allow.
  std::memmove(text, text + start, length);
  text[length] = '\0';
  return static_cast<int>(length);
}

// The length stays the same. Without the unsigned cast, bytes from 0x80 up would be negative where
// char is signed, and UTF-8 names would turn into underscores.
std::string LX_One_Line_Name(std::string_view name) {
  std::string line(name);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  return line;
}

std::string LX_Shown_Text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte != 0x7F) || c == '\n' || c == '\t') {
      shown += c;
    } else {
      shown += '^';
      // Flipping bit 0x40 gives the caret letter: 0x1B becomes 0x5B '[', and 0x7F becomes 0x3F
      // '?'.
      shown += static_cast<char>(byte ^ 0x40);
    }
  }
  return shown;
}
