// Streams a run writes into or reads from: an output named through a link
// to /dev/stdout, with standard output sent to a log (">>"), goes into the
// log after what it holds, whatever the writer (one that writes in order,
// one that goes back to fill in sizes), rendered frames of every driver
// too; a named pipe with a reader gets a whole frame, or nothing and status
// 1; a piped input read into a private copy under a relative TMPDIR is
// removed by a signal that comes while it is imported, in the input's
// folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frontend_test_support.h"
#include "lit_square_frame.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_together.h"

namespace fs = std::filesystem;

using vx_test_support::Lit_Square_Frame_Script;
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

// The frame drivers of this build, each with its file's extension.
struct Frame_Driver {
  const char* name;
  const char* extension;
};
constexpr Frame_Driver kFrameDrivers[] = {{"tiff", "tif"}, {"bmp", "bmp"},  {"sgiimg", "rgb"},
                                          {"targa", "tga"}, {"gif", "gif"}, {"jpeg", "jpg"}};

// What a reader of a named pipe got while vx ran with the pipe as its
// frame, and how vx ended. The reader is open before vx starts (so vx's
// open does not wait for it), and reads until vx has ended and the pipe
// holds nothing more; a run that hangs is killed.
struct Piped_Frame {
  bool ended = false;
  int status = -1;
  std::string got;
  std::string err;
};

Piped_Frame read_from_pipe(const fs::path& dir, const std::string& pipe, const std::vector<std::string>& options) {
  std::vector<std::string> command = {vx_test_support::Vx_Program()};
  command.insert(command.end(), options.begin(), options.end());
  const vx_test_support::Stream_Run run =
      vx_test_support::Run_Into_Streams(command, dir, vx_test::Vx_Environment(dir), {.named_pipe = dir / pipe});
  return {run.ended, run.status, run.piped, run.err};
}

Piped_Frame read_frame_from_pipe(const fs::path& dir, const std::string& pipe, const std::string& script) {
  return read_from_pipe(dir, pipe, {"-quiet=on", "-i=lm_scr", "-o=stl", script});
}

// `ln -s /dev/stdout box.tif; vx ... >> build.log`, the same with standard
// output a pipe (`vx ... | cat`), and `mkfifo box.tif` with a reader, for
// every frame driver: the log keeps what it held and takes the whole frame
// after it, byte for byte the frame an ordinary file takes; the readers of
// the pipes get that whole frame; ImageMagick reads each.
TEST_F(VxStreams, AFrameGoesWholeIntoALogThroughStandardOutputAndIntoANamedPipe) {
  const std::string earlier = "earlier log\n";
  enum Place { kFile, kLog, kPiped, kPipe, kPlaces };
  const auto base = [](std::size_t driver, int place) {
    static const char* const kPlaceNames[] = {"-file", "-log", "-piped", "-pipe"};
    return std::string(kFrameDrivers[driver].name) + kPlaceNames[place];
  };
  const auto frame = [&](std::size_t driver, int place) {
    return base(driver, place) + "." + kFrameDrivers[driver].extension;
  };
  for (std::size_t d = 0; d < std::size(kFrameDrivers); ++d)
    for (int place = kFile; place < kPlaces; ++place) {
      Write_File(dir / (base(d, place) + ".scr"), Lit_Square_Frame_Script(kFrameDrivers[d].name, frame(d, place)));
      if (place == kLog || place == kPiped) fs::create_symlink("/dev/stdout", dir / frame(d, place));
      if (place == kLog) {
        Write_File(dir / (base(d, place) + ".log"), earlier);
      }
      if (place == kPipe) ASSERT_EQ(::mkfifo((dir / frame(d, place)).c_str(), 0600), 0);
    }
  const std::vector<Piped_Frame> runs =
      vx_test::Run_Together(std::size(kFrameDrivers) * kPlaces, [&](std::size_t i) {
        const std::size_t d = i / kPlaces;
        const int place = static_cast<int>(i % kPlaces);
        const std::string script = base(d, place) + ".scr";
        if (place == kPipe) return read_frame_from_pipe(dir.path, frame(d, place), script);
        const std::vector<std::string> env = vx_test::Vx_Environment(dir.path);
        const std::vector<std::string> options = {"-quiet=on", "-i=lm_scr", "-o=stl", script};
        Run_Result r;
        if (place == kFile) {
          r = vx_test_support::Run_Vx(options, dir.path, env);
        } else if (place == kPiped) {
          // The status of vx, not of cat, in a file of its own.
          const std::string b = base(d, place);
          std::vector<std::string> a = {"-c", "{ \"$0\" \"$@\"; echo $? > " + b + ".status; } | cat > " + b + ".out",
                                        vx_test_support::Vx_Program()};
          a.insert(a.end(), options.begin(), options.end());
          r = vx_test_support::Run_Program("/bin/sh", a, dir.path, env);
          r.status = r.status == 0 ? std::atoi(Read_File(dir / (b + ".status")).c_str()) : -1;
          r.out = Read_File(dir / (b + ".out"));
          return Piped_Frame{true, r.status, r.out, r.err};
        } else {
          std::vector<std::string> a = {"-c", "exec \"$0\" \"$@\" >> " + base(d, place) + ".log",
                                        vx_test_support::Vx_Program()};
          a.insert(a.end(), options.begin(), options.end());
          r = vx_test_support::Run_Program("/bin/sh", a, dir.path, env);
        }
        return Piped_Frame{true, r.status, "", r.err};
      });
  std::vector<std::string> received;  // what the log and the pipe took, for ImageMagick
  for (std::size_t d = 0; d < std::size(kFrameDrivers); ++d) {
    SCOPED_TRACE(kFrameDrivers[d].name);
    const Piped_Frame& file = runs[d * kPlaces + kFile];
    const Piped_Frame& log = runs[d * kPlaces + kLog];
    const Piped_Frame& piped = runs[d * kPlaces + kPiped];
    const Piped_Frame& pipe = runs[d * kPlaces + kPipe];
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(log.status, 0) << log.err;
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(pipe.ended);
    EXPECT_EQ(pipe.status, 0) << pipe.err;
    const std::string own = Read_File(dir / frame(d, kFile));
    ASSERT_GT(own.size(), 100u);
    const std::string logged = Read_File(dir / (base(d, kLog) + ".log"));
    EXPECT_EQ(logged.substr(0, earlier.size()), earlier);
    const std::size_t at = logged.find(own, earlier.size());
    EXPECT_NE(at, std::string::npos) << logged.size() << " bytes in the log";
    EXPECT_TRUE(fs::is_symlink(dir / frame(d, kLog)));
    EXPECT_EQ(pipe.got.size(), own.size());
    EXPECT_TRUE(pipe.got == own);
    EXPECT_EQ(fs::status(dir / frame(d, kPipe)).type(), fs::file_type::fifo);
    const std::string extension = kFrameDrivers[d].extension;
    if (at != std::string::npos) {
      received.push_back("logged-" + std::to_string(d) + "." + extension);
      Write_File(dir / received.back(), logged.substr(at, own.size()));
    }
    const std::size_t in_stream = piped.got.find(own);
    EXPECT_NE(in_stream, std::string::npos) << piped.got.size() << " bytes through standard output";
    if (in_stream != std::string::npos) {
      received.push_back("through-stdout-" + std::to_string(d) + "." + extension);
      Write_File(dir / received.back(), piped.got.substr(in_stream, own.size()));
    }
    received.push_back("piped-" + std::to_string(d) + "." + extension);
    Write_File(dir / received.back(), pipe.got);
  }
  // One ImageMagick run reads every frame the log and the pipes took.
  const Run_Result identified = vx_test_support::Run_Program("/usr/bin/identify", received, dir.path);
  EXPECT_EQ(identified.status, 0) << identified.err;
  for (const std::string& name : received)
    EXPECT_NE(identified.out.find(name + " "), std::string::npos) << name << "\n" << identified.out << identified.err;
  EXPECT_EQ(std::count(identified.out.begin(), identified.out.end(), '\n'),
            static_cast<std::ptrdiff_t>(received.size()))
      << identified.out;
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename().string().find(".vxtmp-"), std::string::npos) << e.path();
}

// A frame whose writer goes back in its file (TIFF, SGI) that cannot be
// made whole (a file size limit below it): the pipe's reader gets nothing,
// vx says why and ends with status 1.
TEST_F(VxStreams, AFrameThatCannotBeMadeWholeSendsNothingIntoANamedPipe) {
  const Frame_Driver seeking[] = {{"tiff", "tif"}, {"sgiimg", "rgb"}};
  for (const Frame_Driver& driver : seeking) {
    const std::string name = std::string("limited.") + driver.extension;
    Write_File(dir / (std::string(driver.name) + ".scr"), Lit_Square_Frame_Script(driver.name, name));
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
  }
  std::vector<Piped_Frame> runs;
  vx_test_support::With_File_Limit(16 * 1024, [&] {
    runs = vx_test::Run_Together(std::size(seeking), [&](std::size_t i) {
      return read_frame_from_pipe(dir.path, std::string("limited.") + seeking[i].extension,
                                  std::string(seeking[i].name) + ".scr");
    });
    return Run_Result{};
  });
  for (std::size_t i = 0; i < std::size(seeking); ++i) {
    SCOPED_TRACE(seeking[i].name);
    EXPECT_TRUE(runs[i].ended);
    EXPECT_EQ(runs[i].status, 1) << runs[i].err;
    EXPECT_EQ(runs[i].got.size(), 0u);
    EXPECT_NE(runs[i].err.find("File too large"), std::string::npos) << runs[i].err;
  }
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename().string().find(".vxtmp-"), std::string::npos) << e.path();
}

// A model whose writer goes back to fill in lengths (3D Studio past the
// part it keeps in memory, OpenFlight), given a named pipe with a reader:
// the reader gets the whole file, byte for byte what a file of its own
// takes, and no "Illegal seek".
TEST_F(VxStreams, AModelWhoseWriterSeeksGoesWholeIntoANamedPipe) {
  // A grid of 2 x 180 x 180 triangles: a 3D Studio file of over 1 MB.
  std::string grid;
  constexpr int kSide = 181;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) grid += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
  for (int y = 0; y + 1 < kSide; ++y)
    for (int x = 0; x + 1 < kSide; ++x) {
      const int a = y * kSide + x + 1, b = a + 1, c = a + kSide, d = c + 1;
      grid += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + "\nf " +
              std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(c) + "\n";
    }
  Write_File(dir / "grid.obj", grid);
  const char* formats[] = {"3ds", "flt"};
  for (const char* format : formats) ASSERT_EQ(::mkfifo((dir / (std::string("p.") + format)).c_str(), 0600), 0);
  const std::vector<Piped_Frame> runs = vx_test::Run_Together(2 * std::size(formats), [&](std::size_t i) {
    const std::string format = formats[i / 2];
    const std::vector<std::string> options = {"-quiet=on", "-i=wave", "-o=" + format,
                                              (i % 2 ? "-of=own." : "-of=p.") + format, "grid.obj"};
    if (i % 2 == 0) return read_from_pipe(dir.path, "p." + format, options);
    const Run_Result r = vx_test_support::Run_Vx(options, dir.path, vx_test::Vx_Environment(dir.path));
    return Piped_Frame{true, r.status, "", r.err};
  });
  for (std::size_t f = 0; f < std::size(formats); ++f) {
    const std::string format = formats[f];
    SCOPED_TRACE(format);
    const Piped_Frame& pipe = runs[2 * f];
    ASSERT_EQ(runs[2 * f + 1].status, 0) << runs[2 * f + 1].err;
    const std::string own = Read_File(dir / ("own." + format));
    if (format == "3ds") EXPECT_GT(own.size(), 1u << 20);
    EXPECT_TRUE(pipe.ended);
    EXPECT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_EQ(pipe.err.find("seek"), std::string::npos) << pipe.err;
    EXPECT_EQ(pipe.got.size(), own.size());
    std::string got = pipe.got;
    if (format == "flt" && got.size() == own.size() && own.size() > 52)
      got.replace(20, 32, own, 20, 32);  // the header's date of writing
    EXPECT_TRUE(got == own);
    EXPECT_EQ(fs::status(dir / ("p." + format)).type(), fs::file_type::fifo);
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
