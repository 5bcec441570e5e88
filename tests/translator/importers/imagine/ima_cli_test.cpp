// Imagine files through the real vx program: assimp, an independent OBJ
// reader, counts the crate's non-degenerate triangles in what we write,
// and a damaged file fails with its message and status 1.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/translator/importers/imagine/ima_test_support.h"

namespace {

using namespace ima_test;
namespace fs = std::filesystem;

using ImaProgram = Vx_Run;

TEST_F(ImaProgram, AssimpCountsTheCratesTriangles) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  copy_fixture("imagine", "crate.iob");
  const auto r = vx({"-i=ima", "-o=wave", "-od=out", "crate.iob"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Number of polygons output = 12"), std::string::npos) << r.out;
  const auto info = run("/usr/bin/assimp", {"info", "out/crate.obj"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(listed_number(info.out, "Faces:"), 12) << info.out;
}

TEST_F(ImaProgram, ADamagedFileFailsAndTheNextOneStillImports) {
  copy_fixture("imagine", "crate.iob");
  copy_fixture("imagine", "info2.iob");
  const auto r = vx({"-i=ima", "-o=wave", "-od=out", "info2.iob", "crate.iob"});
  EXPECT_NE(r.out.find("More than one INFO chunk"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir / "out/crate.obj"));
  EXPECT_FALSE(fs::exists(dir / "out/info2.obj"));
}

TEST_F(ImaProgram, AMissingExternalFileDoesNotWaitForAnAnswer) {
  copy_fixture("imagine", "missing_extr.iob");
  const auto r = vx({"-i=ima", "-o=wave", "-od=out", "missing_extr.iob"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Can't load in EXTR object"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Enter filneame"), std::string::npos) << r.out;
}

}  // namespace
