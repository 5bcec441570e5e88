// What a run of vx does to the user's files and what it says about them:
// no output replaces an input named later or an output written earlier in
// the run, "-of" writes where it says, a failed export says what it wrote,
// an unreadable input says why, bad number values are refused, a run that
// read nothing writes nothing, an error log that is an input is kept, and
// a named pipe is read once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <thread>

#include "frontend_test_support.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_together.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Program;
using vx_test_support::Run_Result;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// An OBJ of `n` triangles.
std::string obj_of(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i + 1) + " 0 0\nv " + std::to_string(i) + " 1 0\n";
    text += "f " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " + std::to_string(3 * i + 3) + "\n";
  }
  return text;
}

const std::string kStl =
    "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
    "facet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n";

class VxRunFiles : public ::testing::Test {
 protected:
  Run_Result run(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, vx_test::Vx_Environment(dir.path));
  }
  // vx with a limit on the size of the files it writes (a full disk): a
  // write past it fails instead of ending the process. What it prints goes
  // through a pipe, past the limit, and ends with its exit status.
  std::string run_limited(const std::vector<std::string>& arguments) {
    std::vector<std::string> shell = {
        "-c", "{ (trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\") 2>&1; echo \"exit status $?\"; } | cat",
        vx_test_support::Vx_Program()};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return Run_Program("/bin/sh", shell, dir.path, vx_test::Vx_Environment(dir.path)).out;
  }
  Scratch_Dir dir;
};

// An input named later on the command line (or in a response file), or the
// run's own input in a format whose exporter wrote it without asking, is
// never written over, nor moved aside as a backup; neither is a material
// library an input read.
TEST_F(VxRunFiles, NoOutputReplacesAnInputOfTheRun) {
  const std::string obj = obj_of(1);
  Write_File(dir / "cmd.txt", "model.obj\nmodel.stl\n");
  Write_File(dir / "lib.obj", "mtllib out.mtl\n" + obj);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* kept;  // the input written over before the change
  } cases[] = {
      {"stl, then the stl input", {"-o", "stl", "model.obj", "model.stl"}, "model.stl"},
      {"wave, then the obj input", {"-o", "wave", "model.stl", "model.obj"}, "model.obj"},
      {"inputs of a response file", {"-o", "stl", "@cmd.txt"}, "model.stl"},
      {"a Softimage model as its own output", {"-o", "soft", "model.hrc"}, "model.hrc"},
      {"backups, then the stl input", {"-o", "stl", "-backupfiles", "=", "on", "model.obj", "model.stl"},
       "model.stl"},
      {"backups, -of the stl input",
       {"-o", "stl", "-of", "=", "model.stl", "-backupfiles", "=", "on", "model.obj", "model.stl"},
       "model.stl"},
      {"backups, an input's material library",
       {"-o", "wave", "-of", "=", "out.obj", "-backupfiles", "=", "on", "lib.obj"},
       "out.mtl"},
  };
  Write_File(dir / "model.obj", obj);
  ASSERT_EQ(run({"-o", "soft", "model.obj"}).status, 0);
  const std::string hrc = Read_File(dir / "model.hrc");
  ASSERT_FALSE(hrc.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write_File(dir / "model.obj", obj);
    Write_File(dir / "model.stl", kStl);
    Write_File(dir / "model.hrc", hrc);
    Write_File(dir / "out.mtl", "newmtl red\nKd 1 0 0\n");
    const std::string before = Read_File(dir / c.kept);
    const Run_Result r = run(c.arguments);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "'" + (dir / c.kept).string() + "' is one of the input files of this run")) << r.err;
    EXPECT_EQ(Read_File(dir / c.kept), before);
    for (const char* backup : {"model.bak", "out.bak"}) {
      EXPECT_FALSE(fs::exists(dir / backup)) << backup;
      fs::remove(dir / backup);
    }
  }
}

// Many inputs under a small descriptor limit (32: vx holds 8 of its files
// open), gathered with "-of" naming the 21st, which is no longer held: it
// is touched, given a new mode or a new link while the run reads the
// others (a named pipe among the inputs holds the run there until the
// change is made), and still refused as the output, never replaced.
TEST_F(VxRunFiles, AnInputPastTheDescriptorsHeldIsRefusedWhateverItsChangeTime) {
  const std::string obj = obj_of(1);
  struct Case {
    const char* name;
    void (*change)(const fs::path& input);
  } const cases[] = {
      {"touched", [](const fs::path& input) { ::utimensat(AT_FDCWD, input.c_str(), nullptr, 0); }},
      {"its mode changed", [](const fs::path& input) { ::chmod(input.c_str(), 0640); }},
      {"linked", [](const fs::path& input) { ::link(input.c_str(), (input.string() + ".link").c_str()); }},
  };
  std::vector<std::string> inputs;
  for (int i = 0; i < 200; ++i) {
    inputs.push_back("m" + std::to_string(i) + ".obj");
    if (i == 100) inputs.push_back("pipe.obj");
  }
  const auto results = vx_test::Run_Together(std::size(cases), [&](std::size_t i) {
    const fs::path folder = dir / ("case" + std::to_string(i));
    fs::create_directory(folder);
    for (const std::string& input : inputs)
      if (input != "pipe.obj") Write_File(folder / input, obj);
    Run_Result r;
    if (::mkfifo((folder / "pipe.obj").c_str(), 0600) != 0) return r;
    std::vector<std::string> arguments{"-c", "ulimit -n 32 && exec \"$0\" \"$@\"", vx_test_support::Vx_Program(),
                                       "-quiet=on", "-i=wave", "-o=wave", "-of=m20.obj"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const std::string err = (folder / "err").string();
    const int pid =
        vx_test_support::Start_Program("/bin/sh", arguments, folder, vx_test::Vx_Environment(folder), err);
    // The run reads the pipe: every input is known to it by now.
    const int pipe_end =
        pid > 0 ? vx_test_support::Open_Pipe_When_Read(folder / "pipe.obj", vx_test_support::kHangSeconds) : -1;
    if (pipe_end >= 0) {
      cases[i].change(folder / "m20.obj");
      if (::write(pipe_end, obj.data(), obj.size()) != static_cast<ssize_t>(obj.size())) r.out = "not written";
      ::close(pipe_end);
    }
    int status = 0;
    if (pid > 0 && vx_test_support::Wait_Within(pid, vx_test_support::kHangSeconds, &status))
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = Read_File(err);
    return r;
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Run_Result& r = results[i];
    const fs::path input = dir / ("case" + std::to_string(i)) / "m20.obj";
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "'" + input.string() + "' is one of the input files of this run")) << r.err;
    EXPECT_TRUE(Read_File(input) == obj) << "the input was replaced";
  }
}

// On an overlay folder a change to a file of the lower layer copies it up,
// and the file may then have a new inode under its name: an input changed
// so (touched, or written anew under its name) while the run reads, with
// descriptors to spare, is still refused as the output. The overlay is
// mounted in a mount namespace of the run's own (as root; skipped where
// none can be made).
TEST_F(VxRunFiles, OnAnOverlayFolderAnInputChangedUnderItsNameIsRefused) {
  const std::string obj = obj_of(1);
  struct Case {
    const char* name;
    const char* change;  // a shell command in the merged folder
  } const cases[] = {
      {"touched", "touch m2.obj"},
      {"written anew under its name", "cp m2.obj new && mv new m2.obj"},
  };
  std::string inputs;
  for (int i = 0; i < 5; ++i) inputs += " m" + std::to_string(i) + ".obj" + (i == 3 ? " pipe.obj" : "");
  const auto results = vx_test::Run_Together(std::size(cases), [&](std::size_t i) {
    const fs::path folder = dir / ("case" + std::to_string(i));
    for (const char* layer : {"lower", "upper", "work", "merged"}) fs::create_directories(folder / layer);
    for (int m = 0; m < 5; ++m) Write_File(folder / "lower" / ("m" + std::to_string(m) + ".obj"), obj);
    Write_File(folder / "one.obj", obj);
    // The pipe holds the run until the change is made: opening it for
    // writing waits for vx to read it.
    const std::string script =
        "mount -t overlay overlay -o lowerdir=lower,upperdir=upper,workdir=work merged || exit 77\n"
        "cd merged && mkfifo pipe.obj || exit 1\n"
        "\"$0\" -quiet=on -i=wave -o=wave -of=m2.obj" + inputs + " 2> ../err &\n"
        "run=$!\n"
        "exec 3> pipe.obj\n" + std::string(cases[i].change) + "\n"
        "cat ../one.obj >&3\nexec 3>&-\n"
        "wait $run\necho $? > ../status\ncp m2.obj ../after\n";
    return Run_Program("/usr/bin/timeout", {vx_test_support::Hang_Timeout(), "/usr/bin/unshare", "-m", "/bin/sh", "-c",
                                            script, vx_test_support::Vx_Program()},
                       folder, vx_test::Vx_Environment(folder));
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const fs::path folder = dir / ("case" + std::to_string(i));
    if (results[i].status == 77 || (results[i].status != 0 && !fs::exists(folder / "status")))
      GTEST_SKIP() << "no overlay can be mounted here: " << results[i].err;
    EXPECT_EQ(Read_File(folder / "status"), "1\n") << Read_File(folder / "err");
    EXPECT_TRUE(contains(Read_File(folder / "err"), "m2.obj' is one of the input files of this run"))
        << Read_File(folder / "err");
    EXPECT_TRUE(Read_File(folder / "after") == obj) << "the input was replaced";
  }
}

// Two inputs of one base name into one folder: the second output would
// replace the first; it is refused, naming both inputs.
TEST_F(VxRunFiles, AnOutputWrittenEarlierInTheRunIsKept) {
  Write_File(dir / "a/model.obj", obj_of(1));
  Write_File(dir / "b/model.stl", kStl);
  const Run_Result r = run({"-od", "=", "out", "-o", "stl", "a/model.obj", "b/model.stl"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.err, "'out/model.stl' for input 'b/model.stl' was written earlier in this run for input "
                              "'a/model.obj'; it was not written over."))
      << r.err;
  EXPECT_EQ(count_of(Read_File(dir / "out/model.stl"), "endfacet"), 1);  // a's one triangle
}

// "-of" names the output file with its folder: relative to the output
// directory or the working folder, or absolute; a folder that cannot be
// made is reported and nothing is written.
TEST_F(VxRunFiles, OutputFileIsWrittenWhereItSays) {
  Write_File(dir / "model.obj", obj_of(1));
  Write_File(dir / "blocked", "a file where a folder is asked for");
  const fs::path absolute = dir / "abs/deep/result.stl";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    fs::path written;  // empty: refused
  } cases[] = {
      {"relative, joined to -od", {"-od", "=", "out", "-of", "=", "sub/result.3ds"}, dir / "out/sub/result.stl"},
      {"absolute", {"-od", "=", "out", "-of", "=", absolute.string()}, absolute},
      {"a folder that cannot be made", {"-of", "=", "blocked/result.stl"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "result.stl");
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-o", "stl", "model.obj"});
    const Run_Result r = run(arguments);
    EXPECT_FALSE(fs::exists(dir / "result.stl"));
    if (c.written.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(contains(r.err, "cannot create the output directory '" + (dir / "blocked").string())) << r.err;
    } else {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(count_of(Read_File(c.written), "endfacet"), 1) << c.written;
    }
  }
}

// A failed export does not claim what it could not write.
TEST_F(VxRunFiles, AFailedExportSaysWhatItWrote) {
  Write_File(dir / "big.obj", obj_of(40));
  const std::string said = run_limited({"-o", "stl", "big.obj"});
  EXPECT_TRUE(contains(said, "writing the output file '" + (dir / "big.stl").string() + "' failed")) << said;
  EXPECT_FALSE(contains(said, "exported 1 objects")) << said;
  EXPECT_TRUE(contains(said, "the export failed; nothing was written.")) << said;
  EXPECT_TRUE(said.ends_with("exit status 1\n")) << said;
  EXPECT_FALSE(fs::exists(dir / "big.stl"));
}

// An input that cannot be read says why. vx runs as a user whom the
// locked file's mode refuses, even when the test runs as root.
TEST_F(VxRunFiles, AnUnreadableInputSaysWhy) {
  const vx_test::Unprivileged_Folder home;
  ASSERT_EQ(home.problem, "");
  fs::create_directory(home / "folder.obj");
  fs::create_symlink("loop2.obj", home / "loop1.obj");
  fs::create_symlink("loop1.obj", home / "loop2.obj");
  Write_File(home / "locked.obj", obj_of(1));
  ::chmod((home / "locked.obj").c_str(), 0);
  struct Case {
    const char* input;
    const char* message;
  } cases[] = {
      {"missing.obj",
       "Could not find input file 'missing.obj' in any of the default search directories: No such file or directory."},
      {"folder.obj", "the input 'folder.obj' is a folder, not a file: nothing was read from it."},
      {"loop1.obj", "Could not read input file 'loop1.obj': Too many levels of symbolic links."},
      {"locked.obj", "Could not read input file 'locked.obj': Permission denied."},
  };
  std::vector<std::string> arguments = {"-o", "stl", "-i", "wave"};
  for (const Case& c : cases) arguments.push_back(c.input);
  const Run_Result r = vx_test_support::Run_Vx_Unprivileged(arguments, home.path, vx_test::Vx_Environment(home.path));
  EXPECT_EQ(r.status, 1);
  for (const Case& c : cases) EXPECT_TRUE(contains(r.err, c.message)) << r.err;
}

// A number option given a word, a number no float holds, a number with
// more after it, or a whole number its global cannot hold (once wrapped
// round to 8), is refused on the error stream; nothing is read or written.
TEST_F(VxRunFiles, NumberOptionsTakeOneNumberTheOptionHolds) {
  Write_File(dir / "model.obj", obj_of(1));
  struct Case {
    const char* option;
    const char* value;
    const char* message;
  } cases[] = {
      {"-out-xof-scale-factor", "abc", "The value 'abc' of option 'out-xof-scale-factor' is not a finite number."},
      {"-out-xof-scale-factor", "1e40", "The value '1e40' of option 'out-xof-scale-factor' is not a finite number."},
      {"-out-xof-scale-factor", "0.5x", "The value '0.5x' of option 'out-xof-scale-factor' is not a finite number."},
      {"-in-stl-vertices-threshold", "0,5",
       "The value '0,5' of option 'in-stl-vertices-threshold' is not a finite number."},
      {"-in-dxf-num-arc-segments", "8 segments",
       "The value '8 segments' of option 'in-dxf-num-arc-segments' is not a finite number."},
      {"-in-dxf-num-arc-segments", "65544",
       "The value '65544' of option 'in-dxf-num-arc-segments' must lie between 1 and 32767."},
      {"-in-dxf-num-arc-segments", "-65528",
       "The whole number specified for option 'in-dxf-num-arc-segments' must be greater than 0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " = " + c.value);
    const Run_Result r = run({c.option, "=", c.value, "-o", "xof", "model.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(c.message) + "\n");
    EXPECT_FALSE(fs::exists(dir / "model.x"));
  }
}

// Every file under the scratch folder with its bytes, but the error log.
std::map<std::string, std::string> files_in(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename() != "errors.log")
      files[fs::relative(entry.path(), folder).string()] = Read_File(entry.path());
  return files;
}

// A run that read no input writes nothing: an output of an earlier run,
// gathered ("-of") or one input's own, stays as it was.
TEST_F(VxRunFiles, ARunThatReadNoInputKeepsTheOutputs) {
  Write_File(dir / "part.obj", obj_of(20));
  ASSERT_EQ(run({"-o", "3ds", "part.obj"}).status, 0);
  const std::string whole_3ds = Read_File(dir / "part.3ds");
  Write_File(dir / "trunc.3ds", whole_3ds.substr(0, 40));
  fs::remove(dir / "part.3ds");
  struct Case {
    const char* what;
    std::vector<std::string> first, failed;  // the run writing the output, the one that fails
  } cases[] = {
      {"stl, a missing input", {"-o", "stl", "-of", "=", "good.stl", "part.obj"},
       {"-o", "stl", "-of", "=", "good.stl", "typo.stl"}},
      {"3ds, a truncated input", {"-o", "3ds", "-of", "=", "good.3ds", "part.obj"},
       {"-o", "3ds", "-of", "=", "good.3ds", "trunc.3ds"}},
      {"wave, no input read of two", {"-o", "wave", "-of", "=", "good.obj", "part.obj"},
       {"-o", "wave", "-of", "=", "good.obj", "typo.stl", "trunc.3ds"}},
      {"one input's own, a script not found", {"-o", "stl", "-od", "=", "out", "part.obj"},
       {"-o", "stl", "-od", "=", "out", "-i", "lm_scr", "part.scr"}},
      {"one input's own, a truncated input", {"-o", "stl", "-od", "=", "out", "part.obj"},
       {"-o", "stl", "-od", "=", "out", "trunc.3ds", "part.3ds"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run(c.first).status, 0);
    if (fs::exists(dir / "out/part.stl")) fs::rename(dir / "out/part.stl", dir / "out/trunc.stl");
    const auto before = files_in(dir.path);
    const Run_Result r = run(c.failed);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(files_in(dir.path), before);
    fs::remove_all(dir / "out");
  }
}

// The error log of an earlier run is removed at start-up, unless it is an
// input of this run: then it is kept as it is, and nothing is logged.
TEST_F(VxRunFiles, AnErrorLogThatIsAnInputIsKept) {
  Write_File(dir / "errors.log", kStl);
  // No IGES 4.0 importer in this build: a report the log would take.
  const Run_Result r = run({"-o", "wave", "-i", "iges40", "errors.log"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "the iges40 importer is not available")) << r.err;
  EXPECT_EQ(Read_File(dir / "errors.log"), kStl);
}

// A named pipe given as an input is read once: detection looks at what was
// read, and the import reads the same bytes.
TEST_F(VxRunFiles, ANamedPipeIsReadOnce) {
  ASSERT_EQ(::mkfifo((dir / "box.obj").c_str(), 0600), 0);
  const std::string obj = obj_of(3);
  std::thread writer([&] {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away early
    const int fd = ::open((dir / "box.obj").c_str(), O_WRONLY);
    if (fd < 0) return;
    for (std::size_t put = 0; put < obj.size();) {
      const ssize_t n = ::write(fd, obj.data() + put, obj.size() - put);
      if (n <= 0) break;
      put += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  // A run that hangs on the pipe ends after a while instead of the test.
  fs::create_directory(dir / "tmp");
  const Run_Result r = Run_Program("/usr/bin/timeout", {vx_test_support::Hang_Timeout(), vx_test_support::Vx_Program(), "-o", "stl", "box.obj"},
                                   dir.path, vx_test::Vx_Environment(dir.path, {"TMPDIR=" + (dir / "tmp").string()}));
  // A writer still waiting for a reader is let go.
  const int release = ::open((dir / "box.obj").c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (release >= 0) ::close(release);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(count_of(Read_File(dir / "box.stl"), "endfacet"), 3);
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));  // the copy is gone
}

}  // namespace
