// What vx does with an input that is not a regular file: a device is
// refused; a pipe or socket (/dev/stdin, a /dev/fd name, a named pipe) is
// read once into a private folder of the temporary folder ($TMPDIR, /tmp
// when empty), under a name with the extension its importer demands, and
// standard input redirected from a file is read under such a name too; a
// copy that fails names the temporary folder and why; and the folder goes,
// also when a signal ends the run. A folder is said to be one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "frontend_test_support.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_together.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int facets_in(const fs::path& stl) {
  const std::string text = Read_File(stl);
  int n = 0;
  for (std::size_t at = text.find("endfacet"); at != std::string::npos; at = text.find("endfacet", at + 1)) ++n;
  return n;
}

constexpr char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
constexpr char kTwoFacets[] =
    "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
    "facet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n";

class VxInputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    fs::create_directory(dir / "tmp");
  }
  // The environment of a run: option files and inputs in the scratch
  // folder, the temporary folder `temporary` (its own by default).
  std::vector<std::string> environment(const std::string& temporary) const {
    return vx_test::Vx_Environment(dir.path, {"TMPDIR=" + temporary});
  }
  std::vector<std::string> environment() const { return environment((dir / "tmp").string()); }
  bool tmp_is_empty() const { return fs::is_empty(dir / "tmp"); }
  // A piped input of 40 KB with every file vx writes limited to 4 KB.
  Run_Result copy_too_large(const std::vector<std::string>& env) const {
    std::string big;
    while (big.size() < 40000) big += kTriangle;
    return vx_test_support::With_File_Limit(4096, [&] {
      return vx_test_support::Run_Vx_Piped({"-o", "stl", "-i", "wave", "/dev/stdin"}, dir.path, big, env);
    });
  }
  vx_test_support::Scratch_Dir dir;
};

// A character device, named as it is or through a link named like a
// model, is refused; the run goes on with the next input and ends with
// status 1. Each file vx writes is limited to 1 MB, so that a run copying
// the device ends soon all the same.
TEST_F(VxInputFiles, ADeviceIsRefused) {
  Write_File(dir / "tri.obj", kTriangle);
  fs::create_symlink("/dev/zero", dir / "part.stl");
  for (const char* device : {"/dev/zero", "part.stl"}) {
    SCOPED_TRACE(device);
    fs::remove_all(dir / "out");
    const Run_Result r = vx_test_support::With_File_Limit(1 << 20, [&] {
      return vx_test_support::Run_Vx({"-o", "stl", "-od", "=", "out", device, "tri.obj"}, dir.path, environment());
    });
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, std::string("Could not read input file '") + device +
                                    "': it is a device, not a file vx can read.\n"))
        << r.err;
    EXPECT_EQ(facets_in(dir / "out" / "tri.stl"), 1);
    EXPECT_TRUE(tmp_is_empty());
  }
}

// Found only along the search path, a device is refused as well.
TEST_F(VxInputFiles, ADeviceAlongTheSearchPathIsRefused) {
  fs::create_directory(dir / "models");
  fs::create_symlink("/dev/zero", dir / "models" / "far.stl");
  std::vector<std::string> env = environment();
  env.push_back("LM_SEARCHPATH_OBJECTS=" + (dir / "models").string());
  const Run_Result r = vx_test_support::With_File_Limit(
      1 << 20, [&] { return vx_test_support::Run_Vx({"-o", "wave", "-i", "stl", "far.stl"}, dir.path, env); });
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "Could not read input file '" + (dir / "models" / "far.stl").string() +
                                  "': it is a device, not a file vx can read.\n"))
      << r.err;
  EXPECT_FALSE(fs::exists(dir / "far.obj"));
}

// A folder given as an input is said to be one, whether its format is
// to be detected (with no extension, or with a format's) or named with
// "-i" (a format whose extension is checked, or not): status 1 for it as
// for an input that cannot be read, and the run goes on with the next.
TEST_F(VxInputFiles, AFolderIsSaidToBeOne) {
  struct Form {
    std::vector<std::string> options;
    std::vector<std::string> folders;
  };
  const std::vector<Form> forms = {
      {{}, {"adir", "d.stl", "s.bdf"}},
      {{"-i", "lm_scr"}, {"adir"}},
      {{"-i", "lm_bdf"}, {"adir"}},
      {{"-i", "wave"}, {"d.obj"}},
  };
  const auto runs = vx_test::Run_Together(forms.size(), [&](std::size_t i) {
    const fs::path folder = dir / std::to_string(i);
    fs::create_directories(folder);
    vx_test_support::Write_Empty_Option_Files(folder);
    std::vector<std::string> arguments = forms[i].options;
    arguments.insert(arguments.end(), {"-o", "stl"});
    for (const std::string& name : forms[i].folders) {
      fs::create_directory(folder / name);
      arguments.push_back(name);
    }
    // The next input is read all the same (as what -i names, or detected).
    const std::string last = i == 1 ? "tri.scr" : i == 2 ? "" : "tri.obj";
    if (last == "tri.scr")
      Write_File(folder / last, "define object tri {\n  polygon vertex 0 0 0 1 0 0 0 1 0 end\n}\n"
                                "add instance (t1, tri);\nattach (childinstance = t1);\n");
    else if (!last.empty())
      Write_File(folder / last, kTriangle);
    if (!last.empty()) arguments.push_back(last);
    return vx_test_support::Run_Vx(arguments, folder, vx_test::Vx_Environment(folder, {"TMPDIR=" + (dir / "tmp").string()}));
  });
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const Run_Result& r = runs[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(r.status, 1) << r.err;
    for (const std::string& name : forms[i].folders)
      EXPECT_TRUE(contains(r.err, "the input '" + name + "' is a folder, not a file: nothing was read from it.\n"))
          << r.err;
    for (const char* wrong : {"could not be automatically", "does not end with", "Is a directory", "Error reading"})
      EXPECT_FALSE(contains(r.err, wrong)) << r.err;
    if (i != 2) EXPECT_EQ(facets_in(dir / std::to_string(i) / "tri.stl"), 1) << r.err;
  }
}

// A pipe's name has no extension ("0" of /dev/fd/0): its copy takes the
// one of the format asked for or detected, which the importer demands.
TEST_F(VxInputFiles, APipeIsReadUnderTheExtensionOfItsFormat) {
  Write_File(dir / "tri.obj", kTriangle);
  ASSERT_EQ(vx_test_support::Run_Vx({"-o", "3ds", "-od", "=", "made", "tri.obj"}, dir.path, environment()).status, 0);
  const std::string tri_3ds = Read_File(dir / "made" / "tri.3ds");
  struct Case {
    std::vector<std::string> arguments;
    std::string piped;
    const char* written;
    int facets;
    bool socket = false;
  } cases[] = {
      {{"-o", "stl", "-i", "wave", "/dev/fd/0"}, kTriangle, "0.stl", 1},
      {{"-o", "stl", "-i", "stl", "/dev/stdin"}, kTwoFacets, "stdin.stl", 2},
      {{"-o", "stl", "-od", "=", "out", "/dev/stdin"}, tri_3ds, "out/stdin.stl", 1},  // detected
      // A socket cannot be opened by name: it is read from the descriptor.
      {{"-o", "stl", "-od", "=", "sock", "-i", "wave", "/dev/stdin"}, kTriangle, "sock/stdin.stl", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const Run_Result r = vx_test_support::Run_Vx_Piped(c.arguments, dir.path, c.piped, environment(), c.socket);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "does not end with the file extension")) << r.err;
    EXPECT_EQ(facets_in(dir / c.written), c.facets);
    EXPECT_TRUE(tmp_is_empty());
  }
}

// Standard input redirected from a file ("vx -i wave /dev/stdin < a.obj"):
// read where it is, under the extension of the format asked for or
// detected, as a pipe is.
TEST_F(VxInputFiles, StandardInputFromAFileIsReadUnderTheExtensionOfItsFormat) {
  Write_File(dir / "tri.obj", kTriangle);
  Write_File(dir / "two.stl", kTwoFacets);
  ASSERT_EQ(vx_test_support::Run_Vx({"-o", "3ds", "-od", "=", "made", "tri.obj"}, dir.path, environment()).status, 0);
  struct Case {
    std::vector<std::string> arguments;
    const char* from;
    const char* written;
    int facets;
  } cases[] = {
      {{"-o", "stl", "-i", "wave", "/dev/stdin"}, "tri.obj", "stdin.stl", 1},
      {{"-o", "stl", "-od", "=", "fd", "-i", "stl", "/dev/fd/0"}, "two.stl", "fd/0.stl", 2},
      {{"-o", "stl", "-od", "=", "out", "/dev/stdin"}, "made/tri.3ds", "out/stdin.stl", 1},  // detected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" < \"$VX_STDIN\"", vx_test_support::Vx_Program()};
    shell.insert(shell.end(), c.arguments.begin(), c.arguments.end());
    std::vector<std::string> env = environment();
    env.push_back(std::string("VX_STDIN=") + c.from);
    const Run_Result r = vx_test_support::Run_Program("/bin/sh", shell, dir.path, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "does not end with the file extension")) << r.err;
    EXPECT_EQ(facets_in(dir / c.written), c.facets);
    EXPECT_TRUE(tmp_is_empty());
  }
}

// A copy that cannot be made is the temporary folder's fault, not the
// input's: the message names the folder and the cause.
TEST_F(VxInputFiles, ACopyThatFailsNamesTheTemporaryFolder) {
  const std::string missing = (dir / "no-such-folder").string();
  const Run_Result gone =
      vx_test_support::Run_Vx_Piped({"-o", "stl", "-i", "wave", "/dev/stdin"}, dir.path, kTriangle, environment(missing));
  EXPECT_EQ(gone.status, 1);
  EXPECT_TRUE(contains(gone.err, "The temporary folder '" + missing +
                                     "' cannot take a copy of input file '/dev/stdin': No such file or directory.\n"))
      << gone.err;

  // A full one.
  const Run_Result full = copy_too_large(environment());
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(contains(full.err, "The temporary folder '" + (dir / "tmp").string() +
                                     "' cannot take a copy of input file '/dev/stdin': File too large.\n"))
      << full.err;
  EXPECT_TRUE(tmp_is_empty());
  EXPECT_FALSE(fs::exists(dir / "stdin.stl"));
}

// An empty TMPDIR is no folder name: the default, /tmp, is taken, as the
// message of a copy too large for it shows.
TEST_F(VxInputFiles, AnEmptyTemporaryFolderNameMeansTheDefault) {
  const Run_Result r =
      vx_test_support::Run_Vx_Piped({"-o", "stl", "-i", "wave", "/dev/stdin"}, dir.path, kTriangle, environment(""));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(facets_in(dir / "stdin.stl"), 1);
  const Run_Result full = copy_too_large(environment(""));
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(contains(full.err, "The temporary folder '/tmp' cannot take a copy of input file '/dev/stdin': File "
                                 "too large.\n"))
      << full.err;
}

// SIGTERM while a named pipe is being copied: the copy and its folder go.
TEST_F(VxInputFiles, ASignalRemovesTheCopyAndItsFolder) {
  ASSERT_EQ(::mkfifo((dir / "box.obj").c_str(), 0600), 0);
  const int pid = vx_test_support::Start_Vx({"-o", "stl", "box.obj"}, dir.path, environment());
  ASSERT_GT(pid, 0);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(vx_test_support::kHangSeconds);
  const int pipe_end = vx_test_support::Open_Pipe_When_Read(dir / "box.obj", vx_test_support::kHangSeconds);
  ASSERT_GE(pipe_end, 0);
  ASSERT_EQ(::write(pipe_end, kTriangle, sizeof kTriangle - 1), static_cast<ssize_t>(sizeof kTriangle - 1));
  // The copy holds what was written: vx waits for the rest.
  bool copied = false;
  while (!copied && Clock::now() < deadline) {
    std::error_code ec;
    for (const auto& folder : fs::directory_iterator(dir / "tmp", ec))
      for (const auto& file : fs::directory_iterator(folder.path(), ec))
        copied = copied || fs::file_size(file.path(), ec) == sizeof kTriangle - 1;
    if (!copied) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(copied);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(pipe_end);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  for (const auto& left : fs::directory_iterator(dir / "tmp")) ADD_FAILURE() << "left behind: " << left.path();
}

}  // namespace
