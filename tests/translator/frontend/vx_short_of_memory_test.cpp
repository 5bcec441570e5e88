// Every reader and every writer of vx short of memory (heap_budget_runs.h):
// a small input of each format read, and a small scene written in each
// format, with the memory run out at allocations stepped by halves through
// the whole of the run (its import, its export, and what lies between).
// Wherever the memory runs out, the run fails with one message that says
// so, the old output as it was and nothing leaked; a run whose memory ran
// out only where something could do without writes what a run without a
// limit wrote. The writers the grid of vx_out_of_memory_test.cpp holds are
// held there. The runs of a test go together, each in a folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frontend_test_support.h"
#include "heap_budget_runs.h"
#include "tests/support/run_together.h"

namespace fs = std::filesystem;

using vx_test_support::Run_Result;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

const fs::path kTests = fs::path(VX_FIXTURES_DIR).parent_path();
constexpr char kOld[] = "old output\n";

struct Input {
  std::string name;     // the file's name; an input's output is named after it
  std::string fixture;  // under tests/, or empty for `text`
  std::string text;
  bool side = false;    // read with another input (a material library), not given to vx
};

// The runs of one path: vx with `arguments`, "-od=out" and the inputs,
// whose outputs take `extension`, held to `count` budgets.
struct Path {
  std::string name;
  std::vector<Input> inputs;
  std::vector<std::string> arguments;
  std::string extension;
  int count;
};

std::vector<std::string> arguments_of(const Path& p) {
  std::vector<std::string> all = p.arguments;
  all.push_back("-od=out");
  for (const Input& in : p.inputs)
    if (!in.side) all.push_back(in.name);
  return all;
}

// A folder holding the option files, the inputs and, for each, an old
// output of the name its new one takes.
void make_folder(const fs::path& folder, const Path& p) {
  fs::create_directories(folder / "out");
  vx_test_support::Write_Empty_Option_Files(folder);
  for (const Input& in : p.inputs) {
    if (in.fixture.empty())
      Write_File(folder / in.name, in.text);
    else
      fs::copy_file(kTests / in.fixture, folder / in.name);
    if (!in.side) Write_File(folder / "out" / (fs::path(in.name).stem().string() + p.extension), kOld);
  }
}

// A run held to a budget, against the run without one (`whole`, whose
// outputs were `written`): every output as that run wrote it, or the old
// one as it was (a new file of an export that failed not there at all);
// what the run says beyond what that run said is one message that memory
// ran short for each old output left (a fatal end leaves the outputs after
// it as they were too, with no word of their own); status 1 when any was
// left; nothing leaked.
void expect_short_or_whole(const Run_Result& r, const Run_Result& whole, const fs::path& out,
                           const std::map<std::string, std::string>& written) {
  vx_heap::Expect_Clean_End(r);
  int left = 0;
  for (const auto& [name, content] : vx_heap::Files_Of(out)) {
    const auto it = written.find(name);
    if (it == written.end())
      ADD_FAILURE() << "left behind: " << name;
    else if (content == kOld)
      ++left;
    else
      EXPECT_TRUE(content == it->second) << name << " differs from the run without a limit";
  }
  EXPECT_EQ(r.status, left ? 1 : 0) << r.out << r.err;
  if (r.status == 0) EXPECT_TRUE(vx_heap::Same_Files(vx_heap::Files_Of(out), written));
  std::string listed;
  const int said = vx_heap::Messages_Beyond(r, whole, &listed);
  if (r.err.find("Aborting program") != std::string::npos)
    EXPECT_TRUE(said >= 1 && said <= left) << left << " left\n" << listed;
  else
    EXPECT_EQ(said, left) << listed;
  EXPECT_EQ(vx_heap::Count_Of(listed, "out of memory"), said) << listed;
}

// Runs each path without a limit (and vx once reading nothing, for how
// many blocks it asks for to start), then with its memory run out at
// allocations by halves between the two counts: the runs of each round
// together.
void cross(const std::vector<Path>& paths) {
  Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  for (const Path& p : paths) make_folder(dir / (p.name + ".whole"), p);
  const auto whole = vx_test::Run_Together(paths.size() + 1, [&](std::size_t i) {
    if (i == paths.size()) return vx_heap::Run_With_Heap(dir.path, {}, {});
    return vx_heap::Run_With_Heap(dir / (paths[i].name + ".whole"), {}, arguments_of(paths[i]));
  });
  const long long start = whole.back().allocations;
  ASSERT_GT(start, 0) << "the heap budget's report was not written";

  std::vector<vx_heap::Held_Run> held;
  std::vector<std::map<std::string, std::string>> written;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i].name);
    ASSERT_EQ(whole[i].result.status, 0) << whole[i].result.out << whole[i].result.err;
    written.push_back(vx_heap::Files_Of(dir / (paths[i].name + ".whole") / "out"));
    for (const auto& [name, content] : written.back()) ASSERT_NE(content, kOld) << name << " was not written";
    for (long long from : vx_heap::By_Halves(start, whole[i].allocations, paths[i].count)) {
      held.push_back({i, {0, from}, dir / (paths[i].name + "." + std::to_string(from))});
      make_folder(held.back().folder, paths[i]);
    }
  }
  const auto runs = vx_heap::Run_Held(held, [&](std::size_t i) { return arguments_of(paths[i]); });
  std::vector<int> short_runs(paths.size());
  for (std::size_t k = 0; k < held.size(); ++k) {
    const std::size_t i = held[k].index;
    SCOPED_TRACE(paths[i].name + " out of memory at allocation " + std::to_string(held[k].limit.from));
    expect_short_or_whole(runs[k].result, whole[i].result, held[k].folder / "out", written[i]);
    short_runs[i] += runs[k].result.status != 0;
  }
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_GT(short_runs[i], 0) << paths[i].name;
}

// An OBJ of one quad with a material.
constexpr char kQuadObj[] = "mtllib a_obj.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                            "usemtl red\nf 1/1 2/2 3/3 4/4\n";
constexpr char kQuadMtl[] = "newmtl red\nKd 1 0 0\n";

// The binary scene file vx writes of that quad.
std::string quad_bdf() {
  Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  Write_File(dir / "a_obj.obj", kQuadObj);
  Write_File(dir / "a_obj.mtl", kQuadMtl);
  const Run_Result r = vx_test_support::Run_Vx({"-o=lm_bdf", "a_obj.obj"}, dir.path, vx_test::Vx_Environment(dir.path));
  EXPECT_EQ(r.status, 0) << r.err;
  return vx_test_support::Read_File(dir / "a_obj.bdf");
}

// Where along a path the memory runs out: at allocations by halves of the
// path's own run.
constexpr int kSteps = 3;

TEST(VxShortOfMemory, EveryReaderWhereverItsMemoryRunsOut) {
  const std::string bdf = quad_bdf();
  ASSERT_FALSE(bdf.empty());
  const std::vector<Input> inputs = {
      {"a_dxf.dxf", "fixtures/dxf/drawing_lf.dxf", ""},
      {"a_3ds.3ds", "fuzz/corpus/3ds/seed-full-scene.3ds", ""},
      {"a_cob.cob", "fixtures/truespace/scene.cob", ""},
      {"a_stl.stl", "", "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                        "endloop\nendfacet\nendsolid part\n"},
      {"a_obj.obj", "", kQuadObj},
      {"a_nff.nff", "fixtures/nff/mesh.nff", ""},
      {"a_usgs.dem", "fuzz/corpus/dem/seed-usgs_gdal_10x10.dem", ""},
      {"a_vpro.dem", "fixtures/vistapro/hill8.dem", ""},
      {"a_slp.slp", "fixtures/slp/three_solids.slp", ""},
      {"a_tri.tri", "fixtures/alias/hierarchy.tri", ""},
      {"a_3d2.3d2", "fixtures/cad3d/palette.3d2", ""},
      {"a_lsa.lsa", "fixtures/lsa/meshes.lsa", ""},
      {"a_vis.vis", "fixtures/strata/groups.vis", ""},
      {"a_iob.iob", "fixtures/imagine/crate.iob", ""},
      {"a_lwo.lwo", "fixtures/lightwave/cube.lwo", ""},
      {"a_flt.flt", "fuzz/corpus/openflight/seed-vx_dof.flt", ""},
      {"a_igs.igs", "fixtures/iges/box.igs", ""},
      {"a_hrc.hrc", "fuzz/corpus/softimage/seed-surfaces", ""},
      {"a_bdf.bdf", "", bdf},
  };
  std::vector<Path> paths;
  for (const Input& in : inputs) {
    std::vector<Input> files = {in};
    // The OBJ's material library is read with it.
    if (in.name == "a_obj.obj") files.push_back({"a_obj.mtl", "", kQuadMtl, true});
    paths.push_back({fs::path(in.name).stem().string(), files, {"-o=stl"}, ".stl", kSteps});
  }
  // No format detection finds a 3DMF file.
  paths.push_back({"a_3dmf", {{"a_3dmf.3dmf", "fixtures/3dmf/scene_binary.3dmf", ""}}, {"-i=3dmf", "-o=stl"}, ".stl",
                   kSteps});
  cross(paths);
}

TEST(VxShortOfMemory, EveryOtherWriterWhereverItsMemoryRunsOut) {
  // A script's scene: the Lumscript reader, which no format detection
  // finds, is held here too.
  const std::vector<Input> script = {
      {"scene.scr", "", "define object ball {\n  sphere();\n  polygon vertex -1 0 0 1 0 0 0 1 0 end\n}\n"
                        "add instance (b, ball);\nattach (childinstance = b);\n"}};
  // xof, 3ds, stl, vrml, lw and flt: vx_out_of_memory_test.cpp.
  std::vector<Path> paths;
  for (const auto& [format, extension] : std::vector<std::pair<std::string, std::string>>{
           {"rw", ".rwx"}, {"wave", ".obj"}, {"slp", ".slp"}, {"soft", ".hrc"}, {"lm_bdf", ".bdf"}})
    paths.push_back({format, script, {"-i=lm_scr", "-o=" + format}, extension, kSteps});
  cross(paths);
}

}  // namespace
