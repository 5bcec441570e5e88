// Files that replace others when memory runs short at each allocation in
// turn, from the first file made to the set put in place: the shortage
// leaves by exception, and then every temporary (and every second name of
// an old file) is gone, no name is left known to the signal handler, and
// the set is all old or all new (all old when the shortage left), with
// backups only beside new files.
// Allocations fail through this binary's own operator new
// (failing_allocations.h), so this test has a binary of its own.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "replacement_support.h"
#include "report_capture.h"
#include "tests/support/failing_allocations.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/runtime/unfinished_files.h"

namespace {

namespace fs = std::filesystem;

using rt_test::names_in;
using rt_test::read;
using rt_test::replace;

// Runs `write` with its memory run out at each allocation in turn, until
// it runs with none short, holding the folder to what a set that went in
// whole, or stayed out whole, leaves.
void each_shortage(const rt_test::TempDir& dir, const std::vector<std::string>& names, bool backups,
                   const std::function<void()>& write) {
  const std::size_t known = LX_Unfinished_File_Count();
  int short_runs = 0;
  for (long at = 0;; ++at) {
    SCOPED_TRACE("memory short at allocation " + std::to_string(at));
    for (const std::string& name : names) dir.write(name, "old " + name);
    bool shortage = false;
    {
      rt_test::Capture capture;
      vx_test::Fail_Allocations_After(at);
      try {
        write();
      } catch (const std::bad_alloc&) {
        shortage = true;
      }
      vx_test::Fail_Allocations_After(-1);
    }
    const std::string first = read(dir.str() + "/" + names.front());
    const bool placed = first == "new " + names.front();
    // The memory the set needs once in place is taken before: a shortage
    // never comes after an old file was replaced.
    EXPECT_FALSE(shortage && placed) << "short of memory once the set was in place";
    std::string expected;
    for (const std::string& name : names) {
      EXPECT_EQ(read(dir.str() + "/" + name), (placed ? "new " : "old ") + name);
      expected += (expected.empty() ? "" : " ") + name;
    }
    if (placed && backups) expected = "a.bak a.bk1 " + expected;
    ASSERT_EQ(names_in(dir.path()), expected);
    ASSERT_EQ(LX_Unfinished_File_Count(), known);
    for (const char* backup : {"a.bak", "a.bk1"}) fs::remove(dir.path() / backup);
    if (!shortage) break;
    ++short_runs;
    ASSERT_LT(at, 100000) << "the writes never ended without a shortage";
  }
  EXPECT_GT(short_runs, 0);
}

// The new content of `name` in `dir`, written and placed.
void replace_in(const rt_test::TempDir& dir, const std::string& name) {
  ASSERT_TRUE(replace(dir.str() + "/" + name, "new " + name));
}

TEST(ReplacedFilesShortOfMemory, OneFilePlacedAtOnce) {
  rt_test::TempDir dir;
  each_shortage(dir, {"a.stl"}, false, [&] { replace_in(dir, "a.stl"); });
}

TEST(ReplacedFilesShortOfMemory, ASetOfTwoWithAndWithoutBackups) {
  for (const bool backups : {false, true}) {
    SCOPED_TRACE(backups ? "with backups" : "without backups");
    rt_test::TempDir dir;
    each_shortage(dir, {"a.mtl", "a.obj"}, backups, [&] {
      std::optional<LX_Backup_When_Replaced> every;
      if (backups) every.emplace();
      LX_Output_Batch together;
      replace_in(dir, "a.obj");
      replace_in(dir, "a.mtl");
      together.Publish();
    });
  }
}

}  // namespace
