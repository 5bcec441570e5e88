// Frame range texts: every row of the normal-form table, the arrays, and
// the error flag for bad tokens and numbers beyond a long.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/animation/range_text.h"

namespace {

// One row of the table: the input, the normalized text expected back, how many ranges it holds,
// and the error flag. A bad token sets the flag without losing the rest: "12x-3" still yields the
// range "-3" with error 1.
struct Row {
  const char* text;
  const char* normal;
  long count;
  int error;
};

TEST(AnimationRangeText, NormalForms) {
  // Joining depends on the order of the input: "4-6, 8-9, 1-3" closes up to "1-6, 8-9", while
  // "1-3, 8-9, 4-6" keeps three ranges although 1-3 and 4-6 touch.
  const Row rows[] = {
      {"1-10, 15, 20-30", "1-10, 15, 20-30", 3, 0},
      {"5,4,3,2,1", "1-5", 1, 0},
      {"7, 7, 7", "7", 1, 0},
      {"100-90, 95", "90-100", 1, 0},
      {"1-3, 3-5", "1-5", 1, 0},
      {"1, 2-4, 5", "1-5", 1, 0},
      {"4-6, 8-9, 1-3", "1-6, 8-9", 2, 0},
      {"1-3, 8-9, 4-6", "1-3, 4-6, 8-9", 3, 0},
      {"1-2, 4-5, 3", "1-3, 4-5", 2, 0},
      {"10,20,15-17,16", "10, 16, 20, 15-17", 4, 0},
      {"5 -10", "5-10", 1, 0},
      {"5,-10", "-10, 5", 2, 0},
      {"1-3-5", "-5, 1-3", 2, 0},
      {"2--5", "-5-2", 1, 0},
      {"12x-3", "-3", 1, 1},
      {"3-", "3", 1, 0},
      {"-", "", 0, 0},
      {",", "", 0, 0},
      {"", "", 0, 0},
      {"99999999999999999999999", "", 0, 1},
      {"4, 99999999999999999999999-7", "-7, 4", 2, 1},
  };
  for (const Row& row : rows) {
    // The outputs start with values no row expects, so a row passes only if the parser writes
    // them, even for an empty result.
    std::string normal = "left over";
    std::int16_t error = -1;
    long count = -1;
    std::vector<long> from, to;
    // The return value is 0 even for rows with error 1; only the flag reports bad tokens.
    EXPECT_EQ(Lx_ParseAnimationRangeText(row.text, &normal, &error, &count, &from, &to), 0) << row.text;
    EXPECT_EQ(normal, row.normal) << row.text;
    EXPECT_EQ(count, row.count) << row.text;
    EXPECT_EQ(error, row.error) << row.text;
    EXPECT_EQ(from.size(), static_cast<std::size_t>(row.count)) << row.text;
    EXPECT_EQ(to.size(), from.size()) << row.text;
  }
}

TEST(AnimationRangeText, ArraysAndAbsentArguments) {
  std::vector<long> from, to;
  long count = 0;
  Lx_ParseAnimationRangeText("1-10, 15, 20-30", nullptr, nullptr, &count, &from, &to);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(from, (std::vector<long>{1, 15, 20}));
  EXPECT_EQ(to, (std::vector<long>{10, 15, 30}));

  std::int16_t error = 0;
  // Preset to 7 to show that a null text resets the count to 0.
  count = 7;
  EXPECT_EQ(Lx_ParseAnimationRangeText(nullptr, nullptr, &error, &count, nullptr, nullptr), 1);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(count, 0);
  // Nothing but the text is needed.
  EXPECT_EQ(Lx_ParseAnimationRangeText("1-3, x, 9", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
