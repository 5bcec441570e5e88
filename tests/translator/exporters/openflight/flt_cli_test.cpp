// OBJ to OpenFlight through the real vx program, read back by
// OpenSceneGraph's osgconv: its OBJ holds assimp's triangles of the input,
// its box and a material per used surface. Texture images are converted
// into the export directory (sgitopnm reads them) with an attribute file
// each, never beside the source; output that cannot be written leaves
// nothing behind. Faces keep their materials and mapping through the
// writer's weld.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/exporters/obj_read_back.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The sorted sizes of assimp's box, so a y-up and a z-up copy compare equal.
std::array<double, 3> box_sizes(const std::string& info) {
  std::array<double, 3> lo{}, hi{};
  for (auto [label, v] : {std::pair{"Minimum point", &lo}, std::pair{"Maximum point", &hi}}) {
    const std::size_t at = info.find('(', info.find(label));
    std::istringstream in(info.substr(at + 1));
    in >> (*v)[0] >> (*v)[1] >> (*v)[2];
  }
  std::array<double, 3> s{hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
  std::sort(s.begin(), s.end());
  return s;
}

class FltProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    auto r = vx_test_support::Run_Program("/usr/bin/python3", {FLT_SCENE_SCRIPT, dir.path.string()}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  std::string assimp(const std::string& name) {
    auto r = vx_test_support::Run_Program("/usr/bin/assimp", {"info", name}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    return r.out;
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(FltProgram, OsgconvReadsTheInputsTrianglesBoxAndMaterials) {
  const std::string input = assimp("scene.obj");
  for (const char* version : {"14.2", "15.2", "15.5"}) {
    SCOPED_TRACE(version);
    for (const char* name : {"scene.flt", "back.obj", "back.mtl"}) fs::remove(dir / name);
    auto r = vx({"-out-flt-file-format-version", "=", version, "-o=flt", "scene.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto conv = vx_test_support::Run_Program("/usr/bin/osgconv", {"scene.flt", "back.obj"}, dir.path);
    ASSERT_TRUE(fs::exists(dir / "back.obj")) << conv.out << conv.err;
    const std::string back = assimp("back.obj");
    EXPECT_GT(listed_number(input, "Faces:"), 0);
    EXPECT_EQ(listed_number(back, "Faces:"), listed_number(input, "Faces:")) << back;
    EXPECT_EQ(box_sizes(back), box_sizes(input));
    EXPECT_EQ(listed_number(back, "Materials:"), 3) << back;
    EXPECT_TRUE(contains(Read_File(dir / "back.mtl"), "map_Kd " + (dir / "wood.rgb").string()));
  }
  // The Targa map: converted beside the database under its lower-case
  // name, with its attribute file.
  EXPECT_EQ(fs::file_size(dir / "wood.rgb.attr"), 1584u);
  auto sgi = vx_test_support::Run_Program("/usr/bin/sgitopnm", {"wood.rgb"}, dir.path);
  EXPECT_EQ(sgi.status, 0) << sgi.err;
  EXPECT_EQ(sgi.out.rfind("P6\n16 8\n255\n", 0), 0u);
}

// The weld of the writer joins two corners of a sliver that lie 1e-6
// apart and keeps the sliver: every face shows its own material as osgconv
// reads it (the red quads and sliver, the blue faces with their map), and
// the blue faces' texture coordinates keep the map's scale (2, 4) and
// offset (0.5, 0.25): (u - 0.5) * 2, (v - 0.25) * 4.
TEST_F(FltProgram, FacesKeepTheirMaterialAndMappingAfterTheWeld) {
  Write_File(dir / "sliver.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\nmap_Kd -s 2 4 1 -o 0.5 0.25 0 Wood.TGA\n");
  Write_File(dir / "sliver.obj",
             "mtllib sliver.mtl\n"
             "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\nv 3 0 0\nv 3.000001 0 0\nv 3 1 0\n"
             "v 4 0 0\nv 4 1 0\nv 5 0 0\nv 5 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
             "usemtl red\nf 1 2 3 4\nf 2 5 6 3\nf 7 8 9\n"
             "usemtl blue\nf 10/1 12/2 13/3 11/4\nf 10/1 11/4 9/3\n");
  for (const char* version : {"14.2", "15.5"}) {
    SCOPED_TRACE(version);
    const Run_Result r = vx({"-out-flt-file-format-version", "=", version, "-o=flt", "-od=out", "sliver.obj"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Run_Result conv =
        vx_test_support::Run_Program("/usr/bin/osgconv", {"out/sliver.flt", "out/sliver_back.obj"}, dir.path);
    ASSERT_EQ(conv.status, 0) << conv.out << conv.err;
    // osgconv's points are OpenFlight's: the OBJ's (x, y) is its (x, z).
    const std::vector<obj_read_back::Face> faces = obj_read_back::read_faces(dir / "out/sliver_back.obj");
    ASSERT_EQ(faces.size(), 8u);
    int blue = 0;
    for (const obj_read_back::Face& f : faces) {
      const bool left = obj_read_back::centre(f)[0] < 3.5;
      const std::array<double, 3> want = left ? std::array<double, 3>{1, 0, 0} : std::array<double, 3>{0, 0, 1};
      EXPECT_EQ(f.look.diffuse, want) << "face at x " << obj_read_back::centre(f)[0];
      if (left) continue;
      ++blue;
      EXPECT_TRUE(contains(f.look.map, "wood.rgb")) << f.look.map;
      for (const obj_read_back::Corner& c : f.corners) {
        ASSERT_TRUE(c.has_uv);
        const double u = c.at[0] == 3 ? 1 : c.at[0] - 4, v = c.at[2];  // the OBJ's texture vertex
        EXPECT_NEAR(c.uv[0], (u - 0.5) * 2, 1e-5) << c.at[0] << " " << c.at[2];
        EXPECT_NEAR(c.uv[1], (v - 0.25) * 4, 1e-5) << c.at[0] << " " << c.at[2];
      }
    }
    EXPECT_EQ(blue, 3);
  }
}

// Faces of no area, one on three points of a line and one whose corners
// the weld joins, are written as every other writer keeps them: osgconv
// and our reader both read the three faces back.
TEST_F(FltProgram, FacesOfNoAreaAreKept) {
  Write_File(dir / "flat.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 0 1.000001 0\nf 1 2 3\nf 1 2 4\nf 2 4 5\n");
  Run_Result r = vx({"-o=flt", "-od=out", "flat.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Run_Result conv = vx_test_support::Run_Program("/usr/bin/osgconv", {"out/flat.flt", "osg.obj"}, dir.path);
  ASSERT_EQ(conv.status, 0) << conv.out << conv.err;
  EXPECT_EQ(listed_number(assimp("osg.obj"), "Faces:"), 3);
  r = vx({"-o=wave", "-od=back", "out/flat.flt"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(obj_read_back::read_faces(dir / "back/flat.obj").size(), 3u);
}

// A shininess beyond the field's 0 to 128 (an MTL "Ns 400") is written at
// 128, which osgconv takes without a warning.
TEST_F(FltProgram, ShininessStaysWithinTheFieldsRange) {
  Write_File(dir / "shiny.mtl", "newmtl shiny\nKd 1 0 0\nNs 400\n");
  Write_File(dir / "shiny.obj", "mtllib shiny.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl shiny\nf 1 2 3\n");
  const Run_Result r = vx({"-o=flt", "-od=out", "shiny.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Run_Result conv = vx_test_support::Run_Program("/usr/bin/osgconv", {"out/shiny.flt", "out/back.osgt"}, dir.path);
  ASSERT_EQ(conv.status, 0) << conv.out << conv.err;
  EXPECT_FALSE(contains(conv.out + conv.err, "hininess")) << conv.out << conv.err;
  EXPECT_TRUE(contains(Read_File(dir / "out/back.osgt"), "Shininess TRUE Front 128 Back 128"));
}

TEST_F(FltProgram, TextureFilesGoIntoTheExportDirectoryOnly) {
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  fs::create_directories(dir / "elsewhere");
  fs::copy_file(dir / "Wood.TGA", dir / "a" / "wood.tga");
  fs::copy_file(dir / "Wood.TGA", dir / "b" / "wood.tga");
  auto r = vx_test_support::Run_Program("/usr/bin/convert", {"Wood.TGA", "Wood.JPG"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  r = vx_test_support::Run_Program("/usr/bin/convert", {"Wood.TGA", "elsewhere/x.jpg"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string absolute = (dir / "elsewhere" / "x.jpg").string();
  Write_File(dir / "plank", "no image by its bytes or its name\n");
  // Two surfaces on Wood.JPG, two images named wood.tga, an absolute path,
  // a name without an extension.
  const std::vector<std::string> maps = {"Wood.JPG", "Wood.JPG", "a/wood.tga", "b/wood.tga", absolute, "plank"};
  std::string mtl, obj = "mtllib t.mtl\n";
  for (std::size_t i = 0; i < maps.size(); ++i) {
    mtl += "newmtl m" + std::to_string(i) + "\nKd 1 1 1\nmap_Kd " + maps[i] + "\n";
    const int x = static_cast<int>(2 * i), n = static_cast<int>(3 * i);
    obj += "v " + std::to_string(x) + " 0 0\nv " + std::to_string(x + 1) + " 0 0\nv " + std::to_string(x + 1) +
           " 1 0\nvt 0 0\nvt 1 0\nvt 1 1\no o" + std::to_string(i) + "\nusemtl m" + std::to_string(i) + "\n";
    obj += "f " + std::to_string(n + 1) + "/" + std::to_string(n + 1) + " " + std::to_string(n + 2) + "/" +
           std::to_string(n + 2) + " " + std::to_string(n + 3) + "/" + std::to_string(n + 3) + "\n";
  }
  Write_File(dir / "t.mtl", mtl);
  Write_File(dir / "t.obj", obj);
  fs::create_directories(dir / "out");
  r = vx({"-o=flt", "-od=out", "t.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string flt = Read_File(dir / "out" / "t.flt");
  const fs::path out = dir / "out";
  for (const char* name : {"wood.rgb", "wood_1.rgb", "wood_2.rgb", "x.rgb"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(contains(flt, (out / name).string() + std::string(1, '\0'))) << "the palette names the file written";
    EXPECT_TRUE(fs::is_regular_file(out / name));
    EXPECT_EQ(fs::file_size(out / (std::string(name) + ".attr")), 1584u);
  }
  EXPECT_FALSE(fs::exists(out / "wood_3.rgb")) << "one image on two surfaces is one entry";
  // An image of no known type cannot be converted: it is named where it
  // is, and nothing is written for it.
  EXPECT_TRUE(contains(flt, fs::weakly_canonical(dir / "plank").string() + std::string(1, '\0')));
  EXPECT_FALSE(fs::exists(out / "plank.rgb"));
  EXPECT_FALSE(fs::exists(out / "plank.rgb.attr"));
  EXPECT_TRUE(contains(r.err, "cannot be converted")) << r.err;
  std::size_t palette = 0;
  for (std::size_t at = flt.find((out / "").string()); at != std::string::npos; at = flt.find((out / "").string(), at + 1))
    ++palette;
  EXPECT_EQ(palette, 4u) << "four texture palette entries name converted images";
  EXPECT_FALSE(contains(flt, absolute));
  for (const auto& e : fs::directory_iterator(dir / "elsewhere"))
    EXPECT_EQ(e.path().filename(), "x.jpg") << "nothing is written beside the source";
  auto sgi = vx_test_support::Run_Program("/usr/bin/sgitopnm", {"out/x.rgb"}, dir.path);
  EXPECT_EQ(sgi.status, 0) << sgi.err;
}

// A 3D Studio box whose texture is a PNG (a type that is not read): the
// database names the image as it is, and the run says once what is wrong
// with it, not also that ".png" is an unknown extension or unreadable.
TEST_F(FltProgram, APngTextureIsReportedOnceForWhatItIs) {
  auto r = vx_test_support::Run_Program("/usr/bin/python3", {TDS_FILES_SCRIPT, "--textured", "test.png", "box.3ds"},
                                        dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  r = vx_test_support::Run_Program("/usr/bin/convert", {"-size", "4x4", "xc:red", "test.png"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  r = vx({"-o=flt", "box.3ds"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string said = r.out + r.err;
  auto count = [&](const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = said.find(part); at != std::string::npos; at = said.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("does not end in a known image file extension"), 0u) << said;
  EXPECT_EQ(count("'test.png' is a PNG image, a type that is not read"), 1u) << said;
  EXPECT_TRUE(contains(Read_File(dir / "box.flt"), (dir / "test.png").string() + std::string(1, '\0')))
      << "the palette names the image as it is";
  EXPECT_FALSE(fs::exists(dir / "test.rgb"));
  EXPECT_FALSE(fs::exists(dir / "test.png.attr")) << "no attributes of an image that is not read";
  EXPECT_EQ(count("cannot"), 1u) << said;
}

TEST_F(FltProgram, OutputThatCannotBeWrittenLeavesNoFile) {
  auto r = vx_test_support::Run_Vx_With_File_Limit({"-o=flt", "-od=full", "scene.obj"}, dir.path, 512,
                                                   {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.err, "writing the output file")) << r.err;
  for (const auto& e : fs::directory_iterator(dir / "full")) ADD_FAILURE() << "left behind: " << e.path();
}

}  // namespace
