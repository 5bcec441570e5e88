// Backgrounds through the real vx program: each background type, the
// background switch, and the fog, mist and solarize a background pixel
// takes, in frames of an empty scene that ImageMagick reads back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "frontend_test_support.h"

namespace {

using Rgb = std::array<int, 3>;

struct Probe {
  int x, y;  // y counted from the top, as the image file holds it
  Rgb rgb;
};

struct Case {
  std::string name;
  std::string settings;  // statements before the frame
  std::vector<Probe> probes;
  std::string level = "zscanline";
};

Rgb bytes(float r, float g, float b) {
  const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
  return {byte(r), byte(g), byte(b)};
}

// The script of a 16 x 12 frame of nothing but background, into `frame`.
std::string background_script(const Case& c, const std::string& frame) {
  return "camera cam (lookfrom = (0, 0, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n" + c.settings +
         "outputdriver w (file = (tiff, \"" + frame + "\"));\noption (renderlevel = " + c.level +
         ", resolution = (16, 12));\nshow;\n";
}

const std::string kBlue = "background (colour = (0.15, 0.25, 0.75));\n";

TEST(VxBackground, EachTypeAndItsAtmosphere) {
  const Rgb blue = bytes(0.15f, 0.25f, 0.75f), white{255, 255, 255};
  const Rgb red{255, 0, 0}, navy{0, 0, 255};
  const std::string fog = "atmosphere (fog (enabled = on, type = linear, neardistance = 1, fardistance = 60";
  const Case cases[] = {
      {"constant colour", kBlue, {{0, 0, blue}, {15, 11, blue}}},
      // The background lies beyond the far distance: all fog.
      {"linear fog", kBlue + fog + "));\n", {{0, 0, white}, {15, 11, white}}},
      {"linear fog, wireframe", kBlue + fog + "));\n", {{0, 0, white}, {15, 11, white}}, "wireframe"},
      {"fog of a colour", kBlue + fog + ", colour = (1, 0, 0)));\n", {{7, 5, red}}},
      {"fog not on the background", kBlue + fog + ", bgfogged = off));\n", {{7, 5, blue}}},
      {"fog toward the background colour", kBlue + fog + ", usebgcolour = on));\n", {{7, 5, blue}}},
      // Exponential fog beyond the far distance gives the far blend.
      {"exponential fog, half",
       kBlue + "atmosphere (fog (enabled = on, type = exponential, neardistance = 1, fardistance = 60, "
               "farblend = 0.5));\n",
       {{7, 5, bytes(0.575f, 0.625f, 0.875f)}}},
      {"mist", kBlue + "atmosphere (mist (enabled = on, colour = (0, 0, 1)));\n", {{3, 3, navy}}},
      {"mist not on the background", kBlue + "atmosphere (mist (enabled = on, bgmisted = off));\n", {{3, 3, blue}}},
      // Mist comes first, then fog over it.
      {"mist then fog",
       kBlue + "atmosphere (mist (enabled = on, colour = (0, 0, 1)), fog (enabled = on, type = exponential, "
               "neardistance = 1, fardistance = 60, farblend = 0.5, colour = (1, 0, 0)));\n",
       {{3, 3, bytes(0.5f, 0.0f, 0.5f)}}},
      // The map runs from white at 0 to black at 1: every channel inverted.
      {"solarize", kBlue + "option (solarize (enabled = on, filename = \"invert\"));\n",
       {{0, 0, bytes(0.85f, 0.75f, 0.25f)}}},
      {"solarize after fog", kBlue + fog + ", colour = (1, 0, 0)));\noption (solarize (enabled = on, filename = \"invert\"));\n",
       {{0, 0, {0, 255, 255}}}},
      // Four cells across, two up; the bottom-left one takes colour 1.
      {"pattern",
       "background (pattern (colour1 = (1, 0, 0), colour2 = (0, 0, 1), xrepeat = 4, yrepeat = 2));\n",
       {{0, 11, red}, {3, 6, red}, {4, 11, navy}, {0, 5, navy}, {4, 5, red}, {15, 0, red}, {15, 11, navy}}},
      {"pattern of one cell", "background (pattern (colour1 = (1, 0, 0), xrepeat = 0, yrepeat = 0));\n",
       {{0, 0, red}, {15, 11, red}}},
      // From the first entry (black) at the bottom row to the last at the top.
      {"colour map", "background (colourmap (filename = \"ramp\"));\n",
       {{0, 11, {0, 0, 0}}, {15, 0, white}, {8, 0, white}}},
      {"surface", "surface sky (colour = (0, 1, 0));\nbackground (surface = sky);\n", {{0, 0, {0, 255, 0}}}},
      // A texture of two texels, red and blue, stretched over the image.
      {"textured surface",
       "texture lr (image, textureimage = (tiff, \"lr.tif\"), filter = pointsample);\n"
       "surface sky (colour = (0, 1, 0), texturelayer t (texturelink = lr, modulate (colour = on)));\n"
       "background (surface = sky);\n",
       {{0, 0, red}, {7, 11, red}, {8, 0, navy}, {15, 11, navy}}},
      // Background colouring off: the plain colour whatever the type, as
      // the exporters write the backdrop of such a scene.
      {"gradient switched off",
       kBlue + "background (gradient (colour1 = (1, 0, 0), colour2 = (1, 0, 0), colour3 = (0, 1, 0), "
               "colour4 = (0, 1, 0)), enabled = off);\n",
       {{0, 0, blue}, {7, 5, blue}, {15, 11, blue}}},
      {"pattern switched off",
       kBlue + "background (pattern (colour1 = (1, 0, 0), colour2 = (0, 0, 1), xrepeat = 4, yrepeat = 2), "
               "enabled = off);\n",
       {{0, 11, blue}, {4, 11, blue}, {15, 0, blue}}},
      {"surface switched off",
       kBlue + "surface sky (colour = (0, 1, 0));\nbackground (surface = sky, enabled = off);\n", {{0, 0, blue}}},
      {"colour map switched off", kBlue + "background (colourmap (filename = \"ramp\"), enabled = off);\n",
       {{0, 11, blue}, {15, 0, blue}}},
      {"gradient switched off, with fog",
       kBlue + "background (gradient (colour1 = (1, 0, 0)), enabled = off);\n" + fog + ", colour = (1, 0, 0)));\n",
       {{7, 5, red}}},
      {"gradient switched off and on again",
       kBlue + "background (gradient (colour1 = (1, 0, 0), colour2 = (1, 0, 0)), enabled = off);\n"
               "background (enabled = on);\n",
       {{0, 0, red}}},
  };
  // Every case is a script of its own, and one vx run reads them all: the
  // toolkit starts afresh for each input, as for a run of its own. Each
  // scene is exported to a binary scene file, the cheapest to write.
  vx_test_support::Scratch_Dir dir;
  std::filesystem::create_directory(dir / "colormap");
  vx_test_support::Write_File(dir / "colormap" / "invert.cmp",
                              "interpolation linear\ncmaplength 2\nentry 255 255 255\nentry 0 0 0\n");
  vx_test_support::Write_File(dir / "colormap" / "ramp.cmp",
                              "interpolation linear\ncmaplength 2\nentry 0 0 0\nentry 255 255 255\n");
  const auto image = vx_test_support::Run_Program(
      "/usr/bin/convert", {"-size", "2x1", "xc:red", "-fill", "blue", "-draw", "point 1,0", "-depth", "8", "lr.tif"},
      dir.path);
  ASSERT_EQ(image.status, 0) << image.err;
  std::vector<std::string> scripts = {"-i=lm_scr", "-o=lm_bdf"}, frames;
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const std::string name = "bg" + std::to_string(n);
    vx_test_support::Write_File(dir / (name + ".scr"), background_script(cases[n], name + ".tif"));
    scripts.push_back(name + ".scr");
    frames.push_back(name + ".tif");
  }
  const auto r = vx_test_support::Run_Vx(scripts, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // ImageMagick reads every frame, one after the other.
  frames.insert(frames.end(), {"-depth", "8", "rgb:-"});
  const auto read = vx_test_support::Run_Program("/usr/bin/convert", frames, dir.path);
  constexpr std::size_t kFrame = 16u * 12u * 3u;
  ASSERT_EQ(read.out.size(), kFrame * std::size(cases)) << read.err;
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    for (const Probe& p : c.probes) {
      const std::size_t i = n * kFrame + (static_cast<std::size_t>(p.y) * 16 + p.x) * 3;
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(static_cast<unsigned char>(read.out[i + k]), p.rgb[k], 1)
            << c.name << " at (" << p.x << ", " << p.y << ") channel " << k;
    }
  }
}

}  // namespace
