// The EWA filter: every kernel's and window's weight table against an
// independent scipy reference, the setting's reports and defaults, a table
// that follows every change of the setting, and filtered lookups on small
// images built in memory (constant images, wrapping at the left edge,
// refusals, the 1 x 1 level, far coordinates).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "tests/toolkit/surfaces/texture_reference.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/ewa_filter.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mip_sampling.h"
#include "toolkit/surfaces/mipmaps.h"
#include "toolkit/surfaces/textures.h"

namespace ewa_test {

using surf_test::keys;

// Fixture that builds small images in memory and owns them until the test ends. The filter setting
// and its weight table are globals outside the scene, so they are put back to the defaults both
// before and after a test; otherwise a kernel chosen in one test would leak into the next.
class EwaFilter : public surf_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    default_ewa_filter();
    curr_scene->quiet = 1;
  }
  void TearDown() override {
    // The planes are released before the node that points to them, and both while the scene still
    // exists.
    for (LX_Image_Node* node : nodes_) {
      LX_Free_Image_Planes(node);
      delete node;
    }
    default_ewa_filter();
    SceneTest::TearDown();
  }

  // A square image of side 2^level whose pixel (column, row) of plane c is
  // pixel(column, row, c).
  template <typename Pixel>
  LX_Image_Node* image(int level, int channels, Pixel pixel) {
    auto* node = new LX_Image_Node;
    init_image_node_to_default(node);
    // Registered before the planes are allocated, so that TearDown frees the node even if the rest
    // of the set-up fails.
    nodes_.push_back(node);
    node->channels = static_cast<std::int16_t>(channels);
    node->side = node->width = node->height = static_cast<std::int16_t>(1 << level);
    node->u_scale = node->v_scale = 1.0f;
    // Only the full-size level exists at first, so lowest_level equals top_level. Lookups that
    // need a smaller level build it and lower lowest_level.
    node->top_level = node->lowest_level = static_cast<std::int16_t>(level);
    // One less than the level, held at 7: level 4 gives 3, levels 8 and 9 both give 7, and the 1 x
    // 1 image gives -1.
    node->block_level = static_cast<std::int16_t>(level - 1 < 8 ? level - 1 : 7);
    // Has to succeed before the loops below, which write straight into the planes it allocates.
    EXPECT_EQ(Allocate_MainLevelMipmapImageMemory(node, level, channels), 0);
    const int side = 1 << level;
    for (int c = 0; c < channels; ++c)
      for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
          node->level[level][c][row * side + column] = static_cast<unsigned char>(pixel(column, row, c));
    node->loaded = 1;
    return node;
  }

  // The texture only borrows the node, which stays owned by the fixture, so a test may drop or
  // copy the texture freely.
  LdTexture texture_for(LX_Image_Node* node) {
    LdTexture t{};
    init_texture_2d(&t);
    t.image_info.image = node;
    t.image_info.pyramid = 1;
    t.image_info.ewa_clamp = 20;
    t.image_info.filter = LX_FILTER_EWA;
    return t;
  }

  std::vector<LX_Image_Node*> nodes_;
};

const float kMapping[4] = {1.0f, 1.0f, 0.0f, 0.0f};
// A footprint of about a texel of a 16 x 16 image per screen pixel.
const LdTextureGradients kSmall = {{1.0f / 16, 0.0f, 0.0f, 0.0f, 1.0f / 16, 0.0f}};

std::string table_arguments(const char* name, float support, float parameter, int window, float alpha) {
  std::ostringstream out;
  // Nine significant digits carry a float through text without loss, so the script works with
  // exactly the numbers the toolkit uses. Each piece starts with a blank and can be appended as it
  // is.
  out.precision(9);
  out << ' ' << name << ' ' << support << ' ' << parameter << ' ' << window << ' ' << alpha;
  return out.str();
}

TEST_F(EwaFilter, DefaultTableIsTheGaussian) {
  init_ewa_filter();
  ASSERT_NE(ewa_weights, nullptr);
  EXPECT_EQ(ewa_settings.code, LX_EWA_GAUSSIAN);
  EXPECT_EQ(ewa_settings.support, 3.0f);
  EXPECT_EQ(ewa_settings.parameter, 0.5f);
  EXPECT_EQ(ewa_weights[0], 1.0f);
  // Entries are evenly spaced in squared distance, not in distance. Support 3 means a radius of
  // 1.5, and with sigma 0.5 the edge weight is exp(-2 * 2.25) = exp(-4.5) = 0.011109. Entry i is
  // therefore exp(-4.5 i / 4999), which gives 0.9991002 for i = 1.
  EXPECT_NEAR(ewa_weights[1], 0.9991002f, 1e-7f);
  EXPECT_NEAR(ewa_weights[4999], 0.011109f, 1e-6f);
}

TEST_F(EwaFilter, EveryKernelAndWindowMatchesTheReference) {
  struct Setting {
    const char* name;
    std::int16_t code;
    int window;
  };
  const Setting settings[] = {
      {"box", 402, 0},      {"tent", 466, 0},     {"quadratic", 467, 0}, {"cubic", 468, 0},
      {"catrom", 469, 0},   {"mitchell", 473, 0}, {"sinc", 470, 0},      {"bessel", 471, 0},
      {"gaussian", 472, 0}, {"sinc", 470, 1},     {"bessel", 471, 2},    {"gaussian", 472, 3},
      {"sinc", 470, 4},     {"bessel", 471, 5},   {"gaussian", 472, 6},  {"gaussian", 472, 5},
  };
  // One run of the script for every table, from the kernels' defaults.
  std::string arguments;
  for (const Setting& s : settings) {
    // The search has no end test, so a code listed above must be present in ewa_kernels.
    int row = 0;
    while (ewa_kernels[row].code != s.code) ++row;
    // Support and parameter come from the kernel's own row, so both sides start from the same
    // defaults. 6.5 is the Kaiser alpha the toolkit takes when none is given.
    arguments += table_arguments(s.name, ewa_kernels[row].support, ewa_kernels[row].parameter, s.window, 6.5f);
  }
  const auto want = surf_test::reference_values("ewa" + arguments);
  // 16 settings of 5000 entries make 80000 values. Stopping here on a short answer keeps the
  // indexing below inside the vector.
  ASSERT_EQ(want.size(), 5000u * std::size(settings)) << "python3-scipy missing?";
  std::size_t base = 0;
  for (const Setting& s : settings) {
    int row = 0;
    while (ewa_kernels[row].code != s.code) ++row;
    const LX_EWA_Kernel& k = ewa_kernels[row];
    // A window can only be given after support and parameter, so those are passed with their
    // default values and a count of 3. With count 0 the kernel's defaults apply and the other
    // numbers are ignored.
    if (s.window)
      change_ewa_filter(457, s.code, 3, k.support, k.parameter, static_cast<float>(s.window), 0.0f);
    else
      change_ewa_filter(457, s.code, 0, 0.0f, 0.0f, 0.0f, 0.0f);
    init_ewa_filter();
    // Keeping only the worst difference gives one message per table instead of up to 5000.
    double worst = 0.0;
    int where = 0;
    for (int i = 0; i < 5000; ++i) {
      const double d = std::fabs(ewa_weights[i] - want[base + i]);
      if (d > worst) worst = d, where = i;
    }
    // The script's tables follow the order of settings, so the fourth one starts at value 15000.
    // Both loops must walk the list in the same order.
    base += 5000;
    EXPECT_LE(worst, 1e-6) << s.name << " window " << s.window << " entry " << where;
  }
  EXPECT_EQ(keys(), "");
}

TEST_F(EwaFilter, KernelCornerValues) {
  change_ewa_filter(457, 402, 0, 0, 0, 0, 0);
  init_ewa_filter();
  // Box is open at its outer edge: the weight is 1 up to the last entry but one and 0 at the edge
  // itself.
  EXPECT_EQ(ewa_weights[4998], 1.0f);
  EXPECT_EQ(ewa_weights[4999], 0.0f);
  const struct {
    std::int16_t code;
    float first;
  } firsts[] = {{467, 0.75f}, {468, 0.6666667f}, {469, 1.0f}, {470, 1.0f}, {471, 0.7853982f}, {473, 0.8888889f}};
  // Mitchell comes last in this list because its coefficients are checked right after the loop.
  for (const auto& f : firsts) {
    change_ewa_filter(457, f.code, 0, 0, 0, 0, 0);
    init_ewa_filter();
    EXPECT_NEAR(ewa_weights[0], f.first, 1e-6f) << f.code;
  }
  // With both parameters at 1/3, the first three belong to the inner piece, for the powers 0, 2
  // and 3, and the other four to the outer piece, for the powers 0 to 3. The first is (6 - 2/3) /
  // 6 = 0.888889.
  const float mitchell[7] = {0.888889f, -2.0f, 1.166667f, 1.777778f, -3.333333f, 2.0f, -0.388889f};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(ewa_settings.mitchell[i], mitchell[i], 1e-6f) << i;
  // The reciprocal of the Bessel value on the next line: 1 / 106.29286 = 0.0094080. It is also the
  // Kaiser window's height at its edge, window 5 below.
  EXPECT_NEAR(ewa_settings.kaiser[1], 0.0094080f, 1e-7f);
  EXPECT_NEAR(bessel_i0(6.5), 106.29286f, 1e-3f);
  // Indexed by window number, so place 0 is not used. Only windows 3 and 5 stop above zero at
  // distance 1; outside 0 to 1 all six give 0.
  const float at_one[7] = {0, 0, 0, 0.08f, 0, 0.0094080f, 0};
  for (int w = 1; w <= 6; ++w) {
    EXPECT_NEAR(filter_window(static_cast<std::int16_t>(w), 1.0), at_one[w], 1e-6f) << w;
    EXPECT_EQ(filter_window(static_cast<std::int16_t>(w), 1.5), 0.0f) << w;
    EXPECT_EQ(filter_window(static_cast<std::int16_t>(w), -0.1), 0.0f) << w;
  }
}

TEST_F(EwaFilter, SettingReportsAndKeeps) {
  change_ewa_filter(457, 466, 1, -1.0f, 0, 0, 0);
  EXPECT_EQ(keys(), "ERR_FILT_SUP_POS");
  EXPECT_EQ(ewa_settings.support, 3.0f) << "the previous support stays";
  surf_test::reports().clear();
  // Not-a-number is neither above nor below zero, so it is caught only by asking whether the
  // support is positive, not whether it is negative.
  change_ewa_filter(457, 466, 1, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0);
  EXPECT_EQ(keys(), "ERR_FILT_SUP_POS");
  surf_test::reports().clear();

  // 7 is one past the last window, and 1e9 does not fit a 16-bit window number, so the range has
  // to be checked before the value is narrowed.
  for (float bad : {7.0f, -1.0f, 1e9f}) {
    change_ewa_filter(457, 470, 3, 8.0f, 1.0f, bad, 0);
    EXPECT_EQ(keys(), "ERR_FILT_BAD_WIN") << bad;
    EXPECT_EQ(ewa_settings.window, 0);
    surf_test::reports().clear();
  }
  // The count of 3 alone brings the report for tent, even though the window passed is 0.
  change_ewa_filter(457, 466, 3, 2.0f, 0.0f, 0.0f, 0);
  EXPECT_EQ(keys(), "ERR_FILT_FIR_WIN");
  surf_test::reports().clear();

  change_ewa_filter(457, 472, 3, 3.0f, 0.5f, 5.0f, 0);
  EXPECT_EQ(ewa_settings.window, 5);
  EXPECT_EQ(ewa_settings.second, 6.5f) << "Kaiser alpha defaults with count 3";
  change_ewa_filter(457, 472, 4, 3.0f, 0.5f, 5.0f, 4.0f);
  EXPECT_EQ(ewa_settings.second, 4.0f);
  // With a count of 2 only support and parameter are taken; Mitchell's second parameter falls back
  // to 1/3.
  change_ewa_filter(457, 473, 2, 4.0f, 0.5f, 0.0f, 0);
  EXPECT_EQ(ewa_settings.parameter, 0.5f);
  EXPECT_EQ(ewa_settings.second, static_cast<float>(1.0 / 3.0));
  // Count 0 ignores both 9s and returns to the Gaussian's support 3 and sigma 0.5.
  change_ewa_filter(457, 472, 0, 9.0f, 9.0f, 0, 0);
  EXPECT_EQ(ewa_settings.support, 3.0f);
  EXPECT_EQ(ewa_settings.parameter, 0.5f);
  EXPECT_EQ(keys(), "");

  // An unknown kernel takes box's defaults and box's code, and its table
  // builds without reaching the unreachable case.
  change_ewa_filter(457, 999, 0, 0, 0, 0, 0);
  EXPECT_EQ(keys(), "ERR_NO_KERNEL");
  EXPECT_EQ(ewa_settings.code, 402);
  EXPECT_EQ(ewa_settings.row, 0);
  init_ewa_filter();
  EXPECT_EQ(ewa_weights[0], 1.0f);
  // Still the single report from the change itself: building the table adds none.
  EXPECT_EQ(keys(), "ERR_NO_KERNEL");
}

TEST_F(EwaFilter, TableFollowsEveryChangeOfTheSetting) {
  init_ewa_filter();
  // Entry 2500 lies midway through the table. Entry 0 would not do, as a Gaussian is 1 there
  // whatever its support or sigma.
  const float gaussian_half = ewa_weights[2500];
  // Changes are made one at a time, so a rebuild that looked only at the kernel code would leave
  // an old table and fail here. The new weights are read only after init_ewa_filter.
  change_ewa_filter(457, 472, 1, 6.0f, 0, 0, 0);  // same kernel, wider support
  init_ewa_filter();
  EXPECT_NE(ewa_weights[2500], gaussian_half);
  const float wide = ewa_weights[2500];
  change_ewa_filter(457, 472, 2, 6.0f, 2.0f, 0, 0);  // same kernel and support, new sigma
  init_ewa_filter();
  EXPECT_NE(ewa_weights[2500], wide);
  const float sigma2 = ewa_weights[2500];
  // A window multiplies the kernel by a factor below 1 away from the centre, so the weight can
  // only fall.
  change_ewa_filter(457, 472, 3, 6.0f, 2.0f, 2.0f, 0);  // a window
  init_ewa_filter();
  EXPECT_LT(ewa_weights[2500], sigma2);
}

TEST_F(EwaFilter, ListingNamesKernelAndWindow) {
  std::FILE* out = std::tmpfile();
  Lv_more_printf_file_handle = out;
  // A count of 4 is what brings in the Kaiser alpha, printed as Wa = 3.
  change_ewa_filter(457, 471, 4, 6.0f, 1.5f, 5.0f, 3.0f);
  print_ewa_filter_options();
  Lv_more_printf_file_handle = nullptr;
  std::rewind(out);
  char text[512] = {};
  // One byte less than the buffer is read, which leaves room for the terminating zero at the index
  // fread returns.
  text[std::fread(text, 1, sizeof text - 1, out)] = 0;
  std::fclose(out);
  EXPECT_STREQ(text,
               "\n\tFilter options: \n\t\tEWA filter:\n\t\t\tKernel = Bessel\n\t\t\tSupport = 6 pixels"
               "\n\t\t\tOmega factor = 1.5\n\t\t\tWindow = Kaiser, Wa = 3");
}

TEST_F(EwaFilter, ConstantImageFiltersToItsConstant) {
  // The planes hold 40, 90, 140 and 190, so a mix-up of channels would show as well as a wrong
  // weight.
  LX_Image_Node* node = image(4, 4, [](int, int, int c) { return 40 + 50 * c; });
  LdTexture t = texture_for(node);
  // About a texel, a slanted ellipse, one far smaller than a texel, and one two images long but
  // very thin. The weighted sum is divided by the sum of weights, so the constant must come back
  // whatever the shape.
  const LdTextureGradients footprints[] = {
      kSmall, {{0.5f, 0.1f, 0, 0.02f, 0.3f, 0}}, {{0.001f, 0, 0, 0, 0.001f, 0}}, {{2.0f, 0, 0, 0, 0.01f, 0}}};
  for (const auto& g : footprints)
    for (float u : {0.0f, 0.37f, 0.99f, -0.5f, 1.7f}) {
      float colour[4] = {};
      ASSERT_EQ(EWA_Filter(&t, u, 0.41f, 1.0, &g, LX_EWA_OUT_COLOR, nullptr, colour, kMapping, 0), 1);
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(colour[c], (40 + 50 * c) / 255.0f, 1e-5f) << u << " " << c;
    }
  // Without the pyramid the filter has to cope with the large footprint on the full-size level.
  // The scalar comes from plane 0, hence 40 / 255.
  t.image_info.pyramid = 0;
  float scalar = -1.0f;
  ASSERT_EQ(EWA_Filter(&t, 0.5f, 0.5f, 1.0, &footprints[1], LX_EWA_OUT_BUMP, &scalar, nullptr, kMapping, 48), 1);
  EXPECT_NEAR(scalar, 40 / 255.0f, 1e-5f);
}

TEST_F(EwaFilter, LeftEdgeGathersRightEdgeTexels) {
  LX_Image_Node* node = image(4, 1, [](int column, int, int) { return column == 15 ? 255 : 0; });
  LdTexture t = texture_for(node);
  // wrap_u is off, and the filter still reaches across the edge to column 15, unlike LevelVal in
  // the last test.
  t.image_info.wrap_u = 0;
  float colour[4] = {};
  ASSERT_EQ(EWA_Filter(&t, 0.0f, 0.5f, 1.0, &kSmall, LX_EWA_OUT_COLOR, nullptr, colour, kMapping, 0), 1);
  EXPECT_GT(colour[0], 0.05f);
  EXPECT_EQ(colour[1], 0.0f);
  EXPECT_EQ(colour[3], 1.0f) << "a grey image gives (grey, 0, 0, 1)";
  // From the middle, column 15 is out of the footprint's reach, so the result is exactly 0 and not
  // merely small.
  ASSERT_EQ(EWA_Filter(&t, 0.5f, 0.5f, 1.0, &kSmall, LX_EWA_OUT_COLOR, nullptr, colour, kMapping, 0), 1);
  EXPECT_EQ(colour[0], 0.0f);
}

TEST_F(EwaFilter, RefusalsWriteTheRefusalOutputs) {
  LX_Image_Node* node = image(3, 3, [](int, int, int) { return 200; });
  LdTexture t = texture_for(node);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float u, v;
    LdTextureGradients g;
    std::int16_t mode;
    const char* what;
  };
  // Coordinates are accepted from -1 to 2. In the last case both rows of the gradient are
  // parallel, so the ellipse collapses: 1e30 * 1e30 - 1e30 * 1e30 leaves no area.
  const Case cases[] = {
      {2.5f, 0.5f, kSmall, 0, "u beyond 2"},
      {0.5f, -1.5f, kSmall, 0, "v below -1"},
      {nan, 0.5f, kSmall, 0, "u not a number"},
      {0.5f, 0.5f, kSmall, 32, "interpolation mode 32"},
      {0.5f, 0.5f, {{nan, 0, 0, 0, 0.1f, 0}}, 0, "gradient not a number"},
      {0.5f, 0.5f, {{1e30f, 1e30f, 0, 1e30f, 1e30f, 0}}, 0, "footprint without area"},
  };
  for (const Case& c : cases) {
    // Preset to 0.5, so the black with alpha 1 checked below must have been written by the
    // refusal.
    float colour[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(EWA_Filter(&t, c.u, c.v, 1.0, &c.g, LX_EWA_OUT_COLOR, nullptr, colour, kMapping, c.mode), 0) << c.what;
    EXPECT_EQ(colour[0], 0.0f) << c.what;
    EXPECT_EQ(colour[3], 1.0f) << c.what;
    float scalar = 0.5f;
    EXPECT_EQ(EWA_Filter(&t, c.u, c.v, 1.0, &c.g, LX_EWA_OUT_BUMP, &scalar, nullptr, kMapping, c.mode), 0);
    EXPECT_EQ(scalar, 0.0f) << c.what;
  }
  EXPECT_EQ(keys(), "") << "quiet scenes hear nothing of mode 32";
  // The same call now reports, which shows that quiet suppresses only the message and not the
  // refusal.
  curr_scene->quiet = 0;
  float colour[4];
  EWA_Filter(&t, 0.5f, 0.5f, 1.0, &kSmall, LX_EWA_OUT_COLOR, nullptr, colour, kMapping, 32);
  EXPECT_EQ(surf_test::count("ERR_EWA_BAD_POLY"), 1);
  curr_scene->quiet = 1;
  EXPECT_EQ(EWA_Filter(&t, 2.0f, 0.5f, 1.0, &kSmall, LX_EWA_OUT_COLOR, nullptr, colour, kMapping, 0), 1)
      << "u = 2 is accepted";
  // The lookup that succeeds at the usual level is turned down at 487, with nothing else changed.
  curr_scene->render_level = 487;
  EXPECT_EQ(EWA_Filter(&t, 0.5f, 0.5f, 1.0, &kSmall, LX_EWA_OUT_COLOR, nullptr, colour, kMapping, 0), 0);
  curr_scene->render_level = 413;
}

TEST_F(EwaFilter, OneTexelImageAndWideFootprintsUseTheSmallestLevel) {
  LX_Image_Node* one = image(0, 2, [](int, int, int c) { return c ? 51 : 102; });
  LdTexture t = texture_for(one);
  float colour[4] = {9, 9, 9, 9};
  // Only as many values are written as the image has planes: 102 / 255 = 0.4 and 51 / 255 = 0.2,
  // while the third keeps its 9.
  ASSERT_EQ(EWA_Filter(&t, 0.5f, 0.5f, 1.0, &kSmall, LX_EWA_OUT_GRAYSCALE, nullptr, colour, kMapping, 0), 1);
  EXPECT_FLOAT_EQ(colour[0], 0.4f);
  EXPECT_FLOAT_EQ(colour[1], 0.2f);
  EXPECT_EQ(colour[2], 9.0f);

  // A footprint as wide as the image goes down to the 1 x 1 level: the mean.
  LX_Image_Node* node = image(4, 1, [](int column, int, int) { return column < 8 ? 0 : 200; });
  LdTexture wide = texture_for(node);
  const LdTextureGradients huge = {{4.0f, 0, 0, 0, 4.0f, 0}};
  float scalar = 0;
  ASSERT_EQ(EWA_Filter(&wide, 0.5f, 0.5f, 1.0, &huge, LX_EWA_OUT_BUMP, &scalar, nullptr, kMapping, 0), 1);
  // Eight columns of 0 and eight of 200 average to 100. The tolerance of one grey step allows for
  // rounding to bytes while the levels are reduced.
  EXPECT_NEAR(scalar, 100 / 255.0f, 1.0f / 255);
  // Started at 4: the lookup itself built the levels down to 1 x 1.
  EXPECT_EQ(node->lowest_level, 0);
}

TEST_F(EwaFilter, FarCoordinatesStayInsideTheSixteenBitBox) {
  LX_Image_Node* node = image(4, 3, [](int, int, int) { return 128; });
  LdTexture t = texture_for(node);
  // A mapping a million times larger takes u and v far outside what 16-bit texel indices can hold,
  // although both are still in the accepted range.
  const float mapping[4] = {1e6f, 1e6f, 0.0f, 0.0f};
  const LdTextureGradients tiny = {{1e-9f, 0, 0, 0, 1e-9f, 0}};
  float colour[4] = {};
  ASSERT_EQ(EWA_Filter(&t, 1.5f, -0.75f, 1.0, &tiny, LX_EWA_OUT_COLOR, nullptr, colour, mapping, 0), 1);
  for (float c : colour) EXPECT_TRUE(std::isfinite(c));
  EXPECT_NEAR(colour[0], 128 / 255.0f, 1e-5f);
}

TEST_F(EwaFilter, PerspectiveFootprintsFilterToo) {
  LX_Image_Node* node = image(4, 1, [](int, int, int) { return 77; });
  LdTexture t = texture_for(node);
  // Third and sixth gradients are nonzero only in this test, so the footprint depends on the depth
  // term passed as 2.0.
  const LdTextureGradients g = {{0.1f, 0.02f, 0.01f, 0.01f, 0.2f, 0.02f}};
  float scalar = 0;
  ASSERT_EQ(EWA_Filter(&t, 0.3f, 0.6f, 2.0, &g, LX_EWA_OUT_BUMP, &scalar, nullptr, kMapping, 16), 1);
  EXPECT_NEAR(scalar, 77 / 255.0f, 1e-5f);
  EXPECT_EQ(EWA_Filter(&t, 0.3f, 0.6f, 0.0, &g, LX_EWA_OUT_BUMP, &scalar, nullptr, kMapping, 16), 0)
      << "a depth term of 0 gives no footprint";
}

TEST_F(EwaFilter, LevelValReadsBilinearlyInsideTheWindow) {
  // The four texels are 0 and 100 in row 0, 50 and 150 in row 1, with centres at 0.25 and 0.75. A
  // read on a centre gives that texel alone; u = 0.5 lies midway and gives 50.
  LX_Image_Node* node = image(1, 1, [](int column, int row, int) { return column * 100 + row * 50; });
  LdTexture t = texture_for(node);
  float out[4] = {};
  LevelVal(node, 1, 0.25f, 0.25f, LX_FILTER_BILINEAR, &t.image_info, out);
  EXPECT_NEAR(out[0], 0.0f, 1e-3f);
  LevelVal(node, 1, 0.5f, 0.25f, LX_FILTER_BILINEAR, &t.image_info, out);
  EXPECT_NEAR(out[0], 50 / 255.0f, 1e-3f);
  LevelVal(node, 1, 0.75f, 0.75f, LX_FILTER_POINTSAMPLE, &t.image_info, out);
  EXPECT_NEAR(out[0], 150 / 255.0f, 1e-6f);
  // With wrapping a point left of the first texel centre blends in the last.
  LevelVal(node, 1, 0.0f, 0.25f, LX_FILTER_BILINEAR, &t.image_info, out);
  EXPECT_NEAR(out[0], 50 / 255.0f, 1e-3f);
  // With wrapping off the left neighbour is column 0 again, so the half share of column 15's
  // counterpart, the 100, disappears.
  t.image_info.wrap_u = 0;
  LevelVal(node, 1, 0.0f, 0.25f, LX_FILTER_BILINEAR, &t.image_info, out);
  EXPECT_NEAR(out[0], 0.0f, 1e-3f);
  // Beyond the window the taps come back by whole windows; far and
  // non-finite points still read texels of the level.
  t.image_info.wrap_u = 1;
  float again[4] = {};
  LevelVal(node, 1, 0.25f, 0.75f, LX_FILTER_BILINEAR, &t.image_info, out);
  // One window to the right and two down from the previous point, so it must read the same 50.
  LevelVal(node, 1, 1.25f, 2.75f, LX_FILTER_BILINEAR, &t.image_info, again);
  EXPECT_NEAR(again[0], out[0], 1e-5f);
  // Converting such values to an integer is undefined in C++, so they have to be dealt with before
  // a texel index is formed.
  for (float far : {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    LevelVal(node, 1, far, far, LX_FILTER_BILINEAR, &t.image_info, again);
    EXPECT_TRUE(again[0] >= 0.0f && again[0] <= 1.0f) << far;
  }
  // A level below the smallest built one is built first.
  LevelVal(node, 0, 0.5f, 0.5f, LX_FILTER_BILINEAR, &t.image_info, out);
  // The mean of 0, 100, 50 and 150 is 75, again within one grey step.
  EXPECT_NEAR(out[0], 75 / 255.0f, 1.0f / 255);
  EXPECT_EQ(node->lowest_level, 0);
}

}  // namespace ewa_test
