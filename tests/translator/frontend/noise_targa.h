// An uncompressed Targa image of noise, for an image of a known size in any
// type it is converted to: no compression shrinks noise, so each of its
// pixels takes its three bytes there too.
#pragma once
#include <random>
#include <string>

namespace vx_test_support {

// `side` by `side` pixels, the noise of `seed`.
inline std::string Noise_Targa(int side = 128, unsigned seed = 110) {
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = tga[14] = static_cast<char>(side & 0xFF);
  tga[13] = tga[15] = static_cast<char>(side >> 8);
  tga[16] = 24;
  std::mt19937 noise(seed);
  for (int i = 0; i < side * side * 3; ++i) tga += static_cast<char>(noise() & 0xFF);
  return tga;
}

}  // namespace vx_test_support
