// The Lumscript vocabulary: its shape (codes, words, procedural names, math
// functions), the runtime tables made from it, and the word services.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "report_capture.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"

namespace {


// Checks the word tables and the services that read them. Plain tests compare the tables with the
// look-ups in both directions, word to code and code to word. The Words tests need a scene and
// captured reports, because a fatal report there ends in an LX_Abort exception that the test
// catches. Printed output is collected by pointing Lv_more_printf_file_handle at a memory stream
// for the length of a test.
TEST(LumscriptVocabulary, Shape) {
  // The named tokens run from 258 to 843 in code order; 669 has none.
  ASSERT_EQ(kLumscriptTokens.size(), 585u);
  // 258 to 843 is 586 codes, and leaving out 669 gives the 585 rows. A missing or misplaced row
  // would shift all the rows after it, so the loop stops at the first mismatch.
  std::int16_t expected = 258;
  for (const auto& row : kLumscriptTokens) {
    if (expected == 669) ++expected;
    ASSERT_EQ(row.code, expected) << row.name;
    ++expected;
  }
  EXPECT_EQ(LX_Lumscript_Code_Of("OBJECT"), 280);
  EXPECT_EQ(LX_Lumscript_Code_Of("CENTROID"), 843);
  EXPECT_EQ(LX_Lumscript_Code_Of("NOSUCH"), -1);
  EXPECT_STREQ(LX_Lumscript_Token_Name(507), "CAMERA");

  // insert() reports false in .second for a word already present, so a duplicate fails by name.
  // Several words may share one code, as color and colour do.
  std::set<std::string> words;
  for (const auto& row : kLumscriptKeywords) EXPECT_TRUE(words.insert(row.word).second) << row.word;
  EXPECT_EQ(words.size(), 591u);
  // No word yields these.
  for (const char* name : {"UMINUS", "STRING", "VARIABLE", "PROC_TEXTURE", "FLOAT_ARG", "USERDEFINED", "POWER",
                           "FUNC", "COLORNAME", "HELPSTRING", "CUSTOM", "NULLSTRING", "PPM"})
    for (const auto& row : kLumscriptKeywords) EXPECT_NE(row.code, LX_Lumscript_Code_Of(name)) << name << row.word;

  EXPECT_EQ(std::size(kLumscriptProcedurals), 42u);
  EXPECT_EQ(std::size(kLumscriptMathWords), 22u);
}

// Look-ups are case-sensitive, and a miss gives -1. The three tables stay apart: marble is a
// procedural name but no keyword, and a math word includes its opening parenthesis, so plain sin
// is not found.
TEST(LumscriptVocabulary, WordLookUps) {
  struct Case {
    const char* word;
    int code;
  } cases[] = {
      {"define", 277}, {"color", 327},      {"colour", 327},  {"shinedir", 517}, {"shinefrom", 517},
      {"xaxis", 291},  {"sh", 297},         {"XYZ1", 268},    {"xyY2", 502},     {"offset", 423},
      {"e1", 743},     {"autocubenvmaps", 678}, {"Define", -1}, {"ppm", -1},     {"marble", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(LX_Lumscript_Keyword_Code(c.word), c.code) << c.word;
  EXPECT_EQ(LX_Lumscript_Procedural_Code("marble"), 8979);
  EXPECT_EQ(LX_Lumscript_Procedural_Code("hardwood2"), 8952);
  EXPECT_EQ(LX_Lumscript_Math_Code("pow("), 442);
  EXPECT_EQ(LX_Lumscript_Math_Code("random("), 9979);
  EXPECT_EQ(LX_Lumscript_Math_Code("sin"), -1);
}

// The runtime's procedural-texture table is the vocabulary's procedural
// names and the words of codes 264 to 271.
TEST(LumscriptVocabulary, TheProceduralTableIsMadeFromIt) {
  for (const auto& row : kLumscriptProcedurals) {
    EXPECT_EQ(LX_Lookup_Proc_Texture(row.word), row.code) << row.word;
    EXPECT_STREQ(LX_Lookup_Proc_Texture_Token(row.code), row.word);
  }
  for (const char* word : {"rgb", "hsv", "hls", "cmy", "XYZ1", "YIQ", "bump", "off"})
    EXPECT_EQ(LX_Lookup_Proc_Texture(word), LX_Lumscript_Keyword_Code(word)) << word;
  // A miss here gives 0, unlike the -1 of the vocabulary's own look-ups.
  EXPECT_EQ(LX_Lookup_Proc_Texture("define"), 0);
}

class Words : public rt_test::WithScene {
 protected:
  // This override hides the base set-up, so it has to call it for the scene to exist.
  void SetUp() override {
    WithScene::SetUp();
    vx_reports::start_capture(vx_reports::capture);
  }
};

TEST_F(Words, TokenToWord) {
  EXPECT_STREQ(token_to_word(280), "object");
  EXPECT_STREQ(token_to_word(8979), "marble");
  EXPECT_STREQ(token_to_word(327), "colour");  // the first word of a token
  EXPECT_THROW(token_to_word(259), LX_Abort);  // STRING has no word
  EXPECT_EQ(vx_reports::count("LEX_TOKEN_MATCH"), 1);
  EXPECT_EQ(vx_reports::severity_of("LEX_TOKEN_MATCH"), LX_FATAL);
}

TEST_F(Words, PrintTokenName) {
  char* text = nullptr;
  std::size_t size = 0;
  // The stream allocates the buffer and sets text and size only on a flush or close. That is why
  // the string is read after fclose and released with free.
  FILE* stream = open_memstream(&text, &size);
  Lv_more_printf_file_handle = stream;
  print_token_name(280);
  print_token_name(268);
  print_token_name_to_file(stream, 8979);
  Lv_more_printf_file_handle = nullptr;
  std::fclose(stream);
  // The first letter is raised, so object prints as Object, while XYZ1 stays as it is.
  EXPECT_EQ(std::string(text, size), "ObjectXYZ1Marble");
  std::free(text);
}

TEST_F(Words, MathFunctions) {
  EXPECT_DOUBLE_EQ(eval_mathops(9983, 180), 3.141592653589793);
  EXPECT_DOUBLE_EQ(eval_mathops(9982, 3.141592653589793), 180.0);
  // Halves round away from zero here, while 9980 rounds down, taking -0.1 to -1.
  EXPECT_EQ(eval_mathops(9981, -2.5), -3.0);
  EXPECT_EQ(eval_mathops(9981, 2.5), 3.0);
  EXPECT_EQ(eval_mathops(9980, -0.1), -1.0);
  EXPECT_EQ(eval_mathops(9980, 0.0), 0.0);
  EXPECT_EQ(eval_mathops(9987, 1000), 3.0);
  EXPECT_EQ(eval_mathops(9988, 1), 0.0);
  for (int i = 0; i < 100; ++i) {
    const double r = eval_mathops(9979, 0);
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
  }
  EXPECT_THROW(eval_mathops(442, 2), LX_Abort);  // pow( is the grammar's
  EXPECT_EQ(vx_reports::count("LEX_MATH_TOKEN"), 1);
}

TEST_F(Words, KeywordSearch) {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  Lv_more_printf_file_handle = stream;
  const char* word = nullptr;
  int status = 0;
  keyword_search("marb", &word, &status);
  EXPECT_EQ(status, -6);
  EXPECT_STREQ(word, "marble");
  // The stream stays open for the later searches, so it needs a flush before text and size can be
  // read.
  std::fflush(stream);
  EXPECT_EQ(std::string(text, size), "\n\tmarble marble2 marble3 marble4 \n");

  // Status 0 means that no word begins with the text, and 1 that exactly one does, which is then
  // returned through word.
  keyword_search("definit", &word, &status);
  EXPECT_EQ(status, 0);
  keyword_search("defin", &word, &status);
  EXPECT_EQ(status, 1);
  EXPECT_STREQ(word, "define");
  keyword_search("sqr", &word, &status);
  EXPECT_EQ(status, 1);
  EXPECT_STREQ(word, "sqrt(");
  // An empty text counts as no match, although it is a prefix of any word.
  keyword_search("", &word, &status);
  EXPECT_EQ(status, 0);
  // "s" begins words of all three tables.
  keyword_search("s", &word, &status);
  EXPECT_EQ(status, 2);
  Lv_more_printf_file_handle = nullptr;
  std::fclose(stream);
  std::free(text);
}

}  // namespace
