// The exporters' number formats against snprintf: hard values (zeros,
// denormals, the ends of the float range, values that round at the last
// digit, exact ties, large integers, NaN and infinities) and sweeps of
// floats over every magnitude, each as "%g", "%f" and, for integers, "%lld".
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "translator/frontend/export_number_format.h"

namespace {

std::string formatted(char* (*format)(char*, double), double v) {
  char buffer[kExportNumberRoom + 16];
  std::memset(buffer, '#', sizeof buffer);
  const char* end = format(buffer, v);
  EXPECT_LE(static_cast<std::size_t>(end - buffer), kExportNumberRoom);
  return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

std::string printed(const char* format, double v) {
  char buffer[kExportNumberRoom + 16];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// Compares both formats of v (and of v as a float, when it is one).
void expect_as_printf(double v) {
  EXPECT_EQ(formatted(Export_Format_G, v), printed("%g", v)) << "%g of " << printed("%.17g", v);
  EXPECT_EQ(formatted(Export_Format_F, v), printed("%f", v)) << "%f of " << printed("%.17g", v);
}

float float_of_bits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

TEST(Export_Number_Format, HardValuesComeOutAsPrintfWritesThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {
      0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 1.0 / 3,
      // denormals of both widths, the smallest normals
      std::numeric_limits<float>::denorm_min(), 1e-40, FLT_MIN, std::numeric_limits<double>::denorm_min(), DBL_MIN,
      // the ends of the float range and beyond
      1e38, -1e38, 1e-38, -1e-38, FLT_MAX, -FLT_MAX, 3.4028235e38, DBL_MAX, -DBL_MAX, 1e300,
      // rounding at the last digit, as doubles and as the floats nearest them
      0.0000005, 1.2345675, 2.5e-7, 999999.9999995, 1.0000005, 0.00012345650, 9.9999995e-5, 0.000099999949,
      99999.95, 99999.949, 999999.5, 999999.4999, 9999.995, 0.15, 0.25, 0.35, 123456.5, 123457.5, 0.0000001,
      0.00000009999999, 1e-7, 1e-5, 1e-4, 1e5, 1e6, -999999.5,
      // large integers
      100000, 1000000, 123456789, 4294967296.0, 9007199254740993.0, 1e15, 9.0e12, 8.99e12, 1.8446744073709552e19,
      -9.2233720368547758e18,
      // not numbers
      nan, -nan, inf, -inf};
  for (double v : values) {
    expect_as_printf(v);
    if (std::isfinite(v) && std::fabs(v) <= FLT_MAX) expect_as_printf(static_cast<float>(v));
  }
}

TEST(Export_Number_Format, ExactTiesRoundToTheEvenDigitAsPrintfDoes) {
  // n + 1/2 is a float tie at the sixth significant digit (%g) for n of six
  // digits, and k/128 ties at the sixth decimal (%f).
  for (int n = 100000; n < 100040; ++n) expect_as_printf(n + 0.5);
  for (int n = 999980; n < 1000000; ++n) expect_as_printf(n + 0.5);
  for (int k = -300; k <= 300; ++k) expect_as_printf(k / 128.0);
  for (int e = -30; e <= 30; ++e) {
    // Binary fractions with exactly seven significant decimal digits: some tie.
    for (int m : {1000005, 1234565, 9999995, 1000015}) expect_as_printf(std::ldexp(1.0, e) * m / 1048576.0);
  }
}

TEST(Export_Number_Format, FloatsOfEveryMagnitudeComeOutAsPrintfWritesThem) {
  std::uint32_t seed = 2024;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 200000; ++i) {
    // Every exponent, sign and mantissa; NaNs and infinities included.
    const float f = float_of_bits(next());
    const double v = f;
    ASSERT_EQ(formatted(Export_Format_G, v), printed("%g", v)) << printed("%.9g", v);
    ASSERT_EQ(formatted(Export_Format_F, v), printed("%f", v)) << printed("%.9g", v);
  }
  for (int i = 0; i < 200000; ++i) {
    // Coordinates as meshes hold them: magnitudes 1e-8 to 1e7.
    const double v = static_cast<float>((static_cast<double>(next()) / 4294967296.0 - 0.5) *
                                        std::pow(10.0, static_cast<int>(next() % 16) - 8));
    ASSERT_EQ(formatted(Export_Format_G, v), printed("%g", v)) << printed("%.9g", v);
    ASSERT_EQ(formatted(Export_Format_F, v), printed("%f", v)) << printed("%.9g", v);
  }
  for (int i = 0; i < 20000; ++i) {
    // Doubles that are no float take the general path.
    const double v = (static_cast<double>(next()) + next() / 4294967296.0) * std::pow(10.0, static_cast<int>(next() % 40) - 20);
    ASSERT_EQ(formatted(Export_Format_G, v), printed("%g", v)) << printed("%.17g", v);
    ASSERT_EQ(formatted(Export_Format_F, v), printed("%f", v)) << printed("%.17g", v);
  }
}

TEST(Export_Number_Format, IntegersComeOutAsPrintfWritesThem) {
  std::vector<long long> values = {0, 1, -1, 9, 10, 99, 100, -100, 999999, 1000000, 2147483647, -2147483648LL,
                                   4294967296LL, std::numeric_limits<long long>::min(),
                                   std::numeric_limits<long long>::max()};
  for (long long p = 1; p < 1000000000000000000LL; p *= 10) {
    values.push_back(p - 1);
    values.push_back(p);
    values.push_back(-p);
  }
  for (long long v : values) {
    char buffer[32];
    char expected[32];
    std::snprintf(expected, sizeof expected, "%lld", v);
    EXPECT_EQ(std::string(buffer, Export_Format_Int(buffer, v)), expected);
  }
  char buffer[32];
  EXPECT_EQ(std::string(buffer, Export_Format_Unsigned(buffer, std::numeric_limits<std::uint64_t>::max())),
            "18446744073709551615");
}

}  // namespace
