// trueSpace files through the real vx program, checked by assimp, which
// reads binary .cob files: our Wavefront output of a generated file has
// the faces assimp counts in it, and the same extents once assimp's are
// turned into our axes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/importers/truespace/cob_test_support.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

// The three numbers of an assimp line such as "Minimum point (1 2 3)".
bool listed_point(const std::string& out, const std::string& label, double xyz[3]) {
  const std::size_t at = out.find(label);
  if (at == std::string::npos) return false;
  const std::size_t open = out.find('(', at);
  return open != std::string::npos && std::sscanf(out.c_str() + open, "(%lf %lf %lf)", &xyz[0], &xyz[1], &xyz[2]) == 3;
}

class Cob_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    fs::copy_file(cob_test::fixture("assimp.cob"), dir / "assimp.cob");
    fs::copy_file(cob_test::fixture("scene.cob"), dir / "scene.cob");
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Run_Result assimp(const std::string& file) {
    return vx_test_support::Run_Program("/usr/bin/assimp", {"info", file, "-r"}, dir.path);
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(Cob_Program, AssimpFindsTheFacesAndTheTurnedExtentsInOurOutput) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  const Run_Result r = vx({"-i=true", "-o=wave", "-od=out", "assimp.cob"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(fs::exists(dir / "out/assimp.obj"));
  const Run_Result in = assimp("assimp.cob");
  const Run_Result out = assimp("out/assimp.obj");
  ASSERT_EQ(in.status, 0) << in.err;
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(listed_number(in.out, "Faces:"), 6 + 6 + 4) << in.out;
  EXPECT_EQ(listed_number(out.out, "Faces:"), listed_number(in.out, "Faces:")) << out.out;

  double in_min[3], in_max[3], out_min[3], out_max[3];
  ASSERT_TRUE(listed_point(in.out, "Minimum point", in_min) && listed_point(in.out, "Maximum point", in_max));
  ASSERT_TRUE(listed_point(out.out, "Minimum point", out_min) && listed_point(out.out, "Maximum point", out_max));
  // (x, y, z) in trueSpace's axes is (-x, z, y) in ours.
  const double turned_min[3] = {-in_max[0], in_min[2], in_min[1]};
  const double turned_max[3] = {-in_min[0], in_max[2], in_max[1]};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(out_min[k], turned_min[k], 1e-4) << k;
    EXPECT_NEAR(out_max[k], turned_max[k], 1e-4) << k;
  }
}

TEST_F(Cob_Program, DetectedByItsHeaderAndStatisticsOnRequest) {
  const Run_Result r = vx({"-o=wave", "-od=out", "-in-true-print-stats=on", "scene.cob"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\tNumber of objects created = 4\n"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir / "out/scene.obj"));
}

}  // namespace
