// Ray picks against a brute force: a generated script of scaled cube and
// tetrahedron instances (one of them hidden) is read into the toolkit and
// written to OBJ by the program itself; for random rays the instance each
// pick names must be the one numpy finds nearest over the OBJ's triangles
// (tests/fixtures/pick_reference.py).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/toolkit/raytrace/pick_test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace pick_test;

// Runs the command in a shell and returns its standard output and error as one string. The exit
// status is dropped and a pipe that fails to open gives an empty string, so callers judge success
// by what they get: the OBJ file, or one answer line per ray.
std::string run(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

std::string script(std::mt19937& rng) {
  std::ostringstream s;
  s << "define object cube {\n"
       "  indexedpolygons(numpolygons = 6, numindices = 24, numvertices = 8,\n"
       "    vertices = ((0,0,0), (1,0,0), (1,1,0), (0,1,0), (0,0,1), (1,0,1), (1,1,1), (0,1,1)),\n"
       "    indices = (4, (1,4,3,2), 4, (5,6,7,8), 4, (1,2,6,5), 4, (2,3,7,6), 4, (3,4,8,7), 4, (4,1,5,8)));\n"
       "}\n"
       "define object tet {\n"
       "  indexedpolygons(numpolygons = 4, numindices = 12, numvertices = 4,\n"
       "    vertices = ((0,0,0), (1,0,0), (0,1,0), (0,0,1)),\n"
       "    indices = (3, (1,3,2), 3, (1,2,4), 3, (1,4,3), 3, (2,3,4)));\n"
       "}\n";
  // Cells are 4 apart and an instance reaches at most 0.5 + 1.8 = 2.3 into its own, so no two
  // instances overlap and the nearest one is unambiguous.
  std::uniform_real_distribution<float> scale(0.3f, 1.8f), jitter(0.0f, 0.5f);
  int n = 0;
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 5; ++y)
      for (int z = 0; z < 2; ++z, ++n) {
        // n is 10x + 2y + z, so 17 is the cube at cell (1, 3, 1).
        const std::string name = n == 17 ? "h" : "i" + std::to_string(n);
        s << "add instance(" << name << ", " << (n % 3 ? "cube" : "tet") << ");\n"
          << "attach(childinstance = " << name << ");\n";
        const float k = scale(rng);
        s << "matrix(instance = " << name << ", ((" << k << ",0,0),(0," << k << ",0),(0,0," << k << "),("
          << x * 4 + jitter(rng) << "," << y * 4 + jitter(rng) << "," << z * 4 + jitter(rng) << ")));\n";
      }
  s << "instance h (hidden = on);\n";
  return s.str();
}

class RayOracle : public PickTest {};

TEST_F(RayOracle, PicksTheInstanceNumpyFindsNearest) {
  const fs::path dir = fs::temp_directory_path() / ("vx_pick_oracle_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The script and the rays draw from this one generator in turn, so another draw in script()
  // changes every ray too.
  std::mt19937 rng(2026);
  {
    // The temporary stream closes at the end of this statement, which puts the whole script on
    // disk before the program reads it.
    std::ofstream(dir / "grid.scr") << script(rng);
  }
  const std::string converted =
      run("cd " + dir.string() + " && " + VX_PROGRAM + " -i=lm_scr -o=wave grid.scr");
  ASSERT_TRUE(fs::exists(dir / "grid.obj")) << converted;
  ASSERT_EQ(Lx_Script_Command(Lt_READ, (dir / "grid.scr").c_str(), Lt_CMDEND) & LX_SCRIPT_HAD_ERRORS, 0);
  // Shows that h was read, so its absence from the picks comes from its hidden flag.
  ASSERT_NE(lookup_name(&curr_scene->instances, "h"), nullptr);

  // Rays from a sphere around the grid toward points near its cells'
  // instances, so that most rays meet one and many pass others close by.
  std::uniform_real_distribution<float> u(-1, 1), near(0.2f, 1.2f);
  std::uniform_int_distribution<int> cell(0, 4);
  std::vector<std::array<float, 6>> rays;
  std::ofstream text(dir / "rays.txt");
  for (int i = 0; i < 300; ++i) {
    float d[3] = {u(rng), u(rng), u(rng)};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + 1e-6f;
    // The grid has only two layers in z: cells 0 to 4 become 0, 1, 0, 1, 0.
    const float target[3] = {cell(rng) * 4 + near(rng), cell(rng) * 4 + near(rng), (cell(rng) % 2) * 4 + near(rng)};
    std::array<float, 6> r;
    for (int a = 0; a < 3; ++a) {
      // Origins lie 40 from (9, 9, 9), while the grid's farthest corner is about 16 away, so no
      // ray starts inside an instance.
      r[a] = 9 + 40 * d[a] / len;
      r[3 + a] = target[a] - r[a];
    }
    rays.push_back(r);
    text << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << " " << r[4] << " " << r[5] << "\n";
  }
  // Flushes the rays before the reference script opens the file.
  text.close();
  std::istringstream expected(
      run(std::string("/usr/bin/python3 ") + VX_FIXTURES_DIR + "/pick_reference.py " + (dir / "grid.obj").string() +
          " " + (dir / "rays.txt").string() + " h"));

  int hits = 0;
  for (std::size_t i = 0; i < rays.size(); ++i) {
    std::string want;
    ASSERT_TRUE(std::getline(expected, want)) << "the numpy reference did not answer (python3-numpy)";
    // Empties the list, or the previous ray's element would still be there when this one misses.
    Lx_Pick(Lt_METHOD, Lt_NONE, Lt_CMDSEP, Lt_CLEANUP, Lt_CMDEND);
    const LdVector origin{rays[i][0], rays[i][1], rays[i][2]}, direction{rays[i][3], rays[i][4], rays[i][5]};
    // A miss must return 1 as well; only a refused pick stops the test.
    ASSERT_EQ(Lx_Pick(Lt_SELECTMODE, Lt_SELECT, Lt_CMDSEP, Lt_HIERARCHYMODE, Lt_LEAF, Lt_CMDSEP, Lt_METHOD,
                      Lt_BYRAYINTERSECT, &origin, &direction, Lt_CMDEND),
              1);
    std::string got = "-";
    for (LX_Pick_Element* e = pick_info()->pick_list; e; e = e->next)
      if (e->picked) got = e->leaf_name;
    EXPECT_EQ(got, want) << "ray " << i;
    hits += got != "-";
  }
  // Without this, a run where both sides answer "-" for every ray would pass.
  EXPECT_GT(hits, 200);
  fs::remove_all(dir);
}

}  // namespace
