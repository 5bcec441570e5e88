// The DEM importer in-process: USGS text DEMs and GTOPO30 sets into
// terrain patches, the options and their corrections, the listing, the
// default surface and camera, and damaged or impossible files, which are
// reported and leave nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "tests/translator/frontend/frontend_test_support.h"
#include "tests/translator/frontend/import_io_test_support.h"
#include "tests/translator/importers/dem/dem_test_files.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/surface_record.h"
#include "translator/importers/common/terrain.h"
#include "translator/importers/dem/dem_import.h"

namespace {

using import_io_test::mesh_of;
using import_io_test::messages_contain;
using vx_test_support::Write_File;
using namespace dem_test_files;

// One option as a name and a value. When `text` is set it is what gets passed and `integer` is
// ignored, so {"sea_level", 0, "10"} means 10; when `text` is null the integer itself travels,
// cast to a pointer.
struct Option {
  const char* name;
  std::intptr_t integer;
  const char* text;  // for the options that travel as text
};

// Runs the importer against files written into a scratch directory and reads the result from the
// current scene. Tests that import several unrelated files must call Lx_Reset and Lx_Initialize
// between them, because patch names such as "patch[1][1]" repeat from import to import.
class DemImport : public import_io_test::Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    // The importer's options live in globals that outlast a test in the same process; clearing
    // this flag lets no test start with it still set by the one before.
    dem_globals_initialized = 0;
  }
  // Imports `file` with the options given as the front end gives them;
  // the rest as vx passes them by default, but without a camera.
  int import(const std::string& file, std::vector<Option> options = {}) {
    // The scale of 1, the sea level of 0 and the skip factor of 1 let a test compare a vertex's y
    // directly with the sample it wrote. The skip factor here differs from the 3 the importer
    // falls back to for a bad value.
    std::vector<Option> all = {
        {"center_at_origin", 1, nullptr},        {"print_statistics", 1, nullptr},
        {"add_default_camera", 0, nullptr},      {"skip_factor", 1, nullptr},
        {"sub_grid_size", 30, nullptr},          {"height_scaling_factor", 0, "1"},
        {"list_header_info", 1, nullptr},        {"add_2d_txtr_coords", 1, nullptr},
        {"add_default_3d_texture", 0, nullptr},  {"add_default_2d_texture", 0, nullptr},
        {"create_one_object", 0, nullptr},       {"texture_2d_u_repeat", 0, "5"},
        {"texture_2d_v_repeat", 0, "5"},         {"triangulate_data", 0, nullptr},
        {"sea_level", 0, "0"},                   {"map_to_sphere", 0, "0"},
        {"sphere_radius", 0, "60000"},           {"apply_water", 0, "1"}};
    // An override replaces the default of the same name in its place, so no name is passed twice;
    // a name not in the table is added at the end.
    for (const Option& o : options) {
      bool replaced = false;
      for (Option& a : all)
        if (std::strcmp(a.name, o.name) == 0) a = o, replaced = true;
      if (!replaced) all.push_back(o);
    }
    // Kept in the fixture because `values` holds a bare pointer into this string; it must not
    // change until the importer has returned.
    path = (dir / file).string();
    std::vector<const char*> names{"filename"};
    std::vector<const void*> values{path.c_str()};
    for (const Option& o : all) {
      names.push_back(o.name);
      // Text options are passed as a pointer to their characters, number options as the number
      // disguised as a pointer. The importer tells them apart by name alone, so an entry of the
      // wrong kind would make it follow an integer as an address.
      values.push_back(o.text ? static_cast<const void*>(o.text) : reinterpret_cast<const void*>(o.integer));
    }
    // Both arrays run in step and end with a null entry, which is the only sign of their length.
    names.push_back(nullptr);
    values.push_back(nullptr);
    // Neither 0 nor 1, the two results the tests expect, so an importer that returned without
    // setting the status would be noticed.
    std::int32_t status = -7;
    // Reports made before an import runs (option checks, side files) go
    // to the error stream.
    testing::internal::CaptureStderr();
    ImportConverter_USGS_DEM(names.data(), values.data(), &status, nullptr);
    // Replaced by each import, so it holds the error stream of the last one only. Captured text
    // must be fetched before another capture can start.
    err_text = testing::internal::GetCapturedStderr();
    return status;
  }
  // Writes the grid and its three side files under one base name. The first letter of `ext`
  // decides the case of all the side extensions: "DEM" gives .HDR, .STX and .PRJ, "dem" the
  // lower-case ones.
  void write_gtopo30(const std::string& base, const Gtopo30& set, const std::string& ext = "dem") {
    const bool upper = ext[0] >= 'A' && ext[0] <= 'Z';
    Write_File(dir / (base + "." + ext), set.grid());
    Write_File(dir / (base + (upper ? ".HDR" : ".hdr")), set.header());
    Write_File(dir / (base + (upper ? ".STX" : ".stx")), set.statistics());
    Write_File(dir / (base + (upper ? ".PRJ" : ".prj")), set.projection());
  }
  // Walks the `next` links; an empty list, whose head is null, counts 0.
  static int count(const Comm_Type* node) {
    int n = 0;
    for (; node; node = node->next) ++n;
    return n;
  }
  int objects() const { return count(curr_scene->objects.head); }
  // "world" is part of the initialised scene, so an import that left nothing behind gives 0 here.
  int instances() const { return count(curr_scene->instances.head) - 1; }  // besides "world"
  // Looks for a part of a text in all the places a report can end up: the toolkit's reports, the
  // messages and the captured error stream. The first two are not cleared by import(), so loops
  // that check a message per case must clear them first.
  bool reported(const std::string& part) const {
    for (const auto& r : import_io_test::toolkit_reports())
      if (r.text.find(part) != std::string::npos) return true;
    return messages_contain(part) || err_text.find(part) != std::string::npos;
  }
  // Every vertex of a mesh.
  static std::vector<LdVector> vertices(const LX_IndexedPolygons_Struct* mesh) {
    // Copies the vertices out of the mesh. The mesh is not checked for null, so callers assert
    // that first.
    return {mesh->vertices.values, mesh->vertices.values + mesh->vertices.count};
  }
  // The elevations at the south end (smallest b: largest z) of each kept
  // profile, west to east.
  static std::vector<int> south_row(const LX_IndexedPolygons_Struct* mesh) {
    // One pass finds the largest z, the next collects the vertices that have exactly that z. The
    // exact comparison works only while all vertices of a row share one z value, as they do on an
    // unmapped lattice.
    float south = -1e30f;
    for (const LdVector& v : vertices(mesh)) south = std::max(south, v.z);
    std::vector<std::pair<float, int>> row;
    for (const LdVector& v : vertices(mesh))
      if (v.z == south) row.push_back({v.x, static_cast<int>(v.y)});
    // Sorting by x puts the samples in west to east order whatever order the mesh stores them in.
    std::sort(row.begin(), row.end());
    std::vector<int> out;
    for (const auto& p : row) out.push_back(p.second);
    return out;
  }

  // Holds the files of one test; the names used in it repeat between tests without clashing.
  vx_test_support::Scratch_Dir dir;
  std::string path;
  std::string err_text;
};

// --- USGS text DEMs -------------------------------------------------------

TEST_F(DemImport, UsgsProfilesBecomeOnePatchOfQuadrilateralsWithListingAndStatistics) {
  Usgs_Dem dem;
  dem.profiles = 5, dem.rows = 6;
  Write_File(dir / "grid.dem", dem.text());
  ASSERT_EQ(import("grid.dem"), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
  ASSERT_NE(mesh, nullptr);
  // Five profiles of six rows have 4 by 5 steps between them, which makes 20 quadrilaterals over
  // 30 vertices.
  EXPECT_EQ(mesh->polygons, 4 * 5);
  EXPECT_EQ(mesh->vertices.count, 30);
  EXPECT_EQ(import_io_test::parent_of("patch[1][1]"), "grid");
  for (int i = 0; i < mesh->polygons; ++i) EXPECT_EQ(mesh->vertices_per_polygon[i], 4);
  EXPECT_TRUE(messages_contain("\tNumber of profiles = 5\n"));
  EXPECT_TRUE(messages_contain(" Universal Transverse Mercator (UTM)\n"));
  EXPECT_TRUE(messages_contain("\tUTM coordinates of the quadrangle:\n"));
  EXPECT_TRUE(messages_contain("\tDEM data description: test grid written from the la\n") ||
              messages_contain("\tDEM data description: test grid"));
  EXPECT_TRUE(messages_contain("\tNumber of sub-objects created = 1\n"));
  EXPECT_TRUE(messages_contain("\tNumber of polygons created = 20\n"));
  // Centred: the samples' own extent runs from -45 to 45 north to south.
  float lo = 1e30f, hi = -1e30f;
  for (const LdVector& v : vertices(mesh)) lo = std::min(lo, v.z), hi = std::max(hi, v.z);
  // Six rows 30 apart span 5 * 30 = 150, and centring puts half of that on each side of 0.
  EXPECT_FLOAT_EQ(lo, -75.0f);
  EXPECT_FLOAT_EQ(hi, 75.0f);
}

TEST_F(DemImport, UsgsTriangulatedAndSplitIntoPatchesOfTheSubGridSize) {
  Usgs_Dem dem;
  dem.profiles = 12, dem.rows = 12;
  Write_File(dir / "big.dem", dem.text());
  ASSERT_EQ(import("big.dem", {{"sub_grid_size", 5, nullptr}, {"triangulate_data", 1, nullptr}}), 0);
  // 11 steps each way in patches of 5: 3 x 3 patches.
  for (int b = 1; b <= 3; ++b)
    for (int p = 1; p <= 3; ++p)
      ASSERT_NE(mesh_of(("patch[" + std::to_string(b) + "][" + std::to_string(p) + "]").c_str()), nullptr) << b << p;
  // Twelve samples give 11 steps, cut into 5 + 5 + 1. The first patch has 25 cells of two
  // triangles, the corner patch a single cell, and all together 11 * 11 * 2 = 242 triangles.
  EXPECT_EQ(mesh_of("patch[1][1]")->polygons, 2 * 25);
  EXPECT_EQ(mesh_of("patch[3][3]")->polygons, 2 * 1);
  EXPECT_TRUE(messages_contain("\tNumber of polygons created = 242\n"));
}

// One row of the skip factor table. Profile numbers in `kept` count from 1, as in the file.
struct Kept_Case {
  const char* what;
  int profiles;
  int skip;
  std::vector<int> kept;  // profiles whose southern sample is kept, west to east
};

TEST_F(DemImport, SkipFactorKeepsEveryNthProfileAndTheLast) {
  // Kept profiles start at 1 and go up by the skip factor, and the last profile is kept even when
  // the stride misses it: with 9 profiles and a skip of 3 the stride gives 1, 4, 7, then 10, which
  // does not exist, so 9 takes its place.
  const Kept_Case cases[] = {
      {"10 profiles", 10, 3, {1, 4, 7, 10}},
      {"9 profiles", 9, 3, {1, 4, 7, 9}},
      {"skip 1", 4, 1, {1, 2, 3, 4}},
      {"all in the first two columns", 4, 3, {1, 4}},
  };
  for (const Kept_Case& c : cases) {
    // Each case makes a patch of the same name, so the scene is emptied first; otherwise mesh_of
    // could find the patch of an earlier case.
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Usgs_Dem dem;
    dem.profiles = c.profiles, dem.rows = 10;
    // The height encodes its origin: profile 7, row 0 is 7000. The southern row has r = 0, so its
    // heights are plain multiples of 1000 that name the profiles kept.
    dem.elevation = [](int p, int r) { return 1000 * p + r; };
    Write_File(dir / "skip.dem", dem.text());
    ASSERT_EQ(import("skip.dem", {{"skip_factor", c.skip, nullptr}}), 0) << c.what;
    LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
    ASSERT_NE(mesh, nullptr) << c.what;
    std::vector<int> expected;
    for (int p : c.kept) expected.push_back(1000 * p);
    EXPECT_EQ(south_row(mesh), expected) << c.what;
  }
}

TEST_F(DemImport, FixedWidthNumbersOfTheTextForm) {
  // `resolution` is written into the file as it stands, while `exponent` is the letter used for
  // the corner coordinates, so the two number forms vary separately.
  struct Case {
    const char* what;
    std::string resolution;
    char exponent;
    float step;
  };
  const Case cases[] = {
      {"blank exponent sign", "0.300000E 02", 'D', 30.0f},
      {"D exponent in the resolution", "0.300000D+02", 'E', 30.0f},
      {"E exponents in the corners", "0.300000E+02", 'E', 30.0f},
      {"finer resolution", "0.150000E+02", 'D', 15.0f},
  };
  for (const Case& c : cases) {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Usgs_Dem dem;
    // The text goes in unparsed so that odd spellings reach the reader, such as "0.300000E 02",
    // where a blank stands for the plus sign and the value must still be 30.
    dem.resolution = c.resolution;
    dem.exponent = c.exponent;
    Write_File(dir / "numbers.dem", dem.text());
    ASSERT_EQ(import("numbers.dem"), 0) << c.what;
    LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
    ASSERT_NE(mesh, nullptr) << c.what;
    std::set<float> xs;
    for (const LdVector& v : vertices(mesh)) xs.insert(v.x);
    ASSERT_GE(xs.size(), 2u) << c.what;
    // The set sorts the x values and drops repeats, so its first two entries belong to
    // neighbouring profiles and their distance is the resolution that was read.
    EXPECT_FLOAT_EQ(*std::next(xs.begin()) - *xs.begin(), c.step) << c.what;
  }
}

TEST_F(DemImport, NoDataElevationsWrittenTogetherAreTwoNumbersAndLeaveNoVertex) {
  Usgs_Dem dem;
  dem.profiles = 3, dem.rows = 4;
  // Each elevation fills a field of six characters. "-32767" uses all six, so two of them touch
  // without a blank and can be split by width only, not by spaces.
  dem.elevations_text = [](int p) {
    return p == 2 ? std::string("-32767-32767   105   106") : std::string("   100   101   102   103");
  };
  Write_File(dir / "holes.dem", dem.text());
  ASSERT_EQ(import("holes.dem"), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
  ASSERT_NE(mesh, nullptr);
  // Three profiles of four rows are 12 samples, less the two no-data ones in the middle profile.
  // That profile borders both columns of cells, so the gap costs cells on either side of it.
  EXPECT_EQ(mesh->vertices.count, 12 - 2);
  // Only the cells between rows 2 and 3 keep all four corners.
  EXPECT_EQ(mesh->polygons, 2);
}

// Checks the raw normal of a vertex first, then the normals stored in the scene, which differ in
// length.
TEST_F(DemImport, FlatUsgsNormalsShortenWhereNeighboursAreMissing) {
  // Edges of a flat lattice with steps of 30: west, north (-z), east, south.
  const LdVector w{-30, 0, 0}, n{0, 0, -30}, e{30, 0, 0}, s{0, 0, 30};
  struct Case {
    const char* what;
    const LdVector *west, *north, *east, *south;
    float y;
  };
  // The lengths come to a quarter for each pair of adjoining neighbours present: four pairs give
  // 1, west-north and north-east give 0.5, north-east alone 0.25. With no neighbour the result is
  // the zero vector, not an upward one.
  const Case cases[] = {
      {"all four", &w, &n, &e, &s, 1.0f},
      {"no south (b = 0)", &w, &n, &e, nullptr, 0.5f},
      {"no west, no south", nullptr, &n, &e, nullptr, 0.25f},
      {"none", nullptr, nullptr, nullptr, nullptr, 0.0f},
  };
  for (const Case& c : cases) {
    const LdVector normal = Terrain_Vertex_Normal(c.west, c.north, c.east, c.south);
    EXPECT_FLOAT_EQ(normal.y, c.y) << c.what;
    EXPECT_EQ(normal.x, 0.0f) << c.what;
    EXPECT_EQ(normal.z, 0.0f) << c.what;
  }
  // Ground rising to the north leans its normal south (+z).
  const LdVector up_north{0, 10, -30};
  EXPECT_GT(Terrain_Vertex_Normal(&w, &up_north, &e, &s).z, 0.0f);

  // The scene keeps them as unit normals.
  Usgs_Dem dem;
  dem.profiles = 3, dem.rows = 3;
  dem.elevation = [](int, int) { return 50; };
  Write_File(dir / "flat.dem", dem.text());
  ASSERT_EQ(import("flat.dem"), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->normals.count, 9);
  // Eight of the nine vertices lie on the border and lack neighbours, so a y of 1 for all of them
  // shows that the shortened normals were brought to unit length.
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(mesh->normals.values[i].y, 1.0f) << i;
}

TEST_F(DemImport, AProfileWithTheWrongNumberFailsAndLeavesNothing) {
  Usgs_Dem dem;
  dem.profiles = 40, dem.rows = 4;
  // Profile 38 claims to be 39. With patches of 5 steps it lies in the eighth strip, so the error
  // comes late in the file and whatever was built for the earlier strips has to be gone as well.
  dem.number = [](int p) { return p == 38 ? 39 : p; };
  Write_File(dir / "bad.dem", dem.text());
  EXPECT_EQ(import("bad.dem", {{"sub_grid_size", 5, nullptr}}), 1);
  EXPECT_TRUE(reported("Error encountered in USGS DEM file: invalid profile number."));
  EXPECT_EQ(objects(), 0);
  EXPECT_EQ(instances(), 0);
}

// Runs files that are each wrong in one way through the importer. Every case must fail with status
// 1, give its own message and leave neither objects nor instances.
TEST_F(DemImport, DamagedOrImpossibleUsgsFilesAreRefusedAndLeaveNothing) {
  struct Case {
    const char* what;
    std::function<std::string()> file;
    const char* message;
  };
  // Turns a change to a default DEM into a function that yields the file's text. The inner lambda
  // copies `change`, because the parameter is gone by the time the case is run.
  auto with = [](std::function<void(Usgs_Dem&)> change) {
    return [change] {
      Usgs_Dem dem;
      change(dem);
      return dem.text();
    };
  };
  // Records are 1024 bytes long: cutting at 3 * 1024 + 160 keeps record A, profiles 1 and 2 and
  // the start of profile 3. A first sample at -30 is a whole step south of the grid and is
  // refused, where one at -20 would still be taken.
  const Case cases[] = {
      {"ends inside record A", [] { return Usgs_Dem().text().substr(0, 800); }, "the data ends inside record A"},
      {"ends inside a profile", [] { const std::string t = Usgs_Dem().text(); return t.substr(0, 3 * 1024 + 160); },
       "the data ends inside profile 3"},
      {"zero resolution", with([](Usgs_Dem& d) { d.resolution = "0.000000E+00"; }), "resolution of 0 or less"},
      {"negative resolution", with([](Usgs_Dem& d) { d.resolution = "-.300000E+02"; }), "resolution of 0 or less"},
      {"north below south", with([](Usgs_Dem& d) { d.rows = -3; }), "north edge"},
      {"sample south of the grid", with([](Usgs_Dem& d) { d.first_y = -30.0; }),
       "The index of a sampling point is outside of the grid's extent."},
      {"more profiles than bytes", [] {
         std::string t = Usgs_Dem().text();
         // Overwrites two integer fields of six characters in record A; the second promises 90000
         // profiles in a file that has only a few.
         put(t, 852, i6(1) + i6(90000));
         return t;
       },
       "more profiles than the file can hold"},
  };
  for (const Case& c : cases) {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    // Two cases expect the same message, so a report left over from one would let the next pass
    // without having reported anything.
    import_io_test::messages().clear();
    import_io_test::toolkit_reports().clear();
    Write_File(dir / "damaged.dem", c.file());
    EXPECT_EQ(import("damaged.dem"), 1) << c.what;
    EXPECT_TRUE(reported(c.message)) << c.what;
    EXPECT_EQ(objects(), 0) << c.what;
    EXPECT_EQ(instances(), 0) << c.what;
  }
}

TEST_F(DemImport, AGridLargerThanTheFileCouldFillIsRefusedBeforeItIsSized) {
  // Takes a valid file and moves only its north edge. The corners are fields of 24 characters from
  // offset 546 on; fields 3 and 5, counted from 0, are the northings of the two northern corners.
  // The profiles keep their few samples.
  auto stretched = [](double north) {
    std::string t = Usgs_Dem().text();
    put(t, 546 + 3 * 24, d24(north));
    put(t, 546 + 5 * 24, d24(north));
    return t;
  };
  // At a resolution of 30 this asks for over 33 million steps in each profile.
  Write_File(dir / "tall.dem", stretched(1e9));
  EXPECT_EQ(import("tall.dem"), 1);
  EXPECT_TRUE(reported("more samples per profile than the file can hold"));
  // 2000 steps fit the file as profiles, not as one square patch.
  Write_File(dir / "one.dem", stretched(2000 * 30.0));
  EXPECT_EQ(import("one.dem", {{"create_one_object", 1, nullptr}}), 1);
  EXPECT_TRUE(reported("is larger than the file can hold"));
  EXPECT_EQ(objects(), 0);
  // The same file is accepted when it is split into patches of 30 steps, so the refusal above
  // concerns the size of the single patch and not the file itself.
  EXPECT_EQ(import("one.dem"), 0);
}

TEST_F(DemImport, ASampleLessThanAStepSouthStartsAtTheFirstRow) {
  Usgs_Dem dem;
  // Two thirds of a step of 30 below the southern edge, so less than one whole step; -30 would be
  // refused as outside the grid.
  dem.first_y = -20.0;
  Write_File(dir / "south.dem", dem.text());
  ASSERT_EQ(import("south.dem"), 0);
  ASSERT_NE(mesh_of("patch[1][1]"), nullptr);
}

TEST_F(DemImport, LastKeptSampleStaysInsideItsColumn) {
  // 31 rows at skip 3: 10 kept steps and columns of 32 samples. Profiles
  // that start 22 kept steps north pass the extent check with 31 / 3 = 10
  // more, yet keep 11 samples: the last would land past the column.
  Usgs_Dem dem;
  dem.profiles = 4, dem.rows = 31;
  // A kept step is 3 * 30 = 90, so the profiles begin at index 22. Eleven kept samples would fill
  // 22 to 32, but a column of 32 samples ends at index 31. The import must succeed with the last
  // one dropped.
  dem.first_y = 22 * 90.0;
  Write_File(dir / "edge.dem", dem.text());
  EXPECT_EQ(import("edge.dem", {{"skip_factor", 3, nullptr}}), 0);
}

// --- options ------------------------------------------------------------------

TEST_F(DemImport, OutOfRangeOptionsAreReportedReplacedAndSaved) {
  Usgs_Dem dem;
  Write_File(dir / "grid.dem", dem.text());
  // The values lie just outside their limits or at 0. None of them stops the import: it reports
  // each one, goes on with a replacement and returns 0.
  ASSERT_EQ(import("grid.dem", {{"sub_grid_size", 4, nullptr}, {"sea_level", 0, "10001"},
                                {"sphere_radius", 0, "999"}, {"skip_factor", 0, nullptr}}),
            0);
  EXPECT_TRUE(reported("The sub-grid size parameter is out of range (4). It must lie in the range 5 to 100. "
                       "Defaulting grid size to 30."));
  EXPECT_TRUE(reported("The sea level parameter is out range (10001).  It must lie in the range -10000 to 10000. "
                       "Defaulting to 0."));
  EXPECT_TRUE(reported("The sphere radius parameter is out range (999)."));
  EXPECT_TRUE(reported("The skip factor parameter is out of range (0)."));
  // The replacements are written back to the globals, which is why the file saved below holds 30
  // and 60000 and not the values passed in.
  EXPECT_EQ(dem_grid_size, 30);
  EXPECT_EQ(dem_sea_level, 0);
  EXPECT_EQ(dem_sphere_radius, 60000);
  EXPECT_EQ(dem_skip_factor, 3);
  std::string file = (dir / "dem.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_USGS_DEM(file, nullptr), 0);
  const std::string saved = vx_test_support::Read_File(dir / "dem.ini");
  // A find anchored at position 0 tests that the file begins with this line.
  EXPECT_EQ(saved.rfind("# Default options for the USGS .DEM geometry import converter.\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("sub_grid_size = 30\n"), std::string::npos) << saved;
  // Searching for neighbouring lines in one string also fixes their order in the saved file.
  EXPECT_NE(saved.find("list_header_info = 1\ncreate_one_object = 0\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("sea_level = 0\nmap_to_sphere = 0\nsphere_radius = 60000\napply_water = 1\n"),
            std::string::npos)
      << saved;
  // Both values differ from the 0 and 3 now in the globals, so finding them afterwards proves that
  // they were read from the file.
  Write_File(dir / "dem.ini", "[Preferences]\nsea_level = 250\nskip_factor = 2\n");
  ASSERT_EQ(RestoreImportConvertOptions_USGS_DEM(file, nullptr), 0);
  EXPECT_EQ(dem_sea_level, 250);
  EXPECT_EQ(dem_skip_factor, 2);
}

TEST_F(DemImport, TextOptionsReadAsAtoiAndProbesReadNothing) {
  const char* names[] = {"sea_level", "sphere_radius", nullptr};
  const void* values[] = {"250 metres", "no digits", nullptr};
  // This test calls the importer directly without the fixture's table of defaults, so the options
  // it does not pass have to be set here.
  dem_init_import_variables();
  std::int32_t status = -7;
  // Without a file name the import fails; the options are taken first.
  ImportConverter_USGS_DEM(names, values, &status, nullptr);
  // Reading stops at the first character that is no digit, so "250 metres" gives 250, and a text
  // without digits gives 0.
  EXPECT_EQ(dem_sea_level, 250);
  EXPECT_EQ(dem_sphere_radius, 60000);  // 0, out of range, replaced
  Gtopo30 set;
  set.samples = {{1, 2}, {3, 4}};
  write_gtopo30("probe", set);
  const std::string probe = (dir / "probe.dem").string();
  // With this name in place of "filename" the importer only checks the file: it answers 0 for a
  // set it accepts and adds nothing to the scene.
  const char* probe_names[] = {"validate_header_2", nullptr};
  const void* probe_values[] = {probe.c_str(), nullptr};
  status = -7;
  ImportConverter_USGS_DEM(probe_names, probe_values, &status, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(objects(), 0);
}

// A result of 1 means a binary grid. A file with no '0' character is taken for one, which covers
// the short and the blank file, and so is a file with a byte above 127 even among zeros. A file
// that cannot be opened gives 0.
TEST_F(DemImport, FormIsToldByZerosAndHighBytes) {
  Write_File(dir / "text.dem", Usgs_Dem().text());
  EXPECT_EQ(DEM_is_GTOPO30((dir / "text.dem").string().c_str()), 0);
  Write_File(dir / "short.dem", "12345");
  EXPECT_EQ(DEM_is_GTOPO30((dir / "short.dem").string().c_str()), 1);
  Write_File(dir / "high.dem", std::string(100, '0') + "\x80" + std::string(100, '0'));
  EXPECT_EQ(DEM_is_GTOPO30((dir / "high.dem").string().c_str()), 1);
  Write_File(dir / "blank.dem", std::string(1000, ' '));
  EXPECT_EQ(DEM_is_GTOPO30((dir / "blank.dem").string().c_str()), 1);
  EXPECT_EQ(DEM_is_GTOPO30((dir / "missing.dem").string().c_str()), 0);
}

// Grid samples may read like UTF-16 text: -257 is FE FF, a mark, and a
// height of 1 to 127 m a NUL and an ASCII byte. A grid with its header
// beside it is read as a grid, however its samples begin; the same bytes
// alone are taken for text saved as UTF-16, which the USGS reader refuses
// by name. A grid that begins with -2 (FF FE) never reads as text.
TEST_F(DemImport, GridSamplesThatReadLikeUTF16TextAreAGridBesideItsHeader) {
  // As 16-bit samples with the high byte first, these begin with FE FF, FF FE and 00 41, the last
  // being a NUL followed by the letter A.
  for (const int first : {-257, -2, 65}) {
    SCOPED_TRACE(first);
    Gtopo30 set;
    set.samples = {{first, 66, 67, 68, 69}, {70, 71, 72, 73, 74}, {75, 76, 77, 78, 79}};
    write_gtopo30("wide", set);
    ASSERT_EQ(import("wide.dem"), 0);
    ASSERT_NE(mesh_of("patch[1][1]"), nullptr);
    EXPECT_EQ(mesh_of("patch[1][1]")->vertices.count, 15);
    EXPECT_FALSE(messages_contain("UTF-16"));
    // Only the header goes; the grid's bytes and the other side files stay the same, so a
    // different answer can come only from the missing header.
    std::filesystem::remove(dir / "wide.hdr");
    EXPECT_EQ(DEM_is_GTOPO30((dir / "wide.dem").c_str()), first == -2 ? 1 : 0);
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
  }
}

// --- default surface and camera -----------------------------------------------

// The values of the camera "DEM camera", which must exist and be active.
struct Dem_Camera {
  // All fields start at zero or null, so a failed inquiry leaves known values for the checks that
  // follow it.
  float from[3] = {}, at[3] = {}, up[3] = {}, window[2] = {}, clipping[2] = {}, focal = 0;
  LdToken fit = nullptr;
  std::int32_t active = 0;
};

// Reads the camera and checks what terrain and globe have in common, leaving position and target
// to the caller. The checks are EXPECT ones because a fatal gtest assertion cannot be used in a
// function that returns a value.
Dem_Camera dem_camera() {
  Dem_Camera c;
  // Each token is followed by the address for its value, the parts are divided by Lt_CMDSEP and
  // the list closes with Lt_CMDEND. The compiler cannot check the types in such a list, so each
  // field must match its token.
  EXPECT_EQ(Lx_Inquire_Camera("DEM camera", Lt_LOOKFROM, c.from, Lt_CMDSEP, Lt_LOOKAT, c.at, Lt_CMDSEP, Lt_LOOKUP,
                              c.up, Lt_CMDSEP, Lt_WINDOW, c.window, Lt_CMDSEP, Lt_CLIPPING, c.clipping, Lt_CMDSEP,
                              Lt_FOCALLENGTH, &c.focal, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, &c.fit, Lt_CMDSEP, Lt_ACTIVE,
                              &c.active, Lt_CMDEND),
            0);
  EXPECT_EQ(c.active, 1);
  EXPECT_FLOAT_EQ(c.up[1], 1.0f);
  EXPECT_FLOAT_EQ(c.up[0] + c.up[2], 0.0f);
  EXPECT_FLOAT_EQ(c.window[0], 10.0f);
  EXPECT_FLOAT_EQ(c.window[1], 10.0f);
  EXPECT_FLOAT_EQ(c.clipping[0], 0.01f);
  EXPECT_EQ(c.clipping[1], std::numeric_limits<float>::max());
  EXPECT_FLOAT_EQ(c.focal, 20.0f);
  EXPECT_EQ(c.fit, Lt_TYPE4);
  return c;
}

TEST_F(DemImport, DefaultSurfaceAndCamera) {
  Write_File(dir / "grid.dem", Usgs_Dem().text());
  ASSERT_EQ(import("grid.dem", {{"add_default_2d_texture", 1, nullptr}, {"add_default_camera", 1, nullptr}}), 0);
  // The camera looks down on the terrain from the south-west, as far back
  // as it rises.
  const Dem_Camera camera = dem_camera();
  // West is -x and south is +z: the camera stands `back` to the west, the same distance to the
  // south and 0.6 of it above its target. The tolerances grow with the distance, as the size of
  // the terrain sets the scale.
  const float back = camera.at[0] - camera.from[0];
  EXPECT_GT(back, 0.0f);
  EXPECT_NEAR(camera.from[2] - camera.at[2], back, 1e-3f * back);
  EXPECT_NEAR(camera.from[1] - camera.at[1], 0.6f * back, 1e-3f * back);
  // The default surface hangs on the instance named after the file, above the patches, so that
  // they can all take it from there.
  Comm_Type* root = import_io_test::instance("grid");
  ASSERT_NE(root, nullptr);
  ASSERT_NE(LX_Instance_Of(root)->surface, nullptr);
  EXPECT_STREQ(LX_Instance_Of(root)->surface->name, "default dem surface");
  EXPECT_NE(lookup_name(&curr_scene->textures, "default dem texture"), nullptr);
  // A scale is one over the repeat count, so 5 gives 0.2. For a tiny count the two differ: u falls
  // back to 1, while v still gives 1 / 0.00005 = 20000.
  EXPECT_FLOAT_EQ(Terrain_U_Scale(5.0f), 0.2f);
  EXPECT_FLOAT_EQ(Terrain_V_Scale(5.0f), 0.2f);
  EXPECT_FLOAT_EQ(Terrain_U_Scale(0.00005f), 1.0f);
  EXPECT_FLOAT_EQ(Terrain_V_Scale(0.00005f), 20000.0f);

  // The 3D texture alone.
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  ASSERT_EQ(import("grid.dem", {{"add_default_3d_texture", 1, nullptr}}), 0);
  ASSERT_NE(LX_Instance_Of(import_io_test::instance("grid"))->surface, nullptr);
  EXPECT_STREQ(LX_Instance_Of(import_io_test::instance("grid"))->surface->name, "default dem surface");
  EXPECT_NE(lookup_name(&curr_scene->textures, "default dem texture"), nullptr);

  // Both textures asked for: no default surface.
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  ASSERT_EQ(import("grid.dem", {{"add_default_2d_texture", 1, nullptr}, {"add_default_3d_texture", 1, nullptr}}),
            0);
  EXPECT_EQ(LX_Instance_Of(import_io_test::instance("grid"))->surface, nullptr);
}

// --- GTOPO30 ---------------------------------------------------------------

std::vector<std::vector<int>> ramp(int rows, int columns) {
  std::vector<std::vector<int>> s(static_cast<std::size_t>(rows), std::vector<int>(static_cast<std::size_t>(columns)));
  // Heights are 100 + 10 * row + column, so with up to ten columns every sample is unique and
  // names its place: 137 is row 3, column 7.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) s[r][c] = 100 + 10 * r + c;
  return s;
}

TEST_F(DemImport, GtopoFlatGridKeepsItsSamplesWithUpwardNormals) {
  Gtopo30 set;
  set.samples = std::vector<std::vector<int>>(4, std::vector<int>(5, 70));
  write_gtopo30("E020N40", set, "DEM");
  ASSERT_EQ(import("E020N40.DEM"), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
  ASSERT_NE(mesh, nullptr);
  // Four rows of five samples leave 3 by 4 cells. The rows are what the listing counts as
  // profiles.
  EXPECT_EQ(mesh->polygons, 3 * 4);
  EXPECT_EQ(mesh->vertices.count, 20);
  for (int i = 0; i < mesh->normals.count; ++i) {
    EXPECT_FLOAT_EQ(mesh->normals.values[i].y, 1.0f) << i;
    EXPECT_FLOAT_EQ(mesh->normals.values[i].x, 0.0f) << i;
  }
  EXPECT_TRUE(messages_contain("\tDEM data description: GEOGRAPHIC\n"));
  EXPECT_TRUE(messages_contain("\tNumber of profiles = 4\n"));
  EXPECT_TRUE(messages_contain("\tGeographic coordinates of the quadliteral:\n"));
  // Centred, rows run south: the first row at -z.
  float lo = 1e30f, hi = -1e30f;
  for (const LdVector& v : vertices(mesh)) lo = std::min(lo, v.z), hi = std::max(hi, v.z);
  // A GTOPO30 grid is centred by its number of rows, not by its steps: four rows of 8.33 put the
  // first at -16.67, and three steps on the last lies at 8.33. The samples are therefore not
  // symmetric about 0, unlike those of a USGS file.
  EXPECT_NEAR(lo, -0.5 * 4 * 8.333333333, 1e-3);
  EXPECT_NEAR(hi, lo + 3 * 8.333333333, 1e-3);
}

TEST_F(DemImport, GtopoNormalsLeanAwayFromRisingGround) {
  Gtopo30 set;
  set.samples = {{100, 100, 100}, {50, 50, 50}, {0, 0, 0}};  // falls to the south
  write_gtopo30("slope", set);
  // The southern row has height 0; a sea level of -100 keeps it as land, well above the water.
  ASSERT_EQ(import("slope.dem", {{"sea_level", 0, "-100"}}), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
  ASSERT_NE(mesh, nullptr);
  // The ground rises to the north (-z): its normals lean south (+z).
  const LdVector& n = mesh->normals.values[4];
  EXPECT_GT(n.z, 0.0f);
  EXPECT_GT(n.y, 0.0f);
}

TEST_F(DemImport, GtopoOnTheSphereEveryVertexAtRadiusPlusHeight) {
  Gtopo30 set;
  set.samples = ramp(4, 6);
  write_gtopo30("globe", set);
  ASSERT_EQ(import("globe.dem", {{"map_to_sphere", 0, "1"}, {"add_default_camera", 1, nullptr}}), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->vertices.count, 24);
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 6; ++b) {
      const LdVector& v = mesh->vertices.values[a * 6 + b];
      // Vertices are stored row by row, six to a row. Floats near 60000 are about 0.004 apart, so
      // 0.05 leaves room for rounding and still tells neighbouring heights, 1 apart, from each
      // other.
      EXPECT_NEAR(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z), 60000.0 + 100 + 10 * a + b,
                  0.05);
    }
  // Over the globe the camera stands at twice the radius, looking at its
  // centre.
  const Dem_Camera camera = dem_camera();
  EXPECT_NEAR(std::sqrt(double(camera.from[0]) * camera.from[0] + double(camera.from[1]) * camera.from[1] +
                        double(camera.from[2]) * camera.from[2]),
              120000.0, 1.0);
  EXPECT_FLOAT_EQ(camera.at[0] + camera.at[1] + camera.at[2], 0.0f);
}

TEST_F(DemImport, GtopoNoDataBecomesTheSeaLevelAndWaterGetsBlueWater) {
  Gtopo30 set;
  // Row 0 under water (no data and 0), rows 1 and 2 land.
  set.samples = {{-9999, -9999, -9999}, {40, 40, 40}, {50, 50, 50}};
  write_gtopo30("coast", set);
  ASSERT_EQ(import("coast.dem", {{"sea_level", 0, "10"}}), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertices.count, 9);
  // The sample of -9999 is not dropped as in a USGS file: its vertex stays, raised to the sea
  // level of 10, and the count remains nine.
  EXPECT_FLOAT_EQ(mesh->vertices.values[0].y, 10.0f);
  ASSERT_EQ(mesh->polygons, 4);
  // The first row of cells touches land at its south corners: all land.
  for (int p = 0; mesh->surfaces && p < 4; ++p)
    EXPECT_STRNE(mesh->surfaces[p] ? mesh->surfaces[p]->name : "", "Blue Water") << p;

  // A patch entirely under water: the instance carries "Blue Water".
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  // Every sample is no data or below the sea level of 10. With nothing to tell apart inside the
  // patch, the surface is put on its instance instead of on single polygons.
  set.samples = {{-9999, 0, 0}, {0, 0, 0}};
  write_gtopo30("sea", set);
  ASSERT_EQ(import("sea.dem", {{"sea_level", 0, "10"}}), 0);
  Comm_Type* patch = import_io_test::instance("patch[1][1]");
  ASSERT_NE(patch, nullptr);
  ASSERT_NE(LX_Instance_Of(patch)->surface, nullptr);
  EXPECT_STREQ(LX_Instance_Of(patch)->surface->name, "Blue Water");
}

TEST_F(DemImport, GtopoTrianglesAreWaterOrLandByTheirOwnCorners) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> samples;
    std::vector<bool> water;  // per triangle, in the order made
  };
  // Sea level 10; rows run south, so lattice a is the row and b the
  // column. The last cell lies all under water, keeping the patch mixed.
  const Case cases[] = {
      {"20 at (a+1, b+1)", {{5, 5, 0, 0}, {5, 20, 0, 0}}, {false, false, false, true, true, true}},
      {"20 at (a, b+1)", {{5, 20, 0, 0}, {5, 5, 0, 0}}, {true, false, false, false, true, true}},
  };
  for (const Case& c : cases) {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Gtopo30 set;
    set.samples = c.samples;
    write_gtopo30("cell", set);
    ASSERT_EQ(import("cell.dem", {{"sea_level", 0, "10"}, {"triangulate_data", 1, nullptr}}), 0) << c.what;
    LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
    ASSERT_NE(mesh, nullptr) << c.what;
    ASSERT_EQ(mesh->polygons, 6) << c.what;
    ASSERT_NE(mesh->surfaces, nullptr) << c.what;
    // An empty entry repeats the surface of the polygon before.
    const Surface_Type* surface = nullptr;
    for (int p = 0; p < 6; ++p) {
      if (mesh->surfaces[p]) surface = mesh->surfaces[p];
      // A null surface with none before it counts as land.
      const bool water = surface && std::strcmp(surface->name, "Blue Water") == 0;
      EXPECT_EQ(water, c.water[p]) << c.what << " triangle " << p;
    }
  }
}

TEST_F(DemImport, GtopoSkipFactorKeepsTheLastColumnAndRow) {
  Gtopo30 set;
  // Of the eight columns the stride of 3 would keep 0, 3 and 6; column 7 replaces 6, so the row
  // still has three samples and the grid reaches its eastern edge. The seven rows end on the
  // stride already.
  set.samples = ramp(7, 8);
  write_gtopo30("skip", set);
  ASSERT_EQ(import("skip.dem", {{"skip_factor", 3, nullptr}}), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
  ASSERT_NE(mesh, nullptr);
  // Rows 0, 3 and 6; columns 0, 3 and, in the place of 6, the last one.
  std::vector<int> heights;
  for (int i = 0; i < mesh->vertices.count; ++i) heights.push_back(static_cast<int>(mesh->vertices.values[i].y));
  const std::vector<int> expected = {100, 103, 107, 130, 133, 137, 160, 163, 167};
  EXPECT_EQ(heights, expected);
}

TEST_F(DemImport, GtopoSideFilesKeepTheExtensionCaseOrTryTheOther) {
  Gtopo30 set;
  set.samples = ramp(3, 3);
  // Written one by one because write_gtopo30 gives all side files the same case. Here .STX matches
  // the case of .DEM, while .hdr and .prj do not and must be found by trying the other case.
  Write_File(dir / "W020N40.DEM", set.grid());
  Write_File(dir / "W020N40.hdr", set.header());
  Write_File(dir / "W020N40.STX", set.statistics());
  Write_File(dir / "W020N40.prj", set.projection());
  ASSERT_EQ(import("W020N40.DEM"), 0);
  EXPECT_NE(mesh_of("patch[1][1]"), nullptr);
}

TEST_F(DemImport, GtopoProjectionWithoutUnitsTakesMeters) {
  Gtopo30 set;
  set.samples = ramp(3, 3);
  set.units = "";
  write_gtopo30("nounits", set);
  ASSERT_EQ(import("nounits.dem"), 0);
  EXPECT_TRUE(reported("gives no Units; taking METERS."));
  LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
  ASSERT_NE(mesh, nullptr);
  // Metres: the step is XDIM itself, not a thousand times it.
  EXPECT_NEAR(mesh->vertices.values[1].x - mesh->vertices.values[0].x, 0.008333333333, 1e-6);
}

TEST_F(DemImport, RefusedGtopoSetsLeaveNothing) {
  struct Case {
    const char* what;
    std::function<void(Gtopo30&)> change;
    std::vector<const char*> messages;
  };
  // Some cases expect two messages, one from the reader of the side file and one from the
  // converter that gives up because of it. A SKIPBYTES line is refused even with the value 0.
  const Case cases[] = {
      {"SKIPBYTES", [](Gtopo30& s) { s.extra_header = "SKIPBYTES 0\n"; },
       {"Error encountered in USGS DEM Header file: Invalid Header file", "ConvertNewDEMFile(): Invalid header file"}},
      {"Zunits FEET", [](Gtopo30& s) { s.zunits = "FEET"; },
       {"DEM_Project_Read(): Invalid Zunits FEET", "ConvertNewDEMFile(): Invalid project file"}},
      {"Units FEET", [](Gtopo30& s) { s.units = "FEET"; }, {"DEM_Project_Read(): Invalid Units FEET"}},
      {"NROWS -1", [](Gtopo30& s) { s.rows_override = -1; },
       {"NROWS and NCOLS must be 1 or more"}},
      {"NBITS 12", [](Gtopo30& s) { s.bits = 12; }, {"NBITS must be 8 or 16"}},
      {"XDIM 0", [](Gtopo30& s) { s.xdim = 0.0; }, {"XDIM and YDIM must be above 0"}},
      {"more rows than the grid holds", [](Gtopo30& s) { s.rows_override = 1000000; },
       {"the grid it describes is larger than the grid file"}},
  };
  for (const Case& c : cases) {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    import_io_test::messages().clear();
    import_io_test::toolkit_reports().clear();
    Gtopo30 set;
    // The set is valid until `change` alters one thing in it, so a refusal can be put down to that
    // one change.
    set.samples = ramp(3, 4);
    c.change(set);
    write_gtopo30("refused", set);
    EXPECT_EQ(import("refused.dem"), 1) << c.what;
    for (const char* m : c.messages) EXPECT_TRUE(reported(m)) << c.what << ": " << m;
    EXPECT_EQ(objects(), 0) << c.what;
    EXPECT_EQ(instances(), 0) << c.what;
  }
}

TEST_F(DemImport, EightBitGtopoSamples) {
  Gtopo30 set;
  set.samples = {{1, 2, 3}, {4, 5, 6}};
  set.bits = 8;
  write_gtopo30("bytes", set);
  ASSERT_EQ(import("bytes.dem"), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("patch[1][1]");
  ASSERT_NE(mesh, nullptr);
  // Vertex 5 is row 1, column 2, the last sample. Reading it as 6 shows that each sample was taken
  // as one byte through to the end of the grid.
  EXPECT_FLOAT_EQ(mesh->vertices.values[5].y, 6.0f);
}

}  // namespace
