// Output files: committed files appear whole under their name, failed or
// interrupted ones leave nothing behind (and an older file untouched).
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export_test_support.h"
#include "toolkit/export/output_file.h"
#include "toolkit/runtime/run_inputs.h"

namespace fs = std::filesystem;

namespace {

using export_test::count;
using export_test::Export_Test;

struct Scratch {
  fs::path path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "vx_output_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // The names in the directory, sorted, joined by spaces.
  std::string listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.insert(e.path().filename().string());
    std::string all;
    for (const auto& n : names) all += (all.empty() ? "" : " ") + n;
    return all;
  }
};

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class OutputFile : public Export_Test {
 protected:
  Scratch dir;
};

TEST_F(OutputFile, CommitPutsTheWholeFileInPlaceWithTheUmasksMode) {
  const mode_t old_mask = ::umask(027);
  {
    LX_Output_File out;
    ASSERT_TRUE(out.Open((dir.path / "scene.obj").string(), "Test()"));
    EXPECT_EQ(out.Temporary_Path().rfind(dir.path.string() + "/.scene.obj.vxtmp-", 0), 0u);
    std::fputs("v 0 0 0\n", out.Stream());
    EXPECT_EQ(dir.listing().rfind(".scene.obj.vxtmp-", 0), 0u);  // only the temporary name so far
    EXPECT_TRUE(out.Good());
    EXPECT_TRUE(out.Commit());
  }
  ::umask(old_mask);
  EXPECT_EQ(dir.listing(), "scene.obj");
  EXPECT_EQ(read(dir.path / "scene.obj"), "v 0 0 0\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir.path / "scene.obj").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(OutputFile, AnAbandonedFileLeavesTheOldOneAlone) {
  write(dir.path / "scene.obj", "old");
  {
    LX_Output_File out;
    ASSERT_TRUE(out.Open((dir.path / "scene.obj").string(), "Test()"));
    std::fputs("half", out.Stream());
  }  // an exporter that returns early without committing
  EXPECT_EQ(dir.listing(), "scene.obj");
  EXPECT_EQ(read(dir.path / "scene.obj"), "old");
  EXPECT_TRUE(export_test::reports().empty());
}

TEST_F(OutputFile, InterruptedRemovesTheUnfinishedFileWithANotice) {
  LX_Output_File out;
  ASSERT_TRUE(out.Open((dir.path / "a.wrl").string(), "LX_Export_VRML_File()"));
  std::fputs("#VRML", out.Stream());
  out.Interrupted();
  EXPECT_EQ(dir.listing(), "");
  EXPECT_EQ(count("OUTERR_FILE_INTERRUPTED"), 1);
  EXPECT_FALSE(out.Commit());
}

TEST_F(OutputFile, OpenFailsInAMissingOrUnwritableDirectory) {
  LX_Output_File out;
  EXPECT_FALSE(out.Open((dir.path / "missing" / "a.obj").string(), "Test()"));
  EXPECT_EQ(out.Stream(), nullptr);
  // /proc takes no new files, not even from root.
  EXPECT_FALSE(out.Open("/proc/vx_export_test.obj", "Test()"));
  ASSERT_EQ(count("OUTERR_FILE_OPEN_WRITE"), 2);
  EXPECT_NE(export_test::find("OUTERR_FILE_OPEN_WRITE")->text.find("missing/a.obj"), std::string::npos);
  EXPECT_FALSE(out.Commit());
}

// A write the file system refuses (here: beyond the file size limit) fails
// the commit, and the old file stays as it was.
TEST_F(OutputFile, AWriteErrorFailsTheCommit) {
  write(dir.path / "big.stl", "old");
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool committed = true;
  {
    LX_Output_File out;
    if (out.Open((dir.path / "big.stl").string(), "LX_Export_STL_SLP_File()")) {
      std::string block(1000, 'x');
      for (int i = 0; i < 10; ++i) std::fwrite(block.data(), 1, block.size(), out.Stream());
      committed = out.Commit();
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(committed);
  EXPECT_EQ(count("OUTERR_FILE_WRITE"), 1);
  EXPECT_EQ(dir.listing(), "big.stl");
  EXPECT_EQ(read(dir.path / "big.stl"), "old");
}

// A pipe (or device) is written in place: renaming a new file onto it
// would replace it.
TEST_F(OutputFile, APipeIsWrittenInPlace) {
  const fs::path fifo = dir.path / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    received = all.str();
  });
  bool committed = false;
  {
    LX_Output_File out;
    if (out.Open(fifo.string(), "test()")) {
      std::fputs("through the pipe", out.Stream());
      committed = out.Commit();
    }
  }
  reader.join();
  EXPECT_TRUE(committed);
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(dir.listing(), "pipe");
}

// Ctrl-C while an export writes: the process ends by the signal and the
// unfinished file is gone.
TEST_F(OutputFile, ASignalRemovesUnfinishedFiles) {
  const std::string target = (dir.path / "scene.3ds").string();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LX_Output_Interrupt_Guard guard;
    LX_Output_File out;
    if (!out.Open(target, "Test()")) ::_exit(3);
    std::fputs("half", out.Stream());
    std::fflush(out.Stream());
    ::raise(SIGINT);
    ::_exit(4);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(dir.listing(), "");
}

// More names than the guard once had room for (65,536): a signal still
// removes every one.
TEST_F(OutputFile, ASignalRemovesEveryGuardedNameHoweverMany) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LX_Output_Interrupt_Guard guard;
    std::vector<LX_Output_Name_Guard> names;
    constexpr int kNames = 70000;
    names.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
      // Most name nothing; the last few name files.
      const std::string name = (dir.path / ("n" + std::to_string(i))).string();
      if (i >= kNames - 3) write(name, "held");
      names.emplace_back(name);
    }
    ::raise(SIGTERM);
    ::_exit(4);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(dir.listing(), "");
}

TEST_F(OutputFile, TheGuardRestoresThePreviousHandlers) {
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &before), 0);
  auto ignore = std::signal(SIGHUP, SIG_IGN);
  {
    LX_Output_Interrupt_Guard guard;
    struct sigaction during {};
    sigaction(SIGHUP, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN);  // an ignored signal stays ignored
    sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  std::signal(SIGHUP, ignore);
}

// Files read beside the inputs are refused as outputs, and the refusal is
// counted; a file the run wrote itself may be read back and written again.
TEST_F(OutputFile, SideInputsAreRefusedButTheRunsOwnFilesAreNot) {
  LX_Forget_Run_Inputs();
  write(dir.path / "library.mtl", "mine");
  LX_Note_Run_Side_Input((dir.path / "library.mtl").string());
  LX_Output_File refused;
  EXPECT_FALSE(refused.Open((dir.path / "library.mtl").string(), "test()"));
  EXPECT_EQ(count("OUTERR_FILE_IS_INPUT"), 1);
  EXPECT_EQ(LX_Refused_Outputs(), 1);
  EXPECT_EQ(read(dir.path / "library.mtl"), "mine");

  for (int round = 0; round < 2; ++round) {
    LX_Output_File out;
    ASSERT_TRUE(out.Open((dir.path / "made.tif").string(), "test()"));
    std::fputs("made", out.Stream());
    ASSERT_TRUE(out.Commit());
    LX_Note_Run_Side_Input((dir.path / "made.tif").string());
    EXPECT_FALSE(LX_Is_Run_Input((dir.path / "made.tif").string()));
  }
  EXPECT_EQ(LX_Refused_Outputs(), 1);
  LX_Forget_Run_Inputs();
  EXPECT_EQ(LX_Refused_Outputs(), 0);
  EXPECT_FALSE(LX_Is_Run_Input((dir.path / "library.mtl").string()));
}

}  // namespace
