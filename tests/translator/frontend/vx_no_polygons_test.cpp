// A scene without polygons (an OBJ of a line and a point only, an empty
// OBJ) into every output format: each writes a valid file of its format
// and warns that the scene holds no polygons. Where Debian has a reader of
// the format (osgconv, assimp), it reads the file written.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "frontend_test_support.h"

namespace {

namespace fs = std::filesystem;
using vx_test_support::Read_File;
using vx_test_support::Run_Program;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

enum class Reader { None, Osgconv, Assimp };

struct Empty_Case {
  const char* name;
  const char* keyword;
  std::vector<std::string> options;
  const char* extension;
  Reader reader;
  // What the file of "lines.obj" holds exactly ("" not checked).
  const char* contents;
  long long size;  // its size in bytes (0 not checked)
};

void PrintTo(const Empty_Case& c, std::ostream* out) { *out << c.name; }

class NoPolygons : public ::testing::TestWithParam<Empty_Case> {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    Write_File(dir / "lines.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2 3\np 3\n");
    Write_File(dir / "empty.obj", "");
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_P(NoPolygons, GiveAValidFileAndAWarning) {
  const Empty_Case& c = GetParam();
  std::vector<std::string> arguments{"-o", c.keyword};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  for (const char* a : {"-od", "=", "out", "lines.obj", "empty.obj"}) arguments.emplace_back(a);
  const Run_Result r = vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Said once per file written, whichever format.
  int said = 0;
  for (std::size_t at = r.err.find("the scene holds no polygons"); at != std::string::npos;
       at = r.err.find("the scene holds no polygons", at + 1))
    ++said;
  EXPECT_EQ(said, 2) << r.err;
  for (const std::string base : {"lines", "empty"}) {
    const std::string file = "out/" + base + c.extension;
    std::error_code ec;
    ASSERT_GT(fs::file_size(dir / file, ec), 0u) << file << "\n" << r.err;
    EXPECT_NE(r.err.find("the scene holds no polygons; '" + file + "' is written"), std::string::npos)
        << file << "\n" << r.err;
    if (c.reader == Reader::Osgconv) {
      const Run_Result read = Run_Program("/usr/bin/osgconv", {file, base + ".osgt"}, dir.path);
      EXPECT_EQ(read.status, 0) << file << "\n" << read.out << read.err;
    } else if (c.reader == Reader::Assimp) {
      // Raw: assimp's checks refuse a scene without meshes.
      const Run_Result read = Run_Program("/usr/bin/assimp", {"info", file, "-r"}, dir.path);
      EXPECT_EQ(read.out.find("Unable to load"), std::string::npos) << file << "\n" << read.out << read.err;
      EXPECT_NE(read.out.find("Meshes:"), std::string::npos) << file << "\n" << read.out << read.err;
    }
  }
  const std::string lines = Read_File(dir / "out" / (std::string("lines") + c.extension));
  if (*c.contents) {
    EXPECT_EQ(lines, c.contents);
  }
  if (c.size) {
    EXPECT_EQ(static_cast<long long>(lines.size()), c.size);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormat, NoPolygons,
    ::testing::Values(
        Empty_Case{"3ds", "3ds", {}, ".3ds", Reader::Osgconv, "", 0},
        Empty_Case{"xof_text", "xof", {"-out-xof-binary-output", "=", "off"}, ".x", Reader::Assimp, "", 0},
        Empty_Case{"xof_binary", "xof", {}, ".x", Reader::Assimp, "", 0},
        Empty_Case{"lw", "lw", {}, ".lws", Reader::Osgconv, "", 0},
        Empty_Case{"flt", "flt", {}, ".flt", Reader::Osgconv, "", 0},
        Empty_Case{"vrml1", "vrml", {}, ".wrl", Reader::Osgconv, "", 0},
        Empty_Case{"rw", "rw", {}, ".rwx", Reader::None, "", 0},
        Empty_Case{"wave", "wave", {}, ".obj", Reader::Assimp, "", 0},
        Empty_Case{"stl_ascii", "stl", {}, ".stl", Reader::Assimp, "solid lines\nendsolid lines\n", 0},
        // A header and a count of 0.
        Empty_Case{"stl_binary", "stl", {"-out-stl-binary-output", "=", "on"}, ".stl", Reader::Osgconv, "", 84},
        Empty_Case{"slp", "slp", {}, ".slp", Reader::None, "solid lines\nendsolid lines\n", 0},
        Empty_Case{"soft", "soft", {}, ".hrc", Reader::None, "", 0},
        Empty_Case{"bdf", "lm_bdf", {}, ".bdf", Reader::None, "", 0}),
    [](const ::testing::TestParamInfo<Empty_Case>& info) { return std::string(info.param.name); });

}  // namespace
