// The Softimage exporter through the real vx program: an OBJ with three
// materials and a Targa map, and an STL written by admesh, go to ".hrc" and
// back through vx's own importer; assimp and admesh read what comes back
// (and the OBJ made of it), and must find the faces, facets and box they
// found in the input; closed meshes keep their inside in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_nurbs.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/exporters/obj_read_back.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_line;
using exporter_test::listed_number;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

const char kCar[] =
    "mtllib car.mtl\n"
    "v 0 0 0\nv 4 0 0\nv 4 1.5 0\nv 0 1.5 0\nv 0 0 2\nv 4 0 2\nv 4 1.5 2\nv 0 1.5 2\nv 1 1.5 0.5\nv 3 1.5 0.5\n"
    "v 2 2.5 1\n"
    "vt 0 0\nvt 2 0\nvt 2 -1\nvt -0.25 1\n"
    "usemtl body\nf 1/1 2/2 3/3 4/4\nf 5/1 8/4 7/3 6/2\nf 1 5 6 2\nf 2 6 7 3\n"
    "usemtl glass\nf 3 7 8 4\nf 4 8 5 1\n"
    "usemtl roof\nf 9 10 11\n";
const char kMtl[] =
    "newmtl body\nKd 0.8 0.1 0.1\nmap_Kd paint.tga\nnewmtl glass\nKd 0.2 0.2 0.9\nd 0.5\nnewmtl roof\nKd 0.1 0.1 0.1\n";

// A 2 × 2 true-colour Targa image.
std::string targa() {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = 2, t[14] = 2, t[16] = 24;
  return t + std::string(12, '\x7f');
}

// The three extents admesh lists, sorted (the STL writer turns y-up to z-up).
std::vector<double> sizes(const std::string& listing) {
  std::vector<double> out;
  for (const char* axis : {"X", "Y", "Z"}) {
    const std::string min = std::string("Min ") + axis + " =", max = std::string("Max ") + axis + " =";
    const std::size_t a = listing.find(min), b = listing.find(max);
    if (a == std::string::npos || b == std::string::npos) return {};
    out.push_back(std::stod(listing.substr(b + max.size())) - std::stod(listing.substr(a + min.size())));
  }
  std::sort(out.begin(), out.end());
  return out;
}

class Soft_Export_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    Write_File(dir / "car.obj", kCar);
    Write_File(dir / "car.mtl", kMtl);
    Write_File(dir / "paint.tga", targa());
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Run_Result run(const std::string& program, const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Program(program, arguments, dir.path);
  }
  std::string read(const fs::path& p) { return vx_test_support::Read_File(dir / p); }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(Soft_Export_Program, CarGoesToHrcAndBackWithItsFacesAndBox) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  const Run_Result in = run("/usr/bin/assimp", {"info", "car.obj"});
  ASSERT_EQ(in.status, 0) << in.err;
  const Run_Result made = vx({"-o=soft", "car.obj"});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const std::string hrc = read("car.hrc");
  ASSERT_GT(hrc.size(), 92u);
  EXPECT_EQ(hrc.substr(0, 8), std::string("\x53\x80\xF6\x34\x40\x6C\xCC\xCD", 8));
  EXPECT_EQ(hrc.substr(8, 13), "No comment...");
  EXPECT_EQ(hrc.substr(88, 4), "PROT");
  EXPECT_NE(made.out.find("3 surfaces"), std::string::npos) << made.out;
  // The fixture tool, written from the published tables, reads the file's
  // header, prototype lists and tag.
  const Run_Result dumped = run("/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/softimage/dk_tool.py", "dump",
                                                     "car.hrc"});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("\"tag\": \"HRCH\""), std::string::npos);
  EXPECT_NE(dumped.out.find("\"version_index\": 7"), std::string::npos);

  const Run_Result back = vx({"-o=wave", "-od=out", "car.hrc"});
  ASSERT_EQ(back.status, 0) << back.out << back.err;
  const Run_Result out = run("/usr/bin/assimp", {"info", "out/car.obj"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(listed_number(out.out, "Faces:"), listed_number(in.out, "Faces:")) << out.out << in.out;
  EXPECT_EQ(listed_line(out.out, "Minimum point"), listed_line(in.out, "Minimum point"));
  EXPECT_EQ(listed_line(out.out, "Maximum point"), listed_line(in.out, "Maximum point"));
}

// Closed meshes facing outward: a cube, an L-shaped prism (concave end
// faces, cut by the collection) and a tetrahedron, x apart.
const char kSolids[] =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "g cube\nf 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n"
    "v 3 0 0\nv 5 0 0\nv 5 1 0\nv 4 1 0\nv 4 2 0\nv 3 2 0\n"
    "v 3 0 1\nv 5 0 1\nv 5 1 1\nv 4 1 1\nv 4 2 1\nv 3 2 1\n"
    "g ell\nf 9 14 13 12 11 10\nf 15 16 17 18 19 20\n"
    "f 9 10 16 15\nf 10 11 17 16\nf 11 12 18 17\nf 12 13 19 18\nf 13 14 20 19\nf 14 9 15 20\n"
    "v 7 0 0\nv 8 0 0\nv 7 1 0\nv 7 0 1\n"
    "g tet\nf 21 23 22\nf 21 22 24\nf 21 24 23\nf 22 23 24\n";

// OBJ to ".hrc" and back keeps each solid's inside in: the files hold
// polygons clockwise as Softimage does, which its readers (and ours) turn
// over. Asked to reverse the polygons, the writer turns every solid inside
// out. The signed volume of each solid tells.
TEST_F(Soft_Export_Program, ClosedMeshesKeepTheirInsideIn) {
  Write_File(dir / "solids.obj", kSolids);
  const struct {
    const char* folder;
    std::vector<std::string> options;
    double sign;
  } runs[] = {{"kept", {}, 1}, {"reversed", {"-out-soft-reverse-poly-orientation", "=", "on"}, -1}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.folder);
    std::vector<std::string> arguments = run.options;
    arguments.insert(arguments.end(), {"-o=soft", "-od=" + std::string(run.folder), "solids.obj"});
    Run_Result r = vx(arguments);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = vx({"-o=wave", "-od=" + std::string(run.folder) + "/back", std::string(run.folder) + "/solids.hrc"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<obj_read_back::Face> faces =
        obj_read_back::read_faces(dir / run.folder / "back" / "solids.obj");
    const struct {
      double x0, x1, volume;
    } solids[] = {{-0.5, 1.5, 1}, {2.5, 5.5, 3}, {6.5, 8.5, 1.0 / 6}};
    for (const auto& solid : solids) {
      std::vector<const obj_read_back::Face*> own;
      for (const obj_read_back::Face& f : faces)
        if (obj_read_back::centre(f)[0] > solid.x0 && obj_read_back::centre(f)[0] < solid.x1) own.push_back(&f);
      EXPECT_NEAR(obj_read_back::signed_volume(own), run.sign * solid.volume, 1e-4) << "solid at x " << solid.x0;
    }
  }
}

TEST_F(Soft_Export_Program, AdmeshStlGoesToHrcAndBackWithItsFacetsAndSize) {
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  ASSERT_EQ(run("/usr/bin/assimp", {"export", "car.obj", "t.stl"}).status, 0);
  ASSERT_EQ(run("/usr/bin/admesh", {"-b", "s.stl", "t.stl"}).status, 0);
  const Run_Result in = run("/usr/bin/admesh", {"s.stl"});
  ASSERT_EQ(in.status, 0) << in.out << in.err;
  ASSERT_EQ(sizes(in.out).size(), 3u) << in.out;
  const Run_Result made = vx({"-o=soft", "s.stl"});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const Run_Result back = vx({"-o=stl", "-od=out", "s.hrc"});
  ASSERT_EQ(back.status, 0) << back.out << back.err;
  const Run_Result out = run("/usr/bin/admesh", {"out/s.stl"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(listed_line(out.out, "Number of facets"), listed_line(in.out, "Number of facets")) << out.out;
  const std::vector<double> a = sizes(out.out), b = sizes(in.out);
  ASSERT_EQ(a.size(), 3u) << out.out;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-4) << out.out << in.out;
}

TEST_F(Soft_Export_Program, VersionsScenesAndUnwritableTargets) {
  const Run_Result v = vx({"-o=soft", "-out-soft-file-format-version=3.5", "car.obj"});
  ASSERT_EQ(v.status, 0) << v.out << v.err;
  EXPECT_EQ(read("car.hrc").substr(4, 4), std::string("\x40\x40\x00\x00", 4));
  // A scene needs its resource and database directories.
  fs::remove(dir / "car.hrc");
  const Run_Result scene = vx({"-o=soft", "-out-soft-output-scene-file=on", "car.obj"});
  EXPECT_NE(scene.status, 0);
  EXPECT_NE((scene.out + scene.err).find("Softimage database"), std::string::npos) << scene.out << scene.err;
  EXPECT_FALSE(fs::exists(dir / "car.hrc"));
  // A target that cannot be written (a directory of that name): a
  // failure, reported, the directory left as it was.
  fs::create_directories(dir / "blocked/car.hrc");
  const Run_Result blocked = vx({"-o=soft", "-od=blocked", "car.obj"});
  EXPECT_EQ(blocked.status, 1) << blocked.out << blocked.err;
  EXPECT_TRUE(fs::is_directory(dir / "blocked/car.hrc"));
}

// SIGTERM or SIGHUP while the model file is written leaves no part of it,
// as with every other format. The signal comes as soon as vx makes a file
// in the output folder, while it writes the model; whenever it lands, the
// folder holds the finished model or nothing. A run that finished its
// model before the signal came is tried again, so that each signal once
// ends a run in the middle of its write.
constexpr int kSignalGrid = 100;  // quads a side: a model that takes a while to write

TEST_F(Soft_Export_Program, ASignalLeavesNoUnfinishedModelFile) {
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(kSignalGrid));
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    int interrupted = 0;
    for (int attempt = 0; attempt < 5 && interrupted == 0; ++attempt) {
      fs::remove_all(dir / "out");
      fs::create_directories(dir / "out");
      const auto run = vx_test_support::Signal_When_Writing(
          {vx_test_support::Vx_Program(), "-o=soft", "-od=out", "grid.obj"}, dir.path,
          {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()}, dir / "out", {signal});
      const int status = run.wait_status;
      ASSERT_TRUE(run.wrote) << "vx made no file in the output folder";
      ASSERT_TRUE(run.ended) << "vx did not end on the signal";
      const bool finished = fs::exists(dir / "out/grid.hrc");
      if (!finished) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        ++interrupted;
      }
      for (const auto& e : fs::directory_iterator(dir / "out"))
        if (e.path().filename() != "grid.hrc") ADD_FAILURE() << "left behind: " << e.path();
    }
    EXPECT_EQ(interrupted, 1) << "vx finished its model file before the signal came, five times";
  }
}

// The free-form fixtures of the Wavefront tests: a bicubic hill, and a
// flat patch with a circular hole.
TEST_F(Soft_Export_Program, FreeFormPatchesBecomeNurbsSurfacesWithTheirHoles) {
  for (const char* name : {"hill.obj", "holed.obj"})
    fs::copy_file(fs::path(VX_FIXTURES_DIR) / "wavefront" / name, dir / name);
  ASSERT_EQ(vx({"-o=soft", "hill.obj"}).status, 0);
  ASSERT_EQ(vx({"-o=soft", "holed.obj"}).status, 0);
  DK_Model* hill = DK_modelReadFile((dir / "hill.hrc").c_str());
  DK_Model* holed = DK_modelReadFile((dir / "holed.hrc").c_str());
  auto surface_of = [](DK_Model* tree) -> const DK_NurbsSrf* {
    for (DK_Model* m = tree; m; m = DK_modelNextNode(m))
      if (m->type == DK_MODEL_NURBS_SRF) return static_cast<const DK_NurbsSrf*>(m->definition);
    return nullptr;
  };
  const DK_NurbsSrf* a = surface_of(hill);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->u.noKnots, 6);
  EXPECT_EQ(a->v.noKnots, 6);
  EXPECT_EQ(a->totalPoints, 16);
  EXPECT_EQ(a->noStep[0], 3);
  const DK_NurbsSrf* b = surface_of(holed);
  ASSERT_NE(b, nullptr);
  int holes = 0;
  for (int i = 0; i < b->nbTrims; ++i) holes += b->trims[i]->boundary == 0;
  EXPECT_EQ(holes, 1);
  DK_modelDispose(&hill);
  DK_modelDispose(&holed);
  // Polygonised instead, the hill is a mesh.
  ASSERT_EQ(vx({"-o=soft", "-out-soft-output-nurbs-as-polygons=on", "-od=poly", "hill.obj"}).status, 0);
  DK_Model* mesh = DK_modelReadFile((dir / "poly/hill.hrc").c_str());
  bool found = false;
  for (DK_Model* m = mesh; m; m = DK_modelNextNode(m)) found = found || m->type == DK_MODEL_MESH;
  EXPECT_TRUE(found);
  DK_modelDispose(&mesh);
}

TEST_F(Soft_Export_Program, ExportDirectoryAndSingleObject) {
  ASSERT_EQ(vx({"-o=soft", "-out-soft-create-export-directory=on", "-od=out", "car.obj"}).status, 0);
  EXPECT_TRUE(fs::exists(dir / "out/car/car.hrc"));
  ASSERT_EQ(vx({"-o=soft", "-out-soft-output-single-object-file=on", "-od=one", "car.obj"}).status, 0);
  DK_Model* one = DK_modelReadFile((dir / "one/car.hrc").c_str());
  ASSERT_NE(one, nullptr);
  EXPECT_STREQ(one->name, "car");
  EXPECT_EQ(one->type, DK_MODEL_MESH);
  EXPECT_EQ(one->child, nullptr);
  EXPECT_EQ(one->nbMaterials, 3);
  DK_modelDispose(&one);
}

}  // namespace
