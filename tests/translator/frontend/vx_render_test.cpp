// Rendering through the real vx program: a script draws a wireframe cube
// (as a box, and as a mesh in fast wireframe) into a TIFF file that
// libtiff's tiffinfo reads and that ImageMagick finds identical, pixel for
// pixel, to the picture tests/fixtures/render/make_cube_scene.py draws on
// its own; Z-scanline frames whose pixels,
// read back by ImageMagick, follow from the lighting by hand, also under a
// camera whose up vector is huge; output drivers this build lacks named.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/run_together.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The cube fixture's script `name`.scr draws `name`.tif, a TIFF of 64 x 48
// pixels equal to the fixture's own drawing.
void expect_cube_drawing(const std::string& name) {
  vx_test_support::Scratch_Dir dir;
  const auto made = vx_test_support::Run_Program(
      "/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/render/make_cube_scene.py", dir.path.string()}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  const auto r = vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", name + ".scr"}, dir.path,
                                         {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto info = vx_test_support::Run_Program("/usr/bin/tiffinfo", {name + ".tif"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(contains(info.out, "Image Width: 64 Image Length: 48")) << info.out;
  const auto diff = vx_test_support::Run_Program(
      "/usr/bin/compare", {"-metric", "AE", name + ".tif", "cube_reference.ppm", "null:"}, dir.path);
  EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
  EXPECT_EQ(diff.err, "0") << diff.err;
}

TEST(VxRender, WireframeCubeMatchesTheReferenceDrawing) { expect_cube_drawing("cube"); }

// The same cube as one mesh, drawn whole by the fast-wireframe option:
// the same picture.
TEST(VxRender, AMeshCubeInFastWireframeMatchesTheReferenceDrawing) { expect_cube_drawing("cube_mesh"); }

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

// An output driver of a format this build does not write is refused,
// naming it, and the run ends with status 1: no frame is drawn for
// nothing.
TEST(VxRender, AnOutputDriverThisBuildDoesNotHaveIsNamed) {
  vx_test_support::Scratch_Dir dir;
  const char* const drivers[] = {"raster", "sunraster", "irisimg"};
  std::string script = "define object tri { polygon vertex 0 0 0 1 0 0 0 1 0 end }\n"
                       "add instance (t1, tri);\nattach (childinstance = t1);\n"
                       "option (resolution = (16, 16));\n";
  for (const char* driver : drivers)
    script += std::string("outputdriver w (file = (") + driver + ", \"" + driver + ".img\"));\nwire;\nshow;\n";
  vx_test_support::Write_File(dir / "old.scr", script + "quit;\n");
  const auto r = vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", "old.scr"}, dir.path,
                                         {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const char* driver : drivers) {
    EXPECT_TRUE(contains(r.err, std::string("the ") + driver + " output driver is not available in this build"))
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / (std::string(driver) + ".img")));
  }
}

// The pixels of an image as ImageMagick reads them: r, g, b bytes, rows
// from the top.
struct Picture {
  int width = 0, height = 0;
  std::string rgb;
  std::array<int, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
            static_cast<unsigned char>(rgb[i + 2])};
  }
};
Picture read_picture(const std::filesystem::path& dir, const std::string& file, int width, int height) {
  const auto r = vx_test_support::Run_Program("/usr/bin/convert", {file, "-depth", "8", "rgb:-"}, dir);
  Picture p;
  if (r.status == 0 && r.out.size() == static_cast<std::size_t>(width) * height * 3) p = {width, height, r.out};
  return p;
}

// A 4 x 4 square facing a camera 10 away (window 10 x 10 at distance 10):
// it covers NDC 0.3 .. 0.7, pixels 19.2 .. 44.8 of 64 across.
std::string square_scene(const std::string& surface, const std::string& lights, bool turned = false,
                         const std::string& options = "", const std::string& half = "2") {
  const std::string a = half + " ", b = "-" + half + " ";
  const std::string outline = turned ? b + b + "0 " + b + a + "0 " + a + a + "0 " + a + b + "0"
                                     : b + b + "0 " + a + b + "0 " + a + a + "0 " + b + a + "0";
  return "camera cam (lookfrom = (0, 0, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n"
         "surface paint (" + surface + ");\n"
         "define object sq {\n  surface = paint;\n  polygon vertex " + outline + " end\n}\n"
         "add instance (sq1, sq);\nattach (childinstance = sq1);\n" + lights +
         "outputdriver w (file = (tiff, \"sq.tif\"));\n"
         "option (renderlevel = zscanline, resolution = (64, 48)" + options + ");\nshow;\nquit;\n";
}

std::array<int, 3> bytes(float r, float g, float b) {
  const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
  return {byte(r), byte(g), byte(b)};
}

void expect_near(std::array<int, 3> got, std::array<int, 3> want, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1) << what << " channel " << i;
}

// Lambert terms of a directional light head on and at 45 degrees, an
// ambient light through the ambient coefficient, a luminous surface, a
// light behind the square (dark), and a square wound away from the eye
// (its normal turns to face the eye and the light in front lights it).
TEST(VxRender, ZScanlinePixelsFollowTheLighting) {
  // The scene's light "defaultambient" (white, intensity 1) is always there.
  const std::string paint = "colour = (1, 0.5, 0.25), shadingcoeffs(ambient = 0, diffuse = 0.8, specular = 0, "
                            "luminous = 0, reflect = 0)";
  const std::string ambient = "colour = (1, 0.5, 0.25), shadingcoeffs(ambient = 0.4, diffuse = 0.8, specular = 0, "
                              "luminous = 0, reflect = 0)";
  const float s45 = std::sqrt(0.5f);
  struct Case {
    std::string name, surface, lights;
    std::array<int, 3> centre;
    bool turned = false;
  };
  const Case cases[] = {
      {"head on", paint, "light sun (model = direction, shinefrom = (0, 0, 10), shadowtype = off);\n",
       bytes(0.8f, 0.4f, 0.2f)},
      {"45 degrees", paint, "light sun (model = direction, shinefrom = (0, 10, 10), shadowtype = off);\n",
       bytes(0.8f * s45, 0.4f * s45, 0.2f * s45)},
      {"and ambient", ambient, "light sun (model = direction, shinefrom = (0, 10, 10), shadowtype = off);\n",
       bytes(0.8f * s45 + 0.4f, 0.4f * s45 + 0.2f, 0.2f * s45 + 0.1f)},
      {"from behind", paint, "light sun (model = direction, shinefrom = (0, 0, -10), shadowtype = off);\n",
       {0, 0, 0}},
      {"wound away", paint, "light sun (model = direction, shinefrom = (0, 0, 10), shadowtype = off);\n",
       bytes(0.8f, 0.4f, 0.2f), true},
      {"luminous", "colour = (1, 0.5, 0.25), shadingcoeffs(luminous = 1)",
       "light sun (model = direction, shinefrom = (0, 10, 10), shadowtype = off);\n", bytes(1.0f, 0.5f, 0.25f)},
  };
  // A script a case, drawing sq<n>.tif, all of them inputs of one vx run
  // (the toolkit starts afresh for each input), each scene exported to a
  // binary scene file, the cheapest to write.
  vx_test_support::Scratch_Dir dir;
  std::vector<std::string> arguments = {"-i=lm_scr", "-o=lm_bdf"};
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    std::string script = square_scene(cases[n].surface, cases[n].lights, cases[n].turned);
    script.replace(script.find("sq.tif"), 6, "sq" + std::to_string(n) + ".tif");
    script.erase(script.find("quit;\n"));
    vx_test_support::Write_File(dir / ("sq" + std::to_string(n) + ".scr"), script);
    arguments.push_back("sq" + std::to_string(n) + ".scr");
  }
  const auto r = vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    const Picture p = read_picture(dir.path, "sq" + std::to_string(n) + ".tif", 64, 48);
    ASSERT_EQ(p.width, 64) << c.name;
    expect_near(p.at(32, 24), c.centre, c.name + " centre");
    expect_near(p.at(5, 24), {0, 0, 0}, c.name + " background");
    // The left edge at x = 19.2 covers 0.8 of pixel 19, over black.
    const auto edge = p.at(19, 24);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(edge[i], c.centre[i] * 0.8, 1.5) << c.name << " edge " << i;
  }
}

std::array<int, 3> render_square(const vx_test_support::Scratch_Dir& dir, const std::string& options, int width,
                                  int height, Picture* picture) {
  const std::string paint = "colour = (1, 0.5, 0.25), shadingcoeffs(ambient = 0, diffuse = 0.8, specular = 0)";
  std::string scene = square_scene(paint, "light sun (model = direction, shinefrom = (0, 0, 10), shadowtype = off);\n",
                                   false, options);
  const std::string size = "resolution = (64, 48)";
  scene.replace(scene.find(size), size.size(),
                "resolution = (" + std::to_string(width) + ", " + std::to_string(height) + ")");
  vx_test_support::Write_File(dir / "sq.scr", scene);
  const auto r = vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", "sq.scr"}, dir.path,
                                         {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  *picture = read_picture(dir.path, "sq.tif", width, height);
  return bytes(0.8f, 0.4f, 0.2f);
}

// A camera rolled by an up vector far longer than its other axes
// (lookup = (65536, 1, 0), a quarter turn): a steep edge of the square's
// triangles, stepped down a row, reaches far beyond 16 bits of pixel
// column. The frame is drawn all the same, as that of up = (1, 0, 0).
TEST(VxRender, AZScanlineFrameUnderAHugeUpVectorIsDrawn) {
  vx_test_support::Scratch_Dir dir;
  const auto frame = [&](const std::string& up, const std::string& name) {
    vx_test_support::Write_File(
        dir / (name + ".scr"),
        "camera cam (lookfrom = (0, 0, 5), lookat = (0, 0, 0), lookup = " + up + ", active);\n"
        "define object sq {\n  indexedpolygons(numpolygons = 2, numindices = 6, numvertices = 4,\n"
        "    vertices = ((-2, -2, 0), (2, -2, 0), (2, 2, 0), (-1, 2, 0)), indices = (3, (1, 2, 3), 3, (1, 3, 4)));\n}\n"
        "add instance (sq1, sq);\nattach (childinstance = sq1);\n"
        "option (renderlevel = zscanline, resolution = (200, 150));\n"
        "outputdriver w (file = (tiff, \"" + name + ".tif\"));\nshow;\nquit;\n");
    const auto r = vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", name + ".scr"}, dir.path,
                                           {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
    EXPECT_EQ(r.status, 0) << name << r.out << r.err;
    EXPECT_FALSE(contains(r.err, "runtime error")) << r.err;
    return read_picture(dir.path, name + ".tif", 200, 150);
  };
  const Picture rolled = frame("(65536, 1, 0)", "rolled"), turned = frame("(1, 0, 0)", "turned");
  ASSERT_EQ(rolled.width, 200);
  ASSERT_EQ(turned.width, 200);
  int lit = 0, differ = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      lit += rolled.at(x, y) != std::array<int, 3>{0, 0, 0};
      differ += rolled.at(x, y) != turned.at(x, y);
    }
  // The turns differ by 1/65536 of a radian: a row of pixels along an edge
  // may go either way.
  EXPECT_GT(lit, 5000);
  EXPECT_LT(differ, lit / 50);
}

// Anti-aliasing 2 x 2 renders 128 x 96 and averages: the left edge at
// x = 38.4 of 128 covers 0.6 of pixel 38 and all of 39, 0.8 of output
// pixel 19 as without oversampling.
TEST(VxRender, AntialiasingAveragesTheOversampledPixels) {
  vx_test_support::Scratch_Dir dir;
  Picture p;
  const auto lit = render_square(dir, ", antialias(enabled = on, oversample = (2, 2))", 64, 48, &p);
  ASSERT_EQ(p.width, 64);
  expect_near(p.at(32, 24), lit, "centre");
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.at(19, 24)[i], lit[i] * 0.8, 1.5) << "edge " << i;
  expect_near(p.at(18, 24), {0, 0, 0}, "outside");
}

// Fast preview at 640 x 482 renders 213 x 160 and enlarges each pixel to a
// 3 x 3 block: the square's left edge at x = 63.9 of 213 covers 0.1 of
// pixel 63 (output pixels 189 .. 191); the last rendered column also fills
// pixel 639 and the top rendered row output rows 480 and 481.
TEST(VxRender, FastPreviewEnlargesEachPixelToABlock) {
  vx_test_support::Scratch_Dir dir;
  Picture p;
  const auto lit = render_square(dir, ", previewmode = on", 640, 482, &p);
  ASSERT_EQ(p.width, 640);
  const int row = 241;
  expect_near(p.at(320, row), lit, "centre");
  for (int x = 189; x <= 191; ++x)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.at(x, row)[i], lit[i] * 0.1, 1.5) << "block pixel " << x;
  expect_near(p.at(192, row), lit, "first full block");
  expect_near(p.at(188, row), {0, 0, 0}, "left of the square");
}

TEST(VxRender, FastPreviewFillsTheLastColumnAndTheTopRows) {
  vx_test_support::Scratch_Dir dir;
  Picture p;
  // A square reaching past every side of the view.
  const std::string paint = "colour = (1, 0.5, 0.25), shadingcoeffs(ambient = 0, diffuse = 0.8, specular = 0)";
  std::string scene = square_scene(paint, "light sun (model = direction, shinefrom = (0, 0, 10), shadowtype = off);\n",
                                   false, ", previewmode = on", "9");
  const std::string size = "resolution = (64, 48)";
  scene.replace(scene.find(size), size.size(), "resolution = (640, 482)");
  vx_test_support::Write_File(dir / "sq.scr", scene);
  const auto r = vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", "sq.scr"}, dir.path,
                                         {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  p = read_picture(dir.path, "sq.tif", 640, 482);
  ASSERT_EQ(p.width, 640);
  const auto lit = bytes(0.8f, 0.4f, 0.2f);
  for (auto [x, yy] : {std::pair{639, 240}, std::pair{320, 0}, std::pair{320, 1}, std::pair{639, 0}, std::pair{0, 481}})
    expect_near(p.at(x, yy), lit, "pixel " + std::to_string(x) + ", " + std::to_string(yy));
}

double figure_after(const std::string& text, const std::string& name) {
  const auto at = text.find(name + " ");
  return at == std::string::npos ? -1.0 : std::stod(text.substr(at + name.size() + 1));
}

// One scene written for us and for POV-Ray (make_render_scene.py): a
// textured sphere on a plane with a box off to one side, a directional and
// a spot light. Our Z-scanline frame must cover what POV-Ray's covers
// (a mirrored or shifted picture falls far below) and show the checker's
// squares where POV-Ray's uv-mapped image map shows them.
TEST(VxRender, TexturedSphereMatchesPovRay) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/povray")) << "povray is needed (scripts/install-deps.sh)";
  vx_test_support::Scratch_Dir dir;
  const std::string fixtures = std::string(VX_FIXTURES_DIR) + "/render/";
  const auto made = vx_test_support::Run_Program("/usr/bin/python3", {fixtures + "make_render_scene.py", "."}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  const auto r = vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", "sphere.scr"}, dir.path,
                                         {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const auto& [out, rows] : {std::pair{"+Opov.png", "+H240"}, std::pair{"+Opov4.png", "+H960"}}) {
    const auto pov = vx_test_support::Run_Program(
        "/usr/bin/povray", {"+Isphere.pov", out, "+W320", rows, "-D", "-A", "+WT1"}, dir.path);
    ASSERT_EQ(pov.status, 0) << pov.err;
  }
  const auto compared = vx_test_support::Run_Program(
      "/usr/bin/python3", {fixtures + "compare_with_povray.py", "sphere.tif", "pov.png", "pov4.png", "4"}, dir.path);
  ASSERT_EQ(compared.status, 0) << compared.err;
  EXPECT_GE(figure_after(compared.out, "iou"), 0.98) << compared.out;
  EXPECT_GE(figure_after(compared.out, "texture"), 0.9) << compared.out;
  // The same scene as hidden lines: every outline POV-Ray's objects show
  // has one of our line pixels within a pixel.
  std::string scene = vx_test_support::Read_File(dir / "sphere.scr");
  for (auto [from, to] : {std::pair<std::string, std::string>{"renderlevel = zscanline", "renderlevel = hiddenras"},
                          {"sphere.tif", "lines.tif"}})
    scene.replace(scene.find(from), from.size(), to);
  vx_test_support::Write_File(dir / "lines.scr", scene);
  const auto l = vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", "lines.scr"}, dir.path,
                                         {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(l.status, 0) << l.out << l.err;
  const auto edges = vx_test_support::Run_Program(
      "/usr/bin/python3", {fixtures + "compare_with_povray.py", "lines", "lines.tif", "pov.png"}, dir.path);
  ASSERT_EQ(edges.status, 0) << edges.err;
  EXPECT_GE(figure_after(edges.out, "lines"), 0.98) << edges.out;
}

// A cone standing on a ground square (ground_scenes.py), seen from low
// over the ground through a perspective camera near it, an orthographic
// one and a perspective one 100 units away: in every renderer the ground
// meets the cone's foot where POV-Ray's does. Far from the camera, or
// orthographic, the depths of the foot and of the ground behind it differ
// by less than a 16-bit depth step. Each renderer is held to the picture
// whose rows match how it samples (the Z-scanline renderers at each row's
// lower line, the others at the pixel itself); the painter's algorithm
// orders whole polygons, so a ground square behind the cone's foot may
// sort nearer than the long side triangles that stand in front of it.
TEST(VxRender, AConeStandingOnTheGroundMeetsItWherePovRaysDoes) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/povray")) << "povray is needed (scripts/install-deps.sh)";
  struct Renderer {
    std::string mode;
    int rows;
    double cone;
  };
  const Renderer renderers[] = {
      {"zbuffer", 1, 0.97}, {"zscanline", 4, 0.97}, {"raytrace", 1, 0.97}, {"painters", 1, 0.93}, {"hiddenras", 1, 0}};
  const char* const cameras[] = {"near", "ortho", "far"};
  vx_test_support::Scratch_Dir dir;
  const std::string fixtures = std::string(VX_FIXTURES_DIR) + "/render/";
  std::vector<std::string> make = {fixtures + "ground_scenes.py", "make", "."};
  std::vector<std::string> arguments = {"-i=lm_scr", "-o=lm_bdf"};
  for (const Renderer& renderer : renderers) {
    make.push_back(renderer.mode);
    for (const char* camera : cameras) arguments.push_back(std::string(camera) + "_" + renderer.mode + ".scr");
  }
  const auto made = vx_test_support::Run_Program("/usr/bin/python3", make, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  // Our frames in one run, and POV-Ray's of each camera at our size and
  // with four times the rows, together.
  const auto drawn = vx_test::Run_Together(1 + 2 * std::size(cameras), [&](std::size_t k) {
    if (k == 0) return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
    const std::string camera = cameras[(k - 1) / 2];
    const bool tall = (k - 1) % 2;
    return vx_test_support::Run_Program("/usr/bin/povray",
                                        {"+I" + camera + ".pov", (tall ? "+Opov4_" : "+Opov_") + camera + ".png", "+W320",
                                         tall ? "+H960" : "+H240", "-D", "-A", "+WT1"},
                                        dir.path);
  });
  for (const auto& run : drawn) ASSERT_EQ(run.status, 0) << run.out << run.err;
  struct Comparison {
    const Renderer* renderer;
    std::string camera;
  };
  std::vector<Comparison> comparisons;
  for (const Renderer& renderer : renderers)
    for (const char* camera : cameras) comparisons.push_back({&renderer, camera});
  const auto compared = vx_test::Run_Together(comparisons.size(), [&](std::size_t k) {
    const Comparison& c = comparisons[k];
    const std::string ours = c.camera + "_" + c.renderer->mode + ".tif";
    if (c.renderer->mode == "hiddenras")
      return vx_test_support::Run_Program(
          "/usr/bin/python3", {fixtures + "compare_with_povray.py", "lines", ours, "pov_" + c.camera + ".png"}, dir.path);
    return vx_test_support::Run_Program("/usr/bin/python3",
                                        {fixtures + "ground_scenes.py", "compare", ours, "pov_" + c.camera + ".png",
                                         "pov4_" + c.camera + ".png", std::to_string(c.renderer->rows)},
                                        dir.path);
  });
  for (std::size_t k = 0; k < comparisons.size(); ++k) {
    const Comparison& c = comparisons[k];
    SCOPED_TRACE(c.renderer->mode + " through the camera " + c.camera);
    ASSERT_EQ(compared[k].status, 0) << compared[k].err;
    const std::string& figures = compared[k].out;
    if (c.renderer->mode == "hiddenras") {
      EXPECT_GE(figure_after(figures, "lines"), 0.98) << figures;
      continue;
    }
    EXPECT_GE(figure_after(figures, "cone"), c.renderer->cone) << figures;
    EXPECT_GE(figure_after(figures, "silhouette"), 0.93) << figures;
  }
}

// Deferred primitives are drawn from the row their box begins on down, and
// those of one row in the order the list holds them: the reverse of the
// order the walk of the scene met them. Boxes of one grid row begin on one
// row; the grid is walked row by row, and column by column, which keeps
// the order within each row, so both walks process the instances alike
// (the frame's messages name them) and draw the same frame, byte for byte,
// in the Z-scanline and the hidden-line renderers.
TEST(VxRender, DeferredPrimitivesGoRowByRowInTheOrderTheyCame) {
  constexpr int kRows = 6, kColumns = 8, kStack = 3;
  const auto name = [](int r, int c, int k) {
    return "b" + std::to_string(r) + "_" + std::to_string(c) + "_" + std::to_string(k);
  };
  std::string scene = "camera cam (lookfrom = (0, 0, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n";
  for (int k = 0; k < kStack; ++k)
    scene += "surface s" + std::to_string(k) + " (colour = (" + (k == 0 ? "1, 0, 0" : k == 1 ? "0, 1, 0" : "0, 0, 1") +
             "), shadingcoeffs(ambient = 0, diffuse = 0, specular = 0, luminous = 1));\n"
             "define object o" + std::to_string(k) + " { surface = s" + std::to_string(k) +
             "; box (length = 0.5, width = 0.5, height = 0.5); }\n";
  const auto script = [&](const std::string& mode, bool by_columns) {
    std::string text = scene;
    for (int i = 0; i < kRows * kColumns; ++i) {
      const int r = by_columns ? i % kRows : i / kColumns, c = by_columns ? i / kRows : i % kColumns;
      // The boxes of a cell overlap.
      for (int k = 0; k < kStack; ++k) {
        const std::string n = name(r, c, k);
        text += "add instance (" + n + ", o" + std::to_string(k) + ");\nattach (childinstance = " + n +
                ");\ntranslate (instance = " + n + ", (" + std::to_string(-2.8 + 0.7 * c + 0.1 * k) + ", " +
                std::to_string(2.0 - 0.8 * r) + ", 0));\n";
      }
    }
    const std::string frame = mode + (by_columns ? "_columns" : "_rows");
    return text + "outputdriver w (file = (tiff, \"" + frame + ".tif\"));\noption (renderlevel = " + mode +
           ", resolution = (160, 120));\nshow;\n";
  };
  vx_test_support::Scratch_Dir dir;
  const std::vector<std::string> modes = {"zscanline", "hiddenras"};
  std::vector<std::string> arguments = {"-i=lm_scr", "-o=lm_bdf"};
  for (const std::string& mode : modes)
    for (const bool by_columns : {false, true}) {
      const std::string file = mode + (by_columns ? "_columns.scr" : "_rows.scr");
      vx_test_support::Write_File(dir / file, script(mode, by_columns));
      arguments.push_back(file);
    }
  const auto r = vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The order a walk row by row gives: the top row first, each row's
  // instances in the reverse of the walk's order.
  std::vector<std::string> want;
  for (int row = 0; row < kRows; ++row)
    for (int c = kColumns - 1; c >= 0; --c)
      for (int k = kStack - 1; k >= 0; --k) want.push_back(name(row, c, k));
  std::vector<std::string> processed;
  const std::string said = "Processing instance '";
  for (std::size_t at = r.out.find(said); at != std::string::npos; at = r.out.find(said, at + 1)) {
    const std::size_t from = at + said.size();
    processed.push_back(r.out.substr(from, r.out.find('\'', from) - from));
  }
  ASSERT_EQ(processed.size(), want.size() * 4);
  for (std::size_t frame = 0; frame < 4; ++frame)
    EXPECT_TRUE(std::equal(want.begin(), want.end(), processed.begin() + static_cast<std::ptrdiff_t>(frame * want.size())))
        << arguments[2 + frame];
  for (const std::string& mode : modes) {
    const Picture rows = read_picture(dir.path, mode + "_rows.tif", 160, 120);
    const Picture columns = read_picture(dir.path, mode + "_columns.tif", 160, 120);
    ASSERT_EQ(rows.width, 160) << mode;
    EXPECT_TRUE(rows.rgb == columns.rgb) << mode;
    EXPECT_NE(rows.rgb.find_first_not_of('\0'), std::string::npos) << mode << " drew nothing";
  }
}

// Two squares of luminous colour in front of a white background. Side by
// side with a shared edge at x = 32.32: pixel 32 is 0.32 of the left one
// and 0.68 of the right one with nothing of the background. One in front
// of the other, the front one half transparent: half of each.
TEST(VxRender, ACompositedPixelTakesEveryCoveringPolygonInTurn) {
  const auto scene = [](const std::string& left, const std::string& right) {
    return "camera cam (lookfrom = (0, 0, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n"
           "background (colour = (1, 1, 1));\n"
           "surface red (colour = (1, 0, 0), shadingcoeffs(luminous = 1), opacity(facecoeff = 0.5));\n"
           "surface green (colour = (0, 1, 0), shadingcoeffs(luminous = 1));\n"
           "surface solidred (colour = (1, 0, 0), shadingcoeffs(luminous = 1));\n"
           "define object a {\n  surface = " + left + "\n}\n"
           "define object b {\n  surface = " + right + "\n}\n"
           "add instance (a1, a);\nattach (childinstance = a1);\nadd instance (b1, b);\nattach (childinstance = b1);\n"
           "outputdriver w (file = (tiff, \"sq.tif\"));\n"
           "option (renderlevel = zscanline, resolution = (64, 48));\nshow;\nquit;\n";
  };
  struct Case {
    std::string name, left, right;
    std::array<int, 3> at32;
  };
  const Case cases[] = {
      {"shared edge", "solidred;\n  polygon vertex -2 -2 0 0.05 -2 0 0.05 2 0 -2 2 0 end",
       "green;\n  polygon vertex 0.05 -2 0 2 -2 0 2 2 0 0.05 2 0 end", bytes(0.32f, 0.68f, 0.0f)},
      {"half transparent in front", "red;\n  polygon vertex -2 -2 1 2 -2 1 2 2 1 -2 2 1 end",
       "green;\n  polygon vertex -2 -2 0 2 -2 0 2 2 0 -2 2 0 end", bytes(0.5f, 0.5f, 0.0f)},
  };
  for (const Case& c : cases) {
    vx_test_support::Scratch_Dir dir;
    vx_test_support::Write_File(dir / "sq.scr", scene(c.left, c.right));
    const auto r = vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", "sq.scr"}, dir.path,
                                           {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
    ASSERT_EQ(r.status, 0) << c.name << r.out << r.err;
    const Picture p = read_picture(dir.path, "sq.tif", 64, 48);
    ASSERT_EQ(p.width, 64) << c.name;
    expect_near(p.at(32, 24), c.at32, c.name);
    expect_near(p.at(5, 24), {255, 255, 255}, c.name + " background");
  }
}

// Hidden lines of a square over the bottom-left quarter of the view: its
// bottom row and left column lie on the image border and are drawn all
// along; its inside is not.
TEST(VxRender, HiddenLinesDrawWhereAPolygonMeetsTheBorder) {
  vx_test_support::Scratch_Dir dir;
  std::string scene = square_scene("colour = (1, 1, 1)", "", false, "");
  const std::string outline = "-2 -2 0 2 -2 0 2 2 0 -2 2 0";
  scene.replace(scene.find(outline), outline.size(), "-9 -9 0 0 -9 0 0 0 0 -9 0 0");
  scene.replace(scene.find("zscanline"), 9, "hiddenras");
  vx_test_support::Write_File(dir / "sq.scr", scene);
  const auto r = vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", "sq.scr"}, dir.path,
                                         {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Picture p = read_picture(dir.path, "sq.tif", 64, 48);
  ASSERT_EQ(p.width, 64);
  // NDC 0 .. 0.5: columns 0 .. 31, rows 24 .. 47 from the top.
  for (int x = 0; x < 31; ++x) expect_near(p.at(x, 47), {255, 255, 255}, "bottom row " + std::to_string(x));
  for (int yy = 25; yy < 48; ++yy) expect_near(p.at(0, yy), {255, 255, 255}, "left column " + std::to_string(yy));
  expect_near(p.at(10, 40), {0, 0, 0}, "inside");
  expect_near(p.at(50, 10), {0, 0, 0}, "outside");
}

}  // namespace
