// Argument expansion: name=value splitting, response-file tokens, missing
// response files, long lines and a vector of thousands of arguments.
#include <gtest/gtest.h>

#include "frontend_test_support.h"
#include "tests/support/utf16_text.h"
#include "translator/frontend/argument_expansion.h"

using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

// One argument after the program's name, as start-up expands it.
Argument_Vector split(const char* argument) {
  Argument_Vector out;
  std::vector<Unread_Response_File> unread;
  Expand_Arguments(std::vector<const char*>{"vx", argument}, out, unread);
  out.erase(out.begin());
  return out;
}

Argument_Vector line_tokens(const std::string& line) {
  Argument_Vector out;
  Append_Response_File_Line(line, out);
  return out;
}

TEST(SplitOptionArguments, SplitsEveryEqualsSign) {
  struct Case {
    const char* argument;
    Argument_Vector expected;
  } cases[] = {
      {"-quiet=on", {"-quiet", "=", "on"}},
      {"name=", {"name", "="}},
      {"=value", {"=", "value"}},
      {"a=b=c", {"a", "=", "b=c", "a=b", "=", "c"}},
      {"plain.obj", {"plain.obj"}},
      {"=", {"="}},
      {" \t ", {}},
      {"  -od=x  ", {"-od", "=", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.argument), c.expected) << c.argument;
}

TEST(ResponseFileLine, CutsTokens) {
  struct Case {
    const char* line;
    Argument_Vector expected;
  } cases[] = {
      {"-o = dxf", {"-o", "=", "dxf"}},
      {"-i=dxf", {"-i", "=", "dxf"}},
      {"  # a comment", {}},
      {"; another", {}},
      {"-o = dxf # the rest is ignored", {"-o", "=", "dxf"}},
      {"-o = dxf ;also", {"-o", "=", "dxf"}},
      {"word#inside", {"word#inside"}},
      {"-of = \"my out = file.3ds\" next", {"-of", "=", "my out = file.3ds", "next"}},
      {"\"unterminated value", {"unterminated value"}},
      {"a \"\" b", {"a"}},
      // A value of one character at the end of a line is kept.
      {"-weldvertices = 5", {"-weldvertices", "=", "5"}},
      {"x", {"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(line_tokens(c.line), c.expected) << c.line;
}

// The other arguments split as name=value as they do without a response
// file, on either side of it.
TEST(ResponseFiles, ExpandInPlaceAndSplitTheOtherArguments) {
  Scratch_Dir dir;
  std::string long_name(1200, 'n');
  std::string padding(900, ' ');
  Write_File(dir / "resp.txt",
             "# options\n-o = dxf\r\n\n-i \"dxf\"\n" + padding + long_name + ".obj\n\"with blank.dxf\"\n");
  std::string resp = "@" + (dir / "resp.txt").string();
  Argument_Vector out;
  std::vector<Unread_Response_File> unread;
  int missing = Expand_Arguments(std::vector<const char*>{"vx", "-quiet=on", resp.c_str(), "@", "last.dxf"}, out, unread);
  EXPECT_EQ(missing, 0);
  EXPECT_TRUE(unread.empty());
  // The long line is read whole: its token straddles any 1023-byte piece.
  Argument_Vector expected{"vx",   "-quiet", "=", "on", "-o", "=", "dxf", "-i", "dxf", long_name + ".obj",
                           "with blank.dxf", "last.dxf"};
  EXPECT_EQ(out, expected);
}

TEST(ResponseFiles, MissingFileIsReportedAndSkipped) {
  Scratch_Dir dir;
  std::string missing_file = "@" + (dir / "nope.txt").string();
  Argument_Vector out;
  std::vector<Unread_Response_File> unread;
  testing::internal::CaptureStderr();
  int missing = Expand_Arguments(std::vector<const char*>{"vx", missing_file.c_str(), "-o=dxf", "a.dxf"}, out, unread);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(err, "Could not open command file '" + (dir / "nope.txt").string() + "' for reading.\n");
  EXPECT_EQ(out, (Argument_Vector{"vx", "-o", "=", "dxf", "a.dxf"}));
}

// A response file in UTF-16 (either order, with its mark or without one)
// or with a NUL byte gives no token at all, and is listed with why: a line
// cut at its NUL would lose the rest of the file in silence.
TEST(ResponseFiles, TextVxDoesNotReadGivesNoTokenAndIsListed) {
  Scratch_Dir dir;
  const std::string options = "-o = stl\n-out-stl-binary-output = on\n";
  std::vector<std::pair<std::string, std::string>> files;  // content, why
  for (const vx_test::UTF16_Form& form : vx_test::kUTF16_Forms)
    files.emplace_back(vx_test::UTF16(options, form), "it is UTF-16 text, which is not read (save it as UTF-8 or ASCII)");
  files.emplace_back(std::string("-o = stl\n\0\n-quiet = on\n", 23), "line 2 holds a NUL byte, which no text does");
  files.emplace_back(std::string("\xEF\xBB\xBF-o = stl -quiet = on\0", 24), "line 1 holds a NUL byte, which no text does");
  std::vector<std::string> arguments;
  for (std::size_t i = 0; i < files.size(); ++i) {
    Write_File(dir / ("r" + std::to_string(i)), files[i].first);
    arguments.push_back("@" + (dir / ("r" + std::to_string(i))).string());
  }
  std::vector<const char*> argv{"vx", "-quiet=on"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  argv.push_back("a.stl");
  Argument_Vector out;
  std::vector<Unread_Response_File> unread;
  EXPECT_EQ(Expand_Arguments(argv, out, unread), 0);
  EXPECT_EQ(out, (Argument_Vector{"vx", "-quiet", "=", "on", "a.stl"}));
  ASSERT_EQ(unread.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(unread[i].name, arguments[i].substr(1));
    EXPECT_EQ(unread[i].why, files[i].second) << i;
  }
}

TEST(ResponseFiles, ThousandsOfArgumentsKeepTheirOrder) {
  Scratch_Dir dir;
  std::string text;
  for (int i = 0; i < 2500; ++i) text += "f" + std::to_string(i) + ((i % 7 == 6) ? "\n" : " ");
  Write_File(dir / "many.txt", text);
  std::string resp = "@" + (dir / "many.txt").string();
  Argument_Vector out;
  std::vector<Unread_Response_File> unread;
  Expand_Arguments(std::vector<const char*>{"vx", resp.c_str()}, out, unread);
  ASSERT_EQ(out.size(), 2501u);
  for (int i = 0; i < 2500; ++i) ASSERT_EQ(out[i + 1], "f" + std::to_string(i));
}

TEST(ExpandArguments, ProgramNameStartingWithAtDoesNotSelectResponseFiles) {
  Argument_Vector out;
  std::vector<Unread_Response_File> unread;
  Expand_Arguments(std::vector<const char*>{"@vx", "-o=dxf"}, out, unread);
  EXPECT_EQ(out, (Argument_Vector{"@vx", "-o", "=", "dxf"}));
  // Nor is a program name holding '=' split.
  Expand_Arguments(std::vector<const char*>{"/opt/a=b/vx", "-o=dxf"}, out, unread);
  EXPECT_EQ(out, (Argument_Vector{"/opt/a=b/vx", "-o", "=", "dxf"}));
}

}  // namespace
