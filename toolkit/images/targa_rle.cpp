// The Targa run-length coder.
#include "toolkit/images/targa_rle.h"

#include <cstring>

// Codes the row greedily from the left, choosing at each position between a run packet and a
// literal packet; a zero or negative count writes nothing and returns 0.
std::size_t RLE_Encode_Scanline(const unsigned char* row, unsigned char* out, int count, int bytes_per_pixel) {
  const std::size_t bpp = static_cast<std::size_t>(bytes_per_pixel);
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  auto same = [&](std::size_t a, std::size_t b) { return std::memcmp(row + a * bpp, row + b * bpp, bpp) == 0; };
  std::size_t length = 0;
  std::size_t x = 0;
  while (x < n) {
    // A run of at least two equal pixels.
    std::size_t run = 1;
    while (x + run < n && run < 128 && same(x, x + run)) ++run;
    if (run >= 2) {
      out[length++] = static_cast<unsigned char>(0x80 | (run - 1));
      std::memcpy(out + length, row + x * bpp, bpp);
      length += bpp;
      x += run;
      continue;
    }
    // Literals up to the next pair of equal pixels.
    std::size_t literal = 1;
    // Stops before a pixel that equals its successor: for A B B the literal stays at 1, and the
    // pair is left for a run packet in the next round.
    while (x + literal < n && literal < 128 && !(x + literal + 1 < n && same(x + literal, x + literal + 1)))
      ++literal;
    out[length++] = static_cast<unsigned char>(literal - 1);
    std::memcpy(out + length, row + x * bpp, literal * bpp);
    length += literal * bpp;
    x += literal;
  }
  return length;
}
