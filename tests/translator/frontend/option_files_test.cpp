// Option files: tokens, comments, skipped lines, line numbers in messages,
// quoted values and lines longer than any buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "frontend_test_support.h"
#include "toolkit/runtime/remote_io.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/option_files.h"
#include "translator/frontend/option_parser.h"
#include "translator/frontend/option_reference.h"
#include "translator/frontend/option_setup_file.h"
#include "translator/frontend/option_table.h"

using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

// Collects the tokens of one line, each with whether it stood in quotes. The tokenizer advances
// the position itself and returns false when the line has no more tokens.
std::vector<std::pair<std::string, bool>> tokens_of(const std::string& line) {
  std::vector<std::pair<std::string, bool>> out;
  std::size_t position = 0;
  std::string token;
  bool quoted = false;
  while (Get_Options_File_Token(line, position, token, quoted)) out.emplace_back(token, quoted);
  return out;
}

TEST(OptionFileTokens, WordsEqualsSignsAndQuotes) {
  using T = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(tokens_of("-quiet=on"), (T{{"-quiet", false}, {"=", false}, {"on", false}}));
  // Inside quotes, blanks, "=" and "#" are plain text, so the value stays one token; outside them
  // "=" is a token of its own even without blanks around it.
  EXPECT_EQ(tokens_of("  -od = \"a b = #c\" x"), (T{{"-od", false}, {"=", false}, {"a b = #c", true}, {"x", false}}));
  // An empty pair of quotes still counts as a token, and its flag tells it from no token at all.
  EXPECT_EQ(tokens_of("\"\""), (T{{"", true}}));
  // A quote that is never closed runs to the end of the line.
  EXPECT_EQ(tokens_of("\"open"), (T{{"open", true}}));
  EXPECT_EQ(tokens_of(" \t\r\n"), T{});
}

// Reading a file changes global settings and appends to setenv_list, so both are reset on each
// side of a test; the list is emptied separately from the defaults.
class OptionFiles : public vx_test_support::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    Set_Front_End_Defaults();
    setenv_list.clear();
  }
  void TearDown() override {
    Set_Front_End_Defaults();
    setenv_list.clear();
    Toolkit_Test::TearDown();
  }

  // Parses the text as an option file; returns the messages it printed.
  std::string read(const std::string& text, int* exit_status = nullptr) {
    Write_File(dir / "setup.ini", text);
    FILE* file = REMOTE_FOPEN((dir / "setup.ini").c_str(), "r");
    EXPECT_NE(file, nullptr);
    testing::internal::CaptureStderr();
    try {
      // The last argument is the name that messages print, so the expected texts do not depend on
      // the scratch folder's path.
      Read_Options_File("vx", file, "setup.ini");
      if (exit_status) *exit_status = -1;
    } catch (const Front_End_Exit_Request& request) {
      if (exit_status) *exit_status = request.status;
    }
    // Reached whether reading returned or asked for an exit, so the file is closed and the capture
    // ended in both cases. A capture left open would make the next one fail.
    REMOTE_FCLOSE(file);
    return testing::internal::GetCapturedStderr();
  }

  Scratch_Dir dir;
};

TEST_F(OptionFiles, SettingsCommentsAndLineNumbers) {
  std::string out = read(
      "# vx settings\n"
      "-quiet=on\n"
      "x\n"
      "\n"
      "   ; a comment\n"
      "-od = \"out dir = here\"\n"
      "-weldvertices = 2.5 # trailing comment\n"
      "Setenv LM_A = b\n"
      "-of = \"\"\n"
      "setenv LM_VX_OPTION = \"two words\"\n"
      "-backupfiles = on \"#quoted comment\" -quiet = off\n");
  EXPECT_EQ(out, "Unknown command option: 'Setenv'\nFound near line 8 of setup file 'setup.ini'.\n");
  // Blank and comment lines are counted too, which keeps the line numbers in messages true to the
  // file.
  EXPECT_EQ(setup_file_line_number, 11);
  EXPECT_EQ(quiet, 1);
  EXPECT_STREQ(output_directory, "out dir = here");
  EXPECT_EQ(poly_process_weld_threshold, 2.5f);
  EXPECT_EQ(output_filename, nullptr);
  EXPECT_EQ(export_backup_files, 1);
  ASSERT_EQ(setenv_list.size(), 1u);
  EXPECT_EQ(setenv_list[0].name, "LM_VX_OPTION");
  EXPECT_EQ(setenv_list[0].value, "two words");
}

TEST_F(OptionFiles, ValueDirectlyFollowedByACommentIsOneWord) {
  int status = 0;
  // A "#" starts a comment only at the beginning of a token. Here the value is the whole word
  // "on#comment", which is no on/off word and ends reading with status 1, whereas "2.5 # trailing
  // comment" gives 2.5.
  std::string out = read("-quiet = on#comment\n", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "Expecting 'on', 'off', 'yes' or 'no' for the 'quiet' option.\n"
                 "Found near line 1 of setup file 'setup.ini'.\n");
}

TEST_F(OptionFiles, LongLinesAreReadWhole) {
  std::string long_dir(1500, 'd');
  // The comment ends in "-quiet = on" after 1500 characters. If the line were read in pieces, its
  // tail could pass for a line of its own, switching quiet on and raising the line count above 3.
  std::string out = read("-o = dxf # " + std::string(1500, 'x') + " -quiet = on\n-od = \"" + long_dir + "\"\n-i = dxf\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(setup_file_line_number, 3);
  EXPECT_EQ(quiet, 0);  // inside the comment
  EXPECT_EQ(out_file_format, 2);
  EXPECT_EQ(in_file_format, 2);
  ASSERT_NE(output_directory, nullptr);
  EXPECT_EQ(std::string(output_directory), long_dir);
}

// The setup.ini vx ships lists every option of this build with its
// default, each line commented out. With every '#' taken away it reads
// without a word and changes nothing: each default is a value its option
// takes, so a default an option file sets can always be set back. When the
// tables change, the test writes the new file beside itself to be copied.
class OptionSetupFile : public OptionFiles {};

TEST_F(OptionSetupFile, ShippedFileListsEveryDefault) {
  const std::string made = Option_Setup_File();
  // Opened in binary mode so that the comparison covers the exact bytes, line ends included.
  std::ifstream shipped_file(std::string(VX_SOURCE_DIR) + "/translator/frontend/data/setup.ini", std::ios::binary);
  const std::string shipped((std::istreambuf_iterator<char>(shipped_file)), std::istreambuf_iterator<char>());
  if (shipped != made) {
    std::ofstream("setup.ini", std::ios::binary) << made;
    ADD_FAILURE() << "translator/frontend/data/setup.ini is not the file of the option tables: copy "
                  << std::filesystem::absolute("setup.ini") << " there";
  }
  // The defaults are noted before the file is read and compared again at the end, which is how a
  // changed setting shows up.
  std::map<std::string, std::string> defaults;
  for (auto list : Option_Lists())
    for (const Option_Row& row : list) defaults[row.name] = Option_Default_Value(row);
  for (const char* line : {"#-weldvertices = off\n", "#-removedblsided = off\n", "#-nurbs-uniform-u-subdiv = 7\n",
                           "#-out-stl-binary-output = off\n", "#-od = \"\"\n"})
    EXPECT_NE(made.find(line), std::string::npos) << line;
  std::string active;
  int listed = 0;
  std::istringstream lines(made);
  for (std::string line; std::getline(lines, line);) {
    // Only lines starting with "#-" hold options; other comments are left out. Dropping the first
    // character makes "#-od = \"\"" the active line "-od = \"\"".
    if (!line.starts_with("#-")) continue;
    active += line.substr(1) + "\n";
    ++listed;
  }
  // Guards against a pass in which few or no options were found and the checks below had nothing
  // to test.
  EXPECT_GE(listed, 100);
  int status = 0;
  // Every default is read in one go: no message may appear, and the status of -1 shows that
  // reading reached its normal end.
  EXPECT_EQ(read(active, &status), "");
  EXPECT_EQ(status, -1);
  for (auto list : Option_Lists())
    for (const Option_Row& row : list) EXPECT_EQ(Option_Default_Value(row), defaults[row.name]) << row.name;
}

}  // namespace
