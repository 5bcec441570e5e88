// The number rule every reader holds to: a number beyond the double range
// reads as an infinity or 0 (never as 0 for a huge one), a word is read
// whole as a number, a number the scene cannot hold or a malformed one,
// and a binary reader's cursors refuse a float or double the scene cannot
// hold, naming its byte in the file, by the one message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/report_capture.h"
#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/number_rule.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(NumberRule, BeyondTheDoubleRangeIsInfiniteOrZeroBySize) {
  const std::string ones = "1" + std::string(400, '0');
  const std::string tiny = "0." + std::string(400, '0') + "1";
  const struct {
    std::string text;
    double value;
  } cases[] = {{"1e309", kInfinity},         {"-1e309", -kInfinity}, {"2e308", kInfinity}, {ones, kInfinity},
               {"-" + ones, -kInfinity},     {"1e-400", 0.0},        {tiny, 0.0},          {tiny + "e+10", 0.0},
               {ones + "e-10", kInfinity}};
  for (const auto& c : cases) {
    const double value = LX_Out_Of_Range_Number(c.text);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(std::signbit(value), c.text[0] == '-') << c.text;
  }
  EXPECT_EQ(LX_Narrow_Number(1e39), std::numeric_limits<float>::infinity());
  EXPECT_EQ(LX_Narrow_Number(-1e39), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(LX_Narrow_Number(1e-50), 0.0f);
  EXPECT_EQ(LX_Narrow_Number(2.5), 2.5f);
}

TEST(NumberRule, AWordIsReadWhole) {
  const std::string ones = "1" + std::string(400, '0');
  const struct {
    std::string word;
    LX_Number_Word kind;
    double value;  // for numbers
  } cases[] = {
      {"1.5", LX_Number_Word::Number, 1.5},        {"-.5", LX_Number_Word::Number, -0.5},
      {"+5.", LX_Number_Word::Number, 5.0},        {"2.5E-3", LX_Number_Word::Number, 2.5e-3},
      {"1e-400", LX_Number_Word::Number, 0.0},     {"3.4e38", LX_Number_Word::Number, 3.4e38},
      {"1e39", LX_Number_Word::Not_Held, 0},       {"-1e309", LX_Number_Word::Not_Held, 0},
      {ones, LX_Number_Word::Not_Held, 0},         {"inf", LX_Number_Word::Not_Held, 0},
      {"-Infinity", LX_Number_Word::Not_Held, 0},  {"NaN", LX_Number_Word::Not_Held, 0},
      {"nan(123)", LX_Number_Word::Not_Held, 0},   {"1e", LX_Number_Word::Malformed, 0},
      {"1e+", LX_Number_Word::Malformed, 0},       {"-2.5E-", LX_Number_Word::Malformed, 0},
      {"0x1p3", LX_Number_Word::Malformed, 0},     {"1.5x", LX_Number_Word::Malformed, 0},
      {"1.2.3", LX_Number_Word::Malformed, 0},     {".5e", LX_Number_Word::Malformed, 0},
      {"infinite", LX_Number_Word::None, 0},       {"nan(1", LX_Number_Word::None, 0},
      {"red", LX_Number_Word::None, 0},            {"-", LX_Number_Word::None, 0},
      {".", LX_Number_Word::None, 0},              {"-halo", LX_Number_Word::None, 0},
      {"", LX_Number_Word::None, 0},               {"e5", LX_Number_Word::None, 0},
  };
  for (const auto& c : cases) {
    double value = -7.0;
    EXPECT_EQ(LX_Read_Number_Word(c.word, &value), c.kind) << c.word;
    if (c.kind == LX_Number_Word::Number) EXPECT_EQ(value, c.value) << c.word;
    if (c.kind == LX_Number_Word::Not_Held) EXPECT_FALSE(LX_Number_Held(value)) << c.word;
  }
  EXPECT_EQ(LX_Malformed_Number_Cause(3, "1e+"), "line 3 holds '1e+', which is not a well-formed number");
}

TEST(NumberRule, TheWordOfALineIsTheFirstTheReaderCouldNotHold) {
  // A number too small for a float reads as 0, which the scene holds.
  EXPECT_EQ(LX_First_Number_Not_Held("1e-50 1e39 inf", true), "1e39");
  EXPECT_EQ(LX_First_Number_Not_Held(" +1e309\t2", false), "+1e309");
  EXPECT_EQ(LX_First_Number_Not_Held("1 2 3", true), "");
  EXPECT_EQ(LX_First_Number_Not_Held("x nan", false), "nan");
  EXPECT_EQ(LX_Number_Not_Held_At_Byte_Cause(96, std::nan("")),
            "byte 96 holds the number 'nan', which is not finite or lies beyond single precision (3.4e38)");
  EXPECT_EQ(LX_Number_Not_Held_At_Byte_Cause(4, -kInfinity),
            "byte 4 holds the number '-inf', which is not finite or lies beyond single precision (3.4e38)");
}

// The message and the exception of a cursor's refusal.
std::string refusal(const std::function<void()>& read) {
  vx_reports::Capture capture;
  try {
    read();
  } catch (const LX_Number_Refused& refused) {
    EXPECT_EQ(capture.count("ERR_FILE_READ_CAUSE"), 1);
    return refused.what();
  }
  ADD_FAILURE() << "no refusal";
  return "";
}

std::vector<unsigned char> big_endian(std::uint32_t word) {
  return {static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word >> 16),
          static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)};
}

TEST(NumberRule, ABinaryReadersCursorRefusesByTheByte) {
  const std::uint32_t nan = 0x7FC00000u, infinity = 0x7F800000u, one = 0x3F800000u;
  std::vector<unsigned char> bytes;
  for (std::uint32_t word : {one, one, nan, infinity}) {
    const auto b = big_endian(word);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  // Unasked, a cursor reads every float as it stands.
  LX_Byte_Cursor plain(bytes.data(), bytes.size());
  plain.Skip(8);
  EXPECT_TRUE(std::isnan(plain.F32_BE()));
  // Asked, it refuses, naming the byte of the file (the cursor's first
  // byte at 100), also through a cursor it hands out.
  auto asked = [&] {
    LX_Byte_Cursor c(bytes.data(), bytes.size());
    c.Refuse_Numbers_Not_Held("Test", "t.bin", 100);
    return c;
  };
  EXPECT_EQ(refusal([&] {
              LX_Byte_Cursor c = asked();
              for (int i = 0; i < 4; ++i) c.F32_BE();
            }),
            "reading the Test file 't.bin' failed: byte 108 holds the number 'nan', which is not finite or lies "
            "beyond single precision (3.4e38).");
  EXPECT_NE(refusal([&] {
              LX_Byte_Cursor c = asked();
              c.Skip(4);
              LX_Byte_Cursor sub = c.Sub(12);
              sub.F32_BE();
              sub.Skip(4);
              sub.F32_BE();
            }).find("byte 112 holds the number 'inf'"),
            std::string::npos);
  // Little-endian arrays and doubles alike; a double beyond single
  // precision is no number the scene holds either.
  std::vector<unsigned char> little(16, 0);
  const float values[3] = {1.0f, 2.0f, -std::numeric_limits<float>::infinity()};
  std::memcpy(little.data(), values, sizeof values);
  EXPECT_NE(refusal([&] {
              LX_Byte_Cursor c(little.data(), little.size());
              c.Refuse_Numbers_Not_Held("Test", "t.bin", 0);
              float out[3];
              c.F32_LE_Array(out, 3);
            }).find("byte 8 holds the number '-inf'"),
            std::string::npos);
  const std::uint64_t wide = std::bit_cast<std::uint64_t>(1e39);
  std::vector<unsigned char> doubles(8);
  for (int i = 0; i < 8; ++i) doubles[static_cast<std::size_t>(i)] = static_cast<unsigned char>(wide >> (8 * i));
  EXPECT_NE(refusal([&] {
              LX_Byte_Cursor c(doubles.data(), doubles.size());
              c.Refuse_Numbers_Not_Held("Test", "t.bin", 0);
              c.F64_LE();
            }).find("byte 0 holds the number '1e+39'"),
            std::string::npos);
  // Finite values pass.
  LX_Byte_Cursor held = asked();
  EXPECT_EQ(held.F32_BE(), 1.0f);
  float two[2];
  EXPECT_TRUE(held.Sub(4).F32_LE_Array(two, 1));
}

TEST(NumberRule, AFileReaderHandsOutCursorsThatRefuseByTheFilesByte) {
  const auto path = std::filesystem::temp_directory_path() / ("vx-number-rule-" + std::to_string(::getpid()));
  std::string content(40, '\0');
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(content.data() + 28, &nan, 4);
  std::ofstream(path, std::ios::binary) << content;
  LX_File_Reader file;
  ASSERT_TRUE(file.Open(path.c_str()));
  LX_Byte_Cursor head;
  ASSERT_TRUE(file.Read(20, &head));
  file.Refuse_Numbers_Not_Held("Test");
  LX_Byte_Cursor rest;
  ASSERT_TRUE(file.Read(20, &rest));
  EXPECT_NE(refusal([&] {
              for (int i = 0; i < 5; ++i) rest.F32_LE();
            }).find("byte 28 holds the number 'nan'"),
            std::string::npos);
  // A reader opened again reads as it stands until asked again.
  ASSERT_TRUE(file.Open(path.c_str()));
  ASSERT_TRUE(file.Read(40, &rest));
  rest.Skip(28);
  EXPECT_TRUE(std::isnan(rest.F32_LE()));
  std::filesystem::remove(path);
}

}  // namespace
