// Response files and name=value splitting of the command line.
#include "translator/frontend/argument_expansion.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/string_utils.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/frontend/read_text_line.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void Append_Argument(std::string_view text, Argument_Vector& vector) {
  vector.emplace_back(text);
}

void Append_Response_File_Line(std::string line, Argument_Vector& vector) {
  if (Import_IO_Strip_Whitespace(line) == 0 || line[0] == '#' || line[0] == ';') return;
  std::size_t pos = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (pos < n && blank(line[pos])) ++pos;
    // A single last character is a token too: "-weld = 5" keeps its value.
    if (pos >= n || line[pos] == '#' || line[pos] == ';') return;
    std::string token;
    if (line[pos] == '"') {
      std::size_t close = line.find('"', pos + 1);
      std::size_t end = close == std::string::npos ? n : close;
      token = line.substr(pos + 1, end - pos - 1);
      pos = close == std::string::npos ? n : close + 1;
    } else if (line[pos] == '=') {
      token = "=";
      ++pos;
    } else {
      std::size_t end = pos;
      while (end < n && !blank(line[end]) && line[end] != '=') ++end;
      token = line.substr(pos, end - pos);
      pos = (end < n && line[end] != '=') ? end + 1 : end;
    }
    // An empty token (an empty pair of quotes) ends the line.
    if (Import_IO_Strip_Whitespace(token) == 0) return;
    Append_Argument(token, vector);
  }
}

namespace {

// Why a response file that opens is none to read: a folder reads as
// empty and a device may never end. Empty for any other file.
std::string not_a_response_file(const char* name) {
  struct stat st {};
  if (::stat(name, &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return std::string(": ") + std::strerror(EISDIR);
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return ": it is a device, not a file vx can read";
  return {};
}

// The tokens of the response file an "@name" argument names; false when
// it cannot be opened, or is a folder or a device (reported on the error
// stream, as a missing one is). A lone "@" names none. One that holds no
// text vx reads gives no token and is added to `unread`.
bool append_response_file(const char* argument, Argument_Vector& vector, std::vector<Unread_Response_File>& unread) {
  if (argument[1] == '\0') return true;
  const std::string refused = not_a_response_file(argument + 1);
  FILE* file = refused.empty() ? REMOTE_FOPEN(argument + 1, "r") : nullptr;
  if (!file) {
    std::fflush(stdout);
    std::fprintf(stderr, "Could not open command file '%s' for reading%s.\n", LX_Shown_Text(argument + 1).c_str(),
                 refused.c_str());
    return false;
  }
  Option_Text text = Read_Option_Text(file);
  REMOTE_FCLOSE(file);
  if (!text.refused.empty()) unread.push_back({argument + 1, std::move(text.refused)});
  for (std::string& line : text.lines) Append_Response_File_Line(std::move(line), vector);
  return true;
}

// One argument of the command line, name=value split.
void append_split_argument(const char* argument, Argument_Vector& vector) {
  std::string_view whole(argument);
  if (whole.size() >= 2 && whole[0] == '=' && whole[1] != ' ') {
    Append_Argument("=", vector);
    Append_Argument(whole.substr(1), vector);
    return;
  }
  std::string stripped(whole);
  if (Import_IO_Strip_Whitespace(stripped) == 0) return;
  bool split = false;
  for (std::size_t i = 1; i < stripped.size(); ++i) {
    if (stripped[i] != '=') continue;
    split = true;
    Append_Argument(std::string_view(stripped).substr(0, i), vector);
    Append_Argument("=", vector);
    if (i + 1 < stripped.size()) Append_Argument(std::string_view(stripped).substr(i + 1), vector);
  }
  if (!split) Append_Argument(whole, vector);
}

}  // namespace

int Expand_Arguments(std::span<const char* const> arguments, Argument_Vector& vector,
                     std::vector<Unread_Response_File>& unread) {
  vector.clear();
  int missing = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const char* argument = arguments[i];
    // The program's own name is kept whole, whatever it holds.
    if (i == 0)
      Append_Argument(argument, vector);
    else if (argument[0] == '@')
      missing += append_response_file(argument, vector, unread) ? 0 : 1;
    else
      append_split_argument(argument, vector);
  }
  return missing;
}
