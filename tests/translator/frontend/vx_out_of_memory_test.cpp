// vx out of memory, its heap held to a budget (heap_budget_preload.cpp):
// wherever the memory runs out, the run says so in one message, ends with
// status 1, leaves the old outputs as they were and no temporary file
// behind. The budget holds a vx built with AddressSanitizer too, which
// "ulimit -v" cannot (its shadow memory alone is more), and the sanitizer
// watches the blocks of the runs that fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/processor_affinity.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// vx in `dir` with at most `kilobytes` of heap in use. The preloaded budget
// comes before the sanitizer's runtime, which allows it.
Run_Result vx_with_heap(const Scratch_Dir& dir, long kilobytes, const std::vector<std::string>& arguments) {
  return vx_test_support::Run_Vx(arguments, dir.path,
                                 {"LM_SEARCHPATH_DEFAULT=" + dir.path.string(), "LD_PRELOAD=" VX_HEAP_BUDGET_PRELOAD,
                                  "VX_HEAP_BUDGET=" + std::to_string(kilobytes * 1000),
                                  vx_test::Asan_Options("verify_asan_link_order=0")});
}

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

// What a run short of memory must leave: an output that was there as it
// was, no other file, and one message.
void expect_out_of_memory(const Run_Result& r, const fs::path& folder, const std::string& kept) {
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // An import's frame says so on standard output, as importers speak.
  EXPECT_TRUE(contains(r.out + r.err, "ut of memory")) << r.out << r.err;
  EXPECT_FALSE(contains(r.err, "terminate called")) << r.err;
  EXPECT_FALSE(contains(r.err, "interrupted")) << r.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{kept});
  EXPECT_EQ(Read_File(folder / kept), "old output\n");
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
  const Run_Result r = vx_with_heap(dir, 150000, {"-o=3ds", "-od=out", "t.obj"});
  expect_out_of_memory(r, dir / "out", "t.3ds");
}

// Memory that runs out anywhere along a translation (the import, the weld
// of the export, the writer) is said and fails the run; a run that has
// memory enough writes its file. Each writer is also run just short of the
// least memory it needs, where its largest block is the one refused. On two
// processors, as on a small machine: with more workers the import needs
// more than any writer, which would then never run short.
TEST(VxOutOfMemory, WhereverTheMemoryRunsOut) {
  const vx_test::Processor_Affinity two_processors(2);
  Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(300));
  // The least heap vx starts with.
  long start = 1000;
  while (start < 100000 && vx_with_heap(dir, start, {}).status != 0) start += 1000;
  for (const char* format : {"xof", "3ds", "stl", "vrml", "lw", "flt"}) {
    SCOPED_TRACE(format);
    int short_runs = 0;
    bool written = false;
    // Whether the translation fits in `limit` kilobytes; a run that does not
    // must end as one short of memory does.
    const auto fits = [&](long limit) {
      SCOPED_TRACE(limit);
      fs::remove_all(dir / "out");
      Write_File(dir / "out/keep", "old output\n");
      const Run_Result r = vx_with_heap(dir, limit, {std::string("-o=") + format, "-od=out", "grid.obj"});
      if (r.status == 0) return true;
      expect_out_of_memory(r, dir / "out", "keep");
      ++short_runs;
      return false;
    };
    long limit = start;
    while (!written && limit < start + 400000) {
      written = fits(limit);
      if (!written) limit += 6000;
    }
    EXPECT_TRUE(written);
    EXPECT_GT(short_runs, 0);
    // Down to within 100 KB of the least that fits.
    for (long short_of = limit - 6000; written && short_runs > 0 && limit - short_of > 100;) {
      const long middle = (short_of + limit) / 2;
      (fits(middle) ? limit : short_of) = middle;
    }
  }
}

}  // namespace
