// The STL and SLP exporter in-process: the three forms, the axis swap,
// orientation and normal options, solid names, SLP colour lines, line
// endings, and output that cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/runtime/byte_reader.h"
#include "translator/exporters/stl/stl_export.h"

namespace {

using exporter_test::occurrences;
using exporter_test::add_instance;
using exporter_test::define_object;
using exporter_test::Option;
using exporter_test::reported;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Both helpers drive the same exporter entry and differ only in output_stl_file, 1 for STL and 0
// for SLP. The option goes in front of the test's own list, which is taken by value, so the
// caller's vector stays unchanged.
class StlExport : public exporter_test::Exporter_Test {
 protected:
  int export_stl(const std::string& name, std::vector<Option> options, Export_Stats* stats = nullptr) {
    options.insert(options.begin(), Option{"output_stl_file", 1});
    return exporter_test::run_exporter(LX_Export_STL_SLP_File, file(name), options, stats);
  }
  int export_slp(const std::string& name, std::vector<Option> options = {}) {
    options.insert(options.begin(), Option{"output_stl_file", 0});
    return exporter_test::run_exporter(LX_Export_STL_SLP_File, file(name), options);
  }
};

TEST_F(StlExport, BinaryTriangleWithTheAxesSwapped) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  Export_Stats stats{};
  ASSERT_EQ(export_stl("tri.stl", {{"binary_output", 1}}, &stats), 0);
  const std::string bytes = read("tri.stl");
  // A binary solid is an 80-byte header, a 4-byte facet count and 50 bytes per facet: twelve
  // 4-byte floats and a 2-byte attribute word.
  ASSERT_EQ(bytes.size(), 84u + 50u);
  EXPECT_EQ(bytes.compare(0, 32, "Converted by Tessaly's Vertexa, "), 0);
  EXPECT_EQ(bytes[79], '\0');
  // The cursor moves on with each read, so the reads below must keep the file's order: header,
  // count, floats, attribute word, end.
  LX_Byte_Cursor c(bytes.data(), bytes.size());
  c.Skip(80);
  EXPECT_EQ(c.U32_LE(), 1u);
  float f[12];
  ASSERT_TRUE(c.F32_LE_Array(f, 12));
  // Normal (0, 0, 1) and points (x, y, 0) are written as (x, -z, y).
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[1], -1.0f);
  EXPECT_EQ(f[2], 0.0f);
  // Three corners of three floats each, after the normal in f[0] to f[2]. The last corner (0, 1,
  // 0) comes out as (0, 0, 1).
  const float expected[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f[3 + i], expected[i]) << i;
  // EXPECT_EQ takes -0.0 and 0.0 as equal, so only the sign bit shows that z was negated; f[7] is
  // the second corner's y.
  EXPECT_TRUE(std::signbit(f[3 + 4]));  // -0.0: the negated z
  EXPECT_EQ(c.U16_LE(), 0u);
  EXPECT_TRUE(c.At_End());
  EXPECT_EQ(stats.objects, 1);
  EXPECT_EQ(stats.polygons, 1);
}

TEST_F(StlExport, BinaryHeaderCarriesTheDate) {
  char header[80];
  LX_STL_Make_Binary_Header(header);
  // Building a string from the array stops at the first zero byte, so the text has to end inside
  // the 80 bytes.
  std::string text(header);
  // "Converted by Tessaly's Vertexa, mm/dd/yyyy hh:mm:ss."
  ASSERT_EQ(text.size(), 32u + 19u + 1u) << text;
  // The date starts at offset 32, after the fixed words: month at 32, slash at 34, day at 35,
  // slash at 37, year at 38.
  EXPECT_EQ(text[34], '/');
  EXPECT_EQ(text[37], '/');
  EXPECT_TRUE(text.compare(38, 2, "19") == 0 || text.compare(38, 2, "20") == 0);
  EXPECT_EQ(text.back(), '.');
  // Bytes 52 to 79 must be zero, so that nothing uninitialised from the buffer reaches a file.
  for (int i = static_cast<int>(text.size()); i < 80; ++i) EXPECT_EQ(header[i], '\0');
}

TEST_F(StlExport, TwoInstancesGiveTwoSolidsOrOneSingleSolid) {
  define_object("tri", exporter_test::triangle());
  add_instance("a", "tri");
  add_instance("b", "tri");
  ASSERT_EQ(export_stl("two.stl", {{"binary_output", 1}}), 0);
  const std::string two = read("two.stl");
  // In binary each instance becomes a complete solid with its own header and count, one after the
  // other, so the second header begins at 84 + 50 = 134.
  ASSERT_EQ(two.size(), 2 * (84u + 50u));
  EXPECT_EQ(two.compare(134, 10, "Converted "), 0);

  ASSERT_EQ(export_stl("one.stl", {{"output_single_object", 1}}), 0);
  const std::string one = read("one.stl");
  EXPECT_EQ(one.rfind("solid single\n", 0), 0u);
  EXPECT_EQ(occurrences(one, "solid single\n"), 2);  // and "endsolid single"
  EXPECT_EQ(occurrences(one, "  facet normal"), 2);
  EXPECT_TRUE(contains(one, "endsolid single\n"));
}

TEST_F(StlExport, AsciiFacetsReverseAndFlipNegateTheNormalOnce) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  ASSERT_EQ(export_stl("plain.stl", {}), 0);
  // The negated zeros that binary keeps as -0.0 are expected here as plain "0", in the normal as
  // well as in the corners.
  EXPECT_EQ(read("plain.stl"),
            "solid tri\n"
            "  facet normal 0 -1 0\n"
            "    outer loop\n"
            "      vertex 0 0 0\n"
            "      vertex 1 0 0\n"
            "      vertex 0 0 1\n"
            "    endloop\n"
            "  endfacet\n"
            "endsolid tri\n");
  // Names given out in one export stay taken for the next, so they are dropped before the same
  // scene is written again.
  LX_Export_MakeNameUnique_Shutdown();
  ASSERT_EQ(export_stl("reversed.stl", {{"reverse_poly_orientation", 1}}), 0);
  const std::string reversed = read("reversed.stl");
  EXPECT_TRUE(contains(reversed, "facet normal 0 1 0\n"));
  // Reversing writes the corners last to first, and the normal turns with them to stay on the side
  // the winding gives.
  EXPECT_TRUE(contains(reversed, "      vertex 0 0 1\n      vertex 1 0 0\n      vertex 0 0 0\n"));
  LX_Export_MakeNameUnique_Shutdown();
  ASSERT_EQ(export_stl("both.stl", {{"reverse_poly_orientation", 1}, {"flip_normals", 1}}), 0);
  // With both options on, the normal is still negated a single time: two negations would cancel
  // out and give 0 -1 0 again.
  EXPECT_TRUE(contains(read("both.stl"), "facet normal 0 1 0\n"));
}

TEST_F(StlExport, SolidNamesAreCleanedAndMadeUnique) {
  define_object("tri", exporter_test::triangle());
  // Both names clean to the same text: the space becomes an underscore and the leading digit gets
  // "n_" in front. The second instance therefore needs the suffix _2.
  add_instance("3 doors", "tri");
  add_instance("3_doors", "tri");
  ASSERT_EQ(export_stl("names.stl", {}), 0);
  const std::string text = read("names.stl");
  EXPECT_EQ(text.rfind("solid n_3_doors\n", 0), 0u) << text;
  EXPECT_TRUE(contains(text, "endsolid n_3_doors\nsolid n_3_doors_2\n")) << text;
  EXPECT_TRUE(contains(text, "endsolid n_3_doors_2\n"));
  // A name with nothing left after trimming still has to give a usable word.
  EXPECT_EQ(LX_STL_SLP_Make_Solid_Name("  \t"), "a");
  EXPECT_EQ(LX_STL_SLP_Make_Solid_Name("9 lives"), "n_9_lives");
  EXPECT_EQ(LX_STL_SLP_Make_Solid_Name(" Box-1 "), "Box_1");
}

TEST_F(StlExport, SlpWritesAColourLineWhereTheSurfaceChangesAndCornerNormals) {
  const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
  ASSERT_EQ(Lx_Surface("red", Lt_COLOR, Lt_RGB, red, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("blue", Lt_COLOR, Lt_RGB, blue, Lt_CMDEND), 0);
  // Faces count their vertices from 1, and the last list names one surface per face: two red
  // triangles, then a blue one.
  exporter_test::Mesh m{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                        {{1, 2, 3}, {1, 3, 4}, {2, 5, 3}},
                        {},
                        {},
                        {"red", "red", "blue"}};
  define_object("strip", m);
  add_instance("strip", "strip");
  ASSERT_EQ(export_slp("strip.slp"), 0);
  const std::string text = read("strip.slp");
  // The second red facet follows a red one and adds no colour line, so two red facets give one
  // line.
  EXPECT_EQ(occurrences(text, "  color 1 0 0\n"), 1) << text;
  EXPECT_EQ(occurrences(text, "  color 0 0 1\n"), 1);
  EXPECT_LT(text.find("  color 1 0 0\n"), text.find("  color 0 0 1\n"));
  EXPECT_EQ(occurrences(text, "  facet\n"), 3);
  // Three facets with a normal at each of three corners make nine.
  EXPECT_EQ(occurrences(text, "      normal 0 0 1\n"), 9);  // SLP keeps x, y, z
  EXPECT_TRUE(contains(text, "      vertex 1 1 0\n"));
}

TEST_F(StlExport, EveryLineEnding) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  struct Case {
    const char* option;
    const char* ending;
  };
  for (const Case& c : {Case{"cr", "\r"}, Case{"crlf", "\r\n"}, Case{"lf", "\n"}}) {
    // Without this the later passes would find "tri" taken, and a suffix would break the
    // comparison of the first line.
    LX_Export_MakeNameUnique_Shutdown();
    ASSERT_EQ(export_stl("e.stl", {{"line_ending_type", 0, c.option}}), 0);
    const std::string text = read("e.stl");
    // "solid tri" is 9 characters; the tenth is the first space of the next line's indent, which
    // proves that nothing follows the ending.
    EXPECT_EQ(text.substr(0, 10 + std::strlen(c.ending)), std::string("solid tri") + c.ending + " ") << c.option;
    // One facet makes nine lines: solid, facet, outer loop, three vertices, endloop, endfacet and
    // endsolid.
    EXPECT_EQ(occurrences(text, c.ending), 9) << c.option;
    // Counting "\r" alone would also give nine for CR LF output, so the other character must be
    // shown to be absent.
    if (std::strcmp(c.option, "cr") == 0) {
      EXPECT_EQ(occurrences(text, "\n"), 0);
    }
    if (std::strcmp(c.option, "lf") == 0) {
      EXPECT_EQ(occurrences(text, "\r"), 0);
    }
  }
}

TEST_F(StlExport, HiddenInstancesAndUnknownOptions) {
  define_object("tri", exporter_test::triangle());
  add_instance("shown", "tri");
  add_instance("hidden", "tri");
  exporter_test::hide("hidden");
  // An unknown option is reported but does not stop the export, which still returns 0.
  ASSERT_EQ(export_stl("h.stl", {{"no_such_option", 1}}), 0);
  EXPECT_TRUE(reported("ERR_GEOM_EXPORT_BAD_TOKEN"));
  const std::string text = read("h.stl");
  EXPECT_TRUE(contains(text, "solid shown"));
  EXPECT_FALSE(contains(text, "hidden"));
}

// Output that cannot be written fails the export in every form, with a
// report, and leaves no file behind.
TEST_F(StlExport, UnwritableDirectoryAndFullDeviceFailInEveryForm) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  struct Form {
    const char* name;
    std::vector<Option> options;
  };
  // These lists carry output_stl_file themselves because the fixture's helpers, which add it,
  // write only to paths made by file().
  const Form forms[] = {{"ascii stl", {{"output_stl_file", 1}}},
                        {"binary stl", {{"output_stl_file", 1}, {"binary_output", 1}}},
                        {"slp", {{"output_stl_file", 0}}}};
  for (const Form& f : forms) {
    // Reports pile up across runs, so they are cleared before each one; otherwise an earlier
    // form's report could satisfy the check.
    exporter_test::reports().clear();
    EXPECT_EQ(exporter_test::run_exporter(LX_Export_STL_SLP_File, "/proc/vx-test/out.stl", f.options), 1) << f.name;
    EXPECT_TRUE(reported("OUTERR_FILE_OPEN_WRITE")) << f.name;

    exporter_test::reports().clear();
    LX_Export_MakeNameUnique_Shutdown();
    // /dev/full can be opened but refuses every write for lack of space, so this reaches the write
    // error and not the open error above.
    EXPECT_EQ(exporter_test::run_exporter(LX_Export_STL_SLP_File, "/dev/full", f.options), 1) << f.name;
    EXPECT_TRUE(reported("OUTERR_FILE_WRITE")) << f.name;
    // Clean-up after the failure must not remove the device or put a regular file in its place.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }
  // An empty file name fails as well, with no options given.
  EXPECT_EQ(exporter_test::run_exporter(LX_Export_STL_SLP_File, "", {}), 1);
}

}  // namespace
