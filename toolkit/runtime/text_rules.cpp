// The shared rules of text readers (text_rules.h).
#include "toolkit/runtime/text_rules.h"

#include <algorithm>
#include <string>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/filenames.h"

// Decides from the first bytes of a text file whether it can be read and where its text begins.
// The start functions peek at the head and test it for UTF-16 before they step over a UTF-8 mark;
// on UTF-16, LX_Start_Text abandons the work in hand, while LX_Start_Named_Text reports and
// returns false. The trimming functions cut names and words out of lines as views into the
// caller's text, which must outlive them.
std::size_t LX_Byte_Order_Mark_Length(std::string_view text) {
  return text.starts_with(kLX_Byte_Order_Mark) ? kLX_Byte_Order_Mark.size() : 0;
}

bool LX_Skip_Byte_Order_Mark(LX_File_Reader& file) {
  const std::size_t mark = LX_Byte_Order_Mark_Length(file.Peek(kLX_Byte_Order_Mark.size()));
  LX_Byte_Cursor skipped;
  return mark > 0 && file.Read(mark, &skipped);
}

void LX_Start_Text(LX_File_Reader& file, const char* kind) {
  const auto head = file.Peek(kLX_UTF16_Head);
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  const std::size_t mark = LX_Start_Text(text, kind, file.Path().c_str());
  LX_Byte_Cursor skipped;
  if (mark > 0) file.Read(mark, &skipped);
}

namespace {

// Whether the characters of `text` (up to `look` bytes of them, at least
// `least`) are each an ASCII byte beside a NUL, the NUL first in
// big-endian order. Text in one byte never has a NUL.
bool ascii_characters(std::string_view text, bool big_endian, std::size_t least, std::size_t look) {
  // Two bytes make a character and an odd last byte is ignored: a 10-byte head gives 5 characters
  // to test.
  const std::size_t characters = std::min(text.size(), look) / 2;
  if (characters < least) return false;
  for (std::size_t i = 0; i < characters; ++i) {
    const auto high = static_cast<unsigned char>(text[2 * i + (big_endian ? 0 : 1)]);
    const auto low = static_cast<unsigned char>(text[2 * i + (big_endian ? 1 : 0)]);
    // A pair of NULs fails too, so a run of zero bytes in a binary file is not taken for text.
    if (high != 0 || low == 0 || low >= 0x80) return false;
  }
  return true;
}

bool has_utf16_mark(std::string_view head) { return head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF"); }

}  // namespace

bool LX_Is_UTF16_Text(std::string_view head, std::size_t binary_start) {
  const std::size_t look = std::max(binary_start, kLX_UTF16_Head);
  // With binary_start 0 the mark settles it. With 80, up to 78 bytes after the mark, 39
  // characters, must all be ASCII as well; the least count is 0 here, so a file holding just the
  // mark still counts as UTF-16.
  if (has_utf16_mark(head))
    return binary_start == 0 || ascii_characters(head.substr(2), head[0] == '\xFE', 0, look - 2);
  // Without a mark, two characters at least: one byte beside a NUL may be
  // anything's.
  return ascii_characters(head, false, 2, look) || ascii_characters(head, true, 2, look);
}

void LX_Refuse_UTF16_Text(const char* kind, const char* path) {
  LX_Leave_File_Unread("LX_Refuse_UTF16_Text()", kind, path, kLX_UTF16_Cause);
}

std::size_t LX_Start_Text(std::string_view head, const char* kind, const char* path) {
  if (LX_Is_UTF16_Text(head)) LX_Refuse_UTF16_Text(kind, path);
  return LX_Byte_Order_Mark_Length(head);
}

bool LX_Pass_Over_UTF16_Text(std::string_view head, const char* caller, const char* kind, const char* path) {
  if (!LX_Is_UTF16_Text(head)) return false;
  LX_Report_File_Not_Read(caller, kind, path, kLX_UTF16_Cause);
  return true;
}

bool LX_Start_Named_Text(LX_File_Reader& file, const char* caller, const char* kind, const char* path) {
  const auto head = file.Peek(kLX_UTF16_Head);
  if (LX_Pass_Over_UTF16_Text(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()), caller, kind,
                              path))
    return false;
  LX_Skip_Byte_Order_Mark(file);
  return true;
}

// Tab to carriage return is codes 9 to 13; bytes of 0x80 and up, as in UTF-8 names, are no blanks.
bool LX_Is_Name_Blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view LX_Trim_Name(std::string_view name) {
  while (!name.empty() && LX_Is_Name_Blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && LX_Is_Name_Blank(name.back())) name.remove_suffix(1);
  return name;
}

std::string_view LX_First_Word(std::string_view text) {
  text = LX_Trim_Name(text);
  // The leading blanks are gone by now, so the first blank found ends the word: " red car " gives
  // "red", and a text of blanks gives an empty view.
  std::size_t end = 0;
  while (end < text.size() && !LX_Is_Name_Blank(text[end])) ++end;
  return text.substr(0, end);
}
