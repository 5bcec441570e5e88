// Automatic environment maps and the render model through the real vx
// program: a sphere mirroring a room of coloured walls through its
// automatic cubical map, the map saved as six TIFF faces and a ".cub" list
// (read back by libtiff's tiffinfo and by our own loadfromcubfile), a
// planar reflection map against POV-Ray's traced mirror, the plain
// background colour in the faces of an automatic map, and the
// post-processors' polygons as assimp reads them from a Wavefront export.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "frontend_test_support.h"

namespace {

namespace fs = std::filesystem;
const std::string kFixtures = std::string(VX_FIXTURES_DIR) + "/render/";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::array<int, 3> pixel(const fs::path& dir, const std::string& file, int x, int y) {
  const auto r = vx_test_support::Run_Program(
      "/usr/bin/convert", {file, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "rgb:-"},
      dir);
  if (r.status != 0 || r.out.size() != 3) return {-1, -1, -1};
  return {static_cast<unsigned char>(r.out[0]), static_cast<unsigned char>(r.out[1]),
          static_cast<unsigned char>(r.out[2])};
}

// vx reading the scripts, each an input of its own, into `output`.
vx_test_support::Run_Result run_scripts(const fs::path& dir, const std::vector<std::string>& scripts,
                                        const std::string& output = "stl") {
  std::vector<std::string> arguments = {"-i=lm_scr", "-o=" + output};
  arguments.insert(arguments.end(), scripts.begin(), scripts.end());
  return vx_test_support::Run_Vx(arguments, dir,
                                 {"LM_SEARCHPATH_DEFAULT=" + dir.string(), "LM_SEARCHPATH_TEXTURES=" + (dir / "maps").string()});
}

vx_test_support::Run_Result run_script(const fs::path& dir, const std::string& script) {
  return run_scripts(dir, {script});
}

TEST(VxEnvMaps, SphereMirrorsTheRoomThroughItsSavedAndReloadedCubeMap) {
  vx_test_support::Scratch_Dir dir;
  const auto made =
      vx_test_support::Run_Program("/usr/bin/python3", {kFixtures + "make_envmap_scene.py", ".", "100"}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;

  const auto room = run_script(dir.path, "room.scr");
  ASSERT_EQ(room.status, 0) << room.out << room.err;
  // The middle of the sphere faces the camera: it shows the wall behind
  // the camera (blue), its top the ceiling (white), its bottom the floor.
  const auto centre = pixel(dir.path, "room.tif", 80, 60);
  EXPECT_NEAR(centre[0], 26, 8);
  EXPECT_NEAR(centre[1], 26, 8);
  EXPECT_NEAR(centre[2], 204, 8);

  const auto saved = run_script(dir.path, "makemap.scr");
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  EXPECT_EQ(read_text(dir / "maps" / "room.cub"),
            "#\n# 6-sided cubical environment map images in TIFF format\n# created from instance 'ball1'.\n#\n\n"
            "front  = room_frnt.tif\nback   = room_back.tif\nleft   = room_left.tif\n"
            "right  = room_rite.tif\ntop    = room_top.tif\nbottom = room_bot.tif\n");
  for (const char* face : {"frnt", "back", "left", "rite", "top", "bot"}) {
    const auto info =
        vx_test_support::Run_Program("/usr/bin/tiffinfo", {"maps/room_" + std::string(face) + ".tif"}, dir.path);
    ASSERT_EQ(info.status, 0) << face << info.err;
    EXPECT_TRUE(contains(info.out, "Image Width: 128 Image Length: 128")) << face << info.out;
    EXPECT_TRUE(contains(info.out, "Compression Scheme: LZW")) << face << info.out;
    EXPECT_TRUE(contains(info.out, "Samples/Pixel: 3")) << face << info.out;
  }
  // The right face's middle looks at the east wall (cyan).
  const auto east = pixel(dir.path, "maps/room_rite.tif", 64, 64);
  EXPECT_NEAR(east[0], 26, 4);
  EXPECT_NEAR(east[1], 204, 4);
  EXPECT_NEAR(east[2], 204, 4);

  const auto loaded = run_script(dir.path, "loadcub.scr");
  ASSERT_EQ(loaded.status, 0) << loaded.out << loaded.err;
  const auto diff =
      vx_test_support::Run_Program("/usr/bin/compare", {"-metric", "RMSE", "room.tif", "loadcub.tif", "null:"}, dir.path);
  const std::size_t open = diff.err.find('(');
  ASSERT_NE(open, std::string::npos) << diff.err;
  EXPECT_LT(std::stod(diff.err.substr(open + 1)), 0.02) << diff.err;
}

// The faces of an automatic map are rendered with background colouring
// off: under a background gradient of red sky and green ground they show
// the plain background colour (blue), while the frame around them shows
// the gradient.
TEST(VxEnvMaps, TheFacesOfAnAutomaticMapShowThePlainBackgroundColour) {
  vx_test_support::Scratch_Dir dir;
  fs::create_directory(dir / "maps");
  // A face that sees nothing is not made: a small grey sphere off the
  // middle of each face's view.
  std::string markers = "surface grey (colour = (0.5, 0.5, 0.5));\n";
  const char* places[] = {"(8, 4, 4)", "(-8, 4, 4)", "(4, 8, 4)", "(4, -8, 4)", "(4, 4, 8)", "(4, 4, -8)"};
  for (int i = 0; i < 6; ++i) {
    const std::string n = "m" + std::to_string(i);
    markers += "define object " + n + " {\n  surface = grey;\n  translate " + places[i] + ";\n  sphere();\n}\n"
               "add instance (" + n + "i, " + n + ");\nattach (childinstance = " + n + "i);\n";
  }
  vx_test_support::Write_File(
      dir / "sky.scr",
      "camera cam (lookfrom = (0, 0, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n"
      "background (colour = (0.15, 0.25, 0.75), gradient (colour1 = (1, 0, 0), colour2 = (1, 0, 0), "
      "colour3 = (0, 1, 0), colour4 = (0, 1, 0)));\n"
      "surface ball (colour = (0, 0, 0), shadingcoeffs(ambient = 0, diffuse = 0, specular = 0), "
      "cubicalenvmap(enabled = on, automatic = on, reflectcoeff = 1));\n"
      "define object ball {\n  surface = ball;\n  sphere();\n}\n"
      "add instance (ball1, ball);\nattach (childinstance = ball1);\n" +
          markers +
          "outputdriver w (file = (tiff, \"sky.tif\"));\n"
      "option (renderlevel = zscanline, resolution = (32, 24), autocubenvmap(imageresolution = 16));\n"
      "makecubicalenvmap (instance = ball1, filename = \"maps/sky.tif\");\nshow;\nquit;\n");
  const auto r = run_script(dir.path, "sky.scr");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto expect_near = [](std::array<int, 3> got, std::array<int, 3> want, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1) << what << " channel " << i;
  };
  for (const char* face : {"frnt", "back", "left", "rite", "top", "bot"})
    expect_near(pixel(dir.path, "maps/sky_" + std::string(face) + ".tif", 8, 8), {38, 64, 191}, face);
  expect_near(pixel(dir.path, "sky.tif", 0, 0), {255, 0, 0}, "sky");
  expect_near(pixel(dir.path, "sky.tif", 0, 23), {0, 255, 0}, "ground");
}

TEST(VxEnvMaps, SavingIntoAMissingDirectoryFailsAndLeavesTheDriversAsTheyWere) {
  vx_test_support::Scratch_Dir dir;
  const auto made = vx_test_support::Run_Program("/usr/bin/python3", {kFixtures + "make_envmap_scene.py", ".", "16"},
                                                 dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  std::string script = read_text(dir / "makemap.scr");
  const std::size_t at = script.find("makecubicalenvmap");
  ASSERT_NE(at, std::string::npos);
  script = script.substr(0, at) + "outputdriver w (file = (tiff, \"after.tif\"));\n" +
           "makecubicalenvmap (instance = ball1, filename = \"nodir/room.tif\");\nshow;\nquit;\n";
  vx_test_support::Write_File(dir / "fail.scr", script);
  const auto r = run_script(dir.path, "fail.scr");
  EXPECT_TRUE(contains(r.out + r.err, "nodir")) << r.out << r.err;
  EXPECT_FALSE(fs::exists(dir / "nodir"));
  // The driver was switched off for the save and on again: the frame is written.
  EXPECT_TRUE(fs::exists(dir / "after.tif"));
  for (const auto& entry : fs::directory_iterator(dir.path))
    EXPECT_FALSE(contains(entry.path().filename().string(), ".tmp")) << entry.path();
}

TEST(VxEnvMaps, PlanarMapMirrorsTheSphereAsPovRayTracesIt) {
  vx_test_support::Scratch_Dir dir;
  const auto made =
      vx_test_support::Run_Program("/usr/bin/python3", {kFixtures + "make_envmap_scene.py", "."}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
  const auto r = run_script(dir.path, "mirror.scr");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // makeplanarreflectmap (filename = "maps/Mirror.TGA"): the name folded, ".tif".
  const auto info = vx_test_support::Run_Program("/usr/bin/tiffinfo", {"maps/mirror.tif"}, dir.path);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(contains(info.out, "Image Width: 512 Image Length: 512")) << info.out;
  const auto cmp = vx_test_support::Run_Program(
      "/usr/bin/python3", {kFixtures + "compare_mirror.py", ".", "mirror.tif", "320", "240", "4"}, dir.path);
  ASSERT_EQ(cmp.status, 0) << cmp.err;
  const std::size_t at = cmp.out.find("iou ");
  ASSERT_NE(at, std::string::npos) << cmp.out;
  EXPECT_GE(std::stod(cmp.out.substr(at + 4)), 0.9) << cmp.out;
}

// Faces of a Wavefront file as assimp reads it, without post-processing.
int assimp_faces(const fs::path& dir, const std::string& obj) {
  const auto info = vx_test_support::Run_Program("/usr/bin/assimp", {"info", obj, "-r"}, dir);
  const std::size_t at = info.out.find("Faces:");
  return at == std::string::npos ? -2 : std::stoi(info.out.substr(at + 6));
}

TEST(VxEnvMaps, PostProcessorsShapeWhatTheExporterReceives) {
  vx_test_support::Scratch_Dir dir;
  const std::string triangle = "0 0 0 1 0 0 0 1 0", square = "0 0 0 1 0 0 1 1 0 0 1 0";
  struct Case {
    std::string model, outline;
    int faces;
  } cases[] = {
      {"extrude(enabled = on, depth = 1, faceenables = (1, 1, 1))", triangle, 1 + 3 + 1},
      {"extrude(enabled = on, depth = 1, faceenables = (0, 1, 0))", triangle, 3},
      {"polywire(enabled = on, linewidth = 0.05, mode = outline)", square, 4},
      {"polywire(enabled = on, linewidth = 0.05, mode = interior)", square, 1},
      {"polywire(enabled = on, linewidth = 0.05, mode = outline, mininteriorarea = 2)", square, 1},
  };
  // A script a case, all of them inputs of one vx run (the toolkit starts
  // afresh for each), each exported to its own Wavefront file.
  std::vector<std::string> scripts;
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const std::string name = "pp" + std::to_string(n) + ".scr";
    vx_test_support::Write_File(dir / name, "surface pp (colour = (1, 0, 0), rendermodel(" + cases[n].model + "));\n" +
                                                "define object shape {\n  surface = pp;\n  polygon vertex " +
                                                cases[n].outline + " end\n}\n"
                                                "add instance (shape1, shape);\nattach (childinstance = shape1);\n");
    scripts.push_back(name);
  }
  const auto r = run_scripts(dir.path, scripts, "wave");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (std::size_t n = 0; n < std::size(cases); ++n)
    EXPECT_EQ(assimp_faces(dir.path, "pp" + std::to_string(n) + ".obj"), cases[n].faces) << cases[n].model;
}

}  // namespace
