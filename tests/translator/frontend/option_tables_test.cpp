// The option and format tables checked against their use: unique names,
// complete rows, toolkit keywords that exist, the usage text's lists, and
// the options reference docs/options.md.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>

#include "frontend_test_support.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/export_converter_options.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/format_keywords.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/general_options.h"
#include "translator/frontend/import_option_rows.h"
#include "translator/frontend/import_registry.h"
#include "translator/frontend/option_descriptions.h"
#include "translator/frontend/option_reference.h"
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

// The usage text offers the formats this build reads and writes, and no
// other: a writer this build lacks is not listed.
TEST(UsageText, ListsTheFormatKeywordsOfThisBuildButTheHiddenOnes) {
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
  for (const auto& k : kImportFormatKeywords)
    if (Import_Format_In_Build(k.code)) expected_in.insert(k.keyword);
  for (const auto& k : kExportFormatKeywords)
    if (Export_Format_In_Build(k.code)) expected_out.insert(k.keyword);
  expected_in.erase("iges40");
  expected_in.erase("lsa");
  expected_out.erase("cad3d");
  EXPECT_EQ(listed_in, expected_in);
  EXPECT_EQ(listed_out, expected_out);
  // The writers of this build, and only they.
  EXPECT_EQ(listed_out, (std::set<std::string>{"3ds", "flt", "lw", "lm_bdf", "rw", "slp", "soft", "stl", "wave", "xof",
                                               "vrml"}));
  EXPECT_EQ(listed_in.size(), 20u);
  // The names each reader takes and each writer writes, from the tables
  // they use: what a reader demands, else what detection knows; a format
  // never detected says that it needs -i, as do the files of one that its
  // probe does not know (a Softimage scene).
  for (const char* line : {"-i 3ds      = Import 3D Studio scene or material files (.3ds, .mli, .prj)\n",
                           "-i lw       = Import Lightwave object (LWOB) files or Lightwave scene files "
                           "(.lw, .lws, .lwo)\n",
                           "-i 3dmf     = Import Apple QuickDraw 3D files (.3dmf, .3dm, .3df; only with -i)\n",
                           "-i lm_scr   = Import Lumora ASCII script file (.scr; only with -i)\n",
                           "-i soft     = Import SoftImage .hrc/.dsc files (.hrc, .dsc; .dsc only with -i)\n",
                           "-i lm_bdf   = Import Lumora binary scene file (.bdf)\n",
                           "-o rw       = Export Renderware ASCII file (.rwx)\n",
                           "-o slp      = Export Pro/E SLP 'Render' file (.slp)\n",
                           "-o wave     = Export Wavefront ASCII file (.obj, .mtl)\n",
                           "-o lw       = Export Lightwave files (.lwo, .lws)\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("[Press 'q'"), std::string::npos);  // no pause without a terminal
  EXPECT_NE(text.find("docs/options.md"), std::string::npos);
  EXPECT_TRUE(text.ends_with("listed in the file \"lumora1.msg\"\nof the runtime folder beside the program, where "
                             "they may be reworded.\n"));
}

// Every option the reference lists says what it does, in one line of its
// own side's list; no line names an option the tables lack, and none names
// one twice.
TEST(OptionDescriptions, EveryListedOptionSaysWhatItDoesAndNoLineIsStale) {
  struct Side {
    std::span<const Option_Row> rows;
    std::span<const Option_Description> lines;
    bool (*listed)(const Option_Row&);
  };
  const Side sides[] = {
      {kGeneralOptions, General_Option_Descriptions(), [](const Option_Row&) { return true; }},
      {kImportOptions, Import_Option_Descriptions(),
       [](const Option_Row& row) { return Import_Format_In_Build(Option_Row_Format(row, true)); }},
      {kExportConverterOptions, Export_Option_Descriptions(),
       [](const Option_Row& row) { return Export_Format_In_Build(Option_Row_Format(row, false)); }},
  };
  std::set<std::string> described;
  for (const Side& side : sides) {
    std::set<std::string> names;
    for (const Option_Row& row : side.rows) names.insert(row.name);
    for (const Option_Description& line : side.lines) {
      EXPECT_TRUE(names.contains(line.name)) << "a line for no option of its side: " << line.name;
      EXPECT_TRUE(described.insert(line.name).second) << "two lines for " << line.name;
      const std::string what = line.what ? line.what : "";
      EXPECT_FALSE(what.empty()) << line.name;
      // One cell of a Markdown table: no bar, no line break; a sentence.
      EXPECT_EQ(what.find_first_of("|\n"), std::string::npos) << line.name;
      EXPECT_TRUE(what.ends_with(".")) << line.name;
    }
    for (const Option_Row& row : side.rows)
      if (side.listed(row)) {
        EXPECT_NE(Option_What(row.name), nullptr) << "-" << row.name << " does not say what it does";
      }
  }
}

// docs/options.md is the reference the option tables make, with the
// defaults of a started toolkit, as vx starts. When the tables change, the
// test writes the new reference beside itself to be copied.
class OptionReference : public vx_test_support::Toolkit_Test {};

TEST_F(OptionReference, DocsMatchTheOptionTables) {
  const std::string made = Option_Reference();
  std::ifstream file(std::string(VX_SOURCE_DIR) + "/docs/options.md", std::ios::binary);
  const std::string docs((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (docs != made) {
    std::ofstream("options.md", std::ios::binary) << made;
    ADD_FAILURE() << "docs/options.md is not the reference of the option tables: copy "
                  << std::filesystem::absolute("options.md") << " there";
  }
  // Every option of a format is found under it; the general ones under none.
  for (const Option_Row& row : kImportOptions) EXPECT_NE(Option_Row_Format(row, true), FORMAT_NONE) << row.name;
  for (const Option_Row& row : kExportConverterOptions)
    EXPECT_NE(Option_Row_Format(row, false), FORMAT_NONE) << row.name;
  for (const Option_Row& row : kGeneralOptions) {
    EXPECT_EQ(Option_Row_Format(row, true), FORMAT_NONE) << row.name;
    EXPECT_EQ(Option_Row_Format(row, false), FORMAT_NONE) << row.name;
  }
  // What a user looks for: the binary STL switch, texture conversion, the
  // DirectX form, each with its values and default; a writer this build
  // lacks has no section.
  for (const char* line : {"| `-out-stl-binary-output` | `on` or `off` (`yes`, `no`) | off | `on`",
                           "| `-out-vrml-file-version` | 1 or 2 | 1 | ", "| `-i`, `-in` | ",
                           "| Option | Values | Default | What it does |\n"})
    EXPECT_NE(made.find(line), std::string::npos) << line;
  EXPECT_EQ(made.find("-out-dxf-"), std::string::npos);
  EXPECT_EQ(made.find("### `-o rib`"), std::string::npos);
  // Every reader's or writer's option the README names is one.
  std::ifstream readme(std::string(VX_SOURCE_DIR) + "/README.md");
  const std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
  int named = 0;
  for (std::size_t at = text.find("`-"); at != std::string::npos; at = text.find("`-", at + 1)) {
    const std::string name = text.substr(at + 2, text.find_first_of(" =`", at + 2) - at - 2);
    if ((!name.starts_with("in-") && !name.starts_with("out-")) || name.ends_with("...")) continue;
    EXPECT_NE(Find_Option(name.c_str()), nullptr) << "README.md names -" << name;
    ++named;
  }
  EXPECT_GE(named, 3);
}

}  // namespace
