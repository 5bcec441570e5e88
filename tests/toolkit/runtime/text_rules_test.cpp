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

// UTF-16 text is known by its mark, or without one by its characters:
// ASCII each beside a NUL. Where a binary form may begin with the mark's
// two bytes (here a two-byte sample), only the characters tell.
TEST(TextRules, UTF16TextIsKnownByItsMarkOrItsCharacters) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view head;
    bool text;   // LX_Is_UTF16_Text for a text reader
    bool shown;  // the same where a binary form starts with a 2-byte sample
  } cases[] = {
      {"\xFF\xFEv\0 \0001\0"sv, true, true},
      {"\xFE\xFF\0v\0 \0001"sv, true, true},
      {"\xFF\xFE"sv, true, true},        // nothing after the mark: empty text
      {"\xFF\xFEv"sv, true, true},       // no whole character after it
      {"v\0 \0001\0 \0"sv, true, true},  // no mark, little-endian
      {"\0v\0 \0001\0 "sv, true, true},  // no mark, big-endian
      {"s\0o\0"sv, true, true},          // two characters are enough
      {"#\0\n\0"sv, true, true},        // a first line of one character
      {"\0#\0\n"sv, true, true},
      {"\0\n\0g"sv, true, true},        // a blank first line
      {"s\0"sv, false, false},           // one is not
      {"\xFF\xFE\0\0\0\0binary"sv, true, false},  // a binary header after the mark
      {"\xFE\xFF" "binary header"sv, true, false},
      {"\xFF\xFE\0v\0 "sv, true, false},          // big-endian characters after a little-endian mark
      {"\xFF\xFE\xE9\0\xE8\0"sv, true, false},   // beyond ASCII: no proof
      {"v\0 \0\x80\0"sv, false, false},
      {"v\0 \0\0\0"sv, false, false},             // a NUL character is none of text
      {"v\0 1\0"sv, false, false},                // every other byte must be the NUL
      {"\xEF\xBB\xBFv"sv, false, false},
      {"v 1"sv, false, false},
      {"\xFF"sv, false, false},
      {"\xFE"sv, false, false},
      {""sv, false, false},
      {" \xFF\xFE"sv, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LX_Is_UTF16_Text(c.head), c.text) << testing::PrintToString(std::string(c.head));
    EXPECT_EQ(LX_Is_UTF16_Text(c.head, 2), c.shown) << testing::PrintToString(std::string(c.head));
  }
  // Only the head a reader peeks is looked at: what follows it does not count.
  EXPECT_TRUE(LX_Is_UTF16_Text("\xFF\xFEs\0o\0l\0i\0\xE9\xE8"sv, 2));
  EXPECT_EQ(kLX_UTF16_Head, std::size_t{10});
}

// A binary form's fixed start (an STL solid's 80-byte header and count)
// that is not text throughout fits that form, which is judged first: a
// header of UTF-16 words padded with NULs, or of small numbers, is no
// text. Text is text over the whole start.
TEST(TextRules, ABinaryStartThatIsNotTextThroughoutIsBinary) {
  const auto utf16_le = [](std::string_view text) {
    std::string out;
    for (const char c : text) out += std::string{c, '\0'};
    return out;
  };
  std::string numbers;
  for (int i = 1; i <= 40; ++i) numbers += std::string{static_cast<char>(i), '\0'};
  const std::string padded = utf16_le("solid part") + std::string(60, '\0') + std::string("\x0C\0\0\0", 4);
  const std::string text = utf16_le("solid part\n  facet normal 0 0 1\n    outer loop\n");
  const struct {
    std::string head;
    bool text;    // for a text reader
    bool binary;  // for a reader whose binary form starts with 84 bytes
  } cases[] = {
      {padded, true, false},
      {"\xFF\xFE" + padded.substr(2), true, false},
      {numbers + std::string("\x02\0\0\0", 4), true, false},
      {text, true, true},
      {"\xFF\xFE" + text, true, true},
      {"\xFF\xFE" + std::string(40, '\0'), true, false},  // a mark alone is no proof
      {utf16_le("solid"), true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LX_Is_UTF16_Text(c.head), c.text) << testing::PrintToString(c.head);
    EXPECT_EQ(LX_Is_UTF16_Text(c.head, 84), c.binary) << testing::PrintToString(c.head);
  }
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
