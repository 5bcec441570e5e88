// IGES files through the real vx program: a file OCCT wrote is read and
// detected without "-i", then refused while the conversion is not in the
// build, and no output file is left behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/translator/importers/iges/iges_test_support.h"

namespace {

using namespace iges_test;
namespace fs = std::filesystem;

using IgesProgram = Vx_Run;

TEST_F(IgesProgram, AFileIsReadThenRefusedWithoutOutput) {
  copy_fixture("iges", "sphere.igs");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-i=iges", "-o=wave", "-od=out", "sphere.igs"},
        std::vector<std::string>{"-o=wave", "-od=out", "sphere.igs"}}) {
    const auto r = vx(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("System ID: Open CASCADE 7.6"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t28 Directory lines."), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("the IGES conversion is not available in this build"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out/sphere.obj"));
    // Every option the front end hands the importer is one of its own.
    EXPECT_EQ((r.out + r.err).find("is not an option of this import converter"), std::string::npos) << r.err;
  }
}

}  // namespace
