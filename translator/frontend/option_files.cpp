// Reading the option files line by line into the option parser. Lines of
// any length are read whole, so a long value is never cut in two.
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/option_files.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/frontend/option_parser.h"
#include "translator/frontend/read_text_line.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Closes the option file also when a bad option ends the program.
struct Stream_Closer {
  void operator()(FILE* file) const { REMOTE_FCLOSE(file); }
};
using Open_Stream = std::unique_ptr<FILE, Stream_Closer>;

const char kRule[] = "==============================================================================\n";

// Where the option files are looked for: the folders LM_SEARCHPATH_DEFAULT
// names when the environment gives it, else the program's own folder and
// its runtime folder. Never PATH, nor the current folder unless the list
// names it: a setup.ini that is not vx's would set options nobody gave.
std::vector<std::string> option_file_folders() {
  const char* given = std::getenv("LM_SEARCHPATH_DEFAULT");
  if (given && *given) return LX_Search_List_Folders(given);
  if (!program_directory || !*program_directory) return {};
  return {program_directory, std::string(program_directory) + "runtime"};
}

// Opens the first of the names found in those folders.
FILE* open_option_file(std::initializer_list<const char*> names, std::string& found) {
  const std::vector<std::string> folders = option_file_folders();
  for (const char* name : names) {
    for (const std::string& folder : folders) {
      std::string path;
      LX_Build_File_Path(name, folder == "." ? "" : folder.c_str(), path);
      if (FILE* file = LX_Open_Named_File(path.c_str(), "r")) {
        found = path;
        return file;
      }
    }
  }
  return nullptr;
}

}  // namespace

bool Get_Options_File_Token(std::string_view line, std::size_t& position, std::string& token, bool& quoted) {
  const std::size_t n = line.size();
  while (position < n && blank(line[position])) ++position;
  if (position >= n) return false;
  quoted = false;
  if (line[position] == '"') {
    quoted = true;
    std::size_t close = line.find('"', position + 1);
    std::size_t end = close == std::string_view::npos ? n : close;
    token.assign(line.substr(position + 1, end - position - 1));
    position = close == std::string_view::npos ? n : close + 1;
  } else if (line[position] == '=') {
    token = "=";
    ++position;
  } else {
    std::size_t end = position;
    while (end < n && !blank(line[end]) && line[end] != '=') ++end;
    token.assign(line.substr(position, end - position));
    position = (end < n && line[end] != '=') ? end + 1 : end;
  }
  return true;
}

void Read_Options_File(const char* program, FILE* file, const std::string& name) {
  setup_file_line_number = 0;
  const Option_Source source{name, true};
  // A file that is no text vx reads would lose settings in silence: the
  // run ends before any is taken.
  Option_Text text = Read_Option_Text(file);
  if (!text.refused.empty()) {
    LX_Report_File_Not_Read("Read_Options_File()", "option", name.c_str(), text.refused);
    Front_End_Exit(1);
  }
  Argument_Vector tokens;
  for (std::string& line : text.lines) {
    ++setup_file_line_number;
    if (Import_IO_Strip_Whitespace(line) < 2 || line[0] == '#' || line[0] == ';') continue;
    tokens.assign(1, program);
    std::size_t position = 0;
    std::string token;
    bool quoted = false;
    while (Get_Options_File_Token(line, position, token, quoted)) {
      if (!quoted) {
        std::string stripped = token;
        if (Import_IO_Strip_Whitespace(stripped) == 0) continue;
      }
      if (!token.empty() && (token[0] == '#' || token[0] == ';')) break;
      tokens.push_back(token);
    }
    std::size_t start = 1;
    Parse_Command_Options(tokens, start, source);
  }
}

void Read_Setup_Options_File(const char* program) {
  std::string found;
  FILE* file = open_option_file({"setup.sgi", "setup.ini"}, found);
  if (!file) {
    std::printf("\n%s", kRule);
    std::printf("Initialization error: Could not find files '%s' or '%s'.\nPlease place one of these files in the "
                "same directory as the converter program.\n",
                "setup.sgi", "setup.ini");
    std::fputs(kRule, stdout);
    return;
  }
  Open_Stream stream(file);
  Read_Options_File(program, file, found);
}

void Read_Envvar_Options_File(const char* program) {
  std::string found;
  FILE* file = open_option_file({"envvar.ini"}, found);
  if (!file) {
    std::printf("\n%s", kRule);
    std::printf("Initialization error: Could not find file '%s'.\nPlease place one of these files in the same "
                "directory as the converter program.\n",
                "envvar.ini");
    std::fputs(kRule, stdout);
    return;
  }
  Open_Stream stream(file);
  Read_Options_File(program, file, found);
}
