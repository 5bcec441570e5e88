// The Wu colour quantiser: palettes of one colour, of two far colours and
// of colours sharing a cell; the weight of constant rows; the colour-count
// checks and the repeat answer; rows and runs outside the image; sums past
// 32 bits; and the image quantiser's quality against netpbm's pnmquant.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/image_reference.h"
#include "tests/support/report_capture.h"
#include "toolkit/images/quantizer.h"
#include "toolkit/images/wu_quantizer.h"
#include "toolkit/runtime/lumora.h"

using vx_reports::count;

namespace wu_quantizer_test {

// Drives the Wu quantiser through state it keeps between calls: init sets the image size, rows or
// runs of float RGB are added, and quantise asks for a palette and two lookup tables. A pixel's
// palette entry takes two hops, from pixel to map value and from map value to tag, which
// Result::index follows. TearDown shuts the quantiser down, so no test starts with another's
// image. The tests outside this class use LX_Quantize_Image instead, which takes a whole RGBA
// buffer and fills a byte palette and one index per pixel.
class WuQuantizer : public vx_reports::Toolkit_Test {
 protected:
  void TearDown() override {
    LX_WuQuantize_Shutdown();
    Toolkit_Test::TearDown();
  }
  // A failed ASSERT in a helper leaves only the helper, so the test body would still go on after a
  // failed init.
  void init(int width, int height) {
    int ok = 0;
    LX_WuQuantize_Init(width, height, &ok);
    ASSERT_EQ(ok, 1);
  }
  struct Result {
    int ok = 0;
    // Both pointers are set by the quantiser and are not freed here; the tests use them before
    // TearDown shuts it down.
    const std::uint16_t* map = nullptr;
    const std::int16_t* tags = nullptr;
    std::vector<float> palette;
    // If map[6] is 700 and tags[700] is 1, pixel 6 uses palette entry 1. Pixels count row by row,
    // so in an image 6 wide that is the first pixel of row 1.
    int index(int pixel) const { return tags[map[pixel]]; }
  };
  Result quantise(int colours) {
    Result r;
    // Room for at least two entries, because a count of 1 is answered with two colours. A palette
    // never holds -1, so that value marks what was not written.
    r.palette.assign(static_cast<std::size_t>(std::max(colours, 2)) * 3, -1.0f);
    LX_WuQuantize_DoQuant(colours, r.palette.data(), &r.map, &r.tags, &r.ok);
    return r;
  }
};

// An 8-bit value as a float the quantiser truncates back to that value.
float level(int v) { return (static_cast<float>(v) + 0.5f) / 255.0f; }

// Components are interleaved, three floats per pixel: a width of 8 gives 24 floats.
std::vector<float> row_of(int width, int r, int g, int b) {
  std::vector<float> row;
  for (int x = 0; x < width; ++x) row.insert(row.end(), {level(r), level(g), level(b)});
  return row;
}

TEST_F(WuQuantizer, OneColourMakesOneEntryAndTheRestBlack) {
  init(8, 4);
  const auto row = row_of(8, 76, 153, 229);
  for (int y = 0; y < 4; ++y) LX_WuQuantize_AddScanline(row.data(), 8, y, 0);
  const Result r = quantise(16);
  ASSERT_EQ(r.ok, 1);
  EXPECT_FLOAT_EQ(r.palette[0], 76 / 255.0f);
  EXPECT_FLOAT_EQ(r.palette[1], 153 / 255.0f);
  EXPECT_FLOAT_EQ(r.palette[2], 229 / 255.0f);
  // The 15 entries without a colour must be written as 0; left alone they would still hold -1.
  for (int i = 3; i < 48; ++i) EXPECT_EQ(r.palette[i], 0.0f) << i;
  for (int p = 0; p < 32; ++p) EXPECT_EQ(r.index(p), 0) << p;
}

TEST_F(WuQuantizer, TwoFarColoursGetAnEntryEach) {
  init(6, 2);
  const auto dark = row_of(6, 10, 20, 30), light = row_of(6, 240, 220, 200);
  LX_WuQuantize_AddScanline(dark.data(), 6, 0, 0);
  LX_WuQuantize_AddScanline(light.data(), 6, 1, 0);
  const Result r = quantise(2);
  ASSERT_EQ(r.ok, 1);
  // Which colour gets which entry is left to the quantiser, so the entries are looked up from the
  // first pixel of each row.
  const int a = r.index(0), b = r.index(6);
  ASSERT_NE(a, b);
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(r.index(x), a);
    EXPECT_EQ(r.index(6 + x), b);
  }
  EXPECT_FLOAT_EQ(r.palette[a * 3], 10 / 255.0f);
  EXPECT_FLOAT_EQ(r.palette[b * 3 + 2], 200 / 255.0f);
}

// Rows of one colour: a constant row weighs one pixel, so the shared cell's
// mean leans to the row given pixel by pixel.
TEST_F(WuQuantizer, ColoursOfOneCellShareTheWeightedMeanAndConstantRowsWeighOne) {
  init(10, 2);
  const auto row16 = row_of(10, 16, 16, 16), row17 = row_of(10, 17, 17, 17);
  // The last argument marks the row as constant: here 1, so ten pixels of 16 count as one, while
  // the row of 17 below counts ten times.
  LX_WuQuantize_AddScanline(row16.data(), 10, 0, 1);
  LX_WuQuantize_AddScanline(row17.data(), 10, 1, 0);
  const Result r = quantise(4);
  ASSERT_EQ(r.ok, 1);
  for (int p = 0; p < 20; ++p) EXPECT_EQ(r.index(p), 0) << p;
  // (16 + 170) / 11 is about 16.91. With equal weights the mean would be 16.5, far outside the
  // tolerance.
  EXPECT_NEAR(r.palette[0], (16.0 + 17.0 * 10) / 11 / 255, 1e-6);
}

TEST_F(WuQuantizer, BadCountsMakeTwoColoursAndARepeatAnswersAtOnce) {
  init(4, 2);
  const auto dark = row_of(4, 0, 0, 0), light = row_of(4, 255, 255, 255);
  LX_WuQuantize_AddScanline(dark.data(), 4, 0, 0);
  LX_WuQuantize_AddScanline(light.data(), 4, 1, 0);
  const Result first = quantise(1);
  ASSERT_EQ(first.ok, 1);
  EXPECT_EQ(count("ERR_WU_NUMCOL"), 1);
  EXPECT_NE(first.index(0), first.index(4));
  // Two is the count the first call really used, so this repeats it. Success is reported and the
  // tables are the same, but the palette passed in stays untouched: a caller has to keep the one
  // from the first call.
  const Result again = quantise(2);
  ASSERT_EQ(again.ok, 1);
  EXPECT_EQ(again.palette[0], -1.0f);  // not written
  EXPECT_EQ(again.tags, first.tags);
  const Result more = quantise(70000);
  // Messages add up within the test, so this 2 is the one from the count of 1 plus the one from
  // 70000.
  EXPECT_EQ(count("ERR_WU_NUMCOL"), 2);
  EXPECT_EQ(more.ok, 1);
}

// Without an image size a row is dropped and quantising leaves ok at 0, both without a message.
TEST_F(WuQuantizer, NothingIsDoneBeforeInit) {
  const float colour[3] = {0.5f, 0.5f, 0.5f};
  LX_WuQuantize_AddScanline(colour, 1, 0, 0);
  EXPECT_EQ(quantise(4).ok, 0);
  EXPECT_TRUE(vx_reports::reports().empty());
}

TEST_F(WuQuantizer, RowsAndRunsOutsideTheImageAreRefused) {
  init(4, 4);
  const auto row = row_of(4, 200, 0, 0);
  LX_WuQuantize_AddScanline(row.data(), 4, 4, 0);
  ASSERT_EQ(count("ERR_WU_SL"), 1);
  EXPECT_NE(vx_reports::find("ERR_WU_SL")->text.find("row 4 (rows 0 to 3)"), std::string::npos);
  LX_WuQuantize_AddScanline(row.data(), 4, -1, 0);
  // The row holds only four pixels, so the width must be refused before a fifth is read.
  LX_WuQuantize_AddScanline(row.data(), 5, 3, 0);  // wider than the image at its last row
  const float red[3] = {level(200), 0, 0};
  struct Run {
    int width, x, y, count;
  };
  // In order: a row past the end, a start left of the image, a run ending at 3 + 2 = 5 in a width
  // of 4, a negative count, and a width of 8 that would run past the last row.
  for (const Run& run : {Run{4, 0, 4, 1}, Run{4, -1, 0, 2}, Run{4, 3, 0, 2}, Run{4, 0, 0, -1}, Run{8, 0, 3, 8}})
    LX_WuQuantize_AddPixels(red, run.width, run.x, run.y, run.count);
  // Three refused rows and five refused runs.
  EXPECT_EQ(count("ERR_WU_SL"), 8);
  // Only what fits counts: one grey run.
  const float grey[3] = {level(100), level(100), level(100)};
  // Pixels 1 to 3 of row 2: 1 + 3 = 4 just reaches the row's end, which is allowed.
  LX_WuQuantize_AddPixels(grey, 4, 1, 2, 3);
  const Result r = quantise(8);
  ASSERT_EQ(r.ok, 1);
  EXPECT_FLOAT_EQ(r.palette[0], 100 / 255.0f);
  // Had one refused red pixel been counted, a further entry would not be black.
  for (int i = 3; i < 24; ++i) EXPECT_EQ(r.palette[i], 0.0f) << i;
}

TEST_F(WuQuantizer, OutOfRangeComponentsAreClamped) {
  init(4, 1);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // NaN and anything below 0 become 0, anything above 1 becomes 1. The first pixel (NaN, -inf,
  // inf) thus turns into (0, 0, 1), pure blue.
  const float row[12] = {nan, -inf, inf, 2.0f, -1.0f, nan, inf, inf, inf, -0.5f, 1e30f, nan};
  LX_WuQuantize_AddScanline(row, 4, 0, 0);
  const Result r = quantise(4);
  ASSERT_EQ(r.ok, 1);
  const float expected[4][3] = {{0, 0, 1}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}};
  for (int p = 0; p < 4; ++p)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(r.palette[r.index(p) * 3 + c], expected[p][c]) << p << ' ' << c;
}

// 9 Mpixels of white: channel sums pass 2^31.
TEST_F(WuQuantizer, SumsOfLargeFramesDoNotOverflow) {
  // 3000 * 3000 * 255 is 2,295,000,000, above the signed 32-bit limit of 2,147,483,647.
  const int side = 3000;
  init(side, side);
  const auto row = row_of(side, 255, 255, 255);
  for (int y = 0; y < side; ++y) LX_WuQuantize_AddScanline(row.data(), side, y, 0);
  const Result r = quantise(4);
  ASSERT_EQ(r.ok, 1);
  EXPECT_FLOAT_EQ(r.palette[0], 1.0f);
  EXPECT_FLOAT_EQ(r.palette[2], 1.0f);
}

// Y, Cb and Cr PSNR of a quantised picture, from pnmpsnr.
std::vector<double> psnr(const std::string& original, const std::string& quantised) {
  // If the tool fails, no numbers are parsed and the vector comes back short, which the callers'
  // size checks catch.
  const auto out = image_reference::command_output("pnmpsnr -machine '" + original + "' '" + quantised + "' 2>/dev/null");
  std::istringstream in(std::string(out.begin(), out.end()));
  std::vector<double> v;
  for (double d; in >> d;) v.push_back(d);
  return v;
}

TEST(QuantizeImage, PlasmaIsAsCloseAsPnmquants) {
  namespace fs = std::filesystem;
  // mkdtemp writes the final name into its argument, so the pattern must be a writable string.
  std::string pattern = (fs::temp_directory_path() / "vx_wu_XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const std::string source = (dir / "plasma.ppm").string(), ours = (dir / "ours.ppm").string(),
                    theirs = (dir / "theirs.ppm").string();
  // The fixed seed makes the plasma repeatable from run to run.
  ASSERT_EQ(std::system(("convert -seed 1 -size 256x256 plasma: -depth 8 '" + source + "' 2>/dev/null").c_str()), 0);
  ASSERT_EQ(std::system(("pnmquant 256 '" + source + "' > '" + theirs + "' 2>/dev/null").c_str()), 0);
  const auto picture = image_reference::parse_netpbm(image_reference::read_file(source));
  ASSERT_EQ(picture.channels, 3);
  const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
  // Filling with 255 sets every alpha to opaque; the loop below writes only the three colour
  // bytes.
  std::vector<unsigned char> rgba(pixels * 4, 255), indices(pixels), palette(256 * 3);
  for (std::size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = picture.data[i * 3 + c];
  const int made = LX_Quantize_Image(rgba.data(), pixels, 256, palette.data(), indices.data());
  ASSERT_GT(made, 200);
  {
    // The inner block closes the file before pnmpsnr reads it.
    std::ofstream out(ours, std::ios::binary);
    out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    for (std::size_t i = 0; i < pixels; ++i) out.write(reinterpret_cast<const char*>(&palette[indices[i] * 3]), 3);
  }
  const auto our_psnr = psnr(source, ours), their_psnr = psnr(source, theirs);
  ASSERT_EQ(our_psnr.size(), 3u);
  ASSERT_EQ(their_psnr.size(), 3u);
  // Each component may fall at most 0.5 dB behind pnmquant.
  for (int c = 0; c < 3; ++c) EXPECT_GE(our_psnr[c], their_psnr[c] - 0.5) << "component " << c;
  std::printf("PSNR Y/Cb/Cr ours %.2f %.2f %.2f, pnmquant %.2f %.2f %.2f\n", our_psnr[0], our_psnr[1], our_psnr[2],
              their_psnr[0], their_psnr[1], their_psnr[2]);
  fs::remove_all(dir);
}

}  // namespace wu_quantizer_test

// A large image keeps its nearest-entry answers in a flat table, a small one
// in a hash map: four copies of a picture (same moments, scaled) map every
// pixel to the entry the single picture gives it.
TEST(QuantizeImage, LargeImagesMapAsSmallOnesDo) {
  const int side = 512;
  std::vector<unsigned char> small(static_cast<std::size_t>(side) * side * 4, 255);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      unsigned char* p = &small[(static_cast<std::size_t>(y) * side + x) * 4];
      // The three formulas spread the pixels over many more than 256 colours, so most of them need
      // a nearest entry.
      p[0] = static_cast<unsigned char>((x * 7 + y) & 255);
      p[1] = static_cast<unsigned char>((y * 3) & 255);
      p[2] = static_cast<unsigned char>((x ^ y) & 255);
    }
  const std::size_t pixels = small.size() / 4;
  std::vector<unsigned char> large(small.size() * 4);
  for (int copy = 0; copy < 4; ++copy) std::copy(small.begin(), small.end(), large.begin() + copy * small.size());
  std::vector<unsigned char> small_palette(768), large_palette(768), small_indices(pixels), large_indices(4 * pixels);
  Lx_Initialize(nullptr, nullptr);
  const int made = LX_Quantize_Image(small.data(), pixels, 256, small_palette.data(), small_indices.data());
  ASSERT_EQ(LX_Quantize_Image(large.data(), 4 * pixels, 256, large_palette.data(), large_indices.data()), made);
  EXPECT_EQ(large_palette, small_palette);
  for (int copy = 0; copy < 4; ++copy)
    ASSERT_TRUE(std::equal(small_indices.begin(), small_indices.end(), large_indices.begin() + copy * pixels)) << copy;
  Lx_Reset();
}
