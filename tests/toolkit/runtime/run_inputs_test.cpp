// The run's inputs and outputs by what they are: a file removed and another
// made in its place, even on the freed inode at once (ext4 hands it on), is
// neither an input nor an output of the run; forgotten, the files held go;
// a file the run made is its own, as it was made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "report_capture.h"
#include "toolkit/runtime/replaced_files.h"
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

// A file the run makes is its own once its set is in place: read back
// under its temporary name before (as a writer reads its image's size) it
// is no input, and a later export wanting it made the same way, from the
// same source, takes it; made another way, from another source, or once
// another file stands at its name, it is not the one wanted.
TEST_F(RunInputs, AFileTheRunMadeIsItsOwnAsMade) {
  const std::string source = dir.write("tex.tga", "pixels");
  const std::string other = dir.write("other.tga", "more pixels");
  const std::string target = (dir.path() / "tex.tif").string();
  const std::string made = LX_Made_From(source, "converted to TIFF");
  {
    LX_Output_Batch set;
    LX_Replacement file;
    const int fd = file.Create(target);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "image", 5), 5);
    ::close(fd);
    ASSERT_TRUE(file.Place("test", target));
    LX_Note_Output_Made_As(target, made);
    LX_Note_Run_Side_Input(LX_Output_Content(target));  // read back before it is in place
    ASSERT_TRUE(set.Publish());
  }
  EXPECT_FALSE(LX_Is_Run_Input(target));
  EXPECT_TRUE(LX_Is_Run_Output_Made_As(target, made));
  EXPECT_FALSE(LX_Is_Run_Output_Made_As(target, LX_Made_From(source, "converted to SGI")));
  EXPECT_FALSE(LX_Is_Run_Output_Made_As(target, LX_Made_From(other, "converted to TIFF")));
  EXPECT_FALSE(LX_Is_Run_Output_Made_As(target, ""));
  fs::remove(target);
  dir.write("tex.tif", "someone else's");
  EXPECT_FALSE(LX_Is_Run_Output_Made_As(target, made));
}

}  // namespace
