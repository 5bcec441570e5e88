// Rendering through the real vx program: a script draws a wireframe cube
// into a TIFF file that libtiff's tiffinfo reads and that ImageMagick finds
// identical, pixel for pixel, to the picture tests/fixtures/render/
// make_cube_scene.py draws on its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend_test_support.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(VxRender, WireframeCubeMatchesTheReferenceDrawing) {
  vx_test_support::Scratch_Dir dir;
  const auto made = vx_test_support::Run_Program(
      "/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/render/make_cube_scene.py", dir.path.string()}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  const auto r = vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", "cube.scr"}, dir.path,
                                         {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto info = vx_test_support::Run_Program("/usr/bin/tiffinfo", {"cube.tif"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(contains(info.out, "Image Width: 64 Image Length: 48")) << info.out;
  const auto diff = vx_test_support::Run_Program(
      "/usr/bin/compare", {"-metric", "AE", "cube.tif", "cube_reference.ppm", "null:"}, dir.path);
  EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
  EXPECT_EQ(diff.err, "0") << diff.err;
}

// A frame wider than the image files can hold is refused with a message
// instead of being written cut down.
TEST(VxRender, AFrameThatCannotBeWrittenLeavesNoFile) {
  vx_test_support::Scratch_Dir dir;
  vx_test_support::Write_File(dir / "big.scr",
                              "outputdriver w (file = (tiff, \"big.tif\"));\n"
                              "option (resolution = (9000, 10));\nwire;\nshow;\nquit;\n");
  const auto r = vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", "big.scr"}, dir.path,
                                         {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  EXPECT_TRUE(contains(r.out + r.err, "9000 x 10")) << r.out << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "big.tif"));
}

}  // namespace
