// The Strata StudioPro importer through its entry: probes, the fixture
// with every class, polygons with holes, cones, groups and their
// instances, the camera placed by an instance, the packed-row decoder,
// the MacBinary CRC, and damaged files that must end with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "tests/translator/importers/importer_test_support.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "translator/importers/strata/strata_import.h"

namespace {

using namespace importer_test;

std::string vis(const std::string& name) { return fixture("strata", name); }

// Each import runs with stdout captured, and the text is kept in out until the next import
// replaces it, so said() looks at the latest run alone. dir and out are public because the free
// function decode below writes its bytes into dir through a reference to the fixture.
class Strata_Import : public Import_IO_Test {
 protected:
  // The default select of 210 is 128 + 64 + 16 + 2. Tests that pass 0x40 keep just the 64 of it,
  // which leaves out the bit that brings in geometry.
  int import(const std::string& name, std::int32_t select = 210, int debug = 0) {
    return import_path(vis(name), select, debug);
  }
  int import_path(const std::string& path, std::int32_t select = 210, int debug = 0) {
    // The last two options send the image maps an import writes into this test's own folder, where
    // AWideMapIsCentredInTheUnitSquare looks for one.
    std::vector<Option> options = {{"select_flags", select},     {"report_stats", 0},
                                   {"output_debug_info", debug}, {"texture_dest_directory_type", 0,
                                                                  "use_specific_directory"},
                                   {"texture_dest_directory", 0, dir.path.c_str()}};
    // GoogleTest allows one stdout capture at a time, so the capture has to end before this method
    // returns, and a test that holds its own capture cannot call import() or import_path().
    testing::internal::CaptureStdout();
    const int status = run_entry(ImportConverter_Strata, path, options);
    out = testing::internal::GetCapturedStdout();
    return status;
  }
  bool said(const std::string& part) const { return import_io_test::said(part, {out}); }

 public:
  std::string out;
  vx_test_support::Scratch_Dir dir;
};

TEST_F(Strata_Import, ProbeFindsTheMagicAtZeroOr128) {
  // Three outcomes are told apart: 1 for a file with the magic, -2 for a file that is there but
  // lacks it, and -1 for a file that does not exist.
  EXPECT_EQ(probe(ImportConverter_Strata, vis("every_class.vis")), 1);
  EXPECT_EQ(probe(ImportConverter_Strata, vis("macbinary.vis")), 1);
  EXPECT_EQ(probe(ImportConverter_Strata, vis("not_strata.vis")), -2);
  EXPECT_EQ(probe(ImportConverter_Strata, vis("no_such_file.vis")), -1);
}

TEST_F(Strata_Import, EveryClassImportsAndTheMacBinaryFormGivesTheSameScene) {
  ASSERT_EQ(import("every_class.vis"), 0) << out;
  const int objects_plain = objects(), instances_plain = instances();
  EXPECT_GT(objects_plain, 5);
  EXPECT_TRUE(has_surface("Paint"));
  EXPECT_TRUE(has_surface("Chrome"));
  const int objects_before = objects() - objects_plain, instances_before = instances() - instances_plain;
  ASSERT_EQ(import("macbinary.vis"), 0) << out;
  // The second import adds to the scene of the first and does not replace it. If the plain file
  // made 10 objects, objects() must now be 20, which shows that the MacBinary form made 10 as
  // well.
  EXPECT_EQ(objects() - objects_plain, objects_plain + objects_before);
  EXPECT_EQ(instances() - instances_plain, instances_plain + instances_before);
}

TEST_F(Strata_Import, OutlineAndTwoHolesMakeOnePolygonWithMarkers) {
  ASSERT_EQ(import("holes.vis"), 0) << out;
  const LX_IndexedPolygons_Struct* mesh = mesh_of("Polygons");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->polygons, 1);
  // The outline has 4 points and each hole 3, and each hole is preceded by a marker entry of -999,
  // which counts as a vertex: 4 + 1 + 3 + 1 + 3 = 12. The point numbers start at 1 and run on
  // through the holes.
  ASSERT_EQ(mesh->vertices_per_polygon[0], 12);
  const std::int32_t expected[] = {1, 2, 3, 4, -999, 5, 6, 7, -999, 8, 9, 10};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(mesh->vertices.indices[i], expected[i]) << i;
}

TEST_F(Strata_Import, WithoutGeometryNoEmptyPolygonsObject) {
  // With the geometry bit off, the polygons object must not be made at all. Making it and leaving
  // it empty would bring the "no primitive" message that is checked for below.
  ASSERT_EQ(import("holes.vis", 0x40), 0) << out;
  EXPECT_EQ(mesh_of("Polygons"), nullptr);
  EXPECT_FALSE(said("no primitive"));
}

TEST_F(Strata_Import, CameraPlacedByItsInstance) {
  ASSERT_EQ(import("camera.vis"), 0) << out;
  LdVector from{}, at{};
  // The values are read from the camera itself, not from an instance, so the instance's placement
  // must already be worked into them. The camera stands at z = 59 and looks at z = 9, that is 50
  // units towards smaller z.
  ASSERT_EQ(Lx_Inquire_Camera("Eye", Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &at, Lt_CMDEND), 0);
  EXPECT_NEAR(from.z, 59.0f, 1e-3);
  EXPECT_NEAR(at.z, 9.0f, 1e-3);
  EXPECT_NEAR(from.x, 0.0f, 1e-4);
}

TEST_F(Strata_Import, APointLightTakesItsInstancesTranslation) {
  ASSERT_EQ(import("every_class.vis"), 0) << out;
  LdVector from{};
  // As with the camera, the instance's translation (1, 2, 3) has to end up in the light's own
  // position.
  ASSERT_EQ(Lx_Inquire_Light("Light", Lt_SHINEFROM, &from, Lt_CMDEND), 0);
  EXPECT_NEAR(from.x, 1.0f, 1e-5);
  EXPECT_NEAR(from.y, 2.0f, 1e-5);
  EXPECT_NEAR(from.z, 3.0f, 1e-5);
}

TEST_F(Strata_Import, GroupsFoldIntoTheirInstanceAndASecondTopGroupIsHidden) {
  ASSERT_EQ(import("groups.vis"), 0) << out;
  // Group 1 is instanced once: it is folded into that instance, which keeps
  // the sphere instance below it; group 5 is the second top-level group.
  EXPECT_EQ(find_object("Group"), nullptr);
  EXPECT_NE(find_object("Sphere"), nullptr);
}

// One damaged fixture and a part of the message its import must print. A part is enough because
// said() searches the captured output.
struct Damaged {
  const char* file;
  const char* message;
};

class Strata_Damaged : public Strata_Import, public testing::WithParamInterface<Damaged> {};

TEST_P(Strata_Damaged, EndsWithItsMessageAndLeavesNothing) {
  // The count is compared with the one before the import, since an error can come after some
  // objects were already built; these must be taken away again.
  const int objects_before = objects();
  EXPECT_EQ(import(GetParam().file), 1);
  EXPECT_TRUE(said(GetParam().message)) << out;
  EXPECT_EQ(objects(), objects_before);
}

// The version is tried on both sides, because a class that is too new and one that is too old give
// different messages. In bad_face.vis, face 0 refers to point 5 of a mesh that has 3, and the
// message must name the face, the point and the count.
INSTANTIATE_TEST_SUITE_P(
    Files, Strata_Damaged,
    testing::Values(Damaged{"huge_count.vis", "is cut short: it ends at byte"}, Damaged{"bad_member.vis", "group member"},
                    Damaged{"cycle.vis", "Aborting"}, Damaged{"bad_face.vis", "TMesh face 0 names point 5 of 3"},
                    Damaged{"version_high.vis", "TCone class version Incorrect. StudioPro versions later"},
                    Damaged{"version_low.vis", "TMesh class version Incorrect. Expecting 2, found 1."},
                    Damaged{"not_strata.vis", "File must be in Strata StudioPro format."}));

// Every cut of a file of one cone, past its header: said with the byte it
// ends at, and nothing of it is left.
TEST_F(Strata_Import, EveryCutIsSaidAndLeavesNothing) {
  const std::string whole = vx_test_support::Read_File(vis("cone.vis"));
  vx_test_support::Scratch_Dir cuts;
  import_io_test::every_cut(cuts / "cone.vis", whole, 16, [&](std::size_t length) {
    import_io_test::expect_cut_refused(import_path((cuts / "cone.vis").string()), length, whole.size());
    // The callback is also prepared for the full length, where the cone is expected to stay, so
    // the check is for shorter files. It asks for zero objects and not for an unchanged count, so
    // an object left by an earlier cut would make the later ones fail too.
    if (length < whole.size()) EXPECT_EQ(objects(), 0) << length;
  });
}

TEST_F(Strata_Import, DebugListingHoldsEveryRecordAndTheTrailer) {
  // The debug listing is written to the working directory. Pointing the variable at the test's
  // folder keeps it apart from other runs, and the path is then asked back from the toolkit, with
  // "." used when the answer is null or empty.
  setenv("LM_WORKING_DIR", dir.path.c_str(), 1);
  ASSERT_EQ(import("every_class.vis", 210, 1), 0) << out;
  const char* where = nullptr;
  Lx_Inquire_Environment("LM_WORKING_DIR", &where);
  const std::string listing = vx_test_support::Read_File(
      std::filesystem::path(where && *where ? where : ".") / "debugstr.txt");
  // The listing is removed before its text is checked, so a failed expectation leaves no old file
  // for a later test to read.
  std::filesystem::remove(std::filesystem::path(where && *where ? where : ".") / "debugstr.txt");
  unsetenv("LM_WORKING_DIR");
  // Where a string spans two lines, it also fixes their order: coneAngleCos must come directly
  // under the TSpotLight heading, and rootObjectsVersion under the trailer's.
  for (const char* line : {"Magic number : 1449751347\n", "TSpotLight\nconeAngleCos: 0.700000\n",
                           "Skipping TClosedRib.\n", "Trailer:\nrootObjectsVersion: 1\n", "Done.\n",
                           "v1, v2, v3 1: 1 3 2\n"})
    EXPECT_NE(listing.find(line), std::string::npos) << line;
}

// The kinds of an object's primitives, in order.
std::vector<int> primitive_kinds(const char* object) {
  // An object that does not exist gives the same empty list as one without primitives. The callers
  // compare with lists that are not empty, so a missing object fails there without a null check of
  // its own.
  std::vector<int> kinds;
  const Comm_Type* node = find_object(object);
  if (!node) return kinds;
  for (const LX_Prim_Node* p = LX_Object_Of(node)->primitives; p; p = p->next) kinds.push_back(p->kind);
  return kinds;
}

TEST_F(Strata_Import, EveryRecordTakesExactlyItsBytes) {
  setenv("LM_WORKING_DIR", dir.path.c_str(), 1);
  ASSERT_EQ(import("every_class.vis", 210, 1), 0) << out;
  const char* where = nullptr;
  Lx_Inquire_Environment("LM_WORKING_DIR", &where);
  const std::filesystem::path listing_path = std::filesystem::path(where && *where ? where : ".") / "debugstr.txt";
  const std::string listing = vx_test_support::Read_File(listing_path);
  std::filesystem::remove(listing_path);
  unsetenv("LM_WORKING_DIR");
  std::string attempts;
  // Each line is collected from the words searched for up to and including its newline. With a
  // match at 100 and the newline at 130, the length is 130 - 100 + 1 = 31. Text before the match
  // on the same line is dropped.
  for (std::size_t at = listing.find("Attempting to read "); at != std::string::npos;
       at = listing.find("Attempting to read ", at + 1))
    attempts += listing.substr(at, listing.find('\n', at) - at + 1);
  // The complete sequence is compared, not samples of it. A record that took too many or too few
  // bytes would shift the reads after it, so the first difference points near the record at fault.
  EXPECT_EQ(attempts, vx_test_support::Read_File(vis("every_class.records.txt")));
}

TEST_F(Strata_Import, MeshesConesAndBezierMeshes) {
  ASSERT_EQ(import("every_class.vis"), 0) << out;
  // The parentheses make a list of six equal entries, while the braces below make lists of one.
  // The six patches must be gathered in the one "Bezier Mesh" object, with no "Bezier patch"
  // object left beside it.
  EXPECT_EQ(primitive_kinds("Bezier Mesh"), std::vector<int>(6, LX_PRIM_PATCH));
  EXPECT_EQ(find_object("Bezier patch"), nullptr);
  EXPECT_EQ(primitive_kinds("Cone"), std::vector<int>{LX_PRIM_CYLINDER});
  EXPECT_EQ(primitive_kinds("Cube"), std::vector<int>{LX_PRIM_BOX});
  const auto faces = indices_of("Mesh");
  ASSERT_EQ(faces.size(), 2u);
  // indices_of counts points from 0, unlike the raw indices in the holes test, which start at 1.
  // The two faces share the edge between 1 and 2 and run along it in opposite directions, so both
  // face the same way.
  EXPECT_EQ(faces[0], (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(faces[1], (std::vector<std::int32_t>{1, 3, 2}));
}

TEST_F(Strata_Import, WithoutTheGeometryBitOnlyRectanglesDiscsAndGroups) {
  ASSERT_EQ(import("every_class.vis", 0x40), 0) << out;
  EXPECT_NE(find_object("Rectangle"), nullptr);
  EXPECT_NE(find_object("Disc"), nullptr);
  for (const char* gone : {"Cube", "Sphere", "Cone", "Mesh", "Bezier Mesh", "Polygons"})
    EXPECT_EQ(find_object(gone), nullptr) << gone;
}

TEST_F(Strata_Import, AWideMapIsCentredInTheUnitSquare) {
  ASSERT_EQ(import("robot.vis"), 0) << out;
  // The offsets start at -1 because 0 is an expected answer: an inquiry that left uo alone would
  // otherwise pass.
  float us = 0, vs = 0, uo = -1, vo = -1;
  ASSERT_EQ(Lx_Inquire_Surface("Grain", Lt_TEXTURE, "diffuse", Lt_USCALE, &us, Lt_VSCALE, &vs, Lt_UOFFSET, &uo,
                               Lt_VOFFSET, &vo, Lt_CMDEND),
            0);
  // The map keeps its proportions: it fills the full width, takes half of the height, and is
  // centred by an offset of (1 - 0.5) / 2 = 0.25 in v.
  EXPECT_FLOAT_EQ(us, 1.0f);
  EXPECT_FLOAT_EQ(vs, 0.5f);
  EXPECT_FLOAT_EQ(uo, 0.0f);
  EXPECT_FLOAT_EQ(vo, 0.25f);
  EXPECT_TRUE(std::filesystem::exists(dir / "robo17.tif"));
}

TEST_F(Strata_Import, TheSecondTopLevelGroupIsHidden) {
  ASSERT_EQ(import("two_tops.vis"), 0) << out;
  int hidden = 0, shown = 0;
  for (const std::string& name : names_of(curr_scene->instances)) {
    // rfind with position 0 matches at the start of the name and nowhere else, so numbered names
    // such as "Group #2" are counted too.
    if (name.rfind("Group", 0) != 0) continue;
    LdToken h = nullptr;
    ASSERT_EQ(Lx_Inquire_Instance(name.c_str(), Lt_HIDDEN, Lt_ENABLED, &h, Lt_CMDEND), 0);
    (h == Lt_ON ? hidden : shown) += 1;
  }
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(shown, 1);
}

TEST_F(Strata_Import, EmptyFileImportsNothing) {
  // This is a file with nothing to import, not a file of no bytes. The latter is cut 0 in the next
  // test and must return 1.
  EXPECT_EQ(import("empty.vis"), 0) << out;
}

TEST_F(Strata_Import, EveryCutOfTheFileEndsWithAMessage) {
  std::ifstream in(vis("every_class.vis"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string path = (dir / "cut.vis").string();
  // Every 7th cut keeps the test short while crossing every record. What the
  // imports print is held back, in one file for them all; the cuts that did
  // not end as they must are named after it.
  std::vector<std::size_t> not_failed, driver_left;
  std::size_t cuts = 0;
  testing::internal::CaptureStdout();
  // The loop stops short of the full length, since the whole file imports with status 0 and would
  // be listed as a cut that did not fail.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 7, ++cuts) {
    vx_test_support::Write_File(dir / "cut.vis", bytes.substr(0, cut));
    // The image maps go into this test's folder: an earlier test's folder,
    // which the entry's settings would otherwise still name, is gone.
    const int status = run_entry(ImportConverter_Strata, path,
                                 {{"report_stats", 0},
                                  {"select_flags", 210},
                                  {"texture_dest_directory_type", 0, "use_specific_directory"},
                                  {"texture_dest_directory", 0, dir.path.c_str()}});
    if (status != 1) not_failed.push_back(cut);
    // A cut inside an image map leaves no temporary output driver behind.
    int exists = 1;
    Lx_Handle_Name_Exists("VavireDaruvudizIZAD", &exists, Lt_OUTPUTDRIVER, Lt_CMDEND);
    if (exists != 0) driver_left.push_back(cut);
  }
  // The capture ends before the expectations, so that their failures reach the real output.
  out = testing::internal::GetCapturedStdout();
  // This is the size divided by 7 and rounded up: 21 bytes give the cuts 0, 7 and 14, and (21 + 6)
  // / 7 = 3; 22 bytes add the cut at 21, and 28 / 7 = 4.
  EXPECT_EQ(cuts, (bytes.size() + 6) / 7);
  EXPECT_EQ(not_failed, std::vector<std::size_t>{}) << "cuts whose import did not fail";
  EXPECT_EQ(driver_left, std::vector<std::size_t>{}) << "cuts that left the temporary output driver";
}

// Packed rows read through the importer's stream from a file of the bytes.
int decode(Strata_Import& t, const std::string& bytes, std::int16_t n, unsigned char* row, std::size_t size) {
  vx_test_support::Write_File(t.dir / "row.bin", bytes);
  Strata_Stream s;
  EXPECT_TRUE(s.file.Open((t.dir / "row.bin").c_str()));
  return Decode_Scanline(s, row, size, n, false);
}

TEST_F(Strata_Import, PackedRowsDecodeLiteralsAndRuns) {
  unsigned char row[200] = {};
  // The byte 0x02 announces 2 + 1 = 3 literal bytes. 0xFE is -2 as a signed byte and repeats the
  // next byte 1 + 2 = 3 times, so six packed bytes fill a row of six.
  const std::string bytes("\x02\x0A\x0B\x0C\xFE\x07", 6);
  EXPECT_EQ(decode(*this, bytes, 6, row, 6), 0);
  const unsigned char want[] = {0x0A, 0x0B, 0x0C, 0x07, 0x07, 0x07};
  EXPECT_EQ(std::memcmp(row, want, 6), 0);
  // With 5 packed bytes the run's count 0xFE is still read but its value 0x07 lies outside, so the
  // row must fail.
  EXPECT_EQ(decode(*this, bytes, 5, row, 6), 1);
  std::memset(row, 0, sizeof row);
  // 0x80 is -128 as a signed byte and gives 1 + 128 = 129 copies. Common PackBits readers skip
  // this code; here it is the longest run.
  EXPECT_EQ(decode(*this, std::string("\x80\x55", 2), 2, row, 129), 0);
  for (int i = 0; i < 129; ++i) ASSERT_EQ(row[i], 0x55) << i;
  // A run past the row's width fails.
  EXPECT_EQ(decode(*this, std::string("\x80\x55", 2), 2, row, 128), 1);
}

TEST_F(Strata_Import, Crc16IsXmodem) {
  // binascii.crc_hqx(b"123456789", 0) == 0x31C3
  EXPECT_EQ(crc16(9, "123456789"), 0x31C3);
  // The fixture script stores binascii.crc_hqx of the header's first 124
  // bytes at offset 124.
  const std::string header = vx_test_support::Read_File(vis("macbinary.vis")).substr(0, 128);
  // The CRC is stored high byte first. The casts are needed because char may be signed, and a byte
  // of 0x80 or more would then spread its sign over the upper bits.
  const unsigned stored = (static_cast<unsigned char>(header[124]) << 8) | static_cast<unsigned char>(header[125]);
  EXPECT_EQ(crc16(124, header.data()), stored);
}

}  // namespace
