// IGES files through the real vx program: a file OCCT wrote is read,
// detected without "-i" and converted; the box, cylinder, sphere and torus
// OCCT wrote, and a cylinder and a cone it moved (as trimmed planes and surfaces
// of revolution, and as B-spline surfaces after nurbsconvert), come out of
// the STL writer with the area and the box of the mesh gmsh makes of the
// same file; faces through a pole or a cone's tip come out with the area
// OCCT and gmsh find; so do spheres, cones, cylinders and tori that OCCT's
// DRAW cuts by boxes and half-spaces while the test runs.
#include <gtest/gtest.h>

#include <algorithm>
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

// A folder in which OCCT's DRAW finds its plug-ins: Debian's package
// installs the toolkit libraries only with their version suffix, while
// DRAW's pload opens libTK*.so.
fs::path draw_libraries(const fs::path& folder) {
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator("/usr/lib/x86_64-linux-gnu")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("libTK", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".so.7") == 0)
      fs::create_symlink(entry.path(), folder / name.substr(0, name.size() - 2));
  }
  return folder;
}

// Cuts that OCCT's DRAW makes (tests/fixtures/iges/occt_cuts.tcl), each
// written in faces mode and as B-spline surfaces, come out of vx drawn
// trimmed with the area OCCT measures on the shape it cut, and with that of
// gmsh's mesh of the same file for some of them. The seeds are chosen so
// that the cuts meet what OCCT writes: cones whose surface of revolution
// starts past a whole turn, tori whose seam curves scatter over both sides
// of the seam, periodic B-spline spheres and tori whose range runs past
// their knots, a sphere's trim curves that reach its pole within a few
// millionths of the angle, B-spline spheres cut across a pole or both,
// whose loops in (u, v) OCCT leaves open there (drawn from the loops'
// curves in space).
TEST_F(IgesProgram, OcctCutsHaveTheAreaOcctMeasures) {
  ASSERT_EQ(run("/usr/bin/gmsh", {"-version"}).status, 0) << "gmsh is needed (scripts/install-deps.sh)";
  const struct Session {
    const char* kind;
    int seed;
    const char* cuts;  // cut by name, after the random ones
    int named;         // how many
  } sessions[] = {
      {"sphere", 48,
       "{sphere_pole {-5.482523819190694 -6.777829137992965 -2.9743222477726277 8.996187179813248 "
       "8.91793112127014 9.668355187246743} {0.44160915885195573 0.12513282481819998 -0.8926132805145408} "
       "76.3734952902298 bcut} "
       "{sphere_across_pole {-50 -50 -2.7856929999709563 100 100 100} "
       "{-0.38075017062050764 0.7318823811280926 0.7471796198502088} 76.30837402134593 bcut} "
       "{sphere_but_cap {-50 -50 0.613068881264454 100 100 100} "
       "{0.6162291372270459 0.9631093749604698 0.979264960614622} 135.5573744958068 bcut}",
       3},
      // pcone 8 2 15 cut by a box turned 20 degrees about x: its surface of
      // revolution runs from 9.2239 to 12.5664.
      {"cone", 10, "{cone_off {-12 1.5 -4 26 20 22} {1 0 0} 20 bcut}", 1},
      {"cylinder", 1, "", 0},
      {"torus", 15, "", 0},
  };
  // The files gmsh meshes too, in faces mode: OCCT's reader, which gmsh
  // reads IGES through, takes the torus's B-spline file for a whole torus.
  const std::vector<std::string> meshed = {"sphere_pole", "sphere_1", "cone_off", "cylinder_1", "torus_2"};
  const fs::path libraries = draw_libraries(dir / "draw_lib");
  const auto draws = vx_test::Run_Together(std::size(sessions), [&](std::size_t k) {
    const Session& s = sessions[k];
    const fs::path folder = dir / s.kind;
    fs::create_directories(folder);
    std::ofstream(folder / "cuts.tcl") << "set kind " << s.kind << "\nset seed " << s.seed << "\nset count 5\nset cuts {"
                                        << s.cuts << "}\nsource " << fixture("iges", "occt_cuts.tcl") << "\n";
    return vx_test_support::Run_Program("/usr/bin/occt-draw", {"-b", "-f", "cuts.tcl"}, folder,
                                        {"LD_LIBRARY_PATH=" + libraries.string()});
  });
  std::map<std::string, double> occt;
  std::map<std::string, std::string> kind_of;
  for (std::size_t k = 0; k < std::size(sessions); ++k) {
    SCOPED_TRACE(sessions[k].kind);
    ASSERT_EQ(draws[k].status, 0) << draws[k].out << draws[k].err;
    std::ifstream in(dir / sessions[k].kind / (std::string(sessions[k].kind) + ".areas"));
    std::string name;
    double area;
    int cuts = 0;
    while (in >> name >> area) {
      for (const std::string& file : {name, name + "_nurbs"}) occt[file] = area, kind_of[file] = sessions[k].kind;
      ++cuts;
    }
    ASSERT_EQ(cuts, 5 + sessions[k].named);
  }
  for (const std::string& file : meshed) ASSERT_EQ(occt.count(file), 1u) << file;
  // One vx run a kind and one gmsh run a meshed file, started together.
  const auto runs = vx_test::Run_Together(std::size(sessions) + meshed.size(), [&](std::size_t k) {
    if (k >= std::size(sessions)) {
      const std::string& file = meshed[k - std::size(sessions)];
      return vx_test_support::Run_Program("/usr/bin/gmsh", {file + ".igs", "-2", "-clmax", "0.5", "-o", file + ".gmsh.stl"},
                                          dir / kind_of[file]);
    }
    std::vector<std::string> arguments = {"-o=stl", "-od=out"};
    for (const auto& [file, kind] : kind_of)
      if (kind == sessions[k].kind) arguments.push_back(file + ".igs");
    return vx_test_support::Run_Vx(arguments, dir / sessions[k].kind,
                                   {"LM_SEARCHPATH_DEFAULT=" + dir.path.string(), "LM_SEARCHPATH_OBJECTS=."});
  });
  for (std::size_t k = 0; k < std::size(sessions); ++k) {
    SCOPED_TRACE(sessions[k].kind);
    const auto& r = runs[k];
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ((r.out + r.err).find("could not be tessellated"), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("failed on IGES entity"), std::string::npos) << r.out << r.err;
  }
  for (const auto& [file, area] : occt) {
    SCOPED_TRACE(file);
    const double ours = measure_stl(dir / kind_of[file] / "out" / (file + ".stl")).area;
    EXPECT_NEAR(ours, area, 0.01 * area);
    const auto at = std::find(meshed.begin(), meshed.end(), file);
    if (at == meshed.end()) continue;
    const auto& g = runs[std::size(sessions) + static_cast<std::size_t>(at - meshed.begin())];
    ASSERT_EQ(g.status, 0) << g.err;
    const double gmsh = measure_stl(dir / kind_of[file] / (file + ".gmsh.stl")).area;
    EXPECT_NEAR(gmsh, area, 0.01 * area);
    EXPECT_NEAR(ours, gmsh, 0.01 * gmsh);
  }
}

}  // namespace
