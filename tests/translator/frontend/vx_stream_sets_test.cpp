// A stream takes a file whose writer goes back in it (3D Studio, OpenFlight,
// DirectX with animation, TIFF and SGI frames) only once the file's whole
// set is in place: a named pipe, standard output (a pipe) named through a
// link, and a log that standard output is appended to, named through a
// link. When the set fails (a folder at the name of one of its images,
// every backup name of one taken, a file size limit that an image or the
// log meets) the stream gets nothing, the log is as it was, every file of
// the folder stays as it was and the status is 1; without a failure each
// stream takes exactly the file a file of its own takes, and nothing after
// it. The temporary of a writer that seeks into a pipe goes where a file
// can be made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "lit_square_frame.h"
#include "noise_targa.h"
#include "tests/support/run_together.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Stream_Run;
using vx_test_support::Write_File;

namespace {

// A quad mapping a 128 x 128 image of noise: 48 KB in any type a writer
// converts it to, where the model stays below 20 KB.
constexpr char kQuadObj[] =
    "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "usemtl m\nf 1/1 2/2 3/3 4/4\n";
constexpr char kQuadMtl[] = "newmtl m\nKd 1 1 1\nmap_Kd noise.tga\n";

// A limit the images (and a 57 KB frame) pass and no model does.
constexpr long long kImageLimit = 32 * 1024;
// A limit every file of a set fits below, which a log that holds nearly
// as much meets when the model is added to it.
constexpr long long kLogLimit = 96 * 1024;

struct Writer {
  const char* name;
  std::vector<std::string> options;
  const char* file;    // the stream's name, in the folder vx runs in
  const char* image;   // the image of its set; none for a frame
  const char* driver;  // a frame's output driver
};

const Writer kWriters[] = {
    {"3ds", {"-o=3ds"}, "o.3ds", "NOISE.TIF", nullptr},
    {"flt", {"-o=flt"}, "o.flt", "noise.rgb", nullptr},
    {"xof", {"-o=xof", "-out-xof-output-animation-data=on", "-out-xof-convert-texture-bitmaps=on"}, "o.x",
     "noise.bmp", nullptr},
    {"tiff-frame", {"-i=lm_scr", "-o=stl"}, "o.tif", nullptr, "tiff"},
    {"sgi-frame", {"-i=lm_scr", "-o=stl"}, "o.rgb", nullptr, "sgiimg"},
};

enum class Place { named_pipe, standard_output, log };
enum class Failure { none, folder_at_image, backup_names_taken, file_limit };

const char* name_of(Place p) {
  switch (p) {
    case Place::named_pipe: return "a named pipe";
    case Place::standard_output: return "standard output through a link";
    case Place::log: return "a log through a link";
  }
  return "";
}

const char* name_of(Failure f) {
  switch (f) {
    case Failure::none: return "no failure";
    case Failure::folder_at_image: return "a folder at the image's name";
    case Failure::backup_names_taken: return "every backup name of the image taken";
    case Failure::file_limit: return "a file size limit";
  }
  return "";
}

// What the run says of the failure.
const char* cause_of(Failure f) {
  switch (f) {
    case Failure::none: return "";
    case Failure::folder_at_image: return "a folder stands at that name";
    case Failure::backup_names_taken: return "every backup name of";
    case Failure::file_limit: return "File too large";
  }
  return "";
}

// The arguments of a writer's run in its folder, writing `file` from
// `input` of the folder "in" beside.
std::vector<std::string> arguments(const Writer& w, bool backups, const std::string& file,
                                   const std::string& input = "quad.obj") {
  std::vector<std::string> a = {vx_test_support::Vx_Program(), "-quiet=on"};
  a.insert(a.end(), w.options.begin(), w.options.end());
  if (backups) a.push_back("-backupfiles=on");
  if (w.driver) {
    a.push_back("frame.scr");
  } else {
    a.push_back("-of=" + file);
    a.push_back("../in/" + input);
  }
  return a;
}

class VxStreamSets : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "tmp");
    Write_File(dir / "in" / "quad.obj", kQuadObj);
    Write_File(dir / "in" / "quad.mtl", kQuadMtl);
    Write_File(dir / "in" / "noise.tga", vx_test_support::Noise_Targa());
    Write_File(dir / "in" / "grid.obj", vx_test_support::Grid_Obj(4));
  }
  // A folder of its own for one run, with no option files to read and,
  // for a frame, the script that renders it into `file`.
  fs::path home(const fs::path& name, const Writer& w, const std::string& file) const {
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    vx_test_support::Write_Empty_Option_Files(folder);
    if (w.driver) Write_File(folder / "frame.scr", vx_test_support::Lit_Square_Frame_Script(w.driver, file));
    return folder;
  }
  // Where a writer writes a file of its own.
  fs::path own_home(const Writer& w) const { return dir / (std::string(w.name) + "-own"); }
  std::vector<std::string> environment(const fs::path& folder) const {
    return vx_test::Vx_Environment(folder, {"TMPDIR=" + (dir / "tmp").string()});
  }
  vx_test_support::Scratch_Dir dir;
};

struct Case {
  const Writer* writer = nullptr;
  Place place = Place::named_pipe;
  Failure failure = Failure::none;
  fs::path folder;
  vx_test_support::Stream_Setup setup;
  std::string log_before;
  std::map<std::string, std::string> before;
};

TEST_F(VxStreamSets, AStreamGetsAFileWhoseWriterSeeksOnlyOnceItsWholeSetIsInPlace) {
  std::vector<Case> cases;
  for (const Writer& w : kWriters)
    for (const Place p : {Place::named_pipe, Place::standard_output, Place::log})
      for (const Failure f : {Failure::none, Failure::folder_at_image, Failure::backup_names_taken,
                              Failure::file_limit}) {
        // A frame is a set of one: only its own write, or the log's, fails it.
        if (!w.image && f != Failure::none && f != Failure::file_limit) continue;
        Case c;
        c.writer = &w;
        c.place = p;
        c.failure = f;
        c.folder = home(std::string(w.name) + "-" + std::to_string(static_cast<int>(p)) + "-" +
                            std::to_string(static_cast<int>(f)),
                        w, w.file);
        ASSERT_EQ(c.folder.string().size(), own_home(w).string().size());
        if (p == Place::named_pipe) {
          ASSERT_EQ(::mkfifo((c.folder / w.file).c_str(), 0600), 0);
          c.setup.named_pipe = c.folder / w.file;
        } else {
          fs::create_symlink("/dev/stdout", c.folder / w.file);
        }
        if (p == Place::log) {
          c.setup.log = c.folder / "build.log";
          // Near the limit, so that the model is what meets it.
          c.log_before = f == Failure::file_limit ? std::string(kLogLimit - 64, 'l') : "earlier log\n";
          Write_File(c.setup.log, c.log_before);
        }
        if (f == Failure::file_limit) c.setup.file_limit = p == Place::log ? kLogLimit : kImageLimit;
        if (f == Failure::folder_at_image) fs::create_directory(c.folder / w.image);
        if (f == Failure::backup_names_taken) {
          Write_File(c.folder / w.image, "an earlier run's image\n");
          vx_test_support::Take_Backup_Names(c.folder, w.image);
        }
        c.before = vx_test_support::Held_In(c.folder, {"errors.log"});
        cases.push_back(std::move(c));
      }
  // What each writer writes into a file of its own.
  const std::size_t writers = std::size(kWriters);
  for (std::size_t i = 0; i < writers; ++i) home(own_home(kWriters[i]).filename(), kWriters[i], "own");
  const std::vector<Stream_Run> runs = vx_test::Run_Together(writers + cases.size(), [&](std::size_t i) {
    if (i < writers) {
      const fs::path folder = own_home(kWriters[i]);
      return vx_test_support::Run_Into_Streams(arguments(kWriters[i], false, "own"), folder, environment(folder),
                                               {});
    }
    const Case& c = cases[i - writers];
    return vx_test_support::Run_Into_Streams(
        arguments(*c.writer, c.failure == Failure::backup_names_taken, c.writer->file), c.folder,
        environment(c.folder), c.setup);
  });

  std::map<const Writer*, std::string> own;
  for (std::size_t i = 0; i < writers; ++i) {
    SCOPED_TRACE(kWriters[i].name);
    ASSERT_EQ(runs[i].status, 0) << runs[i].err;
    const fs::path folder = own_home(kWriters[i]);
    // The model is named by its format's extension; a frame as the script says.
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().stem() == "own") own[&kWriters[i]] = Read_File(e.path());
    ASSERT_GT(own[&kWriters[i]].size(), 1000u);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Stream_Run& r = runs[writers + i];
    SCOPED_TRACE(std::string(c.writer->name) + " into " + name_of(c.place) + ", " + name_of(c.failure));
    ASSERT_TRUE(r.ended) << r.err;
    std::string got = c.place == Place::named_pipe        ? r.piped
                      : c.place == Place::standard_output ? r.out
                                                          : Read_File(c.setup.log);
    if (c.failure == Failure::none) {
      EXPECT_EQ(r.status, 0) << r.err;
      // A map is named by its whole path, which names the folder: the
      // two folders' names are as long.
      std::string expected = own[c.writer];
      const std::string own_folder = own_home(*c.writer).string();
      for (std::size_t at = 0; (at = expected.find(own_folder, at)) != std::string::npos; at += own_folder.size())
        expected.replace(at, own_folder.size(), c.folder.string());
      if (c.place == Place::log) expected = c.log_before + expected;
      // OpenFlight's header holds the date of writing.
      const std::size_t date = c.place == Place::log ? c.log_before.size() + 20 : 20;
      if (std::string(c.writer->name) == "flt" && got.size() == expected.size())
        got.replace(date, 32, expected, date, 32);
      EXPECT_EQ(got.size(), expected.size());
      EXPECT_TRUE(got == expected);
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(cause_of(c.failure)), std::string::npos) << r.err;
    EXPECT_EQ(got.size(), c.place == Place::log ? c.log_before.size() : 0u);
    EXPECT_TRUE(c.place != Place::log || got == c.log_before) << "the log changed";
    EXPECT_EQ(vx_test_support::Held_In(c.folder, {"errors.log"}), c.before);
  }
  EXPECT_EQ(vx_test_support::Temporaries_Under(dir.path), std::vector<std::string>());
}

// `ln -s /dev/stdout o.stl; vx -quiet=on -o=stl (binary) -of=o.stl q.obj |
// next-tool`: the stream is the model, of the model's length, with no line
// end after it, and admesh and assimp read it.
TEST_F(VxStreamSets, ABinaryModelOnStandardOutputIsAllTheStreamTakes) {
  const Writer stl{"stl", {"-o=stl", "-out-stl-binary-output=on", "-out-stl-output-single-entity=on"}, "o.stl",
                   nullptr, nullptr};
  const fs::path piped = home("piped", stl, "");
  const fs::path owned = home("owned", stl, "");
  fs::create_symlink("/dev/stdout", piped / "o.stl");
  const std::vector<Stream_Run> runs = vx_test::Run_Together(2, [&](std::size_t i) {
    const fs::path& folder = i == 0 ? piped : owned;
    return vx_test_support::Run_Into_Streams(arguments(stl, false, "o.stl", "grid.obj"), folder, environment(folder),
                                             {});
  });
  ASSERT_EQ(runs[0].status, 0) << runs[0].err;
  ASSERT_EQ(runs[1].status, 0) << runs[1].err;
  const std::string own = Read_File(owned / "o.stl");
  ASSERT_EQ(own.size(), 84u + 32 * 50u);  // 4 x 4 quads, each two triangles
  const std::string& got = runs[0].out;
  EXPECT_EQ(got.size(), own.size());
  // The 80 bytes of the header hold the time of writing.
  EXPECT_TRUE(got.size() > 80 && got.substr(80) == own.substr(80));
  Write_File(dir / "stream.stl", got);
  const Run_Result admesh = vx_test_support::Run_Program("/usr/bin/admesh", {"stream.stl"}, dir.path);
  EXPECT_EQ(admesh.status, 0) << admesh.out << admesh.err;
  EXPECT_NE(admesh.out.find("Binary STL file"), std::string::npos) << admesh.out << admesh.err;
  EXPECT_EQ(admesh.out.find("wrong size"), std::string::npos) << admesh.out << admesh.err;
  const Run_Result assimp = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "stream.stl"}, dir.path);
  EXPECT_EQ(assimp.status, 0) << assimp.out << assimp.err;
  EXPECT_NE(assimp.out.find("Faces:"), std::string::npos) << assimp.out << assimp.err;
}

// A 3D Studio model (whose writer goes back in it) into a named pipe, and
// through a link to standard output sent to a log, each named in a folder
// that takes no new file: its temporary is made in TMPDIR and the stream
// takes the whole model; where TMPDIR takes no file either, the run names
// that folder and why, and the pipe's reader gets nothing.
TEST_F(VxStreamSets, AWriterThatSeeksIntoAStreamMakesItsTemporaryWhereAFileCanBeMade) {
  const vx_test::Unprivileged_Folder home;
  ASSERT_EQ(home.problem, "");
  vx_test_support::Write_Empty_Option_Files(home.path);
  Write_File(home / "t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  fs::create_directories(home / "shut");
  fs::create_directories(home / "tmp");
  fs::create_directories(home / "closed");
  for (const char* pipe : {"shut/a.3ds", "shut/b.3ds"}) ASSERT_EQ(::mkfifo((home / pipe).c_str(), 0600), 0);
  fs::create_symlink("/dev/stdout", home / "shut" / "c.3ds");
  Write_File(home / "build.log", "earlier log\n");
  struct Run {
    const char* output;
    const char* tmpdir;
    bool named_pipe;
  };
  const Run cases[] = {{"a.3ds", "tmp", true}, {"b.3ds", "closed", true}, {"c.3ds", "tmp", false}};
  std::vector<std::vector<std::string>> commands;
  for (const Run& c : cases) {
    commands.push_back(vx_test_support::Unprivileged_Vx_Command(
        {"-quiet=on", "-o=3ds", std::string("-of=shut/") + c.output, "t.obj"}, home.path));
    ASSERT_FALSE(commands.back().empty());
  }
  ASSERT_EQ(::chmod((home / "shut").c_str(), 0555), 0);
  ASSERT_EQ(::chmod((home / "closed").c_str(), 0555), 0);
  const std::vector<Stream_Run> runs = vx_test::Run_Together(std::size(cases), [&](std::size_t i) {
    const Run& c = cases[i];
    vx_test_support::Stream_Setup setup;
    if (c.named_pipe)
      setup.named_pipe = home / "shut" / c.output;
    else
      setup.log = home / "build.log";
    return vx_test_support::Run_Into_Streams(
        commands[i], home.path, vx_test::Vx_Environment(home.path, {"TMPDIR=" + (home / c.tmpdir).string()}),
        setup);
  });
  ASSERT_EQ(::chmod((home / "shut").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((home / "closed").c_str(), 0755), 0);
  // A whole 3D Studio file: its main chunk's length is the file's.
  const auto whole_3ds = [](const std::string& file) {
    if (file.size() < 6 || file.compare(0, 2, "\x4d\x4d") != 0) return false;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(static_cast<unsigned char>(file[2 + i])) << (8 * i);
    return length == file.size();
  };
  EXPECT_EQ(runs[0].status, 0) << runs[0].err;
  EXPECT_TRUE(whole_3ds(runs[0].piped)) << runs[0].piped.size() << " bytes";
  EXPECT_EQ(runs[1].status, 1);
  EXPECT_EQ(runs[1].piped, "");
  EXPECT_NE(runs[1].err.find("no temporary file for it can be made in '" + (home / "closed").string() + "/': " +
                             std::strerror(EACCES)),
            std::string::npos)
      << runs[1].err;
  EXPECT_EQ(runs[1].err.find("cannot open the output file"), std::string::npos) << runs[1].err;
  EXPECT_EQ(runs[2].status, 0) << runs[2].err;
  const std::string log = Read_File(home / "build.log");
  EXPECT_TRUE(log.starts_with("earlier log\n") && whole_3ds(log.substr(12))) << log.size() << " bytes";
  EXPECT_EQ(vx_test_support::Temporaries_Under(home.path), std::vector<std::string>());
}

}  // namespace
