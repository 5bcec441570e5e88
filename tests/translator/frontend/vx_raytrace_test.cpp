// Ray-traced frames through the real vx program: the scene of
// tests/fixtures/raytrace/make_raytrace_scene.py (a mirror and a glass
// sphere on a floor, traced shadows; the render level comes from an
// imported options block) against its golden image on one worker and on
// many, its object and shadow masks against POV-Ray's (also drawn by the
// Z-scanline renderer with ray tracing during scanline), the output driver's
// debug values reaching the frame, facing mirrors traced to the ray tree's
// depth ceiling, a texture projected by an instance as the Z-scanline
// renderer draws it, a glass sphere of the script's index of refraction
// as POV-Ray draws it, and meshes made while rays run leaving the other
// workers' shading alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "frontend_test_support.h"
#include "translator/frontend/thread_host.h"

namespace {

const std::string kFixtures = std::string(VX_FIXTURES_DIR) + "/raytrace/";

double figure_after(const std::string& text, const std::string& key, int which = 0) {
  const std::size_t at = text.find(key + " ");
  if (at == std::string::npos) return -1;
  std::istringstream in(text.substr(at + key.size()));
  double v = -1;
  for (int i = 0; i <= which; ++i) in >> v;
  return v;
}

// The normalised RMSE that `compare -metric RMSE` prints in brackets.
double rmse(const std::filesystem::path& dir, const std::string& a, const std::string& b) {
  const auto r = vx_test_support::Run_Program("/usr/bin/compare", {"-metric", "RMSE", a, b, "null:"}, dir);
  const std::size_t open = r.err.find('(');
  return open == std::string::npos ? 1.0 : std::atof(r.err.c_str() + open + 1);
}

void make_scene(const vx_test_support::Scratch_Dir& dir) {
  const auto made = vx_test_support::Run_Program("/usr/bin/python3", {kFixtures + "make_raytrace_scene.py", "."}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
}

// Writes `name` as a copy of `from` with one line added before the options
// and the output file renamed.
void variant(const vx_test_support::Scratch_Dir& dir, const std::string& from, const std::string& name,
             const std::string& line, const std::string& output_driver = "") {
  std::string text = vx_test_support::Read_File(dir / (from + ".scr"));
  const std::string resolution = "option (resolution";
  text.insert(text.find(resolution), line);
  const std::string file = from + ".tif";
  text.replace(text.find(file), file.size(), name + ".tif");
  if (!output_driver.empty()) {
    const std::string close = "\"));";
    text.insert(text.find(close, text.find(name + ".tif")) + 2, output_driver);  // after the file's ')'
  }
  vx_test_support::Write_File(dir / (name + ".scr"), text);
}

vx_test_support::Run_Result run(const vx_test_support::Scratch_Dir& dir, const std::string& name) {
  return vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", name + ".scr"}, dir.path,
                                 {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
}

// The image's pixels as 8-bit channels ("rgb" or "rgba"), as convert reads them.
std::string raw_pixels(const std::filesystem::path& dir, const std::string& file, const std::string& channels) {
  const auto r = vx_test_support::Run_Program("/usr/bin/convert", {file, "-depth", "8", channels + ":-"}, dir);
  EXPECT_EQ(r.status, 0) << file << r.err;
  return r.out;
}

// The frame on every worker the machine offers and on one: a TIFF that
// libtiff reads, within 0.5 % RMSE of the golden image, and the two the
// same (a primary ray's jitter follows its position, not the worker).
TEST(VxRaytrace, TheSceneMatchesItsGoldenImageOnOneWorkerAndOnMany) {
  vx_test_support::Scratch_Dir dir;
  make_scene(dir);
  const auto r = run(dir, "scene");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("preparing the scene for ray tracing"), std::string::npos) << r.out;
  const auto info = vx_test_support::Run_Program("/usr/bin/tiffinfo", {"scene.tif"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Image Width: 160 Image Length: 120"), std::string::npos) << info.out;
  EXPECT_LT(rmse(dir.path, "scene.tif", kFixtures + "scene_golden.png"), 0.005);

  variant(dir, "scene", "one", "option (maxprocessors = 1);\n");
  const auto one = run(dir, "one");
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  EXPECT_LT(rmse(dir.path, "one.tif", kFixtures + "scene_golden.png"), 0.005);
  EXPECT_EQ(rmse(dir.path, "one.tif", "scene.tif"), 0.0);
}

// A chrome sphere whose chrome term is blue, with texturing off, so that
// the term never shows, behind nine small spheres of many triangles, each
// a box of its own in the hierarchy: their meshes are made by direct
// delivery while other workers shade the chrome. Every frame, on one
// worker and on eight, is the same, and no pixel is blue. The primary
// rays' jitter is off (debug value 1 is -1): the tracer's random tables go
// on from frame to frame, so the frames of one run would differ by it.
TEST(VxRaytrace, MeshesMadeWhileRaysRunChangeNoOtherWorkersShading) {
  vx_test_support::Scratch_Dir dir;
  make_scene(dir);
  std::string script =
      "camera cam (lookfrom = (0, 0, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n"
      "option (resolution = (48, 36));\n"
      "import (bdf, filename = \"raytrace.bdf\", option);\n"
      "option (texture (enabled = off), raytrace (enahierbboxes = on));\n"
      "surface shiny (colour = (0.8, 0.8, 0.8), shadingcoeffs(ambient = 0.2, diffuse = 0.6, specular = 0), "
      "chrome(colour1 = (0, 0, 1), colour2 = (0, 0, 1), colour3 = (0, 0, 1), colour4 = (0, 0, 1), enabled = on, "
      "reflectcoeff = 1));\n"
      "surface grey (colour = (0.6, 0.6, 0.6), shadingcoeffs(ambient = 0.2, diffuse = 0.8, specular = 0));\n"
      "define object big { surface = shiny; sphere (centervertex = (0, 0, 0), radius = 3); }\n"
      "add instance (big1, big);\nattach (childinstance = big1);\n"
      "light sun (model = direction, shinefrom = (1, 2, 3), intensity = 0.8, shadowtype = off);\n";
  for (int k = 0; k < 9; ++k) {
    const std::string n = "b" + std::to_string(k);
    script += "define object " + n + " { surface = grey; sphere (centervertex = (" + std::to_string(2 * (k % 3) - 2) +
              ", " + std::to_string(2 * (k / 3) - 2) +
              ", 4), radius = 0.05, usubdiv = 24, vsubdiv = 24); }\nadd instance (" + n + "i, " + n +
              ");\nattach (childinstance = " + n + "i);\n";
  }
  const int workers[] = {1, 8, 8, 8};
  for (std::size_t f = 0; f < std::size(workers); ++f) {
    const std::string w = "w" + std::to_string(f);
    script += "option (maxprocessors = " + std::to_string(workers[f]) + ");\noutputdriver " + w +
              " (file = (tiff, \"" + w + ".tif\"), debug (0, -1));\nshow;\noutputdriver " + w +
              " (enabled = off);\n";
  }
  vx_test_support::Write_File(dir / "chrome.scr", script + "quit;\n");
  const auto r = run(dir, "chrome");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
  const std::string first = raw_pixels(dir.path, "w0.tif", "rgb");
  ASSERT_EQ(first.size(), 48u * 36u * 3u);
  int blue = 0;
  for (std::size_t i = 0; i + 2 < first.size(); i += 3) blue += first[i + 2] != first[i];
  EXPECT_EQ(blue, 0) << "the chrome term shows on one worker";
  for (std::size_t f = 1; f < std::size(workers); ++f) {
    const std::string frame = raw_pixels(dir.path, "w" + std::to_string(f) + ".tif", "rgb");
    ASSERT_EQ(frame.size(), first.size());
    int differ = 0;
    for (std::size_t i = 0; i < frame.size(); i += 3) differ += frame.compare(i, 3, first, i, 3) != 0;
    EXPECT_EQ(differ, 0) << "pixels of frame " << f << " unlike the one-worker frame's";
  }
}

// Depth of field (debug value 3 opens the pinhole into an aperture): the
// frame is the same, pixel for pixel, in every run and on 1, 2 and 8
// workers, and unlike the pinhole frame.
TEST(VxRaytrace, ADepthOfFieldFrameIsTheSameOnAnyNumberOfWorkers) {
  vx_test_support::Scratch_Dir dir;
  make_scene(dir);
  const auto pixels = [&](const std::string& name) { return raw_pixels(dir.path, name + ".tif", "rgba"); };
  std::vector<std::string> names;
  for (const int workers : {1, 2, 8, 8}) {
    const std::string name = "dof" + std::to_string(names.size());
    variant(dir, "scene", name, "option (maxprocessors = " + std::to_string(workers) + ");\n",
            ", debug (0, 0, 0, 0.05)");
    const auto r = run(dir, name);
    ASSERT_EQ(r.status, 0) << name << r.out << r.err;
    names.push_back(name);
  }
  const auto plain = run(dir, "scene");
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  const std::string first = pixels(names[0]);
  ASSERT_EQ(first.size(), 160u * 120u * 4u);
  EXPECT_NE(first, pixels("scene")) << "the aperture changes nothing";
  for (std::size_t i = 1; i < names.size(); ++i) EXPECT_TRUE(pixels(names[i]) == first) << names[i];
}

// The same triangles in flat colours, traced by vx and by POV-Ray: every
// pixel whose neighbourhood POV-Ray shows as one object (or one side of a
// shadow's edge) is the same object, and in shadow or not alike.
TEST(VxRaytrace, ObjectAndShadowMasksMatchPovRay) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/povray")) << "povray is needed (scripts/install-deps.sh)";
  vx_test_support::Scratch_Dir dir;
  make_scene(dir);
  // Stochastic sampling too (debug value 4: at least that many samples a
  // pixel; a huge value is held to the lattice's count).
  variant(dir, "masks", "stochastic", "", ", debug (0, 0, 0, 0, 100000)");
  for (const std::string name : {"masks", "stochastic"}) {
    const auto r = run(dir, name);
    ASSERT_EQ(r.status, 0) << name << r.out << r.err;
  }
  const auto pov = vx_test_support::Run_Program(
      "/usr/bin/povray",
      {"+Imasks.pov", "+Opov.tga", "+FT", "+UA", "+W160", "+H120", "-D", "-A", "+WT1", "File_Gamma=1.0"}, dir.path);
  ASSERT_EQ(pov.status, 0) << pov.err;
  for (const std::string name : {"masks", "stochastic"}) {
    const auto compared =
        vx_test_support::Run_Program("/usr/bin/python3", {kFixtures + "compare_masks.py", name + ".tif", "pov.tga"}, dir.path);
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_EQ(figure_after(compared.out, "objects"), 0) << name << compared.out;
    EXPECT_EQ(figure_after(compared.out, "shadows"), 0) << name << compared.out;
    // Not vacuous: the shadows cover some hundreds of pixels.
    EXPECT_GT(figure_after(compared.out, "shadows", 1), 200) << name << compared.out;
    EXPECT_GT(figure_after(compared.out, "agree"), 0.99) << name << compared.out;
  }
}

// The masks scene drawn by the Z-scanline renderer with ray tracing during
// scanline on (scanplus.bdf): the sun's shadows are traced rays, and fall
// where POV-Ray puts them.
TEST(VxRaytrace, AZScanlineFrameWithScanPlusRayTracingShowsTracedShadows) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/povray")) << "povray is needed (scripts/install-deps.sh)";
  vx_test_support::Scratch_Dir dir;
  make_scene(dir);
  std::string text = vx_test_support::Read_File(dir / "masks.scr");
  for (auto [from, to] : {std::pair<std::string, std::string>{"raytrace.bdf", "scanplus.bdf"}, {"masks.tif", "z.tif"}})
    text.replace(text.find(from), from.size(), to);
  vx_test_support::Write_File(dir / "z.scr", text);
  const auto r = run(dir, "z");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("preparing the scene for ray tracing"), std::string::npos) << r.out;
  const auto pov = vx_test_support::Run_Program(
      "/usr/bin/povray",
      {"+Imasks.pov", "+Opov.tga", "+FT", "+UA", "+W160", "+H120", "-D", "-A", "+WT1", "File_Gamma=1.0"}, dir.path);
  ASSERT_EQ(pov.status, 0) << pov.err;
  const auto compared =
      vx_test_support::Run_Program("/usr/bin/python3", {kFixtures + "compare_masks.py", "z.tif", "pov.tga"}, dir.path);
  ASSERT_EQ(compared.status, 0) << compared.err;
  EXPECT_EQ(figure_after(compared.out, "objects"), 0) << compared.out;
  EXPECT_EQ(figure_after(compared.out, "shadows"), 0) << compared.out;
  EXPECT_GT(figure_after(compared.out, "shadows", 1), 200) << compared.out;
}

struct Channels {
  int red_only = 0, green_or_blue = 0, other = 0;
};

Channels count_channels(const std::filesystem::path& dir, const std::string& file) {
  const auto r = vx_test_support::Run_Program("/usr/bin/convert", {file, "-depth", "8", "rgb:-"}, dir);
  Channels c;
  for (std::size_t i = 0; i + 2 < r.out.size(); i += 3) {
    const int red = static_cast<unsigned char>(r.out[i]), green = static_cast<unsigned char>(r.out[i + 1]),
              blue = static_cast<unsigned char>(r.out[i + 2]);
    const int lit = (red > 0) + (green > 0) + (blue > 0);
    if (lit == 1 && red >= 127) ++c.red_only;
    else if (lit == 1 && (green >= 127 || blue >= 127)) ++c.green_or_blue;
    else ++c.other;
  }
  return c;
}

// Debug value 0 shows every pixel's ray count in the channel of the worker
// that traced it (worker 0 red, 1 green, 2 blue): on one worker every pixel
// is red, on many some are another colour.
TEST(VxRaytrace, TheDebugListAndMaxprocessorsReachTheFrame) {
  vx_test_support::Scratch_Dir dir;
  make_scene(dir);
  variant(dir, "masks", "single", "option (maxprocessors = 1);\n", ", debug (1)");
  variant(dir, "masks", "many", "", ", debug (1)");
  for (const std::string name : {"single", "many"}) {
    const auto r = run(dir, name);
    ASSERT_EQ(r.status, 0) << name << r.out << r.err;
  }
  const Channels single = count_channels(dir.path, "single.tif");
  EXPECT_EQ(single.red_only, 160 * 120);
  // vx starts a worker for each processor it may run on (taskset narrows them).
  if (Thread_Host_Processors() < 2) GTEST_SKIP() << "one processor: no second worker";
  const Channels many = count_channels(dir.path, "many.tif");
  EXPECT_EQ(many.other, 0);
  EXPECT_GT(many.green_or_blue, 0);
}

// Two facing mirrors with no bound on spawned rays: every pixel's ray tree
// reaches the tracer's fixed ceiling of depth on the worker threads, whose
// stacks vx sizes itself (far below the system's default).
TEST(VxRaytrace, FacingMirrorsTraceToTheDepthCeilingOnEveryWorker) {
  vx_test_support::Scratch_Dir dir;
  make_scene(dir);
  vx_test_support::Write_File(
      dir / "mirrors.scr",
      "camera cam (lookfrom = (0.3, 0.2, 0), lookat = (0.9, 0.6, 20), lookup = (0, 1, 0), active);\n"
      "option (resolution = (48, 36));\n"
      "import (bdf, filename = \"raytrace.bdf\", option);\n"
      "option (raytrace (maxspawnedrays = 100000, minraycontrib = 0));\n"
      "surface mirror (colour = (0.9, 0.9, 0.9), shadingcoeffs(ambient = 0.1, diffuse = 0.1, reflect = 1));\n"
      "define object m1 { surface = mirror; polygon vertex -50 -50 -10 50 -50 -10 50 50 -10 -50 50 -10 end }\n"
      "define object m2 { surface = mirror; polygon vertex -50 -50 10 -50 50 10 50 50 10 50 -50 10 end }\n"
      "add instance (a, m1);\nattach (childinstance = a);\nadd instance (b, m2);\nattach (childinstance = b);\n"
      "light sun (model = direction, shinefrom = (1, 3, -2), intensity = 0.8, shadowtype = raytrace);\n"
      "outputdriver w (file = (tiff, \"mirrors.tif\"));\nshow;\nquit;\n");
  const auto r = run(dir, "mirrors");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto info = vx_test_support::Run_Program("/usr/bin/tiffinfo", {"mirrors.tif"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Image Width: 48 Image Length: 36"), std::string::npos) << info.out;
}

// A square without texture coordinates whose instance projects a checker
// onto it (orthographic, world space, two squares of the checker a unit of
// the projection): the ray-traced frame shows the checker's colours where
// the Z-scanline frame of the same script shows them.
TEST(VxRaytrace, AProjectedTextureShowsAsInTheZScanlineFrame) {
  vx_test_support::Scratch_Dir dir;
  make_scene(dir);
  const auto image = vx_test_support::Run_Program(
      "/usr/bin/convert", {"-size", "64x64", "xc:white", "-fill", "#3050c0", "-draw",
                           "rectangle 0,0 31,31 rectangle 32,32 63,63", "-type", "TrueColor", "-depth", "8",
                           "checker.tif"}, dir.path);
  ASSERT_EQ(image.status, 0) << image.err;
  const std::string base =
      "camera cam (lookfrom = (0, 0, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n"
      "texture chk (image, textureimage = (tiff, \"checker.tif\"));\n"
      "surface paint (colour = (1, 1, 1), shadingcoeffs(luminous = 1, ambient = 0, diffuse = 0, specular = 0), "
      "texturelayer t (texturelink = chk, modulate(colour = on)));\n"
      "define object sq {\n  surface = paint;\n  polygon vertex -3 -3 0 3 -3 0 3 3 0 -3 3 0 end\n}\n"
      "add instance (sq1, sq);\nattach (childinstance = sq1);\n"
      "txtrparam (instance = sq1, enabled = on, model = orthographic, coordsystem = world, origin = (-3, -3, 0), "
      "upoint = (0, -3, 0), vpoint = (-3, 0, 0));\n"
      "option (resolution = (96, 96));\n";
  vx_test_support::Write_File(dir / "z.scr", base + "option (renderlevel = zscanline);\n"
                                                    "outputdriver w (file = (tiff, \"z.tif\"));\nshow;\nquit;\n");
  vx_test_support::Write_File(dir / "r.scr", base + "import (bdf, filename = \"raytrace.bdf\", option);\n"
                                                    "outputdriver w (file = (tiff, \"r.tif\"));\nshow;\nquit;\n");
  // 0 background, 1 white, 2 blue.
  auto classes = [&](const std::string& file) {
    const auto r = vx_test_support::Run_Program("/usr/bin/convert", {file, "-depth", "8", "rgb:-"}, dir.path);
    std::vector<int> out;
    for (std::size_t i = 0; i + 2 < r.out.size(); i += 3) {
      const int red = static_cast<unsigned char>(r.out[i]), blue = static_cast<unsigned char>(r.out[i + 2]);
      out.push_back(red + blue < 60 ? 0 : blue - red > 40 ? 2 : 1);
    }
    return out;
  };
  for (const std::string name : {"z", "r"}) {
    const auto r = run(dir, name);
    ASSERT_EQ(r.status, 0) << name << r.out << r.err;
  }
  const std::vector<int> z = classes("z.tif"), rt = classes("r.tif");
  ASSERT_EQ(z.size(), 96u * 96u);
  ASSERT_EQ(rt.size(), z.size());
  int judged = 0, differ = 0, blue = 0;
  for (int y = 1; y < 95; ++y)
    for (int x = 1; x < 95; ++x) {
      const int c = z[y * 96 + x];
      bool inner = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) inner = inner && z[(y + dy) * 96 + x + dx] == c;
      if (!inner || c == 0) continue;
      ++judged;
      blue += c == 2;
      differ += rt[y * 96 + x] != c;
    }
  EXPECT_GT(blue, 800);
  EXPECT_GT(judged - blue, 800);
  EXPECT_EQ(differ, 0) << "of " << judged;
}

// A clear glass sphere in front of a board of red, green and blue cells,
// its index of refraction given in the script's surface statement, against
// POV-Ray's render of the same triangles
// (tests/fixtures/raytrace/make_refraction_scene.py): inside the sphere's
// outline every pixel shows the cell POV-Ray shows through the glass. The
// same glass with an index of 1 bends nothing and shows other cells.
TEST(VxRaytrace, RefractionGivenInAScriptMatchesPovRay) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/povray")) << "povray is needed (scripts/install-deps.sh)";
  vx_test_support::Scratch_Dir dir;
  const std::string script = kFixtures + "make_refraction_scene.py";
  const auto frame = [&](const std::string& ior, const std::string& name) {
    const auto made = vx_test_support::Run_Program("/usr/bin/python3", {script, "write", ".", ior}, dir.path);
    EXPECT_EQ(made.status, 0) << made.err;
    const auto r = run(dir, "glass");
    EXPECT_EQ(r.status, 0) << ior << r.err;
    EXPECT_EQ(r.err.find("must lie between 0 and 1"), std::string::npos) << ior << r.err;
    std::filesystem::rename(dir / "glass.tif", dir / name);
  };
  frame("1.5", "glass15.tif");
  const auto pov = vx_test_support::Run_Program(
      "/usr/bin/povray",
      {"+Iglass.pov", "+Opov.tga", "+FT", "+W128", "+H128", "-D", "-A", "+WT1", "File_Gamma=1.0"}, dir.path);
  ASSERT_EQ(pov.status, 0) << pov.err;
  frame("1.0", "glass10.tif");
  const auto judge = [&](const std::string& ours) {
    const auto c = vx_test_support::Run_Program("/usr/bin/python3", {script, "compare", ours, "pov.tga"}, dir.path);
    EXPECT_EQ(c.status, 0) << c.err;
    return std::make_pair(figure_after(c.out, "sphere"), figure_after(c.out, "sphere", 1));
  };
  const auto [bent, judged] = judge("glass15.tif");
  EXPECT_GT(judged, 800);
  EXPECT_LE(bent, judged * 0.01) << "of " << judged;
  const auto [unbent, judged_unbent] = judge("glass10.tif");
  EXPECT_GT(unbent, judged_unbent * 0.3) << "of " << judged_unbent;
}

}  // namespace
