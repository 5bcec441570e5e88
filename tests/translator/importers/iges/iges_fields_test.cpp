// The field readers and the line input of the IGES reader: one table of
// fields (reals, integers, Hollerith strings, their limits), the forms a
// line may take (CR LF, cut in two, too long, no Terminate line), and the
// two ways a Global section may give its delimiters.
#include <gtest/gtest.h>

#include "tests/translator/importers/iges/iges_test_support.h"

namespace {

using namespace iges_test;

// Feeds texts to the IGES reader and looks at the records it keeps, not at a scene. Tables of
// cases pair an input with the status, the message or the values it must give, and read_entities
// or read_text does the reading. The reader's files and the message list outlast a read, so the
// loops clear both before each case; otherwise a check could be met by an entity or a message of
// an earlier one.
struct Field_Case {
  const char* what;
  Entity entity;
  const char* fatal;  // a part of the fatal message, or null when the read succeeds
  double x = 0;       // entity 116: X
  int ptr = 0;        // entity 116: PTR
  const char* name = nullptr;  // entity 406: NAME
  int appended = 0;            // entity 406: associativity pointers read after it
};

TEST_F(Iges_Test, FieldsReadAsTheFormatWritesThem) {
  const std::string digits32(32, '1');
  // A string is measured by its count: 2HABC takes AB and then meets C where a delimiter must
  // stand. A record delimiter within the counted characters is an error all the same. The count
  // 000000000005 has the value 5 but is refused for its length. After HELLO, the fields 2,5,7 are
  // a list of two pointers.
  const Field_Case cases[] = {
      {"D exponent", {116, "116,1.5D2,0.,0.,0;"}, nullptr, 150.0},
      {"lower-case d", {116, "116,1.5d2,0.,0.,0;"}, "Syntax error while parsing a floating point real."},
      {"integer with a fraction", {116, "116,0.,0.,0.,12.9;"}, nullptr, 0.0, 12},
      {"integer with a blank inside", {116, "116,0.,0.,0.,1 2;"}, nullptr, 0.0, 12},
      {"empty fields", {116, "116,,,,;"}, nullptr, 0.0, 0},
      {"integer of 31 digits at most", {116, "116,0.,0.,0.," + digits32 + ";"}, "parsing an integer"},
      {"real of 31 characters at most", {116, "116," + digits32 + ",0.,0.,0;"}, "parsing a floating point real"},
      {"letter in an integer", {116, "116,0.,0.,0.,1X;"}, "Syntax error while parsing an integer"},
      {"string ending the record", {406, "406,1,5HHELLO;", 15}, nullptr, 0, 0, "HELLO", 0},
      {"string before pointer lists", {406, "406,1,5HHELLO,2,5,7;", 15}, nullptr, 0, 0, "HELLO", 2},
      {"record delimiter inside a string", {406, "406,1,5HHEL;O;", 15}, "Record delimiter reached while parsing"},
      {"empty Hollerith string", {406, "406,1,0H;", 15}, nullptr, 0, 0, "", 0},
      {"count of 12 characters", {406, "406,1,000000000005HHELLO;", 15}, "string count"},
      {"count past the end of the file", {406, "406,1,99999999HX;", 15}, "String runs past the end"},
      {"no delimiter after a string", {406, "406,1,2HABC;", 15}, "Parameter or record delimiter expected"},
  };
  for (const Field_Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages().clear();
    iges_free_all_files();
    const int status = read_entities({c.entity});
    if (c.fatal) {
      EXPECT_EQ(status, 1);
      EXPECT_TRUE(said(c.fatal)) << (messages().empty() ? "" : messages().back());
      continue;
    }
    ASSERT_EQ(status, 0) << (messages().empty() ? "" : messages().back());
    if (auto* p = first<iges_point>()) {
      EXPECT_DOUBLE_EQ(p->x, c.x);
      EXPECT_EQ(p->ptr, c.ptr);
    } else {
      auto* n = first<iges_name_property>();
      ASSERT_NE(n, nullptr);
      // 0H must give a string that is there and empty, not an absent one.
      ASSERT_TRUE(n->name);
      EXPECT_EQ(*n->name, c.name);
      EXPECT_EQ(main_file()->param_entries[0]->num_assoc_pointers, c.appended);
    }
  }
}

TEST_F(Iges_Test, AVertexCutShortByTheRecordKeepsWhatWasRead) {
  // The record ends after two of the six coordinates. That is no error: x and y of the start are
  // kept and the other four are 0.
  ASSERT_EQ(read_entities({{110, "110,1.,2.;"}}), 0);
  auto* l = first<iges_line>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(std::vector<double>(l->start, l->start + 3), (std::vector<double>{1.0, 2.0, 0.0}));
  EXPECT_EQ(std::vector<double>(l->end, l->end + 3), (std::vector<double>{0.0, 0.0, 0.0}));
}

// A good file with one line made into another form.
struct Line_Case {
  const char* what;
  // Gets the text by value, so each case changes a copy and the good text stays as it is.
  std::string (*change)(std::string);
  int status;
  const char* message;
};

std::string crlf(std::string text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}
// The first Directory line cut into two physical lines of 40 columns.
std::string halves(std::string text) {
  const std::size_t at = text.find("D      1");
  const std::size_t start = text.rfind('\n', at) + 1;
  text.insert(start + 40, "\n");
  return text;
}
// The Start line given one or two more data columns.
std::string column81(std::string text) { return text.insert(text.find("S      1") + 8, "X"); }
// The second call finds the same mark again and puts its X before the first one, which makes 82
// columns.
std::string column82(std::string text) { return column81(column81(text)); }
std::string no_terminate(std::string text) { return text.substr(0, text.rfind("S      1G")); }
std::string blank_lines(std::string text) {
  // Steps over the eight characters of the mark and the line end, so the blank lines fall between
  // the two Directory lines of the entity.
  const std::size_t at = text.find("D      1") + 9;
  return text.insert(at, "\n\n");
}
std::string no_line_end_on_terminate(std::string text) { return text.substr(0, text.size() - 1); }

TEST_F(Iges_Test, LinesInEveryFormTheReaderAccepts) {
  const Line_Case cases[] = {
      {"CR LF", crlf, 0, nullptr},
      {"two halves of 40 columns", halves, 0, nullptr},
      {"blank lines", blank_lines, 0, nullptr},
      {"81 data columns", column81, 0, nullptr},
      {"82 data columns", column82, 1, "Input line incorrect length at line number 1."},
      {"no Terminate line", no_terminate, 0, "No terminator 'T' section found"},
      {"Terminate line without a line end", no_line_end_on_terminate, 0, "No terminator 'T' section found"},
  };
  const std::string good = iges_file({{110, "110,1.,2.,3.,4.,5.,6.;"}});
  for (const Line_Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages().clear();
    iges_free_all_files();
    EXPECT_EQ(read_text(c.change(good)), c.status);
    if (c.message) {
      EXPECT_TRUE(said(c.message));
    }
    if (c.status != 0) continue;
    auto* l = first<iges_line>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->end[2], 6.0);
    EXPECT_EQ(main_file()->num_dir_entries(), 1);
    // The directory entry points to the record that param_entries owns, so the two sections were
    // matched in spite of the changed line.
    EXPECT_EQ(main_file()->dir_entries[0].param_entry, main_file()->param_entries[0].get());
  }
}

TEST_F(Iges_Test, AFileEndingAfterItsDirectoryIsAnUnexpectedEnd) {
  std::string text = iges_file({{110, "110,1.,2.,3.,4.,5.,6.;"}});
  // Cuts just before the first parameter data. A file without its Terminate line is still read,
  // but one without parameter data is not.
  EXPECT_EQ(read_text(text.substr(0, text.find("110,"))), 1);
  EXPECT_TRUE(said("Error: Unexpected End of file\n"));
}

struct Global_Case {
  const char* what;
  std::string delimiters;
  char parameter, record;
};

TEST_F(Iges_Test, TheGlobalSectionGivesTheDelimitersOfTheFile) {
  // An empty field keeps the default. In 1H//1H;/ the first string names the slash, which then
  // already separates it from the second.
  const Global_Case cases[] = {
      {"both defaulted", ",,", ',', ';'},
      {"both given", "1H,,1H;,", ',', ';'},
      {"another parameter delimiter", "1H//1H;/", '/', ';'},
      {"another record delimiter", ",1H#,", ',', '#'},
  };
  for (const Global_Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages().clear();
    iges_free_all_files();
    std::string params = "116,1.,2.,3.,0;";
    // Puts the parameter data into the delimiters of the case, such as 116/1./2./3./0; for the
    // slash.
    for (char& ch : params) ch = ch == ',' ? c.parameter : ch == ';' ? c.record : ch;
    ASSERT_EQ(read_text(iges_file({{116, params}}, global_text(c.delimiters, c.parameter, c.record))), 0)
        << (messages().empty() ? "" : messages().back());
    EXPECT_EQ(iges_parameter_delimiter, c.parameter);
    EXPECT_EQ(iges_record_delimiter, c.record);
    EXPECT_EQ(global_data[1].text, "part.igs");
    EXPECT_EQ(global_data[12].text, "MM");
    auto* p = first<iges_point>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->z, 3.0);
  }
}

TEST_F(Iges_Test, GlobalEntriesBeyondTheKnownAreWarnedAboutAndRead) {
  std::string global = global_text();
  // Goes in before the closing record delimiter as three more fields: a string, an empty one and a
  // real. In the second message one period belongs to 7. and the other ends the sentence.
  global.insert(global.size() - 1, ",5Hextra,,7.");
  ASSERT_EQ(read_text(iges_file({{116, "116,1.,2.,3.,0;"}}, global)), 0);
  EXPECT_TRUE(said("Unknown entry in the global parameter section (file written using newer version of IGES): "
                   "5Hextra.\n"));
  EXPECT_TRUE(said(": 7..\n"));
}

}  // namespace
