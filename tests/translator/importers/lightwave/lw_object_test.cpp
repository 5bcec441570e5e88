// LightWave objects through the entry: the probe, explode by surface and
// per-polygon surfaces, the z axis, surface values, texture names and the
// planar projection, UView coordinates, damaged files that leave nothing
// behind, file names, persistent options and the option file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tests/translator/importers/lightwave/lw_test_support.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/surface_blocks.h"

namespace {

using namespace lw_test;

// LWO2 objects are taken too: the reader says it reads only the LWOB form.
TEST(LwProbe, AnswersByTheFirstWords) {
  // The answers fall into three groups: 1 for a file the converter takes, -2 for contents it turns
  // down, and -1 for the name no_such.lwo. A caller can so tell a wrong file from one that cannot
  // be had.
  const struct {
    const char* file;
    int expected;
  } cases[] = {{"two_cubes.lws", 1}, {"only_header.lws", 1}, {"cube.lwo", 1},      {"zero_form.lwo", -2},
               {"lwo2.lwo", 1},     {"not_iff.lwo", -2},     {"no_such.lwo", -1}};
  for (const auto& c : cases) EXPECT_EQ(probe(ImportConverter_Lightwave, lw_fixture(c.file)), c.expected) << c.file;
}

using LwObject = LW_Import;

TEST_F(LwObject, TwoSurfacesExplodeIntoAnObjectEachUnderAnEmptyParent) {
  ASSERT_EQ(import("wing.lwo"), 0) << out;
  ASSERT_NE(object("wing (from object file)"), nullptr);
  EXPECT_EQ(parent_of("wing"), "world");
  ASSERT_NE(mesh_of("Red"), nullptr);
  ASSERT_NE(mesh_of("Blue"), nullptr);
  // The counts follow from the file's surface numbers 1, 1, 2, 2, 1: surface 1 (Red) holds three
  // polygons and surface 2 (Blue) two. The mesh pointers are asserted first, since they are
  // dereferenced from here on.
  EXPECT_EQ(mesh_of("Red")->polygons, 3);
  EXPECT_EQ(mesh_of("Blue")->polygons, 2);
  EXPECT_EQ(parent_of("Red"), "wing (from object file)");
  EXPECT_EQ(parent_of("Blue"), "wing (from object file)");
  EXPECT_EQ(object_surface("Red"), "Red");
  // Vertex (1, 2, 3) of the file, the first vertex Blue uses, has its z negated.
  const LdVector v = mesh_of("Blue")->vertices.values[0];
  EXPECT_FLOAT_EQ(v.x, 1);
  EXPECT_FLOAT_EQ(v.y, 2);
  EXPECT_FLOAT_EQ(v.z, -3);
}

TEST_F(LwObject, WithoutExplodeThePolygonsCarryTheirSurfaces) {
  ASSERT_EQ(import("wing.lwo", {{"explode_obj_by_surf_names", 0}}), 0) << out;
  ASSERT_NE(mesh_of("wing"), nullptr);
  const LX_IndexedPolygons_Struct* mesh = mesh_of("wing");
  ASSERT_NE(mesh->surfaces, nullptr);
  // Surfaces 1, 1, 2, 2, 1: an entry only where the surface changes.
  const char* expected[] = {"Red", nullptr, "Blue", nullptr, "Red"};
  // A null entry means "same surface as the polygon before", so a reader of this array must carry
  // the last name forward. The conditional in the last check turns an unexpected null into an
  // empty string, which fails the comparison instead of crashing the test.
  for (int p = 0; p < 5; ++p) {
    if (!expected[p])
      EXPECT_EQ(mesh->surfaces[p], nullptr) << p;
    else
      EXPECT_STREQ(mesh->surfaces[p] ? mesh->surfaces[p]->name : "", expected[p]) << p;
  }
  // polygon_surfaces gives the carried-forward view of the same array: the entries Red, null,
  // Blue, null, Red come back as Red, Red, Blue, Blue, Red.
  EXPECT_EQ(polygon_surfaces("wing"), (std::vector<std::string>{"Red", "Red", "Blue", "Blue", "Red"}));
}

TEST_F(LwObject, SurfaceValuesTexturesAndTheirProjection) {
  ASSERT_EQ(import("surfaces.lwo"), 0) << out;
  const Surface_Type* shiny = find_surface_ptr("Shiny");
  const Surface_Type* dull = find_surface_ptr("Dull");
  const Surface_Type* plain = find_surface_ptr("Plain");
  ASSERT_TRUE(shiny && dull && plain);
  // The whole-number levels count 256 as full, so 128 / 256 = 0.5 exactly. Dividing by 255 would
  // give about 0.502 and fail this comparison. The one level sets both the ambient and the
  // luminous value.
  EXPECT_FLOAT_EQ(shiny->ambient, 0.5f);  // LUMI 128
  EXPECT_FLOAT_EQ(shiny->luminous, 0.5f);
  EXPECT_FLOAT_EQ(shiny->diffuse, 0.75f);
  // The three shininess values pin down a conversion that is not proportional: 1024 is about 102
  // times 10, yet 300 is only 50 times 6. A surface that gives no value gets 25, not 0.
  EXPECT_EQ(shiny->shininess, 300);  // GLOS 1024
  EXPECT_EQ(dull->shininess, 6);     // GLOS 10
  EXPECT_EQ(plain->shininess, 25);   // no GLOS
  EXPECT_FLOAT_EQ(dull->luminous, 0.5f);  // VLUM 0.5
  EXPECT_FLOAT_EQ(shiny->face_opacity, 0.75f);
  // Both edge flags: the threshold; the opaque-edge flag alone: 1 - threshold.
  EXPECT_NEAR(shiny->edge_opacity, 0.3f, 1e-6);
  // Worked back, the threshold here is 0.3, as 1 - 0.3 = 0.7. The tolerance allows for 0.3 and 0.7
  // having no exact binary form.
  EXPECT_NEAR(plain->edge_opacity, 0.7f, 1e-6);
  // A reflection image with a reflection level: a spherical reflection map.
  ASSERT_NE(plain->spherical_map, nullptr);
  EXPECT_EQ(plain->spherical_map->enabled, 1);
  EXPECT_FLOAT_EQ(plain->spherical_map->reflect_coeff, 0.5f);
  EXPECT_NE(lookup_name(&curr_scene->textures, "rmap: chrome.iff"), nullptr);

  // A texture record's name is built from the channel it drives, the image or pattern name and,
  // for the wood image, its wrap mode. The layer links checked below hold these same strings, so a
  // change to the naming must reach both places.
  EXPECT_NE(lookup_name(&curr_scene->textures, "diffuse color: wood.iff (wrap)"), nullptr);
  EXPECT_NE(lookup_name(&curr_scene->textures, "diffuse intensity: Fractal Noise"), nullptr);
  // The count is asserted before the second element is read. Layer names count from 1 while the
  // vector counts from 0, so element 1 is "layer 2".
  ASSERT_EQ(lw.layers.size(), 2u);
  EXPECT_EQ(lw.layers[1].layer, "layer 2");
  EXPECT_FLOAT_EQ(lw.layers[1].amount, 0.5f);
  // Layer 1 links the colour image, layer 2 the fractal noise.
  const char* first = nullptr;
  // Both pointers start as null, so an inquiry that sets nothing is compared as an empty string
  // and fails by its text.
  const char* second = nullptr;
  EXPECT_EQ(Lx_Inquire_Surface("Shiny", Lt_TEXTURE, "layer 1", Lt_TEXTURELINK, &first, Lt_CMDEND), 0);
  EXPECT_EQ(Lx_Inquire_Surface("Shiny", Lt_TEXTURE, "layer 2", Lt_TEXTURELINK, &second, Lt_CMDEND), 0);
  EXPECT_STREQ(first ? first : "", "diffuse color: wood.iff (wrap)");
  EXPECT_STREQ(second ? second : "", "diffuse intensity: Fractal Noise");
  EXPECT_FALSE(said("not available in this build"));

  // Planar Z projection of size (2, 4, 6) at the origin.
  LdVector o{}, u{}, v{};
  // One call asks for three values: Lt_CMDSEP parts the requests and Lt_CMDEND closes the variable
  // argument list, which has no other sign of its end.
  Lx_Inquire_TxtrParam(Lt_INSTANCE, "Shiny", Lt_ORIGIN, &o, Lt_CMDSEP, Lt_UPOINT, &u, Lt_CMDSEP, Lt_VPOINT, &v,
                       Lt_CMDSEP, Lt_CMDEND);
  // The projection is centred on the origin, so its corner lies half a size away: -2/2 = -1 and
  // -4/2 = -2. The depth is 6/2 = 3, positive because the scene's z runs opposite to LightWave's.
  // The U point lies 2 to the right of this corner and the V point 4 above it, which is the full
  // width and height.
  EXPECT_FLOAT_EQ(o.x, -1);
  EXPECT_FLOAT_EQ(o.y, -2);
  EXPECT_FLOAT_EQ(o.z, 3);
  EXPECT_FLOAT_EQ(u.x, 1);
  EXPECT_FLOAT_EQ(u.y, -2);
  EXPECT_FLOAT_EQ(v.y, 2);
}

TEST_F(LwObject, UviewCoordinatesThroughTheEntry) {
  ASSERT_EQ(import("uview.lwo", {{"import_uview_txtr_coords", 1}}), 0) << out;
  const LX_IndexedPolygons_Struct* mesh = mesh_of("uview");
  ASSERT_NE(mesh, nullptr);
  // The count is asserted before the first value is read, because an import can succeed with the
  // mesh in place and no texture coordinates at all.
  ASSERT_GE(mesh->textures.count, 1);
  EXPECT_FLOAT_EQ(mesh->textures.values[0].x, 0.25f);
  EXPECT_FLOAT_EQ(mesh->textures.values[0].y, 0.25f);
  EXPECT_FLOAT_EQ(mesh->textures.values[0].z, 1.0f);
  // The file's image becomes the colour texture of the surface.
  EXPECT_NE(lookup_name(&curr_scene->textures, "diffuse color: skin.iff (wrap)"), nullptr);
}

// A byte-order mark before the version line, and blanks at the ends of
// an image name, change nothing.
TEST_F(LwObject, UviewFileWithAByteOrderMarkAndBlanksAfterItsImage) {
  // The coordinates are looked for in a .uv file beside the object and of the same base name, so
  // both files go into one scratch directory. The edits below then leave the shared fixtures as
  // they were.
  const vx_test_support::Scratch_Dir scratch;
  const std::filesystem::path& dir = scratch.path;
  std::filesystem::copy_file(lw_fixture("uview.lwo"), dir / "uview.lwo");
  std::string uv = vx_test_support::Read_File(lw_fixture("uview.uv"));
  const std::size_t image = uv.find("skin.iff\n");
  ASSERT_NE(image, std::string::npos);
  // The 9 covers the eight letters of "skin.iff" and its line end. The replacement puts a space
  // and a form feed before the line end, so trimming has to deal with more than spaces.
  uv.replace(image, 9, "skin.iff \f\n");
  vx_test_support::Write_File(dir / "uview.uv", "\xEF\xBB\xBF" + uv);
  ASSERT_EQ(import_path((dir / "uview.lwo").string(), {{"import_uview_txtr_coords", 1}}), 0) << out;
  EXPECT_FALSE(said("not loaded")) << out;
  const LX_IndexedPolygons_Struct* mesh = mesh_of("uview");
  ASSERT_NE(mesh, nullptr);
  ASSERT_GE(mesh->textures.count, 1);
  EXPECT_FLOAT_EQ(mesh->textures.values[0].x, 0.25f);
  EXPECT_NE(lookup_name(&curr_scene->textures, "diffuse color: skin.iff (wrap)"), nullptr);
}

// Coordinates that do not match the object's polygons are given up as a whole, with a message,
// while the import itself still succeeds and keeps the mesh.
TEST_F(LwObject, UviewDataThatDisagreeAreDropped) {
  const vx_test_support::Scratch_Dir scratch;
  const std::filesystem::path& dir = scratch.path;
  std::filesystem::copy_file(lw_fixture("uview.lwo"), dir / "Bad.lwo", std::filesystem::copy_options::overwrite_existing);
  vx_test_support::Write_File(dir / "Bad.uv", "1\n0\n2\n0 3\n0 0 1\n1 0 2\n1 1 3\n0 3\n0 0 1\n1 0 2\n1 1 3\n");
  ASSERT_EQ(import_path((dir / "Bad.lwo").string(), {{"import_uview_txtr_coords", 1}}), 0) << out;
  EXPECT_TRUE(said("Incorrect number of polygons"));
  // The file is Bad.lwo but the object is looked up as "bad": object names are taken from the file
  // name in lower case.
  ASSERT_NE(mesh_of("bad"), nullptr);
  EXPECT_EQ(mesh_of("bad")->textures.count, 0);
  std::filesystem::remove_all(dir);
}

TEST_F(LwObject, OddPolygonsAndSurfaceNumbers) {
  // With exploding off, all polygons stay in one mesh in file order, so the list below shows which
  // were dropped and which surface each remaining one took.
  ASSERT_EQ(import("bad_index.lwo", {{"explode_obj_by_surf_names", 0}}), 0) << out;
  // Index 65535 drops its polygon (one message); a two-vertex polygon goes;
  // surface 0 takes the default surface; a detail polygon is a polygon.
  EXPECT_TRUE(said("1 polygons name a vertex beyond"));
  EXPECT_EQ(polygon_surfaces("bad_index"), (std::vector<std::string>{"default", "B", "A"}));
}

// Surfaces whose names clean to one ("red #2", "red #3" and "red"; " a"
// and "a") stay six surfaces, each in its file's colour on the polygons
// that name it: in one object, in one object per surface, and with the
// same file read a second time into the scene.
TEST_F(LwObject, SurfacesWhoseNamesCleanToOneKeepTheirOwnColours) {
  // The colours of clean_to_one.lwo, one triangle each at x = 0, 1, ... 5.
  const float colours[6][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
  // Exact comparison is sound here because each colour component is 0 or 1, both of which a float
  // holds exactly.
  auto expect_colour = [&](const std::string& surface, int triangle) {
    const LX_RGBA c = colour_of(surface.c_str());
    EXPECT_TRUE(c.r == colours[triangle][0] && c.g == colours[triangle][1] && c.b == colours[triangle][2])
        << "triangle " << triangle << ": surface '" << surface << "' is (" << c.r << ", " << c.g << ", " << c.b << ")";
  };
  ASSERT_EQ(import("clean_to_one.lwo", {{"explode_obj_by_surf_names", 0}}), 0) << out;
  EXPECT_EQ(surfaces(), 6);
  const std::vector<std::string> shown = polygon_surfaces("clean_to_one");
  ASSERT_EQ(shown.size(), 6u);
  for (int i = 0; i < 6; ++i) expect_colour(shown[static_cast<std::size_t>(i)], i);

  // This import goes into the same scene on purpose: the first six surfaces are still there, so
  // the new ones need other names and the total becomes 12. The list in "shown" was taken before
  // this and holds only the first import's names.
  ASSERT_EQ(import("clean_to_one.lwo"), 0) << out;
  EXPECT_EQ(surfaces(), 12);
  int parts = 0;
  for (const Comm_Type* o = curr_scene->objects.head; o; o = o->next) {
    const std::vector<std::vector<LdVector>> polygons = polygons_of(o->name);
    // Having exactly one polygon picks out the exploded parts: the first import's mesh has six,
    // and an empty parent has none.
    if (polygons.size() != 1) continue;
    ++parts;
    const std::string surface = object_surface(o->name);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), surface), 0) << surface << " is the first import's";
    // The first corner's x tells which triangle a part is, whatever its object or surface is now
    // called. A part starting at x = 3 is checked against entry 3, (1, 1, 0).
    expect_colour(surface, static_cast<int>(polygons[0][0].x));
  }
  // Without this count the loop would also pass if it had found no part to check.
  EXPECT_EQ(parts, 6);
}

TEST_F(LwObject, NoSurfaceListTakesTheDefaultSurface) {
  ASSERT_EQ(import("no_srfs.lwo"), 0) << out;
  EXPECT_EQ(object_surface("no_srfs"), "default");
}

TEST_F(LwObject, LongNamesAreCutAndPartialVerticesIgnored) {
  ASSERT_EQ(import("long_name.lwo"), 0) << out;
  EXPECT_TRUE(has_surface(std::string(1023, 'L').c_str()));
  // The SURF chunk after the cut name still found its surface.
  EXPECT_NEAR(colour_of(std::string(1023, 'L').c_str()).g, 2.0f / 255, 1e-6);
  ASSERT_EQ(import("pnts40.lwo"), 0) << out;
  // A vertex takes 12 bytes, three floats of 4, so three vertices fill 36. Bytes left over that
  // are too few for another vertex are ignored and do not fail the file.
  EXPECT_EQ(mesh_of("pnts40")->vertices.count, 3);
}

TEST_F(LwObject, ASubChunkPastItsSurfaceEndsThatSurface) {
  ASSERT_EQ(import("surf_overrun.lwo"), 0) << out;
  EXPECT_TRUE(said("runs past the end of its SURF chunk"));
  // What was read of the surface before the bad sub-chunk is kept: the red level of 9 out of 255
  // is still there, and the import returns 0.
  EXPECT_NEAR(colour_of("S").r, 9.0f / 255, 1e-6);
}

TEST_F(LwObject, DamagedFilesFailAndLeaveNothing) {
  // Offset 0x14 is byte 20, where the first chunk's data begin: 12 bytes of FORM header and 8 of
  // chunk header. In cut.lwo the 96 declared bytes would run from 20 to 116, but the file stops at
  // 60.
  const struct {
    const char* file;
    const char* said;
  } cases[] = {{"cut.lwo", "it ends at byte 60, inside its PNTS chunk at byte 12, which declares 96 bytes; nothing"},
               {"huge_chunk.lwo", "corrupt at file offset 0x14"},
               {"bad_id.lwo", "corrupt at file offset"},  {"zero_form.lwo", "Bad FORM length"},
               {"lwo2.lwo", "not in the Lighwave LWOB"},  {"not_iff.lwo", "not in the IFF format"}};
  for (const auto& c : cases) {
    EXPECT_EQ(import(c.file), 1) << c.file;
    EXPECT_TRUE(said(c.said)) << c.file << out;
    EXPECT_TRUE(scene_is_empty()) << c.file;
    EXPECT_FALSE(has_surface("Cube")) << c.file;
  }
}

// Every cut of a cube after its FORM header: said with the byte it ends
// at; the polygons read whole are kept (as many or fewer the shorter the
// cut), or with none the object fails and leaves nothing.
TEST_F(LwObject, EveryCutKeepsThePolygonsReadWhole) {
  const std::string whole = vx_test_support::Read_File(lw_fixture("cube.lwo"));
  vx_test_support::Scratch_Dir dir;
  // This holds the polygon count of the cut before. The check below works only because the lengths
  // come longest first: each shorter cut may keep as many polygons or fewer, never more.
  int most = 6;
  import_io_test::every_cut(dir / "cube.lwo", whole, 12, [&](std::size_t length) {
    const int status = import_path((dir / "cube.lwo").string());
    const vx_reports::Report* cut = vx_reports::find("ERR_FILE_CUT_SHORT");
    const int kept = mesh_of("cube") ? mesh_of("cube")->polygons : 0;
    if (length == whole.size()) {
      EXPECT_EQ(cut, nullptr);
      EXPECT_EQ(kept, 6);
      return;
    }
    ASSERT_NE(cut, nullptr) << length;
    // The comma and space after the number matter: without them a cut at byte 20 would also be
    // satisfied by a message about byte 200.
    EXPECT_NE(cut->text.find("it ends at byte " + std::to_string(length) + ", "), std::string::npos) << cut->text;
    EXPECT_EQ(status, kept ? 0 : 1) << cut->text;
    if (!kept) EXPECT_TRUE(scene_is_empty()) << length;
    EXPECT_LE(kept, most) << length;
    most = kept;
  });
}

// A chunk of an unknown kind at each chunk boundary of a cube is passed
// over by its length, said where it stands when warnings are asked for,
// and the cube is read whole.
TEST_F(LwObject, AnUnknownChunkAtEachBoundaryIsPassedOver) {
  const std::string whole = vx_test_support::Read_File(lw_fixture("cube.lwo"));
  // The length is given because the text holds zero bytes, at the first of which a plain C string
  // would end. The 12 bytes are a 4-byte name, a big-endian length of 4 and four bytes of data.
  const std::string unknown("ZZZZ\0\0\0\4abcd", 12);
  vx_test_support::Scratch_Dir dir;
  for (std::size_t at = 12; at < whole.size();) {
    std::string bytes = whole.substr(0, at) + unknown + whole.substr(at);
    // A FORM length leaves out its own 8-byte header, so it is the new file size less 8. It is
    // written back high byte first into bytes 4 to 7; left unchanged, it would be 12 bytes short
    // of the inserted chunk.
    const std::uint32_t form = static_cast<std::uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(form >> (24 - 8 * i));
    vx_test_support::Write_File(dir / "cube.lwo", bytes);
    // Each pass needs an empty scene, or the lookup of "cube" could find the mesh of an earlier
    // pass and hide a failed read.
    import_io_test::fresh_scene();
    ASSERT_EQ(import_path((dir / "cube.lwo").string(), {{"print_warnings", 1}}), 0) << at;
    ASSERT_NE(mesh_of("cube"), nullptr) << at;
    EXPECT_EQ(mesh_of("cube")->polygons, 6) << at;
    const vx_reports::Report* passed = vx_reports::find("ERR_FILE_RECORD_PASSED_OVER");
    ASSERT_NE(passed, nullptr) << at;
    EXPECT_NE(passed->text.find("'ZZZZ', 4 bytes long at byte " + std::to_string(at) + ";"), std::string::npos)
        << passed->text;
    std::uint32_t size = 0;
    // The size is read from the unchanged file, as "at" counts in that one. The cast keeps bytes
    // of 0x80 and above from being sign-extended into the higher bits.
    for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<unsigned char>(whole[at + 4 + i]);
    // Chunks start at even offsets, so an odd length is followed by a pad byte it does not count:
    // a chunk of 5 bytes takes 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
}

TEST_F(LwObject, OptionsStayForTheNextImport) {
  ASSERT_EQ(import("wing.lwo", {{"explode_obj_by_surf_names", 0}}), 0);
  // The converter takes two parallel arrays, each ended by a null. The file name is the only
  // option given here, so the explode setting can only have come from the import before.
  const char* names[] = {"filename", nullptr};
  const std::string path = lw_fixture("wing.lwo");
  const void* values[] = {path.c_str(), nullptr};
  std::int32_t status = -1;
  testing::internal::CaptureStdout();
  ImportConverter_Lightwave(names, values, &status, nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lw_explode_obj_by_surf_name, 0);
  EXPECT_EQ(object("wing (from object file)"), nullptr);
  // The setting is a global that outlives the test, so it is turned on again for whatever runs
  // next in this process.
  lw_explode_obj_by_surf_name = 1;
}

TEST_F(LwObject, ARootDirectoryOfBlanksKeepsTheOneInForce) {
  ASSERT_EQ(import("cube.lwo", {{"newtek_root_directory", 0, "/newtek"}}), 0);
  ASSERT_EQ(import("cube.lwo", {{"newtek_root_directory", 0, "   "}}), 0);
  ASSERT_NE(lw_newtek_root_directory, nullptr);
  EXPECT_STREQ(lw_newtek_root_directory, "/newtek");
  // The root directory also stays from one import to the next, so a last import replaces "/newtek"
  // before the test ends.
  ASSERT_EQ(import("cube.lwo", {{"newtek_root_directory", 0, "c:\\"}}), 0);
}

TEST_F(LwObject, StatisticsArePrintedOnRequest) {
  ASSERT_EQ(import("cube.lwo", {{"print_statistics", 1}}), 0);
  // A cube has 6 faces of 4 corners, hence 6 polygons and 6 * 4 = 24 vertex indices.
  EXPECT_TRUE(said("\tPolygons            = 6\n")) << out;
  EXPECT_TRUE(said("\tVertex indices      = 24\n"));
}

TEST(LwFileNames, RewrittenAsLightWaveNamedThem) {
  // "keep" is how many directories before the file name survive: 0 leaves the name alone, 1 gives
  // "cars\red car.lwo", and 999 keeps them all. With "lwo" set, the extension becomes .iff. The
  // returned count leaves out a device or leading slash, which is dropped first:
  // "c:\images\wood.iff" counts 1 separator, not 2.
  const struct {
    const char* in;
    int keep;
    bool lwo;
    const char* out;
    int separators;
  } cases[] = {{"Images\\Wood.MAP", 0, true, "wood.iff", 1},
               {"dh0:images/wood.lbm", 999, true, "images/wood.iff", 1},
               {"c:\\images\\wood.iff", 999, true, "images\\wood.iff", 1},
               {"/usr/x.iff", 999, true, "usr/x.iff", 1},
               {"x.lwo", 0, false, "x.lwo", 0},
               {"x.lwo", 0, true, "x.iff", 0},
               {"objects\\Cars\\Red Car.lwo", 0, false, "red car.lwo", 2},
               {"objects\\Cars\\Red Car.lwo", 1, false, "cars\\red car.lwo", 2},
               {"", 0, true, "", 0}};
  for (const auto& c : cases) {
    // The function rewrites its argument in place, so each row works on its own copy.
    std::string name = c.in;
    EXPECT_EQ(convert_lw_filename(name, c.keep, c.lwo), c.separators) << c.in;
    EXPECT_EQ(name, c.out) << c.in;
  }
}

TEST(LwStrings, PaddedToAnEvenLengthAndCut) {
  const unsigned char four[] = {'a', 'b', 'c', 'd', 0, 0, 'x'};
  LX_Byte_Cursor data(four, sizeof four);
  std::string s;
  LW_Read_IFF_String(data, s);
  EXPECT_EQ(s, "abcd");
  // "abcd" and its ending zero make five bytes, so one pad byte is read too. The cursor stops at
  // 6, just before the 'x', where the next value would begin.
  EXPECT_EQ(data.Position(), 6u);
  std::string long_text(2000, 'q');
  long_text.push_back('\0');
  LX_Byte_Cursor big(long_text.data(), long_text.size());
  LW_Read_IFF_String(big, s);
  // Only the stored text is cut. The cursor still passes the whole string, or the rest of it would
  // be read as the data that follow.
  EXPECT_EQ(s.size(), kLwStringLimit);
  EXPECT_EQ(big.Position(), long_text.size());  // 2001 bytes read: the pad is not there
}

TEST(LwOptionFile, SavedAndRestored) {
  lw_init_import_variables();
  const vx_test_support::Scratch_Dir scratch;
  const std::filesystem::path file = scratch / "vx_lw_options.ini";
  std::string path = file.string();
  lw_smoothing_angle = 33.5f;
  lw_import_uview_txtr_coords = 1;
  ASSERT_EQ(SaveImportConvertOptions_Lightwave(path, nullptr), 0);
  // Both values are changed after saving, so finding 33.5 and 1 again proves that they came from
  // the file.
  lw_smoothing_angle = 1;
  lw_import_uview_txtr_coords = 0;
  ASSERT_EQ(RestoreImportConvertOptions_Lightwave(path, nullptr), 0);
  EXPECT_FLOAT_EQ(lw_smoothing_angle, 33.5f);
  EXPECT_EQ(lw_import_uview_txtr_coords, 1);
  lw_smoothing_angle = 89.5f;
  lw_import_uview_txtr_coords = 0;
  std::filesystem::remove(file);
}

}  // namespace

namespace {

using namespace lw_test;

class LwText : public LW_Import {};

TEST_F(LwText, TextModeWritesLumscriptWithQuotedNamesEscaped) {
  // This test calls the file converter directly instead of going through the entry, so it sets up
  // the option globals and the output stream itself.
  lw_init_import_variables();
  lw_make_surfnames_unique = 0;
  lw_outfile = std::tmpfile();
  ASSERT_NE(lw_outfile, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(lw_convert_lw_file(lw_fixture("quoted.lwo").c_str(), 1), 0);
  testing::internal::GetCapturedStdout();
  lw_make_surfnames_unique = 1;
  // The stream was just written, and C requires a repositioning before the same stream may be
  // read.
  std::rewind(lw_outfile);
  std::string text;
  // The character is held in an int, so that a byte of 0xFF is not taken for the end of the file.
  for (int c; (c = std::fgetc(lw_outfile)) != EOF;) text.push_back(char(c));
  std::fclose(lw_outfile);
  lw_outfile = nullptr;
  EXPECT_NE(text.find("define object \"quoted_obj\"\n\tindexedpolygons\n\t1 3 3 0 0 0 0 0\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("surfacelink (object = \"quoted_obj\", surface = \"say \\\"hi\\\" \\\\ bye\");"),
            std::string::npos)
      << text;
  // Text mode builds no mesh.
  EXPECT_EQ(mesh_of("quoted"), nullptr);
}

TEST_F(LwText, TheDebugFileListsTheChunks) {
  const vx_test_support::Scratch_Dir scratch;
  const std::filesystem::path& dir = scratch.path;
  // The debug file is written to the directory named by this variable, so it must be set before
  // the import. It is emptied again afterwards, as is the debug option, because both outlive the
  // test.
  Lx_Set_Environment("LM_WORKING_DIR", dir.string().c_str());
  ASSERT_EQ(import("wing.lwo", {{"output_debug_info", 1}}), 0) << out;
  Lx_Set_Environment("LM_WORKING_DIR", "");
  lw_output_debug_info = 0;
  const std::string text = vx_test_support::Read_File(dir / "debuglw.txt");
  EXPECT_NE(text.find("\tPNTS chunk: Number of vertex coordinates = 9\n"), std::string::npos) << text;
  // Surfaces are listed from 1, the way the polygons of the file number them, so Blue is number 2.
  EXPECT_NE(text.find("\t\tSurface # 2: Blue\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t\tSmoothing angle = "), std::string::npos) << text;
  std::filesystem::remove_all(dir);
}

}  // namespace
