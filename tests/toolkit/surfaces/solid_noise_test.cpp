// Solid noise: the lattice and ease curve against an independent script,
// the zeros and periods of Noise and VNoise, the octave sums, the sine
// table, non-finite coordinates, and a second set-up that changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "tests/toolkit/surfaces/texture_reference.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/surfaces/solid_noise.h"

namespace noise_test {

// Every test starts with the noise tables built. Lv_Noise_Tables is one global shared by the tests
// and by Noise, VNoise and the functions built on them, so tests read it and do not change it.
class SolidNoise : public surf_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Init3DTextureTables();
  }
};

TEST_F(SolidNoise, LatticeAndEaseCurveEqualTheReferenceScript) {
  const auto lattice = surf_test::reference_values("lattice");
  // Stops here when the script gave no values; the loop would otherwise read past the end of the
  // vector.
  ASSERT_EQ(lattice.size(), static_cast<std::size_t>(LX_NOISE_LATTICE_SIZE)) << "python3-numpy missing?";
  for (int k = 0; k < LX_NOISE_LATTICE_SIZE; ++k) EXPECT_EQ(Lv_Noise_Tables.lattice[k], lattice[k]) << k;
  // A literal value that does not depend on the script.
  EXPECT_EQ(Lv_Noise_Tables.lattice[1], 0.864837646484375f);

  const auto scurve = surf_test::reference_values("scurve");
  ASSERT_EQ(scurve.size(), 4096u);
  for (int i = 0; i < 4096; ++i) EXPECT_EQ(Lv_Noise_Tables.scurve[i], static_cast<int>(scurve[i])) << i;
  // The curve is symmetric about its middle: the entries at one quarter and three quarters add up
  // to the full value, 256 + 3840 = 4096. The last entry already reaches 4096.
  EXPECT_EQ(Lv_Noise_Tables.scurve[1024], 256);
  EXPECT_EQ(Lv_Noise_Tables.scurve[2048], 2048);
  EXPECT_EQ(Lv_Noise_Tables.scurve[3072], 3840);
  EXPECT_EQ(Lv_Noise_Tables.scurve[4095], 4096);
}

TEST_F(SolidNoise, TablesHoldPermutationsAndUnitGradients) {
  std::vector<int> seen(4096, 0);
  // Counting each value and finding every count to be 1 proves a permutation. at() throws on a
  // value out of range instead of writing outside the vector.
  for (int i = 0; i < 4096; ++i) ++seen.at(Lv_Noise_Tables.hash[i]);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(seen[i], 1) << i;
  std::vector<int> perm(256, 0);
  for (int i = 0; i < 256; ++i) ++perm.at(Lv_Noise_Tables.perm[i]);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(perm[i], 1) << i;
  // Entries 256 to 513 repeat the table from its start, so an index that runs past 255 finds the
  // same values without wrapping.
  for (int i = 0; i < 514; ++i) {
    const auto* g = Lv_Noise_Tables.gradient[i];
    const double length = std::sqrt(double(g[0]) * g[0] + double(g[1]) * g[1] + double(g[2]) * g[2]);
    // A gradient of unit length is stored scaled by 256.
    EXPECT_NEAR(length, 256.0, 2.0) << i;
    if (i >= 256) {
      EXPECT_EQ(Lv_Noise_Tables.perm[i], Lv_Noise_Tables.perm[i - 256]);
      EXPECT_EQ(g[0], Lv_Noise_Tables.gradient[i - 256][0]);
    }
  }
  for (int i = 0; i < LX_NOISE_WAVES; ++i) {
    EXPECT_GE(Lv_Noise_Tables.wavelength_scale[i], 0.25f);
    EXPECT_LE(Lv_Noise_Tables.wavelength_scale[i], 1.0f);
  }
}

TEST_F(SolidNoise, NoiseIsZeroAtIntegerPointsAndRepeatsEvery256) {
  const float integers[][3] = {{0, 0, 0}, {1, 2, 3}, {-7, 5, 255}, {1000, -1000, 12}, {524000, 3, -524000}};
  for (const auto& p : integers) EXPECT_EQ(Noise(p), 0.0f) << p[0] << " " << p[1] << " " << p[2];
  // Dyadic fractions, so p + 256 is exact in single precision.
  const float points[][3] = {{0.25f, 0.5f, 0.125f}, {3.375f, -7.625f, 10.0625f}, {-100.75f, 40.5f, 0.875f}};
  float largest = 0.0f;
  for (const auto& p : points) {
    const float n = Noise(p);
    largest = std::max(largest, std::fabs(n));
    for (int axis = 0; axis < 3; ++axis) {
      // A fresh copy for each axis, so that one coordinate moves at a time.
      float q[3] = {p[0], p[1], p[2]};
      q[axis] += 256.0f;
      EXPECT_EQ(Noise(q), n) << axis;
      // From p + 256 this goes to p - 256, one period to the other side.
      q[axis] -= 512.0f;
      EXPECT_EQ(Noise(q), n) << axis;
    }
  }
  // Without this, a Noise that returned 0 everywhere would pass the checks on its period.
  EXPECT_GT(largest, 0.0f);
}

TEST_F(SolidNoise, VNoiseRepeatsEvery4096AndTakesTheLatticeAtCorners) {
  const float points[][3] = {{0.25f, 0.5f, 0.125f}, {-3.375f, 7.625f, 100.0625f}};
  for (const auto& p : points) {
    float v[3], w[3];
    VNoise(p, v);
    for (int axis = 0; axis < 3; ++axis) {
      float q[3] = {p[0], p[1], p[2]};
      // The period follows from masking the cell numbers with 4095; the sums are exact in single
      // precision for these points.
      q[axis] += 4096.0f;
      VNoise(q, w);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(w[k], v[k]) << axis;
    }
  }
  const int corner[3] = {5, -2, 9};
  const float p[3] = {5.0f, -2.0f, 9.0f};
  float v[3];
  VNoise(p, v);
  const auto& t = Lv_Noise_Tables;
  // The three cell numbers go through the hash one after the other, x first. The mask wraps
  // negatives, so -2 becomes 4094. The result is kept to 0..255, and the three components come
  // from the lattice entries h, h + 4 and h + 8.
  const int h = t.hash[t.hash[t.hash[corner[0] & 4095] ^ (corner[1] & 4095)] ^ (corner[2] & 4095)] & 255;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], 0.934579f * 0.5f * t.lattice[h + 4 * k], 1e-6f) << k;
}

TEST_F(SolidNoise, TurbulenceSumsOctaves) {
  const float p[3] = {0.3f, 1.7f, -2.2f};
  // Zero octaves is an empty sum. In the next call a frequency factor of 0 also gives 0, although
  // six octaves are asked for.
  EXPECT_EQ(Turbulence(p, 0.0f, 1.0, 1.0, 0.5, 2.0, 0, 1, 0), 0.0f);
  EXPECT_EQ(Turbulence(p, 0.0f, 1.0, 1.0, 0.5, 0.0, 0, 1, 6), 0.0f);
  // One octave at b·a with amplitude 1/a; the next at twice the frequency
  // and half the amplitude.
  const float a = 2.0f;
  // With a = 2 the first octave is read at (0.6, 3.4, -4.4) and the second at (1.2, 6.8, -8.8).
  const float q1[3] = {p[0] * a, p[1] * a, p[2] * a};
  const float q2[3] = {q1[0] * 2, q1[1] * 2, q1[2] * 2};
  EXPECT_FLOAT_EQ(Turbulence(p, 0.0f, a, 1.0, 0.5, 2.0, 0, 0, 1), Noise(q1) / a);
  // The second of the two switches sums absolute values.
  EXPECT_FLOAT_EQ(Turbulence(p, 0.0f, a, 1.0, 0.5, 2.0, 0, 1, 2),
                  std::fabs(Noise(q1)) / a + 0.5f * std::fabs(Noise(q2)) / a);
  // The first switch adds 0.5 to each octave and takes precedence: the second is on here too, yet
  // no absolute value is taken.
  EXPECT_FLOAT_EQ(Turbulence(p, 0.0f, a, 1.0, 0.5, 2.0, 1, 1, 2), (Noise(q1) + 0.5f) / a + 0.5f * (Noise(q2) + 0.5f) / a);
  float v[3], n[3];
  VTurbulence(p, 0.0f, a, 1.0, 0.5, 2.0, 0, 0, 1, v);
  VNoise(q1, n);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v[k], n[k] / a);
}

TEST_F(SolidNoise, LookupSinReadsTheTable) {
  // The argument is in turns and not radians: 0.25 is a quarter turn, where the sine is 1.
  EXPECT_FLOAT_EQ(lookup_sin(0.25f), 1.0f);
  EXPECT_FLOAT_EQ(lookup_sin(-0.25f), -1.0f);
  EXPECT_NEAR(lookup_sin(1.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(lookup_sin(0.1f), std::sin(2 * M_PI * 0.1), 1e-5);
  EXPECT_EQ(lookup_sin(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST_F(SolidNoise, NonFiniteAndFarCoordinatesCountAsDefinedPoints) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float base[3] = {0.0f, 0.25f, 0.5f};
  // Each point differs from base only in x, where base has 0: a coordinate that is not finite is
  // read as 0.
  const float odd[][3] = {{nan, 0.25f, 0.5f}, {inf, 0.25f, 0.5f}, {-inf, 0.25f, 0.5f}};
  float vb[3], v[3];
  VNoise(base, vb);
  for (const auto& p : odd) {
    EXPECT_EQ(Noise(p), Noise(base));
    VNoise(p, v);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], vb[k]);
    EXPECT_TRUE(std::isfinite(Turbulence(p, 0.0f, 1.0, 1.0, 0.5, 2.0, 0, 1, 6)));
  }
  // Values such as 2147483648 do not fit a 32-bit integer, so cell numbers cannot come from a
  // plain conversion. Only finite results are required here, not particular ones.
  const float far[][3] = {{1e7f, -1e7f, 3e6f}, {3e38f, -3e38f, 1e30f}, {2147483648.0f, -4e9f, 0.5f}};
  for (const auto& p : far) {
    EXPECT_TRUE(std::isfinite(Noise(p)));
    VNoise(p, v);
    for (float c : v) EXPECT_TRUE(std::isfinite(c));
  }
}

TEST_F(SolidNoise, ASecondSetUpChangesNothing) {
  auto before = std::make_unique<LX_Noise_Tables>(Lv_Noise_Tables);
  // The seeds are compared as well as the tables, so a second set-up must not use up random
  // numbers that the scene would draw later.
  const LX_Random_Seeds seeds = *LX_Scene_Random_Seeds();
  Init3DTextureTables();
  EXPECT_EQ(std::memcmp(before.get(), &Lv_Noise_Tables, sizeof(LX_Noise_Tables)), 0);
  const LX_Random_Seeds after = *LX_Scene_Random_Seeds();
  EXPECT_EQ(after.s1, seeds.s1);
  EXPECT_EQ(after.s2, seeds.s2);
  EXPECT_EQ(after.s3, seeds.s3);
}

}  // namespace noise_test
