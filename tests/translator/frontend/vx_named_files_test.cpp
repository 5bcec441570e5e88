// Files an input names, through the real vx program: a texture image or an
// included script that is a named pipe or a device is refused as a missing
// one is, and the run goes on to its end instead of waiting on the pipe or
// reading the device for ever.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "frontend_test_support.h"
#include "tests/support/hang_guard.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Program;
using vx_test_support::Run_Result;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

class VxNamedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    ASSERT_EQ(::mkfifo((dir / "pipe.tga").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (dir / "zero.tga").c_str()), 0);
  }
  // vx held to the hang guard: a run that waits on a pipe ends as a failure.
  Run_Result run(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {vx_test_support::Hang_Timeout(), vx_test_support::Vx_Program()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return Run_Program("/usr/bin/timeout", command, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Scratch_Dir dir;
};

TEST_F(VxNamedFiles, TextureImagesThatArePipesOrDevicesAreNotRead) {
  Write_File(dir / "t.obj", "mtllib t.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                            "usemtl a\nf 1/1 2/2 3/3\nusemtl b\nf 1/1 3/3 2/2\n");
  Write_File(dir / "t.mtl", "newmtl a\nKd 1 0 0\nmap_Kd pipe.tga\nnewmtl b\nKd 0 1 0\nmap_Kd zero.tga\n");
  int runs = 0;
  for (const char* format : {"wave", "3ds", "stl"}) {
    SCOPED_TRACE(format);
    const Run_Result r = run({std::string("-o=") + format, "-od=out", "t.obj"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    if (std::string(format) != "stl") {
      EXPECT_NE(r.err.find("the texture image 'pipe.tga' is not found"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("the texture image 'zero.tga' is not found"), std::string::npos) << r.err;
    }
    ++runs;
  }
  EXPECT_EQ(runs, 3);
  EXPECT_NE(Read_File(dir / "out/t.obj").find("usemtl b"), std::string::npos);
}

TEST_F(VxNamedFiles, AScriptThatReadsAPipeSaysSoAndEnds) {
  ASSERT_EQ(::mkfifo((dir / "more.scr").c_str(), 0600), 0);
  Write_File(dir / "main.scr", "read more.scr;\n");
  const Run_Result r = run({"-i=lm_scr", "-o=stl", "-od=out", "main.scr"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("cannot find or open script file 'more.scr'"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// The kernel's files say they are regular and may never end
// (/proc/self/pagemap reads on for hundreds of gigabytes): as a texture
// image or an included script they are refused as devices are, by every
// writer that reads texture images.
TEST_F(VxNamedFiles, KernelFilesAreNotRead) {
  ASSERT_EQ(::symlink("/proc/self/pagemap", (dir / "pm.tga").c_str()), 0);
  Write_File(dir / "k.obj", "mtllib k.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                            "usemtl a\nf 1/1 2/2 3/3\n");
  Write_File(dir / "k.mtl", "newmtl a\nKd 1 0 0\nmap_Kd pm.tga\n");
  for (const char* format : {"3ds", "rw", "flt", "soft", "lm_bdf"}) {
    SCOPED_TRACE(format);
    const Run_Result r = run({std::string("-o=") + format, "-od=out", "k.obj"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    if (std::string(format) != "lm_bdf")
      EXPECT_NE(r.err.find("the texture image 'pm.tga' is not found"), std::string::npos) << r.err;
  }
  ASSERT_EQ(::symlink("/proc/self/pagemap", (dir / "pm.scr").c_str()), 0);
  Write_File(dir / "k.scr", "read pm.scr;\n");
  const Run_Result script = run({"-i=lm_scr", "-o=stl", "-od=out", "k.scr"});
  EXPECT_EQ(script.status, 1) << script.out << script.err;
  EXPECT_NE(script.err.find("cannot find or open script file 'pm.scr'"), std::string::npos) << script.err;
}

// A texture image or a script larger than any real one (a sparse file
// here; a file system that reports sizes it does not hold is stopped at
// the same bound) is not read, with a message that says why.
TEST_F(VxNamedFiles, FilesLargerThanAnyOfTheirKindAreNotRead) {
  constexpr std::uintmax_t kLarger = (std::uintmax_t{4} << 30) + 1;
  Write_File(dir / "huge.tga", "x");
  fs::resize_file(dir / "huge.tga", kLarger);
  Write_File(dir / "huge.scr", "printf(1);\n");
  fs::resize_file(dir / "huge.scr", kLarger);
  Write_File(dir / "h.obj", "mtllib h.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                            "usemtl a\nf 1/1 2/2 3/3\n");
  Write_File(dir / "h.mtl", "newmtl a\nKd 1 0 0\nmap_Kd huge.tga\n");
  const std::string said = "failed: it holds 4294967297 bytes, more than any file of its kind";
  const Run_Result texture = run({"-o=3ds", "-od=out", "h.obj"});
  EXPECT_NE(texture.err.find("huge.tga' " + said), std::string::npos) << texture.err;
  Write_File(dir / "h.scr", "read huge.scr;\n");
  const Run_Result script = run({"-i=lm_scr", "-o=stl", "-od=out", "h.scr"});
  EXPECT_EQ(script.status, 1) << script.out << script.err;
  EXPECT_NE(script.err.find("huge.scr' " + said), std::string::npos) << script.err;
}

}  // namespace
