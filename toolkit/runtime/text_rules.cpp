// The shared rules of text readers (text_rules.h).
#include "toolkit/runtime/text_rules.h"

#include <string>

#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/text_format.h"

std::size_t LX_Byte_Order_Mark_Length(std::string_view text) {
  return text.starts_with(kLX_Byte_Order_Mark) ? kLX_Byte_Order_Mark.size() : 0;
}

bool LX_Skip_Byte_Order_Mark(LX_File_Reader& file) {
  const std::size_t mark = LX_Byte_Order_Mark_Length(file.Peek(kLX_Byte_Order_Mark.size()));
  LX_Byte_Cursor skipped;
  return mark > 0 && file.Read(mark, &skipped);
}

void LX_Start_Text(LX_File_Reader& file, const char* kind) {
  const auto head = file.Peek(kLX_Byte_Order_Mark.size());
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  const std::size_t mark = LX_Start_Text(text, kind, file.Path().c_str());
  LX_Byte_Cursor skipped;
  if (mark > 0) file.Read(mark, &skipped);
}

bool LX_Is_UTF16_Text(std::string_view head) { return head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF"); }

void LX_Report_UTF16_Text(int severity, const char* kind, const char* path) {
  Lx_Report_Error(severity, "ERR_FILE_UTF16_TEXT", "LX_Report_UTF16_Text()", kind, path);
}

void LX_Refuse_UTF16_Text(const char* kind, const char* path) {
  LX_Report_UTF16_Text(LX_RECOVERABLE, kind, path);
  throw LX_Abort("ERR_FILE_UTF16_TEXT", LX_Format("the %s file '%s' is UTF-16 text.", kind, path));
}

std::size_t LX_Start_Text(std::string_view head, const char* kind, const char* path) {
  if (LX_Is_UTF16_Text(head)) LX_Refuse_UTF16_Text(kind, path);
  return LX_Byte_Order_Mark_Length(head);
}

void LX_Report_Number_Not_Held(int severity, const char* kind, const char* path, long long line,
                               std::string_view word) {
  // A word of any length could be read as a number; the message shows its start.
  constexpr std::size_t kShown = 40;
  std::string shown(word.substr(0, kShown));
  if (word.size() > kShown) shown += "...";
  Lx_Report_Error(severity, "ERR_FILE_NUMBER_NOT_HELD", "LX_Report_Number_Not_Held()", line, kind, path,
                  shown.c_str());
}

void LX_Refuse_Number(const char* kind, const char* path, long long line, std::string_view word) {
  LX_Report_Number_Not_Held(LX_RECOVERABLE, kind, path, line, word);
  throw LX_Abort("ERR_FILE_NUMBER_NOT_HELD", LX_Format("line %lld of the %s file '%s' holds a number the scene cannot hold.", line, kind, path));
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
