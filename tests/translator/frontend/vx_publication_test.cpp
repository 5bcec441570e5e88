// A run of vx always ends, whatever its files meet when they are put in
// place: every writer of this build with every kind of texture map (one
// it converts, one copied as it stands, one that cannot be decoded) into
// every kind of output place; a folder another program holds locked, which
// Ctrl-C or SIGTERM still ends; and an output that is one of the run's
// inputs, refused whatever that input is (a file, a named pipe, a link).
// Every run is killed should it not end, so that a hang fails its test.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "mapped_quads.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_together.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/format_keywords.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

// A run that takes more than this has hung.
constexpr int kHung = vx_test_support::kHangSeconds;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether `folder` holds a file named `stem` with some extension.
bool holds_stem(const fs::path& folder, const std::string& stem) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().stem() == stem) return true;
  return false;
}

class VxPublication : public ::testing::Test {
 protected:
  void SetUp() override {
    const Run_Result made = vx_test_support::Make_Mapped_Quads(dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
  }
  // A folder of its own for vx to run in, with no option files to read.
  fs::path home(const std::string& name) {
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    vx_test_support::Write_Empty_Option_Files(folder);
    return folder;
  }
  Scratch_Dir dir;
};

// The scene maps a Targa image (converted), a TIFF and a PNG image (copied
// as they stand by the writers that keep the type) and two images that
// cannot be decoded (random bytes, a Targa cut short); each writer writes
// it into the working folder, into -od folders spelt plainly, absolutely
// and with a closing slash, and as an -of name with a folder. Each run
// ends with its files in place and no temporary file anywhere. The runs
// are independent and start together.
TEST_F(VxPublication, EveryWriterWithEveryKindOfMapIntoEveryPlaceEnds) {
  struct Place {
    const char* what;
    std::string option;  // "" for none; "@" stands for the run's folder
    const char* folder;
    const char* stem;
  };
  const Place places[] = {
      {"the working folder", "", ".", "quads"},
      {"-od = out", "-od=out", "out", "quads"},
      {"-od = /absolute/out", "-od=@/abs", "abs", "quads"},
      {"-od = out/", "-od=slash/", "slash", "quads"},
      {"-of = dir/x", "-of=dir/x", "dir", "x"},
  };
  // The writers of this build, as vx's registry has them (this test is
  // linked with every library vx is): vx refuses the others before it reads
  // anything (VxProgram.WritersThisBuildLacksAreRefusedWithTheOptions).
  std::vector<std::string> writers;
  for (const Format_Keyword& format : kExportFormatKeywords)
    if (Export_Format_In_Build(format.code)) writers.emplace_back(format.keyword);
  EXPECT_GE(writers.size(), 10u) << "the writers of this build";
  // Each run in a folder of its own, all started together.
  struct Outcome {
    bool ended = false;
    int status = -1;
    std::string err;
    bool written = false;
  };
  const std::size_t count = writers.size() * std::size(places);
  for (std::size_t run = 0; run < count; ++run)
    home(writers[run / std::size(places)] + "/" + std::to_string(run % std::size(places)));
  const std::vector<Outcome> outcomes = vx_test::Run_Together(count, [&](std::size_t run) {
    const std::string& writer = writers[run / std::size(places)];
    const Place& p = places[run % std::size(places)];
    const fs::path folder = dir / writer / std::to_string(run % std::size(places));
    std::vector<std::string> arguments = {"-o=" + writer};
    if (std::string option = p.option; !option.empty()) {
      if (const std::size_t at = option.find('@'); at != std::string::npos) option.replace(at, 1, folder.string());
      arguments.push_back(option);
    }
    arguments.push_back("../../maps/quads.obj");
    const int pid =
        vx_test_support::Start_Vx(arguments, folder, vx_test::Vx_Environment(folder), (folder / "err").string());
    Outcome got;
    got.ended = pid > 0 && vx_test_support::Wait_Within(pid, kHung, &got.status);
    got.err = Read_File(folder / "err");
    got.written = holds_stem(folder / p.folder, p.stem);
    return got;
  });
  for (std::size_t run = 0; run < count; ++run) {
    const Outcome& got = outcomes[run];
    SCOPED_TRACE(writers[run / std::size(places)] + " into " + places[run % std::size(places)].what);
    EXPECT_TRUE(got.ended) << "the run did not end\n" << got.err;
    EXPECT_TRUE(WIFEXITED(got.status) && WEXITSTATUS(got.status) == 0) << "status " << got.status << "\n" << got.err;
    EXPECT_TRUE(got.written) << got.err;
  }
  for (const std::string& writer : writers)
    EXPECT_EQ(vx_test_support::Temporaries_Under(dir / writer), std::vector<std::string>()) << writer;
  EXPECT_EQ(vx_test_support::Temporaries_Under(dir / "maps"), std::vector<std::string>());
}

// Whether `pid` waits for a lock it asked for (/proc/locks shows the
// waiting request with "->").
bool waits_for_lock(int pid) {
  std::ifstream locks("/proc/locks");
  const std::string owner = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);)
    if (contains(line, "->") && contains(line, owner)) return true;
  return false;
}

// Another program holds the output folder locked (as `flock out sleep 30`
// does): the run waits for it, and Ctrl-C or SIGTERM ends the wait and the
// run as they end a run anywhere else, the old files kept and no temporary
// file left.
TEST_F(VxPublication, ARunWhoseFolderAnotherProgramHoldsEndsOnASignal) {
  const fs::path folder = home("held");
  int checked = 0;
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    fs::remove_all(folder / "out");
    Write_File(folder / "out" / "quads.obj", "old obj");
    Write_File(folder / "out" / "quads.mtl", "old mtl");
    const int held = ::open((folder / "out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const int pid = vx_test_support::Start_Vx({"-o=wave", "-od=out", "../maps/quads.obj"}, folder,
                                              vx_test::Vx_Environment(folder));
    ASSERT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    // Until vx waits for the lock (or has ended some other way).
    for (long tries = 0; tries < kHung * 1000L && !ended && !waits_for_lock(pid); ++tries) {
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) ::usleep(1000);
    }
    ASSERT_FALSE(ended) << "vx ended before it waited for the folder, status " << status;
    ASSERT_TRUE(waits_for_lock(pid));
    ::kill(pid, signal_number);
    ended = vx_test_support::Wait_Within(pid, kHung, &status);
    ::close(held);
    EXPECT_TRUE(ended) << "the signal did not end the wait";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "status " << status;
    EXPECT_EQ(Read_File(folder / "out" / "quads.obj"), "old obj");
    EXPECT_EQ(Read_File(folder / "out" / "quads.mtl"), "old mtl");
    EXPECT_EQ(vx_test_support::Temporaries_Under(folder), std::vector<std::string>());
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// Feeds `text` to the named pipe `pipe` once `pid` opens it for reading;
// false when `pid` ended first or never opened it.
bool feed_pipe(const fs::path& pipe, const std::string& text, int pid) {
  for (long tries = 0; tries < kHung * 1000L; ++tries) {
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(fd);
      return written;
    }
    int status = 0;
    if (errno != ENXIO || ::waitpid(pid, &status, WNOHANG) == pid) return false;
    ::usleep(1000);
  }
  return false;
}

// An output named as one of the run's inputs is refused, whatever that
// input is: a file, a link to it, a named pipe (read into a private copy,
// which must not hide it), a link to a named pipe. The run ends with
// status 1 and the input stays as it was.
TEST_F(VxPublication, AnOutputThatIsAnInputIsRefusedWhateverTheInputIs) {
  const fs::path folder = home("inputs");
  Write_File(folder / "tri.obj", kTriangle);
  ASSERT_EQ(::mkfifo((folder / "p.obj").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((folder / "q.obj").c_str(), 0600), 0);
  fs::create_symlink("tri.obj", folder / "link.obj");
  fs::create_symlink("q.obj", folder / "pipelink.obj");
  struct Case {
    const char* input;
    const char* pipe;  // the named pipe the input reads, or null
  };
  const Case cases[] = {{"tri.obj", nullptr}, {"link.obj", nullptr}, {"p.obj", "p.obj"}, {"pipelink.obj", "q.obj"}};
  int checked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string err = (dir / "err").string();
    const int pid = vx_test_support::Start_Vx({"-i=wave", "-o=wave", c.input}, folder, vx_test::Vx_Environment(folder), err);
    ASSERT_GT(pid, 0);
    if (c.pipe) {
      EXPECT_TRUE(feed_pipe(folder / c.pipe, kTriangle, pid)) << "vx did not read the pipe";
    }
    int status = 0;
    EXPECT_TRUE(vx_test_support::Wait_Within(pid, kHung, &status)) << "vx did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_TRUE(contains(Read_File(err), "is one of the input files of this run")) << Read_File(err);
    EXPECT_EQ(Read_File(folder / "tri.obj"), kTriangle);
    EXPECT_EQ(fs::status(folder / c.input).type(), c.pipe ? fs::file_type::fifo : fs::file_type::regular);
    ++checked;
  }
  EXPECT_EQ(checked, 4);
  EXPECT_EQ(vx_test_support::Temporaries_Under(folder), std::vector<std::string>());
}

}  // namespace
