// The SLP importer in-process: solids into objects under the root instance,
// colours shared between solids, per-polygon surfaces, normals, damaged
// facets and files, the option file; the colour list on its own; and
// through vx, admesh counting every facet. The fuzz corpus is replayed by
// fuzz_corpus_slp.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/translator/importers/importer_test_support.h"
#include "translator/importers/slp/slp_import.h"

namespace {

using namespace importer_test;
using vx_test_support::Read_File;
using vx_test_support::Write_File;

class SlpImport : public Import_IO_Test {
 protected:
  // The importer's own defaults but for the statistics and the steps that
  // change the mesh, each test turning on what it tests.
  int import(const std::string& path, std::vector<Option> options = {}) {
    std::vector<Option> all = {{"report_statistics", 1}, {"explode_object", 0},         {"weld_vertices_enable", 0},
                               {"combine_normals", 0},   {"reverse_poly_orientations", 0}};
    all.insert(all.end(), options.begin(), options.end());
    return run_entry(ImportConverter_SLP, path, all);
  }
  int import_fixture(const std::string& name, std::vector<Option> options = {}) {
    return import(fixture("slp", name), std::move(options));
  }
  vx_test_support::Scratch_Dir dir;
};

TEST(SlpColours, ComponentsWithinOneHundredthShareTheNewestEntry) {
  SLP_Colours colours;
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  const float near[3] = {0.505f, 0.5f, 0.5f};
  const float apart[3] = {0.52f, 0.5f, 0.5f};
  const float red[3] = {1.0f, 0.0f, 0.0f};
  EXPECT_EQ(colours.Find(grey), -1);
  EXPECT_EQ(colours.Add(grey, "grey"), 0);
  EXPECT_EQ(colours.Find(near), 0);
  EXPECT_EQ(colours.Find(apart), -1);
  EXPECT_EQ(colours.Find(red), -1);
  EXPECT_EQ(colours.Add(near, "near"), 1);
  EXPECT_EQ(colours.Find(grey), 1);  // both match: the newer wins
  EXPECT_EQ(colours.Surface(1), "near");
  // Across a cell border, and far from 0..1.
  const float below[3] = {0.2999f, 0.0f, 1e20f};
  const float above[3] = {0.3001f, 0.0f, 1e20f};
  colours.Add(below, "below");
  EXPECT_EQ(colours.Find(above), 2);
}

// The second solid's colour is the first's within 0.01: it makes no
// surface of its own and shows the first's.
TEST_F(SlpImport, CloseColoursShareASurfaceThatBothSolidsShow) {
  ASSERT_EQ(import_fixture("close_colours.slp"), 0);
  EXPECT_EQ(objects(), 2);
  EXPECT_EQ(surfaces(), 1);
  ASSERT_TRUE(has_surface("first surface"));
  const LX_RGBA c = colour_of("first surface");
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_EQ(instance_surface("first"), "first surface");
  EXPECT_EQ(instance_surface("second"), "first surface");
  EXPECT_EQ(parent_of("first"), "close_colours");
  EXPECT_EQ(parent_of("second"), "close_colours");
  EXPECT_TRUE(messages_contain("\tMaterials created   = 1\n"));
}

// A solid whose facets show an earlier solid's colour and a new one names
// both on its polygons, though it made only one of the two surfaces.
TEST_F(SlpImport, ASolidShowingAnEarlierColourAndANewOneNamesBoth) {
  Write_File(dir / "again.slp",
             "solid red\n  color 1 0 0\n  facet\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
             "      vertex 0 1 0\n    endloop\n  endfacet\nendsolid red\n"
             "solid both\n  facet\n    outer loop\n      vertex 0 0 1\n      vertex 1 0 1\n      vertex 0 1 1\n"
             "    endloop\n  endfacet\n  color 0 0 1\n  facet\n    outer loop\n      vertex 0 0 2\n"
             "      vertex 1 0 2\n      vertex 0 1 2\n    endloop\n  endfacet\nendsolid both\n");
  ASSERT_EQ(import((dir / "again.slp").string()), 0);
  EXPECT_EQ(surfaces(), 2);
  EXPECT_EQ(instance_surface("red"), "red surface");
  EXPECT_EQ(polygon_surfaces("both"), (std::vector<std::string>{"red surface", "both surface"}));
}

TEST_F(SlpImport, TwoNewColoursNamePolygonsAndExplodeSplitsThem) {
  ASSERT_EQ(import_fixture("two_colours.slp"), 0);
  EXPECT_EQ(surfaces(), 2);
  EXPECT_EQ(instance_surface("bracket"), "");  // the name is lower-cased
  const std::vector<std::string> expected = {"bracket surface", "bracket surface #2", "bracket surface #2"};
  EXPECT_EQ(polygon_surfaces("bracket"), expected);

  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  ASSERT_EQ(import_fixture("two_colours.slp", {{"explode_object", 1}}), 0);
  // The first colour's polygon moved into an object of its own, whose
  // instance beside the solid's carries that surface.
  EXPECT_EQ(objects(), 2);
  EXPECT_EQ(polygons_of("bracket_surface").size(), 1u);
  EXPECT_EQ(instance_surface("bracket_surface"), "bracket surface");
  EXPECT_EQ(parent_of("bracket_surface"), "two_colours");
  EXPECT_EQ(polygon_surfaces("bracket"), (std::vector<std::string>{"bracket surface #2", "bracket surface #2"}));
}

TEST_F(SlpImport, SolidAloneIsNonameAndItsSurfaceTakesThatName) {
  ASSERT_EQ(import_fixture("noname.slp"), 0);
  ASSERT_NE(mesh_of("noname"), nullptr);
  EXPECT_TRUE(has_surface("noname surface"));
  EXPECT_EQ(instance_surface("noname #2"), "noname surface");
}

TEST_F(SlpImport, FacetsKeepTheirCornersAndNormalsWithoutSharing) {
  ASSERT_EQ(import_fixture("close_colours.slp"), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("first");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->polygons, 2);
  EXPECT_EQ(mesh->vertices.count, 6);
  EXPECT_EQ(mesh->normals.count, 6);
  const auto polygons = polygons_of("first");
  EXPECT_FLOAT_EQ(polygons[1][1].x, 1.0f);
  EXPECT_FLOAT_EQ(polygons[1][1].y, 1.0f);
  EXPECT_TRUE(messages_contain("\tObjects             = 2\n"));
  EXPECT_TRUE(messages_contain("\tPolygons            = 4\n"));
  EXPECT_TRUE(messages_contain("\tVertex coordinates  = 12\n"));
  EXPECT_TRUE(messages_contain("\tVertex normals      = 12\n"));
}

TEST_F(SlpImport, ZeroNormalsMissingNormalsStlFacetLinesAndANestedSolidLine) {
  ASSERT_EQ(import_fixture("mixed.slp"), 0);
  EXPECT_EQ(objects(), 1);  // "solid inner" joins the open solid
  LX_IndexedPolygons_Struct* mesh = mesh_of("mixed");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->polygons, 4);
  // Zero normals are none; the STL-style facet line carries no normal, so
  // that facet has two, and the last facet three; the facet's corner
  // without one takes its facet normal, a sixth.
  EXPECT_EQ(mesh->normals.count, 6);
  EXPECT_EQ(surfaces(), 0);  // "color 1 1 1" is the starting colour
}

TEST_F(SlpImport, AFacetOfTwoVerticesIsDroppedWithAWarning) {
  ASSERT_EQ(import_fixture("short_facet.slp"), 0);
  ASSERT_NE(mesh_of("short"), nullptr);
  EXPECT_EQ(mesh_of("short")->polygons, 2);
  EXPECT_TRUE(messages_contain("1 facets of solid 'short' have fewer than 3 vertices and were dropped"));
}

TEST_F(SlpImport, ALastLineWithoutABreakIsRead) {
  ASSERT_EQ(import_fixture("no_final_break.slp"), 0);
  ASSERT_NE(mesh_of("last"), nullptr);
  EXPECT_EQ(mesh_of("last")->polygons, 4);
  EXPECT_FALSE(messages_contain("Premature end"));
}

TEST_F(SlpImport, AFileEndingInsideAFacetKeepsTheCompletedFacets) {
  ASSERT_EQ(import_fixture("premature_end.slp"), 0);
  ASSERT_NE(mesh_of("cut"), nullptr);
  EXPECT_EQ(mesh_of("cut")->polygons, 2);
  EXPECT_TRUE(import_io_test::said("inside solid 'cut' and one of its facets, without its \"endsolid\" line; the 2 "
                                   "facets of solid 'cut' read whole before it are kept"));

  // Ending after a completed facet, before "endsolid", keeps it as well.
  Write_File(dir / "open.slp", "solid open\nfacet\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendfacet\n");
  ASSERT_EQ(import((dir / "open.slp").string()), 0);
  ASSERT_NE(mesh_of("open"), nullptr);
  EXPECT_EQ(mesh_of("open")->polygons, 1);
}

TEST_F(SlpImport, LinesWithMissingNumbersAreLeftOutWithAWarning) {
  Write_File(dir / "bad.slp",
             "solid bad\ncolor 0.1 x 0.3\nfacet\nvertex 0 0 0\nvertex 1 0 n4\nvertex 1 0 0\nvertex 0 1 0\n"
             "endfacet\nendsolid\n");
  ASSERT_EQ(import((dir / "bad.slp").string()), 0);
  ASSERT_NE(mesh_of("bad"), nullptr);
  EXPECT_EQ(surfaces(), 0);
  const auto polygons = polygons_of("bad");
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_FLOAT_EQ(polygons[0][1].x, 1.0f);
  EXPECT_FLOAT_EQ(polygons[0][2].y, 1.0f);
  EXPECT_TRUE(messages_contain("2 colour, normal or vertex lines had fewer than three numbers"));
  EXPECT_TRUE(messages_contain("(the first on line 2)"));
}

TEST_F(SlpImport, WeldingAndReversingWorkOnTheSolid) {
  ASSERT_EQ(import_fixture("three_solids.slp",
                           {{"weld_vertices_enable", 1}, {"weld_vertices_threshold", 0, "0.0001"},
                            {"reverse_poly_orientations", 1}}),
            0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("a");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->polygons, 10);
  EXPECT_EQ(mesh->vertices.count, 12);  // a strip of five squares
  // Reversed: the first triangle (0,0) (1,0) (0,1) now runs clockwise.
  const auto p = polygons_of("a")[0];
  const float cross = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
  EXPECT_LT(cross, 0.0f);
}

TEST_F(SlpImport, AMissingFileFailsAndLeavesNothing) {
  EXPECT_EQ(import((dir / "none.slp").string()), 1);
  EXPECT_TRUE(vx_reports::reported("ERR_FILE_OPEN_READ"));
  EXPECT_EQ(instances(), 0);
}

TEST_F(SlpImport, ProbeCannotTellAndOptionFileRoundTrips) {
  EXPECT_EQ(probe(ImportConverter_SLP, fixture("slp", "noname.slp")), 0);
  slp_globals_initialized = 0;
  slp_init_import_variables();
  slp_weld_vertices_threshold = 0.25f;
  slp_explode_object = 0;
  std::string path = (dir / "slp.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_SLP(path, nullptr), 0);
  const std::string text = Read_File(dir / "slp.ini");
  EXPECT_EQ(text,
            "# Default options for the Pro/Engineer SLP geometry import converter.\n"
            "# !! Do not modify this file. It is written by the converter.\n"
            "[Preferences]\n"
            "report_statistics = 1\nexplode_object = 0\nweld_vertices_enable = 1\ncombine_normals = 1\n"
            "reverse_poly_orientations = 0\nweld_vertices_threshold = 0.25\n");
  slp_weld_vertices_threshold = 1.0f;
  slp_explode_object = 1;
  ASSERT_EQ(RestoreImportConvertOptions_SLP(path, nullptr), 0);
  EXPECT_FLOAT_EQ(slp_weld_vertices_threshold, 0.25f);
  EXPECT_EQ(slp_explode_object, 0);
  slp_globals_initialized = 0;
  slp_init_import_variables();
}


class SlpProgram : public Vx_Run {};

TEST_F(SlpProgram, AdmeshCountsEveryFacetOfTheSingleEntityStl) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  copy_fixture("slp", "three_solids.slp");
  const auto r = vx({"-o=stl", "-out-stl-output-single-entity", "=", "on", "-od=out", "three_solids.slp"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto check = run("/usr/bin/admesh", {"out/three_solids.stl"});
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(listed_number(check.out, "Number of facets"), 60) << check.out;
}

}  // namespace
