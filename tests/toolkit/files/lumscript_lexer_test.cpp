// The Lumscript lexer on command texts: which token each kind of text
// becomes, the values and texts tokens carry, and the positions they start at.
#include "lumscript_test_support.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "toolkit/files/lumscript_lexer.h"
#include "toolkit/files/script_state.h"
#include "toolkit/runtime/lumscript_vocabulary.h"

namespace {

using namespace ls_test;

// One token as yylex handed it over. The text is a copy, since text_buf is one shared buffer that
// a later token may overwrite.
struct Token {
  int code;
  std::string text;  // text_buf for STRING, VARIABLE and HELPSTRING
  float value;
  LumscriptPosition at;
};

// Sets the command text, then calls yylex until it returns 0. The codes, values and start
// positions go into a list that stays usable after the lexer has moved on.
std::vector<Token> lex(const char* text) {
  LX_Lumscript_Set_Command_Text(text);
  std::vector<Token> out;
  // The bound ends the loop even if yylex never returns 0. A test text must therefore make fewer
  // than 200 tokens, or the list is cut without notice.
  for (int guard = 0; guard < 200; ++guard) {
    // Reset before each call, so a token for which yylex sets no value shows -12345 and not the
    // number of the token before it.
    float value = -12345.0f;
    LumscriptLocation at;
    const int code = yylex(&value, &at);
    if (code == 0) break;
    const bool has_text = code == lx_code::STRING || code == lx_code::VARIABLE || code == lx_code::HELPSTRING;
    // Other codes get an empty text, so what an earlier word left in text_buf is not taken for
    // theirs.
    out.push_back({code, has_text ? text_buf : "", value, {at.first_line, at.first_column}});
  }
  return out;
}

std::vector<int> codes(const char* text) {
  std::vector<int> out;
  for (const Token& t : lex(text)) out.push_back(t.code);
  return out;
}

class Lexer : public Script_Test {};

TEST_F(Lexer, Tokens) {
  using namespace lx_code;
  // Some rows pin where a token ends. In "3-2" the minus belongs to the second number, while in "3
  // - 2" it is a token of its own. "sin(" and "pow(" take their parenthesis along, but "box("
  // gives BOX and then '('. "1e" has no exponent digits and becomes one STRING.
  struct Case {
    const char* text;
    std::vector<int> expected;  // the ";\n" the command text gets is left out
  } cases[] = {
      {"!a = 3-2", {VARIABLE, '=', FLOAT_ARG, FLOAT_ARG}},
      {"!a = 3 - 2", {VARIABLE, '=', FLOAT_ARG, '-', FLOAT_ARG}},
      {"Define define", {STRING, DEFINE}},
      {"data/box.scr C:\\x", {STRING, STRING}},
      {"_x", {STRING}},
      {"sin( box( mybox( pow(", {FUNC, BOX, '(', STRING, '(', POWER}},
      {"help topic words\n;", {HELPSTRING}},
      {"help", {HELP}},
      {"color colour shinedir shinefrom", {COLOUR, COLOUR, SHINEFROM, SHINEFROM}},
      {"marble xaxis XYZ1 xyz1", {PROC_TEXTURE, X_AXIS, XYZ1, STRING}},
      {"1 -2 .5 -.5 1. 1e3 1.5E-2 1e", {FLOAT_ARG, FLOAT_ARG, FLOAT_ARG, FLOAT_ARG, FLOAT_ARG, FLOAT_ARG, FLOAT_ARG,
                                        FLOAT_ARG, STRING}},
      {"= + - * / ( ) { } ? ,", {'=', '+', '-', '*', '/', '(', ')', '{', '}', '?', ','}},
      {"\"a;b#c\nd\" \"\"", {STRING, NULLSTRING}},
      {"a \\  \n b % @ \r\a", {STRING, STRING, 7}},
      {"!1 !x_1.y", {FLOAT_ARG, VARIABLE, STRING}},
  };
  for (const Case& c : cases) {
    std::vector<int> got = codes(c.text);
    ASSERT_GE(got.size(), 1u) << c.text;
    EXPECT_EQ(got.back(), ';') << c.text;
    // The closing ';' has been checked above and is dropped here, so the rows list only the tokens
    // of their own text. The size check before it keeps back() off an empty list.
    got.pop_back();
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST_F(Lexer, ValuesAndTexts) {
  const auto t = lex("12.5 -3e1 define marble sin( \"quoted text\" word !var help me now");
  // Nine and not ten: the help text runs to the end of its line and takes the ';' with it, so no
  // separate ';' follows.
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[0].value, 12.5f);
  EXPECT_EQ(t[1].value, -30.0f);
  // Keywords and function names carry a number in value too, so these three lines fail if the
  // number given for a word changes.
  EXPECT_EQ(t[2].value, 277.0f);
  EXPECT_EQ(t[3].value, 8979.0f);
  EXPECT_EQ(t[4].value, 9999.0f);
  EXPECT_EQ(t[5].text, "quoted text");
  EXPECT_EQ(t[6].text, "word");
  EXPECT_EQ(t[7].text, "!var");
  EXPECT_EQ(t[8].text, "me now;");  // the rest of the line, with the ';' the command gets
}

TEST_F(Lexer, Positions) {
  const auto t = lex("ab  cd\n  ef \"x\ny\" gh");
  ASSERT_GE(t.size(), 5u);
  EXPECT_EQ(t[0].at.column, 1);
  EXPECT_EQ(t[1].at.column, 5);
  // Lines are compared with the first token's, so the test does not depend on the line number at
  // which a command text starts.
  EXPECT_EQ(t[2].at.line - t[0].at.line, 1);
  EXPECT_EQ(t[2].at.column, 3);
  EXPECT_EQ(t[3].at.column, 6);
  // A string's newlines count as lines.
  EXPECT_EQ(t[4].at.line - t[0].at.line, 2);
  // The string ends on the third line: y is column 1, the closing quote 2, the space 3, and so gh
  // starts at 4.
  EXPECT_EQ(t[4].at.column, 4);
}

TEST_F(Lexer, CommentsOutsideFiles) {
  // In a command text the C comment marks hide nothing: b comes out as a word between a and c, and
  // each mark is reported once without giving a token.
  EXPECT_EQ(codes("a /* b */ c"), (std::vector<int>{lx_code::STRING, lx_code::STRING, lx_code::STRING, ';'}));
  EXPECT_EQ(count("LEX_C_STYLE"), 1);
  EXPECT_EQ(count("LEX_C_ENDCOMMENT"), 1);
  EXPECT_EQ(codes("a # b c"), (std::vector<int>{lx_code::STRING}));  // the ';' is in the comment
}

TEST_F(Lexer, LongWordsAreRefused) {
  const std::string ok(255, 'w');
  const std::string word = ok + " " + ok + "w";
  const auto t = lex(word.c_str());
  // The word of 255 characters, one error token for the word of 256, and the closing ';': a
  // refused word is used up whole and the lexer goes on behind it.
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].code, lx_code::STRING);
  EXPECT_EQ(t[0].text, ok);
  EXPECT_EQ(t[1].code, LX_LUMSCRIPT_LEX_ERROR);
  EXPECT_EQ(count("LEX_WORD_TOO_LONG"), 1);
}

// Numbers become floats exactly as strtof reads them, at the edges of
// rounding, range and form.
TEST(LumscriptNumber, MatchesStrtof) {
  // Several texts sit at a tie. 16777217 lies halfway between two floats and goes to the even one,
  // 16777216. The text 1.000000059604644775390625 is the tie above 1, and the same digits with a 1
  // far behind them must round up. A reader that goes through double loses that last digit and
  // rounds down.
  std::vector<std::string> texts = {
      "0", "-0", "1", "-1", ".5", "-.5", "1.", "-1.", "0.1", "1e3", "1E-3", "1e+3", "-1.5e-2", "00012.5000",
      "3.4028234663852886e38", "3.4028235e38", "3.4028236e38", "3.5e38", "1e39", "-1e39", "1e400", "1e-38",
      "1.17549435e-38", "1.1754942e-38", "1e-45", "1.4e-45", "7e-46", "7.1e-46", "1e-46", "1e-400", "-1e-400",
      "16777216", "16777217", "16777218", "16777219", "33554435", "0.100000001490116119384765625",
      "0.10000000149011612", "0.1000000014901161194", "1.00000005960464477539062500000000000000000000000001",
      "1.000000059604644775390625", "1.0000000596046447753906249999", "123456789012345678901234567890",
      "0.000000000000000000000000000000000000000000001401298464324817070923729583289916131280",
      "4.9406564584124654e-324", "99999999999999999999e-20", "2.5e0000000000000000001", "1e0", "-.0e-0"};
  // Random decimal texts of the lexer's form, many near float midpoints.
  std::uint32_t seed = 12345;
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced. Callers
  // shift by 16 because the low bits of such a generator repeat after few steps.
  const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 20000; ++i) {
    std::string t = (next() >> 16) % 2 ? "-" : "";
    const int whole = (next() >> 16) % 10, fraction = (next() >> 16) % 12;
    for (int d = 0; d < whole; ++d) t += static_cast<char>('0' + (next() >> 16) % 10);
    if (whole == 0 || fraction > 0) t += '.';
    // With no whole digits at least one fraction digit is drawn, even when fraction is 0, so a
    // lone "." or "-." never comes up.
    for (int d = 0; d < fraction || (whole == 0 && d == 0); ++d) t += static_cast<char>('0' + (next() >> 16) % 10);
    // About a third of the texts get an exponent, from -50 to 39, which reaches past both ends of
    // the float range.
    if ((next() >> 16) % 3 == 0) t += "e" + std::to_string(static_cast<int>((next() >> 16) % 90) - 50);
    texts.push_back(t);
  }
  // Halfway cases: a float and the next one, averaged in double.
  for (int i = 0; i < 2000; ++i) {
    const float f = std::ldexp(static_cast<float>(next() % 16777216u) + 0.5f, static_cast<int>(next() % 200) - 120);
    char buffer[64];
    // A double holds the midpoint of two neighbouring floats exactly. Printed with 17 digits it
    // may land a hair above or below the tie, which tries the rounding from both sides.
    std::snprintf(buffer, sizeof buffer, "%.17g", static_cast<double>(f) +
                  (static_cast<double>(std::nextafter(f, 1e30f)) - static_cast<double>(f)) / 2);
    texts.push_back(buffer);
  }
  for (const std::string& t : texts) {
    const float want = std::strtof(t.c_str(), nullptr);
    const float got = LX_Lumscript_Number(t);
    // Bits are compared, not values, because == would let 0 pass for -0.
    EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << t << ": " << want << " against " << got;
  }
}

// A script file's tokens (read from the fetched characters where they can
// be) are those the general rules make of the same text as a command: codes,
// values, texts and positions, wherever the 298-character pieces of a long
// line cut the tokens.
TEST_F(Lexer, FileTokensMatchCommandText) {
  const std::string body =
      "add instance (s12, ball);  \r\nattach (childinstance = s12); # note\n"
      "translate (instance = s12, (-22.500000, 0.000000, 61.500000)) ;\t\n"
      "surface b (colour = (0.8, .8, 8e-1), shadingcoeffs(ambient = 0.2, diffuse = 1.E2));\n"
      "x = sin(3) + pow( 2, -1e39) - 7 * 1e-46 / -.5 ? {a_b.c/d:e\\f} \"quoted ; text\" \"\" 12e 1.5E+ -x .y\n"
      "\tvertices = (1, 2, 3, 4.25, -0, 00017, 3.4028236e38)  help  marble xaxis XYZ1 ;  # end\n"
      "!var = 3; # comment ; with (tokens)\r\n\\\n a \\  b % @;\n";
  struct Seen {
    int code;
    std::string yytext, text;
    float value;
    int first_line, first_column, last_line, last_column;
    bool operator==(const Seen&) const = default;
  };
  const auto take_all = [](int end_code, std::vector<Seen>& out) {
    // Line numbers are kept relative to the first token's line, as the command and the file need
    // not start counting at the same one.
    int base = -1;
    for (int guard = 0; guard < 1000; ++guard) {
      float value = 0;
      LumscriptLocation at;
      const int code = yylex(&value, &at);
      if (code == end_code || code == 0) return;
      if (base < 0) base = at.first_line;
      const bool has_text = code == lx_code::STRING || code == lx_code::VARIABLE || code == lx_code::HELPSTRING ||
                            code == lx_code::NULLSTRING;
      // Codes below 258 are single characters. Their value is set to 0, so it plays no part in the
      // comparison.
      out.push_back({code, yytext, has_text ? text_buf : "", code == lx_code::FLOAT_ARG || code >= 258 ? value : 0,
                     at.first_line - base, at.first_column, at.last_line - base, at.last_column});
    }
  };
  // The padding lengthens only the first line and so moves the cut through it. With a pad of 290
  // the first piece ends 8 characters into the body, inside "instance". The steps are single again
  // from 242 on, before the cut reaches the body.
  for (std::size_t pad = 0; pad < 310; pad += pad < 60 ? 1 : pad < 240 ? 7 : 1) {
    const std::string text = std::string(pad, ' ') + body;
    std::vector<Seen> from_command, from_file;
    LX_Lumscript_Set_Command_Text(text.c_str());
    take_all(0, from_command);
    ASSERT_EQ(LX_Open_Script_File(write("t.scr", text).c_str()), 0);
    take_all(LX_LUMSCRIPT_END_OF_FILE, from_file);
    // Without this, two lists that both broke off early would compare equal and pass.
    ASSERT_GT(from_file.size(), 100u);
    // Reading to the end-of-file token must also have closed the file, so the next round opens its
    // own at depth 0.
    EXPECT_EQ(LX_Script_Depth(), 0);
    ASSERT_EQ(from_command.size(), from_file.size()) << pad;
    for (std::size_t i = 0; i < from_file.size(); ++i) {
      const Seen& a = from_command[i];
      const Seen& b = from_file[i];
      EXPECT_TRUE(a == b) << "pad " << pad << " token " << i << ": " << a.yytext << " against " << b.yytext << " ("
                          << a.code << "/" << b.code << ", " << a.first_column << "/" << b.first_column << ", "
                          << a.last_line << ":" << a.last_column << "/" << b.last_line << ":" << b.last_column
                          << ")";
    }
  }
}

}  // namespace
