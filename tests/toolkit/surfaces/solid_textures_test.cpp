// Procedural solid textures: the kinds' corner cases, the colour-map
// lookup, kinds without a formula (a warning, no colour, no end of the
// program), bump kinds, and finite results for every named kind anywhere
// from -1e7 to 1e7 and at points that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/solid_noise.h"
#include "toolkit/surfaces/solid_textures.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/textures.h"

namespace solid_test {

using surf_test::keys;

// The three colours differ in every channel, so a wrongly picked colour fails in each of them.
constexpr LX_RGBA kC1 = {1.0f, 0.8f, 0.6f, 1.0f};
constexpr LX_RGBA kC2 = {0.1f, 0.2f, 0.3f, 1.0f};
constexpr LX_RGBA kC3 = {0.5f, 0.0f, 0.9f, 1.0f};

// Every named procedural and the colour-model and bump kinds.
constexpr std::int16_t kNamedKinds[] = {
    264,  265,  266,  267,  268,  269,  270,  8952, 8953, 8954, 8955, 8956, 8957, 8958, 8959, 8960,
    8961, 8962, 8963, 8964, 8965, 8968, 8970, 8971, 8972, 8973, 8974, 8975, 8976, 8977, 8978, 8979,
    8981, 8982, 8983, 8984, 8985, 8986, 8988, 8989, 8991, 8992, 8993, 8994, 8995, 8996, 8997, 8998, 8999};

// A test picks a kind with kind() and then evaluates it with at(), which also leaves the alpha and
// the normal in alpha_ and normal_. kind() resets the parameters but not the colour map, the
// turbulence scale or the matrices; those stay until the test changes them.
class SolidTextures : public surf_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Init3DTextureTables();
    texture_ = {};
    // The defaults come first, since the colours set after them would otherwise be overwritten.
    init_texture_3d(&texture_);
    texture_.colour1 = kC1;
    texture_.colour2 = kC2;
    texture_.colour3 = kC3;
  }

  // The colour at p; result the function's answer.
  LX_RGBA at(float x, float y, float z, int* result = nullptr) {
    LX_Solid_Sample sample = {{x, y, z, 1.0f}, {0.0f, 0.0f, 1.0f}};
    // -1 is no colour a texture gives here, so a red of -1 afterwards means that the function left
    // the colour alone.
    LX_RGBA colour = {-1.0f, -1.0f, -1.0f, 0.25f};
    alpha_ = 0.75f;
    const int r = Compute_Solid_Texture(&colour, &alpha_, &texture_, &sample, nullptr, nullptr);
    // Bump kinds write the changed normal into the sample, which is local, so it is copied out for
    // the tests.
    normal_[0] = sample.normal[0], normal_[1] = sample.normal[1], normal_[2] = sample.normal[2];
    if (result) *result = r;
    return colour;
  }
  void kind(std::int16_t code, std::vector<float> params = {}) {
    texture_.procedural = code;
    // Parameters not given become 0, so nothing carries over from the kind tested before.
    for (int k = 0; k < 6; ++k) texture_.param[k] = k < static_cast<int>(params.size()) ? params[k] : 0.0f;
    texture_.fbm_weight = 0.5f;
  }

  LdTexture texture_{};
  float alpha_ = 0.0f;
  float normal_[3] = {};
};

// Alpha is not compared; the colour and the label are what the tables of cases need.
void expect_colour(const LX_RGBA& got, const LX_RGBA& want, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, 1e-5f) << what;
  EXPECT_NEAR(got.g, want.g, 1e-5f) << what;
  EXPECT_NEAR(got.b, want.b, 1e-5f) << what;
}

TEST_F(SolidTextures, PickedColoursAtTheCornerCases) {
  struct Case {
    std::int16_t kind;
    std::vector<float> params;
    float x, y, z;
    LX_RGBA want;
    const char* what;
  };
  // The checker picks by the parity of the summed cell numbers: (0.5, 0.5, 0.5) is in cells 0, 0,
  // 0 and gives kC1, while x = 1.5 makes the sum odd and gives kC2. Cells are found by rounding
  // down: x = -0.5 is in cell -1, where cutting off the fraction would give cell 0 and the wrong
  // colour. For the same reason kind 264 gives 0.75 for z = -0.25.
  const Case cases[] = {
      {8994, {}, 0.5f, 0.5f, 0.5f, kC1, "checker at the first cell"},
      {8994, {}, 1.5f, 0.5f, 0.5f, kC2, "checker one cell along x"},
      {8994, {}, -0.5f, 0.5f, 0.5f, kC2, "checker one cell back"},
      {8993, {0, 1, 0}, 0.5f, 1.5f, 0.5f, kC1, "checker2 ignoring y"},
      {8993, {}, 0.5f, 1.5f, 0.5f, kC2, "checker2 with y"},
      {8956, {0.1f}, 0.05f, 0.5f, 0.5f, kC2, "grid line"},
      {8956, {0.1f}, 0.5f, 0.5f, 0.5f, kC1, "grid cell"},
      {8956, {2.0f}, 0.5f, 0.5f, 0.5f, kC2, "grid all line"},
      {8998, {0, 1, 2}, 0.0f, -0.5f, 0.0f, kC1, "transition below"},
      {8998, {0, 1, 2}, 0.0f, 1.5f, 0.0f, kC2, "transition above"},
      {8984, {}, 0.05f, 0.5f, 0.05f, kC2, "floor2 row 0 column 0"},
      {8984, {}, 0.2f, 0.5f, 0.05f, kC1, "floor2 row 0 column 1"},
      {8985, {}, 0.5f, 0.5f, 0.5f, kC2, "floor1 diamond"},
      {8985, {0.2f, 0.2f}, 0.05f, 0.5f, 0.5f, kC3, "floor1 band"},
      {8985, {0.2f, 0.2f}, 0.05f, 0.5f, 0.05f, kC1, "floor1 corner"},
      {8981, {}, 0.0f, 0.0f, 0.0f, {1, 0, 0, 1}, "hlssweep red"},
      {8981, {}, 0.0f, 1.0f / 3.0f, 0.0f, {0, 1, 0, 1}, "hlssweep green"},
      {8971, {}, 0.5f, 0.0f, 0.5f, kC1, "checkerblend inside an even cell"},
      {8971, {}, 1.5f, 0.0f, 0.5f, kC2, "checkerblend inside an odd cell"},
      {264, {}, 1.25f, 2.5f, -0.25f, {0.25f, 0.5f, 0.75f, 1}, "rgb of the cell fraction"},
  };
  for (const Case& c : cases) {
    kind(c.kind, c.params);
    int result = -1;
    const LX_RGBA got = at(c.x, c.y, c.z, &result);
    EXPECT_EQ(result, 1) << c.what;
    expect_colour(got, c.want, c.what);
  }
}

TEST_F(SolidTextures, TransitionRampsAndRepeats) {
  kind(8998, {0, 1, 2});
  // Between heights 0 and 1 the colour runs from kC1 to kC2. A quarter of the way, red is 1.0 -
  // 0.25 x 0.9 = 0.775 and green is 0.8 - 0.25 x 0.6 = 0.65.
  expect_colour(at(0, 0.25f, 0), {0.775f, 0.65f, 0.525f, 1}, "a quarter of the way");
  // The fourth parameter is the length of a repeat: height 2.25 is read as 0.25.
  kind(8998, {0, 1, 2, 1});
  expect_colour(at(0, 2.25f, 0), at(0, 0.25f, 0), "repeated every unit");
}

TEST_F(SolidTextures, ColourMapLookups) {
  // Two entries of four floats, red, green, blue and alpha: opaque black, then half-opaque white.
  float two[] = {0, 0, 0, 1, 1, 1, 1, 0.5f};
  LdColorMap linear = {nullptr, LX_CMAP_LINEAR, 2, 1, two};
  LX_RGBA colour{};
  float alpha = 0.0f;
  retrieve_cmap_entry(&colour, &linear, &alpha, 0.5f);
  // The linear lookup comes out 0.00001 above the plain midpoint, and the tolerance of 1e-6 is
  // tight enough to hold it to that.
  EXPECT_NEAR(colour.r, 0.50001f, 1e-6f);
  EXPECT_NEAR(alpha, 1.0f - 0.5f * 0.50001f, 1e-6f);
  // A position past the end takes the last entry unchanged.
  retrieve_cmap_entry(&colour, &linear, &alpha, 7.0f);
  EXPECT_EQ(colour.r, 1.0f);
  EXPECT_EQ(alpha, 0.5f);

  float five[20];
  // Channel c of entry i is 0.1 x (i + 1) + 0.01 x c, so each value tells its entry and channel:
  // 0.41 is green of entry 3.
  for (int i = 0; i < 5; ++i)
    for (int c = 0; c < 4; ++c) five[4 * i + c] = 0.1f * static_cast<float>(i + 1) + 0.01f * c;
  LdColorMap cardinal = {nullptr, LX_CMAP_CARDINAL, 5, 1, five};
  retrieve_cmap_entry(&colour, &cardinal, &alpha, 0.0f);
  // In a cardinal map the first and last entries only shape the curve. Position 0 therefore gives
  // entry 1 (red 0.2) and position 1 gives entry 3 (green 0.41).
  EXPECT_FLOAT_EQ(colour.r, five[4]);
  EXPECT_FLOAT_EQ(alpha, five[7]);
  retrieve_cmap_entry(&colour, &cardinal, &alpha, 1.0f);
  EXPECT_FLOAT_EQ(colour.g, five[13]);
  // Just short of the end the curve must already be close to entry 3, with no jump between the
  // last segment and position 1.
  retrieve_cmap_entry(&colour, &cardinal, &alpha, 0.999999f);
  EXPECT_NEAR(colour.r, five[12], 1e-4f);
  // Evenly spaced entries lie on a line, which the spline keeps.
  retrieve_cmap_entry(&colour, &cardinal, &alpha, 0.5f);
  EXPECT_NEAR(colour.r, 0.3f, 1e-6f);

  // A cardinal map too short for the spline is read linearly, not past its end.
  LdColorMap short_map = {nullptr, LX_CMAP_CARDINAL, 2, 1, two};
  retrieve_cmap_entry(&colour, &short_map, &alpha, 0.5f);
  EXPECT_NEAR(colour.r, 0.50001f, 1e-6f);
  // No map at all gives opaque black instead of failing.
  retrieve_cmap_entry(&colour, nullptr, &alpha, 0.5f);
  EXPECT_EQ(colour.r, 0.0f);
  EXPECT_EQ(alpha, 1.0f);
}

TEST_F(SolidTextures, KindsWithoutAFormulaWarnOnceAndGiveNoColour) {
  const std::int16_t codes[] = {8966, LX_PROC_NONE, 8990, 1234};
  for (std::int16_t code : codes) {
    kind(code);
    int result = -1;
    const LX_RGBA colour = at(0.5f, 0.5f, 0.5f, &result);
    // Result 0 together with the red of -1 set by at() shows that the caller's colour is left as
    // it was.
    EXPECT_EQ(result, 0) << code;
    EXPECT_EQ(colour.r, -1.0f) << code;
  }
  // The warning is said once per run; another test may have said it.
  EXPECT_LE(surf_test::count("WARN_SOLID_NO_FORMULA"), 1);
  EXPECT_EQ(keys().find("FATAL"), std::string::npos);
}

TEST_F(SolidTextures, BumpKindsChangeOnlyTheNormal) {
  const std::int16_t bumps[] = {270, 8958, 8961, 8963, 8982, 8991};
  for (std::int16_t code : bumps) {
    kind(code, {1, 1, 1, 1, 1, 1});
    int result = -1;
    const LX_RGBA colour = at(0.3f, 0.7f, 1.9f, &result);
    // The answer says whether a colour was made. A pure bump kind makes none, so it answers 0 even
    // though it has worked on the normal.
    EXPECT_EQ(result, 0) << code;
    EXPECT_EQ(colour.r, -1.0f) << code;
    // Whatever the bump adds, the normal must come back at unit length.
    EXPECT_NEAR(std::sqrt(normal_[0] * normal_[0] + normal_[1] * normal_[1] + normal_[2] * normal_[2]), 1.0f, 1e-5f)
        << code;
  }
  kind(270, {1});
  at(0.3f, 0.7f, 1.9f);
  // The normal goes in as (0, 0, 1), so a nonzero x or y shows that it was tilted.
  EXPECT_FALSE(normal_[0] == 0.0f && normal_[1] == 0.0f) << "the plain bump moved nothing";

  float entries[] = {0, 0, 0, 1, 1, 1, 1, 1};
  LdColorMap map = {nullptr, LX_CMAP_LINEAR, 2, 1, entries};
  texture_.colour_map = &map;
  // With a colour map set, these two kinds do both jobs: they give a colour, answer 1 and bend the
  // normal. The explicit types let the braces form a list of a single type.
  for (std::int16_t code : {std::int16_t{8964}, std::int16_t{8974}}) {
    kind(code, {1, 0, 0, 0});
    int result = -1;
    const LX_RGBA colour = at(0.3f, 0.01f, 1.9f, &result);
    EXPECT_EQ(result, 1) << code;
    EXPECT_NE(colour.r, -1.0f) << code;
    EXPECT_FALSE(normal_[0] == 0.0f && normal_[1] == 0.0f && normal_[2] == 1.0f) << code;
  }
  // The map is a local variable, so the texture must not keep its address beyond the test.
  texture_.colour_map = nullptr;
}

TEST_F(SolidTextures, EveryNamedKindIsFiniteEverywhere) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<std::array<float, 3>> points;
  // Steps of 1.3e6 from -1e7 end at about 9.5e6 and miss the upper limit, which is why the corners
  // are added by hand.
  for (float x = -1e7f; x <= 1e7f; x += 1.3e6f) points.push_back({x, -x * 0.7f, x * 0.31f + 0.5f});
  points.push_back({1e7f, 1e7f, 1e7f});
  points.push_back({-1e7f, -1e7f, -1e7f});
  points.push_back({nan, 0.5f, 0.5f});
  points.push_back({inf, -inf, nan});
  float entries[] = {0, 0, 0, 1, 0.2f, 0.4f, 0.6f, 1, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1, 1};
  LdColorMap map = {nullptr, LX_CMAP_CARDINAL, 4, 1, entries};
  // Once with every parameter 0, which brings out divisions by a zero size or scale, and once with
  // ordinary values.
  const std::vector<float> params[] = {{}, {0.5f, 2, 1.5f, 0.3f, 2, 0.1f}};
  for (int with_map = 0; with_map < 2; ++with_map) {
    texture_.colour_map = with_map ? &map : nullptr;
    for (const auto& pr : params)
      for (std::int16_t code : kNamedKinds) {
        kind(code, pr);
        // Set after kind(), which does not touch it. Turbulence is on only in the round with the
        // colour map.
        texture_.turbscale = with_map ? 0.5f : 0.0f;
        for (const auto& p : points) {
          const LX_RGBA c = at(p[0], p[1], p[2]);
          // Alpha and the normal count too: a kind may give a finite colour and still spoil one of
          // them.
          const bool finite = std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) &&
                              std::isfinite(alpha_) && std::isfinite(normal_[0]) && std::isfinite(normal_[1]) &&
                              std::isfinite(normal_[2]);
          ASSERT_TRUE(finite) << "kind " << code << " at " << p[0] << " " << p[1] << " " << p[2];
        }
      }
  }
  texture_.colour_map = nullptr;
  EXPECT_EQ(keys().find("FATAL"), std::string::npos);
}

TEST_F(SolidTextures, TextureAndLayerMatricesMoveThePoint) {
  kind(8994);
  // The last row holds the shift, one unit along x. The same matrix serves as matrix and inverse,
  // so the point moves by +1 whichever of the two is applied.
  LdMatrix shift = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}};
  texture_.matrix = &shift;
  texture_.inverse = &shift;
  texture_.matrix_class = 1;
  // x = 0.5 becomes 1.5, an odd cell, so the checker gives its second colour.
  expect_colour(at(0.5f, 0.5f, 0.5f), kC2, "shifted one cell");
  LdSurfTxtr layer{};
  layer.matrix = &shift;
  layer.inverse = &shift;
  layer.matrix_class = 1;
  LX_Solid_Sample sample = {{0.5f, 0.5f, 0.5f, 1.0f}, {0, 0, 1}};
  LX_RGBA colour{};
  float alpha = 1.0f;
  Compute_Solid_Texture(&colour, &alpha, &texture_, &sample, &layer, nullptr);
  // Both shifts add up: x = 0.5 becomes 2.5, an even cell again. With only one of the matrices
  // applied this would be kC2.
  expect_colour(colour, kC1, "shifted two cells");
  // Both pointers refer to the local matrix and have to go before it does.
  texture_.matrix = texture_.inverse = nullptr;
}

}  // namespace solid_test
