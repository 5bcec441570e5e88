// DirectX files as Debian's readers see them, through the real vx program:
// each textured corner keeps its place and texture coordinate as assimp
// (binary and text) and osgconv (text) read them back, and a key-framed
// 3D Studio box rests where assimp sees it in the input for a reader that
// plays no animation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;
using exporter_test::listed_point;

// Two groups on two materials each (so that osgconv, which wants one
// material number per face, reads every mesh), the red one mapped; no v
// is 0.5, so a flipped v shows everywhere.
constexpr char kMapped[] =
    "mtllib mapped.mtl\n"
    "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 1\nv 2 0 1\n"
    "vt 0 0\nvt 1 0\nvt 1 0.25\nvt 0 0.75\nvt 0.5 0.125\n"
    "vn 0 0 1\nvn 0 1 0\n"
    "g front\nusemtl red\nf 1/1/1 2/2/1 3/3/1 4/4/1\nusemtl green\nf 4/5/1 3/2/1 6/3/2\n"
    "g floor\nusemtl green\nf 1/1/2 5/2/2 6/3/2 2/4/2\nusemtl red\nf 2/5/1 3/5/1 6/5/1\n";
constexpr char kMappedMtl[] =
    "newmtl red\nKa 0 0 0\nKd 1 0 0\nKs 0 0 0\nmap_Kd tex.bmp\n"
    "newmtl green\nKd 0 1 0\nKs 0.3 0.3 0.3\n";

// A corner: its place and texture coordinate, rounded to 1e-4.
using Corner = std::tuple<long, long, long, long, long>;

long rounded(double v) { return std::lround(v * 1e4); }

// The corners of the faces of an OBJ text that carry texture coordinates;
// with `material`, only those of faces on it. `swap_yz` undoes osgconv's
// z-up axes.
std::set<Corner> mapped_corners(const std::string& obj, const std::string& material = "", bool swap_yz = false) {
  std::vector<std::array<double, 3>> v, vt;
  std::set<Corner> corners;
  std::istringstream in(obj);
  std::string line, current;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "v" || key == "vt") {
      std::array<double, 3> x{};
      words >> x[0] >> x[1];
      if (key == "v") words >> x[2];
      (key == "v" ? v : vt).push_back(x);
    } else if (key == "usemtl") {
      words >> current;
    } else if (key == "f" && (material.empty() || current == material)) {
      std::string corner;
      while (words >> corner) {
        const std::size_t slash = corner.find('/');
        if (slash == std::string::npos || slash + 1 >= corner.size() || corner[slash + 1] == '/') continue;
        const long p = std::stol(corner) - 1, t = std::stol(corner.substr(slash + 1)) - 1;
        if (p < 0 || t < 0 || p >= long(v.size()) || t >= long(vt.size())) {
          ADD_FAILURE() << "bad corner " << corner;
          continue;
        }
        const auto& q = v[std::size_t(p)];
        const auto& c = vt[std::size_t(t)];
        corners.insert({rounded(q[0]), rounded(swap_yz ? q[2] : q[1]), rounded(swap_yz ? q[1] : q[2]),
                        rounded(c[0]), rounded(c[1])});
      }
    }
  }
  return corners;
}

class XofReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Run_Result tool(const std::string& program, const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Program(program, arguments, dir.path);
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(XofReaders, TexturedCornersKeepTheirCoordinatesInAssimpAndOsg) {
  Write_File(dir / "mapped.obj", kMapped);
  Write_File(dir / "mapped.mtl", kMappedMtl);
  ASSERT_EQ(tool("/usr/bin/convert", {"-size", "8x8", "xc:red", "tex.bmp"}).status, 0);
  const std::set<Corner> all = mapped_corners(kMapped), red = mapped_corners(kMapped, "red");
  ASSERT_EQ(all.size(), 12u);
  ASSERT_EQ(red.size(), 7u);

  for (const char* binary : {"on", "off"}) {
    SCOPED_TRACE(std::string("binary ") + binary);
    auto r = vx({"-o=xof", "-out-xof-binary-output", "=", binary, "mapped.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    fs::remove(dir / "back.obj");
    auto back = tool("/usr/bin/assimp", {"export", "mapped.x", "back.obj"});
    ASSERT_EQ(back.status, 0) << back.err << back.out;
    EXPECT_EQ(mapped_corners(Read_File(dir / "back.obj")), all);
  }
  // osgconv reads the text form; it gives coordinates to mapped materials only.
  auto osg = tool("/usr/bin/osgconv", {"mapped.x", "osg.obj"});
  ASSERT_EQ(osg.status, 0) << osg.err << osg.out;
  const std::string converted = Read_File(dir / "osg.obj");
  EXPECT_EQ(mapped_corners(converted, "", true), red) << converted;
}

// Meshes on one material each (osgconv reads the text form): osgconv
// refused the whole file when a mesh's material list held one number for
// all its faces.
TEST_F(XofReaders, MeshesOnOneMaterialAreReadByOsg) {
  Write_File(dir / "one.obj", "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 1\n"
                              "g front\nf 1 2 3 4\nf 1 3 5\ng side\nf 1 4 5\n");
  auto r = vx({"-o=xof", "-out-xof-binary-output", "=", "off", "one.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto osg = tool("/usr/bin/osgconv", {"one.x", "osg.obj"});
  ASSERT_EQ(osg.status, 0) << osg.err << osg.out;
  const std::string converted = Read_File(dir / "osg.obj");
  int faces = 0;
  for (std::size_t at = converted.find("\nf "); at != std::string::npos; at = converted.find("\nf ", at + 1)) ++faces;
  EXPECT_EQ(faces, 4) << converted;  // the quad as two triangles
}

TEST_F(XofReaders, AKeyFramedBoxRestsWhereTheSceneHasIt) {
  auto made = tool("/usr/bin/python3", {TDS_FIXTURE_SCRIPT, "--keyframed-box", "box.3ds"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string input = tool("/usr/bin/assimp", {"info", "box.3ds"}).out;
  ASSERT_EQ(listed_point(input, "Minimum point"), "(0.000000 0.000000 0.000000)") << input;
  ASSERT_EQ(listed_point(input, "Maximum point"), "(2.000000 2.000000 2.000000)") << input;

  // The front end reads the first key of a track by default; with every
  // key the box moves on, and still rests at its first.
  for (const char* first_only : {"on", "off"}) {
    for (const char* binary : {"on", "off"}) {
      SCOPED_TRACE(std::string("first key only ") + first_only + ", binary " + binary);
      auto r = vx({"-o=xof", "-in-3ds-import-keyframe0-only", "=", first_only, "-out-xof-binary-output", "=", binary,
                   "box.3ds"});
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string text = Read_File(dir / "box.x");
      if (std::string(binary) == "off") {
        // Still animated: the frame is replaced by the keys where they are played.
        EXPECT_NE(text.find("AnimationSet AnimationSet0 {"), std::string::npos);
        EXPECT_NE(text.find("{Anim_MatrixFrame_Box}"), std::string::npos);
        EXPECT_EQ(text.find("5.000000,1.000000,-1.000000") != std::string::npos, std::string(first_only) == "off");
      }
      auto info = tool("/usr/bin/assimp", {"info", "box.x"});
      ASSERT_EQ(info.status, 0) << info.err << info.out;
      EXPECT_EQ(listed_point(info.out, "Minimum point"), listed_point(input, "Minimum point")) << info.out;
      EXPECT_EQ(listed_point(info.out, "Maximum point"), listed_point(input, "Maximum point")) << info.out;
    }
  }
}

}  // namespace
