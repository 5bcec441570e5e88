// A set of files put in place whole or not at all: a backup name taken by
// a link that leads nowhere passed over, one backup name never given to
// two files of a set, something other than a file found at a target
// before anything is replaced, a rename that fails all the same (a mount
// point) undone for every file replaced before it, a backup wished for a
// file however its name is spelt, a file for one of our descriptors
// (/dev/stdout sent to a log) written where the stream stands, and a wait
// for a folder another program holds said once.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "replacement_support.h"
#include "report_capture.h"
#include "tests/support/hang_guard.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/runtime/set_publication.h"

namespace fs = std::filesystem;

namespace {

using rt_test::names_in;
using rt_test::read;
using rt_test::replace;

void take_backup_names(const rt_test::TempDir& dir, const std::string& stem, int from) {
  for (int i = from; i <= 999; ++i) {
    std::string extension = ".bk1";
    const std::string digits = std::to_string(i);
    extension.replace(extension.size() - digits.size(), digits.size(), digits);
    dir.write(stem + extension);
  }
}

// A link at ".bak" that leads nowhere takes that name: the backup goes to
// ".bk1", said as nothing failed, and the link stays.
TEST(SetPublication, ABackupNameHeldByALinkToNothingIsPassedOver) {
  rt_test::TempDir dir;
  const std::string obj = dir.write("a.obj", "old");
  fs::create_symlink("nowhere", dir.path() / "a.bak");
  rt_test::Capture capture;
  const LX_Backup_When_Replaced keep(obj);
  LX_Output_Batch together;
  ASSERT_TRUE(replace(obj, "new"));
  EXPECT_TRUE(together.Publish());
  EXPECT_EQ(read(obj), "new");
  EXPECT_EQ(read(dir.str() + "/a.bk1"), "old");
  EXPECT_EQ(fs::read_symlink(dir.path() / "a.bak"), "nowhere");
  EXPECT_EQ(rt_test::reports().size(), 0u);
}

// An OBJ and its MTL share their backup names: with one free, the set
// stays out, both old files under their own names and no backup made;
// with two, each file has its own.
TEST(SetPublication, OneBackupNameIsNeverGivenToTwoFilesOfASet) {
  rt_test::TempDir dir;
  const std::string obj = dir.write("a.obj", "old obj");
  const std::string mtl = dir.write("a.mtl", "old mtl");
  take_backup_names(dir, "a", 1);
  const LX_Backup_When_Replaced every;
  {
    rt_test::Capture capture;
    LX_Output_Batch together;
    ASSERT_TRUE(replace(obj, "new obj"));
    ASSERT_TRUE(replace(mtl, "new mtl"));
    EXPECT_FALSE(together.Publish());
    EXPECT_EQ(capture.count("ERR_BACKUP_NAMES_TAKEN"), 1);
  }
  EXPECT_EQ(read(obj), "old obj");
  EXPECT_EQ(read(mtl), "old mtl");
  EXPECT_FALSE(fs::exists(dir.path() / "a.bak"));
  fs::remove(dir.path() / "a.bk1");
  LX_Output_Batch together;
  ASSERT_TRUE(replace(obj, "new obj"));
  ASSERT_TRUE(replace(mtl, "new mtl"));
  EXPECT_TRUE(together.Publish());
  EXPECT_EQ(read(dir.str() + "/a.bak"), "old obj");
  EXPECT_EQ(read(dir.str() + "/a.bk1"), "old mtl");
}

// A backup is wished for the file, however its name is spelt when the
// wish is made or the file placed, and beside the file a link names.
TEST(SetPublication, ABackupIsWishedForTheFileHoweverItsNameIsSpelt) {
  rt_test::TempDir dir;
  rt_test::ScopedCwd in(dir.path());
  dir.write("out/a.obj", "old");
  fs::create_directories("elsewhere");
  fs::create_symlink("../out/a.obj", "elsewhere/link.obj");
  struct Case {
    std::string wished;
    std::string placed;
  } cases[] = {
      {"out/a.obj", "./out/../out/a.obj"},
      {"elsewhere/link.obj", "out/a.obj"},
      {dir.str() + "/out/a.obj", "elsewhere/link.obj"},
  };
  int kept = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placed);
    const LX_Backup_When_Replaced keep(c.wished);
    ASSERT_TRUE(replace(c.placed, "new"));
    EXPECT_EQ(read("out/a.obj"), "new");
    EXPECT_EQ(read("out/a.bak"), "old");
    EXPECT_EQ(names_in("elsewhere"), "link.obj");
    fs::remove("out/a.bak");
    std::ofstream("out/a.obj") << "old";
    ++kept;
  }
  EXPECT_EQ(kept, 3);
}

// Something other than a file comes to stand at a target while the set
// is written (a pipe, a folder): found before anything is replaced, said,
// and every old file stays.
TEST(SetPublication, SomethingOtherThanAFileAtATargetLeavesTheSetOut) {
  rt_test::TempDir dir;
  const std::string first = dir.write("a.rgb", "old");
  const std::string second = dir.str() + "/b.rgb";
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a folder");
    dir.write("b.rgb", "old b");
    rt_test::Capture capture;
    {
      const LX_Backup_When_Replaced every;
      LX_Output_Batch together;
      ASSERT_TRUE(replace(first, "new"));
      ASSERT_TRUE(replace(second, "new b"));
      fs::remove(second);
      ASSERT_EQ(pipe ? ::mkfifo(second.c_str(), 0600) : ::mkdir(second.c_str(), 0700), 0);
      EXPECT_FALSE(together.Publish());
    }
    EXPECT_EQ(capture.count("OUTERR_FILE_COMMIT"), 1);
    const vx_reports::Report* said = vx_reports::find("OUTERR_FILE_COMMIT");
    ASSERT_NE(said, nullptr);
    EXPECT_NE(said->text.find(pipe ? "a pipe or device stands at that name" : "Is a directory"), std::string::npos)
        << said->text;
    EXPECT_EQ(read(first), "old");
    EXPECT_EQ(names_in(dir.path()), "a.rgb b.rgb") << "no backup, no temporary";
    fs::remove(second);
  }
}

// The last file of a set is a mount point (a file bind-mounted over it),
// which no rename replaces: the files replaced before it are put back, a
// file made new is gone again, and no backup or second name is left, with
// backups asked for or not. Run in a child with a mount namespace of its
// own, which takes the mount with it when it ends.
TEST(SetPublication, ARenameThatFailsPutsBackWhatWasReplaced) {
  rt_test::TempDir dir;
  for (const bool backups : {false, true}) {
    SCOPED_TRACE(backups ? "with backups" : "without");
    const std::string image = dir.write("out/a.rgb", "old a");
    const std::string fresh = dir.str() + "/out/b.rgb";
    const std::string model = dir.write("out/m.flt", "old m");
    const std::string mounted = dir.write("mounted", "mounted m");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::unshare(CLONE_NEWNS) != 0) ::_exit(10);
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(11);
      if (::mount(mounted.c_str(), model.c_str(), nullptr, MS_BIND, nullptr) != 0) ::_exit(12);
      Lv_Error_Handler = rt_test::capture;
      std::optional<LX_Backup_When_Replaced> every;
      if (backups) every.emplace();
      LX_Output_Batch together;
      if (!replace(image, "new a") || !replace(fresh, "new b") || !replace(model, "new m")) ::_exit(13);
      if (together.Publish()) ::_exit(14);
      ::_exit(errno == EBUSY ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) >= 10 && WEXITSTATUS(status) <= 12)
      GTEST_SKIP() << "no mount namespace of its own, or no bind mount, for this process (step "
                   << WEXITSTATUS(status) - 10 << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read(image), "old a");
    EXPECT_EQ(read(model), "old m");
    EXPECT_EQ(names_in(dir.path() / "out"), "a.rgb m.flt");
    fs::remove_all(dir.path() / "out");
  }
}

// A name that leads to one of our descriptors (a link to /dev/fd/N, as
// /dev/stdout leads to /proc/self/fd/1) is written into that descriptor:
// into a log opened to append, after what it holds and only once the
// whole set is in place; into a pipe as it is written. The link stays.
TEST(SetPublication, AFileForOneOfOurDescriptorsGoesWhereTheStreamStands) {
  rt_test::TempDir dir;
  const std::string log = dir.write("build.log", "earlier\n");
  const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(appending, 0);
  const std::string out = dir.str() + "/o.stl";
  fs::create_symlink("/dev/fd/" + std::to_string(appending), out);
  EXPECT_EQ(LX_Own_Descriptor_Named(out), appending);
  EXPECT_EQ(LX_Own_Descriptor_Named(log), -1);
  {
    // The set stays out (a folder at its other file's name): nothing goes in.
    rt_test::Capture capture;
    LX_Output_Batch together;
    ASSERT_TRUE(replace(out, "solid dropped\n"));
    const std::string other = dir.str() + "/o.mtl";
    ASSERT_TRUE(replace(other, "mtl"));
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    EXPECT_FALSE(together.Publish());
    fs::remove(other);
  }
  EXPECT_EQ(read(log), "earlier\n");
  {
    LX_Output_Batch together;
    ASSERT_TRUE(replace(out, "solid s\n"));
    EXPECT_EQ(read(log), "earlier\n");
    EXPECT_TRUE(together.Publish());
  }
  ASSERT_TRUE(replace(out, "solid t\n"));  // no batch: at once
  EXPECT_EQ(read(log), "earlier\nsolid s\nsolid t\n");
  EXPECT_TRUE(fs::is_symlink(out));
  EXPECT_EQ(names_in(dir.path()), "build.log o.stl") << "no temporary left";
  ::close(appending);

  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  fs::remove(out);
  fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), out);
  ASSERT_TRUE(replace(out, "piped"));
  ::close(ends[1]);
  char got[16] = {};
  EXPECT_EQ(::read(ends[0], got, sizeof got), 5);
  EXPECT_EQ(std::string(got), "piped");
  ::close(ends[0]);
}

// Whether this process waits for a lock it asked for (/proc/locks shows
// the waiting request with "->").
bool this_process_waits_for_a_lock() {
  std::ifstream locks("/proc/locks");
  const std::string owner = " " + std::to_string(::getpid()) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(owner) != std::string::npos) return true;
  return false;
}

// Another program holds the output folder locked: the set waits, says so
// once whatever number of its files go there, and goes in once the lock
// is let go. A folder nobody holds is not mentioned.
TEST(SetPublication, AWaitForAFolderHeldElsewhereIsSaidOnce) {
  rt_test::TempDir dir;
  const int held = ::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::atomic<bool> seen{false};
  std::thread holder([&] {
    for (long tries = 0; tries < vx_test_support::kHangSeconds * 1000L && !this_process_waits_for_a_lock(); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    seen = this_process_waits_for_a_lock();
    ::close(held);
  });
  rt_test::Capture capture;
  {
    LX_Output_Batch together;
    for (const char* name : {"a.rgb", "b.rgb", "c.obj"}) ASSERT_TRUE(replace(dir.str() + "/" + name, name));
    EXPECT_TRUE(together.Publish());
  }
  holder.join();
  EXPECT_TRUE(seen);
  EXPECT_EQ(capture.count("INFO_OUTPUT_FOLDER_HELD"), 1);
  const vx_reports::Report* said = vx_reports::find("INFO_OUTPUT_FOLDER_HELD");
  ASSERT_NE(said, nullptr);
  EXPECT_NE(said->text.find(dir.str()), std::string::npos) << said->text;
  EXPECT_EQ(read(dir.str() + "/c.obj"), "c.obj");
  {
    LX_Output_Batch together;
    ASSERT_TRUE(replace(dir.str() + "/a.rgb", "again"));
    EXPECT_TRUE(together.Publish());
  }
  EXPECT_EQ(capture.count("INFO_OUTPUT_FOLDER_HELD"), 1);
}

}  // namespace
