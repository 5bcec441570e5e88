// The NFF importer in-process: the one polygon object with its corners and
// patch normals, the records that are skipped or have no effect, the
// viewpoint's camera and the lights, the background this build lacks
// reported as not available, broken records dropped with
// their line while the import goes on, the probe and the option file; and
// through vx, assimp reading our translation and the fixture alike. The
// fuzz corpus is replayed by fuzz_corpus_nff.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/translator/importers/importer_test_support.h"
#include "translator/importers/common/import_numbers.h"
#include "translator/importers/nff/nff_import.h"

namespace {

using namespace importer_test;
using vx_test_support::Read_File;
using vx_test_support::Write_File;

class NffImport : public Import_IO_Test {
 protected:
  int import(const std::string& name) { return import_path(fixture("nff", name)); }
  int import_path(const std::string& path) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int status = run_entry(ImportConverter_Haines_NFF, path);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  }
  bool said(const std::string& part) const { return import_io_test::said(part, {out, err}); }
  std::string out, err;
};

constexpr char kPolygons[] = "single polygons";

// The number words every text importer shares, as "%f" reads them.
TEST(NumberWords, FloatsAsTheScannerReadsThem) {
  struct Case {
    const char* word;
    bool number;
    float value;
  } cases[] = {
      {"1.5", true, 1.5f},   {"+2", true, 2.0f},     {"-0.25e1", true, -2.5f}, {"1e-50", true, 0.0f},
      {"-1e-50", true, -0.0f}, {"1e39", true, INFINITY}, {"1.2.3", false, 0.0f}, {"+-1", false, 0.0f},
      {"", false, 0.0f},     {"0.1", true, 0.1f},    {"inf", true, INFINITY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    float v = 7.0f;
    ASSERT_EQ(Import_Parse_Float(c.word, &v), c.number);
    if (c.number) EXPECT_EQ(v, c.value);
  }
  float v = 0.0f;
  ASSERT_TRUE(Import_Parse_Float("-1e-50", &v));
  EXPECT_TRUE(std::signbit(v));
}

TEST_F(NffImport, PolygonsAndPatchesBecomeOneObjectWithoutSharedCorners) {
  ASSERT_EQ(import("mesh.nff"), 0);
  EXPECT_EQ(objects(), 1);
  const LX_IndexedPolygons_Struct* m = mesh_of(kPolygons);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->polygons, 3);
  // The square and the triangle share two corner positions, yet every
  // corner is a vertex of its own.
  EXPECT_EQ(m->vertices.count, 11);
  EXPECT_EQ(indices_of(kPolygons), (std::vector<std::vector<std::int32_t>>{
                                       {0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10}}));
  // Only the patch's corners have normals, in their own index list.
  ASSERT_EQ(m->normals.count, 4);
  ASSERT_NE(m->normals.indices, nullptr);
  for (int i = 0; i < 7; ++i) EXPECT_LT(m->normals.indices[i], 0) << i;
  for (int i = 7; i < 11; ++i) EXPECT_EQ(m->normals.indices[i], i - 6) << i;
  EXPECT_FLOAT_EQ(m->normals.values[0].z, 1.0f);
  EXPECT_EQ(parent_of(kPolygons), "mesh");
}

TEST_F(NffImport, SkippedRecordsZeroCountsAndRecordWordsSpeltOut) {
  ASSERT_EQ(import("records.nff"), 0);
  // "p 0" adds nothing; the cone and its two data lines are skipped; a
  // record's numbers may run over lines; "light", "sphere" and "fill" are
  // records of their first letter.
  EXPECT_EQ(polygons_of(kPolygons).size(), 4u);
  const auto polys = polygons_of(kPolygons);
  ASSERT_EQ(polys.size(), 4u);
  EXPECT_EQ(polys[2].size(), 3u);
  EXPECT_FLOAT_EQ(polys[2][0].z, 5.0f);
  EXPECT_FLOAT_EQ(polys[2][2].z, 5.0f);
  // The patch's normals were all zero: no corner has a normal.
  EXPECT_EQ(mesh_of(kPolygons)->normals.count, 0);
  EXPECT_FALSE(said("dropped")) << out << err;
}

TEST_F(NffImport, ViewpointLightsAndTheBackground) {
  ASSERT_EQ(import("records.nff"), 0);
  // The viewpoint makes the camera "default": focal length 1 and a square
  // window of side 2 tan(45 degrees / 2).
  float from[3] = {}, at[3] = {}, up[3] = {}, window[2] = {}, focal = 0;
  LdToken fit = nullptr;
  ASSERT_EQ(Lx_Inquire_Camera("default", Lt_LOOKFROM, from, Lt_CMDSEP, Lt_LOOKAT, at, Lt_CMDSEP, Lt_LOOKUP, up,
                              Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDSEP, Lt_FOCALLENGTH, &focal, Lt_CMDSEP,
                              Lt_FORMMAPPINGTYPE, &fit, Lt_CMDEND),
            0);
  EXPECT_FLOAT_EQ(from[2], 10.0f);
  EXPECT_FLOAT_EQ(at[0] + at[1] + at[2], 0.0f);
  EXPECT_FLOAT_EQ(up[1], 1.0f);
  EXPECT_FLOAT_EQ(focal, 1.0f);
  EXPECT_NEAR(window[0], 0.828427f, 1e-4f);
  EXPECT_FLOAT_EQ(window[1], window[0]);
  EXPECT_EQ(fit, Lt_TYPE4);
  // Each light record makes a white point light of its own.
  const struct {
    const char* name;
    float position[3];
  } lights[] = {{"light", {1, 2, 3}}, {"light #2", {3, 2, 1}}};
  for (const auto& l : lights) {
    float shine_from[3] = {}, colour[3] = {};
    LdToken model = nullptr;
    ASSERT_EQ(Lx_Inquire_Light(l.name, Lt_MODEL, &model, Lt_CMDSEP, Lt_SHINEFROM, shine_from, Lt_CMDSEP, Lt_COLOR,
                               colour, Lt_CMDEND),
              0)
        << l.name;
    EXPECT_EQ(model, Lt_POINT) << l.name;
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(shine_from[k], l.position[k]) << l.name;
      EXPECT_FLOAT_EQ(colour[k], 1.0f) << l.name;
    }
  }
  // The background record sets a constant background colour. Spheres are
  // made: one object and one instance each.
  EXPECT_EQ(vx_reports::count("ERR_CONVERTER_NOT_AVAILABLE"), 0);
  EXPECT_FALSE(said("Lx_Background")) << out << err;
  LdToken scheme = nullptr;
  float background[3] = {};
  ASSERT_EQ(Lx_Inquire_Background(Lt_COLORSCHEME, &scheme, Lt_CMDSEP, Lt_COLOR, background, Lt_CMDEND), 0);
  EXPECT_EQ(scheme, Lt_COLOR);
  for (float c : background) EXPECT_FLOAT_EQ(c, 0.5f);
  EXPECT_FALSE(said("spheres were not made")) << out << err;
  EXPECT_NE(object("sphere"), nullptr);
  EXPECT_EQ(instances(), 4);  // the root, "single polygons" and the two spheres
}

TEST_F(NffImport, NoPolygonsMakeNoPolygonObject) {
  ASSERT_EQ(import("no_polygons.nff"), 0);
  EXPECT_EQ(mesh_of(kPolygons), nullptr);
  EXPECT_EQ(objects(), 1);  // the sphere's
}

TEST_F(NffImport, NormalsAllZeroGiveAPrimitiveWithoutNormals) {
  ASSERT_EQ(import("zero_normals.nff"), 0);
  ASSERT_NE(mesh_of(kPolygons), nullptr);
  EXPECT_EQ(mesh_of(kPolygons)->polygons, 2);
  EXPECT_EQ(mesh_of(kPolygons)->normals.count, 0);
}

TEST_F(NffImport, BrokenRecordsAreDroppedWithTheirLineAndTheImportGoesOn) {
  ASSERT_EQ(import("broken.nff"), 0);
  const char* const expected[] = {
      "the polygon record on line 6 is cut off or has a missing or malformed number",
      "the polygonal patch record on line 10 is cut off or has a missing or malformed number",
      "the sphere record on line 11 has a negative radius",
      "the polygon record on line 12 has more vertices than the rest of the file holds",
      "the polygon record on line 14 has 2000000000 vertices (1 to 32767 allowed)",
      "the light record on line 16 is cut off or has a missing or malformed number",
      "the polygon record on line 21 is cut off or has a missing or malformed number",
  };
  for (const char* e : expected) EXPECT_TRUE(said(e)) << e << "\n" << out << err;
  // The square before and the triangle after the broken records.
  const auto polys = polygons_of(kPolygons);
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].size(), 4u);
  EXPECT_FLOAT_EQ(polys[1][1].x, 2.0f);
}

TEST_F(NffImport, WordsOfAnyLengthAndCrLfLines) {
  ASSERT_EQ(import("long_words.nff"), 0);
  EXPECT_EQ(polygons_of(kPolygons).size(), 2u);
  ASSERT_EQ(import("crlf.nff"), 0);
  EXPECT_EQ(polygons_of("single polygons #2").size(), 1u);
}

TEST_F(NffImport, ManyBrokenRecordsAreCountedNotAllNamed) {
  vx_test_support::Scratch_Dir dir;
  std::string text;
  for (int i = 0; i < 50; ++i) text += "s 1 2\n";
  Write_File(dir / "many.nff", text);
  ASSERT_EQ(import_path((dir / "many.nff").string()), 0);
  EXPECT_TRUE(said("the sphere record on line 20 ")) << out << err;
  EXPECT_FALSE(said("the sphere record on line 21 ")) << out << err;
  EXPECT_TRUE(said("50 broken records were dropped in all")) << out << err;
}

TEST_F(NffImport, ProbeMissingFileAndOptionFile) {
  EXPECT_EQ(probe(ImportConverter_Haines_NFF, fixture("nff", "mesh.nff")), 0);
  EXPECT_EQ(import("none.nff"), 1);
  EXPECT_TRUE(vx_reports::reported("ERR_FILE_OPEN_READ"));
  vx_test_support::Scratch_Dir dir;
  std::string path = (dir / "nff.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_Haines_NFF(path, nullptr), 0);
  EXPECT_EQ(Read_File(dir / "nff.ini"),
            "# Default options for the Haines NFF geometry import converter.\n"
            "# !! Do not modify this file. It is written by the converter.\n"
            "[Preferences]\n"
            "report_statistics = 1\n");
  Write_File(dir / "nff.ini", "[Preferences]\nreport_statistics = 0\n");
  EXPECT_EQ(RestoreImportConvertOptions_Haines_NFF(path, nullptr), 0);
  EXPECT_EQ(nff_report_stats, 0);
  nff_report_stats = 1;
}

class NffProgram : public Vx_Run {};

// Nothing but assimp reads NFF in Debian: it reads the fixture and our
// translation of it, and both agree on faces and extents.
TEST_F(NffProgram, AssimpReadsTheFixtureAndOurTranslationAlike) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  copy_fixture("nff", "mesh.nff");
  const auto r = vx({"-o=wave", "-od=out", "mesh.nff"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto ours = run("/usr/bin/assimp", {"info", "out/mesh.obj"});
  const auto theirs = run("/usr/bin/assimp", {"info", "mesh.nff"});
  ASSERT_EQ(ours.status, 0) << ours.err;
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  EXPECT_EQ(listed_number(ours.out, "Faces:"), 5) << ours.out;
  EXPECT_EQ(listed_number(ours.out, "Faces:"), listed_number(theirs.out, "Faces:"));
  for (const char* line : {"Minimum point", "Maximum point"}) {
    const auto at_ours = ours.out.find(line);
    const auto at_theirs = theirs.out.find(line);
    ASSERT_NE(at_ours, std::string::npos) << ours.out;
    ASSERT_NE(at_theirs, std::string::npos) << theirs.out;
    EXPECT_EQ(ours.out.substr(at_ours, ours.out.find('\n', at_ours) - at_ours),
              theirs.out.substr(at_theirs, theirs.out.find('\n', at_theirs) - at_theirs));
  }
}

}  // namespace
