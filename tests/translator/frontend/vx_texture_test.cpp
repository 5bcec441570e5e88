// Texture layers in frames of the real vx program, read back by
// ImageMagick: a bump map (tests/fixtures/render/make_texture_files.py)
// shows on a sphere in every shaded render mode and is filtered by the
// elliptical filter where that is in use; a ray-traced frame takes its
// bumps from its own surfaces and the bump-mapping option alone; a
// spherical environment map shows in z-buffer frames, filtered over each
// pixel's footprint; a procedural marble stays on its object when the
// camera moves and looks the same in rasterised and ray-traced frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frontend_test_support.h"

namespace {

constexpr int kWidth = 200, kHeight = 150;

void make_files(const vx_test_support::Scratch_Dir& dir) {
  const auto made = vx_test_support::Run_Program(
      "/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/render/make_texture_files.py", "."}, dir.path);
  ASSERT_EQ(made.status, 0) << made.err;
}

// How the script chooses its render level; Lumscript has no ray-trace
// level, which comes from the options block of raytrace.bdf.
std::string render_level(const std::string& mode) {
  return mode == "raytrace" ? "import (bdf, filename = \"raytrace.bdf\", option);\n"
                            : "option (renderlevel = " + mode + ");\n";
}

using Frames = std::map<std::string, std::vector<float>>;

// Renders each script (name, text) into name.tif and reads the frames back:
// the grey level (mean of r, g, b) of every pixel, rows from the top. One
// vx run renders the rasterised frames, each script an input of its own
// (the toolkit starts afresh for each, as for a run of its own); a
// ray-traced frame has a run of its own, as the tracer's jitter goes on
// from the frames before it in a run. Each input's scene goes into a small
// binary scene file (a script without "quit" is exported, and the scene
// file keeps primitives whole). One run of ImageMagick reads every frame;
// frames that cannot be read are empty.
Frames render(const vx_test_support::Scratch_Dir& dir, const std::vector<std::pair<std::string, std::string>>& scripts,
              int width = kWidth, int height = kHeight) {
  const auto vx = [&](const std::vector<std::string>& inputs) {
    std::vector<std::string> arguments = {"-i=lm_scr", "-o=lm_bdf"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const auto r = vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  };
  std::vector<std::string> rasterised, files;
  for (const auto& [name, script] : scripts) {
    vx_test_support::Write_File(dir / (name + ".scr"), script);
    if (script.find(render_level("raytrace")) != std::string::npos)
      vx({name + ".scr"});
    else
      rasterised.push_back(name + ".scr");
    files.push_back(name + ".tif");
  }
  if (!rasterised.empty()) vx(rasterised);
  files.insert(files.end(), {"-depth", "8", "rgb:-"});
  const auto read = vx_test_support::Run_Program("/usr/bin/convert", files, dir.path);
  const std::size_t size = static_cast<std::size_t>(width) * height * 3;
  Frames frames;
  for (std::size_t n = 0; n < scripts.size(); ++n) {
    std::vector<float>& grey = frames[scripts[n].first];
    if (read.status != 0 || read.out.size() != size * scripts.size()) continue;
    for (std::size_t i = n * size; i < (n + 1) * size; i += 3) {
      int sum = 0;
      for (int c = 0; c < 3; ++c) sum += static_cast<unsigned char>(read.out[i + c]);
      grey.push_back(sum / 3.0f);
    }
  }
  return frames;
}

// A unit sphere seen from `from` under a light from the same side; the
// surface `ball` and any textures come from `surface`, the object's body
// from `body`.
std::string sphere_scene(const std::string& name, const std::string& mode, const std::string& surface,
                         const std::string& from = "(0, 0, 5)", const std::string& body = "sphere();",
                         const std::string& options = "") {
  return "camera cam (lookfrom = " + from + ", lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n" + surface +
         "define object ball {\n  surface = ball;\n  " + body + "\n}\n"
         "add instance (ball1, ball);\nattach (childinstance = ball1);\n"
         "light sun (model = direction, shinefrom = (3, 4, 5), shadowtype = off);\n" + render_level(mode) + options +
         "outputdriver w (file = (tiff, \"" + name + ".tif\"));\n"
         "option (resolution = (" + std::to_string(kWidth) + ", " + std::to_string(kHeight) + "));\nshow;\n";
}

int pixels_apart(const std::vector<float>& a, const std::vector<float>& b, float by = 3.0f) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += std::fabs(a[i] - b[i]) > by;
  return n;
}

// The correlation of the grey levels of the pixels lit in both frames.
double correlation(const std::vector<float>& a, const std::vector<float>& b) {
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] <= 0 || b[i] <= 0) continue;
    sa += a[i], sb += b[i], saa += a[i] * a[i], sbb += b[i] * b[i], sab += a[i] * b[i];
    ++n;
  }
  if (n < 2) return 0;
  const double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
  return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
}

const std::string kBumpTexture = "texture bumpy (image, textureimage = (tiff, \"bump.tif\"));\n";
const std::string kPlain = "surface ball (colour = (0.8, 0.8, 0.8), shadingcoeffs(ambient = 0.1, diffuse = 0.8, "
                           "specular = 0));\n";
const std::string kBumpy = "surface ball (colour = (0.8, 0.8, 0.8), shadingcoeffs(ambient = 0.1, diffuse = 0.8, "
                           "specular = 0), texturelayer t (texturelink = bumpy, modulate(colour = off, bump = on)));\n";

// The sphere covers about 3,600 pixels. With the bump map a third of them
// or more change, in every shaded mode; the rasterised frames show the
// same bumps (their grey levels follow the Z-scanline frame's).
TEST(VxTexture, ABumpMapShowsInEveryShadedFrame) {
  vx_test_support::Scratch_Dir dir;
  make_files(dir);
  const char* const modes[] = {"zscanline", "zbuffer", "painters", "raytrace"};
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const std::string mode : modes) {
    scripts.emplace_back(mode + "_plain", sphere_scene(mode + "_plain", mode, kBumpTexture + kPlain));
    scripts.emplace_back(mode + "_bump", sphere_scene(mode + "_bump", mode, kBumpTexture + kBumpy));
  }
  Frames frames = render(dir, scripts);
  for (const std::string mode : modes) {
    const auto& plain = frames[mode + "_plain"];
    const auto& bumpy = frames[mode + "_bump"];
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(kWidth * kHeight)) << mode;
    ASSERT_EQ(bumpy.size(), plain.size()) << mode;
    EXPECT_GT(pixels_apart(plain, bumpy), 1200) << mode;
    if (mode != "zscanline" && mode != "raytrace") EXPECT_GT(correlation(bumpy, frames["zscanline_bump"]), 0.85) << mode;
  }
}

// With the bump texture's filter "ewa", the z-buffer and painter's modes
// take the heights through the elliptical filter: a wider filter (support
// 16 pixels for the default 3) smooths the bumps into another picture.
TEST(VxTexture, TheEllipticalFilterShapesBumpsInZBufferFrames) {
  vx_test_support::Scratch_Dir dir;
  make_files(dir);
  const std::string texture =
      "texture bumpy (image, textureimage = (tiff, \"bump.tif\"), filter = ewa);\n" + kBumpy;
  const char* const modes[] = {"zbuffer", "painters"};
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const std::string mode : modes) {
    scripts.emplace_back(mode + "_3", sphere_scene(mode + "_3", mode, texture));
    scripts.emplace_back(mode + "_16", sphere_scene(mode + "_16", mode, texture, "(0, 0, 5)", "sphere();",
                                                   "option (filter(ewa(gaussian = 16)));\n"));
  }
  Frames frames = render(dir, scripts);
  for (const std::string mode : modes) {
    const auto& narrow = frames[mode + "_3"];
    ASSERT_EQ(narrow.size(), static_cast<std::size_t>(kWidth * kHeight)) << mode;
    EXPECT_GT(pixels_apart(narrow, frames[mode + "_16"]), 1000) << mode;
  }
}

// A sphere mirroring a spherical environment map of 2 x 2-texel checkers:
// over each pixel's footprint (many texels) the map averages to mid grey;
// read at single points it would scatter black and white texels.
TEST(VxTexture, AnEnvironmentMapShowsInZBufferFramesOverEachPixelsFootprint) {
  vx_test_support::Scratch_Dir dir;
  make_files(dir);
  const std::string surface =
      "texture fine (image, textureimage = (tiff, \"fine.tif\"));\n"
      "surface ball (colour = (0, 0, 0), shadingcoeffs(ambient = 0, diffuse = 0, specular = 0), "
      "sphenvmap(enabled = on, reflectcoeff = 1, texturelink = fine));\n";
  const char* const modes[] = {"zbuffer", "painters"};
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const std::string mode : modes) scripts.emplace_back(mode, sphere_scene(mode, mode, surface));
  Frames frames = render(dir, scripts);
  for (const std::string mode : modes) {
    const auto& frame = frames[mode];
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kWidth * kHeight)) << mode;
    double sum = 0, squares = 0;
    int lit = 0;
    for (const float g : frame)
      if (g > 0) sum += g, squares += g * g, ++lit;
    ASSERT_GT(lit, 3000) << mode;
    const double mean = sum / lit, spread = std::sqrt(std::max(0.0, squares / lit - mean * mean));
    EXPECT_NEAR(mean, 127.5, 15.0) << mode;
    EXPECT_LT(spread, 30.0) << mode;
  }
}

const std::string kMarble =
    "texture veins (procedural, name = marble, frequency = 2);\n"
    "surface ball (colour = (1, 1, 1), shadingcoeffs(luminous = 1, ambient = 0, diffuse = 0, specular = 0), "
    "texturelayer t (texturelink = veins, modulate(colour = on)));\n";

// A marbled square facing the camera, the camera moved by 1.25 to the
// right and up (8 pixels at the square's distance: 10 across a window 10
// wide over 64 pixels): the square, and the marble on it, move 8 pixels
// left and down. (The z-buffer modes put NDC 1 on pixel 63, not 64: their
// picture moves by 7.875 pixels, so it is judged by correlation.)
TEST(VxTexture, ASolidTextureStaysOnItsObjectWhenTheCameraMoves) {
  vx_test_support::Scratch_Dir dir;
  const auto scene = [](const std::string& name, const std::string& mode, const std::string& at) {
    return "camera cam (lookfrom = (" + at + ", 10), lookat = (" + at + ", 0), lookup = (0, 1, 0), active);\n" +
           kMarble + "define object sq {\n  surface = ball;\n  polygon vertex -3 -3 0 3 -3 0 3 3 0 -3 3 0 end\n}\n"
           "add instance (sq1, sq);\nattach (childinstance = sq1);\n" + render_level(mode) +
           "outputdriver w (file = (tiff, \"" + name + ".tif\"));\noption (resolution = (64, 64));\nshow;\n";
  };
  const char* const modes[] = {"zscanline", "zbuffer", "painters"};
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const std::string mode : modes) {
    scripts.emplace_back(mode + "_here", scene(mode + "_here", mode, "0, 0"));
    scripts.emplace_back(mode + "_moved", scene(mode + "_moved", mode, "1.25, 1.25"));
  }
  Frames frames = render(dir, scripts, 64, 64);
  for (const std::string mode : modes) {
    const auto& here = frames[mode + "_here"];
    const auto& moved = frames[mode + "_moved"];
    ASSERT_EQ(here.size(), 64u * 64u) << mode;
    ASSERT_EQ(moved.size(), here.size()) << mode;
    // The square covers pixels 12.8 .. 51.2 here: compare inside it.
    std::vector<float> a, b;
    for (int y = 16; y < 48; ++y)
      for (int x = 16; x < 48; ++x) {
        a.push_back(1 + here[y * 64 + x]);
        b.push_back(1 + moved[(y + 8) * 64 + x - 8]);
      }
    const auto [low, high] = std::minmax_element(a.begin(), a.end());
    EXPECT_GT(*high - *low, 100.0f) << mode << ": the marble shows";
    EXPECT_GT(correlation(a, b), 0.9) << mode;
  }
}

// Two marbled spheres of one object, each moved by its own primitive
// matrix, seen from off the axes: the rasterised frames show the marble
// of each where the ray-traced frame shows it.
TEST(VxTexture, SolidTexturesMatchTheRayTracedFrame) {
  vx_test_support::Scratch_Dir dir;
  make_files(dir);
  const std::string body = "translate (-1.2, 0, 0);\n  sphere();\n  translate (2.4, 0, 0);\n  sphere();";
  const char* const modes[] = {"zscanline", "zbuffer", "painters"};
  std::vector<std::pair<std::string, std::string>> scripts = {
      {"traced", sphere_scene("traced", "raytrace", kMarble, "(3, 2, 4)", body)}};
  for (const std::string mode : modes) scripts.emplace_back(mode, sphere_scene(mode, mode, kMarble, "(3, 2, 4)", body));
  Frames frames = render(dir, scripts);
  const auto& traced = frames["traced"];
  ASSERT_EQ(traced.size(), static_cast<std::size_t>(kWidth * kHeight));
  for (const std::string mode : modes) {
    const auto& frame = frames[mode];
    ASSERT_EQ(frame.size(), traced.size()) << mode;
    // Each sphere on its own: the left and the right half of the frame.
    for (const int half : {0, 1}) {
      std::vector<float> a(frame), b(traced);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
          if ((x >= kWidth / 2) != (half == 1)) a[y * kWidth + x] = b[y * kWidth + x] = 0;
      EXPECT_GT(correlation(a, b), 0.95) << mode << " half " << half;
    }
  }
}

// A square of two triangles (indexed polygons with normals, texture
// coordinates and u and v tangents) under the bump map, or the plain
// surface; `extra` adds statements before the light.
std::string square_scene(const std::string& name, const std::string& mode, const std::string& surface,
                         const std::string& extra = "") {
  return "camera cam (lookfrom = (0, 0, 5), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n" + surface +
         "define object sq {\n  surface = ball;\n"
         "  indexedpolygons(numpolygons = 2, numindices = 6, numvertices = 4, numnormals = 4, numtextures = 4,\n"
         "    numutangents = 4, numvtangents = 4, sharedindices(normals, textures, utangents, vtangents),\n"
         "    vertices = ((-2, -2, 0), (2, -2, 0), (2, 2, 0), (-2, 2, 0)),\n"
         "    indices = (3, (1, 2, 3), 3, (1, 3, 4)),\n"
         "    normals = ((0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1)), sharedindices,\n"
         "    textures = ((0, 0), (1, 0), (1, 1), (0, 1)), sharedindices,\n"
         "    utangents = ((1, 0, 0), (1, 0, 0), (1, 0, 0), (1, 0, 0)), sharedindices,\n"
         "    vtangents = ((0, 1, 0), (0, 1, 0), (0, 1, 0), (0, 1, 0)), sharedindices);\n}\n"
         "add instance (sq1, sq);\nattach (childinstance = sq1);\n" + extra +
         "light sun (model = direction, shinefrom = (3, 4, 5), shadowtype = off);\n" + render_level(mode) +
         "outputdriver w (file = (tiff, \"" + name + ".tif\"));\n"
         "option (resolution = (" + std::to_string(kWidth) + ", " + std::to_string(kHeight) + "));\nshow;\n";
}

// An object no ray of the frame meets: a sphere behind the camera.
const std::string kSphereBehind =
    "surface grey (colour = (0.5, 0.5, 0.5));\n"
    "define object behind {\n  surface = grey;\n  translate (0, 0, 12);\n  sphere();\n}\n"
    "add instance (behind1, behind);\nattach (childinstance = behind1);\n";
const std::string kNoBumps = "option (bumpmapping = off);\n";

// A ray-traced frame takes its bumps from its own surfaces and the
// bump-mapping option alone: the square of triangles shows them (as the
// Z-scanline frame does) with or without an object elsewhere in the
// scene, and with bump mapping off neither the square nor a sphere does.
TEST(VxTexture, RayTracedBumpsFollowTheSurfacesAndTheBumpMappingOption) {
  vx_test_support::Scratch_Dir dir;
  make_files(dir);
  const std::string plain = kBumpTexture + kPlain, bumpy = kBumpTexture + kBumpy;
  const char* const modes[] = {"zscanline", "raytrace"};
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const std::string mode : modes) {
    scripts.emplace_back(mode + "_flat", square_scene(mode + "_flat", mode, plain));
    scripts.emplace_back(mode + "_bumps", square_scene(mode + "_bumps", mode, bumpy));
    scripts.emplace_back(mode + "_behind", square_scene(mode + "_behind", mode, bumpy, kSphereBehind));
    scripts.emplace_back(mode + "_off", square_scene(mode + "_off", mode, bumpy, kSphereBehind + kNoBumps));
  }
  // A sphere, whose triangles the ray tracer makes itself.
  scripts.emplace_back("sphere_flat", sphere_scene("sphere_flat", "raytrace", plain));
  scripts.emplace_back("sphere_off",
                       sphere_scene("sphere_off", "raytrace", bumpy, "(0, 0, 5)", "sphere();", kNoBumps));
  Frames frames = render(dir, scripts);
  for (const std::string mode : modes) {
    const auto& flat = frames[mode + "_flat"];
    const auto& bumps = frames[mode + "_bumps"];
    const auto& behind = frames[mode + "_behind"];
    const auto& off = frames[mode + "_off"];
    ASSERT_EQ(flat.size(), static_cast<std::size_t>(kWidth * kHeight)) << mode;
    for (const auto* frame : {&bumps, &behind, &off}) ASSERT_EQ(frame->size(), flat.size()) << mode;
    EXPECT_GT(pixels_apart(flat, bumps), 1000) << mode << ": the bumps show";
    EXPECT_EQ(pixels_apart(bumps, behind, 0.5f), 0) << mode << ": an object out of sight changes nothing";
    EXPECT_EQ(pixels_apart(flat, off, 0.5f), 0) << mode << ": bump mapping off";
    if (mode == "raytrace") EXPECT_GT(correlation(bumps, frames["zscanline_bumps"]), 0.85);
  }
  const auto& flat = frames["sphere_flat"];
  ASSERT_EQ(flat.size(), static_cast<std::size_t>(kWidth * kHeight));
  EXPECT_EQ(pixels_apart(flat, frames["sphere_off"], 0.5f), 0) << "bump mapping off";
}

// Under Gouraud shading a frame takes no texture coordinates, not even for
// a surface shaded smooth by its override: the ray-traced square shows no
// texture, whether or not the scene holds an object whose triangles the
// ray tracer makes itself.
TEST(VxTexture, ARayTracedFrameTakesTextureCoordinatesAsItsOwnOptionsSay) {
  vx_test_support::Scratch_Dir dir;
  make_files(dir);
  const std::string painted =
      kBumpTexture + "surface ball (colour = (0.8, 0.8, 0.8), shadingoverride = smooth, shadingcoeffs(ambient = 0.1, "
                     "diffuse = 0.8, specular = 0), texturelayer t (texturelink = bumpy, modulate(colour = on)));\n";
  const std::string gouraud = "option (shading = gouraud);\n";
  Frames frames = render(dir, {{"plain", square_scene("plain", "raytrace", painted, gouraud)},
                               {"behind", square_scene("behind", "raytrace", painted, kSphereBehind + gouraud)},
                               {"smooth", square_scene("smooth", "raytrace", painted, kSphereBehind)}});
  const auto& plain = frames["plain"];
  const auto& behind = frames["behind"];
  const auto& smooth = frames["smooth"];
  ASSERT_EQ(plain.size(), static_cast<std::size_t>(kWidth * kHeight));
  ASSERT_EQ(behind.size(), plain.size());
  ASSERT_EQ(smooth.size(), plain.size());
  EXPECT_EQ(pixels_apart(plain, behind, 0.5f), 0);
  EXPECT_GT(pixels_apart(plain, smooth), 1000) << "the texture shows under smooth shading";
}

}  // namespace
