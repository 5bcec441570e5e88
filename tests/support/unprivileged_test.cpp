// A run as an unprivileged user works in a folder that user reaches by its
// full name, even when the temporary folder lies inside a folder closed to
// it; a run it cannot make fails the test, saying why.
#include "tests/support/unprivileged.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/translator/frontend/frontend_test_support.h"

namespace fs = std::filesystem;

namespace {

// TMPDIR inside a folder of mode 0700, as under `mktemp -d`.
TEST(UnprivilegedFolder, IsMadeWhereTheUserReachesIt) {
  const vx_test_support::Scratch_Dir outer;
  ASSERT_EQ(::chmod(outer.path.c_str(), 0700), 0);
  fs::create_directory(outer / "tmp");
  ASSERT_EQ(::chmod((outer / "tmp").c_str(), 01777), 0);
  const vx_test_support::Scoped_Env tmpdir("TMPDIR", (outer / "tmp").c_str());

  const vx_test::Unprivileged_Folder home;
  ASSERT_EQ(home.problem, "");
  if (vx_test::Running_As_Root()) {
    EXPECT_EQ(home.path.parent_path(), "/tmp");
  }
  // The user makes a file there by its full name.
  const auto command = vx_test::Unprivileged({"/usr/bin/touch", (home / "made").string()});
  const auto made = vx_test_support::Run_Program(command.front(), {command.begin() + 1, command.end()}, "/");
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(fs::exists(home / "made"));
}

// A folder closed to the user: the run fails the test, saying so.
TEST(UnprivilegedRun, AFolderTheUserCannotEnterFailsTheTest) {
  const vx_test::Unprivileged_Folder home;
  ASSERT_EQ(home.problem, "");
  fs::create_directory(home / "closed");
  ASSERT_EQ(::chmod((home / "closed").c_str(), 0), 0);
  vx_test_support::Run_Result r;
  EXPECT_NONFATAL_FAILURE(r = vx_test_support::Run_Vx_Unprivileged({"-o=stl", "part.obj"}, home / "closed"),
                          "that user cannot work in '" + (home / "closed").string() + "'");
  EXPECT_EQ(r.status, -1);
  ::chmod((home / "closed").c_str(), 0700);
}

}  // namespace
