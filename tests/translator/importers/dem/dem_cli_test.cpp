// Elevation models through the real vx program, with fixtures written by
// GDAL (a USGS DEM from its own writer, and a GTOPO30 set that gdalinfo
// reads back) and the translation checked by assimp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

// Drives the real vx program on elevation files made on the spot in a scratch directory, and
// compares three views of the same data: gdalinfo confirms the heights in the input, vx reports
// how many polygons it made, and assimp reads the resulting OBJ. The order matters, as each
// program works on the file the one before it left there. The expected numbers all follow from the
// grid size, with heights counting up from a base value.
class Dem_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    // The program runs in the scratch directory, so relative names such as "out" resolve there,
    // and its search path points at the empty option files written by SetUp.
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Run_Result fixture(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{DEM_FIXTURE_SCRIPT};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return vx_test_support::Run_Program("/usr/bin/python3", all, dir.path);
  }
  // ASSERT_TRUE returns from this helper only: a missing program marks the test as failed, but the
  // test body goes on.
  static void need(const char* program) {
    ASSERT_TRUE(fs::exists(program)) << program << " is needed (scripts/install-deps.sh)";
  }
  // Lowest and highest y of assimp's listing ("Minimum point (x y z)").
  static double listed_y(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    // No real height comes near -1e30, so a missing label or an unreadable point fails the
    // comparison in the caller instead of passing as 0.
    if (at == std::string::npos) return -1e30;
    const std::size_t open = text.find('(', at);
    double x = 0, y = 0, z = 0;
    if (std::sscanf(text.c_str() + open, "(%lf %lf %lf)", &x, &y, &z) != 3) return -1e30;
    return y;
  }

  vx_test_support::Scratch_Dir dir;
};

TEST_F(Dem_Program, GdalUsgsDemBecomesOnePatchAssimpReads) {
  need("/usr/bin/gdal_translate");
  need("/usr/bin/assimp");
  ASSERT_EQ(fixture({"usgs", "g.dem", "10", "10", "100"}).status, 0);
  const Run_Result stats = vx_test_support::Run_Program("/usr/bin/gdalinfo", {"-stats", "g.dem"}, dir.path);
  ASSERT_EQ(stats.status, 0) << stats.err;
  // Ten by ten posts counting up from 100 end at 100 + 99 = 199.
  EXPECT_NE(stats.out.find("Minimum=100.000, Maximum=199.000"), std::string::npos) << stats.out;

  const Run_Result r = vx({"-i", "dem", "-in-dem-skip-factor", "=", "1", "-o=wave", "-od=out", "g.dem"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The colour map of the terrain texture ships beside the program.
  EXPECT_EQ(r.err.find("cannot find the colour map 'mountain.cmp'"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\tNumber of profiles = 10\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Geographic\n"), std::string::npos) << r.out;
  // Polygons fill the gaps between posts, so 10 x 10 posts give 9 x 9 = 81.
  EXPECT_NE(r.out.find("\tNumber of polygons created = 81\n"), std::string::npos) << r.out;
  const std::string obj = vx_test_support::Read_File(dir / "out/g.obj");
  EXPECT_NE(obj.find("patch[1][1]"), std::string::npos);

  const Run_Result info = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "out/g.obj"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err;
  // Without "-r" assimp splits the four-sided cells into triangles: 2 x 81 = 162.
  EXPECT_EQ(listed_number(info.out, "Faces:"), 162) << info.out;
  // Heights must arrive in y and unscaled, matching the range gdalinfo gave for the input.
  EXPECT_DOUBLE_EQ(listed_y(info.out, "Minimum point"), 100.0) << info.out;
  EXPECT_DOUBLE_EQ(listed_y(info.out, "Maximum point"), 199.0) << info.out;

  // Skip factor 3 keeps profiles 1, 4, 7 and 10 and rows alike: 3 x 3 cells.
  const Run_Result skip = vx({"-i", "dem", "-in-dem-skip-factor", "=", "3", "-o=wave", "-od=skip", "g.dem"});
  ASSERT_EQ(skip.status, 0) << skip.out << skip.err;
  EXPECT_NE(skip.out.find("\tNumber of polygons created = 9\n"), std::string::npos) << skip.out;
}

TEST_F(Dem_Program, ScriptGtopo30SetIsReadByGdalAndVx) {
  need("/usr/bin/gdalinfo");
  need("/usr/bin/assimp");
  ASSERT_EQ(fixture({"gtopo30", "E020N40.DEM", "12", "8", "100"}).status, 0);
  // The heights are raw numbers without a layout of their own; size and position stand in this
  // header, so the set is unreadable without it.
  ASSERT_TRUE(fs::exists(dir / "E020N40.HDR"));
  const Run_Result gdal = vx_test_support::Run_Program("/usr/bin/gdalinfo", {"-stats", "E020N40.DEM"}, dir.path);
  ASSERT_EQ(gdal.status, 0) << gdal.err;
  EXPECT_NE(gdal.out.find("Size is 12, 8"), std::string::npos) << gdal.out;
  // 12 x 8 = 96 posts counting up from 100 end at 195.
  EXPECT_NE(gdal.out.find("Min=100.000 Max=195.000"), std::string::npos) << gdal.out;

  const Run_Result r = vx({"-i", "dem", "-in-dem-skip-factor", "=", "1", "-o=wave", "-od=out", "E020N40.DEM"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\tDEM data description: GEOGRAPHIC\n"), std::string::npos) << r.out;
  // 11 x 7 cells lie between 12 x 8 posts, and the 77 become 154 triangles in assimp's count
  // below.
  EXPECT_NE(r.out.find("\tNumber of polygons created = 77\n"), std::string::npos) << r.out;
  const Run_Result info = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "out/E020N40.obj"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err << info.out;
  EXPECT_EQ(listed_number(info.out, "Faces:"), 154) << info.out;
}

TEST_F(Dem_Program, RefusedFileExitsWithAnErrorAndWritesNothing) {
  // Record A of a USGS DEM takes 1024 bytes, so 600 characters end inside it.
  Write_File(dir / "cut.dem", std::string(600, '0'));
  const Run_Result r = vx({"-i", "dem", "-o=wave", "-od=out", "cut.dem"});
  EXPECT_NE(r.status, 0) << r.out;
  // Both streams are joined because the test does not fix which one carries the message.
  EXPECT_NE((r.out + r.err).find("is cut short: it ends at byte 600, inside record A"), std::string::npos) << r.out << r.err;
  EXPECT_FALSE(fs::exists(dir / "out/cut.obj"));
}

}  // namespace
