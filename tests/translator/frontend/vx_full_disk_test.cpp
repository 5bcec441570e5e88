// Every output format on a full disk (each file vx writes limited to 24 KB,
// so that a write past it fails as on a full disk): a scene file that
// cannot be written, and a texture image converted at export that cannot
// be written, each give status 1 and a message naming the file the user
// asked for (never a temporary name) and the cause; nothing half-written
// is left, and no file of the failed export replaces an older one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "noise_targa.h"

namespace {

namespace fs = std::filesystem;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

constexpr long long kFileLimit = 24 * 1024;

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
  }
  // vx with the limit, writing into out/.
  Run_Result vx(const char* keyword, const std::vector<std::string>& options, const char* input) {
    std::vector<std::string> arguments{"-o", keyword};
    arguments.insert(arguments.end(), options.begin(), options.end());
    for (const char* a : {"-od", "=", "out", input}) arguments.emplace_back(a);
    return vx_test_support::Run_Vx_With_File_Limit(arguments, dir.path, kFileLimit,
                                                  {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  std::vector<std::string> left_in_out() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "out", ec)) names.push_back(e.path().filename().string());
    return names;
  }
  vx_test_support::Scratch_Dir dir;
};

struct Scene_Case {
  const char* name;
  const char* keyword;
  std::vector<std::string> options;
  const char* named;  // what the message names: the file asked for
  bool cause;         // the message gives the cause
};

void PrintTo(const Scene_Case& c, std::ostream* out) { *out << c.name; }

class FullDiskScene : public FullDisk, public ::testing::WithParamInterface<Scene_Case> {};

TEST_P(FullDiskScene, FailsNamingTheFileAndLeavesNone) {
  const Scene_Case& c = GetParam();
  // 40 by 40 quads: more than the limit in every format.
  Write_File(dir / "grid.obj", vx_test_support::Grid_Obj(40));
  const Run_Result r = vx(c.keyword, c.options, "grid.obj");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(std::string("'") + c.named), std::string::npos) << r.err;
  if (c.cause) {
    EXPECT_NE(r.err.find(std::strerror(EFBIG)), std::string::npos) << r.err;
  }
  // A temporary name means nothing to the user.
  EXPECT_EQ(r.err.find(".vxheld"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(".vxtmp"), std::string::npos) << r.err;
  for (const std::string& left : left_in_out()) ADD_FAILURE() << "left behind: " << left;
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormat, FullDiskScene,
    ::testing::Values(Scene_Case{"3ds", "3ds", {}, "out/grid.3ds'", true},
                      Scene_Case{"xof", "xof", {}, "out/grid.x'", true},
                      // The object file, whatever the instance's name makes of it.
                      Scene_Case{"lw", "lw", {}, "out/grid", true},
                      Scene_Case{"flt", "flt", {}, "out/grid.flt'", true},
                      Scene_Case{"vrml", "vrml", {}, "out/grid.wrl'", true},
                      Scene_Case{"rw", "rw", {}, "out/grid.rwx'", true},
                      Scene_Case{"wave", "wave", {}, "out/grid.obj'", true},
                      Scene_Case{"stl", "stl", {}, "out/grid.stl'", true},
                      Scene_Case{"slp", "slp", {}, "out/grid.slp'", true},
                      Scene_Case{"soft", "soft", {}, "out/grid.hrc'", true},
                      Scene_Case{"bdf", "lm_bdf", {}, "out/grid.bdf'", true}),
    [](const ::testing::TestParamInfo<Scene_Case>& info) { return std::string(info.param.name); });

// A rendered frame, a shadow map written to its file, a z-buffer's depth
// map and a PostScript page: each failure names the file and the cause,
// as a scene file's does, and leaves no file.
TEST_F(FullDisk, AFrameAShadowMapADepthMapAndAPostScriptFileNameTheCause) {
  Write_File(dir / "lit.scr",
             "camera cam (lookfrom = (0, 6, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n"
             "define object ground { polygon vertex -4 0 4 4 0 4 4 0 -4 -4 0 -4 end }\n"
             "define object tri { polygon vertex -1 1 0 1 1 0 0 2 0 end }\n"
             "add instance (g1, ground);\nattach (childinstance = g1);\n"
             "add instance (t1, tri);\nattach (childinstance = t1);\n"
             "light lamp (model = spot, shinefrom = (-3, 6, 3), shineat = (0, 0, 0), cutoff = 40, delta = 5, "
             "intensity = 0.8, shadowtype = shadowmap, shadowmap default (enabled = on, shadowmapsize = 2048, "
             "useglobalvalues = off, shadowmapfilename = \"lamp.shd\"));\n"
             "outputdriver w (file = (tiff, \"frame.tif\"));\n"
             "option (confirm (shadowmaps = off));\n"
             "option (renderlevel = zbuffer, resolution = (320, 240), "
             "zbuffer (depthmap (filename = \"depth.txt\", enabled = on)));\nshow;\n"
             "flush (shadowmaps, light = lamp);\n");
  // Some thousand paths of a sphere's wireframe.
  Write_File(dir / "ps.scr", "define object ball { sphere (usubdiv = 48, vsubdiv = 48); }\n"
                             "add instance (b1, ball);\nattach (childinstance = b1);\n"
                             "outputdriver ps (file = (postscript, \"wire.ps\"));\n"
                             "option (resolution = (320, 240));\nwire;\nshow;\nquit;\n");
  const Run_Result r = vx_test_support::Run_Vx_With_File_Limit({"-i=lm_scr", "-o=lm_bdf", "lit.scr", "ps.scr"},
                                                               dir.path, kFileLimit,
                                                               {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  EXPECT_NE(r.status, 0);
  // A script names its files whole, from its own folder.
  for (const char* file : {"frame.tif", "lamp.shd", "depth.txt", "wire.ps"}) {
    const std::string whole = (fs::canonical(dir.path) / file).string();
    EXPECT_NE(r.err.find("'" + whole + "' failed: " + std::strerror(EFBIG)), std::string::npos)
        << file << "\n" << r.err;
    EXPECT_FALSE(fs::exists(dir / file)) << file;
  }
}

struct Image_Case {
  const char* name;
  const char* keyword;
  std::vector<std::string> options;
  const char* image;  // the converted image, as the format names it
};

void PrintTo(const Image_Case& c, std::ostream* out) { *out << c.name; }

class FullDiskImage : public FullDisk, public ::testing::WithParamInterface<Image_Case> {};

// An uncompressed Targa of 2 by 2 pixels: small in any image type.
std::string tiny_targa() {
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = tga[14] = 2;
  tga[16] = 24;
  return tga + std::string(12, '\x40');
}

// A run's files go in place all together or not at all: where the
// converted image cannot be written the scene file (which fits) is not
// written either, and where the scene file cannot be the image (which
// fits) is not. Either way the older image in out/ stays as it was, and
// the summary says nothing was written. A source image that is merely
// missing stays a warning: this is a file the run writes.
TEST_P(FullDiskImage, NoFileOfAFailedExportIsPutInPlace) {
  const Image_Case& c = GetParam();
  const struct {
    const char* what;
    int quads;          // a side of the grid
    std::string image;  // wood.tga
    bool image_named;   // the failure names the image
  } parts[] = {{"the image does not fit", 1, vx_test_support::Noise_Targa(), true},
               {"the scene file does not fit", 40, tiny_targa(), false}};
  Write_File(dir / "box.mtl", "newmtl wood\nKd 1 1 1\nmap_Kd wood.tga\n");
  for (const auto& part : parts) {
    SCOPED_TRACE(part.what);
    fs::remove_all(dir / "out");
    Write_File(dir / "out" / c.image, "old image");
    Write_File(dir / "box.obj", "mtllib box.mtl\nusemtl wood\n" + vx_test_support::Grid_Obj(part.quads, true));
    Write_File(dir / "wood.tga", part.image);
    const Run_Result r = vx(c.keyword, c.options, "box.obj");
    EXPECT_EQ(r.status, 1) << r.err;
    if (part.image_named) {
      EXPECT_NE(r.err.find(std::string("'out/") + c.image + "'"), std::string::npos) << r.err;
    }
    EXPECT_EQ(vx_test_support::Read_File(dir / "out" / c.image), "old image");
    EXPECT_EQ(left_in_out(), std::vector<std::string>{c.image});
    EXPECT_NE(r.out.find("the export failed; nothing was written"), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryConvertingFormat, FullDiskImage,
    ::testing::Values(
        Image_Case{"3ds", "3ds", {}, "WOOD.TIF"},
        Image_Case{"xof", "xof", {"-out-xof-convert-texture-bitmaps", "=", "on"}, "wood.bmp"},
        Image_Case{"lw",
                   "lw",
                   {"-out-lw-convert-texture-bitmaps", "=", "on", "-out-lw-autoconvert-bitmap-format", "=", ".bmp"},
                   "wood.bmp"},
        Image_Case{"flt", "flt", {}, "wood.rgb"},
        Image_Case{"rw", "rw", {}, "wood.bmp"},
        Image_Case{"wave", "wave", {"-out-wave-convert-texture-bitmaps", "=", "on"}, "wood.tif"},
        Image_Case{"soft", "soft", {}, "wood.pic"}),
    [](const ::testing::TestParamInfo<Image_Case>& info) { return std::string(info.param.name); });

}  // namespace
