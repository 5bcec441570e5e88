// Matrix copies and wire colour pairs.
#include "dbdk/dk_maths.h"

#include <cstring>

void SI_matrixCopy(const float source[16], float target[16]) {
  if (source && target) std::memmove(target, source, 16 * sizeof(float));
}

short SI_mapIndexToWireColour(int index, int row) {
  // Unsigned arithmetic: the sum wraps to 16 bits instead of overflowing.
  const unsigned sum = static_cast<unsigned>(index) + 64u * static_cast<unsigned>(row) + 42u;
  return static_cast<short>(static_cast<unsigned short>(sum & 0xFFFFu));
}

short SI_mapWireToIndexColour(int wire, int wantIndex) {
  if (wantIndex) return static_cast<short>((wire & 63) - 42);
  return static_cast<short>((wire & 448) >> 6);
}
