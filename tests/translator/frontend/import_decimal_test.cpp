// The importers' fast decimal reader against std::from_chars: whatever it
// reads comes out as from_chars reads it (plain decimals, exponents, the
// nine-digit floats writers use, decimals whose double lies halfway between
// two floats), and what it cannot read exactly it leaves alone.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "translator/frontend/import_decimal.h"

namespace {

// Reads text with the fast path; when it accepts, the value and the end
// must be those of from_chars. Returns whether it accepted.
template <class Real>
bool agrees_with_from_chars(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  Real fast{};
  const char* stop = nullptr;
  if (!Import_Fast_Decimal(begin, end, fast, stop)) return false;
  Real reference{};
  const auto [ref_stop, ec] = std::from_chars(begin, end, reference);
  EXPECT_EQ(ec, std::errc()) << text;
  EXPECT_EQ(std::memcmp(&fast, &reference, sizeof fast), 0) << text;
  EXPECT_EQ(stop, ref_stop) << text;
  return true;
}

TEST(Import_Decimal, PlainAndExponentFormsReadAsFromCharsReadsThem) {
  std::mt19937_64 random(3);
  int accepted = 0;
  for (int round = 0; round < 200000; ++round) {
    std::string text = std::to_string(random() % 1000000000000ull);
    const int decimals = static_cast<int>(random() % 14);
    if (decimals && static_cast<std::size_t>(decimals) < text.size()) text.insert(text.size() - decimals, ".");
    if (round % 3 == 0) text += (round % 2 ? "e-" : "e+") + std::to_string(random() % 30);
    if (round % 7 == 0) text += "E" + std::to_string(random() % 25);
    accepted += agrees_with_from_chars<float>(text);
    agrees_with_from_chars<double>(text);
  }
  EXPECT_GT(accepted, 150000);  // the fast path takes nearly all of them
}

TEST(Import_Decimal, FloatsWrittenToRoundTripReadBackExactly) {
  std::mt19937 random(9);
  for (int round = 0; round < 200000; ++round) {
    std::uint32_t bits = random();
    bits = (bits & 0x807FFFFFu) | ((60u + bits % 130u) << 23);  // about 1e-20 to 1e19
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (value < 0) value = -value;
    char text[40];
    std::snprintf(text, sizeof text, round % 2 ? "%.9g" : "%.8e", static_cast<double>(value));
    agrees_with_from_chars<float>(text);
  }
}

TEST(Import_Decimal, HalfwayDoublesAndOtherHardFormsAreLeftToTheCaller) {
  // Their nearest double lies exactly halfway between two floats (found
  // with exact fractions): refused for float; the double is read.
  for (const char* text : {"42.38137626647949", "0.03146917186677456"}) {
    float f = 0;
    const char* stop = nullptr;
    EXPECT_FALSE(Import_Fast_Decimal(text, text + std::strlen(text), f, stop)) << text;
    EXPECT_TRUE(agrees_with_from_chars<double>(text)) << text;
  }
  // Forms the fast path does not read: they stay to from_chars.
  for (const char* text : {"", ".", "e5", "inf", "nan", "1234567890123456789", "1e23", "1e-23", "1e", "1e+",
                           "2e00001", "0x10", "9007199254740993"}) {
    double d = 0;
    const char* stop = nullptr;
    const bool read = Import_Fast_Decimal(text, text + std::strlen(text), d, stop);
    if (std::strcmp(text, "0x10") == 0) {
      // Reads the 0 and stops at the x, as from_chars does.
      EXPECT_TRUE(read);
      EXPECT_EQ(stop, text + 1);
    } else {
      EXPECT_FALSE(read) << text;
    }
  }
  // The end given bounds the number.
  const char* text = "12.5e3";
  float f = 0;
  const char* stop = nullptr;
  ASSERT_TRUE(Import_Fast_Decimal(text, text + 4, f, stop));
  EXPECT_EQ(f, 12.5f);
  EXPECT_EQ(stop, text + 4);
}

}  // namespace
