// Inputs whose reads fail, through the real vx program under strace's fault
// injection (EIO from a given read of the file on): a read error is no end
// of the file for any reader that reads by lines or by blocks, nor for
// OpenFlight's reader of whole files, nor for the probes that find a file's
// format. The run names the file and the cause, ends with status 1 and
// leaves the old output as it was.
#include <gtest/gtest.h>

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

constexpr char kStrace[] = "/usr/bin/strace";

// Runs vx under strace, the reads of `traced` failing with EIO from the
// `first` one on (reads of a file are counted from 1).
Run_Result vx_with_failing_reads(const Scratch_Dir& dir, const std::string& traced, int first,
                                 const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"-f", "-o", "/dev/null", "-P", traced,
                                      "-e", "inject=read:error=EIO:when=" + std::to_string(first) + "+",
                                      // LeakSanitizer cannot run under a tracer.
                                      "-E", vx_test::Asan_Options("detect_leaks=0"), vx_test_support::Vx_Program()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return Run_Program(kStrace, command, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string(), "LM_SEARCHPATH_OBJECTS=."});
}

// An ASCII STL of n facets.
std::string ascii_stl(int n) {
  std::string stl = "solid big\n";
  for (int i = 0; i < n; ++i) {
    const std::string x = std::to_string(i);
    stl += "facet normal 0 0 1\nouter loop\nvertex " + x + " 0 0\nvertex " + x + " 1 0\nvertex " + x +
           " 0 1\nendloop\nendfacet\n";
  }
  return stl + "endsolid big\n";
}

TEST(VxReadErrors, AFailedReadIsNoEndOfTheFile) {
  ASSERT_TRUE(fs::exists(kStrace)) << "strace is needed (scripts/install-deps.sh)";
  Scratch_Dir dir;
  vx_test_support::Write_Empty_Option_Files(dir);
  // Each input is read in several blocks of a megabyte.
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(300));
  Write_File(dir / "lib.obj", "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n");
  Write_File(dir / "lib.mtl", "newmtl m\nKd 1 0 0\n");
  std::string padding;
  for (int i = 0; i < 300000; ++i) padding += "ShadowOptions 0\n";
  Write_File(dir / "scene.lws", "LWSC\n1\n\nFirstFrame 1\nLastFrame 60\n" + padding);
  Write_File(dir / "big.stl", ascii_stl(40000));
  // A binary STL of 40000 facets (at the origin).
  Write_File(dir / "binary.stl",
             std::string(80, '\0') + std::string("\x40\x9c\0\0", 4) + std::string(40000 * 50, '\0'));
  for (const char* dxf : {"drawing_r2000.dxf", "drawing_lf.dxf"})
    fs::copy_file(std::string(VX_FIXTURES_DIR) + "/dxf/" + dxf, dir / dxf);
  ASSERT_EQ(Run_Program(vx_test_support::Vx_Program(), {"-o=lm_bdf", "lib.obj"}, dir.path,
                        {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()})
                .status,
            0);
  // An OpenFlight header record of 324 bytes, read whole at once.
  Write_File(dir / "db.flt", std::string("\0\1\x01\x44", 4) + std::string(320, '\0'));
  struct Case {
    const char* what;
    const char* input;
    const char* traced;
    const char* format;
    int first_failing_read;
    const char* kind;
  } cases[] = {
      {"OBJ, late in the file", "grid.obj", "grid.obj", "wave", 3, "Wavefront"},
      {"OBJ, at its first read", "grid.obj", "grid.obj", "wave", 1, "Wavefront"},
      {"its material library", "lib.obj", "lib.mtl", "wave", 1, "Wavefront material"},
      {"LightWave scene", "scene.lws", "scene.lws", "lw", 3, "LightWave"},
      {"ASCII STL", "big.stl", "big.stl", "stl", 3, "Stereo Lithography"},
      {"binary STL", "binary.stl", "binary.stl", "stl", 3, "Stereo Lithography"},
      // Binary DXF, where its form is told, and ASCII DXF as it is parsed.
      {"binary DXF", "drawing_r2000.dxf", "drawing_r2000.dxf", "dxf", 1, "DXF"},
      {"ASCII DXF", "drawing_lf.dxf", "drawing_lf.dxf", "dxf", 3, "DXF"},
      {"binary scene file", "lib.bdf", "lib.bdf", "lm_bdf", 1, "binary scene"},
      // No format given: the probes cannot read it.
      {"DXF to be detected", "drawing_lf.dxf", "drawing_lf.dxf", nullptr, 1, "input"},
      {"binary scene file to be detected", "lib.bdf", "lib.bdf", nullptr, 1, "input"},
      {"OpenFlight", "db.flt", "db.flt", "flt", 1, "OpenFlight"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write_File(dir / "out.stl", "old output\n");
    std::vector<std::string> arguments = {"-o=stl", "-of=out.stl", c.input};
    if (c.format) arguments.insert(arguments.begin(), std::string("-i=") + c.format);
    const Run_Result r = vx_with_failing_reads(dir, c.traced, c.first_failing_read, arguments);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string said = r.out + r.err;
    EXPECT_NE(said.find(std::string("reading the ") + c.kind + " file '" + c.traced + "' failed: Input/output error."),
              std::string::npos)
        << said;
    // Nor is the failure taken for something else.
    for (const char* other :
         {"Premature end-of-file", "ends too early", "could not be automatically", "Could not open"})
      EXPECT_EQ(said.find(other), std::string::npos) << said;
    EXPECT_EQ(Read_File(dir / "out.stl"), "old output\n");
    for (const auto& entry : fs::directory_iterator(dir.path))
      EXPECT_EQ(entry.path().filename().string().find(".vxtmp"), std::string::npos) << entry.path();
  }
  // Without the fault each reads whole.
  const Run_Result whole = Run_Program(vx_test_support::Vx_Program(), {"-i=wave", "-o=stl", "-of=out.stl", "grid.obj"},
                                       dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  EXPECT_EQ(whole.status, 0) << whole.err;
}

}  // namespace
