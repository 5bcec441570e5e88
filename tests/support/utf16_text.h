// Text as a file saved as UTF-16 holds it: each byte of the text (ASCII)
// one code unit, in either byte order, with the byte-order mark or without
// one, and the four forms a test crosses.
#pragma once
#include <string>
#include <string_view>

namespace vx_test {

struct UTF16_Form {
  bool big_endian;
  bool mark;
  const char* name;  // "le", "be", "le-nomark", "be-nomark"
};

inline constexpr UTF16_Form kUTF16_Forms[] = {
    {false, true, "le"}, {true, true, "be"}, {false, false, "le-nomark"}, {true, false, "be-nomark"}};

inline std::string UTF16(std::string_view text, const UTF16_Form& form) {
  std::string out;
  if (form.mark) out = form.big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : text) {
    if (form.big_endian) out += '\0';
    out += c;
    if (!form.big_endian) out += '\0';
  }
  return out;
}

}  // namespace vx_test
