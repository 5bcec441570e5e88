// What every reader of a text file does the same way, so that a file reads
// alike whatever reads it: a UTF-8 byte-order mark (which some editors put
// before the first line) is passed over, a file saved as UTF-16 is refused
// by name, a name read from a line is trimmed of the same blanks at both of
// its ends, and a number the scene cannot hold refuses the file (the rule
// binary readers share, number_rule.h).
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/runtime/number_rule.h"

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
// the file); true when there was one. For a probe: it refuses nothing.
bool LX_Skip_Byte_Order_Mark(LX_File_Reader& file);

// Whether a file whose first bytes are `head` is UTF-16 text, which no
// text reader can take: it starts with its byte-order mark, FF FE or FE FF,
// or, saved without one, shows itself by its first characters (two at
// least): in ASCII's range each is one byte beside a NUL. The one rule for
// every reader, text or binary. A reader whose binary form may begin with
// the same bytes (an STL solid's header, a GTOPO30 grid's first sample)
// gives the length of that form's fixed start, `binary_start`: a head
// whose characters over that length (and over a text head's) are not all
// such fits the binary layout and is judged binary first, and a mark
// alone is then no proof.
bool LX_Is_UTF16_Text(std::string_view head, std::size_t binary_start = 0);
inline bool LX_Is_UTF16_Text(std::span<const unsigned char> bytes, std::size_t binary_start = 0) {
  return LX_Is_UTF16_Text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), binary_start);
}
// The bytes of a file's start a text reader's test looks at: a mark and
// four characters (a binary form's test looks over its fixed start too).
inline constexpr std::size_t kLX_UTF16_Head = 10;
// Why such a file is not read, as a read that fails gives its cause.
inline constexpr char kLX_UTF16_Cause[] = "it is UTF-16 text, which is not read (save it as UTF-8 or ASCII)";
// Says that the `kind` file `path` is UTF-16 text, which is not read: the
// work in hand is left (LX_Abort, which an importer's frame catches), as
// after a read that failed. A reader of a file the input names (a material
// library) says so with LX_Report_File_Not_Read and goes on without it.
[[noreturn]] void LX_Refuse_UTF16_Text(const char* kind, const char* path);
// Where a reader starts on a text file: after a UTF-8 byte-order mark,
// which it passes over at the reader's position (the file's start); a
// UTF-16 file is refused (`kind` names the file's format, "Wavefront").
void LX_Start_Text(LX_File_Reader& file, const char* kind);
// The same for a text read by lines: the length of the mark before the
// first line (or the file's first bytes), which is refused when UTF-16.
std::size_t LX_Start_Text(std::string_view head, const char* kind, const char* path);
// For a file an input names (a material library, a side file), which is
// passed over instead: true, after LX_Report_File_Not_Read naming
// `caller`, when `head` (its first bytes) is UTF-16 text.
bool LX_Pass_Over_UTF16_Text(std::string_view head, const char* caller, const char* kind, const char* path);
// Where a reader starts on such a file: after a UTF-8 byte-order mark;
// false, after the report, for UTF-16 text, which is not read.
bool LX_Start_Named_Text(LX_File_Reader& file, const char* caller, const char* kind, const char* path);

// The blanks a name ends at: space, tab, vertical tab, form feed, carriage
// return and line feed (the C locale's white space).
bool LX_Is_Name_Blank(char c);
// The name without the blanks at its two ends.
std::string_view LX_Trim_Name(std::string_view name);
// The first word of the text: from its first character that is no blank
// up to the next blank.
std::string_view LX_First_Word(std::string_view text);
