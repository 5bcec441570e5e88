// Colour-model conversion against an independent reference (Python's
// colorsys and the models' defining formulas, tests/fixtures/colour), and
// the small colour operations: range report, blend, gamma, byte packing.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/surfaces/colour.h"

namespace {

using surf_test::NoSceneTest;

// One line of the fixture file: model number, tolerance, three inputs and three expected channels.
// The original text is kept so that a failure can name its case.
struct Reference_Case {
  int model;
  double tolerance;
  float in[3];
  double out[3];
  std::string line;
};

std::vector<Reference_Case> reference_cases() {
  // A file that cannot be opened yields an empty list rather than an error here; the caller's
  // minimum of 40 cases turns that into a failure.
  std::ifstream file(std::string(VX_FIXTURES_DIR) + "/colour/colour_reference.txt");
  std::vector<Reference_Case> cases;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    Reference_Case c;
    in >> c.model >> c.tolerance >> c.in[0] >> c.in[1] >> c.in[2] >> c.out[0] >> c.out[1] >> c.out[2];
    c.line = line;
    cases.push_back(c);
  }
  return cases;
}

using ColourModels = NoSceneTest;

TEST_F(ColourModels, EveryModelMatchesTheIndependentReference) {
  const auto cases = reference_cases();
  ASSERT_GE(cases.size(), 40u);
  // Indexed directly by model number, so the models in the fixture must stay between 0 and 999.
  int seen[1000] = {};
  for (const auto& c : cases) {
    LX_RGBA colour = {c.in[0], c.in[1], c.in[2], 0.25f};
    EXPECT_EQ(convert_colour(static_cast<std::int16_t>(c.model), &colour), 0);
    EXPECT_NEAR(colour.r, c.out[0], c.tolerance) << c.line;
    EXPECT_NEAR(colour.g, c.out[1], c.tolerance) << c.line;
    EXPECT_NEAR(colour.b, c.out[2], c.tolerance) << c.line;
    EXPECT_EQ(colour.a, 0.25f) << "alpha is never touched: " << c.line;
    seen[c.model] += 1;
  }
  // Without this loop, a model missing from the fixture would pass unnoticed.
  for (int model : {264, 265, 266, 267, 268, 269, 498, 499, 500, 501, 502, 503})
    EXPECT_GT(seen[model], 0) << "no reference case for model " << model;
}

TEST_F(ColourModels, RgbAboveOneIsReportedAndWhite) {
  // Red alone is out of range, yet the whole colour becomes white instead of just red being cut to
  // 1.
  LX_RGBA c = {1.2f, 0.5f, 0.5f, 1.0f};
  convert_colour(LX_MODEL_RGB, &c);
  EXPECT_EQ(surf_test::keys(), "ERR_COLOR_RANGE");
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_EQ(c.g, 1.0f);
  EXPECT_EQ(c.b, 1.0f);
  surf_test::reports().clear();
  // Exactly 1.0 is still in range and gives no report.
  LX_RGBA fine = {1.0f, 0.0f, 0.5f, 1.0f};
  convert_colour(LX_MODEL_RGB, &fine);
  EXPECT_EQ(surf_test::keys(), "");
}

TEST_F(ColourModels, HugeAndNonFiniteHuesGiveAColourAtOnce) {
  // Repeated steps of 360 never move 1e30 in float; the remainder does.
  LX_RGBA c = {1e30f, 1.0f, 1.0f, 1.0f};
  hsv_to_rgb(1e30f, 1.0f, 1.0f, &c);
  EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));
  for (float hue : {INFINITY, -INFINITY, NAN}) {
    LX_RGBA h = {hue, 1.0f, 1.0f, 1.0f};
    convert_colour(LX_MODEL_HSV, &h);
    EXPECT_EQ(h.r, 1.0f) << hue;  // counted as hue 0: red
    EXPECT_EQ(h.g, 0.0f) << hue;
    LX_RGBA l = {hue, 0.5f, 1.0f, 1.0f};
    convert_colour(LX_MODEL_HLS, &l);
    EXPECT_TRUE(std::isfinite(l.r) && std::isfinite(l.g) && std::isfinite(l.b)) << hue;
  }
}

TEST_F(ColourModels, XyYWithoutChromaticityIsBlackNotNaN) {
  // The usual conversion divides by y, as in X = x * Y / y. With y = 0, an x of 0 gives 0 / 0, a
  // NaN, and an x of 0.3 gives infinity, so both kinds are tried.
  for (std::int16_t model : {LX_MODEL_XYY1, LX_MODEL_XYY2, LX_MODEL_XYY3}) {
    for (float x : {0.0f, 0.3f}) {
      LX_RGBA c = {x, 0.0f, 100.0f, 1.0f};
      convert_colour(model, &c);
      EXPECT_EQ(c.r, 0.0f) << model;
      EXPECT_EQ(c.g, 0.0f) << model;
      EXPECT_EQ(c.b, 0.0f) << model;
    }
    // A chromaticity so small that X and Z overflow a float still gives a
    // finite colour.
    LX_RGBA tiny = {0.3f, 1e-44f, 255.0f, 1.0f};
    // X = 0.3 * 255 / 1e-44 is near 8e45, while a float ends at about 3.4e38.
    convert_colour(model, &tiny);
    EXPECT_TRUE(std::isfinite(tiny.r) && std::isfinite(tiny.g) && std::isfinite(tiny.b)) << model;
  }
}

TEST_F(ColourModels, BlendScaleAndClamp) {
  const LX_RGBA a = {0.2f, 0.4f, 0.6f, 1.0f}, b = {1.0f, 0.0f, 0.2f, 1.0f};
  LX_RGBA out;
  // Weights outside 0 to 1 are held at the ends: -1 gives a itself and 2, further down, gives b.
  LX_Blend_Color(&a, &b, -1.0f, &out);
  EXPECT_EQ(out.r, a.r);
  EXPECT_EQ(out.b, a.b);
  LX_Blend_Color(&a, &b, 2.0f, &out);
  EXPECT_EQ(out.r, b.r);
  EXPECT_EQ(out.g, b.g);
  // Halfway between the two: red (0.2 + 1.0) / 2 = 0.6, green (0.4 + 0) / 2 = 0.2.
  LX_Blend_Color(&a, &b, 0.5f, &out);
  EXPECT_FLOAT_EQ(out.r, 0.6f);
  EXPECT_FLOAT_EQ(out.g, 0.2f);

  LX_RGBA s = {0.5f, 0.25f, 0.75f, 0.5f};
  // Blue would be 0.75 * 2 = 1.5 and is cut to 1, while alpha is not scaled.
  scale_colour(&s, 2.0f);
  EXPECT_EQ(s.r, 1.0f);
  EXPECT_EQ(s.g, 0.5f);
  EXPECT_EQ(s.b, 1.0f);
  EXPECT_EQ(s.a, 0.5f);
  LX_RGBA n = {NAN, -0.5f, 1.5f, 1.0f};
  // A NaN channel comes through unchanged, so clamping does not guarantee a finite colour.
  clamp_colour(&n);
  EXPECT_TRUE(std::isnan(n.r));
  EXPECT_EQ(n.g, 0.0f);
  EXPECT_EQ(n.b, 1.0f);
}

TEST_F(ColourModels, GammaCorrection) {
  float rgb[6] = {0.25f, 0.0f, 1.0f, 0.0625f, 0.81f, 0.0f};
  // Two RGB triples are corrected in place, with source and destination the same array. Each value
  // is raised to 1 / gamma, here a square root: 0.25 becomes 0.5 and 0.81 becomes 0.9, while 0 and
  // 1 stay put.
  Lx_Gamma_Correct(rgb, rgb, 2, 2.0f);
  EXPECT_FLOAT_EQ(rgb[0], 0.5f);
  EXPECT_EQ(rgb[1], 0.0f);
  EXPECT_FLOAT_EQ(rgb[2], 1.0f);
  EXPECT_FLOAT_EQ(rgb[3], 0.25f);
  EXPECT_FLOAT_EQ(rgb[4], 0.9f);
  EXPECT_EQ(rgb[5], 0.0f);
}

TEST_F(ColourModels, BytesAreAlphaBlueGreenRed) {
  const LX_RGBA c = {1.0f, 0.5f, 0.0f, 1.0f};
  unsigned char bytes[4];
  // The fraction is dropped, not rounded: 0.5 * 255 = 127.5 gives 127.
  colour_to_char(&c, bytes);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 127);
  EXPECT_EQ(bytes[3], 255);
  // The arguments come in red, green, blue order but are stored reversed, so 30 lands in byte 1
  // and 10 in byte 3. Alpha is set to 255.
  set_char_colour(bytes, 10, 20, 30);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 30);
  EXPECT_EQ(bytes[3], 10);
  const LX_RGBA odd = {-1.0f, NAN, 1e30f, 0.0f};
  colour_to_char(&odd, bytes);  // out of range: defined bytes, no crash
  EXPECT_EQ(bytes[3], 0);
  EXPECT_EQ(bytes[2], 0);
}

TEST_F(ColourModels, PrintedForms) {
  const LX_RGBA c = {0.5f, 0.25f, 1.0f, 1.0f};
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  print_colour_to_file(file, &c, 1);
  LX_Lumscript_Print_Color2File(file, &c, 0);
  // The next two printers take no file argument and write through this global handle. All four
  // calls therefore append to one file, and the expected text below follows their order.
  Lv_more_printf_file_handle = file;
  LX_Print_Colour(&c, 1);
  print_colour(&c, 0);
  // Reset before the file is closed, so that later output does not go to a closed stream.
  Lv_more_printf_file_handle = nullptr;
  // C requires repositioning between writing to a stream and reading from it.
  std::rewind(file);
  std::string text;
  // ch is an int so that EOF stays distinct from every character value.
  for (int ch; (ch = std::fgetc(file)) != EOF;) text += static_cast<char>(ch);
  std::fclose(file);
  EXPECT_EQ(text, "0.5 0.25 1 1\n(rgb, 0.5, 0.25, 1)(0.5 0.25 1).\n(0.5 0.25 1 1)");
}

}  // namespace
