// The run's inputs and outputs by what they are: a file removed and another
// made in its place, even on the freed inode at once (ext4 hands it on), is
// neither an input nor an output of the run; forgotten, the files held go.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "report_capture.h"
#include "toolkit/runtime/run_inputs.h"

namespace fs = std::filesystem;

namespace {

class RunInputs : public ::testing::Test {
 protected:
  void SetUp() override { LX_Forget_Run_Inputs(); }
  void TearDown() override { LX_Forget_Run_Inputs(); }
  rt_test::TempDir dir;
};

TEST_F(RunInputs, AFileMadeInARemovedOnesPlaceIsNeitherInputNorOutput) {
  const auto descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto before = descriptors();
  // Time after time, so that a freed inode handed on would be met.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::string input = dir.write("in.obj", "v 0 0 0\n");
    const std::string output = dir.write("out.stl", "solid\n");
    LX_Note_Run_Input(input);
    LX_Note_Run_Output(output);
    ASSERT_TRUE(LX_Is_Run_Input(input));
    ASSERT_TRUE(LX_Is_Run_Output(output));
    fs::remove(input);
    fs::remove(output);
    for (const char* name : {"new.obj", "in.obj", "out.stl"}) {
      const std::string made = dir.write(name, "another");
      EXPECT_FALSE(LX_Is_Run_Input(made)) << name;
      EXPECT_FALSE(LX_Is_Run_Output(made)) << name;
      fs::remove(made);
    }
  }
  EXPECT_GT(descriptors(), before);
  LX_Forget_Run_Inputs();
  EXPECT_EQ(descriptors(), before);
}

}  // namespace
