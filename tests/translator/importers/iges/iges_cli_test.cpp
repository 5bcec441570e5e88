// IGES files through the real vx program: a file OCCT wrote is read,
// detected without "-i" and converted; the box, cylinder, sphere and torus
// OCCT wrote, and a cylinder and a cone it moved (as trimmed planes and surfaces
// of revolution, and as B-spline surfaces after nurbsconvert), come out of
// the STL writer with the area and the box of the mesh gmsh makes of the
// same file; faces through a pole or a cone's tip come out with the area
// OCCT and gmsh find.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_together.h"
#include "tests/translator/importers/iges/iges_test_support.h"

namespace {

using namespace iges_test;
namespace fs = std::filesystem;

using IgesProgram = Vx_Run;

struct Mesh_Measure {
  int triangles = 0;
  double area = 0;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
};

// Area and box of an ASCII STL file.
Mesh_Measure measure_stl(const fs::path& path) {
  Mesh_Measure m;
  std::ifstream in(path);
  std::string word;
  double corner[3][3];
  int k = 0;
  while (in >> word) {
    if (word != "vertex") continue;
    for (int i = 0; i < 3; ++i) {
      in >> corner[k][i];
      m.lo[i] = std::min(m.lo[i], corner[k][i]);
      m.hi[i] = std::max(m.hi[i], corner[k][i]);
    }
    if (++k < 3) continue;
    k = 0;
    double u[3], v[3];
    for (int i = 0; i < 3; ++i) u[i] = corner[1][i] - corner[0][i], v[i] = corner[2][i] - corner[0][i];
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    m.area += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    ++m.triangles;
  }
  return m;
}

TEST_F(IgesProgram, AFileIsReadAndConverted) {
  copy_fixture("iges", "sphere.igs");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-i=iges", "-o=wave", "-od=out", "sphere.igs"},
        std::vector<std::string>{"-o=wave", "-od=out2", "sphere.igs"}}) {
    const auto r = vx(arguments);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("System ID: Open CASCADE 7.6"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t28 Directory lines."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t1   - Surface of Revolution (120)"), std::string::npos) << r.out;
    // Every option the front end hands the importer is one of its own.
    EXPECT_EQ((r.out + r.err).find("is not an option of this import converter"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(fs::exists(dir / "out/sphere.obj"));
}

TEST_F(IgesProgram, OcctSolidsHaveTheAreaAndBoxOfGmshsMesh) {
  ASSERT_EQ(run("/usr/bin/gmsh", {"-version"}).status, 0) << "gmsh is needed (scripts/install-deps.sh)";
  const double pi = std::numbers::pi;
  const struct {
    const char* name;
    double exact_area;  // box 10 x 20 x 30, cylinder r 2 h 6, sphere r 5, cone
    const char* clmax;  // gmsh's longest edge: 1/10 of the curved faces' radius
  } solids[] = {{"box", 2200.0, "2"},
                {"cylinder", 32 * pi, "0.2"},
                {"sphere", 100 * pi, "0.5"},
                // Moved by (-5, 3, 1): the side's surface of revolution has a
                // matrix of its own under its trimmed surface.
                {"cylinder_moved", 32 * pi, "0.2"},
                {"cone_moved", (3 * std::sqrt(37.0) + 5) * pi, "0.1"},  // radii 2 and 1, height 6
                // Radii 4 and 1: its trim loop lists its lines out of chain
                // order, which are chained by their ends.
                {"torus", 16 * pi * pi, "0.2"}};
  // One vx run a flip setting translates every file.
  std::vector<std::string> files;
  Mesh_Measure refs[std::size(solids)];
  for (std::size_t k = 0; k < std::size(solids); ++k) {
    const auto& s = solids[k];
    SCOPED_TRACE(s.name);
    for (const std::string file : {std::string(s.name) + ".igs", std::string(s.name) + "_nurbs.igs"}) {
      copy_fixture("iges", file);
      files.push_back(file);
    }
    const std::string ref = std::string("ref_") + s.name + ".stl";
    const auto g = run("/usr/bin/gmsh", {files[2 * k], "-2", "-clmax", s.clmax, "-o", ref});
    ASSERT_EQ(g.status, 0) << g.err;
    refs[k] = measure_stl(dir / ref);
    EXPECT_NEAR(refs[k].area, s.exact_area, 0.001 * s.exact_area);
  }
  for (const char* flip : {"on", "off"}) {
    SCOPED_TRACE(flip);
    const std::string out = std::string("out_") + flip;
    std::vector<std::string> arguments = {"-o=stl", std::string("-in-iges-flip-axes=") + flip, "-od=" + out};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const auto r = vx(arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    // Every patch is drawn trimmed, every loop converts.
    EXPECT_EQ((r.out + r.err).find("could not be tessellated"), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("failed on IGES entity"), std::string::npos) << r.out << r.err;
    for (std::size_t f = 0; f < files.size(); ++f) {
      SCOPED_TRACE(files[f]);
      const Mesh_Measure& ref = refs[f / 2];
      const double size = ref.hi[0] - ref.lo[0];
      const Mesh_Measure m = measure_stl(dir / out / (fs::path(files[f]).stem().string() + ".stl"));
      EXPECT_NEAR(m.area, ref.area, 0.01 * ref.area);
      // The scene's y is STL's z: flipped on, the file's own axes come
      // back; flipped off, the STL writer's turn (x, -z, y) remains.
      const bool on = std::string(flip) == "on";
      const double lo[3] = {ref.lo[0], on ? ref.lo[1] : -ref.hi[2], on ? ref.lo[2] : ref.lo[1]};
      const double hi[3] = {ref.hi[0], on ? ref.hi[1] : -ref.lo[2], on ? ref.hi[2] : ref.hi[1]};
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m.lo[i], lo[i], 0.01 * size) << i;
        EXPECT_NEAR(m.hi[i], hi[i], 0.01 * size) << i;
      }
    }
  }
}

// OCCT leaves out the edge of no length where a face runs through a pole or
// a cone's tip, so that its loop in (u, v) jumps there; as trimmed surfaces
// of revolution and as B-spline surfaces, each shape has the area of the
// shape OCCT reads back from the file (recorded by make_occt_fixtures.sh)
// and of gmsh's mesh, and no face is drawn untrimmed or said to fail.
TEST_F(IgesProgram, FacesThroughAPoleOrATipHaveTheAreaOfOcctAndGmsh) {
  ASSERT_EQ(run("/usr/bin/gmsh", {"-version"}).status, 0) << "gmsh is needed (scripts/install-deps.sh)";
  const char* const shapes[] = {"sphere_octant",  // radius 3 less the octant x, y, z > 0
                                "cylinder_sphere",  // in common with a cylinder of radius 2 about its centre
                                "hemisphere", "cone_tip",  // radius 3, height 5
                                "sphere_band"};  // from 30 degrees to the pole
  std::map<std::string, double> occt;
  {
    std::ifstream in(fixture("iges", "pole_areas.txt"));
    std::string name;
    double area;
    while (in >> name >> area) occt[name] = area;
  }
  std::vector<std::string> files;
  for (const char* shape : shapes)
    for (const std::string& file : {std::string(shape), std::string(shape) + "_nurbs"}) {
      ASSERT_EQ(occt.count(file), 1u) << file;
      copy_fixture("iges", file + ".igs");
      files.push_back(file);
    }
  // gmsh's mesh of each shape (its longest edge a tenth of the radius) and
  // one vx run for every file, started together.
  const std::size_t count = std::size(shapes);
  const auto runs = vx_test::Run_Together(count + 1, [&](std::size_t k) {
    if (k < count)
      return run("/usr/bin/gmsh", {std::string(shapes[k]) + ".igs", "-2", "-clmax", "0.3", "-o",
                                   std::string("ref_") + shapes[k] + ".stl"});
    std::vector<std::string> arguments = {"-o=stl", "-od=out"};
    for (const std::string& file : files) arguments.push_back(file + ".igs");
    return vx(arguments);
  });
  const auto& r = runs[count];
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ((r.out + r.err).find("could not be tessellated"), std::string::npos) << r.out << r.err;
  EXPECT_EQ((r.out + r.err).find("failed on IGES entity"), std::string::npos) << r.out << r.err;
  for (std::size_t k = 0; k < count; ++k) {
    SCOPED_TRACE(shapes[k]);
    ASSERT_EQ(runs[k].status, 0) << runs[k].err;
    const double gmsh = measure_stl(dir / (std::string("ref_") + shapes[k] + ".stl")).area;
    EXPECT_NEAR(gmsh, occt[shapes[k]], 0.01 * occt[shapes[k]]);
    for (const std::string& file : {std::string(shapes[k]), std::string(shapes[k]) + "_nurbs"}) {
      SCOPED_TRACE(file);
      const double area = measure_stl(dir / "out" / (file + ".stl")).area;
      EXPECT_NEAR(area, occt[file], 0.01 * occt[file]);
      EXPECT_NEAR(area, gmsh, 0.01 * gmsh);
    }
  }
}

}  // namespace
