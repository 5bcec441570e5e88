// The STL importer in-process: binary and ASCII solids into the scene, the
// form test, the options, the option file, and damaged files, which are
// reported and leave nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/chunked_runs.h"
#include "tests/support/utf16_text.h"
#include "tests/translator/frontend/frontend_test_support.h"
#include "tests/translator/frontend/import_io_test_support.h"
#include "tests/translator/importers/stl/stl_test_files.h"
#include "toolkit/runtime/text_chunks.h"
#include "translator/importers/stl/stl_import.h"

namespace {

using import_io_test::messages_contain;
using import_io_test::said;
using import_io_test::fresh_scene;
using import_io_test::mesh_of;
using vx_test_support::Read_File;
using vx_test_support::Write_File;
using namespace stl_test_files;

struct Option {
  const char* name;
  std::intptr_t integer;
  const char* text;  // for the number options
};

class StlImport : public import_io_test::Import_IO_Test {
 protected:
  // Imports `file` with the options, each given as the front end gives it;
  // the rest at their start values.
  int import(const std::string& file, std::vector<Option> options = {}) {
    std::vector<Option> all = {{"report_statistics", 1, nullptr},     {"reverse_polygon_orientation", 0, nullptr},
                               {"weld_vertices", 1, nullptr},         {"compute_normals", 0, nullptr},
                               {"flip_axes", 0, nullptr},             {"smoothing_angle", 0, "20"},
                               {"weld_vertices_threshold", 0, "0.00015"}};
    for (const Option& o : options) {
      bool replaced = false;
      for (Option& a : all)
        if (std::strcmp(a.name, o.name) == 0) a = o, replaced = true;
      if (!replaced) all.push_back(o);
    }
    path = (dir / file).string();
    std::vector<const char*> names{"filename"};
    std::vector<const void*> values{path.c_str()};
    for (const Option& o : all) {
      names.push_back(o.name);
      values.push_back(o.text ? static_cast<const void*>(o.text) : reinterpret_cast<const void*>(o.integer));
    }
    names.push_back(nullptr);
    values.push_back(nullptr);
    std::int32_t status = -7;
    ImportConverter_STL(names.data(), values.data(), &status, nullptr);
    return status;
  }
  int objects() const { return count(curr_scene->objects.head); }
  // Instances besides "world".
  int instances() const { return count(curr_scene->instances.head) - 1; }
  static int count(const Comm_Type* node) {
    int n = 0;
    for (; node; node = node->next) ++n;
    return n;
  }
  bool reported(const std::string& key) const {
    for (const auto& r : import_io_test::toolkit_reports())
      if (r.key == key) return true;
    return false;
  }

  vx_test_support::Scratch_Dir dir;
  std::string path;
};

TEST_F(StlImport, BinaryCubeWeldsToEightVerticesWithStatistics) {
  Write_File(dir / "cube.stl", binary_solid(cube()));
  ASSERT_EQ(import("cube.stl"), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("stl object");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->polygons, 12);
  EXPECT_EQ(mesh->vertices.count, 8);
  EXPECT_EQ(import_io_test::parent_of("stl object"), "cube");
  EXPECT_TRUE(messages_contain("StereoLithography STL import parsing statistics:"));
  EXPECT_TRUE(messages_contain("\tObjects             = 1\n"));
  EXPECT_TRUE(messages_contain("\tPolygons            = 12\n"));
  EXPECT_TRUE(messages_contain("\tVertex coordinates  = 36\n"));
}

TEST_F(StlImport, AsciiCubeInEveryLineEnding) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    import_io_test::messages().clear();
    Write_File(dir / "part.stl", ascii_solid("Part_A", cube(), eol));
    ASSERT_EQ(import("part.stl"), 0) << "line ending " << int(eol[0]);
    LX_IndexedPolygons_Struct* mesh = mesh_of("part_a");  // the name in lower case
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->polygons, 12);
    EXPECT_EQ(mesh->vertices.count, 8);
    EXPECT_TRUE(messages_contain("\tVertex coordinates  = 36\n"));
  }
}

TEST_F(StlImport, WithoutWeldEveryFacetKeepsItsCornersAndNormalsAreComputed) {
  Write_File(dir / "cube.stl", binary_solid(cube()));
  ASSERT_EQ(import("cube.stl", {{"weld_vertices", 0, nullptr}, {"compute_normals", 1, nullptr}}), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("stl object");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertices.count, 36);
  EXPECT_GT(mesh->normals.count, 0);
}

TEST_F(StlImport, FlipAxesTurnsYIntoZ) {
  Write_File(dir / "tri.stl", ascii_solid("t", {{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}}));
  ASSERT_EQ(import("tri.stl", {{"flip_axes", 1, nullptr}}), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("t");
  ASSERT_NE(mesh, nullptr);
  const LdVector& v = mesh->vertices.values[mesh->vertices.indices[0] - 1];
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 3.0f);
  EXPECT_EQ(v.z, -2.0f);
}

TEST_F(StlImport, TwoBinarySolidsAndTwoAsciiSolidsBecomeObjectsOfTheirOwn) {
  Write_File(dir / "two.stl", binary_solid(cube()) + binary_solid({cube()[0]}));
  ASSERT_EQ(import("two.stl"), 0);
  EXPECT_EQ(objects(), 2);
  ASSERT_NE(mesh_of("stl object"), nullptr);
  ASSERT_NE(mesh_of("stl object #2"), nullptr);
  EXPECT_EQ(mesh_of("stl object #2")->polygons, 1);

  Write_File(dir / "named.stl", ascii_solid("a", cube()) + ascii_solid("", {cube()[1]}));
  ASSERT_EQ(import("named.stl"), 0);
  ASSERT_NE(mesh_of("a"), nullptr);
  ASSERT_NE(mesh_of("noname"), nullptr);
}

// A text solid is read into the record reserved by the file's size and cut
// to what was read; facets past the reserve (a file that grew while read)
// move the solid into arrays of its own and nothing is lost.
TEST_F(StlImport, ReservedRecordsAreCutToSizeOrLeftForOwnArrays) {
  struct Case {
    const char* what;
    std::uint64_t bytes;
    int facets, corners;
    int weld;
    bool started;
  } cases[] = {{"reserve large enough", 4096, 12, 3, 0, true},
               {"reserve outgrown", 60, 12, 3, 0, true},
               // Welded quads: the indices outgrow the reserve while the
               // vertices and corner counts still fit in it.
               {"indices alone outgrown", 60, 4, 4, 1, true},
               {"no size known", 0, 12, 3, 0, false}};
  for (const Case& c : cases) {
    stl_weld_vertices = c.weld;
    STL_Solid solid;
    const bool started = solid.Start_In_Reserved_Record("s", c.bytes);
    EXPECT_EQ(started, c.started) << c.what;
    if (!started) solid.Start("s");
    for (int f = 0; f < c.facets; ++f) {
      // Welded facets all share one square's corners.
      const float x = c.weld ? 0.0f : static_cast<float>(f);
      const LdVector corners[4] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
      solid.Add_Facet(corners, static_cast<std::uint64_t>(c.corners));
    }
    ASSERT_TRUE(solid.Fill_Record()) << c.what;
    const int vertices = c.weld ? c.corners : c.corners * c.facets;
    EXPECT_EQ(IPI->num_polygons, c.facets) << c.what;
    EXPECT_EQ(IPI->num_indices, c.corners * c.facets) << c.what;
    EXPECT_EQ(IPI->num_vertices, vertices) << c.what;
    for (int f = 0; f < c.facets; ++f) {
      EXPECT_EQ(IPI->vertices_per_polygon[f], static_cast<std::uint32_t>(c.corners)) << c.what;
      const int last = c.corners * f + c.corners - 1;
      EXPECT_EQ(IPI->vertex_indices[last], c.weld ? c.corners : last + 1) << c.what;
    }
    // The last facet's second corner.
    const int second = c.weld ? 1 : c.corners * (c.facets - 1) + 1;
    EXPECT_EQ(IPI->vertices[second].x, c.weld ? 1.0f : static_cast<float>(c.facets)) << c.what;
    solid.Release();
    Import_IO_Free_Indexedpolygons();
  }
  stl_weld_vertices = 1;
}

TEST_F(StlImport, TheFormIsToldByExactBinarySizeNulBytesOrHighBitBytes) {
  struct Case {
    std::string head;
    std::uint64_t size;
    bool binary;
  };
  std::string hundred(100, 'a');
  std::string seven = hundred, six = hundred;
  for (int i = 0; i < 7; ++i) seven[10 + i] = static_cast<char>(200);
  for (int i = 0; i < 6; ++i) six[10 + i] = static_cast<char>(200);
  // A binary cube whose numbers have no byte of 128 or more.
  std::string plain = binary_solid({{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}});
  const Case cases[] = {{seven, 100, true},
                        {six, 100, false},
                        {ascii_solid("x", cube()), 0, false},
                        {plain, plain.size(), true},
                        {plain, plain.size() + 1, true},  // its NUL bytes tell
                        {std::string("solid x\n") + '\0', 9, true},
                        // A byte-order mark is text, however short the file.
                        {"\xEF\xBB\xBFsolid x\nendsolid x\n", 0, false},
                        // UTF-16 text is given to the text reader, which refuses it,
                        {std::string("s\0o\0l\0i\0d\0", 10), 0, false},
                        {std::string("\xFE\xFF\0s\0o\0l\0i", 10), 0, false},
                        // but a mark before no text is a binary header's start.
                        {std::string("\xFF\xFE\0\0\0\0\0\0\0\0", 10), 0, true},
                        {"\xFF\xFE" + plain.substr(2), plain.size() + 2, true}};
  for (const Case& c : cases) {
    std::span<const unsigned char> head(reinterpret_cast<const unsigned char*>(c.head.data()), c.head.size());
    EXPECT_EQ(STL_Is_Binary(head, c.size ? c.size : c.head.size()), c.binary) << c.head.substr(0, 20);
  }
  Write_File(dir / "plain.stl", plain);
  ASSERT_EQ(import("plain.stl"), 0);
  EXPECT_EQ(mesh_of("stl object")->polygons, 1);
}

TEST_F(StlImport, LastEndsolidWithoutLineBreakStillBuildsTheSolid) {
  std::string text = ascii_solid("last", cube());
  text.pop_back();  // no line feed after "endsolid last"
  Write_File(dir / "last.stl", text);
  ASSERT_EQ(import("last.stl"), 0);
  ASSERT_NE(mesh_of("last"), nullptr);
  EXPECT_EQ(mesh_of("last")->polygons, 12);
}

TEST_F(StlImport, AFacetOfSeventyThousandVerticesIsLeftOutAndTheRestKept) {
  std::string text = ascii_solid("big", cube());
  std::string huge = "  facet normal 0 0 1\n    outer loop\n";
  for (int i = 0; i < 70000; ++i) huge += "      vertex " + std::to_string(i) + " 0 0\n";
  huge += "    endloop\n  endfacet\n";
  text.insert(text.find("endsolid"), huge);
  Write_File(dir / "big.stl", text);
  ASSERT_EQ(import("big.stl"), 0);
  ASSERT_NE(mesh_of("big"), nullptr);
  EXPECT_EQ(mesh_of("big")->polygons, 12);
  EXPECT_TRUE(messages_contain("1 facets of solid 'big' have more than 32767 vertices"));
}

// A binary corner whose float the scene cannot hold refuses the file,
// naming its byte, as text refuses such a number by its line; a normal
// (which is not read) may hold anything.
TEST_F(StlImport, CornersThatAreNoNumbersRefuseTheFile) {
  std::vector<Tri> tris = cube();
  tris.push_back({{1, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0}, {0, 1, 0}});
  Write_File(dir / "n.stl", binary_solid(tris));
  EXPECT_EQ(import("n.stl"), 1);
  // Facet 12's second corner: its y after the normal and the first corner.
  const std::string byte = std::to_string(84 + 12 * 50 + 12 + 12 + 4);
  EXPECT_TRUE(reported("ERR_FILE_READ_CAUSE"));
  EXPECT_TRUE(import_io_test::reports_contain("n.stl' failed: byte " + byte + " holds the number 'inf'"));
  EXPECT_EQ(objects(), 0);
  std::string normal = binary_solid(cube());
  const float nan = std::nanf("");
  std::memcpy(normal.data() + 84, &nan, 4);
  Write_File(dir / "normal.stl", normal);
  EXPECT_EQ(import("normal.stl"), 0);
}

// A binary solid that announces more facets than the file holds keeps its
// whole facets, and the solids before it stay; a warning names the solid.
// Bytes after the last solid that make no whole facet are counted, from
// where the solid they do not make would begin.
TEST_F(StlImport, ABinaryFileCutInsideASolidKeepsItsWholeFacets) {
  std::string one_and_a_half = binary_solid({cube()[0], cube()[1]});
  one_and_a_half.resize(84 + 75);
  const std::vector<Tri> three = {cube()[0], cube()[1], cube()[2]};
  struct Case {
    const char* what;
    std::string content;
    std::vector<int> facets;  // of each object built
    const char* message;
  };
  const Case cases[] = {
      {"second solid holds 2 of 5", binary_solid(cube()) + binary_solid({cube()[0], cube()[1]}, 5), {12, 2},
       "inside solid 2, which announces 5 facets; 2 whole facets of the solid are kept.\n"},
      {"a facet cut off", one_and_a_half, {1},
       "solid 1, which announces 2 facets; 1 whole facet of the solid is kept, the 25 bytes of the facet cut off "
       "there are left out.\n"},
      {"facet count above the file's size", binary_solid(cube(), 1000000000), {12}, "announces 1000000000 facets"},
      {"facet count of 2^31 - 1", binary_solid(cube(), 0x7fffffff), {12}, "announces 2147483647 facets"},
      // The count is unsigned.
      {"facet count of 2^31", binary_solid({cube()[0], cube()[1]}, 0x80000000), {2},
       "announces 2147483648 facets; 2 whole facets of the solid are kept.\n"},
      {"facet count of 2^32 - 1", binary_solid(cube(), 0xffffffff), {12}, "announces 4294967295 facets"},
      {"second solid without a whole facet", binary_solid(cube()) + binary_solid({}, 13) + std::string(49, 'x'), {12},
       "inside solid 2, which announces 13 facets; the 1 solid before it is kept, the 49 bytes of the facet cut off "
       "there are left out.\n"},
      {"bytes too few for another solid", binary_solid(cube()) + std::string(83, 'x'), {12},
       "83 bytes after the last solid were not read.\n"},
      {"a count of 0 and bytes after a solid", binary_solid(cube()) + binary_solid({}, 0) + std::string(30, 'x'), {12},
       "114 bytes after the last solid were not read.\n"},
      // The 100 bytes would make a header whose count (a corner's zero) is
      // 0, with 16 bytes after it: they are the two facets the count left
      // out, all of them after the last solid.
      {"two facets after a solid of one", binary_solid(three, 1), {1},
       "100 bytes after the last solid were not read.\n"},
  };
  for (const Case& c : cases) {
    fresh_scene();
    Write_File(dir / "cut.stl", c.content);
    EXPECT_EQ(import("cut.stl"), 0) << c.what;
    EXPECT_TRUE(said(c.message)) << c.what;
    ASSERT_EQ(objects(), static_cast<int>(c.facets.size())) << c.what;
    for (std::size_t i = 0; i < c.facets.size(); ++i) {
      const std::string name = i == 0 ? "stl object" : "stl object #" + std::to_string(i + 1);
      const LX_IndexedPolygons_Struct* mesh = mesh_of(name.c_str());
      EXPECT_EQ(mesh ? mesh->polygons : 0, c.facets[i]) << c.what << ", " << name;
    }
  }
  // The statistics count what was kept.
  EXPECT_TRUE(messages_contain("Polygons            = 1\n"));
}

// A text file cut off inside a solid keeps what it read whole of it: each
// facet ended by its "endloop" or "endfacet" line, or by the next facet.
// A warning names the solid and the line the file ends after.
TEST_F(StlImport, ATextFileCutInsideASolidKeepsItsWholeFacets) {
  const std::string whole = ascii_solid("a", {cube()[0], cube()[1]});
  std::string cut = ascii_solid("b", {cube()[2], cube()[3], cube()[4]});
  cut.resize(cut.find("endsolid"));
  const std::string open_facet = "  facet normal 0 0 1\n    outer loop\n      vertex 5 5 5\n      vertex 6 5 5\n";
  std::string no_endfacet = cut;
  no_endfacet.resize(no_endfacet.rfind("  endfacet"));
  struct Case {
    const char* what;
    std::string content;
    int facets_of_b;
    const char* message;
  };
  const Case cases[] = {
      {"after a whole solid", whole + cut, 3, "ends at line 38, inside solid 'b', without its \"endsolid\" line; 3 "
                                              "whole facets of the solid are kept.\n"},
      {"the only solid", cut, 3, "ends at line 22, inside solid 'b'"},
      {"inside a facet", whole + cut + open_facet, 3,
       "3 whole facets of the solid are kept, the facet cut off there is left out.\n"},
      {"after a facet's endloop", no_endfacet, 3, "3 whole facets of the solid are kept.\n"},
      {"without a line break", cut.substr(0, cut.size() - 1), 3, "ends at line 22"},
      {"right after a whole solid's", whole + "solid b\n", 0, "the 1 solid before it is kept.\n"},
  };
  for (const Case& c : cases) {
    fresh_scene();
    Write_File(dir / "cut.stl", c.content);
    EXPECT_EQ(import("cut.stl"), 0) << c.what;
    EXPECT_TRUE(said(c.message)) << c.what;
    const LX_IndexedPolygons_Struct* b = mesh_of("b");
    EXPECT_EQ(b ? b->polygons : 0, c.facets_of_b) << c.what;
    EXPECT_EQ(objects(), (c.facets_of_b > 0) + (c.content.starts_with("solid a") ? 1 : 0)) << c.what;
  }
  // The statistics count what was kept.
  EXPECT_TRUE(messages_contain("Polygons            = 2\n"));
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  import_io_test::messages().clear();
  Write_File(dir / "cut.stl", whole + cut + open_facet);
  ASSERT_EQ(import("cut.stl"), 0);
  EXPECT_TRUE(messages_contain("Polygons            = 5\n"));
  EXPECT_TRUE(messages_contain("Vertex coordinates  = 15\n"));
}

// A file that ends before any whole facet (one solid cut before its
// first, or inside its header) has nothing to keep: it is not read.
TEST_F(StlImport, AFileCutBeforeItsFirstFacetIsNotRead) {
  const std::string two = binary_solid({cube()[0], cube()[1]});
  const struct {
    const char* what;
    std::string content;
    const char* message;
  } cases[] = {
      {"inside the first facet", two.substr(0, 100),
       "it ends at byte 100, inside solid 1, which announces 2 facets; nothing before it is whole"},
      {"right after the count", two.substr(0, 84), "it ends at byte 84, inside solid 1, which announces 2 facets;"},
      {"inside the header", two.substr(0, 50), "it ends at byte 50, inside the 84-byte header of its first solid;"},
      {"a text solid without facets", "solid b\n",
       "it ends at line 1, inside solid 'b', without its \"endsolid\" line; nothing before it is whole"},
  };
  for (const auto& c : cases) {
    fresh_scene();
    Write_File(dir / "cut.stl", c.content);
    EXPECT_EQ(import("cut.stl"), 1) << c.what;
    EXPECT_TRUE(said(c.message)) << c.what;
    EXPECT_EQ(vx_reports::severity_of("ERR_FILE_CUT_SHORT"), LX_RECOVERABLE) << c.what;
    EXPECT_EQ(objects(), 0) << c.what;
  }
}

// Every cut of a binary cube (twelve facets; admesh takes no file of
// fewer than 284 bytes): from the first byte that makes it binary, each
// cut is said with the byte it ends at, and the facets kept are the whole
// ones before it, as admesh reads them from the whole file; with none
// whole the file is not read.
TEST_F(StlImport, EveryCutOfABinaryFileIsSaidAndKeepsItsWholeFacets) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  const std::string two = binary_solid(cube());
  Write_File(dir / "two.stl", two);
  const auto r = vx_test_support::Run_Program("/usr/bin/admesh", {"--write-ascii-stl=admesh.stl", "two.stl"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<LdVector> theirs;
  {
    std::istringstream text(Read_File(dir / "admesh.stl"));
    std::string word;
    LdVector v;
    while (text >> word)
      if (word == "vertex" && text >> v.x >> v.y >> v.z) theirs.push_back(v);
  }
  ASSERT_EQ(theirs.size(), 36u);
  // Written once and cut shorter in place.
  Write_File(dir / "cut.stl", two);
  for (std::size_t length = two.size(); length > std::strlen("binary header"); --length) {
    fresh_scene();
    std::filesystem::resize_file(dir / "cut.stl", length);
    const std::size_t whole = length < 84 ? 0 : (length - 84) / 50;
    EXPECT_EQ(import("cut.stl"), whole ? 0 : 1) << "cut at " << length;
    const vx_reports::Report* cut = vx_reports::find("ERR_FILE_CUT_SHORT");
    if (length == two.size()) {
      EXPECT_EQ(cut, nullptr);
    } else {
      ASSERT_NE(cut, nullptr) << "cut at " << length;
      EXPECT_NE(cut->text.find("it ends at byte " + std::to_string(length) + ", "), std::string::npos) << cut->text;
    }
    const LX_IndexedPolygons_Struct* mesh = mesh_of("stl object");
    ASSERT_EQ(mesh ? static_cast<std::size_t>(mesh->polygons) : 0u, whole) << "cut at " << length;
    for (std::size_t k = 0; k < 3 * whole; ++k) {
      const LdVector& v = mesh->vertices.values[mesh->vertices.indices[k] - 1];
      EXPECT_EQ(v.x, theirs[k].x) << length;
      EXPECT_EQ(v.y, theirs[k].y) << length;
      EXPECT_EQ(v.z, theirs[k].z) << length;
    }
  }
}

// A UTF-8 byte-order mark before "solid" is no part of the text.
TEST_F(StlImport, AByteOrderMarkBeforeTheFirstSolidIsPassedOver) {
  for (const char* eol : {"\n", "\r\n"}) {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Write_File(dir / "marked.stl", "\xEF\xBB\xBF" + ascii_solid("Marked", cube(), eol));
    ASSERT_EQ(import("marked.stl"), 0);
    ASSERT_NE(mesh_of("marked"), nullptr) << eol;
    EXPECT_EQ(mesh_of("marked")->polygons, 12);
  }
}

// UTF-16 text, with its byte-order mark or without one (every other byte
// a NUL), is refused by name, as every text reader refuses it.
TEST_F(StlImport, UTF16TextIsRefusedByNameWithOrWithoutAMark) {
  for (const vx_test::UTF16_Form& form : vx_test::kUTF16_Forms) {
    SCOPED_TRACE(form.name);
    fresh_scene();
    Write_File(dir / "wide.stl", vx_test::UTF16(ascii_solid("wide", cube()), form));
    EXPECT_EQ(import("wide.stl"), 1);
    EXPECT_TRUE(said("wide.stl' failed: it is UTF-16 text, which is not read"));
    EXPECT_EQ(objects(), 0);
  }
}

// A binary solid whose 80-byte header begins like UTF-16 text (FF FE or
// FE FF, "solid part" in UTF-16, the numbers 01 00 02 00 ...) is read as
// binary in every layout the reader takes, as under any other header: its
// size need not match its count. Its header and count are not text
// throughout, so its binary layout fits, and that is judged first.
TEST_F(StlImport, AHeaderThatLooksLikeUTF16IsABinarySolidsHeader) {
  const std::vector<Tri> two = {cube()[0], cube()[1]}, three = {cube()[2], cube()[3], cube()[4]};
  std::string numbers;
  for (int i = 1; i <= 40; ++i) numbers += std::string{static_cast<char>(i), '\0'};
  const struct {
    const char* name;
    std::string header;  // its first bytes; the rest as binary_solid writes it
    bool blank;          // the rest of the 80 bytes blanks
  } headers[] = {
      {"FF FE", "\xFF\xFE", false},
      {"FF FE, blanks", "\xFF\xFE", true},
      {"FE FF", "\xFE\xFF", false},
      {"FE FF, blanks", "\xFE\xFF", true},
      {"solid part, little-endian", vx_test::UTF16("solid part", vx_test::kUTF16_Forms[2]), false},
      {"solid part, big-endian", vx_test::UTF16("solid part", vx_test::kUTF16_Forms[3]), false},
      {"solid part, little-endian, marked", vx_test::UTF16("solid part", vx_test::kUTF16_Forms[0]), false},
      {"numbers 1 to 40", numbers, false},
  };
  for (const auto& h : headers) {
    const auto marked = [&](std::string solid) {
      if (h.blank) solid.replace(0, 80, std::string(80, ' '));
      return solid.replace(0, h.header.size(), h.header);
    };
    const struct {
      const char* layout;
      std::string content;
      std::vector<int> facets;
      const char* message;  // a warning said, or ""
    } cases[] = {
        {"size matching its count", marked(binary_solid(two)), {2}, ""},
        {"two stray bytes at its end", marked(binary_solid(two)) + "\r\n", {2}, "2 bytes after the last solid"},
        {"cut inside a facet", marked(binary_solid(two)).substr(0, 84 + 75), {1}, "ends at byte 159, inside solid 1"},
        {"two solids", marked(binary_solid(two)) + marked(binary_solid(three)), {2, 3}, ""},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.layout) + ", header " + h.name);
      fresh_scene();
      Write_File(dir / "marked.stl", c.content);
      EXPECT_EQ(import("marked.stl"), 0);
      EXPECT_FALSE(said("UTF-16"));
      if (*c.message) {
        EXPECT_TRUE(said(c.message));
      }
      ASSERT_EQ(objects(), static_cast<int>(c.facets.size()));
      for (std::size_t i = 0; i < c.facets.size(); ++i) {
        const std::string name = i == 0 ? "stl object" : "stl object #" + std::to_string(i + 1);
        const LX_IndexedPolygons_Struct* mesh = mesh_of(name.c_str());
        EXPECT_EQ(mesh ? mesh->polygons : 0, c.facets[i]) << name;
      }
    }
  }
}

TEST_F(StlImport, ACountOfZeroEndsTheReadingQuietly) {
  Write_File(dir / "zero.stl", binary_solid(cube()) + binary_solid({}, 0));
  EXPECT_EQ(import("zero.stl"), 0);
  EXPECT_EQ(objects(), 1);
  Write_File(dir / "empty.stl", binary_solid({}, 0));
  EXPECT_EQ(import("empty.stl"), 0);
  EXPECT_EQ(objects(), 1);
  EXPECT_FALSE(said("bytes after the last solid"));
  // Facets after a count of 0 follow the solid: its header is no part of them.
  fresh_scene();
  Write_File(dir / "zero_then_facets.stl", binary_solid({cube()[0], cube()[1], cube()[2]}, 0));
  EXPECT_EQ(import("zero_then_facets.stl"), 0);
  EXPECT_TRUE(said("150 bytes after the last solid were not read"));
}

TEST_F(StlImport, AMissingFileIsReported) {
  EXPECT_EQ(import("nowhere.stl"), 1);
  EXPECT_TRUE(reported("ERR_FILE_OPEN_READ"));
  EXPECT_EQ(instances(), 0);
}

TEST_F(StlImport, ProbesAnswerZeroWithoutReadingAndUnknownOptionsAreReportedOnce) {
  const char* names[] = {"validate_header_2", nullptr};
  const void* values[] = {"/nonexistent/file.stl", nullptr};
  std::int32_t status = -7;
  ImportConverter_STL(names, values, &status, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(instances(), 0);

  Write_File(dir / "cube.stl", binary_solid(cube()));
  ASSERT_EQ(import("cube.stl", {{"no_such_option", 1, nullptr}, {"no_such_option", 2, nullptr}}), 0);
  int bad = 0;
  for (const auto& r : import_io_test::toolkit_reports()) bad += r.key == "ERR_GEOM_IMPORT_BAD_TOKEN";
  EXPECT_EQ(bad, 1);
  EXPECT_EQ(mesh_of("stl object")->polygons, 12);
}

TEST_F(StlImport, AnAbortAskedForDuringTheReadLeavesNoSceneItem) {
  static int polls;
  polls = 0;
  Import_IO_Callbacks callbacks{24, nullptr, nullptr, [](Import_Progress_Record*) { return ++polls >= 3 ? 1 : 0; },
                                nullptr, import_io_test::keep_message};
  Import_IO_Set_Callbacks(&callbacks);
  std::vector<Tri> many;
  for (int i = 0; i < 300; ++i)
    for (const Tri& t : cube()) many.push_back({{t.a.x + i, t.a.y, t.a.z}, {t.b.x + i, t.b.y, t.b.z}, {t.c.x + i, t.c.y, t.c.z}});
  // The first solid is built before the abort comes in the second.
  Write_File(dir / "many.stl", binary_solid(cube()) + binary_solid(many));
  EXPECT_EQ(import("many.stl"), 1);
  EXPECT_GE(polls, 3);
  EXPECT_EQ(objects(), 0);
  EXPECT_EQ(instances(), 0);
}

// What an import left: every object with its mesh to the last bit of each
// number, then every message in its order.
std::string scene_and_messages() {
  std::string out;
  char number[32];
  for (const Comm_Type* node = curr_scene->objects.head; node; node = node->next) {
    out += std::string("object ") + node->name + "\n";
    const LX_IndexedPolygons_Struct* mesh = import_io_test::mesh_of(node->name);
    if (!mesh) continue;
    for (std::int32_t p = 0; p < mesh->polygons; ++p) out += std::to_string(mesh->vertices_per_polygon[p]) + ",";
    out += "\n";
    for (std::int32_t i = 0; i < mesh->vertices.count; ++i)
      for (int k = 0; k < 3; ++k) {
        std::snprintf(number, sizeof number, "%a ", mesh->vertices.values[i][k]);
        out += number;
      }
    out += "\n";
    std::int64_t indices = 0;
    for (std::int32_t p = 0; p < mesh->polygons; ++p) indices += mesh->vertices_per_polygon[p];
    for (std::int64_t i = 0; i < indices; ++i) out += std::to_string(mesh->vertices.indices[i]) + ",";
    out += "\n";
  }
  for (const std::string& m : import_io_test::messages()) out += "message " + m;
  for (const auto& r : import_io_test::toolkit_reports()) out += "report " + r.key + " " + r.text + "\n";
  return out;
}

// A text read in chunks on several workers builds what one thread reading
// it line by line builds: the same objects and meshes, and the same
// messages in the same order with the same line numbers, wherever the
// chunks' borders fall (between a CR and an LF, inside a facet, a name or
// a number's line, before a last line without its end).
TEST_F(StlImport, TextReadInChunksOnManyWorkersBuildsWhatOneThreadBuilds) {
  const std::vector<Tri> tris = cube();
  std::string quad_and_strays = ascii_solid("strays", tris);
  quad_and_strays.insert(quad_and_strays.find("  facet"),
                         "vertex 9 9 9\n# a comment\n  facet normal 0 0 1\n  outer loop\n  vertex 0 0 0\n"
                         "  vertex 1 0 0\n  vertex 1 1 0\n  vertex 0 1 0\n  endloop\n  endfacet\n"
                         "  facet normal 0 0 1\n vertex 1 2\n vertex 3 4 5\n vertex 6 7 8\n endfacet\n");
  std::string cut_facet = ascii_solid("whole", tris) + ascii_solid("cut", tris, "\r\n");
  cut_facet.resize(cut_facet.rfind("    endloop"));
  std::string no_last_end = ascii_solid("last", tris);
  no_last_end.pop_back();
  const struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"LF", ascii_solid("Lf", tris)},
      {"CR LF", ascii_solid("CrLf", tris, "\r\n")},
      {"CR", ascii_solid("Cr", tris, "\r")},
      {"byte-order mark", "\xEF\xBB\xBF" + ascii_solid("Marked", tris, "\r\n")},
      {"two solids and text between", ascii_solid("one", tris) + "between\n" + ascii_solid("two", tris, "\r\n")},
      {"a quad, stray and short lines", quad_and_strays},
      {"cut inside a facet", cut_facet},
      {"last line without its end", no_last_end},
  };
  for (const Case& c : cases) {
    Write_File(dir / "chunked.stl", c.text);
    for (const int weld : {0, 1}) {
      const std::string one_thread = test_threads::Expect_Same_On_Every_Crew(
          std::string(c.what) + ", weld " + std::to_string(weld),
          [] {
            Lx_Reset();
            Lx_Initialize(nullptr, nullptr);
            import_io_test::messages().clear();
            import_io_test::toolkit_reports().clear();
          },
          [&] {
            EXPECT_EQ(import("chunked.stl", {{"weld_vertices", weld, nullptr}, {"flip_axes", 1, nullptr}}), 0);
            return scene_and_messages();
          });
      EXPECT_NE(one_thread.find("object "), std::string::npos) << c.what;
    }
  }
}

// A number the scene cannot hold refuses the file on every crew with the
// same message, naming its line and the number.
TEST_F(StlImport, ANumberTheSceneCannotHoldRefusesTheFileOnEveryCrew) {
  for (const char* bad : {"1e39", "-inf", "nan"}) {
    std::string text = ascii_solid("one", cube()) + ascii_solid("two", cube());
    const std::size_t at = text.rfind("vertex ") + 7;
    text.insert(at, std::string(bad) + " ");
    const long long line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    Write_File(dir / "chunked.stl", text);
    const std::string one_thread = test_threads::Expect_Same_On_Every_Crew(
        bad,
        [] {
          Lx_Reset();
          Lx_Initialize(nullptr, nullptr);
          vx_reports::start_capture(import_io_test::keep_toolkit_report);
          import_io_test::messages().clear();
          import_io_test::toolkit_reports().clear();
        },
        [&] {
          EXPECT_EQ(import("chunked.stl"), 1);
          return scene_and_messages();
        });
    EXPECT_NE(one_thread.find("' failed: line " + std::to_string(line) + " holds the number '" + bad + "'"),
              std::string::npos)
        << one_thread;
    EXPECT_EQ(one_thread.find("object "), std::string::npos) << one_thread;
  }
}

TEST_F(StlImport, OptionFileSavedAndRestored) {
  Write_File(dir / "cube.stl", binary_solid(cube()));
  ASSERT_EQ(import("cube.stl", {{"reverse_polygon_orientation", 1, nullptr}, {"smoothing_angle", 0, "35.5"}}), 0);
  std::string file = (dir / "stl.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_STL(file, nullptr), 0);
  EXPECT_EQ(Read_File(dir / "stl.ini"),
            "# Default options for the StereoLithography STL geometry import converter.\n"
            "# !! Do not modify this file. It is written by the converter.\n"
            "[Preferences]\n"
            "report_statistics = 1\n"
            "reverse_poly_orientations = 1\n"
            "weld_vertices = 1\n"
            "compute_normals = 0\n"
            "flip_axes = 0\n"
            "smoothing_angle = 35.5\n"
            "weld_vertices_threshold = 0.00015\n");

  stl_reverse_poly_orientation = 0;
  stl_smoothing_angle = 1.0f;
  stl_flip_axes = 1;
  Write_File(dir / "edited.ini", Read_File(dir / "stl.ini") + "unknown_key = 5\n");
  std::string edited = (dir / "edited.ini").string();
  ASSERT_EQ(RestoreImportConvertOptions_STL(edited, nullptr), 0);
  EXPECT_EQ(stl_reverse_poly_orientation, 1);
  EXPECT_EQ(stl_smoothing_angle, 35.5f);
  EXPECT_EQ(stl_flip_axes, 0);

  std::string missing = (dir / "missing.ini").string();
  EXPECT_EQ(RestoreImportConvertOptions_STL(missing, nullptr), 1);
  std::string unwritable = "/proc/stl.ini";
  EXPECT_EQ(SaveImportConvertOptions_STL(unwritable, nullptr), 1);
  EXPECT_TRUE(reported("OUTERR_FILE_OPEN_WRITE"));
}

}  // namespace
