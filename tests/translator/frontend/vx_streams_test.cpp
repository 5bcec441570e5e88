// Streams a run writes into or reads from: an output named through a link
// to /dev/stdout, with standard output sent to a log (">>"), goes into the
// log after what it holds, whatever the writer (one that writes in order,
// one that goes back to fill in sizes); a piped input read into a private
// copy under a relative TMPDIR is removed by a signal that comes while it
// is imported, in the input's folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_together.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

namespace {

constexpr char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

class VxStreams : public ::testing::Test {
 protected:
  void SetUp() override { vx_test_support::Write_Empty_Option_Files(dir); }
  vx_test_support::Scratch_Dir dir;
};

// `ln -s /dev/stdout o.stl; vx -o stl -of = o.stl s.obj >> build.log`:
// the log keeps what it held and takes the model after it, byte for byte
// what the writer writes into a file of its own; the link stays.
TEST_F(VxStreams, AModelNamedThroughStandardOutputGoesIntoTheLog) {
  Write_File(dir / "s.obj", kTriangle);
  const char* formats[] = {"stl", "3ds"};
  const std::string earlier = "earlier log\n";
  // For each writer: into the log through the link, and into a file.
  const std::vector<Run_Result> runs = vx_test::Run_Together(2 * std::size(formats), [&](std::size_t i) {
    const std::string format = formats[i / 2];
    const std::vector<std::string> options = {"-quiet=on", "-o=" + format};
    const std::vector<std::string> env = vx_test::Vx_Environment(dir.path);
    if (i % 2) {
      std::vector<std::string> a = options;
      a.insert(a.end(), {"-of=own." + format, "s.obj"});
      return vx_test_support::Run_Vx(a, dir.path, env);
    }
    fs::create_symlink("/dev/stdout", dir / ("o." + format));
    Write_File(dir / (format + ".log"), earlier);
    std::vector<std::string> a = {"-c", "exec \"$0\" \"$@\" >> " + format + ".log", vx_test_support::Vx_Program()};
    a.insert(a.end(), options.begin(), options.end());
    a.insert(a.end(), {"-of=o." + format, "s.obj"});
    return vx_test_support::Run_Program("/bin/sh", a, dir.path, env);
  });
  for (std::size_t f = 0; f < std::size(formats); ++f) {
    const std::string format = formats[f];
    SCOPED_TRACE(format);
    ASSERT_EQ(runs[2 * f].status, 0) << runs[2 * f].err;
    ASSERT_EQ(runs[2 * f + 1].status, 0) << runs[2 * f + 1].err;
    const std::string log = Read_File(dir / (format + ".log"));
    const std::string own = Read_File(dir / ("own." + format));
    ASSERT_GT(own.size(), 50u);
    EXPECT_EQ(log.substr(0, earlier.size()), earlier);
    EXPECT_NE(log.find(own, earlier.size()), std::string::npos) << log.size() << " bytes in the log";
    EXPECT_TRUE(fs::is_symlink(dir / ("o." + format)));
  }
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename().string().find(".vxtmp-"), std::string::npos) << e.path();
}

// Where `pid` works now, or "" once it has gone.
std::string folder_of_process(int pid) {
  std::error_code ec;
  const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
  return ec ? std::string() : cwd.string();
}

// TMPDIR=tmp, a named pipe as the input: vx copies it into tmp and imports
// the copy from inside the copy's folder. Stopped there, then ended by
// SIGTERM: the copy and its folder go all the same.
TEST_F(VxStreams, ASignalDuringTheImportOfAPipedInputRemovesItsCopyUnderARelativeTmpdir) {
  fs::create_directory(dir / "tmp");
  ASSERT_EQ(::mkfifo((dir / "box.obj").c_str(), 0600), 0);
  const int pid = vx_test_support::Start_Vx({"-o", "stl", "-i", "wave", "box.obj"}, dir.path,
                                            vx_test::Vx_Environment(dir.path, {"TMPDIR=tmp"}));
  ASSERT_GT(pid, 0);
  const int pipe_end = vx_test_support::Open_Pipe_When_Read(dir / "box.obj", vx_test_support::kHangSeconds);
  ASSERT_GE(pipe_end, 0);
  // Large enough that its import takes a while.
  const std::string text = vx_test_support::Grid_Obj(200);
  for (std::size_t put = 0; put < text.size();) {
    const ssize_t n = ::write(pipe_end, text.data() + put, text.size() - put);
    ASSERT_GT(n, 0);
    put += static_cast<std::size_t>(n);
  }
  ::close(pipe_end);
  const std::string copies = fs::canonical(dir / "tmp").string() + "/";
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(vx_test_support::kHangSeconds);
  bool importing = false;
  while (!importing && Clock::now() < deadline) {
    const std::string here = folder_of_process(pid);
    if (here.empty()) break;
    if (here.starts_with(copies)) {
      // Stopped, it stays where it is until the signal has been handled.
      ::kill(pid, SIGSTOP);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
      ASSERT_TRUE(WIFSTOPPED(status));
      importing = folder_of_process(pid).starts_with(copies);
      ::kill(pid, SIGTERM);
      ::kill(pid, SIGCONT);
      if (!importing) break;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  EXPECT_TRUE(importing) << "vx was not stopped while it imported the copy";
  int status = 0;
  const bool ended = vx_test_support::Wait_Within(pid, vx_test_support::kHangSeconds, &status);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  for (const auto& left : fs::directory_iterator(dir / "tmp")) ADD_FAILURE() << "left behind: " << left.path();
}

}  // namespace
