// The environment a test hands a program: the test's settings replace the
// inherited variables of their names (a program reads the first of two),
// the inherited LM_ variables go, and a later setting of a name wins.
#include "tests/support/program_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/translator/frontend/frontend_test_support.h"

namespace {

TEST(ProgramEnvironment, TheTestsSettingsReplaceTheInheritedOnes) {
  const char* inherited_entries[] = {"PATH=/bin", "TMPDIR=/caller", "LM_SEARCHPATH_DEFAULT=/caller", "HOME=/root",
                                     nullptr};
  char* const* inherited = const_cast<char* const*>(inherited_entries);
  struct Case {
    const char* what;
    std::vector<std::string> settings, expected;
  } cases[] = {
      {"nothing set", {}, {"PATH=/bin", "TMPDIR=/caller", "HOME=/root"}},
      {"the caller's TMPDIR replaced", {"TMPDIR=/test"}, {"PATH=/bin", "TMPDIR=/test", "HOME=/root"}},
      {"an empty TMPDIR replaces it too", {"TMPDIR="}, {"PATH=/bin", "TMPDIR=", "HOME=/root"}},
      {"a longer name is another variable",
       {"TMPDIRS=/x"},
       {"PATH=/bin", "TMPDIR=/caller", "HOME=/root", "TMPDIRS=/x"}},
      {"LM_ variables only as the test sets them",
       {"LM_SEARCHPATH_DEFAULT=/test"},
       {"PATH=/bin", "TMPDIR=/caller", "HOME=/root", "LM_SEARCHPATH_DEFAULT=/test"}},
      {"the later of two settings",
       vx_test::Vx_Environment("/test", {"LM_SEARCHPATH_OBJECTS=models"}),
       {"PATH=/bin", "TMPDIR=/caller", "HOME=/root", "LM_SEARCHPATH_DEFAULT=/test", "LM_SEARCHPATH_OBJECTS=models"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vx_test::Program_Environment(c.settings, inherited), c.expected);
  }
}

// A test's own sanitizer options go after the caller's, which it keeps.
TEST(ProgramEnvironment, ATestsSanitizerOptionsFollowTheCallers) {
  struct Case {
    const char* inherited;
    const char* expected;
  } cases[] = {
      {nullptr, "ASAN_OPTIONS=detect_leaks=0"},
      {"", "ASAN_OPTIONS=detect_leaks=0"},
      {"abort_on_error=1:detect_leaks=1", "ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:detect_leaks=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inherited ? c.inherited : "no ASAN_OPTIONS");
    EXPECT_EQ(vx_test::Asan_Options("detect_leaks=0", c.inherited), c.expected);
  }
}

// What a started program sees: the TMPDIR the test names, once, whatever
// the caller's.
TEST(ProgramEnvironment, AStartedProgramSeesTheTestsVariable) {
  const vx_test_support::Scratch_Dir dir;
  for (const char* folder : {"caller", "test"}) std::filesystem::create_directory(dir / folder);
  const vx_test_support::Scoped_Env caller("TMPDIR", (dir / "caller").c_str());
  const vx_test_support::Run_Result r =
      vx_test_support::Run_Program("/usr/bin/env", {}, dir.path, {"TMPDIR=" + (dir / "test").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> seen;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("TMPDIR=")) seen.push_back(line);
  EXPECT_EQ(seen, std::vector<std::string>{"TMPDIR=" + (dir / "test").string()});
}

}  // namespace
