// Every reader, text and binary, against the forms of number a file may
// hold where a number stands, read in process as vx reads its inputs:
// beyond single precision, beyond the double range (1e309, a 1 and 400
// zeros), a float or double of a binary file that is NaN, infinite or
// beyond single precision, and words that begin as numbers and are none
// (1e, 1e+, 0x1p3). A number the scene cannot hold refuses the file by
// one message naming its line or its byte; a word that is no number is
// said, never read as a number in silence. The finite file reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "frontend_test_support.h"
#include "import_io_test_support.h"
#include "number_marks.h"
#include "tests/metafile3d/importer/qd3d_test_files.h"
#include "tests/translator/importers/3ds/tds_test_files.h"
#include "tests/translator/importers/dem/dem_test_files.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/api/lx_script.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/format_keywords.h"
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_dispatch.h"

namespace {

namespace fs = std::filesystem;
using vx_test_support::Read_File;
using vx_test_support::Write_File;

using namespace number_marks;

const std::string kOnes = "1" + std::string(400, '0');

// The word as the message shows it: its first 40 characters.
std::string shown(const std::string& word) { return word.size() > 40 ? word.substr(0, 40) + "..." : word; }

struct Binary_Case {
  const char* format;
  const char* keyword;
  std::string name;
  std::string bytes;
  std::string sentinel;  // the finite value's bytes, where they first stand
  bool doubles;
  bool big_endian;
  bool once = true;  // they stand nowhere else in the file
};

class ImportNumberForms : public import_io_test::Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    Set_Front_End_Defaults();
    Reset_GeomImportConverter_Variables();
  }
  void TearDown() override {
    Reset_GeomImportConverter_Variables();
    Set_Front_End_Defaults();
    Import_IO_Test::TearDown();
  }

  // Reads `input` (in the folder of the files it names) into a fresh
  // scene as vx reads an input of that format: its status.
  int import(const char* keyword, const fs::path& input) {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    vx_reports::start_capture(import_io_test::keep_toolkit_report);
    import_io_test::messages().clear();
    vx_test_support::Current_Directory here(input.parent_path());
    const std::string path = input.filename().string();
    const std::string keyword_text = keyword;
    if (keyword_text == "lm_scr")
      return Lx_Script_Command(Lt_READ, path.c_str(), Lt_CMDEND) & (LX_SCRIPT_HAD_ERRORS | LX_SCRIPT_ABANDONED) ? 1 : 0;
    if (keyword_text == "lm_bdf") {
      int status = 1;
      Lx_BDF_Read(path.c_str(), &status, Lt_CMDEND);
      return status;
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = SetupAndCallImportConverter(Find_Format_Keyword(kImportFormatKeywords, keyword), path.c_str());
    printed_ = testing::internal::GetCapturedStdout();
    printed_ += testing::internal::GetCapturedStderr();
    return status;
  }
  // Everything said during the last import.
  std::string said() const {
    std::string all = printed_;
    for (const auto& r : import_io_test::toolkit_reports()) all += r.text + "\n";
    for (const auto& m : import_io_test::messages()) all += m + "\n";
    return all;
  }
  // The scene's objects hold only finite points.
  static bool all_points_finite() {
    for (const Comm_Type* o = curr_scene->objects.head; o; o = o->next)
      for (LX_Prim_Node* p = LX_Object_Of(o)->primitives; p; p = p->next) {
        if (p->kind != LX_PRIM_INDEXEDPOLYGONS) continue;
        const auto* mesh = static_cast<const LX_IndexedPolygons_Struct*>(p->data);
        for (std::int32_t v = 0; v < mesh->vertices.count; ++v)
          for (int k = 0; k < 3; ++k)
            if (!std::isfinite(mesh->vertices.values[v][k])) return false;
      }
    return true;
  }

  // A file of every binary reader, each of one small mesh, in `dir`.
  void binary_cases(std::vector<Binary_Case>* cases);

  vx_test_support::Scratch_Dir dir;
  std::string printed_;
};

// --- text ---------------------------------------------------------------------------

struct Text_Case {
  const char* format;
  const char* keyword;
  std::string name;  // the file that holds the number
  std::string text;  // kMark where it stands
  // What is said of a word that begins as a number and is none; empty
  // where the format's own reading takes such a word by its rules.
  std::string malformed;
  std::vector<std::pair<std::string, std::string>> beside = {};
  std::string input = {};  // the input, when `name` is a file it names
  // What is said of a number the scene cannot hold, when not by its line.
  std::function<std::string(const std::string&)> not_held = {};
  bool long_words = true;  // the format's field takes a word of 400 digits
};

std::vector<Text_Case> text_cases() {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv %N% 1 0\nv 2 0 0\nf 1 2 3 4\nf 2 5 3\n";
  const std::string stl =
      "solid plate\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex %N% 0 0\n   vertex 0 1 0\n"
      "  endloop\n endfacet\nendsolid plate\n";
  std::string dxf = fixture("dxf/drawing_lf.dxf");
  const std::size_t x = dxf.find(" 10\n", dxf.find("3DFACE")) + 4;
  dxf.replace(x, dxf.find('\n', x) - x, kMark);
  dem_test_files::Gtopo30 gtopo;
  gtopo.samples.assign(6, std::vector<int>(6, 100));
  return {
      {"OBJ", "wave", "t.obj", obj, "Parse error on line 4: Vertex coordinate ('v') requires 3 or 4 values"},
      // The last number of a line, and the optional fourth: the C scanner
      // would take "1e" there for 1 and find nothing more to read.
      {"OBJ, its third number", "wave", "t.obj", replaced(obj, "", "v %N% 1 0", "v 1 0 %N%"),
       "Parse error on line 4: Vertex coordinate ('v') requires 3 or 4 values"},
      {"OBJ, its fourth number", "wave", "t.obj", replaced(obj, "", "v %N% 1 0", "v 1 0 0 %N%"),
       "Parse error on line 4: Vertex coordinate ('v') requires 3 or 4 values"},
      {"MTL", "wave", "t.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd %N% 0 1\n",
       "Parse error on line 4 of 't.mtl': Diffuse colour ('Kd') requires 3 values",
       {{"m.obj", "mtllib t.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl blue\nf 1 2 3\n"}}, "m.obj"},
      {"MTL, its last number", "wave", "t.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 1 %N%\n",
       "Parse error on line 4 of 't.mtl': Diffuse colour ('Kd') requires 3 values",
       {{"m.obj", "mtllib t.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl blue\nf 1 2 3\n"}}, "m.obj"},
      {"ASCII STL", "stl", "t.stl", stl, "1 vertex lines held fewer than three numbers"},
      {"ASCII STL, its last number", "stl", "t.stl", replaced(stl, "", "vertex %N% 0 0", "vertex 1 0 %N%"),
       "1 vertex lines held fewer than three numbers"},
      {"NFF", "nff", "t.nff", "p 3\n0 0 0\n1 0 0\n0 1 0\np 4\n1 0 0\n%N% 0 0\n2 1 0\n1 1 0\n",
       "the polygon record on line 5 is cut off or has a missing or malformed number"},
      {"SLP", "slp", "t.slp", "solid s\ncolor 1 0 0\nfacet\nvertex 0 0 0\nvertex %N% 0 0\nvertex 0 1 0\nendfacet\nendsolid\n",
       "lines had fewer than three numbers and were left out (the first on line 5)"},
      {"DXF", "dxf", "t.dxf", dxf, "which is not a well-formed number"},
      // A line's data fills its first 64 columns, whatever the number's length.
      {"IGES", "iges", "t.igs",
       replaced(fixture("iges/box.igs"), "", "110,0.,20.,0.,0.,0.,0.; ", "110,0.,20.,%N%,0.,0.,0.;"),
       "Syntax error while parsing a floating point real.", {}, {}, {}, false},
      {"LightWave scene", "lw", "s.lws",
       "LWSC\n1\n\nLoadObject cube.lwo\nObjectMotion (unnamed)\n  9\n  1\n  %N% 0 0 0 0 0 1 1 1\n  0 0 0 0 0\n"
       "EndBehavior 1\n",
       "Syntax error. Expecting a floating point number.", {{"cube.lwo", fixture("lightwave/cube.lwo")}}},
      {"Lightscape", "lsa", "t.lsa", replaced(fixture("lsa/all_kinds.lsa"), "t\n", "  1 0 0 65280", "  %N% 0 0 65280"),
       "vertex 2 of the triangle record on line 6 is missing or not a number"},
      {"text 3DMF", "3dmf", "t.3dmf",
       replaced(fixture("3dmf/importer_text.3dmf"), "", "Translate ( 1", "Translate ( %N%"),
       "which is not a well-formed number"},
      {"Lumscript", "lm_scr", "s.scr",
       "define object sq {\n  polygon vertex -1 -1 0 1 -1 0 1 %N% 0 -1 1 0 end\n}\nadd instance (sq1, sq);\n"
       "attach (childinstance = sq1);\n",
       "parse error", {}, {},
       [](const std::string& word) { return "the number '" + word + "' at line 2, column 35"; }},
      // The Part's reader of text objects takes a number up to the first
      // character that is none, and an exponent without digits as 0.
      {"Imagine text object", "ima", "crate.tdd",
       replaced(fixture("imagine/crate.tdd"), "", "Point[1] 1 0 0", "Point[1] %N% 0 0"), "",
       {{"extr_text.iob", fixture("imagine/extr_text.iob")}}, "extr_text.iob"},
      {"GTOPO30 header", "dem", "t.hdr", replaced(gtopo.header(), "", "20.004166666667", kMark), "",
       {{"t.dem", gtopo.grid()}, {"t.stx", gtopo.statistics()}, {"t.prj", gtopo.projection()}}, "t.dem",
       [](const std::string&) {
         return std::string("XDIM, YDIM, ULXMAP and ULYMAP must be finite numbers within single precision");
       }},
  };
}

TEST_F(ImportNumberForms, TextNumbersBeyondRangeAreRefusedByLineAndWordsThatAreNoneAreSaid) {
  const std::vector<std::string> not_held = {"1e39", "1e309", "-1e309", kOnes};
  const std::vector<std::string> malformed = {"1e", "1e+", "0x1p3"};
  for (const Text_Case& c : text_cases()) {
    SCOPED_TRACE(c.format);
    const fs::path folder = dir / c.keyword / c.name;
    fs::create_directories(folder);
    for (const auto& [name, content] : c.beside) Write_File(folder / name, content);
    const fs::path input = folder / (c.input.empty() ? c.name : c.input);
    const bool named = !c.input.empty();
    auto with = [&](const std::string& word) { Write_File(folder / c.name, number_marks::with(c.text, word)); };
    with("1.5");
    ASSERT_EQ(import(c.keyword, input), 0) << said();
    for (const std::string& word : not_held) {
      if (word.size() > 40 && !c.long_words) continue;
      SCOPED_TRACE(shown(word));
      with(word);
      // A file an input names is said and passed over; the input reads.
      EXPECT_EQ(import(c.keyword, input), named && std::string(c.format).starts_with("MTL") ? 0 : 1);
      const std::string expected = c.not_held ? c.not_held(word)
                                              : "line " + std::to_string(line_of(c.text)) + " holds the number '" +
                                                    shown(word) + "', which is not finite";
      EXPECT_NE(said().find(expected), std::string::npos) << said();
      EXPECT_TRUE(all_points_finite());
    }
    if (c.malformed.empty()) continue;
    for (const std::string& word : malformed) {
      SCOPED_TRACE(word);
      with(word);
      import(c.keyword, input);
      EXPECT_NE(said().find(c.malformed), std::string::npos) << said();
    }
  }
}

// The OBJ free-form statements read their numbers a word at a time: a word
// that begins as a number and is none is said there too, never taken for
// its first digits (a knot of 1, a range ending at 1).
TEST_F(ImportNumberForms, ObjFreeFormWordsThatAreNoNumbersAreSaid) {
  const std::vector<std::string> statements = {"deg 1 %N%",    "step 1 %N%",   "parm u 0 %N% 1", "surf 0 %N% 0 1 1 2 3",
                                               "curv2 1 %N%",  "trim 0 %N% 1", "hole 0 %N% 1",   "bmat u 1 %N% 0 1"};
  for (const std::string& statement : statements)
    for (const std::string word : {"1", "1e", "1e+", "0x1p3"}) {
      SCOPED_TRACE(statement + " with " + word);
      Write_File(dir / "f.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\ncstype bspline\n" + with(statement, word) + "\n");
      import("wave", dir / "f.obj");
      // The number 1 reads; the words that only begin as one are said.
      EXPECT_EQ(said().find("Parse error on line 5:") != std::string::npos, word != "1") << said();
    }
}

// --- binary ------------------------------------------------------------------------

std::string le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string le_float(float f) { return le32(std::bit_cast<std::uint32_t>(f)); }
std::string be_float(float f) { return be32(std::bit_cast<std::uint32_t>(f)); }
std::string le_double(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  return le32(static_cast<std::uint32_t>(bits)) + le32(static_cast<std::uint32_t>(bits >> 32));
}
std::string be_double(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  return be32(static_cast<std::uint32_t>(bits >> 32)) + be32(static_cast<std::uint32_t>(bits));
}

constexpr float kSentinel = 1234.5f;

std::string binary_stl() {
  std::string s(80, '\0');
  s += le32(1);
  for (float f : {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, kSentinel, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) s += le_float(f);
  return s + std::string(2, '\0');
}

std::string lwob() {
  std::string points;
  for (float f : {0.0f, 0.0f, 0.0f, kSentinel, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) points += be_float(f);
  const std::string body = "LWOB" + std::string("PNTS") + be32(36) + points + "SRFS" + be32(2) + std::string("s\0", 2) +
                           "POLS" + be32(10) + std::string("\0\3\0\0\0\1\0\2\0\1", 10);
  return "FORM" + be32(static_cast<std::uint32_t>(body.size())) + body;
}

// An R12 binary drawing of one 3DFACE (one-byte group codes).
std::string binary_dxf() {
  std::string s("AutoCAD Binary DXF\r\n\x1a\0", 22);
  auto text = [&](int code, const std::string& value) { s += char(code) + value + '\0'; };
  auto real = [&](int code, double value) { s += char(code) + le_double(value); };
  text(0, "SECTION");
  text(2, "ENTITIES");
  text(0, "3DFACE");
  text(8, "0");
  const double corners[4][3] = {{0, 0, 0}, {kSentinel, 0, 0}, {0, 1, 0}, {0, 1, 0}};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 3; ++k) real(10 + c + 10 * k, corners[c][k]);
  text(0, "ENDSEC");
  text(0, "EOF");
  return s;
}

// An Alias triangle file of one object of one triangle.
std::string alias_tri() {
  std::string s = be32(123322) + be_float(99999.0f) + std::string("o\0", 2) + be32(1) + std::string(1, '\0');
  const float corners[3][3] = {{0, 0, 0}, {kSentinel, 0, 0}, {0, 1, 0}};
  for (const auto& p : corners)
    for (float f : {0.0f, 0.0f, 1.0f, p[0], p[1], p[2], 255.0f, 0.0f, 0.0f, 0.0f, 0.0f}) s += be_float(f);
  return s + be_float(-99999.0f) + std::string("o\0", 2);
}

void ImportNumberForms::binary_cases(std::vector<Binary_Case>* cases) {
  // Files of the writers and scripts that make them: an OpenFlight
  // database whose first vertex palette entry is at infinity, made finite;
  // a SoftImage model of an OBJ; a binary scene file of the same.
  const auto python = vx_test_support::Run_Program(
      "/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/openflight/make_flt_records.py", dir.path.string()},
      dir.path);
  ASSERT_EQ(python.status, 0) << python.err;
  const std::string flt = replaced(Read_File(dir / "nonfinite.flt"), "", be_double(INFINITY), be_double(2.25));
  Write_File(dir / "m.obj", "v 0 0 0\nv 1234.5 0 0\nv 0 1 0\nf 1 2 3\n");
  const auto hrc = vx_test_support::Run_Program(
      "/usr/bin/python3",
      {std::string(VX_FIXTURES_DIR) + "/softimage/make_softimage_mesh.py", "m.obj", "m.hrc"}, dir.path);
  ASSERT_EQ(hrc.status, 0) << hrc.err;
  ASSERT_EQ(import("wave", dir / "m.obj"), 0) << said();
  int written = 1;
  Lx_BDF_Write((dir / "m.bdf").c_str(), &written, Lt_CMDEND);
  ASSERT_EQ(written, 0);
  const bool little = std::endian::native == std::endian::little;

  using namespace tds_test_files;
  *cases = {
      {"binary STL", "stl", "b.stl", binary_stl(), le_float(kSentinel), false, false},
      {"3D Studio", "3ds", "b.3ds",
       scene(named_object("box", mesh(vertices({{0, 0, 0}, {kSentinel, 0, 0}, {0, 1, 0}}) + faces({{0, 1, 2}})))),
       le_float(kSentinel), false, false},
      {"LightWave object", "lw", "b.lwo", lwob(), be_float(kSentinel), false, true},
      {"binary DXF", "dxf", "b.dxf", binary_dxf(), le_double(kSentinel), true, false},
      {"trueSpace", "true", "b.cob", fixture("truespace/holes.cob"), le_float(20.0f), false, false},
      {"Strata StudioPro", "sspro", "b.vis", fixture("strata/cone.vis"), be_float(3.0f), false, true},
      {"OpenFlight", "flt", "b.flt", flt, be_double(2.25), true, true},
      {"Alias", "alias", "b.tri", alias_tri(), be_float(kSentinel), false, true},
      {"binary 3DMF", "3dmf", "b.3dmf",
       qd3d_test::header() +
           qd3d_test::obj("box ", qd3d_test::floats({1, 0, 0, 0, 1, 0, 0, 0, 1, kSentinel, 0, 0})),
       be_float(kSentinel), false, true},
      {"SoftImage model", "soft", "b.hrc", Read_File(dir / "m.hrc"), be_float(kSentinel), false, true},
      // The point and the box of the object that holds it.
      {"binary scene", "lm_bdf", "b.bdf", Read_File(dir / "m.bdf"),
       little ? le_float(kSentinel) : be_float(kSentinel), false, !little, false},
  };
}

TEST_F(ImportNumberForms, BinaryNumbersTheSceneCannotHoldRefuseTheFileByTheirByte) {
  std::vector<Binary_Case> cases;
  binary_cases(&cases);
  ASSERT_FALSE(HasFatalFailure());
  // A procedural texture's block whose matrix is read before its
  // turbulence scale: the texture is refused with what it had taken.
  Write_File(dir / "t.txt", "block 1050\n  string 8 \"grain\"\n  short 2188 1\n  string 2197 \"wood\"\n"
                            "  matrix 2204 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n  float 2200 1234.5\nend\nendmarker\n");
  const auto texture = vx_test_support::Run_Program(
      "/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/bdf_tool.py", "write", "t.txt", "t.bdf"}, dir.path);
  ASSERT_EQ(texture.status, 0) << texture.err;
  const bool little = std::endian::native == std::endian::little;
  cases.push_back({"binary scene texture", "lm_bdf", "t.bdf", Read_File(dir / "t.bdf"),
                   little ? le_float(kSentinel) : be_float(kSentinel), false, !little});
  for (const Binary_Case& c : cases) {
    SCOPED_TRACE(c.format);
    const fs::path folder = dir / c.keyword;
    fs::create_directories(folder);
    const std::size_t at = c.bytes.find(c.sentinel);
    ASSERT_NE(at, std::string::npos);
    if (c.once) ASSERT_EQ(c.bytes.find(c.sentinel, at + 1), std::string::npos) << "the value stands once";
    Write_File(folder / c.name, c.bytes);
    ASSERT_EQ(import(c.keyword, folder / c.name), 0) << said();
    std::vector<double> values = {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()};
    if (c.doubles) values.push_back(1e39);
    for (const double value : values) {
      std::string patched = c.bytes;
      std::string bytes = c.doubles ? (c.big_endian ? be_double(value) : le_double(value))
                                    : (c.big_endian ? be_float(static_cast<float>(value))
                                                    : le_float(static_cast<float>(value)));
      patched.replace(at, bytes.size(), bytes);
      Write_File(folder / c.name, patched);
      const std::string word = std::isnan(value) ? "nan" : std::isinf(value) ? "-inf" : "1e+39";
      SCOPED_TRACE(word);
      EXPECT_EQ(import(c.keyword, folder / c.name), 1);
      EXPECT_NE(said().find(c.name + "' failed: byte " + std::to_string(at) + " holds the number '" + word +
                            "', which is not finite"),
                std::string::npos)
          << said();
      EXPECT_TRUE(all_points_finite());
    }
  }
}

// Where a file of a binary case may be cut: after each record of a format
// whose records say their length (OpenFlight, trueSpace, the binary scene
// file's packets), else after every byte.
std::vector<std::size_t> cut_points(const Binary_Case& c) {
  const std::string& b = c.bytes;
  const auto u16be = [&](std::size_t at) { return std::size_t{static_cast<unsigned char>(b[at])} << 8 | static_cast<unsigned char>(b[at + 1]); };
  const auto u32le = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
  };
  const std::string keyword = c.keyword;
  std::vector<std::size_t> points;
  std::size_t at = 0;
  if (keyword == "flt") {
    for (; at + 4 <= b.size() && u16be(at + 2) >= 4; at += u16be(at + 2)) points.push_back(at);
  } else if (keyword == "true") {
    // A 32-byte header, then chunks of a 20-byte head (the length last).
    for (at = 32; at + 20 <= b.size(); at += 20 + u32le(at + 16)) points.push_back(at);
  } else if (keyword == "lm_bdf") {
    // A 160-byte header and 12 bytes of byte order and versions, then
    // packets of a 6-byte head (a block's head has the length -1).
    for (at = 172; at + 6 <= b.size(); at += 6 + (u32le(at + 2) == 0xFFFFFFFFu ? 0 : u32le(at + 2)))
      points.push_back(at);
  } else {
    for (at = 1; at < b.size(); ++at) points.push_back(at);
  }
  // Inside the first record too, and never the whole file.
  if (!points.empty() && points.front() > 1) points.insert(points.begin(), points.front() / 2);
  while (!points.empty() && points.back() >= b.size()) points.pop_back();
  return points;
}

// Every binary reader with its file cut at every record boundary before its
// first whole mesh: a cut that keeps nothing of the scene (no geometry, light or
// camera; materials alone, objects that are none) fails the input and
// leaves nothing. A file that ends where a whole one may end is no cut
// (a header alone is an empty file, as vx writes one of an empty scene).
// A binary scene file that fails ends the run (vx reads nothing after it).
TEST_F(ImportNumberForms, EveryBinaryReaderCutBeforeItsFirstWholeMeshFails) {
  std::vector<Binary_Case> cases;
  binary_cases(&cases);
  ASSERT_FALSE(HasFatalFailure());
  cases.push_back({"CAD-3D", "cad3d", "b.3d2", fixture("cad3d/palette.3d2"), "", false, true});
  cases.push_back({"Imagine", "ima", "b.iob", fixture("imagine/one_face_wide.iob"), "", false, true});
  // 3D Studio: its material first, as its writers put it.
  {
    using namespace tds_test_files;
    cases.push_back({"3D Studio with a material", "3ds", "m.3ds",
                     scene(material("red", chunk(0xA020, color_24(255, 0, 0))) +
                           named_object("box", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + faces({{0, 1, 2}})))),
                     "", false, false});
  }
  // 3DMF: a shader and a group's start before the box.
  cases.push_back({"3DMF with a shader", "3dmf", "m.3dmf",
                   qd3d_test::header() + qd3d_test::begin_group("grop") +
                       qd3d_test::obj("lmsh", "") + qd3d_test::cntr(qd3d_test::box()) + qd3d_test::end_group(),
                   "", false, true});
  // What a fresh scene holds of lights and cameras.
  const auto count = [](const LX_Node_List& list) {
    int n = 0;
    for (const Comm_Type* c = list.head; c; c = c->next) ++n;
    return n;
  };
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  const int lights = count(curr_scene->lights), cameras = count(curr_scene->cameras);
  const auto keeps_some = [&] {
    for (const Comm_Type* o = curr_scene->objects.head; o; o = o->next)
      if (LX_Object_Of(o)->primitives) return true;
    return count(curr_scene->lights) > lights || count(curr_scene->cameras) > cameras;
  };
  for (const Binary_Case& c : cases) {
    SCOPED_TRACE(c.format);
    const fs::path folder = dir / "cut" / c.keyword;
    fs::create_directories(folder);
    Write_File(folder / c.name, c.bytes);
    ASSERT_EQ(import(c.keyword, folder / c.name), 0) << said();
    ASSERT_TRUE(keeps_some());
    int refused = 0;
    const std::vector<std::size_t> points = cut_points(c);
    ASSERT_FALSE(points.empty());
    for (const std::size_t length : points) {
      Write_File(folder / c.name, c.bytes.substr(0, length));
      const int status = import(c.keyword, folder / c.name);
      if (status != 0) {
        ++refused;
        if (std::string(c.keyword) != "lm_bdf")
          EXPECT_TRUE(import_io_test::nothing_imported()) << "cut at byte " << length << "\n" << said();
        continue;
      }
      // Read with something kept: the first whole mesh is in.
      if (keeps_some()) break;
      EXPECT_EQ(vx_reports::find("ERR_FILE_CUT_SHORT"), nullptr)
          << "cut at byte " << length << ", it kept nothing and succeeded\n" << said();
    }
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
