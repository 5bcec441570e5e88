// 3D Studio files written by Debian's writers, through the real vx program:
// assimp turns an OBJ into a .3ds, lib3ds's 3dsdump writes its own copy of
// that, and the OBJ vx makes of each has the face count and the bounding
// box assimp reads from the .3ds.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

// A box of two materials with texture coordinates, and a quad away from it.
const char kHeld[] =
    "mtllib held.mtl\n"
    "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 3\nv 2 0 3\nv 2 1 3\nv 0 1 3\nv 5 5 5\nv 6 5 5\nv 6 6 5\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "usemtl red\nf 1/1 2/2 3/3 4/4\nf 5/1 8/4 7/3 6/2\n"
    "usemtl blue\nf 1/1 5/2 6/3 2/4\nf 2/1 6/2 7/3 3/4\nf 3/1 7/2 8/3 4/4\nf 4/1 8/2 5/3 1/4\n"
    "g apart\nf 9/1 10/2 11/3\n";
const char kHeldMtl[] = "newmtl red\nKd 1 0 0\nKa 0.5 0.25 0\nNs 50\nnewmtl blue\nKd 0 0 1\n";

// The "Minimum point" or "Maximum point" line of assimp info.
std::string point_line(const std::string& info, const char* label) {
  std::istringstream in(info);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(label, 0) == 0) return line.substr(line.find('('));
  return "(none)";
}

class Tds_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    Write_File(dir / "setup.ini", "");
    Write_File(dir / "envvar.ini", "");
    Write_File(dir / "held.obj", kHeld);
    Write_File(dir / "held.mtl", kHeldMtl);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Run_Result info(const std::string& file) {
    return vx_test_support::Run_Program("/usr/bin/assimp", {"info", file}, dir.path);
  }
  // vx reads the .3ds into OBJ; assimp must find the same faces and box.
  void check_translation(const std::string& file) {
    SCOPED_TRACE(file);
    const Run_Result r = vx({"-o=wave", "-od=out", file});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string obj = "out/" + fs::path(file).stem().string() + ".obj";
    ASSERT_TRUE(fs::exists(dir / obj)) << r.out;
    const Run_Result in = info(file), out = info(obj);
    ASSERT_EQ(in.status, 0) << in.err;
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(listed_number(out.out, "Faces:"), listed_number(in.out, "Faces:")) << out.out;
    EXPECT_EQ(point_line(out.out, "Minimum point"), point_line(in.out, "Minimum point")) << in.out << out.out;
    EXPECT_EQ(point_line(out.out, "Maximum point"), point_line(in.out, "Maximum point"));
  }

  vx_test_support::Scratch_Dir dir;
};

TEST_F(Tds_Program, AssimpAndLib3dsFilesKeepFacesAndBox) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  const Run_Result made = vx_test_support::Run_Program("/usr/bin/assimp", {"export", "held.obj", "x.3ds"}, dir.path);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  EXPECT_EQ(listed_number(info("x.3ds").out, "Faces:"), 13);
  check_translation("x.3ds");

  ASSERT_TRUE(fs::exists("/usr/bin/3dsdump")) << "lib3ds-dev is needed (scripts/install-deps.sh)";
  const Run_Result copy = vx_test_support::Run_Program("/usr/bin/3dsdump", {"-w", "copy.3ds", "x.3ds"}, dir.path);
  ASSERT_EQ(copy.status, 0) << copy.err;
  check_translation("copy.3ds");
}

TEST_F(Tds_Program, TruncatedFileFailsAndWritesNothing) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  ASSERT_EQ(vx_test_support::Run_Program("/usr/bin/assimp", {"export", "held.obj", "x.3ds"}, dir.path).status, 0);
  const std::string bytes = vx_test_support::Read_File(dir / "x.3ds");
  Write_File(dir / "cut.3ds", bytes.substr(0, bytes.size() / 2));
  const Run_Result r = vx({"-o=wave", "-od=out", "cut.3ds"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE((r.out + r.err).find("premature end of file"), std::string::npos) << r.out << r.err;
  EXPECT_FALSE(fs::exists(dir / "out/cut.obj"));
}

}  // namespace
