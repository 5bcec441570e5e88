// The shared rules of text readers (text_rules.h).
#include "toolkit/runtime/text_rules.h"

#include "toolkit/runtime/byte_reader.h"

std::size_t LX_Byte_Order_Mark_Length(std::string_view text) {
  return text.starts_with(kLX_Byte_Order_Mark) ? kLX_Byte_Order_Mark.size() : 0;
}

bool LX_Skip_Byte_Order_Mark(LX_File_Reader& file) {
  const std::size_t mark = LX_Byte_Order_Mark_Length(file.Peek(kLX_Byte_Order_Mark.size()));
  LX_Byte_Cursor skipped;
  return mark > 0 && file.Read(mark, &skipped);
}

bool LX_Is_Name_Blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view LX_Trim_Name(std::string_view name) {
  while (!name.empty() && LX_Is_Name_Blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && LX_Is_Name_Blank(name.back())) name.remove_suffix(1);
  return name;
}

std::string_view LX_First_Word(std::string_view text) {
  text = LX_Trim_Name(text);
  std::size_t end = 0;
  while (end < text.size() && !LX_Is_Name_Blank(text[end])) ++end;
  return text.substr(0, end);
}
