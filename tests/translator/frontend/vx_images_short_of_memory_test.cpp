// Frames and converted images written short of memory (heap_budget_runs.h):
// a script rendering a frame over an old one in the Z-scanline, z-buffer,
// hidden-line and ray-tracing renderers (the ray tracer on one processor
// and on several, its workers then threads of their own), and a textured
// quad exported with its image
// converted (a TIFF beside a Wavefront file, an SGI image beside an
// OpenFlight one), each with its memory run out at allocations spread by
// halves over the work (the render from its pipeline's set-up on; the
// export from where the import ends). Wherever it runs out: the old files
// as they were, or the new ones whole and said to be; one message, that
// memory ran short; status 1; no leak, no crash. The runs go together,
// each in a folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "heap_budget_runs.h"
#include "tests/support/run_together.h"

namespace fs = std::filesystem;

using vx_test_support::Run_Result;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

constexpr char kOld[] = "old output\n";

// A run-length coded Targa of 8 x 8 pixels of one colour.
std::string small_targa() {
  std::string tga(18, '\0');
  tga[2] = 10, tga[12] = 8, tga[14] = 8, tga[16] = 24;
  return tga + std::string("\xbf\x20\x60\xa0", 4);
}

// Lumscript has no ray-traced render level: it comes from the options
// block of a binary scene file (raytrace.bdf).
std::string frame_script(const std::string& mode, bool show) {
  const bool traced = mode == "raytrace";
  return std::string(traced ? "import (bdf, filename = \"raytrace.bdf\", option);\n" : "") +
         "define object ball {\n  sphere();\n  polygon vertex -1 0 0 1 0 0 0 1 0 end\n}\n"
         "add instance (b, ball);\nattach (childinstance = b);\n"
         "outputdriver w (file = (tiff, \"out/frame.tif\"));\n"
         "option (resolution = (64, 48)" + (mode.empty() || traced ? "" : ", renderlevel = " + mode) + ");\n" +
         (show ? "show;\n" : "") + "quit;\n";
}

// The options block of a ray-traced frame, as the ray tracer's tests make
// it (tests/fixtures/raytrace/make_raytrace_scene.py).
std::string raytrace_options() {
  Scratch_Dir dir;
  const auto made = vx_test_support::Run_Program(
      "/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/raytrace/make_raytrace_scene.py", "."}, dir.path);
  EXPECT_EQ(made.status, 0) << made.err;
  return vx_test_support::Read_File(dir / "raytrace.bdf");
}

// One piece of work: its input files, vx's arguments, the arguments of a
// run that stops where the work begins (its allocations are where the
// points start), the outputs it writes into "out" (each there as an old
// file first), how many points it is held at and on how many processors
// it runs.
struct Work {
  std::string name;
  std::map<std::string, std::string> inputs;
  std::vector<std::string> arguments, before;
  std::vector<std::string> outputs;
  int points;
  int processors = 1;
};

struct Frame_Work {
  std::string mode, name;
  int points, processors;
};

std::vector<Work> works() {
  std::vector<Work> all;
  const std::string options = raytrace_options();
  for (const Frame_Work& f : std::vector<Frame_Work>{{"", "zscanline", 16, 1},
                                                     {"zbuffer", "zbuffer", 8, 1},
                                                     {"hiddenras", "hiddenras", 8, 1},
                                                     {"raytrace", "raytrace", 8, 1},
                                                     {"raytrace", "raytrace x3", 8, 3}}) {
    std::map<std::string, std::string> inputs = {{"frame.scr", frame_script(f.mode, true)},
                                                 {"before.scr", frame_script(f.mode, false)}};
    if (f.mode == "raytrace") inputs["raytrace.bdf"] = options;
    all.push_back({"frame " + f.name, inputs, {"-i=lm_scr", "-o=stl", "frame.scr"},
                   {"-i=lm_scr", "-o=stl", "before.scr"}, {"frame.tif"}, f.points, f.processors});
  }
  const std::map<std::string, std::string> quad = {
      {"a.obj", "mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl red\n"
                "f 1/1 2/2 3/3 4/4\n"},
      {"a.mtl", "newmtl red\nKd 1 0 0\nmap_Kd t.tga\n"},
      {"t.tga", small_targa()}};
  // The import and a small export: where the image's conversion is to come.
  const std::vector<std::string> imported = {"-o=stl", "-od=before", "a.obj"};
  all.push_back({"wave tiff", quad, {"-o=wave", "-out-wave-convert-texture-bitmaps", "=", "on", "-od=out", "a.obj"},
                 imported, {"a.obj", "a.mtl", "t.tif"}, 12});
  all.push_back({"flt rgb", quad, {"-o=flt", "-od=out", "a.obj"}, imported, {"a.flt", "t.rgb", "t.rgb.attr"}, 12});
  return all;
}

void make_folder(const fs::path& folder, const Work& w) {
  fs::create_directories(folder / "out");
  fs::create_directories(folder / "before");
  vx_test_support::Write_Empty_Option_Files(folder);
  for (const auto& [name, text] : w.inputs) Write_File(folder / name, text);
  for (const std::string& name : w.outputs) Write_File(folder / "out" / name, kOld);
}

// A run's folder: names of one length (an OpenFlight file names its
// converted image by its absolute path, in a field of a fixed size).
fs::path folder_of(const fs::path& dir, const Work& w, long long from) {
  std::string number = std::to_string(from);
  number.insert(0, 8 - std::min<std::size_t>(8, number.size()), '0');
  return dir / (w.name + (from < 0 ? ".whole0000000" : ".held" + number));
}

// The files of a run's "out" as any folder would hold them.
std::map<std::string, std::string> outputs_of(const fs::path& folder) {
  auto files = vx_heap::Files_Of(folder / "out");
  const std::string path = folder.string();
  for (auto& [name, content] : files)
    for (std::size_t at = content.find(path); at != std::string::npos; at = content.find(path, at + 1))
      content.replace(at, path.size(), "@");
  return files;
}

// A held run in `folder` against the run without a limit (`whole`, which
// wrote `written`): every output the old one or all of them as that run wrote
// them; status 0, or 1 with one message more than that run gave, that
// memory ran short, saying the files are whole where they are new.
void expect_kept_or_whole(const vx_heap::Heap_Run& run, const Run_Result& whole, const fs::path& folder,
                          const std::map<std::string, std::string>& written) {
  const Run_Result& r = run.result;
  vx_heap::Expect_Clean_End(r);
  const auto files = outputs_of(folder);
  int old = 0;
  for (const auto& [name, content] : files) old += content == kOld;
  const bool kept = old == static_cast<int>(files.size()) && files.size() == written.size();
  const bool new_whole = vx_heap::Same_Files(files, written);
  EXPECT_TRUE(kept || new_whole) << "neither the old files nor the new ones: " << old << " of " << files.size()
                                 << " old";
  if (r.status == 0) {
    EXPECT_TRUE(vx_heap::Same_Files(files, written)) << r.out << r.err;
    return;
  }
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  std::string listed;
  EXPECT_EQ(vx_heap::Messages_Beyond(r, whole, &listed), 1) << listed << "\n" << r.out << r.err;
  EXPECT_EQ(vx_heap::Count_Of(listed, "out of memory"), 1) << listed;
  if (!kept) {
    EXPECT_EQ(vx_heap::Count_Of(listed, "they are whole"), 1) << listed;
  }
}

TEST(VxImagesShortOfMemory, FramesAndConvertedImagesKeepTheOldFilesOrWriteTheNewOnesWhole) {
  const std::vector<Work> all = works();
  Scratch_Dir dir;
  // Each work without a limit, and stopped where it begins, on the
  // processors it is held on.
  std::vector<vx_heap::Held_Run> unheld;
  for (std::size_t k = 0; k < 2 * all.size(); ++k) unheld.push_back({k, {}, folder_of(dir.path, all[k / 2], -1)});
  for (const Work& w : all) make_folder(folder_of(dir.path, w, -1), w);
  const auto measured = vx_heap::Run_Held_On(
      unheld, [&](std::size_t k) { return k % 2 ? all[k / 2].before : all[k / 2].arguments; },
      [&](std::size_t k) { return all[k / 2].processors; });
  std::vector<std::map<std::string, std::string>> written;
  std::vector<vx_heap::Held_Run> held;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Work& w = all[i];
    SCOPED_TRACE(w.name);
    const vx_heap::Heap_Run &whole = measured[2 * i], &before = measured[2 * i + 1];
    ASSERT_EQ(whole.result.status, 0) << whole.result.out << whole.result.err;
    ASSERT_GT(before.allocations, 0) << "the heap budget's report was not written";
    ASSERT_GT(whole.allocations, before.allocations);
    written.push_back(outputs_of(folder_of(dir.path, w, -1)));
    ASSERT_EQ(written.back().size(), w.outputs.size());
    for (const auto& [name, content] : written.back()) ASSERT_NE(content, kOld) << name << " was not written";
    for (long long from : vx_heap::By_Halves(before.allocations, whole.allocations, w.points)) {
      held.push_back({i, {0, from}, folder_of(dir.path, w, from)});
      make_folder(held.back().folder, w);
    }
  }
  const auto runs = vx_heap::Run_Held_On(
      held, [&](std::size_t i) { return all[i].arguments; }, [&](std::size_t i) { return all[i].processors; });
  std::vector<int> short_runs(all.size());
  for (std::size_t k = 0; k < held.size(); ++k) {
    const std::size_t i = held[k].index;
    SCOPED_TRACE(all[i].name + " out of memory at allocation " + std::to_string(held[k].limit.from));
    expect_kept_or_whole(runs[k], measured[2 * i].result, held[k].folder, written[i]);
    short_runs[i] += runs[k].result.status != 0;
  }
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_GT(short_runs[i], 0) << all[i].name;
}

}  // namespace
