// What a run of vx does to a file its output replaces: the new file keeps
// the old one's mode, a file the user may not write is refused as writing
// into it would be, a link is written through to the file it names (but
// never to an output the run wrote earlier), a device given as a name is
// written into whatever writes it (one at a name vx made is refused), a name as long as the folder allows is written, a
// file whose folder takes no new file is refused naming the folder, and a
// write that fails (a size limit, standard output into a closed pipe) or
// a signal that ends the run leaves the older output and no temporary
// file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Program;
using vx_test_support::Run_Result;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

const std::string kStl =
    "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
    "endsolid s\n";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names in a folder that a run left beside its outputs.
std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder))
    if (contains(e.path().filename().string(), ".vxtmp-")) left.push_back(e.path().filename().string());
  return left;
}

class VxReplacedOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
    Write_File(dir / "part.stl", kStl);
  }
  std::vector<std::string> environment() const { return vx_test::Vx_Environment(dir.path); }
  Run_Result run(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, environment());
  }
  Scratch_Dir dir;
};

// A private file stays private, and other modes stay as they were; a new
// file takes its mode from the umask.
TEST_F(VxReplacedOutputs, TheReplacementKeepsTheModeOfTheFileItReplaces) {
  int checked = 0;
  for (const mode_t mode : {0600, 0640, 0755}) {
    SCOPED_TRACE(mode);
    Write_File(dir / "out.stl", "old");
    ASSERT_EQ(::chmod((dir / "out.stl").c_str(), mode), 0);
    const Run_Result r = run({"-o=stl", "-of=out.stl", "part.stl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Read_File(dir / "out.stl"), "old");
    EXPECT_EQ(mode_of(dir / "out.stl"), mode);
    ++checked;
  }
  EXPECT_EQ(checked, 3);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const Run_Result r = run({"-o=stl", "-of=new.stl", "part.stl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(mode_of(dir / "new.stl"), 0666 & ~mask);
}

// A file the user may not write is refused as opening it for writing would
// be, even where the folder would let a new file take its place. Root may
// write it, as it may open it; so the refusal is run as an unprivileged
// user when the tests run as root.
TEST_F(VxReplacedOutputs, AFileTheUserMayNotWriteIsRefused) {
  if (vx_test::Running_As_Root()) {
    // As root it is written, and stays read-only.
    Write_File(dir / "out.stl", "read only");
    ASSERT_EQ(::chmod((dir / "out.stl").c_str(), 0444), 0);
    const Run_Result r = run({"-o=stl", "-of=out.stl", "part.stl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Read_File(dir / "out.stl"), "read only");
    EXPECT_EQ(mode_of(dir / "out.stl"), 0444u);
  }
  const vx_test::Unprivileged_Folder home;
  ASSERT_EQ(home.problem, "");
  vx_test_support::Write_Empty_Option_Files(home.path);
  Write_File(home / "part.stl", kStl);
  Write_File(home / "out.stl", "read only");
  ASSERT_EQ(::chmod((home / "out.stl").c_str(), 0444), 0);
  const Run_Result r = vx_test_support::Run_Vx_Unprivileged({"-o=stl", "-of=out.stl", "part.stl"}, home.path,
                                                             vx_test::Vx_Environment(home.path));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "out.stl")) << r.err;
  EXPECT_TRUE(contains(r.err, "Permission denied")) << r.err;
  EXPECT_EQ(Read_File(home / "out.stl"), "read only");
  EXPECT_EQ(mode_of(home / "out.stl"), 0444u);
  EXPECT_TRUE(temporaries_in(home.path).empty());
}

// An output name that is a link: the file it names takes the new content
// and the link stays, as cp writes it; through a chain of links, and a
// link to a file not there yet makes that file.
TEST_F(VxReplacedOutputs, ALinkIsWrittenThroughToItsTarget) {
  fs::create_directories(dir / "real");
  Write_File(dir / "real" / "target.stl", "old");
  fs::create_symlink("real/target.stl", dir / "direct.stl");
  fs::create_symlink("direct.stl", dir / "chain.stl");
  fs::create_symlink(dir / "real" / "fresh.stl", dir / "dangling.stl");
  int checked = 0;
  for (const char* link : {"direct.stl", "chain.stl", "dangling.stl"}) {
    SCOPED_TRACE(link);
    Write_File(dir / "real" / "target.stl", "old");
    const Run_Result r = run({"-o=stl", std::string("-of=") + link, "part.stl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / link));
    const fs::path target = std::string(link) == "dangling.stl" ? dir / "real" / "fresh.stl" : dir / "real" / "target.stl";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_TRUE(contains(Read_File(target), "facet")) << Read_File(target);
    EXPECT_TRUE(temporaries_in(dir.path).empty());
    EXPECT_TRUE(temporaries_in(dir / "real").empty());
    ++checked;
  }
  EXPECT_EQ(checked, 3);
  std::error_code ec;
  EXPECT_EQ(fs::read_symlink(dir / "direct.stl", ec), "real/target.stl");
}

// A link to a file the run wrote earlier is that output again: refused, as
// the same name would be, and the earlier output stays.
TEST_F(VxReplacedOutputs, ALinkToAnEarlierOutputOfTheRunIsRefused) {
  Write_File(dir / "b.stl", "solid b\n" + kStl.substr(kStl.find('\n') + 1));
  fs::create_directories(dir / "out");
  fs::create_symlink("part.stl", dir / "out" / "b.stl");
  const Run_Result r = run({"-o=stl", "-od=out", "part.stl", "b.stl"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "was written earlier in this run for input 'part.stl'")) << r.err;
  // The solid keeps its name: "s" from part.stl, "b" from b.stl.
  EXPECT_EQ(Read_File(dir / "out" / "part.stl").rfind("solid s\n", 0), 0u) << Read_File(dir / "out" / "part.stl");
  EXPECT_TRUE(fs::is_symlink(dir / "out" / "b.stl"));
}

// Names as long as the folder takes are written (the temporary name is
// shortened to fit); one longer is refused as opening it would be.
TEST_F(VxReplacedOutputs, ANameAsLongAsTheFolderTakesIsWritten) {
  const long limit = ::pathconf(dir.path.c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 20);
  int checked = 0;
  for (const long length : {limit - 6, limit}) {
    const std::string name = std::string(static_cast<std::size_t>(length) - 4, 'n') + ".stl";
    Write_File(dir / name, "old");
    const Run_Result r = run({"-o=stl", "-of=" + name, "part.stl"});
    ASSERT_EQ(r.status, 0) << length << "\n" << r.err;
    EXPECT_TRUE(contains(Read_File(dir / name), "facet")) << length;
    ++checked;
  }
  EXPECT_EQ(checked, 2);
  const std::string too_long = std::string(static_cast<std::size_t>(limit) - 3, 'n') + ".stl";
  const Run_Result r = run({"-o=stl", "-of=" + too_long, "part.stl"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "File name too long")) << r.err;
  EXPECT_TRUE(temporaries_in(dir.path).empty());
}

// A write past the file size limit, with SIGXFSZ as the shell leaves it:
// "File too large", status 1, the older OBJ and MTL kept under their own
// names (with backups asked for too: a backup is made only as a new file
// takes the old one's place), and no temporary file left.
TEST_F(VxReplacedOutputs, AFileSizeLimitEndsAsAFailedWrite) {
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(40));
  for (const char* backups : {"-backupfiles=off", "-backupfiles=on"}) {
    SCOPED_TRACE(backups);
    Write_File(dir / "out.obj", "old obj");
    Write_File(dir / "out.mtl", "old mtl");
    const Run_Result r = Run_Program("/bin/sh",
                                     {"-c", "ulimit -f 16; exec \"$0\" \"$@\"", vx_test_support::Vx_Program(),
                                      "-o=wave", backups, "-of=out.obj", "grid.obj"},
                                     dir.path, environment());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "File too large")) << r.err;
    EXPECT_EQ(Read_File(dir / "out.obj"), "old obj");
    EXPECT_EQ(Read_File(dir / "out.mtl"), "old mtl");
    EXPECT_FALSE(fs::exists(dir / "out.bak"));
    EXPECT_TRUE(temporaries_in(dir.path).empty());
  }
  // Written, the old OBJ and MTL are kept beside the new ones.
  const Run_Result r = run({"-o=wave", "-backupfiles=on", "-of=out.obj", "grid.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read_File(dir / "out.bak"), "old obj");
  EXPECT_EQ(Read_File(dir / "out.bk1"), "old mtl");
  EXPECT_TRUE(contains(Read_File(dir / "out.obj"), "mtllib out.mtl"));
}

// `vx ... | head -1`: standard output into a pipe whose reader has gone.
// The files are written whole, nothing temporary is left, and the run
// says it could not write its messages, with status 1.
TEST_F(VxReplacedOutputs, StandardOutputIntoAClosedPipeEndsWithStatusOne) {
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(40));
  const Run_Result r = vx_test_support::Run_Vx_Into_Closed_Pipe({"-o=wave", "-of=out.obj", "grid.obj"},
                                                                  dir.path, environment());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "Could not write to the standard output: Broken pipe.")) << r.err;
  EXPECT_TRUE(contains(Read_File(dir / "out.obj"), "mtllib out.mtl"));
  EXPECT_TRUE(fs::exists(dir / "out.mtl"));
  EXPECT_TRUE(temporaries_in(dir.path).empty());
}

// The OBJ and its MTL go in place together or not at all: an MTL that
// cannot be written leaves the older OBJ as it was.
TEST_F(VxReplacedOutputs, AnObjWhoseMtlCannotBeWrittenLeavesTheOldOne) {
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(4));
  Write_File(dir / "out.obj", "old obj");
  fs::create_directories(dir / "out.mtl");
  const Run_Result r = run({"-o=wave", "-of=out.obj", "grid.obj"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "out.mtl")) << r.err;
  EXPECT_EQ(Read_File(dir / "out.obj"), "old obj");
  EXPECT_TRUE(temporaries_in(dir.path).empty());
}

// An uncompressed 24-bit Targa image of 2 x 2 pixels.
std::string tiny_targa() {
  std::string image(18, '\0');
  image[2] = 2;   // true colour
  image[12] = 2;  // width
  image[14] = 2;  // height
  image[16] = 24;
  for (int i = 0; i < 4; ++i) image += std::string("\x20\x40\x80", 3);
  return image;
}

// A device named as a rendered frame (through a link, or as the name
// itself) is written into, as the model file is, and stays a device. A
// device at the name vx makes for a converted texture image is no name
// the user gave: the export is refused, naming it, and the device stays.
TEST_F(VxReplacedOutputs, ADeviceTakesImagesAndFramesAndStaysADevice) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "a device node is made with mknod, which needs root (the runtime's test writes into /dev/null "
                    "through a link without it)";
  ASSERT_EQ(::mknod((dir / "dev1").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  Write_File(dir / "q.obj", "mtllib q.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                            "usemtl wood\nf 1/1 2/2 3/3 4/4\n");
  Write_File(dir / "q.mtl", "newmtl wood\nKd 1 1 1\nmap_Kd wood.tga\n");
  Write_File(dir / "wood.tga", tiny_targa());
  const std::string scene = "camera cam (lookfrom = (0, 0, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n"
                            "define object sq { polygon vertex -4 -3 0 -1 -3 0 -1 1 0 -4 1 0 end }\n"
                            "add instance (sq1, sq);\nattach (childinstance = sq1);\n"
                            "option (resolution = (16, 12));\n";
  Write_File(dir / "frame.scr", scene + "outputdriver w (file = (targa, \"out/frame.tga\"));\nshow;\nquit;\n");
  Write_File(dir / "lines.scr", scene + "outputdriver p (file = (postscript, \"out/lines.ps\"));\nwire;\nshow;\nquit;\n");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* written;
    bool node;     // a device node at the name itself, else a link to dev1
    bool refused;  // a name vx made
  };
  const Case cases[] = {
      {"a DirectX texture image", {"-o=xof", "-od=out", "-out-xof-convert-texture-bitmaps=on", "q.obj"}, "wood.bmp",
       false, true},
      {"a RenderWare texture image", {"-o=rw", "-od=out", "q.obj"}, "wood.bmp", false, true},
      {"a Softimage picture", {"-o=soft", "-od=out", "q.obj"}, "wood.pic", false, true},
      {"a Lumscript frame", {"-i=lm_scr", "-o=stl", "frame.scr"}, "frame.tga", true, false},
      {"a PostScript frame", {"-i=lm_scr", "-o=stl", "lines.scr"}, "lines.ps", false, false},
  };
  int checked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    const fs::path named = dir / "out" / c.written;
    if (c.node)
      ASSERT_EQ(::mknod(named.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    else
      fs::create_symlink("../dev1", named);
    const Run_Result r = run(c.arguments);
    EXPECT_EQ(r.status, c.refused ? 1 : 0) << r.err;
    if (c.refused) {
      EXPECT_NE(r.err.find("out/" + std::string(c.written) + "' is not written: a device stands"), std::string::npos)
          << r.err;
    }
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(dir / "dev1")));
    EXPECT_TRUE(c.node ? fs::is_character_file(fs::symlink_status(named)) : fs::is_symlink(named));
    EXPECT_TRUE(temporaries_in(dir / "out").empty());
    ++checked;
  }
  EXPECT_EQ(checked, 5);
}

// A file the user may write in a folder that takes no new file: vx writes
// a file whole beside the old one before it takes its place, so it says
// the folder is why and leaves the file as it was, where writing into it
// would lose the old content to a failed write or a signal. Another link
// to a replaced file keeps the old content: the replacement is a new file.
TEST_F(VxReplacedOutputs, AFileWhoseFolderTakesNoNewFileIsRefusedNamingTheFolder) {
  const vx_test::Unprivileged_Folder home;
  ASSERT_EQ(home.problem, "");
  vx_test_support::Write_Empty_Option_Files(home.path);
  Write_File(home / "part.stl", kStl);
  fs::create_directories(home / "shut");
  Write_File(home / "shut" / "out.stl", "old");
  ASSERT_EQ(::chmod((home / "shut" / "out.stl").c_str(), 0666), 0);
  ASSERT_EQ(::chmod((home / "shut").c_str(), 0555), 0);
  const Run_Result r = vx_test_support::Run_Vx_Unprivileged({"-o=stl", "-of=shut/out.stl", "part.stl"}, home.path,
                                                            vx_test::Vx_Environment(home.path));
  ASSERT_EQ(::chmod((home / "shut").c_str(), 0755), 0);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "/shut/out.stl' is kept as it was: its folder '"));
  EXPECT_TRUE(contains(r.err, "/shut/' takes no new file (" + std::string(std::strerror(EACCES)) + ")")) << r.err;
  EXPECT_EQ(Read_File(home / "shut" / "out.stl"), "old");
  EXPECT_TRUE(temporaries_in(home / "shut").empty());

  Write_File(dir / "linked.stl", "old");
  fs::create_hard_link(dir / "linked.stl", dir / "second.stl");
  const Run_Result replaced = run({"-o=stl", "-of=linked.stl", "part.stl"});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_TRUE(contains(Read_File(dir / "linked.stl"), "facet"));
  EXPECT_EQ(Read_File(dir / "second.stl"), "old");
}

// Every signal that ends a run, while a large OBJ export writes: Ctrl-\,
// a double Ctrl-C, and timeout, which signals vx and then its whole
// process group. Whenever they land, the folder holds the old files or
// the whole new set, never a temporary; a run that finished first is
// tried again, so that each case ends a few runs half way.
TEST_F(VxReplacedOutputs, EverySignalThatEndsARunLeavesNoTemporary) {
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(120));
  // Ctrl-\ leaves no core file behind either.
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  const rlimit no_core{0, core.rlim_max};
  ::setrlimit(RLIMIT_CORE, &no_core);
  struct Case {
    const char* what;
    std::vector<int> signals;
    bool through_timeout;  // sent to timeout, which passes it on twice
  };
  const Case cases[] = {
      {"Ctrl-\\", {SIGQUIT}, false},
      {"a double Ctrl-C", {SIGINT, SIGINT}, false},
      {"timeout", {SIGTERM}, true},
  };
  constexpr int kEndedHalfWay = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int half_way = 0;
    for (int attempt = 0; attempt < 3 * kEndedHalfWay && half_way < kEndedHalfWay; ++attempt) {
      fs::remove_all(dir / "out");
      fs::create_directories(dir / "out");
      Write_File(dir / "out" / "grid.obj", "old obj");
      std::vector<std::string> command = {vx_test_support::Vx_Program(), "-o=wave", "-od=out", "grid.obj"};
      if (c.through_timeout) command.insert(command.begin(), {"/usr/bin/timeout", "600"});
      const auto run = vx_test_support::Signal_When_Writing(command, dir.path, environment(), dir / "out", c.signals);
      const int status = run.wait_status;
      ASSERT_TRUE(run.wrote) << "vx made no file in the output folder";
      ASSERT_TRUE(run.ended) << "vx did not end on the signals";
      const bool finished = Read_File(dir / "out" / "grid.obj") != "old obj";
      if (!finished) {
        ++half_way;
        // timeout ends as its command did, or says so in its status.
        const bool by_signal = (WIFSIGNALED(status) && WTERMSIG(status) == c.signals[0]) ||
                               (c.through_timeout && WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
        EXPECT_TRUE(by_signal) << "status " << status;
      }
      EXPECT_TRUE(temporaries_in(dir / "out").empty()) << "attempt " << attempt;
    }
    EXPECT_EQ(half_way, kEndedHalfWay) << "vx finished its files before the signal came too often";
  }
  ::setrlimit(RLIMIT_CORE, &core);
}

}  // namespace
