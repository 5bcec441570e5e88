// OBJ to DirectX through the real vx program, read back by Debian's
// independent readers: assimp reads the binary form (the front end's
// default) and the text form, osgconv converts the text form; a file that
// cannot be written fails the run and keeps the earlier one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

// Three objects on three materials, one of them with a Targa map; a quad
// and five triangles (vx triangulates for DirectX by default: 7 faces).
constexpr char kParts[] =
    "mtllib parts.mtl\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 2\nv 1 0 2\nv 0 1 2\nv 3 3 3\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "o box\nusemtl red\nf 1/1 2/2 3/3 4/4\nf 1/1 2/2 5/3\n"
    "o lid\nusemtl green\nf 5/1 6/2 7/3\nf 2/1 3/2 6/3\n"
    "o 3d-part\nusemtl wood\nf 1 4 7\nf 3 4 8\n";
constexpr char kPartsMtl[] =
    "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\nnewmtl wood\nKd 0.6 0.4 0.2\nmap_Kd maps/Wood.TGA\n";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class XofProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    Write_File(dir / "parts.obj", kParts);
    Write_File(dir / "parts.mtl", kPartsMtl);
    fs::create_directories(dir / "maps");
    const std::string map = (dir / "maps" / "Wood.TGA").string();
    ASSERT_EQ(std::system(("convert -size 20x10 gradient:red-blue 'tga:" + map + "'").c_str()), 0);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Run_Result tool(const std::string& program, const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Program(program, arguments, dir.path);
  }
  void expect_assimp_reads(const std::string& name) {
    auto info = tool("/usr/bin/assimp", {"info", name});
    ASSERT_EQ(info.status, 0) << info.err << info.out;
    EXPECT_EQ(listed_number(info.out, "Faces:"), 7) << info.out;
    EXPECT_TRUE(contains(info.out, "Minimum point      (0.000000 0.000000 0.000000)")) << info.out;
    EXPECT_TRUE(contains(info.out, "Maximum point      (3.000000 3.000000 3.000000)")) << info.out;
    // The materials (and "default"), as assimp writes them back out.
    auto back = tool("/usr/bin/assimp", {"export", name, "back.obj"});
    ASSERT_EQ(back.status, 0) << back.err << back.out;
    const std::string mtl = Read_File(dir / "back.mtl");
    // The textured wood material's faces are white.
    for (const char* colour : {"Kd 1 0 0\n", "Kd 0 1 0\n", "Kd 1 1 1\n", "Kd 0.4000"})
      EXPECT_TRUE(contains(mtl, colour)) << colour << "\n" << mtl;
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(XofProgram, BinaryByDefaultAndTextOnRequestAreReadByAssimpAndOsg) {
  auto r = vx({"-o=xof", "parts.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(fs::exists(dir / "parts.x"));
  EXPECT_EQ(Read_File(dir / "parts.x").substr(0, 16), "xof 0302bin 0032");
  expect_assimp_reads("parts.x");

  // The map names the image where it is (the output directory holds none).
  const std::string source = fs::weakly_canonical(dir / "maps" / "Wood.TGA").string();
  EXPECT_TRUE(contains(Read_File(dir / "back.mtl"), "map_Kd " + source + "\n")) << "the map";

  // Text, with the Targa map converted: read as maps/Wood.TGA, written as
  // the Wood.bmp the file names.
  r = vx({"-o=xof", "-out-xof-binary-output", "=", "off", "-out-xof-convert-texture-bitmaps", "=", "on", "parts.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = Read_File(dir / "parts.x");
  EXPECT_EQ(text.substr(0, 17), "xof 0302txt 0064\n");
  EXPECT_TRUE(contains(text, "\nMaterial wood {\n\t1.0;1.0;1.0;1.000000;;\n"));
  EXPECT_TRUE(contains(text, "\tTextureFilename {\n\t\t\"" + fs::weakly_canonical(dir / "Wood.bmp").string() +
                                "\";\n\t}\n"))
      << text;
  auto identify = tool("/usr/bin/identify", {"-format", "%m %wx%h", "Wood.bmp"});
  EXPECT_EQ(identify.out, "BMP3 32x16") << identify.err;
  expect_assimp_reads("parts.x");
  const std::string named = Read_File(dir / "back.mtl");
  for (const char* material : {"red", "green", "wood", "xof_default"})
    EXPECT_TRUE(contains(named, std::string("newmtl ") + material + "\n")) << named;

  auto osg = tool("/usr/bin/osgconv", {"parts.x", "parts.osgt"});
  ASSERT_EQ(osg.status, 0) << osg.err << osg.out;
  EXPECT_FALSE(contains(osg.err + osg.out, "Error")) << osg.err << osg.out;
  const std::string converted = Read_File(dir / "parts.osgt");
  EXPECT_TRUE(contains(converted, "Front 1 0 0 1")) << "the red material";
  EXPECT_TRUE(contains(converted, "Front 0 1 0 1")) << "the green material";
}

// A write that fails (each file vx writes limited to 24 KB, as on a full
// disk) fails the run, names the file and the cause, and leaves the file
// of an earlier run as it was.
TEST_F(XofProgram, AFailedWriteFailsTheRunAndKeepsTheEarlierFile) {
  ASSERT_EQ(vx({"-o=xof", "parts.obj"}).status, 0);
  const std::string earlier = Read_File(dir / "parts.x");
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(40));
  const Run_Result r = vx_test_support::Run_Vx_With_File_Limit({"-o=xof", "-of=parts.x", "grid.obj"}, dir.path,
                                                               24 * 1024,
                                                               {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(contains(r.err, "parts.x'")) << r.err;
  EXPECT_TRUE(contains(r.err, "File too large")) << r.err;
  EXPECT_EQ(Read_File(dir / "parts.x"), earlier);
  for (const auto& entry : fs::directory_iterator(dir.path))
    EXPECT_FALSE(contains(entry.path().filename().string(), "vxtmp")) << entry.path();
}

}  // namespace
