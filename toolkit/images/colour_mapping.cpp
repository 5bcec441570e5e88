// Palettes for colour-mapped output: exact when the image has few enough
// colours, else the quantiser's, else a fixed palette spread evenly over
// the colour cube.
#include <cmath>
#include <unordered_map>

#include "toolkit/images/quantizer.h"
#include "toolkit/images/writers.h"
#include "toolkit/runtime/api/lx_report.h"

namespace {

// Turns RGBA pixels into a palette and one byte index per pixel. LX_Map_Colours sizes the index
// array, then tries an exact pass, the quantiser and an even colour grid in that order, all
// writing into the same mapping. A pass that gives up can leave entries behind, so the palette is
// cleared before the next one starts. The exact and grid passes ignore alpha.
bool exact_palette(const unsigned char* rgba, std::size_t pixels, int max_colours, LX_Colour_Mapping* out) {
  std::unordered_map<std::uint32_t, unsigned char> seen;
  seen.reserve(512);
  // Keys use only 24 bits, so this value equals none of them and the first pixel is looked up in
  // the map.
  std::uint32_t last_key = 0xFFFFFFFFu;
  unsigned char last_index = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned char* p = rgba + i * 4;
    const std::uint32_t key = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    if (key != last_key) {
      auto it = seen.find(key);
      if (it == seen.end()) {
        if (static_cast<int>(seen.size()) >= max_colours) return false;
        it = seen.emplace(key, static_cast<unsigned char>(out->palette.size())).first;
        out->palette.push_back({p[0], p[1], p[2]});
      }
      last_key = key;
      last_index = it->second;
    }
    out->indices[i] = last_index;
  }
  return true;
}

// Levels per channel whose product stays within max_colours (green gets
// the most, blue the fewest, as the eye sees them).
void fixed_palette(const unsigned char* rgba, std::size_t pixels, int max_colours, LX_Colour_Mapping* out) {
  // With 256 colours the rounds end at 6 red, 7 green and 6 blue levels, 252 in all; an eighth
  // green level would make 288. A channel that does not fit is stepped back, and the others may
  // still grow.
  int levels[3] = {1, 1, 1};
  const int order[3] = {1, 0, 2};
  for (bool grew = true; grew;) {
    grew = false;
    for (int c : order) {
      levels[c] += 1;
      if (levels[0] * levels[1] * levels[2] <= max_colours) {
        grew = true;
      } else {
        levels[c] -= 1;
      }
    }
  }
  out->palette.clear();
  for (int r = 0; r < levels[0]; ++r)
    for (int g = 0; g < levels[1]; ++g)
      for (int b = 0; b < levels[2]; ++b) {
        auto level = [](int i, int n) { return static_cast<unsigned char>(n > 1 ? (i * 255 + (n - 1) / 2) / (n - 1) : 0); };
        out->palette.push_back({level(r, levels[0]), level(g, levels[1]), level(b, levels[2])});
      }
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned char* p = rgba + i * 4;
    int index = 0;
    for (int c = 0; c < 3; ++c) {
      const int n = levels[c];
      // Rounds to the nearest level: with 7 levels, 128 gives (768 + 127) / 255 = 3, whose palette
      // value is 128 again. Folding red, green, then blue into the index matches the nesting of
      // the loops that filled the palette.
      const int q = n > 1 ? (p[c] * (n - 1) + 127) / 255 : 0;
      index = index * n + q;
    }
    out->indices[i] = static_cast<unsigned char>(index);
  }
}

}  // namespace

bool LX_Map_Colours(const unsigned char* rgba, std::size_t pixels, int max_colours, LX_Colour_Mapping* out,
                    const char* caller) {
  // The upper limit keeps each index within one byte.
  if (max_colours < 2) max_colours = 2;
  if (max_colours > 256) max_colours = 256;
  out->palette.clear();
  out->indices.assign(pixels, 0);
  if (exact_palette(rgba, pixels, max_colours, out)) return true;
  out->palette.clear();
  std::vector<unsigned char> palette(static_cast<std::size_t>(max_colours) * 3);
  const int chosen = LX_Quantize_Image(rgba, pixels, max_colours, palette.data(), out->indices.data());
  if (chosen > 0) {
    for (int i = 0; i < chosen; ++i) out->palette.push_back({palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]});
    return true;
  }
  Lx_Report_Error(LX_WARNING, "WARN_IMG_FIXED_PALETTE", caller, max_colours);
  fixed_palette(rgba, pixels, max_colours, out);
  return true;
}
