// 3D Studio files through the real vx program: files written by Debian's
// writers (assimp turns an OBJ into a .3ds, lib3ds's 3dsdump writes its own
// copy of that), whose OBJ has the face count and the bounding box assimp
// reads from the .3ds; and files written here from the chunk layout, for
// faces without a material and objects hung under cameras and lights.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_together.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/importers/3ds/tds_test_files.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using exporter_test::listed_point;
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

class Tds_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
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
    EXPECT_EQ(listed_point(out.out, "Minimum point"), listed_point(in.out, "Minimum point")) << in.out << out.out;
    EXPECT_EQ(listed_point(out.out, "Maximum point"), listed_point(in.out, "Maximum point"));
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

// A file cut short writes what was read whole before the cut, with the
// cut said; one cut inside its first material entry fails and writes
// nothing.
TEST_F(Tds_Program, ATruncatedFileWritesWhatWasWholeOrNothing) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  ASSERT_EQ(vx_test_support::Run_Program("/usr/bin/assimp", {"export", "held.obj", "x.3ds"}, dir.path).status, 0);
  const std::string bytes = vx_test_support::Read_File(dir / "x.3ds");
  const std::size_t lengths[] = {bytes.size() / 2, 100};
  Write_File(dir / "half.3ds", bytes.substr(0, lengths[0]));
  Write_File(dir / "early.3ds", bytes.substr(0, lengths[1]));
  const char* const names[] = {"half", "early"};
  const auto runs = vx_test::Run_Together(2, [&](std::size_t i) {
    return vx({"-o=wave", "-od=" + std::string(names[i]), std::string(names[i]) + ".3ds"});
  });
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    const Run_Result& r = runs[i];
    EXPECT_NE((r.out + r.err).find(std::string(names[i]) + ".3ds' is cut short: it ends at byte " +
                                   std::to_string(lengths[i]) + ", "),
              std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(r.status, i == 0 ? 0 : 1) << r.out << r.err;
    EXPECT_EQ(fs::exists(dir / names[i] / (std::string(names[i]) + ".obj")), i == 0);
  }
}

// Faces without a material, and faces of a material no block defines, keep
// the toolkit's default surface (assimp gives both its grey default too),
// not a black one converted from an empty material record.
TEST_F(Tds_Program, FacesWithoutAMaterialKeepTheDefaultSurface) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  using namespace tds_test_files;
  const std::string part = named_object(
      "Part", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}}) +
                   faces({{0, 1, 2}, {3, 4, 5}}, face_material("Red", {0})) + identity_matrix()));
  const std::string other = named_object(
      "Other", mesh(vertices({{9, 0, 0}, {10, 0, 0}, {9, 1, 0}}) + faces({{0, 1, 2}}, face_material("Ghost", {0})) +
                    identity_matrix()));
  const std::string plain = named_object(
      "Plain", mesh(vertices({{12, 0, 0}, {13, 0, 0}, {12, 1, 0}}) + faces({{0, 1, 2}}) + identity_matrix()));
  Write_File(dir / "mat.3ds", scene(material("Red", chunk(0xA020, color_f(1, 0, 0))) + part + other + plain));
  const Run_Result r = vx({"-o=wave", "-od=out", "mat.3ds"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(exporter_test::assimp_mesh_materials("out/mat.obj", dir.path),
            "0 1 0 0 | red\n5 0.4 0.4 0.4 | default\n9 0.4 0.4 0.4 | ghost\n12 0.4 0.4 0.4 | default\n");
}

// Two files gathered into one scene, each with a material "red" (red with
// one map in one, blue with another in the other), keep them apart: the
// second is "red #2", as every reader keeps such names apart. assimp reads
// the colours back; each material keeps its own map.
TEST_F(Tds_Program, GatheredFilesKeepTheirMaterialsApart) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  using namespace tds_test_files;
  const auto file = [](float x, float r, float b, const std::string& image) {
    const std::string quad = named_object(
        "Quad", mesh(vertices({{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}}) +
                     uvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + faces({{0, 1, 2}, {0, 2, 3}}, face_material("Red", {0, 1})) +
                     identity_matrix()));
    return scene(material("Red", chunk(0xA020, color_f(r, 0, b)) + map(0xA200, 100, image)) + quad);
  };
  // One pixel each, uncompressed Targa.
  const std::string tga = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0", 18) + "abc";
  Write_File(dir / "one.tga", tga);
  Write_File(dir / "two.tga", tga);
  Write_File(dir / "a.3ds", file(0, 1, 0, "one.tga"));
  Write_File(dir / "b.3ds", file(5, 0, 1, "two.tga"));
  const Run_Result r = vx({"-o=wave", "-of=g.obj", "a.3ds", "b.3ds"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string listing = exporter_test::assimp_mesh_materials("g.obj", dir.path);
  EXPECT_EQ(exporter_test::without_names(listing), exporter_test::without_names("0 1 0 0 | a\n5 0 0 1 | b\n"))
      << listing;
  // Each material names its own map.
  const std::string mtl = vx_test_support::Read_File(dir / "g.mtl");
  std::vector<std::string> maps;
  for (std::size_t at = mtl.find("map_Kd"); at != std::string::npos; at = mtl.find("map_Kd", at + 1))
    maps.push_back(mtl.substr(at, mtl.find('\n', at) - at));
  ASSERT_EQ(maps.size(), 2u) << mtl;
  EXPECT_NE(maps[0].find("one"), std::string::npos) << mtl;
  EXPECT_NE(maps[1].find("two"), std::string::npos) << mtl;
  EXPECT_NE(listing.find("red__2"), std::string::npos) << listing;  // "red #2" as OBJ writes it
}

// The corners of assimp's bounding box of a file ("Minimum point" and
// "Maximum point"), six numbers.
std::vector<double> box_of(const std::string& info) {
  std::vector<double> out;
  for (const char* label : {"Minimum point", "Maximum point"}) {
    std::istringstream in(listed_point(info, label).substr(1));
    for (int i = 0; i < 3; ++i) {
      double v = 0;
      in >> v;
      out.push_back(v);
    }
  }
  return out;
}

// An object whose key-frame parent is a camera or a light goes where its
// track says relative to that node's position, as assimp and osgconv place
// it. (assimp keeps no node of a target; see TdsKeyframes for those.)
TEST_F(Tds_Program, ChildrenOfCamerasAndLightsArePlacedThroughThem) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  using namespace tds_test_files;
  // A box about its own origin (assimp mirrors a mesh's z through it), 3D
  // Studio's usual identity mesh matrix, its node at (3, 4, 2) from its parent.
  std::vector<std::vector<float>> corners;
  for (float x : {-1.0f, 1.0f})
    for (float y : {-1.0f, 1.0f})
      for (float z : {-1.0f, 1.0f}) corners.push_back({x, y, z});
  const std::string box = named_object(
      "Box", mesh(vertices(corners) +
                  faces({{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1}, {2, 3, 7}, {2, 7, 6},
                         {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}}) +
                  identity_matrix()));
  const std::string camera = named_object("Cam", chunk(0x4700, floats({10, -50, 5, 0, 0, 0, 0, 50})));
  const std::string spot = named_object(
      "Spot", chunk(0x4600, floats({-20, 30, 7}) + color_f(1, 1, 1) + chunk(0x4610, floats({0, 0, 0, 30, 40}))));
  struct Case {
    const char* what;
    unsigned node;
    const char* name;
    std::string item;
  } cases[] = {{"camera", 0xB003, "Cam", camera},
               {"spot light", 0xB007, "Spot", spot},
               {"omni light", 0xB005, "Lamp",
                named_object("Lamp", chunk(0x4600, floats({-20, 30, 7}) + color_f(1, 1, 1)))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The parent's key-frame position, not the one its mesh data gives,
    // places the child.
    const std::string nodes =
        chunk(c.node, node_id(0) + header(c.name) + position({key(0, 0, {-20, 30, 7})})) +
        object_node(node_id(1) + header("Box", 0) + chunk(0xB013, floats({0, 0, 0})) +
                    position({key(0, 0, {3, 4, 2})}));
    Write_File(dir / "hung.3ds", animated(box + c.item, nodes));
    const Run_Result r = vx({"-o=wave", "-od=out", "hung.3ds"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<double> file = box_of(info("hung.3ds").out);
    ASSERT_EQ(file, (std::vector<double>{-18, 33, 8, -16, 35, 10})) << info("hung.3ds").out;
    // vx's axes are the file's (x, z, -y).
    const std::vector<double> obj = box_of(info("out/hung.obj").out);
    EXPECT_EQ(obj, (std::vector<double>{file[0], file[2], -file[4], file[3], file[5], -file[1]}));
  }
}

}  // namespace
