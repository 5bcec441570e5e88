// Shadow maps through the real vx program: make_render_scene.py's scene
// lit by one shadow-casting light (spot, directional, point) in the
// z-buffer, painter's and Z-scanline modes. The silhouette and the shadow
// must cover what POV-Ray's do (shadow_scenes.py takes each renderer's
// shadow from its own pictures with and without shadows and without the
// light), and each frame must stay near its golden picture. A map written
// to its file, flushed and read back renders the same frame again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "frontend_test_support.h"

namespace {

double figure_after(const std::string& text, const std::string& name) {
  const auto at = text.find(name + " ");
  return at == std::string::npos ? -1.0 : std::stod(text.substr(at + name.size() + 1));
}

// vx reading the scripts: one run renders them all, each an input of its
// own (the toolkit starts afresh for each, as for a run of its own). A
// script without "quit" is exported: to a binary scene file, which keeps
// primitives whole, where an STL file of the sphere would take longer to
// write than the frames to draw.
vx_test_support::Run_Result vx(const vx_test_support::Scratch_Dir& dir, const std::vector<std::string>& scripts) {
  std::vector<std::string> arguments = {"-i=lm_scr", "-o=lm_bdf"};
  arguments.insert(arguments.end(), scripts.begin(), scripts.end());
  return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
}

// compare -metric RMSE prints "absolute (normalised)" on standard error.
double rmse(const vx_test_support::Scratch_Dir& dir, const std::string& a, const std::string& b) {
  const auto r = vx_test_support::Run_Program("/usr/bin/compare", {"-metric", "RMSE", a, b, "null:"}, dir.path);
  const auto open = r.err.find('(');
  return open == std::string::npos ? -1.0 : std::stod(r.err.substr(open + 1));
}

// One light over one ground, drawn in several modes; each mode has the
// least IoU of its shadow with POV-Ray's.
struct Shadow_Mode {
  const char* mode;
  double shadow;
};
struct Shadow_Case {
  const char* light;
  int ground_cells;
  std::vector<Shadow_Mode> modes;
};

void PrintTo(const Shadow_Case& c, std::ostream* out) { *out << c.light << " ground " << c.ground_cells; }

class VxShadows : public ::testing::TestWithParam<Shadow_Case> {};

// The modes of a case share its folder: their scenes are made at once, one
// vx run renders every frame, and POV-Ray draws each of its frames once.
TEST_P(VxShadows, CoverPovRaysAndStayNearTheirGoldens) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/povray")) << "povray is needed (scripts/install-deps.sh)";
  const std::string fixtures = std::string(VX_FIXTURES_DIR) + "/render/";
  const Shadow_Case& c = GetParam();
  vx_test_support::Scratch_Dir dir;
  std::vector<std::string> make = {fixtures + "shadow_scenes.py", "make", "--ground-cells",
                                   std::to_string(c.ground_cells), ".", c.light};
  std::vector<std::string> scripts;
  for (const Shadow_Mode& m : c.modes) {
    make.push_back(m.mode);
    for (const char* state : {"on", "off", "dark"})
      scripts.push_back(std::string(c.light) + "_" + m.mode + "_" + state + ".scr");
  }
  const auto made = vx_test_support::Run_Program("/usr/bin/python3", make, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  const auto r = vx(dir, scripts);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* state : {"on", "off", "dark"}) {
    const std::string pov = std::string(c.light) + "_" + state;
    const auto p = vx_test_support::Run_Program(
        "/usr/bin/povray", {"+I" + pov + ".pov", "+Opov_" + pov + ".png", "+W320", "+H240", "-D", "-A", "+WT1"},
        dir.path);
    ASSERT_EQ(p.status, 0) << p.err;
  }
  for (const Shadow_Mode& m : c.modes) {
    SCOPED_TRACE(m.mode);
    const std::string stem = std::string(c.light) + "_" + m.mode + "_";
    const auto compared = vx_test_support::Run_Program(
        "/usr/bin/python3",
        {fixtures + "shadow_scenes.py", "compare", stem + "%s.tif", "pov_" + std::string(c.light) + "_%s.png"},
        dir.path);
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_GE(figure_after(compared.out, "silhouette"), 0.95) << compared.out;
    EXPECT_GE(figure_after(compared.out, "shadow"), m.shadow) << compared.out;
    const std::string golden = fixtures + "golden/shadow_" + c.light + "_" + m.mode +
                               (c.ground_cells > 1 ? "_ground" + std::to_string(c.ground_cells) : "") + ".png";
    const double off = rmse(dir, stem + "on.tif", golden);
    EXPECT_GE(off, 0.0);
    EXPECT_LE(off, 0.01) << "against " << golden;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLight, VxShadows,
    ::testing::Values(
        // Painter's order by mean depth sorts each of the two large ground
        // triangles as one polygon nearer than the box, so the ground is
        // drawn over the box and its shadow with it.
        Shadow_Case{"spot", 1, {{"zbuffer", 0.9}, {"zscanline", 0.9}, {"painters", 0.7}}},
        // A ground cut into squares small beside the depths between the
        // objects sorts right, and the shadows are the z-buffer's.
        Shadow_Case{"spot", 12, {{"painters", 0.9}}}, Shadow_Case{"sun", 1, {{"zbuffer", 0.9}}},
        Shadow_Case{"bulb", 1, {{"zbuffer", 0.9}}}),
    [](const ::testing::TestParamInfo<Shadow_Case>& info) {
      return std::string(info.param.light) + "_ground" + std::to_string(info.param.ground_cells);
    });

// A sphere of fine bands (most under two texels of the 1024 map wide)
// floating over a floor, under a spot light from nearly straight above:
// its umbra is solid and lies where POV-Ray's does, in both modes. (A depth
// pass that drops narrow spans leaves the umbra streaked with light; a map
// read half a texel off, or a z-buffer pixel shaded half a pixel off the
// point it shows, moves the shadow's edge.)
TEST(VxShadowmap, AFinelyBandedSpheresUmbraIsSolidAndWherePovRaysIs) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/povray")) << "povray is needed (scripts/install-deps.sh)";
  const std::string fixtures = std::string(VX_FIXTURES_DIR) + "/render/";
  vx_test_support::Scratch_Dir dir;
  const char* const modes[] = {"zbuffer", "zscanline"};
  const auto made = vx_test_support::Run_Program("/usr/bin/python3",
                                                 {fixtures + "floating_sphere.py", ".", "zbuffer,zscanline"}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  std::vector<std::string> scripts;
  for (const std::string mode : modes)
    for (const char* state : {"on", "off", "dark"}) scripts.push_back("sphere_" + mode + "_" + state + ".scr");
  const auto r = vx(dir, scripts);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const std::string state : {"on", "off", "dark"}) {
    const auto p = vx_test_support::Run_Program(
        "/usr/bin/povray",
        {"+Isphere_" + state + ".pov", "+Opov_sphere_" + state + ".png", "+W400", "+H300", "-D", "-A", "+WT1"},
        dir.path);
    ASSERT_EQ(p.status, 0) << p.err;
  }
  for (const std::string mode : modes) {
    SCOPED_TRACE(mode);
    const auto compared = vx_test_support::Run_Program(
        "/usr/bin/python3", {fixtures + "shadow_scenes.py", "compare", "sphere_" + mode + "_%s.tif", "pov_sphere_%s.png"},
        dir.path);
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_GE(figure_after(compared.out, "silhouette"), 0.95) << compared.out;
    EXPECT_GE(figure_after(compared.out, "shadow"), 0.98) << compared.out;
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
  const auto r = vx(dir, {"twice.scr"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(std::filesystem::exists(dir / "lamp.map"));
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename().string().find(".vxtmp"), std::string::npos) << e.path();
  EXPECT_EQ(differing("made.tif", "read.tif"), 0);
  const auto fresh = vx(dir, {"reads.scr"});
  ASSERT_EQ(fresh.status, 0) << fresh.out << fresh.err;
  EXPECT_EQ(differing("made.tif", "fresh.tif"), 0);
  // Without the file the frame has no shadow: so the file gave it one.
  std::filesystem::remove(dir / "lamp.map");
  std::filesystem::remove(dir / "fresh.tif");
  const auto none = vx(dir, {"reads.scr"});
  EXPECT_NE(none.status, 0) << "a map that cannot be read is an error";
  ASSERT_TRUE(std::filesystem::exists(dir / "fresh.tif")) << "the frame is rendered all the same";
  EXPECT_GT(differing("made.tif", "fresh.tif"), 1000);
  EXPECT_NE((none.out + none.err).find("lamp.map"), std::string::npos) << "the missing file is reported";
}

// A plate whose texture layer modulates its opacity (left half of the
// image white, right half black) casts only its opaque half: under a light
// at 45 degrees from +x the plate at height 3 over x -1..1 shadows the
// ground over x -4..-2 whole, and over x -4..-3 when cut out, the half
// farther from the plate. Seen from straight above (160 x 160).
TEST(VxShadowmap, ACutOutTextureCastsOnlyItsOpaquePart) {
  vx_test_support::Scratch_Dir dir;
  const auto made = vx_test_support::Run_Program(
      "/usr/bin/convert", {"-size", "64x64", "xc:black", "-fill", "white", "-draw", "rectangle 0,0 31,63", "-type",
                           "Grayscale", "-depth", "8", "mask.tif"},
      dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  const auto scene = [](bool cut, bool shadows, const std::string& out) {
    return std::string("camera cam (lookfrom = (0, 20, 0.001), lookat = (0, 0, 0), lookup = (0, 0, -1), active);\n"
                       "texture mask (image, textureimage = (tiff, \"mask.tif\"));\n"
                       "surface plate (colour = (0.8, 0.8, 0.8), shadingcoeffs(ambient = 0.2, diffuse = 0.8, "
                       "specular = 0)") +
           (cut ? ", texturelayer t (texturelink = mask, modulate(faceopacity = on))" : "") +
           ");\n"
           "surface ground (colour = (0.6, 0.6, 0.6), shadingcoeffs(ambient = 0.2, diffuse = 0.8, specular = 0));\n"
           "define object plate {\n  surface = plate;\n"
           "  indexedpolygons(numpolygons = 2, numindices = 6, numvertices = 4, numtextures = 4, "
           "sharedindices(textures),\n"
           "  vertices = ((-1, 3, 1), (1, 3, 1), (1, 3, -1), (-1, 3, -1)), indices = (3, (1, 2, 3), 3, (1, 3, 4)),\n"
           "  textures = ((0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)), sharedindices);\n}\n"
           "define object ground {\n  surface = ground;\n"
           "  indexedpolygons(numpolygons = 2, numindices = 6, numvertices = 4,\n"
           "  vertices = ((-8, 0, 8), (8, 0, 8), (8, 0, -8), (-8, 0, -8)), indices = (3, (1, 2, 3), 3, (1, 3, 4)));\n}\n"
           "add instance (plate1, plate);\nattach (childinstance = plate1);\n"
           "add instance (ground1, ground);\nattach (childinstance = ground1);\n"
           "light amb (model = ambient, intensity = 0.2);\n"
           "light sun (model = direction, shinefrom = (1, 1, 0), intensity = 0.8, shadowtype = " +
           (shadows ? "shadowmap, shadowmap default (enabled = on, shadowmapsize = 512, useglobalvalues = off, "
                      "bias0 = 0.05, bias1 = 0.1)"
                    : "off") +
           ");\noutputdriver w (file = (tiff, \"" + out +
           "\"));\noption (confirm (shadowmaps = off));\n"
           "option (renderlevel = zbuffer, resolution = (160, 160));\nshow;\n";
  };
  const auto grey = [&](const std::string& file) {
    const auto r = vx_test_support::Run_Program("/usr/bin/convert", {file, "-colorspace", "gray", "-depth", "8", "gray:-"},
                                                dir.path);
    return r.status == 0 && r.out.size() == 160u * 160u ? r.out : std::string();
  };
  const auto name = [](bool cut, bool shadows) { return std::string(cut ? "cut" : "whole") + (shadows ? "_on" : "_off"); };
  std::vector<std::string> scripts;
  for (const bool cut : {false, true})
    for (const bool shadows : {false, true}) {
      vx_test_support::Write_File(dir / (name(cut, shadows) + ".scr"), scene(cut, shadows, name(cut, shadows) + ".tif"));
      scripts.push_back(name(cut, shadows) + ".scr");
    }
  const auto r = vx(dir, scripts);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string pictures[2][2];  // [cut][shadows]
  for (const bool cut : {false, true})
    for (const bool shadows : {false, true}) {
      pictures[cut][shadows] = grey(name(cut, shadows) + ".tif");
      ASSERT_FALSE(pictures[cut][shadows].empty()) << name(cut, shadows);
    }
  // Shadowed: darker with shadows than without.
  const auto shadowed = [&](int cut, std::size_t k) {
    return static_cast<unsigned char>(pictures[cut][0][k]) - static_cast<unsigned char>(pictures[cut][1][k]) > 20;
  };
  int whole = 0, cut = 0, cut_outside_whole = 0;
  double whole_distance = 0, cut_distance = 0;  // mean distance of the shadow from the middle column
  for (std::size_t k = 0; k < 160u * 160u; ++k) {
    const double distance = std::fabs(static_cast<double>(k % 160) - 79.5);
    if (shadowed(0, k)) ++whole, whole_distance += distance;
    if (shadowed(1, k)) ++cut, cut_distance += distance, cut_outside_whole += shadowed(0, k) ? 0 : 1;
  }
  ASSERT_GT(whole, 100);
  EXPECT_GT(cut, whole * 0.4) << cut << " of " << whole;
  EXPECT_LT(cut, whole * 0.6) << cut << " of " << whole;
  EXPECT_EQ(cut_outside_whole, 0);
  EXPECT_GT(cut_distance / std::max(cut, 1), whole_distance / whole + 2.0) << "the opaque half's shadow is the far one";
}

// A point light renders only the faces of its cube that see some of the
// scene: the bulb at (3, 5, 4) over the ground of x, z in -3..3 and up to
// the sphere's top at 2 is beyond the scene along +x, +y and +z, so faces
// 1, 3 and 5 (those axes) are not rendered, and the frame is its golden's.
TEST(VxShadowmap, APointLightSkipsTheFacesThatSeeNothing) {
  const std::string fixtures = std::string(VX_FIXTURES_DIR) + "/render/";
  vx_test_support::Scratch_Dir dir;
  const auto made = vx_test_support::Run_Program(
      "/usr/bin/python3", {fixtures + "shadow_scenes.py", "make", ".", "bulb", "zbuffer"}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  const auto r = vx(dir, {"bulb_zbuffer_on.scr"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string text = r.out + r.err;
  for (int face = 1; face <= 6; ++face) {
    const bool made_face = text.find("making face " + std::to_string(face) + " of the shadow map") != std::string::npos;
    EXPECT_EQ(made_face, face % 2 == 0) << "face " << face;
  }
  const double off = rmse(dir, "bulb_zbuffer_on.tif", fixtures + "golden/shadow_bulb_zbuffer.png");
  EXPECT_GE(off, 0.0);
  EXPECT_LE(off, 0.01);
}

}  // namespace
