// LightWave files through the real vx program, checked by Debian's readers:
// assimp cannot read LWOB objects at all, osgconv can; assimp then counts
// the same faces in osgconv's OBJ of a file as in ours, and the extents
// agree once osg's z-up axes are turned into ours. A scene of one cube
// loaded twice gives assimp both cubes where the scene put them; a scene
// that could read none of its objects is a failed input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tests/translator/exporters/obj_read_back.h"
#include "tests/translator/importers/lightwave/lw_test_support.h"

namespace {

using namespace importer_test;
namespace fs = std::filesystem;

bool listed_point(const std::string& out, const std::string& label, double xyz[3]) {
  const std::size_t at = out.find(label);
  if (at == std::string::npos) return false;
  const std::size_t open = out.find('(', at);
  return open != std::string::npos && std::sscanf(out.c_str() + open, "(%lf %lf %lf)", &xyz[0], &xyz[1], &xyz[2]) == 3;
}

class LwProgram : public Vx_Run {
 protected:
  vx_test_support::Run_Result assimp(const std::string& file) { return run("/usr/bin/assimp", {"info", file}); }
};

TEST_F(LwProgram, AssimpRefusesLwobOsgconvReadsItAndBothAgreeWithUs) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  ASSERT_TRUE(fs::exists("/usr/bin/osgconv")) << "openscenegraph is needed (scripts/install-deps.sh)";
  copy_fixture("lightwave", "wing.lwo");
  const auto refused = assimp("wing.lwo");
  EXPECT_NE(refused.status, 0);
  EXPECT_NE((refused.out + refused.err).find("Unable to build a valid node graph"), std::string::npos);

  const auto r = vx({"-o=wave", "-od=out", "wing.lwo"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto osg = run("/usr/bin/osgconv", {"wing.lwo", "osg.obj"});
  ASSERT_EQ(osg.status, 0) << osg.out << osg.err;
  const auto ours = assimp("out/wing.obj");
  const auto theirs = assimp("osg.obj");
  ASSERT_EQ(ours.status, 0) << ours.err;
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  EXPECT_EQ(listed_number(ours.out, "Faces:"), listed_number(theirs.out, "Faces:")) << ours.out << theirs.out;
  double o_min[3], o_max[3], t_min[3], t_max[3];
  ASSERT_TRUE(listed_point(ours.out, "Minimum point", o_min) && listed_point(ours.out, "Maximum point", o_max));
  ASSERT_TRUE(listed_point(theirs.out, "Minimum point", t_min) && listed_point(theirs.out, "Maximum point", t_max));
  // osg keeps LightWave's (x, y, z) as (x, z, y); we as (x, y, -z).
  EXPECT_NEAR(o_min[0], t_min[0], 1e-4);
  EXPECT_NEAR(o_max[0], t_max[0], 1e-4);
  EXPECT_NEAR(o_min[1], t_min[2], 1e-4);
  EXPECT_NEAR(o_max[1], t_max[2], 1e-4);
  EXPECT_NEAR(o_min[2], -t_max[1], 1e-4);
  EXPECT_NEAR(o_max[2], -t_min[1], 1e-4);
}

TEST_F(LwProgram, ASceneOfOneCubeLoadedTwice) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  copy_fixture("lightwave", "cube.lwo");
  copy_fixture("lightwave", "two_cubes.lws");
  const auto r = vx({"-o=wave", "-od=out", "two_cubes.lws"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto info = assimp("out/two_cubes.obj");
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(listed_number(info.out, "Faces:"), 24) << info.out;
  double lo[3], hi[3];
  ASSERT_TRUE(listed_point(info.out, "Minimum point", lo) && listed_point(info.out, "Maximum point", hi));
  const double want_lo[3] = {0, 0, -6}, want_hi[3] = {11, 1, 0};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(lo[k], want_lo[k], 1e-4) << k;
    EXPECT_NEAR(hi[k], want_hi[k], 1e-4) << k;
  }
}

// Seven objects of the surfaces "red" and "blue" become the scene's "red",
// "red #2" ... "red #7"; our writer names each object file's surface so,
// and reading its scene back loads them in an order where a file's name is
// the scene's name of another: every surface keeps its own colour.
TEST_F(LwProgram, SurfacesWrittenByOurWriterReadBackInTheirColours) {
  std::string scene = "LWSC\n1\n\n";
  for (int k = 1; k <= 7; ++k) {
    const std::string name = "pair" + std::to_string(k) + ".lwo";
    fs::copy_file(fixture("lightwave", "pair.lwo"), dir / name);
    scene += "LoadObject " + name + "\n";
  }
  vx_test_support::Write_File(dir / "seven.lws", scene);
  const auto written = vx({"-o=lw", "-od=lw", "seven.lws"});
  ASSERT_EQ(written.status, 0) << written.out << written.err;
  const auto back = vx({"-o=wave", "-od=back", "lw/seven.lws"});
  ASSERT_EQ(back.status, 0) << back.out << back.err;

  std::istringstream mtl(vx_test_support::Read_File(dir / "back/seven.mtl"));
  std::string line, material;
  int reds = 0, blues = 0;
  while (std::getline(mtl, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "newmtl") words >> material;
    if (key != "Kd" || material == "default") continue;
    double rgb[3] = {-1, -1, -1};
    words >> rgb[0] >> rgb[1] >> rgb[2];
    const bool red = material.rfind("red", 0) == 0;
    (red ? reds : blues)++;
    EXPECT_EQ(rgb[0], red ? 1 : 0) << material;
    EXPECT_EQ(rgb[1], 0) << material;
    EXPECT_EQ(rgb[2], red ? 0 : 1) << material;
  }
  EXPECT_EQ(reds, 7);
  EXPECT_EQ(blues, 7);
}

// Objects gathered into one file (-of) whose surface names clean to one
// name, in one file ("red #2", "red #3" and "red"; " a" and "a") and across
// files (a cube of "red", one of "red #2"): every face keeps the colour of
// its own file's surface.
TEST_F(LwProgram, SurfacesThatCleanToOneNameInOneFileAndAcrossFilesKeepTheirColours) {
  for (const char* name : {"clean_to_one.lwo", "red.lwo", "red_2.lwo"}) copy_fixture("lightwave", name);
  const auto r = vx({"-o=wave", "-od=out", "-of=all", "clean_to_one.lwo", "red.lwo", "red_2.lwo"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // clean_to_one's triangles, one at x = 0, 1, ... 5; the cubes' quads.
  const std::array<double, 3> triangles[] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
  const std::array<double, 3> cubes[] = {{200.0 / 255, 0, 0}, {1, 0, 0}};
  int quads[2] = {0, 0}, seen = 0;
  for (const obj_read_back::Face& f : obj_read_back::read_faces(dir / "out/all.obj")) {
    const auto& d = f.look.diffuse;
    const auto near = [&](const std::array<double, 3>& c) {
      return std::fabs(d[0] - c[0]) + std::fabs(d[1] - c[1]) + std::fabs(d[2] - c[2]) < 1e-3;
    };
    if (f.corners.size() == 4) {
      for (int k = 0; k < 2; ++k) quads[k] += near(cubes[k]);
      continue;
    }
    ++seen;
    const auto i = static_cast<std::size_t>(obj_read_back::centre(f)[0]);
    ASSERT_LT(i, std::size(triangles));
    EXPECT_TRUE(near(triangles[i])) << "triangle " << i << " of '" << f.material << "' is " << d[0] << " " << d[1]
                                    << " " << d[2];
  }
  EXPECT_EQ(seen, 6);
  EXPECT_EQ(quads[0], 6);
  EXPECT_EQ(quads[1], 6);
}

TEST_F(LwProgram, ADamagedObjectFailsWithItsMessage) {
  copy_fixture("lightwave", "huge_chunk.lwo");
  const auto r = vx({"-o=wave", "-od=out", "huge_chunk.lwo"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE((r.out + r.err).find("is corrupt at file offset 0x14"), std::string::npos) << r.out << r.err;
  EXPECT_FALSE(fs::exists(dir / "out/huge_chunk.obj"));
}

// A scene none of whose object files could be read (an LWO2 object, a
// file not found) fails and leaves no output; one object read is enough,
// and files not found beside it stand as null objects, as before.
TEST_F(LwProgram, ASceneThatReadNoObjectFails) {
  for (const char* name :
       {"lwo2.lwo", "cube.lwo", "unread.lws", "partly_read.lws", "missing.lws", "all_missing.lws"})
    copy_fixture("lightwave", name);
  for (const char* scene : {"unread.lws", "all_missing.lws"}) {
    SCOPED_TRACE(scene);
    const auto failed = vx({"-o=wave", "-od=out", scene});
    EXPECT_EQ(failed.status, 1);
    const std::string said = failed.out + failed.err;
    if (std::string(scene) == "unread.lws") {
      EXPECT_NE(said.find("File 'lwo2.lwo' is not in the Lighwave LWOB format"), std::string::npos) << said;
    }
    EXPECT_NE(said.find("Could not locate Lightwave object file 'missing.lwo'"), std::string::npos) << said;
    EXPECT_NE(said.find("None of the object files of scene file '" + std::string(scene) + "' could be read."),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(dir / "out" / (fs::path(scene).stem().string() + ".obj")));
  }

  for (const char* scene : {"partly_read.lws", "missing.lws"}) {
    SCOPED_TRACE(scene);
    const auto r = vx({"-o=wave", "-od=out", scene});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(dir / "out" / (fs::path(scene).stem().string() + ".obj")));
  }
}

}  // namespace
