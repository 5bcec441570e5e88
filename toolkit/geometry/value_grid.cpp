// The spatial hash of value_grid.h: set-up.
#include "toolkit/geometry/value_grid.h"

LX_Value_Grid::LX_Value_Grid(const LdVector* values, float radius, std::size_t buckets) : values_(values) {
  if (std::isnan(radius) || radius < 0.0f) {
    mode_ = Mode::bytes;
  } else if (radius == 0.0f) {
    mode_ = Mode::equal;
  } else {
    // Cells a little over twice the radius: a point within the radius of a
    // query then lies in the query's cell or the next one on the side of the
    // cell's middle the query is on, whatever the rounding of the division.
    const double cell = 2.0 * static_cast<double>(radius) * (1.0 + 1.0 / 1024.0);
    inverse_cell_ = std::isinf(cell) ? 0.0 : 1.0 / cell;
  }
  std::size_t size = 64;
  while (size < buckets) size <<= 1;
  heads_.assign(size, -1);
  mask_ = size - 1;
}
