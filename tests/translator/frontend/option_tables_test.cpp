// The option and format tables checked against their use: unique names,
// complete rows, toolkit keywords that exist, and the usage text's lists.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/format_keywords.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/general_options.h"
#include "translator/frontend/option_table.h"
#include "translator/frontend/usage_text.h"

namespace {

bool is_toolkit_keyword(const char* word) {
  for (int i = 0; i < LX_KEYWORD_COUNT; ++i)
    if (std::strcmp(LX_Keyword_Text(i), word) == 0) return true;
  return false;
}

TEST(OptionTables, NamesAreUniqueAndRowsComplete) {
  std::set<std::string> names;
  for (auto list : Option_Lists()) {
    for (const Option_Row& row : list) {
      EXPECT_TRUE(names.insert(row.name).second) << "duplicate option " << row.name;
      for (const char* c = row.name; *c; ++c) EXPECT_FALSE(*c >= 'A' && *c <= 'Z') << row.name;
      const Option_Target& t = row.target;
      int targets = (t.u8 != nullptr) + (t.i16 != nullptr) + (t.i32 != nullptr) + (t.f != nullptr) + (t.text != nullptr);
      EXPECT_EQ(targets, 1) << row.name;
      EXPECT_EQ(Find_Option(row.name), &row);
      if (row.form == Option_Form::Keyword) {
        EXPECT_FALSE(row.keywords.empty()) << row.name;
        ASSERT_NE(row.message, nullptr) << row.name;
        // The value goes in at one "'%s'" where the message names it; the
        // message holds no other conversion.
        const char* percent = std::strchr(row.message, '%');
        if (percent) {
          EXPECT_TRUE(percent > row.message && std::strncmp(percent - 1, "'%s'", 4) == 0) << row.name;
          EXPECT_EQ(std::strchr(percent + 1, '%'), nullptr) << row.name;
        }
      }
      if (row.form == Option_Form::Number || row.form == Option_Form::Angle) {
        EXPECT_NE(t.f, nullptr) << row.name;
      }
      if (row.form == Option_Form::Text || row.form == Option_Form::Extension) {
        EXPECT_NE(t.text, nullptr) << row.name;
      }
      for (const char* word : row.toolkit_option) {
        if (word) {
          EXPECT_TRUE(is_toolkit_keyword(word)) << word;
        }
      }
      if (row.toolkit_option[0]) {
        EXPECT_EQ(row.form, Option_Form::Switch) << row.name;
      }
    }
  }
  EXPECT_EQ(Find_Option("no-such-option"), nullptr);
}

TEST(FormatKeywords, SameKeywordSameFormatOnBothSides) {
  std::set<std::string> seen;
  for (const auto& in : kImportFormatKeywords) {
    EXPECT_TRUE(seen.insert(in.keyword).second) << in.keyword;
    for (const auto& out : kExportFormatKeywords) {
      if (std::strcmp(in.keyword, out.keyword) == 0) {
        EXPECT_EQ(in.code, out.code) << in.keyword;
      }
    }
  }
  seen.clear();
  for (const auto& out : kExportFormatKeywords) EXPECT_TRUE(seen.insert(out.keyword).second) << out.keyword;
  static_assert(Find_Format_Keyword(kImportFormatKeywords, "lsa") == 5);
  static_assert(Find_Format_Keyword(kExportFormatKeywords, "lslp") == 5);
  static_assert(Find_Format_Keyword(kExportFormatKeywords, "lsa") == FORMAT_NONE);
}

TEST(UsageText, ListsEveryFormatKeywordButTheHiddenOnes) {
  testing::internal::CaptureStdout();
  int status = -1;
  try {
    Usage();
  } catch (const Front_End_Exit_Request& request) {
    status = request.status;
  }
  std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  std::set<std::string> listed_in, listed_out;
  // Lines "-i word ..." and "-o word ...".
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(start, end - start);
    if (l.size() > 3 && l[0] == '-' && (l[1] == 'i' || l[1] == 'o') && l[2] == ' ') {
      std::string word = l.substr(3, l.find_first_of(" \t", 3) - 3);
      (l[1] == 'i' ? listed_in : listed_out).insert(word);
    }
    start = end + 1;
  }
  std::set<std::string> expected_in, expected_out;
  for (const auto& k : kImportFormatKeywords) expected_in.insert(k.keyword);
  for (const auto& k : kExportFormatKeywords) expected_out.insert(k.keyword);
  expected_in.erase("iges40");
  expected_in.erase("lsa");
  expected_out.erase("cad3d");
  EXPECT_EQ(listed_in, expected_in);
  EXPECT_EQ(listed_out, expected_out);
  EXPECT_EQ(text.find("[Press 'q'"), std::string::npos);  // no pause without a terminal
  EXPECT_TRUE(text.ends_with("The text messages printed out from the translator are listed in \"lumora1.msg\".\n"));
}

}  // namespace
