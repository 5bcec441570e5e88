// The Wavefront exporter in-process: mesh blocks with running numbers,
// corner elements, wrapping, the header and head-line options, the MTL
// file, line endings, and files that cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/export/exporter_entries.h"
#include "translator/exporters/wavefront/wave_export.h"

namespace {

using exporter_test::occurrences;
using exporter_test::add_instance;
using exporter_test::define_object;
using exporter_test::Option;
using exporter_test::reported;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A triangle with a texture coordinate per vertex and one normal.
exporter_test::Mesh textured_triangle() {
  // Start from the shared plain triangle. The three texture coordinates differ, so each keeps a
  // number of its own, while the three equal normals let the tests see them merged into one "vn"
  // line that all corners name.
  exporter_test::Mesh m = exporter_test::triangle();
  m.textures = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.25f, 0}};
  m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  return m;
}

class WaveExport : public exporter_test::Exporter_Test {
 protected:
  // Runs the exporter through its public entry into the fixture's folder and returns its status, 0
  // for success and 1 for failure. Unless given, stats stays null, so a test that wants the counts
  // must pass its own record.
  int export_obj(const std::string& name, const std::vector<Option>& options = {}, Export_Stats* stats = nullptr) {
    return exporter_test::run_exporter(LX_Export_Wavefront_File, file(name), options, stats);
  }
};

TEST_F(WaveExport, TwoInstancesContinueTheNumbering) {
  define_object("tri", textured_triangle());
  add_instance("first", "tri");
  add_instance("second", "tri");
  Export_Stats stats{};
  ASSERT_EQ(export_obj("two.obj", {}, &stats), 0);
  const std::string obj = read("two.obj");
  // Whole values are expected as "0.0" or "1.0" and fractions with six decimals, as in 0.500000.
  EXPECT_TRUE(contains(obj, "mtllib two.mtl\n"));
  EXPECT_TRUE(contains(obj, "\n# Coordinates for object 'first'\nv  0.0 0.0 0.0 \nv  1.0 0.0 0.0 \nv  0.0 1.0 0.0 \n"
                            "# 3 vertices\n\nvt 0.0 0.0 0.0\nvt 0.500000 0.0 0.0\nvt 0.0 0.250000 0.0\n"
                            "# 3 texture vertices\n\nvn  0.0 0.0 1.0 \n# 1 normals\n\nusemtl default\n\n"
                            "o first\ng first\n\ns off\nf 1/1/1 2/2/1 3/3/1\n# 1 polygons\n"))
      << obj;
  // OBJ numbers run through the whole file, so the second block starts after what the first one
  // wrote: 3 vertices, 3 texture vertices and 1 merged normal. Its first corner is therefore
  // 4/4/2, and all three corners share normal 2.
  EXPECT_TRUE(contains(obj, "o second\ng second\n\ns off\nf 4/4/2 5/5/2 6/6/2\n")) << obj;
  EXPECT_EQ(stats.objects, 2);
  EXPECT_EQ(stats.polygons, 2);
  // Both instances use the default surface, which counts once.
  EXPECT_EQ(stats.surfaces, 1);
  // Compared from the first "newmtl" on, which leaves out the comment header.
  EXPECT_EQ(read("two.mtl").substr(read("two.mtl").find("newmtl")),
            "newmtl default\n\tNs 32\n\td 1\n\tillum 2\n\tKd 0.4 0.4 0.4\n\tKs 0.7 0.7 0.7\n\tKa 0.3 0.3 0.3\n\n");
}

TEST_F(WaveExport, CornerElementsFollowTheAttributesPresent) {
  define_object("tri", textured_triangle());
  add_instance("tri", "tri");
  // Without texture coordinates the middle place stays empty but keeps both slashes; "1/1" would
  // name a texture vertex instead of a normal.
  ASSERT_EQ(export_obj("n.obj", {{"output_texture_coords", 0}}), 0);
  EXPECT_TRUE(contains(read("n.obj"), "f 1//1 2//1 3//1\n"));
  ASSERT_EQ(export_obj("t.obj", {{"output_vertex_normals", 0}}), 0);
  EXPECT_TRUE(contains(read("t.obj"), "f 1/1 2/2 3/3\n"));
  ASSERT_EQ(export_obj("v.obj", {{"output_vertex_normals", 0}, {"output_texture_coords", 0}}), 0);
  EXPECT_TRUE(contains(read("v.obj"), "f 1 2 3\n"));
}

TEST_F(WaveExport, LongFaceLinesWrapAtTheLineLength) {
  exporter_test::Mesh m;
  for (int i = 0; i < 12; ++i) {
    // Twelve points on the unit circle, 30 degrees apart (a full turn is 6.2831853 radians), make
    // one polygon with enough corners to pass the line length.
    const float a = 6.2831853f * static_cast<float>(i) / 12.0f;
    m.vertices.push_back({std::cos(a), std::sin(a), 0});
    m.textures.push_back({static_cast<float>(i) / 12.0f, 0.5f, 0});
    m.normals.push_back({0, 0, 1});
    m.normals.back().x = static_cast<float>(i) * 0.01f;  // twelve distinct normals
  }
  m.polygons.push_back({});
  // Corner numbers in the mesh start at 1, as in the OBJ file.
  for (int i = 1; i <= 12; ++i) m.polygons.back().push_back(i);
  define_object("disc", m);
  add_instance("disc", "disc");
  // With merging off, corner i is written as i/i/i, which makes the width of the face line
  // predictable.
  const std::vector<Option> plain = {{"optimize_normals", 0}, {"optimize_texture_coords", 0}};
  std::vector<Option> forty = plain;
  forty.push_back({"line_length", 40});
  ASSERT_EQ(export_obj("w40.obj", forty), 0);
  // The break follows the corner that takes the line past the limit: six corners end at column 37,
  // the seventh at 43, then comes the backslash. The continuation is indented by four blanks. It
  // reaches 42 columns itself, but only with its last corner, so no further break is due.
  EXPECT_TRUE(contains(read("w40.obj"), "f 1/1/1 2/2/2 3/3/3 4/4/4 5/5/5 6/6/6 7/7/7 \\\n"
                                        "    8/8/8 9/9/9 10/10/10 11/11/11 12/12/12\n"))
      << read("w40.obj");
  // Below 40 the length is 78: the whole line fits.
  std::vector<Option> twenty = plain;
  twenty.push_back({"line_length", 20});
  ASSERT_EQ(export_obj("w20.obj", twenty), 0);
  // The line is 82 characters long. It still stays whole, because it stands at 73 after the
  // eleventh corner and nothing follows the twelfth.
  EXPECT_TRUE(contains(read("w20.obj"), "f 1/1/1 2/2/2 3/3/3 4/4/4 5/5/5 6/6/6 7/7/7 8/8/8 9/9/9 10/10/10 "
                                        "11/11/11 12/12/12\n"));
}

TEST_F(WaveExport, HeaderAndHeadLineOptions) {
  define_object("tri", exporter_test::triangle());
  add_instance("my part", "tri");
  ASSERT_EQ(export_obj("on.obj"), 0);
  const std::string on = read("on.obj");
  // A result of 0 from rfind with start 0 means that the text begins with this header.
  EXPECT_EQ(on.rfind("#\n# Wavefront OBJ file: ", 0), 0u) << on;
  EXPECT_TRUE(contains(on, "# Date/time of export: "));
  // The scene's world box: the triangle's own extents.
  EXPECT_TRUE(contains(on, "#\n# Bounding box of geometry = (0,0,0) to (1,1,0).\n\n")) << on;
  // The blank in the instance name becomes an underscore, since a blank separates words in an OBJ
  // line.
  EXPECT_TRUE(contains(on, "o my_part\ng my_part\n"));
  EXPECT_EQ(read("on.mtl").rfind("#\n# Wavefront material file: ", 0), 0u);

  ASSERT_EQ(export_obj("off.obj", {{"output_comments", 0},
                                   {"output_object_names", 0},
                                   {"output_group_names", 0},
                                   {"output_material_references", 0},
                                   {"output_material_file", 0}}),
            0);
  // The blank lines between the sections stay even when the lines they set apart are switched off.
  EXPECT_EQ(read("off.obj"), "v  0.0 0.0 0.0 \nv  1.0 0.0 0.0 \nv  0.0 1.0 0.0 \n\n\n\n\ns off\nf 1 2 3\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "off.mtl"));
}

TEST_F(WaveExport, SurfacesBecomeMaterialsAndUsemtlLines) {
  const float red[3] = {1, 0, 0};
  ASSERT_EQ(Lx_Surface("Red Paint", Lt_COLOR, Lt_RGB, red, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("unused", Lt_CMDEND), 0);
  // The last list names one surface per polygon; the two empty lists leave the mesh without
  // texture coordinates and normals.
  exporter_test::Mesh m{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 3}, {1, 3, 4}}, {}, {}, {"Red Paint", "default"}};
  define_object("two", m);
  add_instance("two", "two");
  ASSERT_EQ(export_obj("Mixed.OBJ", {{"output_material_references", 0}}), 0);
  const std::string obj = read("Mixed.OBJ");
  // Switching off the material references leaves "mtllib" in place. The library's name is
  // lower-cased, while the OBJ file keeps the name it was given.
  EXPECT_TRUE(contains(obj, "mtllib mixed.mtl\n")) << obj;
  EXPECT_FALSE(contains(obj, "\nusemtl Red_Paint\n\n"));  // no head line
  // A change of material between polygons is written all the same.
  EXPECT_TRUE(contains(obj, "s off\nf 1 2 3\nusemtl default\nf 1 3 4\n")) << obj;
  const std::string mtl = read("mixed.mtl");
  EXPECT_TRUE(contains(mtl, "newmtl default\n"));
  EXPECT_TRUE(contains(mtl, "newmtl Red_Paint\n"));
  // Only surfaces that a polygon uses reach the MTL file.
  EXPECT_FALSE(contains(mtl, "unused"));
  EXPECT_FALSE(contains(mtl, "LUMORA"));
}

TEST_F(WaveExport, EveryLineEndingInBothFiles) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  struct Case {
    const char* option;
    const char* ending;
  };
  for (const Case& c : {Case{"cr", "\r"}, Case{"crlf", "\r\n"}, Case{"lf", "\n"}}) {
    // This option takes a text value, given third; the number before it is just a filler.
    ASSERT_EQ(export_obj("e.obj", {{"line_ending_type", 0, c.option}}), 0);
    for (const char* name : {"e.obj", "e.mtl"}) {
      const std::string text = read(name);
      EXPECT_TRUE(contains(text, std::string("#") + c.ending + "# Wavefront ")) << c.option << " " << name;
      const int lf = occurrences(text, "\n"), cr = occurrences(text, "\r"), crlf = occurrences(text, "\r\n");
      const bool is_cr = std::strcmp(c.option, "cr") == 0, is_lf = std::strcmp(c.option, "lf") == 0;
      // For "crlf", each line feed must belong to a pair, and the next check asks the same of each
      // carriage return. For "lf" this line compares the count with itself, and the next one does
      // the work by allowing no carriage return.
      EXPECT_EQ(lf, is_cr ? 0 : (is_lf ? lf : crlf)) << c.option << " " << name;
      EXPECT_EQ(cr, is_lf ? 0 : (is_cr ? cr : crlf)) << c.option << " " << name;
      // Keeps the equalities above from passing on an empty file.
      EXPECT_GT(is_cr ? cr : lf, 5) << c.option << " " << name;
    }
  }
}

TEST_F(WaveExport, ReverseAndFlipAndUnknownOptions) {
  define_object("tri", textured_triangle());
  add_instance("tri", "tri");
  // An unknown option is reported but does not fail the export.
  ASSERT_EQ(export_obj("r.obj", {{"reverse_poly_orientation", 1}, {"output_texture_coords", 0}, {"bogus", 1}}), 0);
  const std::string r = read("r.obj");
  EXPECT_TRUE(contains(r, "vn  0.0 0.0 -1.0 \n")) << r;
  // Reversal also turns the corner order, 1 2 3 into 3 2 1, so that winding and normal still
  // agree.
  EXPECT_TRUE(contains(r, "f 3//1 2//1 1//1\n")) << r;
  EXPECT_TRUE(reported("ERR_GEOM_EXPORT_BAD_TOKEN"));
  // Reversed and flipped: the normals as they were before the reversal.
  ASSERT_EQ(export_obj("rf.obj", {{"reverse_poly_orientation", 1}, {"flip_all_normals", 1}}), 0);
  EXPECT_TRUE(contains(read("rf.obj"), "vn  0.0 0.0 1.0 \n"));
}

TEST_F(WaveExport, MtlPathKeepsItsDirectory) {
  EXPECT_EQ(LX_Wavefront_MTL_Path("/Out/Dir/Part.OBJ"), "/Out/Dir/part.mtl");
  EXPECT_EQ(LX_Wavefront_MTL_Path("Name"), "name.mtl");
  // Only a dot in the last part of the path starts an extension; the one in the folder name is
  // left alone.
  EXPECT_EQ(LX_Wavefront_MTL_Path("a.b/c"), "a.b/c.mtl");
}

TEST_F(WaveExport, FilesThatCannotBeWrittenFailTheExport) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  EXPECT_EQ(exporter_test::run_exporter(LX_Export_Wavefront_File, "/proc/vx-test/x.obj", {}), 1);
  EXPECT_TRUE(reported("OUTERR_FILE_OPEN_WRITE"));

  // Cleared so that a report of the case before cannot satisfy the next check.
  exporter_test::reports().clear();
  // The device can be opened but refuses each write, so this failure comes later than the one
  // above. The MTL file is off because it would be placed in /dev as well.
  EXPECT_EQ(exporter_test::run_exporter(LX_Export_Wavefront_File, "/dev/full", {{"output_material_file", 0}}), 1);
  EXPECT_TRUE(reported("OUTERR_FILE_WRITE"));
  // A failed export must not remove or replace a target that is no regular file.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));

  // The MTL file cannot be written (a folder has the name vx made for it,
  // refused before anything is written): neither file is left.
  std::filesystem::create_directory(dir / "blocked.mtl");
  exporter_test::reports().clear();
  EXPECT_EQ(export_obj("blocked.obj"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "blocked.obj"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "blocked.mtl"));
  EXPECT_TRUE(reported("OUTERR_NAME_SPECIAL_FILE"));
}

}  // namespace
