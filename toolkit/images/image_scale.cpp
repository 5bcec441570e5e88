// Lx_Image_Scale: separable resampling with a triangle filter, widened to
// the source pixels each target pixel covers when shrinking, so that
// reductions average rather than skip. Equal sizes copy exactly.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"

namespace {

// Resizes an interleaved 8-bit image in two passes, along the rows first and then down the
// columns. make_taps works out, for one axis, which source pixels feed each target pixel and with
// what integer weights, so both passes only multiply, add and round. The first pass fills a byte
// buffer of the new width and old height, and the second blends rows of that buffer into the
// output. The source is therefore fully read before the output is first written.
constexpr int kScaleMaxSide = 65535;
// One is 16384 here, so a byte of 255 at full weight gives 255 * 16384 = 4177920, well inside an
// int.
constexpr int kWeightBits = 14;

// The weights of all target pixels lie end to end in one vector: pixel x uses count[x] of them
// from offset[x] on, applied to consecutive source pixels from first[x].
struct Taps {
  std::vector<int> first;    // per target pixel: first source pixel
  std::vector<int> count;    // per target pixel: number of taps
  std::vector<int> offset;   // per target pixel: where its weights start
  std::vector<int> weights;  // fixed point, each pixel's summing to 1 << kWeightBits
};

Taps make_taps(int source, int target) {
  Taps t;
  t.first.resize(static_cast<std::size_t>(target));
  t.count.resize(static_cast<std::size_t>(target));
  t.offset.resize(static_cast<std::size_t>(target));
  const double scale = static_cast<double>(target) / source;
  const double support = scale < 1.0 ? 1.0 / scale : 1.0;
  std::vector<double> w;
  for (int x = 0; x < target; ++x) {
    // Maps pixel centres, not corners: halving 4 pixels to 2 puts target 0 at 0.5 / 0.5 - 0.5 =
    // 0.5, midway between source pixels 0 and 1.
    const double centre = (x + 0.5) / scale - 0.5;
    // Pixels exactly support away would weigh zero and are left out, and the range is cut at the
    // image edges. Centre 0.5 with support 2 in 4 pixels gives lo 0 and hi 2.
    const int lo = std::max(0, static_cast<int>(std::floor(centre - support)) + 1);
    const int hi = std::min(source - 1, static_cast<int>(std::ceil(centre + support)) - 1);
    w.clear();
    double sum = 0;
    for (int j = lo; j <= hi; ++j) {
      const double v = std::max(0.0, 1.0 - std::fabs(j - centre) / support);
      w.push_back(v);
      sum += v;
    }
    int first = lo;
    // A window without weight falls back to the nearest source pixel, which also keeps the
    // division by sum below defined.
    if (w.empty() || sum <= 0) {
      first = std::clamp(static_cast<int>(std::lround(centre)), 0, source - 1);
      w.assign(1, 1.0);
      sum = 1.0;
    }
    t.first[static_cast<std::size_t>(x)] = first;
    t.count[static_cast<std::size_t>(x)] = static_cast<int>(w.size());
    t.offset[static_cast<std::size_t>(x)] = static_cast<int>(t.weights.size());
    int given = 0;
    for (std::size_t k = 0; k < w.size(); ++k) {
      int q = static_cast<int>(std::lround(w[k] / sum * (1 << kWeightBits)));
      // The last tap takes the remainder, so rounding cannot move the total off 16384. Raw weights
      // 0.75, 0.75 and 0.25 become 7022, 7022 and 2340; rounding the last one as well would give
      // 2341 and a total of 16385.
      if (k + 1 == w.size()) q = (1 << kWeightBits) - given;
      given += q;
      t.weights.push_back(q);
    }
  }
  return t;
}

inline unsigned char round_fixed(int value) {
  // Adding half a unit, 8192, before the shift rounds to the nearest value instead of down.
  const int v = (value + (1 << (kWeightBits - 1))) >> kWeightBits;
  return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

}  // namespace

unsigned char* Lx_Image_Scale(const unsigned char* pixels, int width, int height, int channels, unsigned char* target,
                              int new_width, int new_height) {
  static const char* const caller = "Lx_Image_Scale()";
  if (!pixels || channels < 1 || channels > 4 || width < 1 || height < 1 || new_width < 1 || new_height < 1 ||
      width > kScaleMaxSide || height > kScaleMaxSide || new_width > kScaleMaxSide || new_height > kScaleMaxSide) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_SCALE_SIZE", caller, width, height, new_width, new_height, channels);
    return nullptr;
  }
  const std::size_t c = static_cast<std::size_t>(channels);
  const std::size_t out_size = static_cast<std::size_t>(new_width) * static_cast<std::size_t>(new_height) * c;
  unsigned char* out = target;
  if (!out) {
    out = static_cast<unsigned char*>(LX_Alloc_Mem(caller, 0, 1, static_cast<std::int64_t>(out_size)));
    if (!out) return nullptr;
  }
  const Taps across = make_taps(width, new_width);
  const Taps down = make_taps(height, new_height);
  // Horizontal pass into rows of the new width, then the vertical pass.
  std::vector<unsigned char> middle(static_cast<std::size_t>(new_width) * static_cast<std::size_t>(height) * c);
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = pixels + static_cast<std::size_t>(y) * width * c;
    unsigned char* dst = &middle[static_cast<std::size_t>(y) * new_width * c];
    for (int x = 0; x < new_width; ++x) {
      const int first = across.first[static_cast<std::size_t>(x)];
      const int count = across.count[static_cast<std::size_t>(x)];
      const int* w = &across.weights[static_cast<std::size_t>(across.offset[static_cast<std::size_t>(x)])];
      for (std::size_t k = 0; k < c; ++k) {
        int sum = 0;
        for (int j = 0; j < count; ++j) sum += w[j] * src[(static_cast<std::size_t>(first + j)) * c + k];
        dst[static_cast<std::size_t>(x) * c + k] = round_fixed(sum);
      }
    }
  }
  const std::size_t row = static_cast<std::size_t>(new_width) * c;
  std::vector<int> sums(row);
  for (int y = 0; y < new_height; ++y) {
    const int first = down.first[static_cast<std::size_t>(y)];
    const int count = down.count[static_cast<std::size_t>(y)];
    const int* w = &down.weights[static_cast<std::size_t>(down.offset[static_cast<std::size_t>(y)])];
    std::fill(sums.begin(), sums.end(), 0);
    for (int j = 0; j < count; ++j) {
      const unsigned char* src = &middle[static_cast<std::size_t>(first + j) * row];
      const int weight = w[j];
      // Whole rows are accumulated at once, so the buffer is read in memory order rather than
      // column by column.
      for (std::size_t i = 0; i < row; ++i) sums[i] += weight * src[i];
    }
    unsigned char* dst = out + static_cast<std::size_t>(y) * row;
    for (std::size_t i = 0; i < row; ++i) dst[i] = round_fixed(sums[i]);
  }
  return out;
}
