// vx out of memory, its heap held to a budget (heap_budget_preload.cpp):
// wherever the memory runs out, the run says so in one message, ends with
// status 1, leaves the old outputs as they were and no temporary file
// behind. The budget holds a vx built with AddressSanitizer too, which
// "ulimit -v" cannot (its shadow memory alone is more), and the sanitizer
// watches the blocks of the runs that fail.
#include <gtest/gtest.h>

#include <cstdint>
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

// A run-length coded Targa of one colour: a small file of a large image.
std::string flat_targa(int side) {
  std::string tga(18, '\0');
  tga[2] = 10;
  tga[12] = static_cast<char>(side & 0xff), tga[13] = static_cast<char>(side >> 8);
  tga[14] = static_cast<char>(side & 0xff), tga[15] = static_cast<char>(side >> 8);
  tga[16] = 24;
  const std::string packet = "\xff\x0a\xc8\x1e";  // 128 pixels of one colour
  const std::int64_t pixels = std::int64_t{side} * side;
  tga.reserve(tga.size() + static_cast<std::size_t>(pixels / 128 * 4 + 4));
  for (std::int64_t n = 0; n < pixels; n += 128) tga += packet;
  return tga;
}

TEST(VxOutOfMemory, ATextureTooLargeForMemory) {
  Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  // 8000 by 8000 pixels: 192 MB decoded, from a file of 2 MB.
  Write_File(dir / "flat.tga", flat_targa(8000));
  Write_File(dir / "t.mtl", "newmtl m\nKd 1 1 1\nmap_Kd flat.tga\n");
  Write_File(dir / "t.obj", "mtllib t.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl m\n"
                            "f 1/1 2/2 3/3\n");
  Write_File(dir / "out/t.3ds", "old output\n");
  const Run_Result r = vx_heap::Run_With_Heap(dir.path, {150'000'000}, {"-o=3ds", "-od=out", "t.obj"}).result;
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // Nothing else is said: a run with memory enough says nothing.
  vx_heap::Expect_Short_Or_Whole(r, Run_Result{}, dir / "out", {{"t.3ds", "old output\n"}}, {});
}

// An import short of memory keeps nothing and says so in one message,
// whatever its reader made of the shortage: OpenFlight's meshes and the
// primitives made of them, a Softimage model file (once said to end before
// the data it declares), a binary scene file (once an error of the file).
// Each of a grid of 3,600 quads, written by vx, read with its heap held to
// budgets by halves between what vx needs to start and what the read
// needs; the writing of the inputs and the reads go together.
TEST(VxOutOfMemory, AnImportShortOfMemoryKeepsNothingAndSaysSo) {
  Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(60));
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"flt", "grid.flt"}, {"soft", "grid.hrc"}, {"lm_bdf", "grid.bdf"}};
  int folders = 0;
  const auto folder = [&](const std::string& input) {
    const fs::path f = dir / ("run" + std::to_string(folders++));
    fs::create_directories(f / "out");
    vx_test_support::Write_Empty_Option_Files(f);
    fs::create_hard_link(dir / input, f / input);
    Write_File(f / "out/grid.stl", "old output\n");
    return f;
  };
  const auto made = vx_test::Run_Together(inputs.size() + 1, [&](std::size_t i) {
    if (i == inputs.size()) return vx_heap::Run_With_Heap(dir.path, {}, {});
    return vx_heap::Run_With_Heap(dir.path, {}, {"-o=" + inputs[i].first, "grid.obj"});
  });
  const long long floor = made.back().peak;
  ASSERT_GT(floor, 0) << "the heap budget's report was not written";
  std::vector<fs::path> whole_folders;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    ASSERT_EQ(made[i].result.status, 0) << made[i].result.err;
    whole_folders.push_back(folder(inputs[i].second));
  }
  const auto whole = vx_test::Run_Together(inputs.size(), [&](std::size_t i) {
    return vx_heap::Run_With_Heap(whole_folders[i], {}, {"-o=stl", "-od=out", inputs[i].second});
  });
  std::vector<vx_heap::Held_Run> held;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    ASSERT_EQ(whole[i].result.status, 0) << whole[i].result.err;
    for (long long budget : vx_heap::By_Halves(floor, whole[i].peak, 3))
      held.push_back({i, {budget, 0}, folder(inputs[i].second)});
  }
  const auto runs = vx_heap::Run_Held(
      held, [&](std::size_t i) { return std::vector<std::string>{"-o=stl", "-od=out", inputs[i].second}; });
  for (std::size_t k = 0; k < held.size(); ++k) {
    const std::size_t i = held[k].index;
    SCOPED_TRACE(inputs[i].second + " held to " + std::to_string(held[k].limit.bytes) + " bytes");
    EXPECT_EQ(runs[k].result.status, 1) << runs[k].result.out << runs[k].result.err;
    vx_heap::Expect_Short_Or_Whole(runs[k].result, whole[i].result, held[k].folder / "out",
                                   {{"grid.stl", "old output\n"}}, vx_heap::Files_Of(whole_folders[i] / "out"));
  }
}

// Memory that runs out anywhere along a translation (the import, the weld
// of the export, the writer) is said and fails the run; a run that has
// memory enough writes its file. Each writer is also run just short of the
// most memory its run without a budget held, where the block that made
// that most is the one refused. On two processors, as on a small machine:
// with more workers the import needs more than any writer, which would
// then never run short. Every budget is known from the runs without one,
// so the runs of all writers go together.
TEST(VxOutOfMemory, WhereverTheMemoryRunsOut) {
  Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(300));
  const std::vector<std::string> formats = {"xof", "3ds", "stl", "vrml", "lw", "flt"};
  // A folder of its own for each run, the input linked into it.
  int folders = 0;
  const auto folder = [&] {
    const fs::path f = dir / ("run" + std::to_string(folders++));
    fs::create_directories(f / "out");
    vx_test_support::Write_Empty_Option_Files(f);
    fs::create_hard_link(dir / "grid.obj", f / "grid.obj");
    Write_File(f / "out/keep", "old output\n");
    return f;
  };
  const auto arguments = [](const std::string& format) {
    return std::vector<std::string>{"-o=" + format, "-od=out", "grid.obj"};
  };
  std::vector<fs::path> whole_folders;
  for (std::size_t i = 0; i < formats.size(); ++i) whole_folders.push_back(folder());
  // What vx needs to start, and what each translation needs.
  const auto whole = vx_test::Run_Together(
      formats.size() + 1,
      [&](std::size_t i) {
        if (i == formats.size()) return vx_heap::Run_With_Heap(dir.path, {}, {});
        return vx_heap::Run_With_Heap(whole_folders[i], {}, arguments(formats[i]));
      },
      2);
  const long long start = whole.back().allocations;
  ASSERT_GT(start, 0) << "the heap budget's report was not written";

  std::vector<vx_heap::Held_Run> held;
  std::vector<std::map<std::string, std::string>> written;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    SCOPED_TRACE(formats[i]);
    const vx_heap::Heap_Run& w = whole[i];
    ASSERT_EQ(w.result.status, 0) << w.result.out << w.result.err;
    written.push_back(vx_heap::Files_Of(whole_folders[i] / "out"));
    ASSERT_GT(written.back().size(), 1u);
    // The import is the same whatever the writer: its memory is run out
    // once, in the middle of the first translation. Every writer's is run
    // out nearer and nearer its end by halves (where the export runs), and
    // its budget held just short of the most it held.
    for (long long from : vx_heap::Toward_The_End(start, w.allocations, i == 0 ? 0 : 2, i == 0 ? 4 : 2))
      held.push_back({i, {0, from}, folder()});
    held.push_back({i, {w.peak - 1024, 0}, folder()});
  }
  const auto runs = vx_heap::Run_Held(held, [&](std::size_t i) { return arguments(formats[i]); }, 2);
  const std::map<std::string, std::string> kept = {{"keep", "old output\n"}};
  std::vector<int> short_runs(formats.size()), writers_short(formats.size());
  for (std::size_t k = 0; k < held.size(); ++k) {
    const std::size_t i = held[k].index;
    SCOPED_TRACE(formats[i] + " held to " + std::to_string(held[k].limit.bytes) + " bytes, out of memory at allocation " +
                 std::to_string(held[k].limit.from));
    vx_heap::Expect_Short_Or_Whole(runs[k].result, whole[i].result, held[k].folder / "out", kept, written[i]);
    if (runs[k].result.status != 0) ++short_runs[i];
    // Ran short once the import had said what it read: in the export.
    if (runs[k].result.status != 0 && runs[k].result.out.find("import parsing statistics") != std::string::npos)
      ++writers_short[i];
  }
  for (std::size_t i = 0; i < formats.size(); ++i) {
    EXPECT_GT(short_runs[i], 0) << formats[i];
    EXPECT_GT(writers_short[i], 0) << formats[i] << " never ran short after its import";
  }
}

}  // namespace
