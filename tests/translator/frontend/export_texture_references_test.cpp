// The one decision of what a written file names for a texture image: the
// converted image, the source where it is, or the scene's name with one
// warning; the path from the written file's folder (through links as the
// system walks them) or whole; no second search of the inputs' folders; and the
// byte copy of an image that only changes its name.
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>

#include "export_io_test_support.h"
#include "frontend_test_support.h"
#include "tests/support/scene_images.h"
#include "toolkit/runtime/run_inputs.h"
#include "translator/frontend/export_texture_references.h"

using namespace export_io_test;

namespace {

namespace fs = std::filesystem;

class Texture_References_Test : public Export_IO_Test {
 protected:
  void SetUp() override {
    Export_IO_Test::SetUp();
    for (const char* folder : {"models/maps", "out/deep"}) fs::create_directories(dir / folder);
    for (const char* made : {"models/maps/Wood.jpg", "out/deep/Here.tga"}) {
      const auto r = vx_test_support::Run_Program("/usr/bin/convert", {"-size", "4x2", "xc:peru", made}, dir.path);
      ASSERT_EQ(r.status, 0) << r.err;
    }
    // An image of no type the readers know, by its bytes or its name.
    vx_test_support::Write_File(dir / "models/odd.xyz", std::string(64, '\x7f'));
    LX_Forget_Input_Folders();
  }
  void TearDown() override {
    LX_Forget_Input_Folders();
    Export_IO_Test::TearDown();
  }
  std::string canonical(const std::string& name) const { return fs::weakly_canonical(dir / name).string(); }
  // A name as the scene hands it to the writer, read from the current folder.
  const char* as_read(const char* name) { return read_.emplace_back(vx_test_support::As_Read(name)).c_str(); }
  vx_test_support::Scratch_Dir dir;
  std::deque<std::string> read_;
};

TEST_F(Texture_References_Test, PathsFromTheWrittenFileOrWhole) {
  vx_test_support::Current_Directory here(dir.path);
  struct Case {
    const char* written;
    const char* image;
    Texture_Path_Form form;
    std::string expected;
  };
  const Case cases[] = {
      {"out/deep/q.mtl", "out/deep/Here.tga", Texture_Path_Form::Relative, "Here.tga"},
      {"out/deep/q.mtl", "models/maps/Wood.jpg", Texture_Path_Form::Relative, "../../models/maps/Wood.jpg"},
      {"out/deep/q.mtl", "./out/../out/deep/x.tif", Texture_Path_Form::Relative, "x.tif"},
      {"out/deep/q.mtl", "out/deep/Here.tga", Texture_Path_Form::Absolute, canonical("out/deep/Here.tga")},
      // Nothing shared but the root: the whole path, not a climb to it.
      {"out/deep/q.mtl", "/usr/share/x.jpg", Texture_Path_Form::Relative, "/usr/share/x.jpg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Export_IO_Path_From(c.written, c.image, c.form), c.expected) << c.written << " " << c.image;
  // A folder reached through a link: the reader's system walks ".." from
  // where the link points.
  fs::create_directories(dir / "real/a");
  fs::create_directory_symlink(dir / "real/a", dir / "linked");
  EXPECT_EQ(Export_IO_Path_From("linked/q.mtl", "models/maps/Wood.jpg", Texture_Path_Form::Relative),
            "../../models/maps/Wood.jpg");
}

TEST_F(Texture_References_Test, ConvertedSourceOrTheScenesNameWithOneWarning) {
  vx_test_support::Current_Directory here(dir.path);
  const std::string mtl = "out/deep/q.mtl";
  // Converted: found, read and of a type this build writes.
  Export_Texture_Reference r =
      Export_IO_Texture_Reference(as_read("models/maps/Wood.jpg"), mtl, "out/deep/Wood.tga", Lt_TARGA,
                                  Texture_Path_Form::Relative, "test()");
  EXPECT_TRUE(r.convert);
  EXPECT_EQ(r.reference, "Wood.tga");
  EXPECT_TRUE(fs::equivalent(r.source, dir / "models/maps/Wood.jpg"));
  // No conversion asked, or one into a type not written here, or from an
  // image not read here: the source where it is.
  r = Export_IO_Texture_Reference(as_read("models/maps/Wood.jpg"), mtl, "", nullptr, Texture_Path_Form::Relative, "test()");
  EXPECT_FALSE(r.convert);
  EXPECT_EQ(r.reference, "../../models/maps/Wood.jpg");
  EXPECT_EQ(count("WARN_EXPORT_TEXTURE_UNCONVERTED"), 0);
  r = Export_IO_Texture_Reference(as_read("models/maps/Wood.jpg"), mtl, "out/deep/Wood.psd", Lt_PSD,
                                  Texture_Path_Form::Relative, "test()");
  EXPECT_FALSE(r.convert);
  EXPECT_EQ(r.reference, "../../models/maps/Wood.jpg");
  r = Export_IO_Texture_Reference(as_read("models/odd.xyz"), mtl, "out/deep/odd.tga", Lt_TARGA, Texture_Path_Form::Relative,
                                  "test()");
  EXPECT_FALSE(r.convert);
  EXPECT_EQ(r.reference, "../../models/odd.xyz");
  EXPECT_EQ(count("WARN_EXPORT_TEXTURE_UNCONVERTED"), 2);
  // The target is the source itself: named, not converted onto itself.
  r = Export_IO_Texture_Reference(as_read("out/deep/Here.tga"), mtl, "out/deep/Here.tga", Lt_TARGA,
                                  Texture_Path_Form::Relative, "test()");
  EXPECT_FALSE(r.convert);
  EXPECT_EQ(r.reference, "Here.tga");
  // An absolute name found where it says stays as given (the first name a
  // scene gives a file is the one it keeps: this is a scene of its own).
  remove_image_nodes();
  const std::string whole = (dir / "models/maps/Wood.jpg").string();
  r = Export_IO_Texture_Reference(as_read(whole.c_str()), mtl, "", nullptr, Texture_Path_Form::Relative, "test()");
  EXPECT_EQ(r.reference, whole);
  // Missing: the scene's name, one warning naming it and the reference.
  EXPECT_EQ(count("WARN_EXPORT_TEXTURE_MISSING"), 0);
  r = Export_IO_Texture_Reference(as_read("maps\\Gone.jpg"), mtl, "out/deep/Gone.tga", Lt_TARGA, Texture_Path_Form::Relative,
                                  "test()");
  EXPECT_FALSE(r.convert);
  EXPECT_TRUE(r.source.empty());
  EXPECT_EQ(r.reference, "maps\\Gone.jpg");
  ASSERT_EQ(count("WARN_EXPORT_TEXTURE_MISSING"), 1);
  const std::string& text = vx_reports::find("WARN_EXPORT_TEXTURE_MISSING")->text;
  EXPECT_NE(text.find("'maps\\Gone.jpg' is not found"), std::string::npos) << text;
  EXPECT_NE(text.find("'out/deep/q.mtl' refers to it as 'maps\\Gone.jpg'"), std::string::npos) << text;
}

// A name is found where the file naming it is read (the scene's image
// then stands for the file found, by its whole path), never afterwards by
// a search of the inputs' folders: there a name that found nothing where
// it was read would find another input's image of that name.
TEST_F(Texture_References_Test, ANameIsNotSearchedForAgainInTheInputsFolders) {
  vx_test_support::Current_Directory here(dir / "out");
  LX_Note_Input_Folder((dir / "models" / "q.obj").string());
  LX_Note_Input_Folder((dir / "models" / "maps" / "x.obj").string());
  for (const char* name : {"maps/Wood.jpg", "C:\\textures\\Wood.jpg"}) {
    const Export_Texture_Reference r =
        Export_IO_Texture_Reference(name, "deep/q.mtl", "", nullptr, Texture_Path_Form::Relative, "test()");
    EXPECT_TRUE(r.source.empty()) << name;
    EXPECT_EQ(r.reference, name);
  }
  const std::string found = (dir / "models" / "maps" / "Wood.jpg").string();
  const Export_Texture_Reference r =
      Export_IO_Texture_Reference(found.c_str(), "deep/q.mtl", "", nullptr, Texture_Path_Form::Relative, "test()");
  EXPECT_EQ(r.source, found);
  EXPECT_EQ(r.reference, found) << "an absolute name stays as given";
  LX_Forget_Input_Folders();
  EXPECT_TRUE(LX_Input_Folders().empty());
}

TEST_F(Texture_References_Test, ACopyKeepsTheBytesUnderTheNewName) {
  vx_test_support::Current_Directory here(dir.path);
  ASSERT_TRUE(Export_IO_Copy_Texture_Image("models/maps/Wood.jpg", "out/deep/WOOD.JPG", "test()"));
  EXPECT_EQ(vx_test_support::Read_File(dir / "out/deep/WOOD.JPG"),
            vx_test_support::Read_File(dir / "models/maps/Wood.jpg"));
  EXPECT_TRUE(Export_IO_Copy_Texture_Image("out/deep/WOOD.JPG", "out/deep/../deep/WOOD.JPG", "test()"))
      << "a file onto itself is left alone";
  EXPECT_FALSE(Export_IO_Copy_Texture_Image("models/none.jpg", "out/deep/NONE.JPG", "test()"));
  EXPECT_FALSE(fs::exists(dir / "out/deep/NONE.JPG"));
}

}  // namespace
