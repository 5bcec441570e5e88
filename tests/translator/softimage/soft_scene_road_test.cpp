// The Softimage scene road as a new user takes it, through the real vx: a
// textured OBJ (tests/fixtures/softimage/make_textured_obj.py, JPEG maps by
// cjpeg) saved as a scene into a fresh database, then read back from its
// description into Wavefront. Neither run may print an ERROR line; assimp
// must find the input's faces and box in what comes back, and every map
// the materials name must exist. Descriptions that are empty or cut short
// end with status 1 and name their file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_line;
using exporter_test::listed_number;
using vx_test_support::Run_Result;

class Soft_Scene_Road : public ::testing::Test {
 protected:
  void SetUp() override {
    // The start-up files of a fresh installation.
    vx_test_support::Write_File(dir / "setup.ini", "");
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "translator/frontend/data/envvar.ini", dir / "envvar.ini");
    ASSERT_EQ(run("/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/make_softimage_db.py", "DB"}).status, 0);
  }
  void make_model(bool with_flare) {
    std::vector<std::string> args{std::string(VX_FIXTURES_DIR) + "/softimage/make_textured_obj.py", "."};
    if (!with_flare) args.push_back("--without-flare");
    const Run_Result made = run("/usr/bin/python3", args);
    ASSERT_EQ(made.status, 0) << made.err;
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Run_Result run(const std::string& program, const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Program(program, arguments, dir.path);
  }
  Run_Result save() {
    return vx({"-o=soft", "-out-soft-output-scene-file=on", "-out-soft-resource-directory=" + resources,
               "-out-soft-database-directory=DB", "lander.obj"});
  }
  Run_Result load(const std::string& description) {
    return vx({"-i=soft", "-in-soft-resource-dir-path=" + resources, "-o=wave", "-od=out", description});
  }
  const std::string resources = std::string(VX_SOURCE_DIR) + "/dbdk/data";
  vx_test_support::Scratch_Dir dir;
};

TEST_F(Soft_Scene_Road, ATexturedModelGoesThroughADatabaseWithoutAnError) {
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  make_model(true);
  const Run_Result saved = save();
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  EXPECT_EQ((saved.out + saved.err).find("ERROR"), std::string::npos) << saved.out << saved.err;
  EXPECT_TRUE(fs::exists(dir / "DB/SCENES/lander.1-0.dsc"));
  EXPECT_TRUE(fs::exists(dir / "DB/SETUP_SOFT/lander.1-0.sts"));
  for (const char* picture : {"hull.pic", "roof.pic", "fin.pic", "engineflare1.pic"})
    EXPECT_TRUE(fs::exists(dir / "DB/PICTURES" / picture)) << picture;

  const Run_Result back = load("DB/SCENES/lander.1-0.dsc");
  ASSERT_EQ(back.status, 0) << back.out << back.err;
  EXPECT_EQ((back.out + back.err).find("ERROR"), std::string::npos) << back.out << back.err;
  // Its description tells nothing of its format: without "-i soft" (the
  // usage says ".dsc only with -i") the scene is not guessed.
  const Run_Result guessed = vx({"-in-soft-resource-dir-path=" + resources, "-o=wave", "-od=guessed",
                                 "DB/SCENES/lander.1-0.dsc"});
  EXPECT_EQ(guessed.status, 1) << guessed.out << guessed.err;
  EXPECT_NE(guessed.err.find("could not be automatically\ndetermined"), std::string::npos) << guessed.err;
  EXPECT_FALSE(fs::exists(dir / "guessed"));
  const Run_Result in = run("/usr/bin/assimp", {"info", "lander.obj"});
  const Run_Result out = run("/usr/bin/assimp", {"info", "out/lander.obj"});
  ASSERT_EQ(in.status, 0) << in.err;
  ASSERT_EQ(out.status, 0) << out.out << out.err;
  EXPECT_EQ(listed_number(out.out, "Faces:"), listed_number(in.out, "Faces:")) << out.out << in.out;
  EXPECT_EQ(listed_line(out.out, "Minimum point"), listed_line(in.out, "Minimum point"));
  EXPECT_EQ(listed_line(out.out, "Maximum point"), listed_line(in.out, "Maximum point"));
  // The materials that come back name the pictures the export wrote.
  std::istringstream mtl(vx_test_support::Read_File(dir / "out/lander.mtl"));
  int maps = 0;
  for (std::string word; mtl >> word;) {
    if (word != "map_Kd") continue;
    std::string picture;
    mtl >> picture;
    ++maps;
    EXPECT_TRUE(fs::exists(picture)) << picture;
  }
  EXPECT_EQ(maps, 4);
}

TEST_F(Soft_Scene_Road, AMissingMapIsNamedWithWhereItWasSought) {
  make_model(false);
  const Run_Result saved = save();
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  const std::string said = saved.out + saved.err;
  EXPECT_NE(said.find("'.\\engineflare1.jpg' is not found; vx looked for it in"), std::string::npos) << said;
  EXPECT_NE(said.find(dir.path.string()), std::string::npos) << said;
  EXPECT_EQ(said.find("no usable name"), std::string::npos) << said;
  EXPECT_EQ(said.find("ERROR"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(dir / "DB/PICTURES/engineflare1.pic"));
  EXPECT_TRUE(fs::exists(dir / "DB/PICTURES/hull.pic"));
  const Run_Result back = load("DB/SCENES/lander.1-0.dsc");
  EXPECT_EQ(back.status, 0) << back.out << back.err;
  EXPECT_EQ((back.out + back.err).find("ERROR"), std::string::npos) << back.out << back.err;
}

TEST_F(Soft_Scene_Road, AnEmptyOrCutDescriptionEndsWithStatusOne) {
  make_model(true);
  ASSERT_EQ(save().status, 0);
  const std::string whole = vx_test_support::Read_File(dir / "DB/SCENES/lander.1-0.dsc");
  ASSERT_NE(whole.find('\n'), std::string::npos);
  vx_test_support::Write_File(dir / "DB/SCENES/empty.dsc", "");
  vx_test_support::Write_File(dir / "DB/SCENES/cut.dsc", whole.substr(0, whole.find('\n') + 1));
  for (const char* name : {"empty.dsc", "cut.dsc"}) {
    SCOPED_TRACE(name);
    const Run_Result r = load(std::string("DB/SCENES/") + name);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find((dir / "DB/SCENES" / name).string()), std::string::npos) << r.out << r.err;
  }
}

}  // namespace
