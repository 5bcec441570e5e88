// The z-buffer and painter's render modes through the real vx program:
// frames read back by ImageMagick whose covered pixels follow from the
// raster rounding by hand and whose colours follow from the lighting, the
// depth-map text file, the far-to-near order of painter's mode and the
// anti-aliasing filter.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "frontend_test_support.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Picture {
  int width = 0, height = 0;
  std::string rgb;
  std::array<int, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
            static_cast<unsigned char>(rgb[i + 2])};
  }
  bool lit(int x, int y) const {
    const auto p = at(x, y);
    return p[0] + p[1] + p[2] > 0;
  }
};

Picture read_picture(const std::filesystem::path& dir, const std::string& file, int width, int height) {
  const auto r = vx_test_support::Run_Program("/usr/bin/convert", {file, "-depth", "8", "rgb:-"}, dir);
  Picture p;
  if (r.status == 0 && r.out.size() == static_cast<std::size_t>(width) * height * 3) p = {width, height, r.out};
  return p;
}

// Squares facing a camera 10 away (window 10 x 10 at distance 10): half
// size h at depth z covers NDC 0.5 +- h / (z_eye) of the 64 x 48 frame.
std::string square(const std::string& name, const std::string& surface, float half, float z) {
  const std::string a = std::to_string(half) + " ", b = std::to_string(-half) + " ", d = std::to_string(z) + " ";
  return "surface " + name + "s (" + surface + ");\n" + "define object " + name + " {\n  surface = " + name +
         "s;\n  polygon vertex " + b + b + d + a + b + d + a + a + d + b + a + d + "end\n}\n" + "add instance (" +
         name + "1, " + name + ");\nattach (childinstance = " + name + "1);\n";
}

const char* kPaint = "colour = (1, 0.5, 0.25), shadingcoeffs(ambient = 0, diffuse = 0.8, specular = 0, luminous = 0, "
                     "reflect = 0)";

std::string scene(const std::string& objects, const std::string& mode, const std::string& options = "") {
  return "camera cam (lookfrom = (0, 0, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n" + objects +
         "light sun (model = direction, shinefrom = (0, 10, 10), shadowtype = off);\n"
         "outputdriver w (file = (tiff, \"sq.tif\"));\n"
         "option (renderlevel = " + mode + ", resolution = (64, 48)" + options + ");\nshow;\nquit;\n";
}

vx_test_support::Run_Result run(const vx_test_support::Scratch_Dir& dir, const std::string& text) {
  vx_test_support::Write_File(dir / "sq.scr", text);
  return vx_test_support::Run_Vx({"-i=lm_scr", "-o=stl", "sq.scr"}, dir.path,
                                 {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
}

int byte(float v) { return static_cast<int>(std::lround(v * 255.0f)); }

// The 4 x 4 square covers NDC 0.3 .. 0.7: raster x 18.9 .. 44.1 of 63 and
// y 14.1 .. 32.9 of 47, so columns 19 .. 44 and rows 15 .. 32 from the
// bottom (image rows 15 .. 32 from the top too, 47 - 32 = 15). Its colour
// is the diffuse term of a light at 45 degrees.
TEST(VxZbuffer, ASquareCoversThePixelsItsRasterEdgesEnclose) {
  const int lit = byte(0.8f * std::sqrt(0.5f));
  for (const std::string mode : {"zbuffer", "painters"}) {
    vx_test_support::Scratch_Dir dir;
    const auto r = run(dir, scene(square("sq", kPaint, 2, 0), mode));
    ASSERT_EQ(r.status, 0) << mode << r.out << r.err;
    const Picture p = read_picture(dir.path, "sq.tif", 64, 48);
    ASSERT_EQ(p.width, 64) << mode;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(p.lit(x, y), x >= 19 && x <= 44 && y >= 15 && y <= 32) << mode << " at " << x << "," << y;
    EXPECT_NEAR(p.at(32, 24)[0], lit, 1) << mode;
    EXPECT_NEAR(p.at(19, 15)[1], byte(0.4f * std::sqrt(0.5f)), 1) << mode;
    if (mode == "painters") EXPECT_TRUE(contains(r.out + r.err, "drawing 1 polygons from far to near")) << r.out;
  }
}

// A luminous red square 1 nearer than a larger luminous green one: the
// red one shows in its middle whichever comes first in the script, in
// z-buffer mode by depth and in painter's mode by the far-to-near order.
TEST(VxZbuffer, TheNearerSquareShowsWhateverTheOrder) {
  const std::string red = square("red", "colour = (1, 0, 0), shadingcoeffs(luminous = 1, diffuse = 0, ambient = 0)", 1, 1);
  const std::string green =
      square("green", "colour = (0, 1, 0), shadingcoeffs(luminous = 1, diffuse = 0, ambient = 0)", 3, 0);
  for (const std::string mode : {"zbuffer", "painters"})
    for (const std::string& objects : {red + green, green + red}) {
      vx_test_support::Scratch_Dir dir;
      const auto r = run(dir, scene(objects, mode));
      ASSERT_EQ(r.status, 0) << mode << r.out << r.err;
      const Picture p = read_picture(dir.path, "sq.tif", 64, 48);
      ASSERT_EQ(p.width, 64) << mode;
      EXPECT_EQ(p.at(32, 24), (std::array<int, 3>{255, 0, 0})) << mode;
      EXPECT_EQ(p.at(16, 24), (std::array<int, 3>{0, 255, 0})) << mode;
      EXPECT_EQ(p.at(2, 24), (std::array<int, 3>{0, 0, 0})) << mode;
    }
}

// The depth map holds one depth a raster pixel: the square at eye depth
// 10 holds the normalised depth (1 - h/z) / (1 - h/f) with the camera's
// hither 0.1 and yon 100000, the rest the far value. The scene starts with
// floating-point depths, scaled by 1e7; the cheap z-buffer keeps 16 bits,
// the depth scaled by 65535 and truncated.
TEST(VxZbuffer, TheDepthMapHoldsTheSquaresDepth) {
  const double depth = (1.0 - 0.1 / 10.0) / (1.0 - 0.1 / 100000.0);
  struct Case {
    std::string options, infinity;
    double far, near, tolerance;
  };
  const Case cases[] = {
      {"", "Infinity = 10000000", 1e7, static_cast<float>(1e7 * depth), 1.0},
      {", zbuffer (cheap = on)", "Infinity = 65535", 65535, std::trunc(65535.0 * depth), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.infinity);
    vx_test_support::Scratch_Dir dir;
    const auto r = run(dir, scene(square("sq", kPaint, 2, 0), "zbuffer",
                                  ", zbuffer(depthmap (filename = \"d.txt\", enabled = on))" + c.options));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::istringstream in(vx_test_support::Read_File(dir / "d.txt"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Zbuffer depth map output from Lumora");
    std::getline(in, line);
    EXPECT_EQ(line, "Depth map resolution = 64 by 48.");
    std::getline(in, line);
    EXPECT_EQ(line, c.infinity);
    std::getline(in, line);
    EXPECT_EQ(line, "");
    int count = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        double v = -1;
        ASSERT_TRUE(in >> v) << count;
        const bool inside = x >= 19 && x <= 44 && y >= 15 && y <= 32;
        ASSERT_NEAR(v, inside ? c.near : c.far, c.tolerance) << x << "," << y;
        ++count;
      }
    double extra;
    EXPECT_FALSE(in >> extra);
    EXPECT_EQ(count, 64 * 48);
  }
}

// A directory that is not there gets the write error; a name that leaves
// the working directory is refused (by the script reader, or by the
// z-buffer when it gets that far). The image is still written.
TEST(VxZbuffer, AnUnwritableDepthMapIsReportedAndTheImageStillWritten) {
  for (const std::string name : {"../d.txt", "no/such/dir/d.txt", "/tmp/d.txt", "~/d.txt"}) {
    vx_test_support::Scratch_Dir dir;
    const auto r = run(dir, scene(square("sq", kPaint, 2, 0), "zbuffer",
                                  ", zbuffer(depthmap (filename = \"" + name + "\", enabled = on))"));
    const std::string said = r.out + r.err;
    // A script names its files whole, from its own folder.
    const std::string whole = (std::filesystem::canonical(dir.path) / name).string();
    EXPECT_TRUE(contains(said, "cannot open the output file '" + whole + "'") || contains(said, "is refused"))
        << name << said;
    EXPECT_TRUE(std::filesystem::exists(dir / "sq.tif")) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.path.parent_path() / "d.txt")) << name;
  }
}

// Anti-aliasing with 1 x 1 oversampling still filters through the 3 x 3
// Gaussian exp(-(dx^2 + dy^2) / 0.5): the left edge column 19 takes one
// black column of weight e^-2 out of 1 + 2 e^-2. In preview mode there is
// no filtering.
TEST(VxZbuffer, OneByOneAntialiasingStillFilters) {
  const float lit = 0.8f * std::sqrt(0.5f);
  const float e2 = std::exp(-2.0f);
  struct Case {
    std::string options;
    int edge;
  };
  const Case cases[] = {
      {", antialias(enabled = on, oversample = (1, 1))", byte(lit * (1.0f + e2) / (1.0f + 2.0f * e2))},
      {", antialias(enabled = on, oversample = (1, 1)), previewmode = on", byte(lit)},
  };
  for (const Case& c : cases) {
    vx_test_support::Scratch_Dir dir;
    const auto r = run(dir, scene(square("sq", kPaint, 2, 0), "zbuffer", c.options));
    ASSERT_EQ(r.status, 0) << c.options << r.out << r.err;
    const Picture p = read_picture(dir.path, "sq.tif", 64, 48);
    ASSERT_EQ(p.width, 64) << c.options;
    EXPECT_NEAR(p.at(19, 24)[0], c.edge, 1) << c.options;
    EXPECT_NEAR(p.at(32, 24)[0], byte(lit), 1) << c.options;
  }
}

// A 2 x 2 oversampled frame is the 3 x 3-pixel Gaussian filter of the
// same scene drawn at twice the size without anti-aliasing. Sub-pixel
// positions are truncated, so the half sub-row and column below and left
// of the image read row and column 0. A white card whose bottom and left
// edges lie half a sub-pixel inside the image makes that edge show.
TEST(VxZbuffer, OversampledFramesAreTheFilteredLargerFrame) {
  constexpr int kW = 64, kH = 48, kO = 2;
  const auto world = [](double ndc) { return std::to_string((ndc - 0.5) * 10.0) + " "; };
  const double x0 = 0.5 / (kW * kO - 1), y0 = 0.5 / (kH * kO - 1);
  const std::string d = "0 ";
  const std::string card =
      "surface cards (colour = (1, 1, 1), shadingcoeffs(ambient = 0, diffuse = 0, specular = 0, luminous = 1, "
      "reflect = 0));\ndefine object card {\n  surface = cards;\n  polygon vertex " +
      world(x0) + world(y0) + d + world(0.45) + world(y0) + d + world(0.3) + world(0.4) + d + world(x0) +
      world(0.35) + d + "end\n}\nadd instance (card1, card);\nattach (childinstance = card1);\n";
  vx_test_support::Scratch_Dir small_dir, large_dir;
  auto r = run(small_dir, scene(card, "zbuffer", ", antialias(enabled = on, oversample = (2, 2))"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string large = scene(card, "zbuffer");
  const std::string size = "resolution = (64, 48)";
  large.replace(large.find(size), size.size(), "resolution = (128, 96)");
  r = run(large_dir, large);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Picture aa = read_picture(small_dir.path, "sq.tif", kW, kH);
  const Picture sub = read_picture(large_dir.path, "sq.tif", kW * kO, kH * kO);
  ASSERT_EQ(aa.width, kW);
  ASSERT_EQ(sub.width, kW * kO);
  // Rows counted from the bottom; trunc as the renderer takes positions,
  // or floor, which would leave the edge's half sub-pixel out.
  const auto filtered = [&](int o, int c, int channel, bool trunc) {
    double sum = 0, weights = 0;
    int index = 0;
    const auto cut = [&](double v) { return static_cast<int>(trunc ? v : std::floor(v)); };
    for (double m = c * kO + 0.5 - 1.5 * kO; m < c * kO + 1.5 * kO; m += 1.0)
      for (double t = o * kO + 0.5 - 1.5 * kO; t < o * kO + 1.5 * kO; t += 1.0, ++index) {
        const int sy = cut(m), sx = cut(t);
        if (sy < 0 || sy >= kH * kO || sx < 0 || sx >= kW * kO) continue;
        const double dx = -1.5 + 0.5 / kO + (index % (3 * kO)) / double(kO);
        const double dy = -1.5 + 0.5 / kO + (index / (3 * kO)) / double(kO);
        const double w = static_cast<float>(std::exp(-(dx * dx + dy * dy) / 0.5));
        sum += w * sub.at(sx, kH * kO - 1 - sy)[channel];
        weights += w;
      }
    return sum / weights;
  };
  int edge_shows = 0;
  for (int c = 0; c < kH; ++c)
    for (int o = 0; o < kW; ++o)
      for (int channel = 0; channel < 3; ++channel) {
        const double want = filtered(o, c, channel, true);
        ASSERT_NEAR(aa.at(o, kH - 1 - c)[channel], want, 1.01) << o << "," << c << " channel " << channel;
        if (std::fabs(want - filtered(o, c, channel, false)) > 5) ++edge_shows;
      }
  EXPECT_GT(edge_shows, 20);
}

// With the device kept open (closedevice off) the next frame starts from
// the background again: a square removed after the first frame must not
// show in the second, whose pixels go straight into the same frame. Kept,
// it does show.
TEST(VxZbuffer, AFrameOnADeviceKeptOpenStartsFromTheBackground) {
  for (const std::string mode : {"zbuffer", "painters"}) {
    for (const bool removed : {false, true}) {
      vx_test_support::Scratch_Dir dir;
      std::string text = scene(square("sq", kPaint, 2, 0), mode, ", closedevice = off");
      const std::string quit = "quit;\n";
      text.replace(text.rfind(quit), quit.size(), std::string(removed ? "remove (instance = sq1);\n" : "") + "show;\nquit;\n");
      run(dir, text);  // the removal's warning makes the status non-zero
      const Picture second = read_picture(dir.path, "sq.tif", 64, 48);
      ASSERT_EQ(second.width, 64) << mode;
      int lit = 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) lit += second.lit(x, y) ? 1 : 0;
      if (removed) EXPECT_EQ(lit, 0) << mode;
      else EXPECT_EQ(lit, 26 * 18) << mode;
    }
  }
}

}  // namespace
