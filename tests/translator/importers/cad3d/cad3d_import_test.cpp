// The CAD-3D importer in-process: palette surfaces (and the removal of the
// unused ones), object names, vertices in hundredths with y and z
// exchanged, reversed faces, the listing, damaged files that leave nothing
// behind, the probe and the option file; and a translation by vx that
// assimp reads. The fuzz corpus is replayed by fuzz_corpus_cad3d.
#include <gtest/gtest.h>

#include "tests/translator/importers/importer_test_support.h"
#include "translator/importers/cad3d/cad3d_import.h"

namespace {

using namespace importer_test;
using vx_test_support::Read_File;
using vx_test_support::Write_File;

// Runs the importer inside the test process on small fixture files, then inspects what it left:
// meshes, instances and surfaces in the scene, and the messages it printed. Name translation and
// palette decoding are called directly, without a file. The option variables are globals that
// outlive a test, so the fixture passes a full set of options on each import and the option file
// test puts the variables back when it ends. The last test leaves the process and has assimp read
// what vx wrote.
class Cad3dImport : public Import_IO_Test {
 protected:
  int import(const std::string& name, std::vector<Option> options = {}) {
    // Fixed values for the four options come first and the test's own follow, so an option named
    // twice relies on the later entry winning: {"verbose", 1} from a test overrides the 0 here.
    std::vector<Option> all = {{"verbose", 0}, {"calcnormals", 1}, {"smoothing_angle", 0, "45"}, {"list_objects", 0}};
    all.insert(all.end(), options.begin(), options.end());
    return run_entry(ImportConverter_CAD3D, fixture("cad3d", name), all);
  }
};

// A sign gets a word only when it is the whole name: "@" gives "at", but inside "x:y@z[" it
// becomes an underscore. A lone blank has no word and gives "_", and "[" is kept as it is.
TEST(Cad3dNames, SingleSignsBecomeWordsAndSignsBecomeUnderscores) {
  struct Case {
    const char* raw;
    const char* name;
  } cases[] = {{"1", "one"},       {"?", "quest"},     {"@", "at"},         {"\"", "dquote"},
               {" ", "_"},          {"A B-c", "A_B_c"}, {"x:y@z[", "x_y_z["}, {"Tank", "Tank"},
               {"a/b.c", "a_b_c"}};
  for (const Case& c : cases) EXPECT_EQ(CAD3D_Translate_Name(c.raw), c.name) << c.raw;
}

TEST(Cad3dPalette, ThreeBitsPerComponentOutOfSeven) {
  float rgb[3];
  CAD3D_Palette_Colour(0x777, rgb);
  EXPECT_FLOAT_EQ(rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(rgb[1], 1.0f);
  EXPECT_FLOAT_EQ(rgb[2], 1.0f);
  CAD3D_Palette_Colour(0x700, rgb);
  EXPECT_FLOAT_EQ(rgb[0], 1.0f);
  EXPECT_FLOAT_EQ(rgb[1], 0.0f);
  // The digit f is 15, of which the low three bits give 7, so red is 7/7; the digits 3 and 5 give
  // green and blue.
  CAD3D_Palette_Colour(0x0f35, rgb);  // bits beyond the fields are not read
  EXPECT_FLOAT_EQ(rgb[0], 7 / 7.0f);
  EXPECT_FLOAT_EQ(rgb[1], 3 / 7.0f);
  EXPECT_FLOAT_EQ(rgb[2], 5 / 7.0f);
}

TEST_F(Cad3dImport, ObjectsVerticesFacesAndTheirPaletteSurfaces) {
  ASSERT_EQ(import("palette.3d2"), 0);
  EXPECT_EQ(objects(), 2);
  ASSERT_NE(mesh_of("one"), nullptr);
  ASSERT_NE(mesh_of("A_B_c"), nullptr);
  EXPECT_EQ(parent_of("one"), "palette");

  // Vertex (1, 2, 3) in hundredths, y and z exchanged.
  const LX_IndexedPolygons_Struct* mesh = mesh_of("one");
  // The raw 1, 2, 3 are divided by 100, and the third number lands in y: (0.01, 0.03, 0.02).
  EXPECT_FLOAT_EQ(mesh->vertices.values[0].x, 0.01f);
  EXPECT_FLOAT_EQ(mesh->vertices.values[0].y, 0.03f);
  EXPECT_FLOAT_EQ(mesh->vertices.values[0].z, 0.02f);
  EXPECT_FLOAT_EQ(mesh->vertices.values[1].x, 2.5f);
  // Face (0, 1, 2) becomes the corners 3, 2, 1 (here from 0).
  EXPECT_EQ(indices_of("one")[0], (std::vector<std::int32_t>{2, 1, 0}));
  EXPECT_GT(mesh->normals.count, 0);  // "calcnormals"

  // Only the two palette entries the faces use stay.
  EXPECT_EQ(surfaces(), 2);
  // The first two faces share one surface, so a palette entry becomes one surface however many
  // faces use it.
  EXPECT_EQ(polygon_surfaces("one"), (std::vector<std::string>{"surf1", "surf1", "surf2"}));
  const LX_RGBA white = colour_of("surf1"), red = colour_of("surf2");
  EXPECT_FLOAT_EQ(white.r, 1.0f);
  EXPECT_FLOAT_EQ(white.g, 1.0f);
  EXPECT_FLOAT_EQ(white.b, 1.0f);
  EXPECT_FLOAT_EQ(red.r, 1.0f);
  EXPECT_FLOAT_EQ(red.g, 0.0f);
  EXPECT_FALSE(has_surface("surf3"));
}

TEST_F(Cad3dImport, VerboseListsTheHeaderAndTheNames) {
  ASSERT_EQ(import("palette.3d2", {{"verbose", 1}, {"calcnormals", 0}}), 0);
  // Counterpart of the normals check in the test above: with "calcnormals" at 0 the mesh must
  // carry none.
  EXPECT_EQ(mesh_of("one")->normals.count, 0);
  EXPECT_TRUE(messages_contain("\nNumber of objects in file: 2\n"));
  EXPECT_TRUE(messages_contain("\nLights A, B, C On/Off flags: on, off, on\n"));
  EXPECT_TRUE(messages_contain("\nColour palette type: "));
  EXPECT_TRUE(messages_contain("Custom\n"));
  EXPECT_TRUE(messages_contain("\nObject name = '1'. "));
  EXPECT_TRUE(messages_contain("Translated object name = one.\n"));
  EXPECT_TRUE(messages_contain("Number of faces in object 'one' is 3.\n"));
}

TEST_F(Cad3dImport, NoObjectsImportsNothingAndSucceeds) {
  ASSERT_EQ(import("empty.3d2"), 0);
  EXPECT_EQ(objects(), 0);
  // Not even a root instance is made, although the import reports success.
  EXPECT_EQ(instances(), 0);
  EXPECT_EQ(surfaces(), 0);
}

TEST_F(Cad3dImport, ListingPrintsTheNamesAndImportsNothing) {
  // Listing returns 1 without any damage to the file, so this status means that nothing was
  // imported, not that reading failed.
  EXPECT_EQ(import("palette.3d2", {{"list_objects", 1}}), 1);
  EXPECT_TRUE(messages_contain("\tone\n"));
  EXPECT_TRUE(messages_contain("\tA_B_c\n"));
  EXPECT_EQ(objects(), 0);
  EXPECT_EQ(surfaces(), 0);
}

TEST_F(Cad3dImport, AWireframeColourOutOfRangeIsAWarningAndABadFaceLeavesItsObjectOut) {
  ASSERT_EQ(import("odd.3d2"), 0);
  EXPECT_TRUE(messages_contain("Wireframe colour (1-15) out of bounds: 0.\n"));
  EXPECT_NE(mesh_of("A_B_c"), nullptr);
  // Only the object with the bad face is dropped; its neighbour stays and the import still returns
  // 0.
  EXPECT_EQ(mesh_of("badface"), nullptr);
  EXPECT_TRUE(messages_contain("lies outside the 3 vertices"));
}

// Damaged files: each is reported, the import fails, and nothing of it
// stays in the scene (the palette surfaces included).
TEST_F(Cad3dImport, DamagedFilesFailAndLeaveNothing) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {{"bad_name.3d2", "Bad object name found in CAD-3D file"},
               {"negative.3d2", "object 'neg' gives -2 faces"},
               {"cut.3d2", "cut.3d2' is cut short: it ends at byte "},
               {"no_faces.3d2", "object 'lone' has 1 vertices and 0 faces"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Both message stores are emptied for each case, or a text left by an earlier file could
    // satisfy the check for this one.
    messages().clear();
    vx_reports::reports().clear();
    EXPECT_EQ(import(c.file), 1);
    EXPECT_TRUE(said(c.message)) << c.message;
    EXPECT_EQ(objects(), 0);
    EXPECT_EQ(instances(), 0);
    EXPECT_EQ(surfaces(), 0);
  }
}

TEST_F(Cad3dImport, ProbeByTheMagicWordAndAWrongOneRefused) {
  EXPECT_EQ(probe(ImportConverter_CAD3D, fixture("cad3d", "palette.3d2")), 1);
  EXPECT_EQ(probe(ImportConverter_CAD3D, fixture("slp", "noname.slp")), -2);
  EXPECT_EQ(probe(ImportConverter_CAD3D, fixture("cad3d", "none.3d2")), -1);
  vx_test_support::Scratch_Dir dir;
  // The count constructor keeps the 300 zero bytes, giving a file of 302 bytes that is refused for
  // its first word and not for being empty.
  Write_File(dir / "wrong.3d2", std::string("\x3d\x03") + std::string(300, '\0'));
  EXPECT_EQ(run_entry(ImportConverter_CAD3D, (dir / "wrong.3d2").string()), 1);
  EXPECT_TRUE(messages_contain("File must be in CAD-3D v2.0 format. Aborting.\n"));
  EXPECT_EQ(surfaces(), 0);
}

TEST_F(Cad3dImport, OptionFileKeysAndOrder) {
  vx_test_support::Scratch_Dir dir;
  // Clearing the flag before the init call makes it set the defaults again, so values left by
  // earlier tests do not reach the file. The same pair at the end keeps the 30 degrees from later
  // tests.
  cad3d_globals_initialized = 0;
  cad3d_init_import_variables();
  cad3d_smoothing_angle = 30.0f;
  std::string path = (dir / "cad3d.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_CAD3D(path, nullptr), 0);
  // The whole text is compared, which fixes the order of the keys and their spelling: the file
  // says "calc_normals" where the import option is "calcnormals".
  EXPECT_EQ(Read_File(dir / "cad3d.ini"),
            "# Default options for the CAD3D geometry import converter.\n"
            "# !! Do not modify this file. It is written by the converter.\n"
            "[Preferences]\n"
            "calc_normals = 1\nverbose = 0\nsmoothing_angle = 30\nlist_objects = 0\n");
  // A different value is set first, so that the 30 found afterwards can only have come from the
  // file.
  cad3d_smoothing_angle = 1.0f;
  ASSERT_EQ(RestoreImportConvertOptions_CAD3D(path, nullptr), 0);
  EXPECT_FLOAT_EQ(cad3d_smoothing_angle, 30.0f);
  cad3d_globals_initialized = 0;
  cad3d_init_import_variables();
}


class Cad3dProgram : public Vx_Run {};

TEST_F(Cad3dProgram, DetectedByItsMagicWordAndReadBackByAssimp) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  copy_fixture("cad3d", "palette.3d2");
  const auto r = vx({"-o=wave", "-od=out", "palette.3d2"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto info = run("/usr/bin/assimp", {"info", "out/palette.obj", "-r"});
  ASSERT_EQ(info.status, 0) << info.err;
  // Three faces belong to object 'one' and the fourth to the other object; "-r" has assimp count
  // them without post-processing.
  EXPECT_EQ(listed_number(info.out, "Faces:"), 4) << info.out;
}

}  // namespace
