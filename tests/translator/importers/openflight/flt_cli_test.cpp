// OpenFlight through the real vx program: the OBJ scene written by
// `vx -o=flt` (plain, with degree-of-freedom nodes, and as instance
// definitions and references) comes back through `vx -o=wave` with the
// faces and box assimp reads from the input, as osgconv reads the same
// database; databases that osgconv writes from OpenSceneGraph scenes
// (faces with matrices under the header, a level of detail, a switch)
// arrive in the toolkit's axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>

#include "tests/translator/importers/importer_test_support.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

struct Box {
  std::array<double, 3> lo{}, hi{};
};

Box box_of(const std::string& info) {
  Box b;
  for (auto [label, v] : {std::pair{"Minimum point", &b.lo}, std::pair{"Maximum point", &b.hi}}) {
    const std::size_t at = info.find('(', info.find(label));
    std::istringstream in(info.substr(at + 1));
    in >> (*v)[0] >> (*v)[1] >> (*v)[2];
  }
  return b;
}

std::array<double, 3> sorted_sizes(const Box& b) {
  std::array<double, 3> s{b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]};
  std::sort(s.begin(), s.end());
  return s;
}

// The vertices of an OBJ file, in order.
std::vector<std::array<double, 3>> obj_vertices(const std::string& text) {
  std::vector<std::array<double, 3>> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("v ", 0) != 0) continue;
    std::istringstream v(line.substr(2));
    std::array<double, 3> p{};
    v >> p[0] >> p[1] >> p[2];
    out.push_back(p);
  }
  return out;
}

class FltImportProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  std::string assimp(const std::string& name) {
    auto r = vx_test_support::Run_Program("/usr/bin/assimp", {"info", name}, dir.path);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    return r.out;
  }
  Run_Result osgconv(const std::string& from, const std::string& to) {
    auto r = vx_test_support::Run_Program("/usr/bin/osgconv", {from, to}, dir.path);
    EXPECT_TRUE(fs::exists(dir / to)) << r.out << r.err;
    return r;
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(FltImportProgram, WhatVxWritesComesBackWithItsFacesAndBox) {
  auto made = vx_test_support::Run_Program("/usr/bin/python3", {FLT_SCENE_SCRIPT, dir.path.string()}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string input = assimp("scene.obj");
  const Box in_box = box_of(input);
  const std::vector<std::vector<std::string>> variants = {
      {},
      {"-out-flt-enable-dof-nodes", "=", "on"},
      {"-out-flt-enable-animation", "=", "on", "-out-flt-anim-instances", "=", "on"},
      {"-out-flt-file-format-version", "=", "15.5"},
  };
  for (const auto& options : variants) {
    const std::string label = options.empty() ? "plain" : options[0];
    SCOPED_TRACE(label);
    fs::remove_all(dir / "back");
    fs::remove(dir / "scene.flt");
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-o=flt", "scene.obj"});
    auto r = vx(args);
    ASSERT_EQ(r.status, 0) << r.err;
    r = vx({"-o=wave", "-od=back", "scene.flt"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string back = assimp("back/scene.obj");
    EXPECT_EQ(listed_number(back, "Faces:"), listed_number(input, "Faces:")) << back;
    const Box b = box_of(back);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(b.lo[k], in_box.lo[k], 1e-4) << k;
      EXPECT_NEAR(b.hi[k], in_box.hi[k], 1e-4) << k;
    }
    // osgconv reads the same database to the same faces and box sizes.
    fs::remove(dir / "osg.obj");
    osgconv("scene.flt", "osg.obj");
    const std::string osg = assimp("osg.obj");
    EXPECT_EQ(listed_number(osg, "Faces:"), listed_number(back, "Faces:"));
    const auto want = sorted_sizes(b), got = sorted_sizes(box_of(osg));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-4) << k;
  }
}

// A cube under a chain of 1,000 null objects (a LightWave scene): what vx
// writes of it, vx and osgconv both read back whole.
TEST_F(FltImportProgram, ADeepChainWrittenByVxReadsBack) {
  fs::copy_file(importer_test::fixture("lightwave", "cube.lwo"), dir / "cube.lwo");
  std::string scene = "LWSC\n1\n\n";
  for (int i = 1; i <= 1000; ++i)
    scene += "AddNullObject N" + std::to_string(i) + "\n" + (i > 1 ? "ParentObject " + std::to_string(i - 1) + "\n" : "");
  Write_File(dir / "chain.lws", scene + "LoadObject cube.lwo\nParentObject 1000\n");
  auto r = vx({"-o=flt", "chain.lws"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = vx({"-o=wave", "-od=back", "chain.flt"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(listed_number(assimp("back/chain.obj"), "Faces:"), 12);
  osgconv("chain.flt", "osg.obj");
  EXPECT_EQ(listed_number(assimp("osg.obj"), "Faces:"), 12);
}

// One triangle (1, 2, 3), (2, 2, 3), (2, 3, 3) with normals (0, 0, 1), in
// a geode of an OpenSceneGraph text scene.
std::string geode(int id) {
  std::ostringstream s;
  s << "osg::Geode {\n UniqueID " << id << "\n Drawables 1 {\n osg::Geometry {\n UniqueID " << id + 1
    << "\n PrimitiveSetList 1 {\n osg::DrawArrays {\n UniqueID " << id + 2
    << "\n Mode TRIANGLES\n First 0\n Count 3\n }\n }\n VertexArray TRUE {\n osg::Vec3Array {\n UniqueID " << id + 3
    << "\n Binding BIND_PER_VERTEX\n vector 3 {\n 1 2 3\n 2 2 3\n 2 3 3\n }\n }\n }\n NormalArray TRUE {\n"
    << " osg::Vec3Array {\n UniqueID " << id + 4
    << "\n Binding BIND_PER_VERTEX\n vector 3 {\n 0 0 1\n 0 0 1\n 0 0 1\n }\n }\n }\n }\n }\n}\n";
  return s.str();
}

TEST_F(FltImportProgram, OsgconvDatabasesArriveInTheToolkitsAxes) {
  // A matrix transform of (0, 0, 5) and a level of detail, each over one
  // triangle: osgconv writes faces with a polygon matrix right under the
  // header, and faces under an LOD node, without objects.
  const std::string scene = "#Ascii Scene\n#Version 161\n#Generator OpenSceneGraph 3.6.5\n\nosg::Group {\n"
                            " UniqueID 1\n Name \"top\"\n Children 2 {\n osg::MatrixTransform {\n UniqueID 2\n"
                            " Name \"moved\"\n Children 1 {\n" +
                            geode(10) +
                            " }\n Matrix {\n 1 0 0 0\n 0 1 0 0\n 0 0 1 0\n 0 0 5 1\n }\n }\n osg::LOD {\n"
                            " UniqueID 3\n Name \"far\"\n Children 1 {\n" +
                            geode(20) + " }\n RangeList 1 {\n 0 100\n }\n }\n }\n}\n";
  Write_File(dir / "m.osgt", scene);
  osgconv("m.osgt", "m.flt");
  auto r = vx({"-o=wave", "-od=back", "m.flt"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string obj = Read_File(dir / "back" / "m.obj");
  auto v = obj_vertices(obj);
  ASSERT_EQ(v.size(), 6u) << obj;
  std::sort(v.begin(), v.end());
  // (1, 2, 3) is (1, 3, -2), moved by (0, 5, 0) once.
  EXPECT_NE(std::find(v.begin(), v.end(), std::array<double, 3>{1, 3, -2}), v.end()) << obj;
  EXPECT_NE(std::find(v.begin(), v.end(), std::array<double, 3>{1, 8, -2}), v.end()) << obj;
  EXPECT_NE(obj.find("vn  0.0 1.0 0.0"), std::string::npos) << obj;

  // The switches stay settable off: without meshes one warning says why.
  r = vx({"-in-flt-import-polymesh", "=", "off", "-o=wave", "-od=none", "m.flt"});
  EXPECT_NE((r.out + r.err).find("\"import_polymesh\" is off"), std::string::npos) << r.out << r.err;
  EXPECT_TRUE(obj_vertices(fs::exists(dir / "none" / "m.obj") ? Read_File(dir / "none" / "m.obj") : "").empty());
}

TEST_F(FltImportProgram, AnOsgconvSwitchKeepsEveryChild) {
  // A switch with one child on and one off: osgconv writes a switch node
  // with its mask over two faces; both faces arrive, under the switch.
  const std::string scene = "#Ascii Scene\n#Version 161\n#Generator OpenSceneGraph 3.6.5\n\nosg::Switch {\n"
                            " UniqueID 1\n Name \"sw\"\n Children 2 {\n" +
                            geode(10) + geode(20) +
                            " }\n NewChildDefaultValue TRUE\n ValueList 2 {\n TRUE\n FALSE\n }\n}\n";
  Write_File(dir / "sw.osgt", scene);
  osgconv("sw.osgt", "sw.flt");
  auto r = vx({"-o=wave", "-od=back", "sw.flt"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string back = assimp("back/sw.obj");
  EXPECT_EQ(listed_number(back, "Faces:"), 2) << back;
}

TEST_F(FltImportProgram, AMissingOrDamagedDatabaseFails) {
  auto r = vx({"-o=wave", "-od=out", "missing.flt"});
  EXPECT_EQ(r.status, 1);
  Write_File(dir / "bad.flt", std::string("\x00\x01\x00\x02", 4));
  r = vx({"-o=wave", "-od=out", "bad.flt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE((r.out + r.err).find("Error reading file bad.flt."), std::string::npos) << r.out << r.err;
}

}  // namespace
