// The real vx program run as a user runs it: usage, option errors, response
// files, option files along LM_SEARCHPATH_DEFAULT, setenv, errors.log and
// the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/run_together.h"

using vx_test_support::Read_File;
using vx_test_support::Run_Vx;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class VxProgram : public ::testing::Test {
 protected:
  // Option files are looked for in the scratch directory only.
  vx_test_support::Run_Result run(const std::vector<std::string>& arguments, std::vector<std::string> env = {}) {
    env.push_back("LM_SEARCHPATH_DEFAULT=" + dir.path.string());
    return Run_Vx(arguments, dir.path, env);
  }
  Scratch_Dir dir;
};

TEST_F(VxProgram, NoArgumentsPrintsTheUsageWithoutPausing) {
  auto r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.out, "\nUsage: \"vx [import options] [export options] [@filename] list_of_input_files\"\n"));
  EXPECT_TRUE(contains(r.out, "-o xof      = Export DirectX v3.2 file (.x)\n"));
  EXPECT_TRUE(r.out.ends_with("of the runtime folder beside the program, where they may be reworded.\n"));
  EXPECT_FALSE(contains(r.out, "[Press 'q'"));
  // The files it points to are there, as the build made them.
  const std::filesystem::path runtime = std::filesystem::path(vx_test_support::Vx_Program()).parent_path() / "runtime";
  EXPECT_TRUE(contains(Read_File(runtime / "lumora1.msg"), "\nERR_FILE_CUT_SHORT %s: the %s file '%s' is cut short"));
}

// Each writer of this build writes the files the usage names for it, and
// no others: the usage takes their names from the table the export driver
// names the files by.
TEST_F(VxProgram, EachWriterWritesTheFilesTheUsageNames) {
  const auto usage = run({});
  struct Listed {
    std::string keyword;
    std::set<std::string> extensions;
  };
  std::vector<Listed> listed;
  std::istringstream lines(usage.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.rfind(" ("), close = line.rfind(')');
    if (!line.starts_with("-o ") || open == std::string::npos || close < open) continue;
    Listed l{line.substr(3, line.find(' ', 3) - 3), {}};
    std::istringstream names(line.substr(open + 2, close - open - 2));
    for (std::string name; std::getline(names >> std::ws, name, ',');) l.extensions.insert(name);
    listed.push_back(l);
  }
  ASSERT_GE(listed.size(), 10u) << usage.out;
  Write_File(dir / "s.obj", "mtllib s.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n");
  Write_File(dir / "s.mtl", "newmtl m\nKd 1 0 0\n");
  const std::vector<std::string> env = {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()};
  const auto runs = vx_test::Run_Together(listed.size(), [&](std::size_t i) {
    return Run_Vx({"-o=" + listed[i].keyword, "-od=out_" + listed[i].keyword, "s.obj"}, dir.path, env);
  });
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(listed[i].keyword);
    EXPECT_EQ(runs[i].status, 0) << runs[i].out << runs[i].err;
    std::set<std::string> written;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir / ("out_" + listed[i].keyword)))
      if (e.is_regular_file()) written.insert(e.path().extension().string());
    EXPECT_EQ(written, listed[i].extensions);
  }
}

TEST_F(VxProgram, AFileWithoutAnExportFormat) {
  Write_File(dir / "a.dxf", "0\nEOF\n");
  auto r = run({"a.dxf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "No export geometry type was specified (ie: '-o dxf').\n");
}

TEST_F(VxProgram, OptionErrors) {
  auto no_equals = run({"-quiet", "on", "-o", "stl", "a.dxf"});
  EXPECT_EQ(no_equals.status, 1);
  EXPECT_TRUE(contains(no_equals.err, "Expecting '=' after the 'quiet' option.\n"));
  EXPECT_EQ(run({"-quiet"}).status, 1);

  auto unknown = run({"-bogus", "=", "1", "-o", "stl", "a.dxf"});
  EXPECT_TRUE(contains(unknown.err, "Unknown option argument: '-bogus'.\n"));
  EXPECT_EQ(unknown.status, 1);  // the "=" is then taken for a file name

  // An option among the file names refuses the whole run before any
  // input is read: nothing is written.
  Write_File(dir / "part.stl", "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                               "vertex 0 1 0\nendloop\nendfacet\nendsolid s\n");
  auto late = run({"-o=wave", "part.stl", "-od=X"}, {"LM_SEARCHPATH_OBJECTS=."});
  EXPECT_EQ(late.status, 1);
  EXPECT_EQ(late.err, "Option '-od' must be specified _before_ the filenames.\n");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    EXPECT_EQ(entry.path().filename(), "part.stl");
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(VxProgram, NameValueArgumentsSplit) {
  auto r = run({"-o=stl", "-i=dxf", "-quiet=yes", "missing.dxf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(contains(r.err, "Unknown option"));
  EXPECT_FALSE(contains(r.out, "Command line interface"));  // quiet: no banner
  EXPECT_TRUE(contains(r.err, "Could not find input file 'missing.dxf' in any of the default search directories: "
                              "No such file or directory.\n"));
}

TEST_F(VxProgram, ResponseFiles) {
  std::string long_name = std::string(1100, 'L') + ".dxf";
  Write_File(dir / "cmd.txt",
             "# translate\n-o = stl ; comment\n-i \"dxf\"\n" + std::string(1000, ' ') + long_name +
                 "\n\"my file.dxf\"\n");
  auto r = run({"@cmd.txt", "@missing.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "Could not open command file 'missing.txt' for reading.\n"));
  EXPECT_TRUE(contains(r.err, "Could not read input file '" + long_name + "': File name too long."));
  EXPECT_TRUE(contains(r.err, "Could not find input file 'my file.dxf'"));
}

// Standard output on a full disk or closed: the run says so with the
// cause and ends with status 1, and a closed one's messages go nowhere
// else (not into the first file vx opens, which would take its number).
TEST_F(VxProgram, StandardOutputThatCannotBeWrittenNamesTheCause) {
  Write_File(dir / "part.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  struct Case {
    const char* redirection;
    const char* cause;
  } cases[] = {{"> /dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
  for (const Case& c : cases)
    for (const char* quiet : {"off", "on"}) {
      SCOPED_TRACE(std::string(c.redirection) + " quiet " + quiet);
      std::filesystem::remove(dir / "part.stl");
      const std::vector<std::string> shell{"-c", std::string("exec \"$0\" \"$@\" ") + c.redirection,
                                           vx_test_support::Vx_Program(), "-quiet", "=", quiet, "-o=stl", "part.obj"};
      auto r = vx_test_support::Run_Program("/bin/sh", shell, dir.path,
                                            {"LM_SEARCHPATH_DEFAULT=" + dir.path.string(), "LM_SEARCHPATH_OBJECTS=."});
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_TRUE(contains(r.err, std::string("Could not write to the standard output: ") + c.cause + ".\n")) << r.err;
      const std::string stl = Read_File(dir / "part.stl");
      EXPECT_TRUE(stl.starts_with("solid ")) << stl;
      EXPECT_FALSE(contains(stl, "writing '")) << stl;
    }
}

// A response file that is a folder (read as empty) or a device (that may
// never end) is refused as a missing one is: said, and the run's status 1.
TEST_F(VxProgram, AResponseFileThatIsAFolderOrADeviceIsRefused) {
  std::filesystem::create_directories(dir / "opts");
  Write_File(dir / "part.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  struct Case {
    const char* file;
    const char* cause;
  } cases[] = {{"opts", ": Is a directory"}, {"/dev/null", ": it is a device, not a file vx can read"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = run({"-o=stl", std::string("@") + c.file, "part.obj"}, {"LM_SEARCHPATH_OBJECTS=."});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, std::string("Could not open command file '") + c.file + "' for reading" + c.cause +
                                    ".\n"))
        << r.err;
  }
}

// Arguments beside a response file split as name=value as they do without
// one: the output format and folder hold whichever way they are given.
TEST_F(VxProgram, NameValueArgumentsBesideAResponseFile) {
  Write_File(dir / "part.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  Write_File(dir / "opts.rsp", "-od=rspout\n");
  Write_File(dir / "fmt.rsp", "-o = stl\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* written;
  } cases[] = {
      {{"-o=stl", "@opts.rsp", "part.obj"}, "rspout/part.stl"},
      {{"-od=outdir", "@fmt.rsp", "part.obj"}, "outdir/part.stl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    auto r = run(c.arguments, {"LM_SEARCHPATH_OBJECTS=."});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "Unknown option")) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / c.written));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "part.stl"));
}

TEST_F(VxProgram, OptionFilesAlongTheDefaultSearchPath) {
  Write_File(dir / "conf" / "setup.sgi", "-o = stl\n-i = dxf\n");
  Write_File(dir / "conf" / "setup.ini", "-quiet = on\n");  // not read: setup.sgi comes first
  // Two settings of one variable: the later holds. The long comment line
  // must not spill into a second line.
  Write_File(dir / "conf" / "envvar.ini",
             "setenv LM_SEARCHPATH_OBJECTS = \"" + (dir / "nowhere").string() + "\"\n" +
                 "setenv LM_SEARCHPATH_OBJECTS = \"" + (dir / "models").string() + "\"\n" + "# " +
                 std::string(1500, 'c') + " -quiet = on\n");
  Write_File(dir / "models" / "part.dxf", "x");
  auto r = Run_Vx({"part.dxf"}, dir.path, {"LM_SEARCHPATH_DEFAULT=" + (dir / "conf").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(contains(r.out, "Initialization error"));
  EXPECT_FALSE(contains(r.err, "Unknown command option"));
  EXPECT_TRUE(contains(r.out, "Command line interface to the Vertexa Geometry File Format Translators.\n"));
  // Found in the second directory, then handed to the (absent) importer.
  EXPECT_TRUE(contains(r.err, "Error reading from input file '" + (dir / "models" / "part.dxf").string() + "'.\n"));

  auto missing = run({"-o", "stl"});
  EXPECT_TRUE(contains(missing.out, "Initialization error: Could not find files 'setup.sgi' or 'setup.ini'."));
  EXPECT_TRUE(contains(missing.out, "Initialization error: Could not find file 'envvar.ini'."));
}

TEST_F(VxProgram, ErrorLogIsStartedAfreshAndReceivesTheMessages) {
  Write_File(dir / "errors.log", "stale line from an earlier run\n");
  Write_File(dir / "a.igs", "x");
  Write_File(dir / "b.igs", "x");
  // IGES 4.0 has no importer in this build.
  auto r = run({"-o", "stl", "-i", "iges40", "a.igs", "b.igs"}, {"LM_SEARCHPATH_OBJECTS=."});
  EXPECT_EQ(r.status, 1);  // neither file could be imported, both were tried
  EXPECT_TRUE(contains(r.err, "Error reading from input file 'a.igs'.\n"));
  EXPECT_TRUE(contains(r.err, "Error reading from input file 'b.igs'.\n"));
  std::string log = Read_File(dir / "errors.log");
  EXPECT_FALSE(contains(log, "stale line"));
  EXPECT_TRUE(contains(log, "[RECOVERABLE ERROR]:\n--> SetupAndCallImportConverter(): the iges40 importer is not "
                            "available in this build.\n"));
}

// No message is longer than a report holds, whatever makes it long: a text
// reworded in lumora1.msg with a field of any width, a line of the message
// file that gives no text (echoed by its first characters), a search path
// of a hundred thousand references to a setting not set (said once, and
// the run ends). Each run in a folder of its own, all together.
TEST_F(VxProgram, MessagesOfBoundedSize) {
  const std::string utf16_obj("v\0 \0""0\0\n\0", 8);
  std::string references;
  for (int i = 0; i < 100000; ++i) references += "$(A)";
  struct Case {
    const char* name;
    std::string message_file, envvar;
    int status;
    std::string said;  // in what the run prints: once, or (a notice of each report) twice
    int times;
  } cases[] = {
      {"wide", "ERR_FILE_READ_CAUSE %99999999s%s%s%s\n", "", 1, "[RECOVERABLE ERROR]:\n-->      ", 1},
      {"widest", "ERR_FILE_READ_CAUSE %2147483647s%s%s%s\n", "", 1, "[RECOVERABLE ERROR]:\n-->      ", 1},
      {"long line", "ERR_" + std::string(1 << 20, 'x') + "\n", "", 1,
       "at line 1: ERR_" + std::string(251, 'x') + "...\n", 2},
      {"references", "", "setenv LM_SEARCHPATH_OBJECTS = \"" + references + "\"\n", 0,
       "macro '$(A)' names a setting that is not set", 1},
  };
  for (const Case& c : cases) {
    const std::filesystem::path folder = dir / c.name;
    vx_test_support::Write_Empty_Option_Files(folder);
    Write_File(folder / "lumora1.msg", c.message_file);
    Write_File(folder / "envvar.ini", c.envvar);
    Write_File(folder / "t.obj", c.status ? utf16_obj : "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  }
  const auto runs = vx_test::Run_Together(std::size(cases), [&](std::size_t i) {
    const std::filesystem::path folder = dir / cases[i].name;
    return Run_Vx({"-o=wave", "-od=out", "t.obj"}, folder,
                  {"LM_SEARCHPATH_DEFAULT=" + folder.string(), "LM_SEARCHPATH_ERRMSGS=" + folder.string()});
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string printed = runs[i].out + runs[i].err;
    EXPECT_EQ(runs[i].status, c.status) << printed.substr(0, 4000);
    // A report of its header and at most 1023 characters, and the usual lines.
    EXPECT_LT(runs[i].err.size(), 3000u) << runs[i].err.substr(0, 4000);
    EXPECT_LT(runs[i].out.size(), 3000u) << runs[i].out.substr(0, 4000);
    EXPECT_LT(Read_File(dir / c.name / "errors.log").size(), 3000u);
    int times = 0;
    for (std::size_t at = printed.find(c.said); at != std::string::npos; at = printed.find(c.said, at + 1)) ++times;
    EXPECT_EQ(times, c.times) << printed.substr(0, 4000);
  }
}

// Standard output to a pipe: progress and information lines each on a line
// of their own, no carriage returns, no runs of blanks.
TEST_F(VxProgram, ProgressIntoAPipeIsPlainLines) {
  Write_File(dir / "in.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  auto r = run({"-o=stl", "-od=out", "in.obj"}, {"LM_SEARCHPATH_OBJECTS=."});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(contains(r.out, "\r")) << r.out;
  EXPECT_FALSE(contains(r.out, std::string(20, ' '))) << r.out;
  EXPECT_TRUE(contains(r.out, "\nexported 1 objects")) << r.out;
}

// An output that is one of the run's inputs (by name, through a link, or a
// hard link in the output directory) is refused and the input kept as it was.
TEST_F(VxProgram, AnOutputThatIsAnInputIsRefused) {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  const std::string stl = "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                          "endloop\nendfacet\nendsolid s\n";
  struct Case {
    const char* what;
    std::string input, content;
    std::vector<std::string> arguments;
    const char* link;  // the output's name in "out", linked to the input
    bool hard;
  } cases[] = {
      {"same name", "in.obj", obj, {"-o=wave", "in.obj"}, nullptr, false},
      {"same name, STL", "part.stl", stl, {"-o=stl", "part.stl"}, nullptr, false},
      {"a symbolic link", "in.obj", obj, {"-o=wave", "-od=out", "in.obj"}, "in.obj", false},
      {"a hard link", "in.obj", obj, {"-o=wave", "-od=out", "in.obj"}, "in.obj", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir / "out");
    std::filesystem::remove(dir / c.input);
    Write_File(dir / c.input, c.content);
    if (c.link) {
      std::filesystem::create_directories(dir / "out");
      if (c.hard)
        std::filesystem::create_hard_link(dir / c.input, dir / "out" / c.link);
      else
        std::filesystem::create_symlink("../" + c.input, dir / "out" / c.link);
    }
    auto r = run(c.arguments, {"LM_SEARCHPATH_OBJECTS=."});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "is one of the input files of this run; it was not written over.")) << r.err;
    EXPECT_EQ(Read_File(dir / c.input), c.content);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path))
      EXPECT_FALSE(contains(entry.path().filename().string(), "vxtmp")) << entry.path();
  }
}

// Debug listings go to the toolkit's working directory, which vx makes the
// folder of its own file: run through a link, by a relative or a whole
// name, that is the linked file's folder, not the link's, and the importer
// moving into its input's folder changes nothing.
TEST_F(VxProgram, DebugListingsGoToTheProgramsFolder) {
  const std::filesystem::path home = std::filesystem::canonical(vx_test_support::Vx_Program()).parent_path();
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::create_symlink(vx_test_support::Vx_Program(), dir / "bin/vx");
  Write_File(dir / "in/a.dxf", "0\nEOF\n");
  for (const std::string program : {std::string("bin/vx"), (dir / "bin/vx").string()}) {
    SCOPED_TRACE(program);
    std::filesystem::remove(home / "debugdxf.txt");
    const auto r = vx_test_support::Run_Program(
        "/bin/sh", {"-c", "exec \"$0\" \"$@\"", program, "-i=dxf", "-in-dxf-verbose=on", "-o=stl", "in/a.dxf"}, dir.path,
        {"LM_SEARCHPATH_DEFAULT=" + dir.path.string(), "LM_SEARCHPATH_OBJECTS=."});
    EXPECT_FALSE(contains(r.out + r.err, "Could not open verbose information output file")) << r.out << r.err;
    EXPECT_TRUE(std::filesystem::exists(home / "debugdxf.txt")) << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "bin/debugdxf.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "in/debugdxf.txt"));
  }
  std::filesystem::remove(home / "debugdxf.txt");
}

// vx installed as a user installs it (a link to it in a folder of
// programs, run by that link from elsewhere or found along PATH) finds its
// runtime folder beside its own file, and never takes the option files of
// the folder it is run in.
TEST_F(VxProgram, TheRuntimeFolderIsFoundBesideTheProgramsOwnFile) {
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::create_symlink(vx_test_support::Vx_Program(), dir / "bin/vx");
  // By the link from another folder, by its whole name, and along PATH
  // (the shell looks "vx" up as a user's does). Each in a folder of its own
  // that holds option files nobody gave: read, they would silence the
  // banner and end the run on a writer this build lacks.
  const std::vector<std::string> programs = {"../bin/vx", (dir / "bin/vx").string(), "vx"};
  const auto runs = vx_test::Run_Together(programs.size(), [&](std::size_t i) {
    const std::filesystem::path work = dir / ("work" + std::to_string(i));
    Write_File(work / "setup.ini", "-quiet = on\n-o = rib\n");
    Write_File(work / "envvar.ini", "-quiet = on\n");
    Write_File(work / "part.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    return vx_test_support::Run_Program("/bin/sh", {"-c", "exec \"$0\" \"$@\"", programs[i], "-o=stl", "part.obj"},
                                        work, {"PATH=" + (dir / "bin").string(), "LM_SEARCHPATH_OBJECTS=."});
  });
  for (std::size_t i = 0; i < programs.size(); ++i) {
    SCOPED_TRACE(programs[i]);
    const auto& r = runs[i];
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(contains(r.out + r.err, "Initialization error")) << r.out;
    EXPECT_TRUE(contains(r.out, "Command line interface to the Vertexa Geometry File Format Translators.\n")) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / ("work" + std::to_string(i)) / "part.stl")) << r.err;
  }
}

}  // namespace

namespace {

// A writer this build lacks is refused with the options, by the word the
// user typed, before any input is read: the input named (missing here) is
// not looked for, and nothing is written.
TEST_F(VxProgram, WritersThisBuildLacksAreRefusedWithTheOptions) {
  const std::vector<std::string> lacking = {"rib",    "3dmf",   "iges",  "dxf", "true", "lslp",
                                            "alias",  "opengl", "povray", "cad3d", "RIB", "PovRay"};
  const std::vector<std::string> built = {"3ds", "flt", "lw", "lm_bdf", "rw", "slp", "soft", "stl", "wave", "xof", "vrml"};
  // Each run in a folder of its own, all started together: every word of
  // both lists, then -o from an option file, and the same file with the
  // command line naming a writer this build has.
  const std::size_t from_file = lacking.size() + built.size();
  const auto runs = vx_test::Run_Together(from_file + 2, [&](std::size_t i) {
    const std::filesystem::path folder = dir / ("run" + std::to_string(i));
    std::filesystem::create_directories(folder);
    const std::vector<std::string> env = {"LM_SEARCHPATH_DEFAULT=" + folder.string(), "LM_SEARCHPATH_OBJECTS=."};
    if (i < from_file) {
      const std::string& word = i < lacking.size() ? lacking[i] : built[i - lacking.size()];
      return Run_Vx({"-o", word, "-quiet=on", "missing.obj"}, folder, env);
    }
    Write_File(folder / "setup.ini", "-o = rib\n");
    Write_File(folder / "part.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    return Run_Vx(i == from_file ? std::vector<std::string>{"part.obj"} : std::vector<std::string>{"-o=stl", "part.obj"},
                  folder, env);
  });
  for (std::size_t i = 0; i < lacking.size(); ++i) {
    SCOPED_TRACE(lacking[i]);
    EXPECT_EQ(runs[i].status, 1);
    EXPECT_EQ(runs[i].err, "The output file format '" + lacking[i] + "' of the -o option is not available in this build.\n");
  }
  // Every writer this build has passes the check.
  for (std::size_t i = 0; i < built.size(); ++i) {
    SCOPED_TRACE(built[i]);
    EXPECT_FALSE(contains(runs[lacking.size() + i].err, "not available"));
  }
  // From an option file too, unless the command line names another writer.
  EXPECT_EQ(runs[from_file].err, "The output file format 'rib' of the -o option is not available in this build.\n");
  const auto& chosen = runs[from_file + 1];
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  std::vector<std::string> parts;
  for (const auto& entry : std::filesystem::directory_iterator(dir / ("run" + std::to_string(from_file + 1))))
    if (entry.path().stem() == "part") parts.push_back(entry.path().filename().string());
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ(parts, (std::vector<std::string>{"part.obj", "part.stl"}));
}

}  // namespace
