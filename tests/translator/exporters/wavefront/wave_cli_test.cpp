// STL to Wavefront through the real vx program: the option forms, a cube
// welded to eight vertices, OBJ and MTL read back by Debian's assimp with
// the counts we wrote, line endings, and files that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/importers/stl/stl_test_files.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
long long lines_starting(const std::string& text, const std::string& prefix) {
  long long n = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, prefix.size(), prefix) == 0) ++n;
    const std::size_t next = text.find('\n', at);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return n;
}

class WaveProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    Write_File(dir / "part.stl", stl_test_files::binary_solid(stl_test_files::cube()));
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(WaveProgram, BothOptionFormsWriteObjAndMtl) {
  auto r = vx({"-o=wave", "part.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "part.obj"));
  EXPECT_TRUE(fs::exists(dir / "part.mtl"));
  r = vx({"-o", "=", "wave", "-od", "=", "spaced", "part.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(Read_File(dir / "spaced/part.obj"), "mtllib part.mtl\n"));
  EXPECT_TRUE(contains(r.out, "exported 1 objects, 12 polygons, 1 surfaces"));
}

TEST_F(WaveProgram, TwelveFacetCubeWeldsToEightVerticesThatAssimpReads) {
  auto r = vx({"-in-stl-weld-vertices=on", "-in-stl-compute-normals=on", "-in-stl-smoothing-angle=30", "-o=wave",
               "-od=out", "part.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string obj = Read_File(dir / "out/part.obj");
  EXPECT_EQ(lines_starting(obj, "v "), 8) << obj;
  EXPECT_EQ(lines_starting(obj, "f "), 12);
  EXPECT_GT(lines_starting(obj, "vn "), 0);
  const std::string mtl = Read_File(dir / "out/part.mtl");
  const long long materials = lines_starting(mtl, "newmtl ");
  EXPECT_EQ(materials, 1);

  auto info = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "out/part.obj"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err << info.out;
  EXPECT_EQ(listed_number(info.out, "Faces:"), 12) << info.out;
  EXPECT_EQ(listed_number(info.out, "Meshes:"), 1) << info.out;
  EXPECT_EQ(listed_number(info.out, "Materials:"), materials) << info.out;
  // Every corner of a flat-shaded cube is its own vertex once the normals
  // are taken in: assimp counts vertex and normal pairs.
  EXPECT_EQ(listed_number(info.out, "Vertices:"), 24) << info.out;
}

TEST_F(WaveProgram, AssimpCountsMatchWithoutNormalsToo) {
  auto r = vx({"-in-stl-weld-vertices=on", "-o=wave", "-od=out", "part.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string obj = Read_File(dir / "out/part.obj");
  auto info = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "out/part.obj"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(listed_number(info.out, "Vertices:"), lines_starting(obj, "v ")) << info.out;
  EXPECT_EQ(listed_number(info.out, "Faces:"), lines_starting(obj, "f ")) << info.out;
}

TEST_F(WaveProgram, CrLfLineEndings) {
  auto r = vx({"-out-line-ending", "=", "crlf", "-o=wave", "-od=out", "part.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"out/part.obj", "out/part.mtl"}) {
    const std::string text = Read_File(dir / name);
    std::size_t lf = 0, crlf = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') ++lf, crlf += i > 0 && text[i - 1] == '\r';
    EXPECT_GT(lf, 10u) << name;
    EXPECT_EQ(lf, crlf) << name;
  }
}

TEST_F(WaveProgram, OutputThatCannotBeWrittenFails) {
  auto r = vx({"-o=wave", "-od=/proc", "part.stl"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.err, "cannot open the output file")) << r.err;

  r = vx_test_support::Run_Vx_With_File_Limit({"-o=wave", "-od=full", "part.stl"}, dir.path, 512,
                                              {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.err, "writing the output file")) << r.err;
  for (const auto& e : fs::directory_iterator(dir / "full")) ADD_FAILURE() << "left behind: " << e.path();
}

}  // namespace

namespace {

// An OBJ whose MTL maps a 300 x 200 TIFF, converted to a 512 x 256 Targa
// beside the output and named in its MTL, which assimp reads.
TEST_F(WaveProgram, TextureMapsAreConvertedAndNamedInTheMtl) {
  ASSERT_EQ(std::system(("convert -size 300x200 gradient:red-blue '" + (dir / "brick.tif").string() + "' 2>/dev/null").c_str()), 0)
      << "imagemagick is needed (scripts/install-deps.sh)";
  Write_File(dir / "m.mtl", "newmtl brick\nKd 1 1 1\nmap_Kd brick.tif\n");
  Write_File(dir / "in.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl brick\nf 1/1 2/2 3/3\n");
  auto r = vx({"-o=wave", "-od=out", "-out-wave-convert-texture-bitmaps", "=", "on", "-out-wave-autoconvert-bitmap-format",
               "=", ".tga", "-out-wave-texture-x-res", "=", "0", "-out-wave-texture-y-res", "=", "0", "in.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path target = dir / "out/brick.tga";
  ASSERT_TRUE(fs::exists(target)) << r.out << r.err;
  const Run_Result size = exporter_test::run_tool("/usr/bin/identify", {"-format", "%m %wx%h", target.string()}, dir.path);
  EXPECT_EQ(size.out, "TGA 512x256");
  const std::string mtl = Read_File(dir / "out/in.mtl");
  EXPECT_TRUE(contains(mtl, "\tmap_Kd ")) << mtl;
  EXPECT_TRUE(contains(mtl, "brick.tga\n")) << mtl;
  const Run_Result info = exporter_test::run_tool("/usr/bin/assimp", {"info", (dir / "out/in.obj").string()}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(contains(info.out, "$tex.file")) << info.out;
}

// An OBJ named with blanks: its library is named as one word of "mtllib",
// so that vx and assimp reading the OBJ back find the materials.
TEST_F(WaveProgram, ALibraryOfAFileNamedWithBlanksIsFoundAgain) {
  Write_File(dir / "src/m.mtl", "newmtl red\nKd 1 0 0\n");
  Write_File(dir / "src/My Cube.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n");
  Run_Result r = vx({"-o=wave", "-od=out", "src/My Cube.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(Read_File(dir / "out/My Cube.obj"), "\nmtllib my_cube.mtl\n"));
  EXPECT_TRUE(fs::exists(dir / "out/my_cube.mtl"));
  r = vx({"-o=wave", "-od=again", "out/My Cube.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  auto listing = [&](const std::string& file) {
    return exporter_test::without_names(exporter_test::assimp_mesh_materials(file, dir.path));
  };
  EXPECT_EQ(listing("src/My Cube.obj"), "0 1 0 0\n");
  EXPECT_EQ(listing("out/My Cube.obj"), listing("src/My Cube.obj"));
  EXPECT_EQ(listing("again/My Cube.obj"), listing("src/My Cube.obj"));
}

// A material library the import read is one of the run's inputs: the MTL
// file of the export that would replace it is refused, nothing is written
// and the run fails. The library beside the input (a ".wav" file exports
// to the same folder) or in the output folder.
TEST_F(WaveProgram, AMaterialLibraryReadIsNotWrittenOver) {
  const std::string library = "newmtl red\nKd 1 0 0\n";
  const std::string geometry = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";
  fs::create_directories(dir / "in");
  Write_File(dir / "a.mtl", library);
  Write_File(dir / "a.wav", "mtllib a.mtl\n" + geometry);
  Write_File(dir / "out/b.mtl", library);
  Write_File(dir / "in/b.obj", "mtllib ../out/b.mtl\n" + geometry);
  const struct {
    std::vector<std::string> arguments;
    fs::path library, obj;
  } cases[] = {
      {{"-o=wave", "a.wav"}, dir / "a.mtl", dir / "a.obj"},
      {{"-o=wave", "-od=out", "in/b.obj"}, dir / "out/b.mtl", dir / "out/b.obj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    const Run_Result r = vx(c.arguments);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, c.library.filename().string() + "' is one of the input files")) << r.err;
    EXPECT_EQ(Read_File(c.library), library);
    EXPECT_FALSE(fs::exists(c.obj));
  }
}

// Texture images are inputs too: a map whose converted name is the image
// of another map takes the next name, and that image stays as it was and
// is named as it stands, whichever of the two comes first.
TEST_F(WaveProgram, ATextureImageIsNotWrittenOverByAConvertedMap) {
  ASSERT_EQ(exporter_test::run_tool("/usr/bin/convert", {"-size", "4x4", "xc:red", "wood.gif"}, dir.path).status, 0)
      << "ImageMagick is needed (scripts/install-deps.sh)";
  ASSERT_EQ(exporter_test::run_tool("/usr/bin/convert", {"-size", "4x4", "xc:blue", "wood.tif"}, dir.path).status, 0);
  const std::string blue = Read_File(dir / "wood.tif");
  const std::string red = "newmtl red\nKd 1 0 0\nmap_Kd wood.gif\n\n", navy = "newmtl navy\nKd 0 0 1\nmap_Kd wood.tif\n\n";
  for (const std::string& library : {red + navy, navy + red}) {
    Write_File(dir / "lib.mtl", library);
    Write_File(dir / "scene.wav", "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                  "vt 1 1\nusemtl red\nf 1/1 2/2 3/3\nusemtl navy\nf 2/2 4/4 3/3\n");
    const Run_Result r = vx({"-o=wave", "-out-wave-convert-texture-bitmaps=on", "-out-wave-autoconvert-bitmap-format=.tif",
                             "scene.wav"});
    EXPECT_EQ(r.status, 0) << library << r.out << r.err;
    EXPECT_EQ(Read_File(dir / "wood.tif"), blue) << library;
    const std::string mtl = Read_File(dir / "scene.mtl");
    EXPECT_TRUE(contains(mtl, "map_Kd wood.tif")) << mtl;
    EXPECT_TRUE(contains(mtl, "map_Kd wood_1.tif")) << mtl;
    const auto id = exporter_test::run_tool("/usr/bin/convert", {"wood_1.tif", "-format", "%[pixel:p{0,0}]", "info:"},
                                            dir.path);
    EXPECT_NE(id.out.find("255,0,0"), std::string::npos) << id.out << id.err;
  }
}

}  // namespace
