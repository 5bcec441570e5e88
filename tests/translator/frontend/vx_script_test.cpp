// Lumscript inputs of the real vx program: the echoed script on standard
// output, "quit", a script with errors as a failed input that is still
// exported, and a script's setenv, which cannot move the error log.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend_test_support.h"

using vx_test_support::Read_File;
using vx_test_support::Run_Vx;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class VxScript : public ::testing::Test {
 protected:
  vx_test_support::Run_Result run(const std::vector<std::string>& arguments) {
    return Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Scratch_Dir dir;
};

TEST_F(VxScript, QuitEndsTheProgramWithSuccess) {
  Write_File(dir / "q.scr", "printf((1 + 2) * 3);\nquit;\n");
  auto r = run({"-i=lm_scr", "-o=stl", "q.scr"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.out, "1> printf((1 + 2) * 3);\n\tAnswer = 9\n2> quit;\n")) << r.out;
  EXPECT_TRUE(contains(r.err, "'Quit' command found in script file 'q.scr'. Now terminating program.\n")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "q.stl"));
}

TEST_F(VxScript, AScriptWithErrorsIsAFailedInputThatIsStillExported) {
  Write_File(dir / "e.scr", "printf(2-1);\nprintf(4);\n");
  auto r = run({"-i=lm_scr", "-o=stl", "e.scr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "found near line 1, column 9 of script file 'e.scr'. Cause:\n--> parse error.\n"))
      << r.err;
  EXPECT_TRUE(contains(r.err, "Was not expecting: -1\n"));
  EXPECT_TRUE(contains(r.out, "\tAnswer = 4\n"));
  EXPECT_TRUE(contains(r.err, "Script file 'e.scr' was read with errors.\n"));
  EXPECT_FALSE(contains(r.out, "loaded successfully"));
  // The export step runs for the scene the script built.
  EXPECT_TRUE(std::filesystem::exists(dir / "e.stl"));

  Write_File(dir / "good.scr", "printf(4);\n");
  auto good = run({"-i=lm_scr", "-o=stl", "good.scr"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_TRUE(contains(good.out, "Script file 'good.scr' loaded successfully.\n"));
}

TEST_F(VxScript, QuitAfterAnErrorIsNoSuccess) {
  Write_File(dir / "q.scr", "printf(1 2);\nquit;\n");
  auto r = run({"-i=lm_scr", "-o=stl", "q.scr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "'Quit' command found in script file 'q.scr'"));
}

TEST_F(VxScript, SetenvCannotMoveTheErrorLog) {
  const std::filesystem::path elsewhere = dir / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  Write_File(dir / "s.scr", "setenv(LM_WORKING_DIR, \"" + elsewhere.string() + "\");\nprintf(!undefined);\n");
  auto r = run({"-i=lm_scr", "-o=stl", "s.scr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(Read_File(dir / "errors.log"), "variable 'undefined' is not defined"));
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "errors.log"));
}

}  // namespace
