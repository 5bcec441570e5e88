// The signals that end a run: each of them, Ctrl-\ among them, removes
// every file not yet whole and then ends the process as it would have; a
// second one that comes while the files are being removed (a double
// Ctrl-C, timeout signalling vx and its process group) waits until they
// are all gone.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "report_capture.h"
#include "toolkit/runtime/unfinished_files.h"

namespace fs = std::filesystem;

namespace {

std::size_t entries(const fs::path& folder) {
  std::size_t n = 0;
  for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

// A child that keeps files of `folder` known under the guard, says so on
// `ready` and waits for a signal: "first", then `phantoms` names of files
// that are not there (each a removal to try), then `count` files. A second
// thread waits too, as a library's thread may: a signal that comes while
// the first is handled goes to it. No core file for SIGQUIT.
pid_t start_guarded_child(const fs::path& folder, int count, int phantoms, int ready) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  LX_Output_Interrupt_Guard guard;
  std::vector<LX_Unfinished_File> names;
  names.reserve(static_cast<std::size_t>(1 + phantoms + count));
  auto known = [&](const std::string& name, bool made) {
    if (made) std::ofstream((folder / name).string()) << "x";
    names.emplace_back((folder / name).string());
  };
  known("first", true);
  for (int i = 0; i < phantoms; ++i) known("phantom" + std::to_string(i), false);
  for (int i = 0; i < count; ++i) known("part" + std::to_string(i), true);
  std::thread([] {
    for (;;) ::pause();
  }).detach();
  if (::write(ready, "r", 1) != 1) ::_exit(3);
  for (;;) ::pause();
}

void wait_until_ready(int ready) {
  char c = 0;
  ASSERT_EQ(::read(ready, &c, 1), 1);
}

// Each ending signal removes the files and ends the process by itself.
TEST(EndingSignals, EachRemovesTheUnfinishedFilesAndEndsTheRun) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(signal_number));
    rt_test::TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = start_guarded_child(dir.path(), 3, 0, ready[1]);
    ASSERT_GT(child, 0);
    wait_until_ready(ready[0]);
    ::kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(entries(dir.path()), 0u);
  }
}

// The second signal is sent as soon as the first file is gone, while the
// handler still has forty thousand names to go: the files among the
// last of them go all the same.
TEST(EndingSignals, ASecondSignalWaitsUntilEveryFileIsRemoved) {
  constexpr int kFiles = 20, kPhantoms = 40000;
  for (const int second : {SIGINT, SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(second));
    rt_test::TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = start_guarded_child(dir.path(), kFiles, kPhantoms, ready[1]);
    ASSERT_GT(child, 0);
    wait_until_ready(ready[0]);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.str().c_str(), IN_DELETE), 0);
    ::kill(child, SIGINT);
    pollfd deleted{watch, POLLIN, 0};
    const bool removing = ::poll(&deleted, 1, 30000) == 1;
    ::kill(child, second);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(watch);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(removing) << "no file was removed";
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(entries(dir.path()), 0u) << "of " << kFiles + 1;
  }
}

}  // namespace
