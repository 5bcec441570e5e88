// The rules every text reader shares: a byte-order mark is passed over
// only when whole and at the start, from a string or a file (which then
// reads on from just after it), and names lose the same blanks at both ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <limits>

#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/text_rules.h"

namespace {

TEST(TextRules, AByteOrderMarkCountsOnlyWholeAndAtTheStart) {
  const struct {
    std::string text;
    std::size_t mark;
  } cases[] = {{"\xEF\xBB\xBFsolid", 3}, {"\xEF\xBB\xBF", 3}, {"\xEF\xBB", 0}, {"\xEF\xBB\xBE", 0},
               {" \xEF\xBB\xBF", 0},      {"", 0},           {"solid", 0},    {"\xEF\xBB\xBF\xEF\xBB\xBF", 3}};
  for (const auto& c : cases) EXPECT_EQ(LX_Byte_Order_Mark_Length(c.text), c.mark) << c.text;

  for (const auto& c : cases) {
    const auto path = std::filesystem::temp_directory_path() / ("vx-text-rules-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary) << c.text;
    LX_File_Reader file;
    ASSERT_TRUE(file.Open(path.c_str()));
    EXPECT_EQ(LX_Skip_Byte_Order_Mark(file), c.mark > 0) << c.text;
    EXPECT_EQ(file.Position(), c.mark);
    const auto rest = file.Peek(64);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rest.data()), rest.size()), c.text.substr(c.mark));
    std::filesystem::remove(path);
  }
}

TEST(TextRules, UTF16TextIsKnownByItsMark) {
  using namespace std::string_view_literals;
  for (std::string_view text : {"\xFF\xFEv\0"sv, "\xFE\xFF\0v"sv, "\xFF\xFE"sv}) EXPECT_TRUE(LX_Is_UTF16_Text(text));
  for (std::string_view text : {"\xEF\xBB\xBFv", "v 1", "\xFF", "\xFE", "", " \xFF\xFE"})
    EXPECT_FALSE(LX_Is_UTF16_Text(text)) << text;
}

TEST(TextRules, ANumberIsHeldWhenFiniteWithinSinglePrecision) {
  const float big = std::numeric_limits<float>::max(), inf = std::numeric_limits<float>::infinity();
  const struct {
    double value;
    bool held;
  } cases[] = {{0.0, true}, {-1e-300, true}, {big, true}, {-double(big), true}, {3.5e38, false}, {1e39, false},
               {-1e300, false}, {inf, false}, {-inf, false}, {std::nan(""), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(LX_Number_Held(c.value), c.held) << c.value;
    const float f = static_cast<float>(std::fabs(c.value) > big && !std::isinf(c.value) ? inf : c.value);
    EXPECT_EQ(LX_Number_Held(f), c.held) << c.value;
    const float four[4] = {1.0f, -2.0f, f, 0.0f};
    EXPECT_EQ(LX_Numbers_Held(four, 4), c.held) << c.value;
  }
  EXPECT_EQ(LX_Number_Not_Held_Cause(7, "1e39"),
            "line 7 holds the number '1e39', which is not finite or lies beyond single precision (3.4e38)");
  EXPECT_EQ(LX_Number_Not_Held_Cause(0, std::string(50, '9')),
            "it holds the number '" + std::string(40, '9') +
                "...', which is not finite or lies beyond single precision (3.4e38)");
}

TEST(TextRules, NamesLoseTheSameBlanksAtBothEnds) {
  EXPECT_EQ(LX_Trim_Name(" \t\v\fHard Plastic\f\v\t \r\n"), "Hard Plastic");
  EXPECT_EQ(LX_Trim_Name("cube2.lwo  "), "cube2.lwo");
  EXPECT_EQ(LX_Trim_Name("\f\v"), "");
  EXPECT_EQ(LX_Trim_Name("a\xA0"), "a\xA0");  // bytes above ASCII are letters
  EXPECT_EQ(LX_First_Word("  \tbox\fcover  "), "box");
  EXPECT_EQ(LX_First_Word("\v"), "");
}

}  // namespace
