// Names claimed once per run: two owners never share one, however the
// names compare in case or spell their folder; one owner gets its name
// back; a claim of a folder removed since is no one's; a pipe, a device
// or a folder at the name is refused and counted.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "report_capture.h"
#include "toolkit/runtime/name_claims.h"
#include "toolkit/runtime/run_inputs.h"

namespace fs = std::filesystem;

namespace {

class NameClaims : public ::testing::Test {
 protected:
  void SetUp() override { LX_Forget_Run_Inputs(); }
  void TearDown() override { LX_Forget_Run_Inputs(); }
  rt_test::TempDir dir;
};

TEST_F(NameClaims, TwoOwnersNeverShareOneName) {
  const std::string red = LX_Claim_Owner_Of_File(dir.write("wood/diffuse.tga", "red"));
  const std::string blue = LX_Claim_Owner_Of_File(dir.write("metal/diffuse.tga", "blue"));
  const std::string also_red = LX_Claim_Owner_Of_File(dir.str() + "/wood/../wood/diffuse.tga");
  ASSERT_FALSE(red.empty());
  EXPECT_NE(red, blue);
  EXPECT_EQ(red, also_red);  // one file, however it is named
  fs::create_directories(dir.path() / "out");
  fs::create_symlink(dir.path() / "out", dir.path() / "link");
  const std::string out = dir.str() + "/out/";
  EXPECT_EQ(LX_Claim_Name(red, out + "diffuse.tif", "texture image", "test()"), LX_Claim_Answer::Claimed);
  // Its own again, by another spelling of the folder: shared.
  EXPECT_EQ(LX_Claim_Name(also_red, dir.str() + "/link/./diffuse.tif", "texture image", "test()"),
            LX_Claim_Answer::Claimed);
  // Its own again in another case: the name as it was first claimed, in
  // the folder as this claim spells it, so that no reference names a
  // spelling that was never made.
  std::string again;
  ASSERT_TRUE(LX_Claim_First_Free(red, [&](unsigned n) { return LX_Numbered_Name(dir.str() + "/link/DIFFUSE.TIF", n); },
                                  "texture image", "test()", &again));
  EXPECT_EQ(again, dir.str() + "/link/diffuse.tif");
  // Another image, by case or by the link to the folder: taken.
  for (const std::string& name : {out + "diffuse.tif", out + "DIFFUSE.TIF", dir.str() + "/link/Diffuse.tif"})
    EXPECT_EQ(LX_Claim_Name(blue, name, "texture image", "test()"), LX_Claim_Answer::Taken) << name;
  std::string claimed;
  ASSERT_TRUE(LX_Claim_First_Free(blue, [&](unsigned n) { return LX_Numbered_Name(out + "diffuse.tif", n); },
                                  "texture image", "test()", &claimed));
  EXPECT_EQ(claimed, out + "diffuse_1.tif");
  // Another folder is another name; forgotten, the name is free again.
  EXPECT_EQ(LX_Claim_Name(blue, dir.str() + "/diffuse.tif", "texture image", "test()"), LX_Claim_Answer::Claimed);
  LX_Forget_Name_Claims();
  EXPECT_EQ(LX_Claim_Name(blue, out + "diffuse.tif", "texture image", "test()"), LX_Claim_Answer::Claimed);
  // Outputs own what belongs to them: a material library of two OBJ files.
  EXPECT_EQ(LX_Claim_Name(LX_Claim_Owner_Of_Output(out + "S.obj"), out + "s.mtl", "material library", "test()"),
            LX_Claim_Answer::Claimed);
  EXPECT_EQ(LX_Claim_Name(LX_Claim_Owner_Of_Output(dir.str() + "/link/S.obj"), out + "s.mtl", "material library",
                          "test()"),
            LX_Claim_Answer::Claimed);
  EXPECT_EQ(LX_Claim_Name(LX_Claim_Owner_Of_Output(out + "s.obj"), out + "s.mtl", "material library", "test()"),
            LX_Claim_Answer::Taken);
}

// A folder removed since its claim (a program that writes many scenes) no
// longer holds a name, even where a new folder takes its inode; nor does
// an owner replaced by another file, even where the file system would give
// the new file the old one's inode at once (ext4 does): within a run, a
// file is what it was when the run met it.
TEST_F(NameClaims, AClaimOfWhatIsGoneIsNoOnes) {
  fs::create_directories(dir.path() / "out");
  const std::string name = dir.str() + "/out/a.tif";
  // Time after time, so that a freed inode handed on would be met.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::string first = LX_Claim_Owner_Of_File(dir.write("a.tga", "one"));
    ASSERT_EQ(LX_Claim_Name(first, name, "texture image", "test()"), LX_Claim_Answer::Claimed);
    fs::remove(dir.path() / "a.tga");
    const std::string second = LX_Claim_Owner_Of_File(dir.write("b.tga", "two"));
    const std::string third = LX_Claim_Owner_Of_File(dir.write("a.tga", "three"));  // at the first's name
    EXPECT_NE(second, first);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(LX_Claim_Name(third, name, "texture image", "test()"), LX_Claim_Answer::Claimed);
    EXPECT_EQ(LX_Claim_Name(second, name, "texture image", "test()"), LX_Claim_Answer::Taken);
    fs::remove(dir.path() / "a.tga");
    fs::remove(dir.path() / "b.tga");
  }
  // Its last owner gone, the name is another's.
  EXPECT_EQ(LX_Claim_Name(LX_Claim_Owner_Of_File(dir.write("c.tga", "four")), name, "texture image", "test()"),
            LX_Claim_Answer::Claimed);
  fs::remove_all(dir.path() / "out");
  fs::create_directories(dir.path() / "again");
  EXPECT_EQ(LX_Claim_Name(LX_Claim_Owner_Of_File(dir.write("d.tga", "five")), dir.str() + "/again/a.tif",
                          "texture image", "test()"),
            LX_Claim_Answer::Claimed);
  // Forgotten, the files held are let go.
  const auto descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto before = descriptors();
  LX_Forget_Name_Claims();
  EXPECT_LT(descriptors(), before);
}

// What stands at a name vx made: a pipe is never opened (that would wait
// for a reader), a device or a folder never written into; each is said,
// naming the file, and counted among the run's refused outputs.
TEST_F(NameClaims, APipeDeviceOrFolderAtTheNameIsRefused) {
  rt_test::Capture reports;
  const std::string owner = LX_Claim_Owner_Of_File(dir.write("a.tga"));
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.rgb").c_str(), 0600), 0);
  fs::create_directories(dir.path() / "folder.rgb");
  fs::create_symlink("/dev/null", dir.path() / "device.rgb");
  int refused = LX_Refused_Outputs();
  for (const char* name : {"pipe.rgb", "folder.rgb", "device.rgb"}) {
    const std::string path = dir.str() + "/" + name;
    std::string claimed;
    EXPECT_EQ(LX_Claim_Name(owner, path, "texture image", "test()"), LX_Claim_Answer::Refused) << name;
    EXPECT_FALSE(LX_Claim_First_Free(owner, [&](unsigned n) { return LX_Numbered_Name(path, n); }, "texture image",
                                     "test()", &claimed))
        << name;
    EXPECT_EQ(LX_Refused_Outputs(), refused += 2) << name;
  }
  EXPECT_EQ(reports.count("OUTERR_NAME_SPECIAL_FILE"), 6);
  bool named = false;
  for (const rt_test::Report& r : reports.all()) named = named || r.text.find(dir.str() + "/pipe.rgb") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST(NumberedName, NumbersGoBeforeTheExtension) {
  EXPECT_EQ(LX_Numbered_Name("out/x.rgb", 0), "out/x.rgb");
  EXPECT_EQ(LX_Numbered_Name("out/x.rgb", 1), "out/x_1.rgb");
  EXPECT_EQ(LX_Numbered_Name("out.d/x", 12), "out.d/x_12");
  EXPECT_EQ(LX_Numbered_Name("a.b.tif", 2), "a.b_2.tif");
}

}  // namespace
