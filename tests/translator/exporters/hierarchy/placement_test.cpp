// Where the readers of each written file find what the scene placed below
// a parent that flattens an axis (to 0, turned with a grandchild, or to
// 1e-6), and a camera and lights attached to a moved null. The files come
// from the real vx program and are read back by programs of Debian's where
// one reads the format: assimp (3D Studio, DirectX), 3dsdump (3D Studio
// cameras and lights), osgconv (OpenFlight, VRML 1.0, LightWave objects
// placed by lw_scene_box.py); Softimage by vx's own importer. The Wavefront
// export, which has no hierarchy, is where everything is.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"

namespace {

using exporter_test::expect_box;
using exporter_test::expect_point;
using exporter_test::numbers_after;
using exporter_test::numbers_in;
using exporter_test::obj_box;
using exporter_test::run_tool;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

const char kCube[] = "define object cube {\n  box (centervertex = (0.5, 0.5, 0.5), length = 1, width = 1, height = 1);\n}\n";

// A null g1 of matrix rows (x row, y row, (0 0 1), (5 0 0)) holding a cube
// moved by (1, 2, 0) below a turned null g2, and one moved by (-1, 0.5, 2).
std::string flattening_scene(const std::string& x_row, const std::string& y_row) {
  return std::string(kCube) +
         "nullnode (instance = g1);\nattach (childinstance = g1);\n"
         "matrix (instance = g1, ((" + x_row + "), (" + y_row + "), (0, 0, 1), (5, 0, 0)));\n"
         "nullnode (instance = g2);\nattach (childinstance = g2, parentinstance = g1);\n"
         "matrix (instance = g2, ((1, 0, 0), (0, 0.9396926, 0.3420201), (0, -0.3420201, 0.9396926), (0, 1, 1)));\n"
         "add instance (b, cube);\nattach (childinstance = b, parentinstance = g2);\n"
         "translate (instance = b, (1, 2, 0));\n"
         "add instance (c, cube);\nattach (childinstance = c, parentinstance = g1);\n"
         "translate (instance = c, (-1, 0.5, 2));\n";
}

// A camera looking from (0, 0, 10) at the origin, a point light at
// (2, 3, 1) and a spot light from (1, 4, 0) at the origin, all attached to
// a null moved by (5, 0, 0): the scene has them at (5, 0, 10) looking at
// (5, 0, 0), at (7, 3, 1), and from (6, 4, 0) at (5, 0, 0).
std::string attached_scene() {
  return std::string(kCube) +
         "nullnode (instance = g1);\nattach (childinstance = g1);\ntranslate (instance = g1, (5, 0, 0));\n"
         "add instance (b, cube);\nattach (childinstance = b);\n"
         "camera cam1 (lookfrom = (0, 0, 10), lookat = (0, 0, 0), active);\n"
         "attach (camera = cam1, parentinstance = g1);\n"
         "light lamp (model = point, shinefrom = (2, 3, 1));\nattach (light = lamp, parentinstance = g1);\n"
         "light spot1 (model = spot, shinefrom = (1, 4, 0), shineat = (0, 0, 0));\n"
         "attach (light = spot1, parentinstance = g1);\n";
}

class Placement : public exporter_test::Vx_Folder_Test {
 protected:
  // The box of the points of a file as a reader of its format places them,
  // in the scene's axes.
  std::vector<double> box_as_read(const std::string& format, const std::string& file) {
    if (format == "3ds" || format == "xof") {
      const Run_Result r = run_tool("/usr/bin/assimp", {"export", file, file + ".obj"}, dir.path);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      return obj_box(Read_File(dir / (file + ".obj")));
    }
    if (format == "flt") {
      const Run_Result r = run_tool("/usr/bin/osgconv", {file, file + ".obj"}, dir.path);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      // OpenFlight's z-up axes: (x, -z, y) of the scene's.
      const std::vector<double> b = obj_box(Read_File(dir / (file + ".obj")));
      if (b.size() != 6) return b;
      return {b[0], b[1], b[4], b[5], -b[3], -b[2]};
    }
    if (format == "lw") {
      const Run_Result r = run_tool("/usr/bin/python3", {LW_SCENE_BOX, file}, dir.path);
      EXPECT_EQ(r.status, 0) << r.err;
      return exporter_test::box_numbers(r.out);
    }
    // Softimage: read back by vx's own importer (read_soft_back, one run
    // for all the files).
    const std::string base = std::filesystem::path(file).stem().string();
    return obj_box(Read_File(dir / "soft_back" / (base + ".obj")));
  }
  void read_soft_back(const std::vector<std::string>& files) {
    std::vector<std::string> arguments = {"-i=soft", "-o=wave", "-od=soft_back"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const Run_Result r = vx(arguments);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  std::string output(const std::string& format, const std::string& folder, const std::string& base) {
    if (format == "3ds") return folder + "/" + base + ".3ds";
    if (format == "xof") return folder + "/" + base + ".x";
    if (format == "flt") return folder + "/" + base + ".flt";
    if (format == "lw") return folder + "/" + base + ".lws";
    return folder + "/" + base + ".hrc";
  }
};

// No file holds a matrix its readers must invert and cannot: a null that
// flattens y (alone, turned by 30 degrees above a turned child, or to
// 1e-6) leaves the cubes below it flat where the scene has them, in every
// file that places nodes.
TEST_F(Placement, AParentThatFlattensAnAxisLeavesItsChildrenWhereTheSceneHasThem) {
  const std::map<std::string, std::string> scenes = {
      {"flat", flattening_scene("1, 0, 0", "0, 0, 0")},
      {"turned", flattening_scene("0.8660254, 0.5, 0", "0, 0, 0")},
      {"nearly", flattening_scene("0.8660254, 0.5, 0", "-0.0000005, 0.00000086602, 0")},
  };
  // One vx run a format, the scenes its inputs.
  std::vector<std::string> scripts;
  for (const auto& [name, script] : scenes) {
    Write_File(dir / (name + ".scr"), script);
    scripts.push_back(name + ".scr");
  }
  const auto run = [&](const std::string& format, const std::vector<std::string>& inputs) {
    std::vector<std::string> arguments = {"-i=lm_scr", "-o=" + format, "-od=" + format};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const Run_Result r = vx(arguments);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  };
  // Files of whole matrices (DirectX, OpenFlight) hold any: the flat null
  // alone checks them.
  for (const std::string format : {"wave", "3ds", "lw", "soft"}) run(format, scripts);
  for (const std::string format : {"xof", "flt"}) run(format, {"flat.scr"});
  if (HasFatalFailure()) return;
  read_soft_back({"soft/flat.hrc", "soft/nearly.hrc", "soft/turned.hrc"});
  int compared = 0;
  for (const auto& [name, script] : scenes) {
    const std::vector<double> where = obj_box(Read_File(dir / "wave" / (name + ".obj")));
    ASSERT_EQ(where.size(), 6u) << name;
    EXPECT_NEAR(where[3] - where[2], name == "flat" ? 0.0 : 1.5, 0.01) << name << ": flat in y";
    const std::vector<std::string> formats = name == "flat" ? std::vector<std::string>{"3ds", "xof", "flt", "lw", "soft"}
                                                            : std::vector<std::string>{"3ds", "lw", "soft"};
    for (const std::string& format : formats) {
      expect_box(box_as_read(format, output(format, format, name)), where, name + " as " + format);
      ++compared;
    }
  }
  EXPECT_EQ(compared, 11);
}

// A camera and lights attached to a moved null: every writer of cameras
// and lights puts them where the scene does, not at their own coordinates.
TEST_F(Placement, AnAttachedCameraAndLightsAreWhereTheSceneHasThem) {
  Write_File(dir / "cam.scr", attached_scene());
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-o=3ds", "-od=tds"}, {"-o=lw", "-od=lw"}, {"-o=flt", "-od=flt"},
        {"-o=vrml", "-od=vrml1"}, {"-o=vrml", "-out-vrml-file-version=2", "-od=vrml2"}}) {
    std::vector<std::string> arguments = {"-i=lm_scr"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("cam.scr");
    const Run_Result r = vx(arguments);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  // 3D Studio (z up: x, -z, y), as lib3ds reads it.
  Run_Result r = run_tool("/usr/bin/3dsdump", {"-c", "-l", "tds/cam.3ds"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  expect_point(numbers_after(r.out, "position:", "name:       cam1"), {5, -10, 0}, "3ds camera");
  expect_point(numbers_after(r.out, "target", "name:       cam1"), {5, 0, 0}, "3ds camera target");
  expect_point(numbers_after(r.out, "position", "name:             lamp"), {7, -1, 3}, "3ds light");
  expect_point(numbers_after(r.out, "position", "name:             spot1"), {6, 0, 4}, "3ds spot");
  expect_point(numbers_after(r.out, "spot ", "name:             spot1"), {5, 0, 0}, "3ds spot target");
  // Its key-framer holds the same: the nodes as assimp places them.
  r = run_tool("/usr/bin/assimp", {"export", "tds/cam.3ds", "tds/cam.json", "-fassjson"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = run_tool("/usr/bin/python3",
               {"-c",
                "import json,sys\nfor n in json.load(open(sys.argv[1]))['rootnode']['children']:\n"
                " t=n['transformation'];print(n['name'],t[3],t[7],t[11])\n",
                "tds/cam.json"},
               dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  expect_point(numbers_after(r.out, "cam1 "), {5, -10, 0}, "3ds camera node");
  expect_point(numbers_after(r.out, "lamp "), {7, -1, 3}, "3ds light node");
  expect_point(numbers_after(r.out, "spot1 "), {6, 0, 4}, "3ds spot node");

  // OpenFlight (z up: x, -z, y) and VRML 1.0, as osgconv reads them.
  for (const auto& [file, lamp, spot] :
       {std::tuple{std::string("flt/cam.flt"), std::vector<double>{7, -1, 3}, std::vector<double>{6, 0, 4}},
        std::tuple{std::string("vrml1/cam.wrl"), std::vector<double>{7, 3, 1}, std::vector<double>{6, 4, 0}}}) {
    r = run_tool("/usr/bin/osgconv", {file, file + ".osgt"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string listing = Read_File(dir / (file + ".osgt"));
    const std::size_t first = listing.find("Position ");
    ASSERT_NE(first, std::string::npos) << file;
    expect_point(numbers_after(listing, "Position "), lamp, file + " light");
    expect_point(numbers_after(listing.substr(first + 9), "Position "), spot, file + " spot");
  }
  // The OpenFlight eyepoint: the first of the palette's (record 83).
  r = run_tool("/usr/bin/python3",
               {"-c",
                "import struct,sys\nd=open(sys.argv[1],'rb').read();i=0\n"
                "while i+4<=len(d):\n op,n=struct.unpack('>HH',d[i:i+4])\n"
                " if op==83: print(*struct.unpack('>ddd',d[i+8:i+32]))\n i+=max(n,4)\n",
                "flt/cam.flt"},
               dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  expect_point(numbers_in(r.out), {5, -10, 0}, "flt eyepoint");
  // VRML's own text, both versions.
  for (const char* file : {"vrml1/cam.wrl", "vrml2/cam.wrl"}) {
    const std::string text = Read_File(dir / file);
    expect_point(numbers_after(text, "position"), {5, 0, 10}, std::string(file) + " camera");
    expect_point(numbers_after(text, "location", "= lamp"), {7, 3, 1}, std::string(file) + " light");
    expect_point(numbers_after(text, "location", "= spot1"), {6, 4, 0}, std::string(file) + " spot");
  }
  // LightWave's first keys (z turned over).
  const std::string lws = Read_File(dir / "lw/cam.lws");
  expect_point(numbers_after(lws, "  1\n", "LightName lamp"), {7, 3, -1}, "lw light");
  expect_point(numbers_after(lws, "  1\n", "LightName spot1"), {6, 4, 0}, "lw spot");
  expect_point(numbers_after(lws, "  1\n", "CameraMotion"), {5, 0, -10}, "lw camera");
}

}  // namespace
