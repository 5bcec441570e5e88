// Wavefront free-form surfaces through the real vx program, measured by
// programs of their own: the STL vx writes is read by numpy (area, box,
// how far the facets lie from the surface, which way they face; the
// script tests/fixtures/wavefront/make_nurb_fixtures.py, which also wrote
// the fixtures) and by assimp (its box). The same hill as a Lumscript
// "nurbpatch" and through a binary scene file gives the same facets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using vx_test_support::Read_File;
using vx_test_support::Run_Program;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

const std::string kScript = std::string(VX_FIXTURES_DIR) + "/wavefront/make_nurb_fixtures.py";

// What the script measures of an STL, in the OBJ's axes.
struct Measure {
  int facets = -1;
  double area = 0, box[6] = {}, deviation = 0;
  int up = 0, down = 0;
};

class Wave_Nurb_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    for (const char* name : {"hill.obj", "holed.obj"})
      fs::copy_file(std::string(VX_FIXTURES_DIR) + "/wavefront/" + name, dir / name);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"-quiet=on"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return vx_test_support::Run_Vx(all, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Measure measure(const std::string& stl) {
    const Run_Result r = Run_Program("/usr/bin/python3", {kScript, "measure", stl}, dir.path);
    Measure m;
    std::istringstream in(r.out);
    in >> m.facets >> m.area;
    for (double& b : m.box) in >> b;
    in >> m.deviation >> m.up >> m.down;
    if (!in) ADD_FAILURE() << "the measuring script failed (python3-numpy): " << r.out << r.err;
    return m;
  }
  // STL facets without the solid's name.
  std::string facets(const std::string& stl) {
    std::istringstream in(Read_File(dir / stl));
    std::string line, out;
    while (std::getline(in, line))
      if (line.find("solid") == std::string::npos) out += line + "\n";
    return out;
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(Wave_Nurb_Program, TheHillMeetsItsSurface) {
  const Run_Result r = vx({"-o=stl", "-od=out", "hill.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Measure m = measure("out/hill.stl");
  EXPECT_NEAR(m.area, 9.8464, 9.8464 * 0.005);
  // Facet centroids within the surface tolerance (0.002 x extent 3).
  const double eps = 0.006;
  EXPECT_LT(m.deviation, eps);
  const double box[6] = {0, 0, 0, 3, 3, 0.5625};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(m.box[i], box[i], eps) << i;
  EXPECT_EQ(m.down, 0);

  // assimp reads the same box, in the STL's Z-up axes: (x, -z, y).
  const Run_Result a = Run_Program("/usr/bin/assimp", {"info", "out/hill.stl"}, dir.path);
  ASSERT_EQ(a.status, 0) << a.err;
  double lo[3], hi[3];
  const auto at = a.out.find("Minimum point"), to = a.out.find("Maximum point");
  ASSERT_NE(at, std::string::npos) << a.out;
  ASSERT_EQ(std::sscanf(a.out.c_str() + at, "Minimum point (%lf %lf %lf)", &lo[0], &lo[1], &lo[2]), 3);
  ASSERT_EQ(std::sscanf(a.out.c_str() + to, "Maximum point (%lf %lf %lf)", &hi[0], &hi[1], &hi[2]), 3);
  const double want_lo[3] = {0, -0.5625, 0}, want_hi[3] = {3, 0, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(lo[i], want_lo[i], eps) << i;
    EXPECT_NEAR(hi[i], want_hi[i], eps) << i;
  }

  // Uniform: the 7 x 7 grid, facing the same way as the adaptive facets.
  const Run_Result u = vx({"-nurbs-tesellation-method=uniform", "-o=stl", "-od=uniform", "hill.obj"});
  ASSERT_EQ(u.status, 0) << u.out << u.err;
  const Measure mu = measure("uniform/hill.stl");
  EXPECT_EQ(mu.facets, 98);
  EXPECT_EQ(mu.up, 98);
}

TEST_F(Wave_Nurb_Program, AHoleIsCutOnlyByTheAdaptiveTessellation) {
  const Run_Result r = vx({"-o=stl", "-od=out", "holed.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Measure m = measure("out/holed.stl");
  const double holed = 8 - std::numbers::pi / 2;
  EXPECT_NEAR(m.area, holed, holed * 0.01);
  EXPECT_EQ(m.down, 0);
  // Uniform ignores the trims: 7 x 7 cells, the whole rectangle (its far
  // ends are taken 1e-4 inside the domain).
  const Run_Result u = vx({"-nurbs-tesellation-method=uniform", "-o=stl", "-od=uniform", "holed.obj"});
  ASSERT_EQ(u.status, 0) << u.out << u.err;
  const Measure mu = measure("uniform/holed.stl");
  EXPECT_EQ(mu.facets, 98);
  EXPECT_NEAR(mu.area, 8.0, 0.01);
}

TEST_F(Wave_Nurb_Program, AFigureEightBoundaryIsReportedWithItsInstanceAndDrawnUntrimmed) {
  Write_File(dir / "eight.obj",
             "vp 0.5 0.1\nvp 0.9 0.1\nvp 0.1 0.9\nvp 0.1 0.1\nvp 0.9 0.9\nvp 0.5 0.1\n"
             "cstype bspline\ndeg 1\ncurv2 1 2 3 4 5 6\nparm u 0 0 0.2 0.4 0.6 0.8 1 1\nend\n"
             "g eight\nv 0 0 0\nv 4 0 0\nv 0 2 0\nv 4 2 0\n"
             "deg 1 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nparm v 0 0 1 1\ntrim 0 1 1\nend\n");
  const Run_Result r = vx({"-o=stl", "-od=out", "eight.obj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("eight #2: a trimmed NURB patch could not be tessellated"), std::string::npos)
      << r.out << r.err;
  const Measure m = measure("out/eight.stl");
  EXPECT_EQ(m.facets, 98);
  EXPECT_NEAR(m.area, 8.0, 0.01);
}

TEST_F(Wave_Nurb_Program, ScriptObjAndBinarySceneGiveTheSameFacets) {
  std::string points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      points += std::string(points.empty() ? "" : ", ") + "(" + std::to_string(i) + "," + std::to_string(j) + "," +
                ((i == 1 || i == 2) && (j == 1 || j == 2) ? "1" : "0") + ")";
  Write_File(dir / "hill.scr",
             "define object hill { nurbpatch(numuctrlpnts = 4, numvctrlpnts = 4, uorder = 4, vorder = 4, "
             "uknots = (0, 0, 0, 0, 1, 1, 1, 1), vknots = (0, 0, 0, 0, 1, 1, 1, 1), vertices = (" + points +
                 ")); }\nadd instance(hill1, hill);\nattach(childinstance = hill1);\n");
  ASSERT_EQ(vx({"-o=stl", "-od=obj", "hill.obj"}).status, 0);
  ASSERT_EQ(vx({"-i=lm_scr", "-o=stl", "-od=scr", "hill.scr"}).status, 0);
  ASSERT_EQ(vx({"-o=lm_bdf", "-od=bdf", "hill.obj"}).status, 0);
  ASSERT_EQ(vx({"-i=lm_bdf", "-o=stl", "-od=back", "bdf/hill.bdf"}).status, 0);
  const std::string direct = facets("obj/hill.stl");
  ASSERT_GT(direct.size(), 1000u);
  EXPECT_EQ(facets("scr/hill.stl"), direct);
  EXPECT_EQ(facets("back/hill.stl"), direct);
}

}  // namespace
