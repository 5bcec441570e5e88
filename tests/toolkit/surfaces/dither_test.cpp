// Ordered dithering: the tables for 2, 5 and 256 shades, shared sets and
// their freeing, and the evenly spaced colormaps.
#include <set>

#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/surfaces/dither.h"

namespace {

using Dither = surf_test::NoSceneTest;

// One channel's set for n shades, freed at the end of the scope.
struct Set {
  LdDitherMatrix matrix = nullptr;
  unsigned char* values = nullptr;
  unsigned char* remainders = nullptr;
  explicit Set(int n) {
    // Starts at 0, so an allocation that left the flag alone would fail the check.
    int ok = 0;
    LX_AllocateDitherArrays(n, &matrix, &values, &remainders, &ok);
    EXPECT_EQ(ok, 1);
  }
  // Copying is ruled out because the destructor frees the arrays, and two copies would free them
  // twice.
  Set(const Set&) = delete;
  Set& operator=(const Set&) = delete;
  ~Set() {
    if (matrix) {
      // The freeing call takes three channels at once. This set fills the red places, and the null
      // pointers stand for the channels it does not have.
      LdDitherMatrix none = nullptr;
      unsigned char* n1 = nullptr;
      unsigned char* n2 = nullptr;
      unsigned char* n3 = nullptr;
      unsigned char* n4 = nullptr;
      Lx_FreeDitherMatrices(&matrix, &none, &none, &values, &remainders, &n1, &n2, &n3, &n4);
    }
  }
};

TEST_F(Dither, TablesForEachShadeCount) {
  struct Case {
    int shades;
    int row0[8];
    int max_entry;
  };
  // The largest entry stays below the distance between two shades, 255 / (shades - 1): 253 under
  // 255, 63 under 63.75, and 0 under 1. With 256 shades there is nothing left to dither.
  const Case cases[] = {
      {2, {0, 222, 48, 206, 14, 236, 62, 220}, 253},
      {5, {0, 55, 12, 51, 3, 58, 15, 54}, 63},
      {256, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    Set s(c.shades);
    ASSERT_NE(s.matrix, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.matrix[0][i], c.row0[i]) << c.shades << " shades, column " << i;
    // The search covers all 256 entries, since the row checked above shows only eight of them.
    int low = 255, high = 0;
    for (int r = 0; r < 16; ++r)
      for (int col = 0; col < 16; ++col) {
        low = std::min<int>(low, s.matrix[r][col]);
        high = std::max<int>(high, s.matrix[r][col]);
      }
    EXPECT_EQ(low, 0) << c.shades;
    EXPECT_EQ(high, c.max_entry) << c.shades;
    // The rows sit one after another behind the row pointers.
    EXPECT_EQ(s.matrix[15], s.matrix[0] + 15 * 16);
  }
  Set two(2);
  // With two shades the step is 255, so a value below it stays in shade 0 and is its own
  // remainder: 254 gives 0 and 254. Only 255 reaches shade 1.
  for (int v = 0; v < 255; ++v) {
    EXPECT_EQ(two.values[v], 0) << v;
    EXPECT_EQ(two.remainders[v], v) << v;
  }
  EXPECT_EQ(two.values[255], 1);
  EXPECT_EQ(two.remainders[255], 0);

  Set five(5);
  // Five shades are 63.75 apart. 64 lies just past one step and 128 just past two (127.5), and
  // both leave a remainder of 1.
  EXPECT_EQ(five.values[64], 1);
  EXPECT_EQ(five.remainders[64], 1);
  EXPECT_EQ(five.values[128], 2);
  EXPECT_EQ(five.remainders[128], 1);
  EXPECT_EQ(five.values[255], 4);

  Set all(256);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(all.values[v], v);
    EXPECT_EQ(all.remainders[v], 0);
  }
}

TEST_F(Dither, ChannelsWithEqualCountsShareOneSetFreedOnce) {
  struct Case {
    int r, g, b;
    bool green_is_red, blue_is_red, green_is_blue;
  };
  // Sharing depends on equal counts, not on neighbouring channels: in 4, 6, 4 blue uses red's set
  // although green lies between them.
  const Case cases[] = {
      {4, 4, 4, true, true, true},  {4, 4, 6, true, false, false}, {4, 6, 4, false, true, false},
      {4, 6, 6, false, false, true}, {3, 5, 7, false, false, false},
  };
  for (const Case& c : cases) {
    // Left unset on purpose of the call to fill; the assertion on ok comes before the first read
    // of them.
    LdDitherMatrix rm, gm, bm;
    unsigned char *rv, *rr, *gv, *gr, *bv, *br;
    int ok = 0;
    Lx_SetupDitherMatrices(c.r, c.g, c.b, &rm, &gm, &bm, &rv, &rr, &gv, &gr, &bv, &br, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(gm == rm, c.green_is_red) << c.r << c.g << c.b;
    EXPECT_EQ(bm == rm, c.blue_is_red) << c.r << c.g << c.b;
    EXPECT_EQ(gm == bm, c.green_is_blue) << c.r << c.g << c.b;
    EXPECT_EQ(gv == rv, c.green_is_red);
    // The sanitizer build catches a set freed twice or not at all.
    Lx_FreeDitherMatrices(&rm, &gm, &bm, &rv, &rr, &gv, &gr, &bv, &br);
    // Pointers that shared a set must all come back null, although the set itself was freed once.
    EXPECT_EQ(rm, nullptr);
    EXPECT_EQ(gm, nullptr);
    EXPECT_EQ(bm, nullptr);
  }
  EXPECT_EQ(surf_test::keys(), "");
}

TEST_F(Dither, TooFewShadesAreRefused) {
  LdDitherMatrix rm = nullptr, gm = nullptr, bm = nullptr;
  unsigned char *rv, *rr, *gv, *gr, *bv, *br;
  // Starts at 1, so the 0 checked below must have been written by the refusal. One channel with a
  // single shade is enough to refuse all three.
  int ok = 1;
  Lx_SetupDitherMatrices(4, 1, 4, &rm, &gm, &bm, &rv, &rr, &gv, &gr, &bv, &br, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(surf_test::keys(), "ERR_NUM_SHADES");
}

TEST_F(Dither, Colormaps) {
  float cube[8 * 3];
  Lx_Compute_Colormap(0, 2, 2, 2, cube);
  // Blue changes fastest and red slowest, so entry 4 is pure red and entry 1 pure blue.
  const float corners[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(cube[3 * i + k], corners[i][k]) << "entry " << i;

  float map[27 * 3];
  Lx_Compute_Colormap(0, 3, 3, 3, map);
  // Entry k + b(j + g i) holds (i, j, k) / 2.
  EXPECT_EQ(map[3 * (1 + 3 * (2 + 3 * 0)) + 0], 0.0f);
  // Here i = 0, j = 2 and k = 1, which is entry 7, floats 21 to 23: 0/2, 2/2 and 1/2.
  EXPECT_EQ(map[3 * (1 + 3 * (2 + 3 * 0)) + 1], 1.0f);
  EXPECT_EQ(map[3 * (1 + 3 * (2 + 3 * 0)) + 2], 0.5f);
  EXPECT_EQ(surf_test::keys(), "");

  float grey[5 * 3] = {};
  // Five shades are reported and the map is then filled as for two: entry 0 black, entry 1 white.
  // The array starts at zero, so a third grey level would show in grey[6].
  Lx_Compute_Colormap(1, 5, 0, 0, grey);
  EXPECT_EQ(surf_test::keys(), "ERR_NUM_SHADES");
  EXPECT_EQ(grey[0], 0.0f);
  EXPECT_EQ(grey[3], 1.0f);
  EXPECT_EQ(grey[5], 1.0f);
  EXPECT_EQ(grey[6], 0.0f) << "only two entries are written";
}

}  // namespace
