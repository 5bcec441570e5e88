// The size rule of raster images.
#include "toolkit/images/raster_image.h"

#include <cmath>

namespace {

// The integer part of sqrt(v), exact for every 64-bit value.
long long isqrt(long long v) {
  auto r = static_cast<long long>(std::sqrt(static_cast<double>(v)));
  while (r > 0 && r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

}  // namespace

bool LX_Raster_Size(long long size, int* side, int* channels) {
  if (size <= 0 || size > (1LL << 40)) return false;
  long long s = isqrt(size / 3);
  if (s * s * 3 == size) {
    *side = static_cast<int>(s);
    *channels = 3;
    return true;
  }
  s = isqrt(size);
  if (s * s == size) {
    *side = static_cast<int>(s);
    *channels = 1;
    return true;
  }
  return false;
}
