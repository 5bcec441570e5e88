// The writers reached only through the toolkit's export call (Detailer,
// Cinema 4D) name each image from where the written file stands, as every
// other writer does: an image as it stands by its path from the written
// file, one converted by the name it is written under, and a name that
// found no image as the scene gave it, with one warning. Nothing names a
// file that is not written (a PNG Detailer does not read stays a PNG).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/runtime/api/lx_export.h"
#include "translator/frontend/export_converters.h"

namespace {

namespace fs = std::filesystem;

struct Export_Call_Case {
  const char* name;
  LdToken* format;
  const char* asked;                 // the file name the export is given, in out/
  const char* written;               // the file it writes there
  std::vector<std::string> named;    // what the written file names
  std::vector<std::string> made;     // the images written beside it
};

class ExportCallReferences : public exporter_test::Exporter_Test {
 protected:
  void SetUp() override {
    Exporter_Test::SetUp();
    Register_Export_Converters();
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "out");
    for (const char* made : {"src/Tex.tga", "src/photo.png", "sgi:src/wood.rgb"}) {
      const auto r = exporter_test::run_tool("/usr/bin/convert", {"-size", "4x4", "xc:peru", made}, dir.path);
      ASSERT_EQ(r.status, 0) << r.err;
    }
  }
  int export_call(LdToken format, const std::string& file) {
    const char* names[] = {"filename", nullptr};
    path_ = (dir / "out" / file).string();
    void* values[] = {const_cast<char*>(path_.c_str()), nullptr};
    int status = -1;
    Lx_Export(&status, format, Lt_PARAMS, names, values, Lt_CMDEND);
    return status;
  }
  std::string path_;
};

TEST_F(ExportCallReferences, EveryMapNamesItsImageFromWhereTheFileIsWritten) {
  const vx_test_support::Current_Directory here(dir.path);
  const char* const images[][2] = {{"tex", "src/Tex.tga"}, {"photo", "src/photo.png"}, {"wood", "src/wood.rgb"},
                                   {"gone", "gone.tga"}};
  for (const auto& [surface, image] : images) {
    exporter_test::image_surface(surface, surface, image, LX_MOD_COLOUR);
    exporter_test::Mesh m = exporter_test::triangle();
    m.surfaces = {surface};
    exporter_test::define_object(surface, m);
    exporter_test::add_instance(surface, surface);
  }
  const Export_Call_Case cases[] = {
      {"detailer", &Lt_DETAILER, "m.det", "m.det", {"../src/Tex.tga", "../src/photo.png", "wood.tif", "gone.tga"},
       {"wood.tif"}},
      {"cinema4d", &Lt_CINEMA4D, "m.c4d", "m/m.c4d",
       {"../../src/Tex.tga", "../../src/photo.png", "../../src/wood.rgb", "gone.tga"}, {}},
  };
  for (const Export_Call_Case& c : cases) {
    SCOPED_TRACE(c.name);
    vx_reports::reports().clear();
    ASSERT_EQ(export_call(*c.format, c.asked), 0) << vx_reports::key_list(vx_reports::Join::blank_between);
    const fs::path written = dir / "out" / c.written;
    const std::string bytes = vx_test_support::Read_File(written);
    for (const std::string& name : c.named) {
      EXPECT_NE(bytes.find(name), std::string::npos) << name;
      if (name != "gone.tga") EXPECT_TRUE(fs::is_regular_file(written.parent_path() / name)) << name;
    }
    EXPECT_EQ(bytes.find("photo.tif"), std::string::npos) << "a name of no file written";
    EXPECT_EQ(vx_reports::count("WARN_EXPORT_TEXTURE_MISSING"), 1) << vx_reports::key_list(vx_reports::Join::blank_between);
    for (const std::string& made : c.made) {
      const auto id = exporter_test::run_tool("/usr/bin/identify", {"-format", "%m", (written.parent_path() / made).string()},
                                              dir.path);
      EXPECT_EQ(id.out, "TIFF") << made << id.err;
    }
    for (const auto& e : fs::directory_iterator(written.parent_path()))
      EXPECT_NE(e.path().extension(), ".png") << e.path();
  }
}

}  // namespace
