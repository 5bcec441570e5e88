// Files that replace others: the names a signal removes (however many),
// temporary names within the folder's limit, and batches of files put in
// place together, a signal held until the last of them is in place.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report_capture.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/unfinished_files.h"

namespace fs = std::filesystem;

namespace {

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `text` as the replacement of `path` and places it.
bool replace(const std::string& path, const std::string& text) {
  LX_Replacement file;
  const int fd = file.Create(path);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written && file.Place("test()", path);
}

// Every name known is removed, also names taken again after others were
// given back; giving them back leaves none known.
TEST(UnfinishedFiles, EveryNameKnownIsRemoved) {
  rt_test::TempDir dir;
  const std::size_t before = LX_Unfinished_File_Count();
  std::vector<LX_Unfinished_File> names;
  constexpr int kNames = 5000;
  names.reserve(kNames);
  std::vector<std::string> real;
  for (int i = 0; i < kNames; ++i) {
    // Most name nothing; every 1,000th (the last among them) a file.
    const bool made = i % 1000 == 999;
    const std::string name = dir.str() + "/" + (made ? "made" : "none") + std::to_string(i);
    if (made) real.push_back(dir.write(fs::path(name).filename().string()));
    names.emplace_back(name);
  }
  // Given back out of order, then taken again: slots are reused.
  for (int i = 0; i < kNames; i += 2) names[i].Forget();
  for (int i = 0; i < kNames; i += 2) names[i] = LX_Unfinished_File(dir.str() + "/again" + std::to_string(i));
  EXPECT_EQ(LX_Unfinished_File_Count(), before + kNames);
  ASSERT_EQ(real.size(), 5u);
  LX_Remove_Unfinished_Files();
  for (const std::string& path : real) EXPECT_FALSE(fs::exists(path)) << path;
  names.clear();
  EXPECT_EQ(LX_Unfinished_File_Count(), before);
}

TEST(ReplacedFiles, TemporaryNamesStayWithinTheFoldersLimit) {
  rt_test::TempDir dir;
  const long limit = ::pathconf(dir.str().c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 40);
  int checked = 0;
  for (const std::size_t length : {std::size_t{2}, std::size_t(limit) - 10, std::size_t(limit)}) {
    // A name of two-byte characters is cut between characters.
    for (const std::string unit : {"n", "\xC3\xA9"}) {
      std::string name;
      while (name.size() + unit.size() <= length) name += unit;
      const std::string temporary = LX_Replacement_Temporary_Name(dir.str() + "/" + name);
      const std::string own = fs::path(temporary).filename().string();
      EXPECT_LE(own.size(), std::size_t(limit)) << length;
      EXPECT_EQ(own.rfind(".", 0), 0u);
      EXPECT_NE(own.find(".vxtmp-" + std::to_string(::getpid()) + "-"), std::string::npos);
      EXPECT_NE(LX_Replacement_Temporary_Name(dir.str() + "/" + name), temporary) << "each one fresh";
      const std::size_t tail = own.find(".vxtmp-");
      EXPECT_EQ(name.compare(0, tail - 1, own, 1, tail - 1), 0) << "the name's start, cut between characters";
      ASSERT_TRUE(replace(dir.str() + "/" + name, "new")) << length;
      EXPECT_EQ(read(dir.str() + "/" + name), "new");
      ++checked;
    }
  }
  EXPECT_EQ(checked, 6);
}

// Placed files wait in the batch under their temporary names; publishing
// puts them all in place, dropping leaves the old ones; one taken back
// stays as it was; a nested batch hands its files to the outer one.
TEST(OutputBatch, FilesGoInPlaceTogetherOrNotAtAll) {
  rt_test::TempDir dir;
  const std::string obj = dir.write("a.obj", "old obj");
  const std::string mtl = dir.write("a.mtl", "old mtl");
  {
    LX_Output_Batch together;
    ASSERT_TRUE(replace(obj, "new obj"));
    ASSERT_TRUE(replace(mtl, "new mtl"));
    EXPECT_EQ(read(obj), "old obj");
    EXPECT_EQ(read(LX_Output_Content(obj)), "new obj");
    together.Drop();
  }
  EXPECT_EQ(read(obj), "old obj");
  EXPECT_EQ(read(mtl), "old mtl");
  EXPECT_EQ(fs::path(LX_Output_Content(obj)), fs::path(obj));
  {
    LX_Output_Batch outer;
    {
      LX_Output_Batch inner;
      ASSERT_TRUE(replace(obj, "new obj"));
      EXPECT_TRUE(inner.Publish());
    }
    ASSERT_TRUE(replace(mtl, "new mtl"));
    EXPECT_TRUE(LX_Withdraw_Output(mtl));
    EXPECT_FALSE(LX_Withdraw_Output(mtl));
    EXPECT_EQ(read(obj), "old obj");
    EXPECT_TRUE(outer.Publish());
  }
  EXPECT_EQ(read(obj), "new obj");
  EXPECT_EQ(read(mtl), "old mtl");
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.path().filename().string()[0] == '.' ? 100 : 1;
  EXPECT_EQ(files, 2) << "no temporary left";
  EXPECT_TRUE(LX_Is_Run_Output(obj));
}

// A held file is known by its name however it is spelt, and each held
// name is made whole once, however often the files held are looked up.
TEST(OutputBatch, HeldFilesAreFoundByAnySpellingAndNamedWholeOnce) {
  rt_test::TempDir dir;
  rt_test::ScopedCwd in(dir.path());
  fs::create_directories("out");
  LX_Output_Batch held;
  const long before = lx_output_names_made_whole;
  constexpr int kFiles = 50;
  for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(replace("out/" + std::to_string(i) + ".rgb", std::to_string(i)));
  for (int i = 0; i < kFiles; ++i)
    EXPECT_EQ(read(LX_Output_Content((dir.path() / "out" / (std::to_string(i) + ".rgb")).string())), std::to_string(i));
  EXPECT_LE(lx_output_names_made_whole - before, 3 * kFiles);
  EXPECT_EQ(read(LX_Output_Content("./out/../out/7.rgb")), "7");
  EXPECT_EQ(read(LX_Output_Content("out/7.rgb")), "7");
  EXPECT_EQ(LX_Output_Content("out/none.rgb"), "out/none.rgb");
  held.Drop();
}

// SIGINT every 100 microseconds while batches of files are put in place:
// each delivery finds all of a batch's files in place or none of them
// (they go in order: the first there and the last not is half).
TEST(OutputBatch, ASignalWaitsUntilTheLastFileIsInPlace) {
  rt_test::TempDir dir;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr int kFiles = 64;
    static char names[kFiles][PATH_MAX];
    static volatile sig_atomic_t torn = 0, seen = 0;
    for (int i = 0; i < kFiles; ++i)
      std::snprintf(names[i], PATH_MAX, "%s/f%d", dir.str().c_str(), i);
    struct sigaction action {};
    action.sa_flags = SA_RESTART;
    action.sa_handler = [](int) {
      if (::access(names[0], F_OK) == 0 && ::access(names[kFiles - 1], F_OK) != 0) torn = 1;
      seen = 1;
    };
    sigaction(SIGINT, &action, nullptr);
    timer_t timer;
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGINT;
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) ::_exit(3);
    itimerspec every{{0, 100000}, {0, 100000}};
    timer_settime(timer, 0, &every, nullptr);
    for (int round = 0; round < 20 && !torn; ++round) {
      LX_Output_Batch together;
      for (const char* name : names)
        if (!replace(name, "x")) ::_exit(4);
      if (!together.Publish()) ::_exit(5);
      for (const char* name : names) ::unlink(name);
    }
    timer_delete(timer);
    ::_exit(torn ? 1 : seen > 0 ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a signal found a batch half in place";
}

// Where a file goes and what stops it: a link is followed, a folder or a
// name longer than the folder takes is refused before anything is made.
TEST(ReplacedFiles, TheTargetIsTheFileALinkNames) {
  rt_test::TempDir dir;
  const std::string real = dir.write("real/file.stl", "old");
  fs::create_symlink("real/file.stl", dir.path() / "link.stl");
  fs::create_symlink("link.stl", dir.path() / "chain.stl");
  fs::create_symlink("loop.stl", dir.path() / "loop.stl");
  std::string target;
  ASSERT_EQ(LX_Replacement_Target(dir.str() + "/chain.stl", &target), 0);
  EXPECT_TRUE(fs::equivalent(target, real));
  EXPECT_EQ(LX_Replacement_Target(dir.str() + "/loop.stl", &target), ELOOP);
  EXPECT_EQ(LX_Replacement_Target(dir.str() + "/real", &target), EISDIR);
  EXPECT_EQ(LX_Replacement_Target(dir.str() + "/" + std::string(NAME_MAX + 1, 'x'), &target), ENAMETOOLONG);
  ASSERT_TRUE(replace(dir.str() + "/chain.stl", "new"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "chain.stl"));
  EXPECT_EQ(read(real), "new");
  // Someone else's link in a sticky folder anyone may write (as /tmp) is
  // not followed, as the kernel does not follow it either.
  if (::geteuid() == 0) {
    fs::create_directory(dir.path() / "shared");
    ASSERT_EQ(::chmod((dir.path() / "shared").c_str(), 01777), 0);
    fs::create_symlink(real, dir.path() / "shared" / "planted.stl");
    ASSERT_EQ(::lchown((dir.path() / "shared" / "planted.stl").c_str(), 65534, 65534), 0);
    EXPECT_EQ(LX_Replacement_Target(dir.str() + "/shared/planted.stl", &target), EACCES);
    fs::create_symlink(real, dir.path() / "shared" / "mine.stl");
    EXPECT_EQ(LX_Replacement_Target(dir.str() + "/shared/mine.stl", &target), 0);
  }
}

}  // namespace
