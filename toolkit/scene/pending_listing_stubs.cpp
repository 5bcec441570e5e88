// Stand-in for the world extents of the scene listing until it is built:
// every scene reads as empty, so exporters leave the box out of headers.
#include "toolkit/runtime/lumora.h"

int Lx_Compute_Worldspace_Extents(LdVector* minimum, LdVector* maximum, ...) {
  constexpr float kLargest = 3.4028235e38f;
  if (minimum) *minimum = {-kLargest, -kLargest, -kLargest};
  if (maximum) *maximum = {kLargest, kLargest, kLargest};
  return 0;
}
