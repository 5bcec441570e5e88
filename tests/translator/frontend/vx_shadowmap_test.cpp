// Shadow maps through the real vx program: make_render_scene.py's scene
// lit by one shadow-casting light (spot, directional, point) in the
// z-buffer, painter's and Z-scanline modes. The silhouette and the shadow
// must cover what POV-Ray's do (shadow_scenes.py takes each renderer's
// shadow from its own pictures with and without shadows and without the
// light), and each frame must stay near its golden picture. A map written
// to its file, flushed and read back renders the same frame again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend_test_support.h"

namespace {

double figure_after(const std::string& text, const std::string& name) {
  const auto at = text.find(name + " ");
  return at == std::string::npos ? -1.0 : std::stod(text.substr(at + name.size() + 1));
}

vx_test_support::Run_Result vx(const vx_test_support::Scratch_Dir& dir, const std::string& script) {
  return vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", script}, dir.path,
                                 {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
}

// compare -metric RMSE prints "absolute (normalised)" on standard error.
double rmse(const vx_test_support::Scratch_Dir& dir, const std::string& a, const std::string& b) {
  const auto r = vx_test_support::Run_Program("/usr/bin/compare", {"-metric", "RMSE", a, b, "null:"}, dir.path);
  const auto open = r.err.find('(');
  return open == std::string::npos ? -1.0 : std::stod(r.err.substr(open + 1));
}

TEST(VxShadowmap, ShadowsCoverPovRaysAndStayNearTheirGoldens) {
  if (!std::filesystem::exists("/usr/bin/povray")) GTEST_SKIP() << "povray is not installed";
  const std::string fixtures = std::string(VX_FIXTURES_DIR) + "/render/";
  struct Case {
    const char* light;
    const char* mode;
    double shadow;  // least IoU of the shadows
    int ground_cells = 1;
  } cases[] = {
      {"spot", "zbuffer", 0.9}, {"spot", "zscanline", 0.9}, {"sun", "zbuffer", 0.9}, {"bulb", "zbuffer", 0.9},
      // Painter's order by mean depth sorts each of the two large ground
      // triangles as one polygon nearer than the box, so the ground is
      // drawn over the box and its shadow with it.
      {"spot", "painters", 0.7},
      // A ground cut into squares small beside the depths between the
      // objects sorts right, and the shadows are the z-buffer's.
      {"spot", "painters", 0.9, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.light) + " " + c.mode + " ground " + std::to_string(c.ground_cells));
    vx_test_support::Scratch_Dir dir;
    const auto made = vx_test_support::Run_Program(
        "/usr/bin/python3",
        {fixtures + "shadow_scenes.py", "make", "--ground-cells", std::to_string(c.ground_cells), ".", c.light, c.mode},
        dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string stem = std::string(c.light) + "_" + c.mode + "_";
    for (const char* state : {"on", "off", "dark"}) {
      const auto r = vx(dir, stem + state + ".scr");
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      const std::string pov = std::string(c.light) + "_" + state;
      const auto p = vx_test_support::Run_Program(
          "/usr/bin/povray", {"+I" + pov + ".pov", "+Opov_" + pov + ".png", "+W320", "+H240", "-D", "-A", "+WT1"},
          dir.path);
      ASSERT_EQ(p.status, 0) << p.err;
    }
    const auto compared = vx_test_support::Run_Program(
        "/usr/bin/python3",
        {fixtures + "shadow_scenes.py", "compare", stem + "%s.tif", "pov_" + std::string(c.light) + "_%s.png"},
        dir.path);
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_GE(figure_after(compared.out, "silhouette"), 0.95) << compared.out;
    EXPECT_GE(figure_after(compared.out, "shadow"), c.shadow) << compared.out;
    const std::string golden = fixtures + "golden/shadow_" + c.light + "_" + c.mode +
                               (c.ground_cells > 1 ? "_ground" + std::to_string(c.ground_cells) : "") + ".png";
    const double off = rmse(dir, stem + "on.tif", golden);
    EXPECT_GE(off, 0.0);
    EXPECT_LE(off, 0.01) << "against " << golden;
  }
}

TEST(VxShadowmap, AMapWrittenFlushedAndReadBackRendersTheSame) {
  const std::string fixtures = std::string(VX_FIXTURES_DIR) + "/render/";
  vx_test_support::Scratch_Dir dir;
  const auto made = vx_test_support::Run_Program(
      "/usr/bin/python3", {fixtures + "shadow_scenes.py", "make", ".", "spot", "zbuffer"}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  std::string scene = vx_test_support::Read_File(dir / "spot_zbuffer_on.scr");
  const std::string size = "shadowmapsize = 512";
  scene.replace(scene.find(size), size.size(), size + ", shadowmapfilename = \"lamp.map\"");
  scene = scene.substr(0, scene.find("outputdriver"));
  const std::string frame = "option (renderlevel = zbuffer, resolution = (320, 240));\nshow;\n";
  // Made and written, the images flushed, then the next frame asks first:
  // asked nobody, the front end keeps the maps there are, so that frame
  // reads the file.
  vx_test_support::Write_File(dir / "twice.scr", scene +
                                                     "outputdriver w (file = (tiff, \"made.tif\"));\n"
                                                     "option (confirm (shadowmaps = off));\n" + frame +
                                                     "flush (shadowmaps, light = lamp);\n"
                                                     "option (confirm (shadowmaps = on));\n"
                                                     "outputdriver w (file = (tiff, \"read.tif\"));\n" + frame +
                                                     "quit;\n");
  // Another run that only reads.
  vx_test_support::Write_File(dir / "reads.scr", scene +
                                                     "outputdriver w (file = (tiff, \"fresh.tif\"));\n"
                                                     "option (confirm (shadowmaps = on));\n" + frame + "quit;\n");
  const auto differing = [&](const char* a, const char* b) {
    const auto ae = vx_test_support::Run_Program("/usr/bin/compare", {"-metric", "AE", a, b, "null:"}, dir.path);
    return std::stol(ae.err);
  };
  const auto r = vx(dir, "twice.scr");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(std::filesystem::exists(dir / "lamp.map"));
  EXPECT_FALSE(std::filesystem::exists(dir / "lamp.map.vxtmp"));
  EXPECT_EQ(differing("made.tif", "read.tif"), 0);
  const auto fresh = vx(dir, "reads.scr");
  ASSERT_EQ(fresh.status, 0) << fresh.out << fresh.err;
  EXPECT_EQ(differing("made.tif", "fresh.tif"), 0);
  // Without the file the frame has no shadow: so the file gave it one.
  std::filesystem::remove(dir / "lamp.map");
  std::filesystem::remove(dir / "fresh.tif");
  const auto none = vx(dir, "reads.scr");
  EXPECT_NE(none.status, 0) << "a map that cannot be read is an error";
  ASSERT_TRUE(std::filesystem::exists(dir / "fresh.tif")) << "the frame is rendered all the same";
  EXPECT_GT(differing("made.tif", "fresh.tif"), 1000);
  EXPECT_NE((none.out + none.err).find("lamp.map"), std::string::npos) << "the missing file is reported";
}

}  // namespace
