// The ASCII token layer: both token families, quoted strings, indentation
// and the ASCII and binary value forms.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_tokens.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Feeds in-memory streams to the token readers and writers, then checks the return codes together
// with the globals the calls leave behind, such as SI_dbInToken, si_chrToken and SI_indentString.
// Reads within a test often share one stream, so each starts where the last one stopped and their
// order matters.
class Tokens : public dk_test::Dk_Test {};

// Every token SI_fileTokenRead gives, with its result.
std::vector<std::pair<std::string, int>> file_tokens(const std::string& text) {
  DK_Stream s{text};
  std::vector<std::pair<std::string, int>> tokens;
  // The bound turns a reader that never reports the end into a failed comparison instead of a
  // hang.
  for (int guard = 0; guard < 100; ++guard) {
    const int r = SI_fileTokenRead(&s);
    // A zero result with text is a last token cut off by the end of the data, and it is kept; only
    // zero with no text means nothing was left.
    if (!r && SI_dbInToken.empty()) break;
    tokens.emplace_back(SI_dbInToken, r);
    if (!r) break;
  }
  return tokens;
}

TEST_F(Tokens, FileTokens) {
  using T = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(file_tokens("VERSIONS;\n"), (T{{"VERSIONS", 1}, {";", 1}}));
  // A carriage return right before the newline is dropped, as after a, but one before a space
  // stays in the token, as in b.
  EXPECT_EQ(file_tokens("  a\r\n b\r c"), (T{{"a", 1}, {"b\r", 1}, {"c", 0}}));
  // Byte 0xff ends the reading just as the end of the data does, so x comes back with 0 and y is
  // never reached.
  EXPECT_EQ(file_tokens("x\xff y"), (T{{"x", 0}}));
  EXPECT_EQ(file_tokens("EndOfCHAPTER"), (T{{"EndOfCHAPTER", 0}}));
  EXPECT_EQ(file_tokens(std::string(5000, 'w') + " z\n"), (T{{std::string(5000, 'w'), 1}, {"z", 1}}));
  EXPECT_EQ(file_tokens(" \n\t "), T{});
}

TEST_F(Tokens, ReachStopsAtTheKeywordOrTheEnd) {
  DK_Stream found{std::string("a b;\nSUFFIX; hrc")};
  EXPECT_EQ(SI_fileTokenReach(&found, "SUFFIX", ';'), 1);
  EXPECT_EQ(SI_dbInToken, "SUFFIX");
  DK_Stream last{std::string("x y EndOfCHAPTER")};
  // The answer is 0 although the keyword is there as the last word, so 0 alone does not prove it
  // absent.
  EXPECT_EQ(SI_fileTokenReach(&last, "EndOfCHAPTER", ';'), 0);
  // The last argument picks the separator: with ':' the semicolon is ordinary text and a;b is one
  // token.
  DK_Stream other_stop{std::string("a;b:c")};
  EXPECT_EQ(SI_fileTokenReach(&other_stop, "a;b", ':'), 1);
}

TEST_F(Tokens, InlineTokensAndValues) {
  DK_Stream s{std::string("  abc\tdef\n12\r 2.5 -7 99999999999999")};
  EXPECT_EQ(si_inToken(&s), 1);
  EXPECT_EQ(si_chrToken, "abc");
  EXPECT_EQ(si_inToken(&s), 1);
  EXPECT_EQ(si_chrToken, "def");
  int i = 0;
  EXPECT_EQ(si_inIvalue(&s, &i), 1);
  EXPECT_EQ(si_chrToken, "12\r");  // the carriage return is part of it
  EXPECT_EQ(i, 12);
  EXPECT_EQ(si_inFvalueNa(&s), 1);
  EXPECT_EQ(si_fvalue, 2.5f);
  EXPECT_EQ(si_inSvalueNa(&s), 1);
  EXPECT_EQ(si_svalue, -7);
  // The number is too large for 32 bits and is clamped to 2147483647. Unlike SI_fileTokenRead,
  // this reader answers 1 for a token that ends with the data.
  EXPECT_EQ(si_inIvalueNa(&s), 1);
  EXPECT_EQ(si_ivalue, 2147483647);
  EXPECT_EQ(si_inToken(&s), 0);
  EXPECT_EQ(si_chrToken, "");
}

TEST_F(Tokens, QuotedStrings) {
  const std::string letters(300, 'L');
  DK_Stream s{" 'name' '' '" + letters + "' 'open"};
  char* name = si_stringAsciiRead(&s);
  EXPECT_STREQ(name, "name");
  EXPECT_EQ(si_stringAsciiRead(&s), nullptr);
  char* cut = si_stringAsciiRead(&s);
  ASSERT_NE(cut, nullptr);
  // Only 237 of the 300 letters are kept, but the rest is consumed up to the closing quote, or the
  // next read would not give open.
  EXPECT_EQ(std::string(cut), letters.substr(0, 237));
  char* open = si_stringAsciiRead(&s);
  EXPECT_STREQ(open, "open");
  EXPECT_EQ(si_stringAsciiRead(&s), nullptr);
  // The strings returned belong to the caller.
  std::free(name), std::free(cut), std::free(open);
}

TEST_F(Tokens, Indentation) {
  SI_setIndent(2);
  // Each level adds three spaces after the newline, so level 2 gives six; a negative level counts
  // as zero.
  EXPECT_EQ(SI_indentString, "\n      ");
  SI_setIndent(-5);
  EXPECT_EQ(SI_indentString, "\n");
  SI_setIndent(1);
  EXPECT_EQ(SI_indentString, "\n   ");
}

TEST_F(Tokens, AsciiValueForms) {
  DK_Stream s{std::string("2.5 next CURVE_TYPE 1 2 3 after STATIC 4 5 6 tail CONSTRAINT 2 'model' tail2 BOGUS x")};
  float v = 0;
  EXPECT_EQ(si_valueAsciiRead(&s, &v, nullptr, nullptr, 1), 1);
  EXPECT_EQ(v, 2.5f);
  // The reader goes one token past the value and leaves it in si_chrToken for the caller.
  EXPECT_EQ(si_chrToken, "next");
  // The animated form is left to the caller's curve reader.
  float x = 9, y = 9, z = 9;
  EXPECT_EQ(si_value3AsciiRead(&s, &x, &y, &z), 1);
  EXPECT_EQ(si_chrToken, "CURVE_TYPE");
  EXPECT_EQ(x, 9.0f);
  EXPECT_EQ(si_value3AsciiRead(&s, &x, &y, &z), 1);
  EXPECT_EQ(z, 3.0f);
  EXPECT_EQ(si_chrToken, "after");
  float position[3] = {0, 0, 0};
  EXPECT_EQ(si_newpositionAsciiRead(&s, position, nullptr, nullptr), 1);
  EXPECT_EQ(position[2], 6.0f);
  EXPECT_EQ(si_chrToken, "tail");
  EXPECT_EQ(si_newpositionAsciiRead(&s, position, nullptr, nullptr), 1);
  EXPECT_EQ(si_chrToken, "tail2");
  // The CONSTRAINT form is consumed without touching the position, so the 4 from the STATIC read
  // remains.
  EXPECT_EQ(position[0], 4.0f);

  DK_Stream out;
  SI_valueAsciiWrite(&out, 0.1f, 0);
  // With the last argument 1 nothing is written, which is why no 5 appears in the expected text.
  SI_valueAsciiWrite(&out, 5.0f, 1);
  SI_value3AsciiWrite(&out, 1, 2, 3);
  const float vec[3] = {1.25f, 0, -1};
  si_positionAsciiWrite(&out, vec, nullptr, nullptr, 0, 0);
  si_positionAsciiWrite(&out, vec, nullptr, nullptr, 1, 4);
  EXPECT_EQ(dk_text(out), "0.1 1 2 3 STATIC \n   1.25 0 -1 CONSTRAINT 4 'NO_NAME' ");
  EXPECT_EQ(SI_vectorAsciiWrite(&out, nullptr), 0);
}

TEST_F(Tokens, BinaryValueForms) {
  DK_Stream s;
  const float p[3] = {1, 2, 3};
  EXPECT_EQ(positionBinaryWrite(&s, p), 1);
  // A 16-bit word precedes the three 4-byte floats: 2 + 12 = 14.
  EXPECT_EQ(s.bytes.size(), 14u);
  valueBinaryWrite(&s, 0.5f, nullptr);
  value3BinaryWrite(&s, 4, 5, 6);
  // Builds a constraint position by hand; reading it must leave the target alone yet consume all
  // of it, or the hvector after it would come out wrong.
  dk_writeI16(&s, 3);
  dk_writeI16(&s, 2);
  SI_stringBinaryWrite(&s, "constraint");
  const float h[4] = {1, 2, 3, 4};
  hvectorBinaryWrite(&s, h);
  dk_seek(&s, 0);
  float back[3] = {0, 0, 0}, value = 0, x = 0, y = 0, z = 0, hb[4] = {0, 0, 0, 0};
  positionBinaryRead(&s, back);
  valueBinaryRead(&s, &value);
  value3BinaryRead(&s, &x, &y, &z);
  float untouched[3] = {7, 7, 7};
  positionBinaryRead(&s, untouched);
  EXPECT_EQ(si_hvectorBinaryRead(&s, hb), 1);
  EXPECT_EQ(back[2], 3.0f);
  EXPECT_EQ(value, 0.5f);
  EXPECT_EQ(z, 6.0f);
  EXPECT_EQ(untouched[0], 7.0f);
  EXPECT_EQ(hb[3], 4.0f);
  EXPECT_EQ(dk_left(&s), 0u);
  EXPECT_EQ(si_vectorBinaryWrite(&s, nullptr), 0);
}

TEST_F(Tokens, SkipBlanksAnswersTheNextByte) {
  DK_Stream s{std::string(" \r\n\tx")};
  EXPECT_EQ(SI_fileSkipBlanks(&s), 'x');
  // The first call consumed the x, so this one meets the end of the data and answers 255.
  EXPECT_EQ(SI_fileSkipBlanks(&s), 255);
}

}  // namespace
