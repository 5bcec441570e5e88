// What every reader of a text file does the same way, so that a file reads
// alike whatever reads it: a UTF-8 byte-order mark (which some editors put
// before the first line) is passed over, and a name read from a line is
// trimmed of the same blanks at both of its ends.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

class LX_File_Reader;

// The UTF-8 byte-order mark.
inline constexpr std::string_view kLX_Byte_Order_Mark = "\xEF\xBB\xBF";

// The length of the byte-order mark at the start of the text (a file's
// first line): 3, or 0 when it has none.
std::size_t LX_Byte_Order_Mark_Length(std::string_view text);
inline std::size_t LX_Byte_Order_Mark_Length(std::span<const unsigned char> bytes) {
  return LX_Byte_Order_Mark_Length(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
// Passes over a byte-order mark at the reader's position (the start of
// the file); true when there was one.
bool LX_Skip_Byte_Order_Mark(LX_File_Reader& file);

// The blanks a name ends at: space, tab, vertical tab, form feed, carriage
// return and line feed (the C locale's white space).
bool LX_Is_Name_Blank(char c);
// The name without the blanks at its two ends.
std::string_view LX_Trim_Name(std::string_view name);
// The first word of the text: from its first character that is no blank
// up to the next blank.
std::string_view LX_First_Word(std::string_view text);
