// Files that replace others: the names a signal removes (however many),
// and only once they are ours; temporary names within the folder's limit,
// devices and pipes written into, batches of files put in place together,
// a signal held until the last of them is in place, another run's batch of
// the same files never mixed in, each folder locked once however its files
// spell it, and the old file kept as a backup as it is replaced.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <cstddef>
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
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/unfinished_files.h"

namespace fs = std::filesystem;

namespace {

using rt_test::read;
using rt_test::replace;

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

// A file asked to keep the file it replaces keeps it under the first
// free backup name as it is put in place, batch or not: nothing when it
// is dropped, when nothing was there, or when the request had ended
// before the file was placed; and when every backup name is taken the
// old file stays and the new one is not put in place.
TEST(OutputBatch, TheOldFileGoesToItsBackupNameAsTheNewOneTakesItsPlace) {
  rt_test::TempDir dir;
  const std::string obj = dir.write("a.obj", "old");
  const std::string fresh = dir.str() + "/b.obj";
  {
    const LX_Backup_When_Replaced keep(obj), keep_fresh(fresh);
    {
      LX_Output_Batch dropped;
      ASSERT_TRUE(replace(obj, "dropped"));
    }
    EXPECT_FALSE(fs::exists(dir.path() / "a.bak"));
    {
      LX_Output_Batch together;
      ASSERT_TRUE(replace(obj, "first"));
      ASSERT_TRUE(replace(fresh, "fresh"));
      EXPECT_FALSE(fs::exists(dir.path() / "a.bak")) << "not before the file is put in place";
      EXPECT_TRUE(together.Publish());
    }
    EXPECT_EQ(read(obj), "first");
    EXPECT_EQ(read(dir.str() + "/a.bak"), "old");
    EXPECT_FALSE(fs::exists(dir.path() / "b.bak"));
    ASSERT_TRUE(replace(obj, "second"));  // no batch: at once
    EXPECT_EQ(read(dir.str() + "/a.bk1"), "first");
  }
  ASSERT_TRUE(replace(obj, "third"));
  EXPECT_FALSE(fs::exists(dir.path() / "a.bk2"));

  for (int i = 2; i <= 999; ++i) {
    std::string extension = ".bk1";
    const std::string digits = std::to_string(i);
    extension.replace(extension.size() - digits.size(), digits.size(), digits);
    dir.write("a" + extension);
  }
  rt_test::Capture capture;
  const LX_Backup_When_Replaced keep(obj);
  LX_Output_Batch together;
  ASSERT_TRUE(replace(obj, "fourth"));
  EXPECT_FALSE(together.Publish());
  EXPECT_EQ(capture.count("ERR_BACKUP_NAMES_TAKEN"), 1);
  EXPECT_EQ(read(obj), "third");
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

#if defined(__x86_64__)
// Traps every exclusive create of a new file's temporary (mode 0666): just
// before it, another program makes a file at that name, and a signal's
// handler removes every name known; the create then fails as it would. A
// later create is made for real (mode 0600, which passes the trap).
std::atomic<int> creates_trapped{0}, others_removed{0};

void before_exclusive_create(int, siginfo_t*, void* context) {
  greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  const auto* name = reinterpret_cast<const char*>(registers[REG_RSI]);
  if (creates_trapped++ > 0) {
    registers[REG_RAX] = ::syscall(SYS_openat, registers[REG_RDI], name, registers[REG_RDX], 0600);
    if (registers[REG_RAX] < 0) registers[REG_RAX] = -errno;
    return;
  }
  const int other = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (other >= 0) ::close(other);
  LX_Remove_Unfinished_Files();
  if (::access(name, F_OK) != 0) others_removed.store(1);
  registers[REG_RAX] = -EEXIST;
}

bool trap_exclusive_creates() {
  struct sigaction action {};
  action.sa_sigaction = before_exclusive_create;
  action.sa_flags = SA_SIGINFO;
  if (::sigaction(SIGSYS, &action, nullptr) != 0) return false;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_EXCL, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[3])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0666, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#endif

// A temporary's name is known to the signal guard only once the exclusive
// create has made the file ours: a signal that comes while the name is
// another program's file must leave that file alone.
TEST(ReplacedFiles, ASignalNeverRemovesAFileThatIsNotYetOurs) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the create is trapped on x86-64 only";
#else
  rt_test::TempDir dir;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!trap_exclusive_creates()) ::_exit(7);
    LX_Replacement file;
    const int fd = file.Create(dir.str() + "/new.stl");
    if (fd < 0) ::_exit(3);
    ::close(fd);
    ::_exit(others_removed.load() ? 1 : creates_trapped.load() == 2 && file.Place_Now() ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 7) {
    GTEST_SKIP() << "no seccomp filter here";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a signal removed another program's file";
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.path().filename() == "new.stl" ? 1 : 10;
  EXPECT_EQ(files, 11) << "the new file and the other program's";
#endif
}

// One folder however the batch's files spell it (relative, whole, with
// "//", "." or "..", through a link): locked once, so that publishing
// ends, with every file in place. Run in a child that an alarm ends,
// should the second lock wait on the first.
TEST(OutputBatch, OneFolderUnderManySpellingsIsLockedOnce) {
  rt_test::TempDir dir;
  fs::create_directories(dir.path() / "out");
  fs::create_directory_symlink("out", dir.path() / "via");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(vx_test_support::kHangSeconds);
    rt_test::ScopedCwd in(dir.path());
    const std::string whole = dir.str() + "/out";
    const std::vector<std::string> names = {"out/a", "./out/b", whole + "/c", whole + "//d", whole + "/../out/e",
                                            "via/f", "out/./g"};
    LX_Output_Batch together;
    for (const std::string& name : names)
      if (!replace(name, name)) ::_exit(3);
    if (!together.Publish()) ::_exit(4);
    for (const std::string& name : names)
      if (read(name) != name) ::_exit(5);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "publishing never ended" : "status " + std::to_string(status));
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

// A device or pipe at the name (or at the end of a link there) is written
// into, as writing into the old file would be: a file renamed over it
// would take the device's place. Without following links the link itself
// is replaced, as a name given by a scene is.
TEST(ReplacedFiles, ADeviceOrPipeIsWrittenIntoNotReplaced) {
  rt_test::TempDir dir;
  fs::create_symlink("/dev/null", dir.path() / "null.tif");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.tif").c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::mknod((dir.path() / "node.tif").c_str(), S_IFCHR | 0644, ::makedev(1, 3)), 0);
  std::string piped;
  std::thread reader([&] {
    const int fd = ::open((dir.path() / "pipe.tif").c_str(), O_RDONLY);
    char buffer[64];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) piped.append(buffer, std::size_t(n));
    if (fd >= 0) ::close(fd);
  });
  for (const char* name : {"null.tif", "pipe.tif", "node.tif"}) {
    if (!root && std::string(name) == "node.tif") continue;  // mknod needs root
    SCOPED_TRACE(name);
    const std::string path = dir.str() + "/" + name;
    const auto kind = fs::status(path).type();
    ASSERT_TRUE(replace(path, "frame"));
    EXPECT_EQ(fs::status(path).type(), kind);
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(path)), std::string(name) == "null.tif");
  }
  reader.join();
  EXPECT_EQ(piped, "frame");
  LX_Replacement link_goes;
  const int fd = link_goes.Create(dir.str() + "/null.tif", false);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(link_goes.Place("test()", dir.str() + "/null.tif"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "null.tif")));
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".vxtmp-"), std::string::npos) << e.path();
}

// A writer that goes back in its file (to fill in a size) writes a pipe
// whole first, into a private temporary in the temporary folder (the
// pipe's folder may take no file): the reader gets the file as finished
// once its set is in place (at once without a batch), and nothing when
// the set stays out (a partner that cannot be put in place, an export
// that failed) or the file is discarded. A device that seeks (/dev/null)
// is written into as it stands.
TEST(ReplacedFiles, AWriterThatSeeksGivesAPipeItsWholeFileOnceItsSetIsInPlace) {
  rt_test::TempDir dir;
  const std::string pipe = dir.str() + "/pipe.tif";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(dir.path() / "spare");
  const std::string spare = dir.str() + "/spare";
  const rt_test::ScopedEnv tmpdir("TMPDIR", spare.c_str());
  enum class End { placed_alone, set_in_place, partner_refused, set_dropped, discarded };
  const struct {
    End end;
    const char* what;
    bool given;
  } cases[] = {
      {End::placed_alone, "placed without a batch", true},
      {End::set_in_place, "its set put in place", true},
      {End::partner_refused, "a partner of its set meets a folder at its name", false},
      {End::set_dropped, "its set dropped", false},
      {End::discarded, "discarded", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string piped;
    std::thread reader([&] {
      const int fd = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[64];
      for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) piped.append(buffer, std::size_t(n));
      if (fd >= 0) ::close(fd);
    });
    const std::string partner = dir.str() + "/partner.txt";
    fs::remove_all(partner);
    bool published = false;
    {
      std::optional<LX_Output_Batch> batch;
      if (c.end != End::placed_alone) batch.emplace();
      LX_Replacement file;
      const int fd = file.Create(pipe, true, true);
      if (fd < 0) {
        ADD_FAILURE() << std::strerror(errno);
        ::close(::open(pipe.c_str(), O_WRONLY | O_CLOEXEC));  // lets the reader go
        reader.join();
        break;
      }
      EXPECT_EQ(fs::path(file.Written()).parent_path(), fs::path(spare));
      EXPECT_EQ(::write(fd, "....body", 8), 8);
      EXPECT_EQ(::lseek(fd, 0, SEEK_SET), 0);
      EXPECT_EQ(::write(fd, "head", 4), 4);
      ::close(fd);
      if (c.end == End::discarded) {
        file.Discard();
      } else {
        EXPECT_TRUE(file.Place("test()", pipe));
      }
      if (c.end == End::partner_refused) {
        EXPECT_TRUE(rt_test::replace(partner, "partner"));
        fs::remove(partner);
        fs::create_directory(partner);
      } else if (c.end == End::set_in_place) {
        EXPECT_TRUE(rt_test::replace(partner, "partner"));
      }
      const rt_test::Capture reports;
      if (c.end == End::set_in_place || c.end == End::partner_refused) published = batch->Publish();
    }
    reader.join();
    EXPECT_EQ(piped, c.given ? "headbody" : "");
    EXPECT_EQ(published, c.end == End::set_in_place);
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    EXPECT_EQ(rt_test::names_in(spare), "");
  }
  LX_Replacement device;
  const int fd = device.Create("/dev/null", true, true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(device.Written(), "/dev/null");
  ::close(fd);
  EXPECT_TRUE(device.Place("test()", "/dev/null"));
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".vxtmp-"), std::string::npos) << e.path();
}

// Two runs put the same pair of files in place at the same moment, round
// after round: after each round both files come from one run. Without a
// lock the renames interleave (one run's first file beside the other's
// second) in about a quarter of the rounds.
TEST(OutputBatch, TwoRunsPuttingTheSameFilesInPlaceLeaveOneWholeSet) {
  rt_test::TempDir dir;
  const std::string obj = dir.str() + "/out.obj", mtl = dir.str() + "/out.mtl";
  constexpr int kRounds = 80;
  struct Shared {
    std::atomic<int> arrived[3 * kRounds];
    std::atomic<int> mixed;
  };
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* shared = new (memory) Shared{};
  // Both runs wait here until the other comes.
  auto meet = [shared](int at) {
    shared->arrived[at].fetch_add(1);
    while (shared->arrived[at].load() < 2) std::this_thread::yield();
  };
  pid_t runs[2];
  for (int run = 0; run < 2; ++run) {
    runs[run] = ::fork();
    ASSERT_GE(runs[run], 0);
    if (runs[run] != 0) continue;
    const std::string mine = "run " + std::to_string(run);
    for (int round = 0; round < kRounds; ++round) {
      {
        LX_Output_Batch together;
        if (!replace(obj, mine) || !replace(mtl, mine)) ::_exit(3);
        meet(3 * round);
        if (!together.Publish()) ::_exit(4);
      }
      meet(3 * round + 1);
      if (run == 0 && read(obj) != read(mtl)) shared->mixed.fetch_add(1);
      meet(3 * round + 2);
    }
    ::_exit(0);
  }
  for (const pid_t run : runs) {
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(shared->mixed.load(), 0) << "rounds of " << kRounds << " that left one run's OBJ beside the other's MTL";
  ::munmap(memory, sizeof(Shared));
}

}  // namespace
