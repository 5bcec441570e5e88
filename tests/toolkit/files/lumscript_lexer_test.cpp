// The Lumscript lexer on command texts: which token each kind of text
// becomes, the values and texts tokens carry, and the positions they start at.
#include "lumscript_test_support.h"

#include "toolkit/files/lumscript_lexer.h"
#include "toolkit/runtime/lumscript_vocabulary.h"

namespace {

using namespace ls_test;

struct Token {
  int code;
  std::string text;  // text_buf for STRING, VARIABLE and HELPSTRING
  float value;
  LumscriptPosition at;
};

std::vector<Token> lex(const char* text) {
  LX_Lumscript_Set_Command_Text(text);
  std::vector<Token> out;
  for (int guard = 0; guard < 200; ++guard) {
    float value = -12345.0f;
    LumscriptLocation at;
    const int code = yylex(&value, &at);
    if (code == 0) break;
    const bool has_text = code == lx_code::STRING || code == lx_code::VARIABLE || code == lx_code::HELPSTRING;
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
    got.pop_back();
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST_F(Lexer, ValuesAndTexts) {
  const auto t = lex("12.5 -3e1 define marble sin( \"quoted text\" word !var help me now");
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[0].value, 12.5f);
  EXPECT_EQ(t[1].value, -30.0f);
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
  EXPECT_EQ(t[2].at.line - t[0].at.line, 1);
  EXPECT_EQ(t[2].at.column, 3);
  EXPECT_EQ(t[3].at.column, 6);
  // A string's newlines count as lines.
  EXPECT_EQ(t[4].at.line - t[0].at.line, 2);
  EXPECT_EQ(t[4].at.column, 4);
}

TEST_F(Lexer, CommentsOutsideFiles) {
  EXPECT_EQ(codes("a /* b */ c"), (std::vector<int>{lx_code::STRING, lx_code::STRING, lx_code::STRING, ';'}));
  EXPECT_EQ(count("LEX_C_STYLE"), 1);
  EXPECT_EQ(count("LEX_C_ENDCOMMENT"), 1);
  EXPECT_EQ(codes("a # b c"), (std::vector<int>{lx_code::STRING}));  // the ';' is in the comment
}

TEST_F(Lexer, LongWordsAreRefused) {
  const std::string ok(255, 'w');
  const std::string word = ok + " " + ok + "w";
  const auto t = lex(word.c_str());
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].code, lx_code::STRING);
  EXPECT_EQ(t[0].text, ok);
  EXPECT_EQ(t[1].code, LX_LUMSCRIPT_LEX_ERROR);
  EXPECT_EQ(count("LEX_WORD_TOO_LONG"), 1);
}

}  // namespace
