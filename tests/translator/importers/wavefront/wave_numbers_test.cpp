// The Wavefront number scanners: the fast decimal path gives exactly what
// from_chars gives, and the C scanner's prefix forms (signs, exponents,
// overflow, text after the number) read as "%f" and "%ld" read them.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "translator/importers/wavefront/wave_numbers.h"

namespace {

using wave_numbers::scan_integer;
using wave_numbers::scan_real;

template <class Real>
Real reference(const std::string& text) {
  Real value{};
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

TEST(Wave_Numbers, FastDecimalsRoundExactlyAsFromChars) {
  std::mt19937_64 random(11);
  for (int round = 0; round < 200000; ++round) {
    std::string text = std::to_string(random() % 100000000);
    const int decimals = static_cast<int>(random() % 12);
    if (decimals) {
      text.insert(text.size() > static_cast<std::size_t>(decimals) ? text.size() - decimals : 0, ".");
      if (text[0] == '.') text.insert(0, "0");
    }
    const char* p = text.c_str();
    float f = 0;
    ASSERT_TRUE(scan_real(p, f, text.c_str() + text.size())) << text;
    ASSERT_EQ(f, reference<float>(text)) << text;
    p = text.c_str();
    double d = 0;
    ASSERT_TRUE(scan_real(p, d)) << text;
    ASSERT_EQ(d, reference<double>(text)) << text;
    ASSERT_EQ(p, text.c_str() + text.size()) << text;
  }
}

TEST(Wave_Numbers, FloatsWrittenWithNineDigitsReadBackAsFromCharsReadsThem) {
  // The form assimp and other writers use ("%.9g", which round-trips a
  // float), and shorter ones, over many magnitudes.
  std::mt19937 random(5);
  for (int round = 0; round < 200000; ++round) {
    std::uint32_t bits = random();
    bits = (bits & 0x807FFFFFu) | ((90u + bits % 60u) << 23);  // about 1e-11 to 1e7
    float value;
    std::memcpy(&value, &bits, sizeof value);
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", 6 + round % 4, static_cast<double>(value));
    const char* p = text;
    float f = 0;
    ASSERT_TRUE(scan_real(p, f)) << text;
    ASSERT_EQ(f, reference<float>(text)) << text;
  }
  // Decimals whose nearest double lies exactly halfway between two floats
  // while they do not (found with exact fractions): rounding that double
  // once more would pick the float on the wrong side.
  for (const char* text : {"0.008115912321954966", "42.38137626647949", "5.748430967330933", "0.03146917186677456",
                           "0.0005540952843148261", "16777217", "16777217.5", "-42.38137626647949"}) {
    const char* p = text;
    float f = 0;
    ASSERT_TRUE(scan_real(p, f)) << text;
    EXPECT_EQ(f, reference<float>(text)) << text;
    EXPECT_EQ(*p, '\0') << text;
  }
}

TEST(Wave_Numbers, RealsReadAsTheCScannerReadsThem) {
  struct Case {
    const char* text;
    bool ok;
    double value;
    std::size_t used;
  } cases[] = {
      {"  1.5 2", true, 1.5, 5},   {"+2", true, 2.0, 2},         {"-0.25x", true, -0.25, 5},
      {"1e3", true, 1000.0, 3},    {"1.5e", true, 1.5, 3},       {"5.", true, 5.0, 2},
      {".5", true, 0.5, 2},        {"-.5", true, -0.5, 3},       {"x", false, 0, 0},
      {"", false, 0, 0},           {"+-1", false, 0, 0},         {"\\", false, 0, 0},
      {"1e400", true, HUGE_VAL, 5}, {"12345678901234567890.5", true, 12345678901234567890.5, 22},
  };
  for (const Case& c : cases) {
    const char* p = c.text;
    double v = 0;
    EXPECT_EQ(scan_real(p, v), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(static_cast<std::size_t>(p - c.text), c.used) << c.text;
  }
  const char* p = "1e50";
  float f = 0;
  EXPECT_TRUE(scan_real(p, f));
  EXPECT_TRUE(std::isinf(f));
}

TEST(Wave_Numbers, IntegersSaturateAndStopAtTheFirstOtherCharacter) {
  const char* p = "-17/4";
  long long v = 0;
  ASSERT_TRUE(scan_integer(p, v));
  EXPECT_EQ(v, -17);
  EXPECT_EQ(*p, '/');
  p = "99999999999999999999999";
  ASSERT_TRUE(scan_integer(p, v));
  EXPECT_EQ(v, LLONG_MAX);
  p = "-99999999999999999999999";
  ASSERT_TRUE(scan_integer(p, v));
  EXPECT_EQ(v, LLONG_MIN);
  p = "/3";
  EXPECT_FALSE(scan_integer(p, v));
  EXPECT_EQ(wave_numbers::leading_int(" 42abc"), 42);
  EXPECT_EQ(wave_numbers::leading_int("off"), 0);
}

}  // namespace
