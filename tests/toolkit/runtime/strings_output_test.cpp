// String utilities, more_printf and its redirections, and the printers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/runtime/string_utils.h"
#include "toolkit/runtime/text_output.h"

namespace {

TEST(StringUtils, CaseFoldingTouchesAsciiLettersOnly) {
  std::string text = "World-\xC4zZ9";
  char out[16];
  EXPECT_EQ(string_to_upper(text.c_str(), out), 10);
  EXPECT_STREQ(out, "WORLD-\xC4ZZ9");
  EXPECT_EQ(string_to_lower(text.data(), text.data()), 10);  // in place
  EXPECT_EQ(text, "world-\xC4zz9");
  EXPECT_EQ(case_insensitive_strcmp("World", "world"), 0);
  EXPECT_LT(case_insensitive_strcmp("abc", "ABD"), 0);
  EXPECT_GT(case_insensitive_strcmp("abc", "ab"), 0);
  // Bytes above 127 compare as unsigned values.
  EXPECT_GT(case_insensitive_strcmp("\xC4", "a"), 0);
}

TEST(StringUtils, SearchingAndTrimming) {
  EXPECT_EQ(in_string("Hello World", "o W"), 1);
  EXPECT_EQ(in_string("Hello World", "world"), 0);
  EXPECT_EQ(in_string("Hello", ""), 1);
  std::int16_t at = -1;
  EXPECT_EQ(search_string("Hello World", "world", &at), 1);
  EXPECT_EQ(at, 6);
  EXPECT_EQ(search_string("Hello World", "World", &at), 0);
  EXPECT_EQ(search_string("ab", "abc", &at), 0);
  // No 127-character limit: the match far into a long text is found.
  std::string long_text(300, 'x');
  long_text += "Needle";
  EXPECT_EQ(search_string(long_text.c_str(), "needle", &at), 1);
  EXPECT_EQ(at, 300);

  char a[] = " \ta b\t ";
  EXPECT_EQ(strip_whitespace(a), 3);
  EXPECT_STREQ(a, "a b");
  char blanks[] = "  ";
  EXPECT_EQ(strip_whitespace(blanks), 0);
  EXPECT_STREQ(blanks, "");
  char newline[] = "\nx\n";
  EXPECT_EQ(strip_whitespace(newline), 3);  // only blanks and tabs go
}

// A text for the terminal keeps its line feeds and tabs; every other
// control character is shown as cat -v shows it, so an escape sequence in a
// name read from a file is never run by the terminal.
TEST(StringUtils, ShownTextHandsTheTerminalNoControlCharacter) {
  EXPECT_EQ(LX_Shown_Text("plain text, tab\tand line\n"), "plain text, tab\tand line\n");
  EXPECT_EQ(LX_Shown_Text("\x1b[31mred.tga"), "^[[31mred.tga");
  EXPECT_EQ(LX_Shown_Text(std::string("\x01.tga\r\x7f\0", 8)), "^A.tga^M^?^@");
  EXPECT_EQ(LX_Shown_Text("caf\xC3\xA9"), "caf\xC3\xA9");  // UTF-8 stays as it is
  EXPECT_EQ(LX_Shown_Text(""), "");
}

// Runs fn with more_printf pointed at a temporary file; returns the text.
template <typename Fn>
std::string to_file(Fn fn) {
  FILE* f = std::tmpfile();
  Lv_more_printf_file_handle = f;
  fn();
  Lv_more_printf_file_handle = nullptr;
  std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
  std::fclose(f);
  return text;
}

TEST(TextOutput, PrintersThroughTheRedirection) {
  const LdVector v{1.0f, 2.5f, -3.0f};
  const LdHVector p{1.0f, 2.5f, -3.0f, 0.5f};
  EXPECT_EQ(to_file([&] { LX_Print_Vector(&v, 1); }), "(1.00 2.50 -3.00).\n");
  EXPECT_EQ(to_file([&] { print_vertex(&p, 0); }), "(1.00 2.50 -3.00)");
  EXPECT_EQ(to_file([&] { print_tuple(&p, 1); }), "(1 2.5 -3 0.5).\n");
  // Text of any length goes out whole.
  const std::string long_line(10000, 'q');
  int n = 0;
  EXPECT_EQ(to_file([&] { n = more_printf("%s|", long_line.c_str()); }), long_line + "|");
  EXPECT_EQ(n, 10001);

  LdHVector copy{};
  copy_vertex(&v, &copy);
  EXPECT_EQ(copy.x, 1.0f);
  EXPECT_EQ(copy.z, -3.0f);
  EXPECT_EQ(copy.w, 1.0f);
  int counter = 5;
  EXPECT_EQ(ask_for_more(&counter), 0);
}

TEST(TextOutput, VertexToFileAndTime) {
  FILE* f = std::tmpfile();
  const LdHVector p{1.0f, 2.5f, -3.0f, 1.0f};
  print_vertex_to_file(f, &p, 1);
  std::rewind(f);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "(1, 2.5, -3)\n");
  std::fclose(f);

  ::testing::internal::CaptureStderr();
  print_time(3725.9, 1);
  print_time(0.4, 0);
  print_time(100.0 * 3600 + 59, 1);  // hours beyond two digits still print whole
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "01:02:05\n00:00:00100:00:59\n");
}

TEST(TextOutput, PressAnyKeyDoesNotWaitWithoutATerminal) {
  // Under the test runner standard input is not a terminal.
  FILE* in = std::freopen("/dev/null", "r", stdin);
  ASSERT_NE(in, nullptr);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(press_any_key(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Press any key to continue...");
}

}  // namespace
