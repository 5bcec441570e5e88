// Quantising a whole true-colour image for the colour-mapped writers: Wu's
// cuts of the colour cube choose the palette, then every pixel takes the
// nearest palette colour (searched once per distinct colour), which is
// closer than the cell's own box where a box edge cuts through a cell.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "toolkit/images/quantizer.h"
#include "toolkit/images/wu_cube.h"
#include "toolkit/runtime/api/lx_report.h"

namespace {

int wu_nearest(const unsigned char* palette, int colours, int r, int g, int b) {
  int best = 0;
  int best_distance = 1 << 30;
  for (int k = 0; k < colours; ++k) {
    const int dr = palette[k * 3] - r, dg = palette[k * 3 + 1] - g, db = palette[k * 3 + 2] - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < best_distance) {
      best_distance = d;
      best = k;
    }
  }
  return best;
}

}  // namespace

int LX_Quantize_Image(const unsigned char* rgba, std::size_t pixels, int max_colours, unsigned char* palette,
                      unsigned char* indices) {
  max_colours = std::clamp(max_colours, 1, 256);
  wu_cube::Moments moments;
  if (!moments.allocate()) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WU_MEM", "LX_Quantize_Image()");
    return 0;
  }
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned char* p = rgba + i * 4;
    moments.add(wu_cube::cell_of(p[0], p[1], p[2]), p[0], p[1], p[2]);
  }
  moments.accumulate();
  wu_cube::Box boxes[256];
  double variances[256];
  const int made = moments.partition(boxes, variances, max_colours);
  for (int k = 0; k < made; ++k) {
    const std::int64_t w = moments.weight(boxes[k]);
    std::int64_t rgb[3] = {0, 0, 0};
    if (w) moments.sums(boxes[k], rgb);
    for (int c = 0; c < 3; ++c) palette[k * 3 + c] = static_cast<unsigned char>(w ? (rgb[c] + w / 2) / w : 0);
  }
  // The nearest entry is searched once per distinct colour. Large images
  // keep the answers in a flat table of every 24-bit colour (18 MB, less
  // than a hash map of the hundreds of thousands of colours a rendered
  // frame has); small ones in a hash map.
  const bool flat = pixels >= (std::size_t{1} << 20);
  std::vector<unsigned char> flat_index;
  std::vector<std::uint64_t> flat_known;
  std::unordered_map<std::uint32_t, unsigned char> chosen;
  if (flat) {
    flat_index.resize(std::size_t{1} << 24);
    flat_known.resize((std::size_t{1} << 24) / 64);
  } else {
    chosen.reserve(4096);
  }
  std::uint32_t last_key = 0xFFFFFFFFu;
  unsigned char last_index = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned char* p = rgba + i * 4;
    const std::uint32_t key = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    if (key != last_key) {
      if (flat) {
        std::uint64_t& word = flat_known[key >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (key & 63);
        if (!(word & bit)) {
          flat_index[key] = static_cast<unsigned char>(wu_nearest(palette, made, p[0], p[1], p[2]));
          word |= bit;
        }
        last_index = flat_index[key];
      } else {
        auto it = chosen.find(key);
        if (it == chosen.end())
          it = chosen.emplace(key, static_cast<unsigned char>(wu_nearest(palette, made, p[0], p[1], p[2]))).first;
        last_index = it->second;
      }
      last_key = key;
    }
    indices[i] = last_index;
  }
  return made;
}
