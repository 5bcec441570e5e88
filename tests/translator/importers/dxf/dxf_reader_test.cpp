// The DXF group-code reader: the probe, binary tags of both code widths and
// the documented value types, ASCII line ends, long lines, a last line
// without a line break, the keyword table, and files cut short.
#include <cstring>
#include <filesystem>

#include "tests/translator/importers/dxf/dxf_test_support.h"
#include "toolkit/runtime/abort.h"

namespace {

using namespace dxf_test;
namespace fs = std::filesystem;

// Reads a byte string through the reader as a file of the given form.
class Reader_Test : public Dxf_Test {
 protected:
  void open_bytes(const std::string& bytes, bool binary, bool two_byte) {
    write_file(file("in.dxf"), bytes);
    ASSERT_TRUE(reader_.Open(file("in.dxf").c_str()));
    DXF_Reader_Attach(&reader_, binary, two_byte);
    // The reader's reports reach the importer's message callback.
    if (!Import_IO_Is_Active()) Import_IO_Initialize(file("in.dxf").c_str(), DXF_Message_Callback);
  }
  void TearDown() override {
    DXF_Reader_Detach();
    reader_.Close();
    Import_IO_Cleanup();
    Dxf_Test::TearDown();
  }
  std::string tag() {
    const char* t = get_tag();
    return t ? t : "<end>";
  }
  LX_File_Reader reader_;
};

template <std::size_t N>
std::string bytes_of(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

std::string le16(int v) { return std::string{static_cast<char>(v & 255), static_cast<char>((v >> 8) & 255)}; }

TEST_F(Dxf_Test, ProbeTellsDxfFromOtherFiles) {
  struct Case {
    const char* what;
    std::string content;
    int answer;
  } cases[] = {
      {"empty", "", -1},
      {"section and entities alone", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n", 1},
      {"right-justified group codes", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n0.0\n  0\nENDSEC\n", 1},
      {"a comment first", "999\nmade by hand\n0\nSECTION\n2\nHEADER\n0\nENDSEC\n", 1},
      {"a byte-order mark", "\xEF\xBB\xBF  0\nSECTION\n  2\nBLOCKS\n", 1},
      {"CR LF and trailing blanks", "999\r\nx\r\n  0 \r\nSECTION\r\n  2\r\nOBJECTS \r\n", 1},
      {"no section name", "0\nSECTION\n2\nNOTES\n0\nENDSEC\n", -2},
      {"no group 2 after the section", "0\nSECTION\n1\nENTITIES\n", -2},
      {"a section not first", "0\nLINE\n0\nSECTION\n2\nENTITIES\n", -2},
      {"cut after SECTION", "  0\nSECTION\n", -2},
      {"entities with a 3DFACE", "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n", 1},
      {"a layer table", "0\nTABLE\n2\nLAYER\n0\nENDSEC\n", 1},
      {"a polyline", "0\nPOLYLINE\n0\nVERTEX\n0\nSEQEND\n", 1},
      {"binary sentinel", bytes_of("AutoCAD Binary DXF\r\n\x1a\0"), 1},
      {"lower case keywords", "0\nsection\n2\nentities\n0\n3dface\n", -2},
      {"text after a zero byte", bytes_of("0\nSECTION\n\0\n2\nENTITIES\n0\n3DFACE\n"), -2},
  };
  for (const Case& c : cases) {
    write_file(file("probe.dxf"), c.content);
    EXPECT_EQ(probe(file("probe.dxf").string()), c.answer) << c.what;
  }
  EXPECT_EQ(probe(file("missing.dxf").string()), -1);
  // A probe opens no import.
  EXPECT_EQ(Import_IO_Is_Active(), 0);
}

// What the probe takes, the reader reads: a byte-order mark, a comment,
// right-justified group codes and CR LF line ends.
TEST_F(Dxf_Test, MarkedDrawingWithRightJustifiedCodesReads) {
  for (const char* comment : {"", "999\nmade by hand\n"}) {
    SCOPED_TRACE(comment);
    fresh_scene();
    const std::string plain = comment + entities(face3d("a", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}));
    std::string text = "\xEF\xBB\xBF";
    bool code = true;
    for (std::size_t at = 0, end; (end = plain.find('\n', at)) != std::string::npos; at = end + 1, code = !code) {
      const std::string line = plain.substr(at, end - at);
      text += (code ? std::string(3 - std::min<std::size_t>(3, line.size()), ' ') : "") + line + "\r\n";
    }
    write_file(file("marked.dxf"), text);
    EXPECT_EQ(probe(file("marked.dxf").string()), 1);
    ASSERT_EQ(import_path(file("marked.dxf").string()), 0) << all_messages();
    EXPECT_EQ(polygons_of("a").size(), 1u);
  }
}

TEST_F(Reader_Test, OneByteBinaryTagsAndExtendedCodes) {
  open_bytes(std::string("\0SECTION\0\x02" "ENTITIES\0", 19) + "\xff" + le16(1000) + std::string("note\0", 5), true,
             false);
  EXPECT_EQ(tag(), "0");
  EXPECT_EQ(tag(), "SECTION");
  EXPECT_EQ(tag(), "2");
  EXPECT_EQ(tag(), "ENTITIES");
  EXPECT_EQ(tag(), "1000");
  EXPECT_EQ(tag(), "note");
  // The data end where a group code is due: the file is cut short.
  EXPECT_THROW(get_tag(), DXF_File_Cut);
}

TEST_F(Reader_Test, TwoByteBinaryTags) {
  open_bytes(le16(0) + std::string("SECTION\0", 8) + le16(2) + std::string("ENTITIES\0", 9), true, true);
  EXPECT_EQ(tag(), "0");
  EXPECT_EQ(tag(), "SECTION");
  EXPECT_EQ(tag(), "2");
  EXPECT_EQ(tag(), "ENTITIES");
  EXPECT_THROW(get_tag(), DXF_File_Cut);
}

TEST_F(Reader_Test, UndocumentedExtendedCodeIsFatal) {
  open_bytes("\xff" + le16(1090) + std::string("x\0", 2), true, false);
  EXPECT_THROW(get_tag(), LX_Abort);
  EXPECT_TRUE(messages_contain("Unknown binary extended group code '442'"));
}

TEST_F(Reader_Test, DoublesAndColoursDecodeAsStored) {
  const std::string one = std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8);
  open_bytes("\x0a" + one + "\x0a" + one + "\x3e" + le16(-1) + "\x3e" + le16(-1) + "\x3e" + le16(300), true, false);
  EXPECT_EQ(tag(), "10");
  EXPECT_EQ(get_double(), 1.0);
  EXPECT_EQ(tag(), "10");
  EXPECT_EQ(tag(), "1.000000");
  EXPECT_EQ(tag(), "62");
  EXPECT_EQ(tag(), "65535");
  EXPECT_EQ(tag(), "62");
  std::string colour;
  get_color_num(&colour);
  EXPECT_EQ(colour, "0");
  EXPECT_EQ(tag(), "62");
  get_color_num(&colour);
  EXPECT_EQ(colour, "256");
}

TEST_F(Reader_Test, LaterReleasesDecodeTheirDocumentedTypes) {
  // Codes a Release 12 table does not know: a boolean of one byte, 16- and
  // 32-bit integers, a handle, a binary chunk, a 64-bit integer.
  std::string b = le16(290) + "\x01" + le16(370) + le16(-3) + le16(390) + std::string("1F\0", 3) + le16(420) +
                  std::string("\x01\x02\x03\x04", 4) + le16(310) + std::string("\x02\xab\xcd", 3) + le16(160) +
                  std::string("\x05\0\0\0\0\0\0\0", 8) + le16(1071) + std::string("\x07\0\0\0", 4) + le16(8) +
                  std::string("layer\0", 6);
  open_bytes(b, true, true);
  EXPECT_EQ(tag(), "290");
  EXPECT_EQ(tag(), "1");
  EXPECT_EQ(tag(), "370");
  EXPECT_EQ(get_int(), -3);
  EXPECT_EQ(tag(), "390");
  EXPECT_EQ(tag(), "1F");
  EXPECT_EQ(tag(), "420");
  EXPECT_EQ(tag(), "67305985");
  EXPECT_EQ(tag(), "310");
  EXPECT_EQ(tag(), "ABCD");
  EXPECT_EQ(tag(), "160");
  EXPECT_EQ(tag(), "5");
  EXPECT_EQ(tag(), "1071");
  skip_next_entry();
  EXPECT_EQ(tag(), "8");
  std::string layer;
  get_string(&layer);
  EXPECT_EQ(layer, "layer");
}

TEST_F(Reader_Test, UndocumentedTwoByteCodeIsFatal) {
  open_bytes(le16(1090) + std::string("x\0", 2), true, true);
  EXPECT_THROW(get_tag(), LX_Abort);
  EXPECT_TRUE(messages_contain("Unknown binary group code '442'"));
}

// The end of binary data inside a value, a string or a group code is a
// cut, as the end of an ASCII file is: no reader takes it for the EOF.
TEST_F(Reader_Test, BinaryDataEndingInsideAnItemIsACut) {
  for (const std::string& bytes : {std::string("\x0a\x01\x02\x03"), std::string("\x08lay"), std::string("\x08lay\0")}) {
    open_bytes(bytes, true, false);
    EXPECT_EQ(tag(), bytes[0] == 10 ? "10" : "8");
    if (bytes.size() == 5) EXPECT_EQ(tag(), "lay");
    EXPECT_THROW(get_tag(), DXF_File_Cut);
    DXF_Reader_Detach();
    reader_.Close();
  }
  open_bytes(le16(10) + std::string("\x01", 1), true, true);
  EXPECT_EQ(tag(), "10");
  EXPECT_THROW(get_double(), DXF_File_Cut);
  DXF_Reader_Detach();
  reader_.Close();
  open_bytes(std::string("\x00", 1), true, true);
  EXPECT_THROW(get_tag(), DXF_File_Cut);
}

TEST_F(Reader_Test, AsciiLineEndsGiveTheSameTags) {
  for (const char* eol : {"\n", "\r", "\r\n", "\n\r"}) {
    const std::string text = pairs({{0, "SECTION"}, {2, "ENTITIES"}, {8, ""}, {10, "1.5"}}, eol) + "  0" + eol + "EOF";
    open_bytes(text, false, false);
    std::vector<std::string> tags;
    for (int i = 0; i < 10; ++i) tags.push_back(tag());
    EXPECT_EQ(tags, (std::vector<std::string>{"0", "SECTION", "2", "ENTITIES", "8", "", "10", "1.5", "0", "EOF"}))
        << "line end " << static_cast<int>(eol[0]);
    EXPECT_EQ(dxfLine, 10) << "line end " << static_cast<int>(eol[0]);
    DXF_Reader_Detach();
    reader_.Close();
  }
}

TEST_F(Reader_Test, LongLineIsOneTagWithAWarning) {
  const std::string name(600, 'n');
  open_bytes("8\n" + name + "\n0\n", false, false);
  EXPECT_EQ(tag(), "8");
  EXPECT_EQ(tag(), name);
  EXPECT_TRUE(messages_contain("Line length exceeded 511 byte maximum length at line 2."));
  EXPECT_EQ(tag(), "0");
}

TEST_F(Reader_Test, AsciiEndInsideATagIsACut) {
  open_bytes("0\nSECTION\n", false, false);
  EXPECT_EQ(tag(), "0");
  EXPECT_EQ(tag(), "SECTION");
  EXPECT_THROW(get_tag(), DXF_File_Cut);
  EXPECT_EQ(dxfLine, 2);
}

TEST(DxfKeywords, TableBucketsAndTokens) {
  EXPECT_EQ(DXF_Keywords().size(), 84u);
  EXPECT_EQ(DXF_Keyword_Bucket("0"), 0);
  EXPECT_EQ(DXF_Keyword_Bucket("EOF"), 9);
  EXPECT_EQ(DXF_Keyword_Bucket("EOFILE"), 3);
  EXPECT_EQ(DXF_Keyword_Bucket("SECTION"), 14);
  EXPECT_EQ(DXF_Keyword_Bucket("ENTITIES"), 20);
  EXPECT_EQ(DXF_Keyword_Bucket("10"), 20);
  EXPECT_EQ(get_tag_token("eof"), 0);
  EXPECT_EQ(get_tag_token("EOF"), 1);
  EXPECT_EQ(get_tag_token("EOFILE"), 1);
  EXPECT_EQ(get_tag_token(""), 0);
  EXPECT_EQ(get_tag_token(nullptr), 1);
  EXPECT_EQ(get_tag_token("0"), DXF_GC_0);
  EXPECT_EQ(get_tag_token("2"), DXF_GC_2);
  EXPECT_EQ(get_tag_token("3DFACE"), DXF_KW_3DFACE);
  EXPECT_EQ(get_tag_token("999"), DXF_GC_999);
  EXPECT_EQ(get_tag_token("67"), DXF_GC_67);
  // Every text maps to its own token and no text is listed twice.
  for (const DXF_Keyword& k : DXF_Keywords()) EXPECT_EQ(get_tag_token(k.text), k.token) << k.text;
  destroyHashTable();
  EXPECT_EQ(get_tag_token("ENDSEC"), DXF_KW_ENDSEC);
}

// Group codes are looked up by number, so only a code written as the
// table writes it is known; blanks around it do not count.
TEST_F(Reader_Test, GroupCodesAreKnownOnlyInTheirOwnDigits) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"  10 ", DXF_GC_10}, {"0", DXF_GC_0}, {"\t999", DXF_GC_999}, {"100", DXF_GC_100}, {"010", DXF_NO_TOKEN},
      {"00", DXF_NO_TOKEN}, {"1000", DXF_NO_TOKEN}, {"99", DXF_NO_TOKEN}, {"1 0", DXF_NO_TOKEN},
      {"3DFACE", DXF_KW_3DFACE}, {"3D", DXF_NO_TOKEN}, {"", DXF_NO_TOKEN}, {"-0", DXF_NO_TOKEN}};
  for (const char* eol : {"\n", "\r", "\r\n", "\n\r"}) {
    std::string text;
    for (const auto& c : cases) text += std::string(c.first) + eol;
    open_bytes(text + "EOF" + eol, false, false);
    for (const auto& c : cases) {
      EXPECT_EQ(DXF_Next_Token(), c.second) << "'" << c.first << "'";
      if (!std::strpbrk(c.first, " \t")) EXPECT_EQ(get_tag_token(c.first), c.second) << "'" << c.first << "'";
    }
    EXPECT_EQ(DXF_Next_Token(), DXF_T_EOF);
    EXPECT_EQ(dxfLine, static_cast<long>(cases.size()) + 1) << "line end " << static_cast<int>(eol[0]);
    DXF_Reader_Detach();
    reader_.Close();
  }
}

// Values read as atof reads them, to the bit, whether the short decimal
// path takes them or the general one.
TEST_F(Reader_Test, DoublesReadToTheBitAsTheGeneralParserReadsThem) {
  const std::vector<std::pair<const char*, double>> cases = {
      {"0.025", 0.025}, {" -1.5", -1.5}, {"+7", 7.0}, {"007.250", 7.25}, {".5", 0.5}, {"5.", 5.0},
      {"-0.0", -0.0}, {"1e3", 1000.0}, {"2.5E-3", 0.0025}, {"1e-400", 0.0}, {"3.25 and more", 3.25},
      {"0.1234567890123456789", 0.1234567890123456789}, {"9007199254740993", 9007199254740993.0},
      {"12345678901234567890.5", 12345678901234567890.5}, {"0.00000000000000000000001", 1e-23},
      {"-", -0.0}, {".", 0.0}, {"x1", 0.0}, {"--1", 0.0}};
  for (const char* eol : {"\n", "\r\n"}) {
    std::string text;
    for (const auto& c : cases) text += std::string(c.first) + eol;
    open_bytes(text + "0" + eol, false, false);
    for (const auto& c : cases) {
      const double v = get_double();
      EXPECT_EQ(std::memcmp(&v, &c.second, sizeof v), 0) << "'" << c.first << "' read as " << v;
    }
    EXPECT_EQ(DXF_Next_Token(), DXF_GC_0);
    DXF_Reader_Detach();
    reader_.Close();
  }
  // A number the scene cannot hold leaves the import, and so does a word
  // that begins as a number and is none.
  for (const char* word : {"1e400", "-1e39", "nan", "inf", "1.5e", "1e+", "3.25abc", "0x1p3", "1.2.3"}) {
    open_bytes(std::string(word) + "\n", false, false);
    EXPECT_THROW(get_double(), LX_Abort) << word;
    DXF_Reader_Detach();
    reader_.Close();
  }
}

TEST_F(Dxf_Test, LastLineWithoutALineBreakImports) {
  const std::string text = entities(face3d("a", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}));
  ASSERT_EQ(import("eof.dxf", text.substr(0, text.size() - 1)), 0) << all_messages();
  EXPECT_NE(object("a"), nullptr);
}

// A drawing cut inside its fourth face keeps the three before it.
TEST_F(Dxf_Test, CutAsciiFileKeepsItsWholeFaces) {
  const std::string text = read_file(fixture("drawing_lf.dxf"));
  const std::size_t entities_at = text.find("ENTITIES");
  ASSERT_NE(entities_at, std::string::npos);
  ASSERT_EQ(import("cut.dxf", text.substr(0, entities_at + 400)), 0);
  const vx_reports::Report* cut = vx_reports::find("ERR_FILE_CUT_SHORT");
  ASSERT_NE(cut, nullptr);
  EXPECT_NE(cut->text.find("inside its ENTITIES section; the 3 entities it holds whole before the cut are read."),
            std::string::npos)
      << cut->text;
  EXPECT_EQ(polygons_of("red").size(), 3u);
}

// Every cut of the binary drawings ends in success or a reported failure,
// and a failure leaves nothing behind.
TEST_F(Dxf_Test, EveryCutOfTheBinaryFixturesEndsCleanly) {
  dxf_print_warnings = 0;
  for (const char* name : {"drawing_r12.dxf", "drawing_r2000.dxf"}) {
    const std::string bytes = read_file(fixture(name));
    ASSERT_GT(bytes.size(), 1000u);
    // Written once and cut shorter in place.
    write_file(file("cut.dxf"), bytes);
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= bytes.size(); length += length < 400 ? 1 : 23) lengths.push_back(length);
    for (auto at = lengths.rbegin(); at != lengths.rend(); ++at) {
      const std::size_t length = *at;
      fresh_scene();
      std::filesystem::resize_file(file("cut.dxf"), length);
      const int status = import_path(file("cut.dxf").string());
      ASSERT_TRUE(status == 0 || status == 1) << name << " cut at " << length;
      if (status == 1) {
        EXPECT_TRUE(names_of(curr_scene->objects).empty()) << name << " cut at " << length;
        EXPECT_EQ(names_of(curr_scene->instances).size(), 1u) << name << " cut at " << length;
      }
    }
  }
}

}  // namespace
