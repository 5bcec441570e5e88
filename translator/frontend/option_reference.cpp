// The options reference: the option tables of this build written out as
// Markdown, one table of options a format, each with its values and its
// default.
#include "translator/frontend/option_reference.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "translator/frontend/export_converter_options.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/export_option_checks.h"
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/general_options.h"
#include "translator/frontend/import_option_rows.h"
#include "translator/frontend/import_registry.h"
#include "translator/frontend/option_descriptions.h"
#include "translator/frontend/option_parser.h"
#include "translator/frontend/usage_text.h"

namespace {

// The target's pointers are tried in a fixed order and the first one set is read, widened to 64
// bits. A float loses its fraction toward zero, so 2.9 reads as 2 and -0.5 as 0. A target with
// none of the four, such as one holding only a text, reads as 0.
long long stored_whole(const Option_Target& t) {
  if (t.u8) return *t.u8;
  if (t.i16) return *t.i16;
  if (t.i32) return *t.i32;
  if (t.f) return static_cast<long long>(*t.f);
  return 0;
}

// %g keeps six significant digits and drops trailing zeros: 0.5 gives "0.5", 30.0 gives "30", and
// 1234567 gives "1.23457e+06". The longest such text fits well within the 32 bytes.
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// `last` stands only between the final two words: three words give "a, b or c", two give "a or b",
// one comes back unchanged, and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& words, const char* last = " or ") {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? last : ", ";
    text += words[i];
  }
  return text;
}

std::string quoted(const std::string& word) { return "`" + word + "`"; }

// The keywords of one side's formats that this build reads or writes.
std::string built_formats(std::span<const Format_Keyword> keywords, bool (*in_build)(Format_Code)) {
  std::vector<std::string> words;
  for (const Format_Keyword& k : keywords)
    if (in_build(k.code)) words.push_back(quoted(k.keyword));
  return joined(words);
}

std::string values_of(const Option_Row& row) {
  switch (row.form) {
    case Option_Form::None:
      return "none: the option alone";
    case Option_Form::Switch:
      return "`on` or `off` (`yes`, `no`)";
    case Option_Form::Number:
      if (row.check == Number_Check::At_Least_Zero) return "a number, 0 or more";
      if (row.check == Number_Check::At_Least_Zero_Or_Off) return "a number, 0 or more, or `off`";
      if (row.check == Number_Check::Above_Zero) return "a number above 0";
      return "a number";
    case Option_Form::Angle:
      return "an angle in degrees, 0 to 180";
    case Option_Form::Whole_Number:
    case Option_Form::Integer: {
      // The values a row names come first; the range is written only for a row that names none,
      // since there any number within its bounds is taken.
      if (!row.values.empty()) return Option_Values_Text(row);
      const Whole_Range range = Option_Whole_Range(row);
      return "a whole number, " + std::to_string(range.low) + " to " + std::to_string(range.high);
    }
    case Option_Form::Text:
      return "a text (an empty one clears it)";
    case Option_Form::Extension:
      return "a file extension beginning with `.`";
    case Option_Form::Keyword: {
      std::vector<std::string> words;
      for (const Option_Keyword& k : row.keywords) words.push_back(quoted(k.word));
      return joined(words);
    }
    case Option_Form::Line_Ending:
      return "`cr`, `lf` or `crlf`";
    case Option_Form::Import_Format:
      return built_formats(kImportFormatKeywords, Import_Format_In_Build) + " (the `=` may be left out)";
    case Option_Form::Export_Format:
      return built_formats(kExportFormatKeywords, Export_Format_In_Build) + " (the `=` may be left out)";
  }
  return {};
}

// Reads the global as it stands now, so the result is the default only while nothing has been
// parsed since the defaults were set. The row's form decides which pointer is followed: the number
// and angle forms need `f`, the text and extension forms need `text`, and neither is checked for
// null here.
std::string default_of(const Option_Row& row) {
  const Option_Target& t = row.target;
  switch (row.form) {
    case Option_Form::None:
      return "off";
    case Option_Form::Switch: {
      const long long value = stored_whole(t);
      // A row with a bit shares its global with other switches, so only that bit counts: a stored
      // 6 is "on" for bit 4 and "off" for bit 1. A row with bit 0 owns the whole global, and any
      // value but 0 is "on".
      return (row.bit ? (value & row.bit) != 0 : value != 0) ? "on" : "off";
    }
    case Option_Form::Number:
      // This test comes first because "off" is a word such a row accepts, so no number follows it.
      // For the other checks the stored number is shown in brackets: -1 under At_Least_Zero gives
      // "off (-1)" while 0 gives "0"; under Above_Zero, 0 itself gives "off (0)".
      if (row.check == Number_Check::At_Least_Zero_Or_Off && *t.f == kNumberOff) return "off";
      // A number the option cannot be given stands for "not set".
      if ((row.check == Number_Check::At_Least_Zero && *t.f < 0) ||
          (row.check == Number_Check::Above_Zero && *t.f <= 0))
        return "off (" + number_text(*t.f) + ")";
      return number_text(*t.f);
    case Option_Form::Angle:
      return number_text(*t.f);
    case Option_Form::Whole_Number:
    case Option_Form::Integer:
      return std::to_string(Option_Written_Whole(row, stored_whole(t)));
    case Option_Form::Text:
    case Option_Form::Extension:
      // Both a null pointer and an empty string read as "none"; the first test must stay ahead of
      // the second, which follows the pointer.
      return *t.text && **t.text ? quoted(*t.text) : "none";
    case Option_Form::Keyword:
      // When several keywords share a code, the earliest in the row's list is shown. A stored code
      // that matches no keyword is written as its number.
      for (const Option_Keyword& k : row.keywords)
        if (k.code == stored_whole(t)) return quoted(k.word);
      return std::to_string(stored_whole(t));
    case Option_Form::Line_Ending: {
      static constexpr const char* kEndings[] = {"cr", "lf", "crlf"};
      const long long value = stored_whole(t);
      // The bounds keep the index inside the three names; a stored value outside 0 to 2 is printed
      // as a number.
      return value >= 0 && value < 3 ? quoted(kEndings[value]) : std::to_string(value);
    }
    case Option_Form::Import_Format:
      return "found from each file";
    case Option_Form::Export_Format:
      return "none: it must be given";
  }
  return {};
}

// One option's line of a table, with what it does. Rows that share a name's global and form
// ("i" and "in") are one line.
std::string table_line(const Option_Row& row, const Option_Row* alias) {
  std::string name = quoted(std::string("-") + row.name);
  if (alias) name += ", " + quoted(std::string("-") + alias->name);
  // An option without a description yields null, which becomes an empty last cell, so the row
  // still has four.
  const char* what = Option_What(row.name);
  return "| " + name + " | " + values_of(row) + " | " + default_of(row) + " | " + (what ? what : "") + " |\n";
}

// The four columns stand in the order in which table_line writes its cells; a change to one needs
// the same change in the other.
const char kTableHead[] = "| Option | Values | Default | What it does |\n|---|---|---|---|\n";

std::string table_of(std::span<const Option_Row> rows) {
  std::string text = kTableHead;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Option_Row* alias = nullptr;
    // Only neighbouring rows are merged, so the two spellings must stand next to each other in the
    // table. The null test on `i16` keeps two rows that both lack a 16-bit global from counting as
    // sharing one.
    if (i + 1 < rows.size() && rows[i].form == rows[i + 1].form && rows[i].target.i16 &&
        rows[i].target.i16 == rows[i + 1].target.i16 &&
        (rows[i].form == Option_Form::Import_Format || rows[i].form == Option_Form::Export_Format))
      alias = &rows[i + 1];
    text += table_line(rows[i], alias);
    // Steps over the second spelling, which the line just written already names.
    if (alias) ++i;
  }
  return text;
}

// A format's description without the lists of extensions in brackets,
// which speak of other programs' files.
std::string without_extensions(const std::string& description) {
  std::string text;
  // `depth` rises before the copy test and falls after it, so both brackets are dropped with their
  // contents, nested ones too: "A (x (y)) B" leaves "A", two blanks and "B". A ")" without an
  // opening bracket is kept; a "(" that is never closed drops the rest.
  int depth = 0;
  for (const char c : description) {
    if (c == '(') ++depth;
    if (depth == 0) text += c;
    if (c == ')' && depth > 0) --depth;
  }
  // Removing a bracket leaves the blanks from both its sides. This pass drops leading blanks and
  // shrinks each run to one, and the loop after it removes a trailing one.
  std::string tidy;
  for (const char c : text)
    if (c != ' ' || (!tidy.empty() && tidy.back() != ' ')) tidy += c;
  while (!tidy.empty() && tidy.back() == ' ') tidy.pop_back();
  return tidy;
}

// The section of each format of one side this build has, in keyword order.
std::string format_sections(std::span<const Option_Row> rows, std::span<const Format_Keyword> keywords,
                            bool importing, bool (*in_build)(Format_Code)) {
  std::string text;
  for (const Format_Keyword& k : keywords) {
    if (!in_build(k.code)) continue;
    std::vector<Option_Row> own;
    for (const Option_Row& row : rows)
      if (Option_Row_Format(row, importing) == k.code) own.push_back(row);
    // A format with no options of its own gets no heading.
    if (own.empty()) continue;
    text += "\n### " + quoted(std::string(importing ? "-i " : "-o ") + k.keyword) + ": " +
            without_extensions(Usage_Format_Description(importing, k.keyword)) + "\n\n" + table_of(own);
  }
  return text;
}

// The words after "in-" or "out-" of the options of the formats of one
// side this build lacks: the parser takes their options, and nothing reads
// them.
std::vector<std::string> words_without_format(std::span<const Option_Row> rows, bool importing,
                                              bool (*in_build)(Format_Code)) {
  std::vector<std::string> words;
  for (const Option_Row& row : rows) {
    if (in_build(Option_Row_Format(row, importing))) continue;
    // The name must contain a '-', as "in-" and "out-" names do: strchr gives null without one.
    const char* word = std::strchr(row.name, '-') + 1;
    // The word ends at the next '-' or at the end of the name, so "in-abc-scale" gives "abc".
    const std::string quoted_word = quoted(std::string(word, std::strcspn(word, "-")));
    // Only the last word is compared, so a format is listed once as long as its rows stand
    // together in the table.
    if (words.empty() || words.back() != quoted_word) words.push_back(quoted_word);
  }
  return words;
}

}  // namespace

Format_Code Option_Row_Format(const Option_Row& row, bool importing) {
  const char* side = importing ? "in-" : "out-";
  const std::size_t side_length = std::strlen(side);
  if (std::strncmp(row.name, side, side_length) != 0) return FORMAT_NONE;
  const char* word = row.name + side_length;
  const std::string keyword(word, std::strcspn(word, "-"));
  const std::span<const Format_Keyword> keywords =
      importing ? std::span<const Format_Keyword>(kImportFormatKeywords) : kExportFormatKeywords;
  // "out-pov-" is the writer of "-o povray".
  for (const Format_Keyword& k : keywords)
    if (keyword == k.keyword) return k.code;
  // The shortened form is tried only after every keyword has failed to match exactly, so a full
  // keyword wins over a longer one that begins with it. "pov" matches "povray" on its first three
  // letters. The first match in keyword order is taken, so a shortened word should fit one format
  // only.
  for (const Format_Keyword& k : keywords)
    if (std::strncmp(k.keyword, keyword.c_str(), keyword.size()) == 0) return k.code;
  return FORMAT_NONE;
}

std::string Option_Reference() {
  // As a run starts, but for the directories it starts in.
  Set_Front_End_Defaults();
  // The resets must precede the tables, because default_of reads the globals: a value parsed
  // earlier would otherwise be printed as a default. Such values are lost by this call.
  Reset_GeomExportConverter_Variables();
  Reset_GeomImportConverter_Variables();
  std::string text =
      "# Options of vx\n\n"
      "<!-- Made by the options reference of translator/frontend (option_reference.h) from the option\n"
      "     tables; the test OptionReference.DocsMatchTheOptionTables keeps it in step. -->\n\n"
      "Every option of this build of `vx`: the general options, and the options of each\n"
      "format it reads (`-in-...`) and writes (`-out-...`), with the values each takes and\n"
      "its default. An option is written `-name = value` (or `-name=value`), before the\n"
      "first input file, on the command line, in a response file (`@file`) or in the option\n"
      "files setup.ini and envvar.ini beside the program, which are read first. Option\n"
      "names and keywords may be written in any letter case.\n\n"
      "## General options\n\n" +
      table_of(kGeneralOptions) + "\n## Reading\n" +
      format_sections(kImportOptions, kImportFormatKeywords, true, Import_Format_In_Build) + "\n## Writing\n" +
      format_sections(kExportConverterOptions, kExportFormatKeywords, false, Export_Format_In_Build);
  const std::vector<std::string> readers = words_without_format(kImportOptions, true, Import_Format_In_Build);
  const std::vector<std::string> writers =
      words_without_format(kExportConverterOptions, false, Export_Format_In_Build);
  // The section appears when either side has something to list; the side without any then reads
  // "none".
  if (!readers.empty() || !writers.empty()) {
    text += "\n## Options of formats this build lacks\n\nThe options `-in-WORD-...` with WORD " +
            (readers.empty() ? std::string("none") : joined(readers)) + ", and `-out-WORD-...` with WORD " +
            (writers.empty() ? std::string("none") : joined(writers)) +
            ", belong to readers and writers this build does not have: they are taken, and have no effect.\n";
  }
  return text;
}

// Resets nothing, unlike Option_Reference, so the caller must see to it that the globals still
// hold their defaults.
std::string Option_Default_Value(const Option_Row& row) {
  switch (row.form) {
    case Option_Form::None:
    case Option_Form::Import_Format:
    case Option_Form::Export_Format:
      return {};
    // Texts do not go through default_of, which would turn an empty one into the word "none"; here
    // null and empty both become a pair of quotes.
    case Option_Form::Text:
    case Option_Form::Extension:
      return "\"" + std::string(*row.target.text ? *row.target.text : "") + "\"";
    default:
      break;
  }
  std::string value;
  // Takes off the Markdown marks that `quoted` put around keywords and line endings, leaving the
  // bare word.
  for (const char c : default_of(row))
    if (c != '`') value += c;
  return value;
}
