// Every reader and every writer of vx short of memory (heap_budget_runs.h):
// a small input of each format read, and a small scene written in each
// format, with the memory run out at allocations stepped by halves through
// the whole of the run (its import, its export, and what lies between).
// Wherever the memory runs out, the run fails with one message that says
// so, the old output as it was and nothing leaked; a run whose memory ran
// out only where something could do without writes what a run without a
// limit wrote. The writers the grid of vx_out_of_memory_test.cpp holds are
// held there. Runs of two inputs into an output folder run short in their
// last export and between the inputs. The runs of a test go together, each
// in a folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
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
// whose outputs take `extension`.
struct Path {
  std::string name;
  std::vector<Input> inputs;
  std::vector<std::string> arguments;
  std::string extension;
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
// ran short for each old output left, and one that says the files are
// whole for each export that ran short once its files were in place (a
// fatal end of a run of one input leaves the outputs after it as they
// were too, with no word of their own); status 1 when memory ran short;
// nothing leaked. A run of several inputs that ran short in one goes on
// to the next, so that each output left is said.
void expect_short_or_whole(const Run_Result& r, const Run_Result& whole, const fs::path& out,
                           const std::map<std::string, std::string>& written, bool several = false) {
  vx_heap::Expect_Clean_End(r);
  int left = 0;
  for (const auto& [name, content] : vx_heap::Files_Of(out)) {
    const auto it = written.find(name);
    if (it == written.end())
      ADD_FAILURE() << "left behind: " << name;
    else if (content == kOld)
      ++left;
    else
      EXPECT_TRUE(vx_heap::Timeless({{name, content}}) == vx_heap::Timeless({{name, it->second}}))
          << name << " differs from the run without a limit";
  }
  std::string listed;
  const int said = vx_heap::Messages_Beyond(r, whole, &listed);
  EXPECT_EQ(vx_heap::Count_Of(listed, "out of memory"), said) << listed;
  // Said of files in place: never as though they were lost.
  const int in_place = vx_heap::Count_Of(listed, "they are whole");
  EXPECT_EQ(r.status, left || in_place ? 1 : 0) << r.out << r.err;
  if (r.status == 0) EXPECT_TRUE(vx_heap::Same_Files(vx_heap::Files_Of(out), written));
  if (!several && r.err.find("Aborting program") != std::string::npos)
    EXPECT_TRUE(said >= 1 && said <= left) << left << " left\n" << listed;
  else
    EXPECT_EQ(said - in_place, left) << listed;
}

// Each path run without a limit in a folder of its own ("NAME.whole"), and
// last vx reading nothing, for how many blocks it asks for to start.
std::vector<vx_heap::Heap_Run> whole_runs(const Scratch_Dir& dir, const std::vector<Path>& paths) {
  for (const Path& p : paths) make_folder(dir / (p.name + ".whole"), p);
  return vx_test::Run_Together(paths.size() + 1, [&](std::size_t i) {
    if (i == paths.size()) return vx_heap::Run_With_Heap(dir.path, {}, {});
    return vx_heap::Run_With_Heap(dir / (paths[i].name + ".whole"), {}, arguments_of(paths[i]));
  });
}

// Path `i` held to run out of memory at allocation `from`, in a folder of
// its own.
void hold(const Scratch_Dir& dir, const std::vector<Path>& paths, std::size_t i, long long from,
          std::vector<vx_heap::Held_Run>* held) {
  held->push_back({i, {0, from}, dir / (paths[i].name + "." + std::to_string(from))});
  make_folder(held->back().folder, paths[i]);
}

// The held runs, together, each short or whole against its path's run
// without a limit; every path ran short at least once. With `two_inputs`
// each run reads two inputs, and none says a shortage only as a report
// made before the toolkit started.
void check_held(const std::vector<Path>& paths, const std::vector<vx_heap::Heap_Run>& whole,
                const std::vector<std::map<std::string, std::string>>& written,
                const std::vector<vx_heap::Held_Run>& held, bool two_inputs) {
  const auto runs = vx_heap::Run_Held(held, [&](std::size_t i) { return arguments_of(paths[i]); });
  std::vector<int> short_runs(paths.size());
  for (std::size_t k = 0; k < held.size(); ++k) {
    const std::size_t i = held[k].index;
    SCOPED_TRACE(paths[i].name + " out of memory at allocation " + std::to_string(held[k].limit.from));
    const Run_Result& r = runs[k].result;
    if (two_inputs)
      EXPECT_EQ(r.err.find("before\nrendering library was initialized"), std::string::npos) << r.err;
    expect_short_or_whole(r, whole[i].result, held[k].folder / "out", written[i],
                          two_inputs || arguments_of(paths[i]).size() > paths[i].arguments.size() + 2);
    short_runs[i] += r.status != 0;
  }
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_GT(short_runs[i], 0) << paths[i].name;
}

// Where a path's memory runs out, between the allocations vx asks for to
// start and those of the path's whole run.
using Points = std::vector<long long> (*)(long long start, long long whole);

// Points spread over the path by halves.
std::vector<long long> spread(long long start, long long whole) { return vx_heap::By_Halves(start, whole, 3); }

// Points that close on the start by halves: where a small input's reading
// and writing lie, before the run's end takes the most of its allocations.
std::vector<long long> toward_the_start(long long start, long long whole) {
  std::vector<long long> points;
  for (long long span = whole - start; points.size() < 5 && span >= 2;) {
    span /= 2;
    points.push_back(start + span);
  }
  return points;
}

// Runs each path without a limit (and vx once reading nothing, for how
// many blocks it asks for to start), then with its memory run out at
// allocations at the points between the two counts: the runs of each
// round together.
void cross(const std::vector<Path>& paths, Points points = spread) {
  Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  const auto whole = whole_runs(dir, paths);
  const long long start = whole.back().allocations;
  ASSERT_GT(start, 0) << "the heap budget's report was not written";

  std::vector<vx_heap::Held_Run> held;
  std::vector<std::map<std::string, std::string>> written;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i].name);
    ASSERT_EQ(whole[i].result.status, 0) << whole[i].result.out << whole[i].result.err;
    written.push_back(vx_heap::Files_Of(dir / (paths[i].name + ".whole") / "out"));
    for (const auto& [name, content] : written.back()) ASSERT_NE(content, kOld) << name << " was not written";
    for (long long from : points(start, whole[i].allocations)) hold(dir, paths, i, from, &held);
  }
  check_held(paths, whole, written, held, false);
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
    paths.push_back({fs::path(in.name).stem().string(), files, {"-o=stl"}, ".stl"});
  }
  // No format detection finds a 3DMF file.
  paths.push_back({"a_3dmf", {{"a_3dmf.3dmf", "fixtures/3dmf/scene_binary.3dmf", ""}}, {"-i=3dmf", "-o=stl"}, ".stl"});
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
    paths.push_back({format, script, {"-i=lm_scr", "-o=" + format}, extension});
  cross(paths);
}

// Memory that runs out before the run begins (the program's own static
// initialisers registering its readers and writers, the toolkit's start,
// the option files): said by one message, status 1, the old output as it
// was, as any other shortage is. Stepped from the first allocation: each
// of the first ones, then doubling and by halves up to the allocations of
// a run that reads nothing.
TEST(VxShortOfMemory, AShortageBeforeTheRunBeginsIsSaidAsAnyOther) {
  const std::vector<Path> paths = {
      {"a_obj", {{"a_obj.obj", "", kQuadObj}, {"a_obj.mtl", "", kQuadMtl, true}}, {"-o=stl"}, ".stl"}};
  cross(paths, [](long long start, long long) {
    std::set<long long> points;
    for (long long from = 1; from <= 8; ++from) points.insert(from);
    for (long long from = 16; from < start; from *= 2) points.insert(from);
    for (long long from : vx_heap::By_Halves(1, start, 15)) points.insert(from);
    return std::vector<long long>(points.begin(), points.end());
  });
}

// The first allocation, between `low` and `high`, from which on the
// memory running out leaves each path's output `outputs[i]` written whole
// (as `firsts[i]` holds it, but for its time of writing): where its export
// ends. Found by halves, the paths' runs of each step together.
std::vector<long long> first_whole_from(const fs::path& dir, const std::vector<Path>& paths,
                                        const std::vector<std::string>& outputs, const std::vector<std::string>& firsts,
                                        long long low, const std::vector<long long>& highs, const std::string& tag) {
  std::vector<long long> lows(paths.size(), low), ends = highs;
  for (int step = 0;; ++step) {
    std::vector<vx_heap::Held_Run> held;
    for (std::size_t i = 0; i < paths.size(); ++i)
      if (ends[i] - lows[i] > 1)
        held.push_back({i, {0, lows[i] + (ends[i] - lows[i]) / 2},
                        dir / (paths[i].name + "." + tag + std::to_string(step))});
    if (held.empty()) return ends;
    for (const vx_heap::Held_Run& h : held) make_folder(h.folder, paths[h.index]);
    vx_heap::Run_Held(held, [&](std::size_t i) { return arguments_of(paths[i]); });
    for (const vx_heap::Held_Run& h : held)
      (vx_heap::Timeless({{outputs[h.index], vx_test_support::Read_File(h.folder / "out" / outputs[h.index])}}) ==
               vx_heap::Timeless({{outputs[h.index], firsts[h.index]}})
           ? ends
           : lows)[h.index] = h.limit.from;
  }
}

// Two inputs of a run and their exports into "-od": a textured quad (its
// lent texture coordinates) and an Imagine object written as Wavefront,
// and two OBJs as STL. The memory runs out in the last export, at
// allocations doubling back from where it ends (found by halves), and
// between the two inputs, where the toolkit starts again for the second,
// at allocations doubling on from where the first output is written.
TEST(VxShortOfMemory, TwoInputsIntoAnOutputFolderWhereverTheirMemoryRunsOut) {
  const std::string one_pixel = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0\x18\0", 18) + "abc";
  const std::string textured_mtl = std::string(kQuadMtl) + "map_Kd t.tga\n";
  const std::vector<Path> paths = {
      {"textured",
       {{"a_obj.obj", "", kQuadObj},
        {"b_obj.obj", "", kQuadObj},
        {"a_obj.mtl", "", textured_mtl, true},
        {"b_obj.mtl", "", textured_mtl, true},
        {"t.tga", "", one_pixel, true}},
       {"-o=wave"},
       ".obj"},
      {"imagine",
       {{"a_obj.obj", "", kQuadObj},
        {"b_iob.iob", "fixtures/imagine/crate.iob", ""},
        {"a_obj.mtl", "", textured_mtl, true},
        {"t.tga", "", one_pixel, true}},
       {"-o=wave"},
       ".obj"},
      {"plain", {{"a_obj.obj", "", kQuadObj}, {"b_obj.obj", "", kQuadObj}}, {"-o=stl"}, ".stl"},
  };
  Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  const auto whole = whole_runs(dir, paths);
  const long long start = whole.back().allocations;
  ASSERT_GT(start, 0) << "the heap budget's report was not written";
  std::vector<std::map<std::string, std::string>> written;
  std::vector<long long> highs;
  std::vector<std::string> firsts, lasts, first_names, last_names;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_EQ(whole[i].result.status, 0) << whole[i].result.out << whole[i].result.err;
    written.push_back(vx_heap::Files_Of(dir / (paths[i].name + ".whole") / "out"));
    highs.push_back(whole[i].allocations);
    const std::string ext = paths[i].extension;
    first_names.push_back(fs::path(paths[i].inputs[0].name).stem().string() + ext);
    last_names.push_back(fs::path(paths[i].inputs[1].name).stem().string() + ext);
    firsts.push_back(written.back().at(first_names.back()));
    lasts.push_back(written.back().at(last_names.back()));
  }
  const std::vector<long long> first_ends = first_whole_from(dir.path, paths, first_names, firsts, start, highs, "first");
  const std::vector<long long> last_ends = first_whole_from(dir.path, paths, last_names, lasts, start, highs, "last");

  std::vector<vx_heap::Held_Run> held;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::set<long long> points;
    for (long long step = 1; step <= 1024; step *= 2) {
      points.insert(last_ends[i] - step);
      points.insert(first_ends[i] + step - 1);
    }
    for (long long from : points)
      if (from > start && from < highs[i]) hold(dir, paths, i, from, &held);
  }
  check_held(paths, whole, written, held, true);
}

}  // namespace
