// Strata StudioPro files through the real vx program, checked by Debian's
// readers: assimp counts the faces and materials of the OBJ we write, the
// TIFF written from an image map is read by tiffinfo and tifftopnm, and a
// file wrapped in MacBinary by macstream gives the same scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/translator/importers/importer_test_support.h"

namespace {

using namespace importer_test;
namespace fs = std::filesystem;

class StrataProgram : public Vx_Run {
 protected:
  vx_test_support::Run_Result assimp(const std::string& file) { return run("/usr/bin/assimp", {"info", file}); }
};

TEST_F(StrataProgram, PlainCommandImportsMeshesLightsCamerasAndSurfaces) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  copy_fixture("strata", "every_class.vis");
  const auto plain = vx({"-o=wave", "-od=plain", "every_class.vis"});
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  EXPECT_NE(plain.out.find("Number of cameras created = 1"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("Number of lights created = 3"), std::string::npos) << plain.out;
  const auto asked = vx({"-i=sspro", "-in-sspro-read-geometry", "=", "on", "-in-sspro-read-materials", "=", "on",
                         "-o=wave", "-od=asked", "every_class.vis"});
  ASSERT_EQ(asked.status, 0) << asked.out << asked.err;
  const auto a = assimp("plain/every_class.obj");
  const auto b = assimp("asked/every_class.obj");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(listed_number(a.out, "Faces:"), listed_number(b.out, "Faces:"));
  EXPECT_GT(listed_number(a.out, "Faces:"), 100);
  EXPECT_EQ(listed_number(b.out, "Materials:"), 2);
}

TEST_F(StrataProgram, GivenBitsOnlyGiveOnlyThoseItems) {
  copy_fixture("strata", "every_class.vis");
  const auto r = vx({"-in-sspro-read-cameras", "=", "on", "-o=wave", "-od=out", "every_class.vis"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Number of cameras created = 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Number of lights created = 0"), std::string::npos) << r.out;
}

TEST_F(StrataProgram, MacstreamWrappedFileGivesTheSameResult) {
  ASSERT_TRUE(fs::exists("/usr/bin/macstream")) << "macutils is needed (scripts/install-deps.sh)";
  copy_fixture("strata", "every_class.vis");
  const auto wrapped = run("/bin/sh", {"-c", "macstream -d every_class.vis > wrapped.vis"});
  ASSERT_EQ(wrapped.status, 0) << wrapped.err;
  const auto a = vx({"-o=wave", "-od=a", "every_class.vis"});
  const auto b = vx({"-o=wave", "-od=b", "wrapped.vis"});
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  ASSERT_EQ(b.status, 0) << b.out << b.err;
  const auto ia = assimp("a/every_class.obj");
  const auto ib = assimp("b/wrapped.obj");
  EXPECT_EQ(listed_number(ia.out, "Faces:"), listed_number(ib.out, "Faces:"));
  EXPECT_EQ(listed_number(ia.out, "Vertices:"), listed_number(ib.out, "Vertices:"));
}

TEST_F(StrataProgram, ImageMapBecomesATiffBesideTheFile) {
  ASSERT_TRUE(fs::exists("/usr/bin/tiffinfo")) << "libtiff-tools is needed (scripts/install-deps.sh)";
  ASSERT_TRUE(fs::exists("/usr/bin/tifftopnm")) << "netpbm is needed (scripts/install-deps.sh)";
  copy_fixture("strata", "robot.vis");
  const auto r = vx({"-o=wave", "-od=out", "robot.vis"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(fs::exists(dir / "robo17.tif")) << r.out;
  const auto info = run("/usr/bin/tiffinfo", {"robo17.tif"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Image Width: 256 Image Length: 128"), std::string::npos) << info.out;
  const auto pnm = run("/bin/sh", {"-c", "tifftopnm robo17.tif | head -c 20"});
  ASSERT_EQ(pnm.status, 0) << pnm.err;
  EXPECT_EQ(pnm.out.rfind("P6\n256 128\n255\n", 0), 0u) << pnm.out;
  // The map is 256 x 128: its layer fills the width and half the height.
  const std::string mtl = vx_test_support::Read_File(dir / "out" / "robot.mtl");
  EXPECT_NE(mtl.find("robo17.tif"), std::string::npos) << mtl;
}

// The name made for an image map never replaces a file that stands there:
// the next free number is taken, and the model names it; a second run
// takes the image it made before as it stands, the very image.
TEST_F(StrataProgram, AnImageMapTakesTheNextFreeNameAndKeepsWhatStandsThere) {
  copy_fixture("strata", "robot.vis");
  vx_test_support::Write_File(dir / "robo17.tif", "someone else's picture");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const auto r = vx({"-o=wave", "-od=out", "robot.vis"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(vx_test_support::Read_File(dir / "robo17.tif"), "someone else's picture");
    EXPECT_NE(vx_test_support::Read_File(dir / "out" / "robot.mtl").find("robo18.tif"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "robo18.tif"));
    EXPECT_FALSE(fs::exists(dir / "robo19.tif"));
  }
}

TEST_F(StrataProgram, ConeWithTheWiderTopIsACylinderTurnedDown) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  copy_fixture("strata", "cone.vis");
  const auto r = vx({"-o=wave", "-od=out", "cone.vis"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto info = assimp("out/cone.obj");
  ASSERT_EQ(info.status, 0) << info.err;
  // Apex radius 1, base radius 2, length -3 up the z axis: the wide end
  // at z 0, the narrow one at z -3.
  double low[3] = {}, high[3] = {};
  const std::size_t min_at = info.out.find("Minimum point"), max_at = info.out.find("Maximum point");
  ASSERT_NE(min_at, std::string::npos) << info.out;
  ASSERT_EQ(std::sscanf(info.out.c_str() + info.out.find('(', min_at), "(%lf %lf %lf)", &low[0], &low[1], &low[2]), 3);
  ASSERT_EQ(std::sscanf(info.out.c_str() + info.out.find('(', max_at), "(%lf %lf %lf)", &high[0], &high[1], &high[2]),
            3);
  EXPECT_NEAR(high[0], 2.0, 0.05);
  EXPECT_NEAR(low[0], -2.0, 0.05);
  EXPECT_NEAR(high[2] - low[2], 3.0, 0.05) << info.out;
}

}  // namespace
