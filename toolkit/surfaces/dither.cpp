// Ordered dithering for output devices with a fixed number of shades per
// channel: the 16 x 16 threshold matrices, the value and remainder tables
// that split an 8-bit channel value, and evenly spaced colormaps.
#include <cstdlib>

#include "toolkit/runtime/api/lx_colour.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/surfaces/dither.h"

namespace {

// Splits an 8-bit channel value into a shade number and a remainder through two 256-entry tables,
// and builds a 16 x 16 matrix of thresholds on the same scale as the remainders. Setup makes one
// set per distinct shade count and lets channels with equal counts share its pointers. The free
// routine tells owners from sharers by comparing matrix pointers, so it must be given the pointers
// as setup left them. The colormap routine stands apart: it only writes evenly spaced levels into
// the caller's array.
constexpr int kBase[4][4] = {{0, 14, 3, 13}, {11, 5, 8, 6}, {12, 2, 15, 1}, {7, 9, 4, 10}};

void free_set(LdDitherMatrix* matrix, unsigned char** values, unsigned char** remainders) {
  std::free(*matrix);
  std::free(*values);
  std::free(*remainders);
  *matrix = nullptr;
  *values = nullptr;
  *remainders = nullptr;
}

}  // namespace

// n must lie in 2..256: the step divides by n - 1, and a shade number has to fit in one byte. On
// success the caller owns three blocks; on failure the outputs stay null.
void LX_AllocateDitherArrays(int n, LdDitherMatrix* matrix, unsigned char** values, unsigned char** remainders,
                             int* ok) {
  static const char* const caller = "LX_AllocateDitherArrays()";
  *ok = 0;
  *matrix = nullptr;
  *values = nullptr;
  *remainders = nullptr;
  // The 16 row pointers and the 256 cells share one block, so freeing the matrix pointer releases
  // both.
  void* block = LX_Alloc_Mem(caller, 0, 1, 16 * sizeof(unsigned char*) + 256);
  auto* value = static_cast<unsigned char*>(LX_Alloc_Mem(caller, 0, 1, 256));
  auto* remainder = static_cast<unsigned char*>(LX_Alloc_Mem(caller, 0, 1, 256));
  if (!block || !value || !remainder) {
    // Some of the three may have been allocated; free accepts null, so no test is needed.
    std::free(block);
    std::free(value);
    std::free(remainder);
    Lx_Report_Error(LX_RECOVERABLE, "ERR_MEM_DITH", caller);
    return;
  }
  auto** rows = static_cast<unsigned char**>(block);
  auto* cells = reinterpret_cast<unsigned char*>(rows + 16);
  for (int j = 0; j < 16; ++j) rows[j] = cells + 16 * j;

  // N is the distance between neighbouring shades on the 0..255 scale. For n = 6 it is 51, so
  // value 100 gives shade 1 and remainder 49.
  const float N = static_cast<float>(255.0 / (n - 1));
  for (int v = 0; v < 256; ++v) {
    const int shade = static_cast<int>(static_cast<float>(v) / N);
    value[v] = static_cast<unsigned char>(shade);
    remainder[v] = static_cast<unsigned char>(v - static_cast<int>(N * static_cast<float>(shade)));
  }
  // Full intensity has nothing left to dither; the fixed 0 keeps float rounding of N from leaving
  // a remainder.
  remainder[255] = 0;

  const float m = static_cast<float>(static_cast<double>(N - 1.0f) * 0.0625);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l) {
          // (i, j) sets the coarse step inside a 4 x 4 tile, (k, l) picks the tile and adds less
          // than one coarse step. For n = 6, m is 3.125: base 14 in tile (0, 0) gives 44.25,
          // stored as 44, and in tile (0, 1) 46.98, stored as 46. Thresholds stay within 0..N - 1.
          const double t = 0.5 + static_cast<double>(m * static_cast<float>(kBase[i][j])) +
                           kBase[k][l] * 0.0625 * static_cast<double>(m);
          rows[4 * k + i][4 * l + j] = static_cast<unsigned char>(static_cast<int>(t));
        }
  *matrix = rows;
  *values = value;
  *remainders = remainder;
  *ok = 1;
}

// Returns 0 with *ok = 1, or 1 with *ok = 0 after a refused shade count or a failed allocation.
int Lx_SetupDitherMatrices(int r, int g, int b, LdDitherMatrix* red_matrix, LdDitherMatrix* green_matrix,
                           LdDitherMatrix* blue_matrix, unsigned char** red_values,
                           unsigned char** red_remainders, unsigned char** green_values,
                           unsigned char** green_remainders, unsigned char** blue_values,
                           unsigned char** blue_remainders, int* ok) {
  static const char* const caller = "Lx_SetupDitherMatrices()";
  LX_Init_Lx_Function(caller);
  *ok = 0;
  if (r < 2 || g < 2 || b < 2) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NUM_SHADES", caller);
    return 1;
  }
  int made = 0;
  LX_AllocateDitherArrays(r, red_matrix, red_values, red_remainders, &made);
  if (!made) return 1;
  // Blue is settled before green, so that green can borrow from either. Counts 5, 9, 9 make two
  // sets, with green using blue's.
  if (b != r) {
    LX_AllocateDitherArrays(b, blue_matrix, blue_values, blue_remainders, &made);
    if (!made) return 1;
  } else {
    *blue_matrix = *red_matrix;
    *blue_values = *red_values;
    *blue_remainders = *red_remainders;
  }
  if (g == r) {
    *green_matrix = *red_matrix;
    *green_values = *red_values;
    *green_remainders = *red_remainders;
  } else if (g == b) {
    *green_matrix = *blue_matrix;
    *green_values = *blue_values;
    *green_remainders = *blue_remainders;
  } else {
    LX_AllocateDitherArrays(g, green_matrix, green_values, green_remainders, &made);
    if (!made) return 1;
  }
  *ok = 1;
  return 0;
}

int Lx_FreeDitherMatrices(LdDitherMatrix* red_matrix, LdDitherMatrix* green_matrix, LdDitherMatrix* blue_matrix,
                          unsigned char** red_values, unsigned char** red_remainders,
                          unsigned char** green_values, unsigned char** green_remainders,
                          unsigned char** blue_values, unsigned char** blue_remainders) {
  LX_Init_Lx_Function("Lx_FreeDitherMatrices()");
  const LdDitherMatrix red = *red_matrix;
  // Ownership is worked out before anything is freed, because free_set clears the pointers being
  // compared. A green set shared with blue is released once, through blue.
  const bool green_own = *green_matrix != red && *green_matrix != *blue_matrix;
  const bool blue_own = *blue_matrix != red;
  if (green_own) free_set(green_matrix, green_values, green_remainders);
  if (blue_own) free_set(blue_matrix, blue_values, blue_remainders);
  free_set(red_matrix, red_values, red_remainders);
  // Shared sets are gone with their owner: leave no dangling copies.
  *green_matrix = nullptr;
  *green_values = nullptr;
  *green_remainders = nullptr;
  *blue_matrix = nullptr;
  *blue_values = nullptr;
  *blue_remainders = nullptr;
  return 0;
}

int Lx_Compute_Colormap(int grey, int r, int g, int b, float* colormap) {
  static const char* const caller = "Lx_Compute_Colormap()";
  LX_Init_Lx_Function(caller);
  if (r < 2 || g < 2 || b < 2) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NUM_SHADES", caller);
    // One bad count replaces all three, so 8 colour entries or 2 grey ones are written and the
    // call still returns 0.
    r = g = b = 2;
  }
  if (grey) {
    for (int i = 0; i < r; ++i) {
      const float v = static_cast<float>(i) / static_cast<float>(r - 1);
      colormap[3 * i] = colormap[3 * i + 1] = colormap[3 * i + 2] = v;
    }
    return 0;
  }
  for (long i = 0; i < r; ++i)
    for (long j = 0; j < g; ++j)
      for (long k = 0; k < b; ++k) {
        // Blue varies fastest, red slowest. With 6 shades each, (1, 2, 3) is entry 3 + 6 * (2 + 6
        // * 1) = 51, holding 0.2, 0.4, 0.6.
        float* entry = colormap + 3 * (k + b * (j + g * i));
        entry[0] = static_cast<float>(i) / static_cast<float>(r - 1);
        entry[1] = static_cast<float>(j) / static_cast<float>(g - 1);
        entry[2] = static_cast<float>(k) / static_cast<float>(b - 1);
      }
  return 0;
}
