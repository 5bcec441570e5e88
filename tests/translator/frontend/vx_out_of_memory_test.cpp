// vx out of memory, its address space held with "ulimit -v": wherever the
// memory runs out, the run says so in one message, ends with status 1,
// leaves the old outputs as they were and no temporary file behind. A vx
// built with AddressSanitizer cannot start so held; it runs with the
// sanitizer's own allocation limit instead (an allocation above it fails),
// which the cases that run there are chosen for.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend_test_support.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Program;
using vx_test_support::Run_Result;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool sanitizer_cannot_start(const Run_Result& r) {
  return contains(r.err, "ReserveShadowMemoryRange") || contains(r.err, "AddressSanitizer failed to allocate");
}

// vx in `dir` run by the shell `command` ("$0" is vx, "$@" the arguments).
Run_Result vx_in_shell(const Scratch_Dir& dir, const std::string& command, const std::vector<std::string>& arguments) {
  std::vector<std::string> shell = {"-c", command + "; exec \"$0\" \"$@\"", vx_test_support::Vx_Program()};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  return Run_Program("/bin/sh", shell, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
}

Run_Result vx_held_to(const Scratch_Dir& dir, long kilobytes, const std::vector<std::string>& arguments) {
  return vx_in_shell(dir, "ulimit -v " + std::to_string(kilobytes), arguments);
}

bool vx_is_sanitized(const Scratch_Dir& dir) { return sanitizer_cannot_start(vx_held_to(dir, 200000, {})); }

// vx in `dir` with at most `kilobytes` of address space; under the
// sanitizer, allocations above `sanitizer_megabytes` fail instead.
Run_Result vx_short_of_memory(const Scratch_Dir& dir, long kilobytes, int sanitizer_megabytes,
                              const std::vector<std::string>& arguments) {
  const Run_Result r = vx_held_to(dir, kilobytes, arguments);
  if (!sanitizer_cannot_start(r)) return r;
  return vx_in_shell(dir,
                     "export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0:max_allocation_size_mb=" +
                         std::to_string(sanitizer_megabytes),
                     arguments);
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
  const Run_Result r = vx_short_of_memory(dir, 150000, 64, {"-o=3ds", "-od=out", "t.obj"});
  expect_out_of_memory(r, dir / "out", "t.3ds");
}

// Memory that runs out anywhere along a translation (the import, the weld
// of the export, the writer) is said and fails the run; a run that has
// memory enough writes its file. Only where "ulimit -v" holds vx.
TEST(VxOutOfMemory, WhereverTheMemoryRunsOut) {
  Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  if (vx_is_sanitized(dir)) GTEST_SKIP() << "vx is built with AddressSanitizer, which \"ulimit -v\" stops";
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(300));
  // The least address space vx starts in.
  long start = 10000;
  while (start < 400000 && vx_held_to(dir, start, {}).status != 0) start += 10000;
  for (const char* format : {"xof", "3ds", "stl", "vrml", "lw", "flt"}) {
    SCOPED_TRACE(format);
    int short_runs = 0;
    bool written = false;
    for (long limit = start; !written && limit < start + 400000; limit += 4000) {
      SCOPED_TRACE(limit);
      fs::remove_all(dir / "out");
      Write_File(dir / "out/keep", "old output\n");
      const Run_Result r = vx_held_to(dir, limit, {std::string("-o=") + format, "-od=out", "grid.obj"});
      if (r.status == 0) {
        written = true;
        continue;
      }
      expect_out_of_memory(r, dir / "out", "keep");
      ++short_runs;
    }
    EXPECT_TRUE(written);
    EXPECT_GT(short_runs, 0);
  }
}

}  // namespace
