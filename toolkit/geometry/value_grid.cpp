// The spatial hash of value_grid.h: set-up, filing and growth.
#include "toolkit/geometry/value_grid.h"

LX_Value_Grid::LX_Value_Grid(const LdVector* values, float radius, std::size_t expected) : values_(values) {
  if (std::isnan(radius) || radius < 0.0f) {
    mode_ = Mode::bytes;
  } else if (radius == 0.0f) {
    mode_ = Mode::equal;
  } else {
    // A cell a little wider than the radius: rounding in the division can
    // then never push two points within the radius two cells apart.
    const double cell = static_cast<double>(radius) * (1.0 + 1.0 / 1024.0);
    inverse_cell_ = std::isinf(cell) ? 0.0 : 1.0 / cell;
  }
  std::size_t size = 16;
  while (size < expected * 2) size <<= 1;
  slots_.assign(size, Slot{0, -1});
  mask_ = size - 1;
  next_.reserve(expected);
}

void LX_Value_Grid::insert(std::int32_t id) {
  if (static_cast<std::size_t>(id) >= next_.size()) next_.resize(static_cast<std::size_t>(id) + 1, -1);
  const Cell c = cell_of(values_[id]);
  const std::uint64_t h = hash(c);
  const auto fp = static_cast<std::uint32_t>(h >> 32);
  std::size_t s = h & mask_;
  for (;; s = (s + 1) & mask_) {
    Slot& slot = slots_[s];
    if (slot.head < 0) break;
    if (slot.fingerprint == fp && cell_of(values_[slot.head]) == c) {
      next_[static_cast<std::size_t>(id)] = slot.head;
      slot.head = id;
      return;
    }
  }
  slots_[s] = Slot{fp, id};
  next_[static_cast<std::size_t>(id)] = -1;
  if (++cells_ * 2 > slots_.size()) grow();
}

void LX_Value_Grid::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.size() * 2, Slot{0, -1});
  mask_ = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.head < 0) continue;
    const std::uint64_t h = hash(cell_of(values_[slot.head]));
    std::size_t s = h & mask_;
    while (slots_[s].head >= 0) s = (s + 1) & mask_;
    slots_[s] = slot;
  }
}
