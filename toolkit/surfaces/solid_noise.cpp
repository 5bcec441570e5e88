// Solid noise and turbulence: the tables behind the procedural textures and
// the noise functions that read them. Noise works in 32-bit fixed point with
// table lookups only; the tables are built once per process.
#include "toolkit/surfaces/solid_noise.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/vecmath.h"

// Fills one shared set of tables and evaluates noise from them. Init3DTextureTables has to finish
// before any noise function or lookup_sin is called, because none of them checks that the tables
// exist. Scalar noise turns coordinates into fixed point and picks gradients through perm; vector
// noise picks lattice entries through hash. The turbulence functions run either one through a
// common octave loop that scales the point and the amplitude.
LX_Noise_Tables Lv_Noise_Tables;
std::int16_t Lv_Noise_Tables_Built = 0;

namespace {

// Keeps 4096·c inside 32 bits: Noise repeats every 256 units, so folding by
// a multiple of that range changes nothing but the far-away cases.
constexpr float kNoiseFold = 524031.0f;
// This is 2^31, a whole multiple (524288) of VNoise's period of 4096, so folding by it leaves the
// lattice cell and the position inside it unchanged.
constexpr double kVNoiseFold = 2147483648.0;

float noise_finite_or_zero(float c) { return std::isfinite(c) ? c : 0.0f; }

// Gives 12 fraction bits, cut toward zero: 1.5 becomes 6144. After folding, the product is at most
// 4096 x 524031 = 2146430976, which still fits a signed 32-bit integer.
std::int32_t noise_fixed_point(float c) {
  c = noise_finite_or_zero(c);
  if (c > kNoiseFold || c < -kNoiseFold) c = c - kNoiseFold * std::trunc(c / kNoiseFold);
  // Above about 2^43 the single-precision fold leaves a remainder as large
  // as the value's spacing; fold exactly there.
  if (!(c <= kNoiseFold && c >= -kNoiseFold)) c = static_cast<float>(std::fmod(static_cast<double>(c), 524031.0));
  return static_cast<std::int32_t>(4096.0f * c);
}

// A fixed byte order gives the checksum the same input on every host, and so the same lattice.
void noise_put_big_endian(float value, unsigned char* out) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  out[0] = static_cast<unsigned char>(bits >> 24);
  out[1] = static_cast<unsigned char>(bits >> 16);
  out[2] = static_cast<unsigned char>(bits >> 8);
  out[3] = static_cast<unsigned char>(bits);
}

// The shift removes the coordinates' 12 fraction bits and keeps the gradient's scale, where 256
// stands for 1. An offset of 2048 along a gradient of (256, 0, 0) gives 128, a half.
std::int32_t noise_dot(const std::int32_t* g, std::int32_t a, std::int32_t b, std::int32_t c) {
  return (a * g[0] + b * g[1] + c * g[2]) >> 12;
}

std::int32_t noise_lerp(std::int32_t t, std::int32_t a, std::int32_t b) { return a + ((t * (b - a)) >> 12); }

}  // namespace

// Depends on the point alone and draws no random number. The 16-bit checksum maps 0 to -1, 16384
// to -0.5 and 65535 to just under 1.
float lattice_crc_value(const float p[3]) {
  unsigned char bytes[12];
  for (int i = 0; i < 3; ++i) {
    const float scaled = static_cast<float>(static_cast<double>(p[i]) * 0.12345);
    noise_put_big_endian(scaled, bytes + 4 * i);
  }
  const std::uint16_t crc = Lx_Crc16(bytes, 12);
  return static_cast<float>(crc) * (1.0f / 32768.0f) - 1.0f;
}

void init_gradient_noise_tables() {
  LX_Noise_Tables& t = Lv_Noise_Tables;
  for (int i = 0; i < 4096; ++i) {
    const float x = static_cast<float>(i) / 4096.0f;
    if (i <= 2048) {
      // The two cubic halves meet at i = 2048 with the value 2048, and the slope is zero at both
      // ends, so neighbouring cells join without a crease. At i = 1024, x is 0.25 and the entry is
      // 256.
      t.scurve[i] = static_cast<std::int32_t>(4096.0f * (4.0f * x * x * x));
    } else {
      const float y = 1.0f - x;
      t.scurve[i] = static_cast<std::int32_t>(4096.0f * (1.0f - 4.0f * y * y * y));
    }
  }
  for (int i = 0; i < 256; ++i) {
    t.perm[i] = i;
    std::int32_t* g = t.gradient[i];
    for (int c = 0; c < 3; ++c) g[c] = static_cast<std::int32_t>(511.0f * Lumora_Random() - 256.0f);
    const std::int32_t squares = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
    // A draw of three zeros has no direction; any unit axis serves.
    if (squares == 0) {
      g[0] = 256;
      continue;
    }
    const float length = static_cast<float>(std::sqrt(static_cast<double>(squares)));
    const float inverse = 1.0f / length;
    // Rescales to length 256, cutting fractions: (3, 4, 0) has length 5 and becomes (153, 204, 0).
    for (int c = 0; c < 3; ++c) g[c] = static_cast<std::int32_t>(static_cast<float>(256 * g[c]) * inverse);
  }
  // The partner comes from the whole table, not from 0..i. Swapping keeps every number present
  // exactly once; changing the range or the number of draws would change all later random values.
  for (int i = 255; i >= 1; --i) {
    const int k = static_cast<int>(255.0f * Lumora_Random());
    std::swap(t.perm[i], t.perm[k]);
  }
  // Must run upwards: entries 512 and 513 are copied from 256 and 257, which the first two passes
  // have just written. The repeat lets noise3 add two numbers of 0..255 and index without
  // wrapping.
  for (int i = 0; i <= 257; ++i) {
    t.perm[256 + i] = t.perm[i];
    for (int c = 0; c < 3; ++c) t.gradient[256 + i][c] = t.gradient[i][c];
  }
}

void make_waves() {
  LX_Noise_Tables& t = Lv_Noise_Tables;
  for (int i = 0; i < LX_NOISE_WAVES; ++i) {
    // Points 100 apart, up to 1900, stay within one noise period, so each wave takes its centre
    // from a different cell.
    const float p[3] = {100.0f * static_cast<float>(i), 0.0f, 0.0f};
    VNoise(p, t.wave_centers[i]);
    t.wavelength_scale[i] = 0.25f + 0.75f * Lumora_Random();
  }
}

void Init3DTextureTables() {
  if (Lv_Noise_Tables_Built) return;
  LX_Noise_Tables& t = Lv_Noise_Tables;
  for (int i = 0; i < LX_NOISE_HASH_SIZE; ++i) t.hash[i] = static_cast<std::int16_t>(i);
  for (int j = LX_NOISE_HASH_SIZE - 1; j >= 1; --j) {
    const int k = static_cast<int>(4095.0f * Lumora_Random());
    std::swap(t.hash[j], t.hash[k]);
  }
  // VNoise starts at an entry of 0..255 and reads up to 11 further, which is why 267 entries are
  // needed.
  for (int k = 0; k < LX_NOISE_LATTICE_SIZE; ++k) {
    const float p[3] = {static_cast<float>(k), static_cast<float>(k), static_cast<float>(k)};
    t.lattice[k] = lattice_crc_value(p);
  }
  init_gradient_noise_tables();
  // The wave centres are vector noise, which reads the tables above.
  make_waves();
  for (int k = 0; k < 1000; ++k) t.sine[k] = static_cast<float>(std::sin(k * 6.283185307179586 / 1000.0));
  Lv_Noise_Tables_Built = 1;
}

// Hashes the eight corners of the cell to gradients, takes each one's dot product with the offset
// from that corner, and blends along x, then y, then z.
std::int32_t noise3(std::int32_t x, std::int32_t y, std::int32_t z) {
  const LX_Noise_Tables& t = Lv_Noise_Tables;
  // Masking also gives the distance above the floor for negative input: x = -1 has offset 4095 in
  // cell 255, and -1 from the next corner, cell 0.
  const std::int32_t rx0 = x & 4095, rx1 = rx0 - 4096;
  const std::int32_t ry0 = y & 4095, ry1 = ry0 - 4096;
  const std::int32_t rz0 = z & 4095, rz1 = rz0 - 4096;
  const std::int32_t bx0 = (x >> 12) & 255, bx1 = (bx0 + 1) & 255;
  const std::int32_t by0 = (y >> 12) & 255, by1 = (by0 + 1) & 255;
  const std::int32_t bz0 = (z >> 12) & 255, bz1 = (bz0 + 1) & 255;
  const std::int32_t sx = t.scurve[rx0], sy = t.scurve[ry0], sz = t.scurve[rz0];

  const std::int32_t i = t.perm[bx0], j = t.perm[bx1];
  const std::int32_t b00 = t.perm[i + by0], b10 = t.perm[j + by0];
  const std::int32_t b01 = t.perm[i + by1], b11 = t.perm[j + by1];

  std::int32_t a = noise_lerp(sx, noise_dot(t.gradient[b00 + bz0], rx0, ry0, rz0),
                              noise_dot(t.gradient[b10 + bz0], rx1, ry0, rz0));
  std::int32_t b = noise_lerp(sx, noise_dot(t.gradient[b01 + bz0], rx0, ry1, rz0),
                              noise_dot(t.gradient[b11 + bz0], rx1, ry1, rz0));
  const std::int32_t c = noise_lerp(sy, a, b);
  a = noise_lerp(sx, noise_dot(t.gradient[b00 + bz1], rx0, ry0, rz1), noise_dot(t.gradient[b10 + bz1], rx1, ry0, rz1));
  b = noise_lerp(sx, noise_dot(t.gradient[b01 + bz1], rx0, ry1, rz1), noise_dot(t.gradient[b11 + bz1], rx1, ry1, rz1));
  const std::int32_t d = noise_lerp(sy, a, b);
  return noise_lerp(sz, c, d);
}

float Noise(const float p[3]) {
  const std::int32_t n = noise3(noise_fixed_point(p[0]), noise_fixed_point(p[1]), noise_fixed_point(p[2]));
  // Multiplying by 1/256 removes the 8 fraction bits, so 128 becomes 0.5.
  return static_cast<float>(n) * 0.00390625f;
}

void VNoise(const float p[3], float v[3]) {
  const LX_Noise_Tables& t = Lv_Noise_Tables;
  float c[3];
  std::int64_t cell[3];
  float weight[3];
  for (int k = 0; k < 3; ++k) {
    float x = noise_finite_or_zero(p[k]);
    if (std::fabs(x) > kVNoiseFold) x = static_cast<float>(std::fmod(static_cast<double>(x), kVNoiseFold));
    // The nudge puts a coordinate that rounding left just under an integer into that integer's
    // cell. For 2.9995 the cell is 3 and f is -0.0005, which gives a weight of almost 0.
    const double shifted = static_cast<double>(x) + 0.001;
    std::int64_t i = static_cast<std::int64_t>(shifted);
    // The cast cuts toward zero, so negative values step down one: -0.4 belongs to cell -1.
    if (shifted < 0.0) --i;
    const float f = x - static_cast<float>(i);
    c[k] = x;
    cell[k] = i;
    weight[k] = static_cast<float>(static_cast<double>(f * f) * (3.0 - 2.0 * static_cast<double>(f)));
  }
  double sum[3] = {0.0, 0.0, 0.0};
  for (int corner = 0; corner < 8; ++corner) {
    const int d[3] = {corner & 1, (corner >> 1) & 1, (corner >> 2) & 1};
    float w = 1.0f;
    std::int64_t q[3];
    float e[3];
    for (int k = 0; k < 3; ++k) {
      q[k] = cell[k] + d[k];
      w *= d[k] ? weight[k] : 1.0f - weight[k];
      e[k] = static_cast<float>(static_cast<double>(c[k]) - static_cast<double>(q[k]));
    }
    // Each lookup yields 0..4095, which is mixed with the next coordinate's low 12 bits. The masks
    // set the period of 4096 and also wrap negative cells.
    const int h = t.hash[t.hash[t.hash[q[0] & 4095] ^ (q[1] & 4095)] ^ (q[2] & 4095)] & 255;
    const float* L = t.lattice + h;
    // Each output component has its own four lattice values: one constant, halved, and a gradient
    // applied to the offset from this corner.
    for (int k = 0; k < 3; ++k) {
      const float* l = L + 4 * k;
      sum[k] = static_cast<float>(sum[k] + static_cast<double>(w) * (0.5 * l[0] + static_cast<double>(l[1]) * e[0] +
                                                                     static_cast<double>(l[2]) * e[1] +
                                                                     static_cast<double>(l[3]) * e[2]));
    }
  }
  for (int k = 0; k < 3; ++k) v[k] = static_cast<float>(sum[k]) * 0.934579f;
}

namespace {

// The octave loop shared by the scalar and vector sums.
template <typename Octave>
void noise_octaves(const float p[3], double a, double b, double c, double d, std::int16_t octaves,
                        Octave&& add) {
  // Keeps the first amplitude, 1/a, finite. With a = 2, b = 1, c = 0.5 and d = 2 the octaves have
  // frequencies 2, 4, 8 and amplitudes 0.5, 0.25, 0.125.
  if (a < 1e-6) a = 1e-6;
  float freq = static_cast<float>(b * a);
  float amp = a == 1.0 ? 1.0f : static_cast<float>(1.0 / a);
  for (int octave = 0; octave < octaves; ++octave) {
    const float q[3] = {p[0] * freq, p[1] * freq, p[2] * freq};
    freq = static_cast<float>(freq * d);
    // Tests the next octave's frequency before the current one is added, so d = 0 yields no
    // octaves at all. The amplitude test below comes after the addition.
    if (freq < 1e-5f) break;
    add(q, amp);
    amp = static_cast<float>(amp * c);
    if (amp < 1e-5f) break;
  }
}

}  // namespace

float Turbulence(const float p[3], float, double a, double b, double c, double d, std::int16_t offset,
                 std::int16_t absolute, std::int16_t octaves) {
  float sum = 0.0f;
  noise_octaves(p, a, b, c, d, octaves, [&](const float* q, float amp) {
    float n = Noise(q);
    if (offset) n += 0.5f;
    // Offset takes precedence over absolute. With amplitudes 1, 0.5 and 0.25 it raises the sum by
    // 0.875.
    sum += (absolute && !offset) ? amp * std::fabs(n) : amp * n;
  });
  return sum;
}

void VTurbulence(const float p[3], float, double a, double b, double c, double d, std::int16_t offset,
                 std::int16_t absolute, std::int16_t octaves, float v[3]) {
  v[0] = v[1] = v[2] = 0.0f;
  noise_octaves(p, a, b, c, d, octaves, [&](const float* q, float amp) {
    float n[3];
    VNoise(q, n);
    for (int k = 0; k < 3; ++k) {
      if (offset) n[k] += 0.5f;
      v[k] += (absolute && !offset) ? amp * std::fabs(n[k]) : amp * n[k];
    }
  });
}

// Looks up the fraction of |x| and restores the sign afterwards, as sine is odd: -0.25 reads entry
// 250 and returns -1.
float lookup_sin(float x) {
  if (!std::isfinite(x)) return 0.0f;
  const float m = std::fabs(x);
  int k = static_cast<int>(1000.0f * (m - std::floor(m)));
  if (k > 999) k = 999;
  if (k < 0) k = 0;
  return x >= 0.0f ? Lv_Noise_Tables.sine[k] : -Lv_Noise_Tables.sine[k];
}
