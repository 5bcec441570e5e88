// The colour list of colour_list.h: colours matched within 0.01 per component, found
// through a hash of cells of that width (a match lies in the colour's own
// cell or a neighbouring one).
#include <bit>
#include <cmath>

#include "translator/importers/common/colour_list.h"

namespace {

constexpr float kTolerance = 0.01f;

// Cell number of one component. Beyond 1e13 floats are further apart than
// the tolerance, so the value's own bits serve as its cell.
std::int64_t cell_number(float v) {
  const double scaled = std::floor(static_cast<double>(v) * 100.0);
  if (std::fabs(scaled) < 1e15) return static_cast<std::int64_t>(scaled);
  return (std::int64_t{1} << 62) + std::bit_cast<std::uint32_t>(v);
}

}  // namespace

std::size_t Import_Colour_List::Cell_Hash::operator()(const Cell& c) const {
  std::uint64_t h = 0x9e3779b97f4a7c15ull;
  for (std::int64_t k : c.k) h = (h ^ static_cast<std::uint64_t>(k)) * 0x100000001b3ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

Import_Colour_List::Cell Import_Colour_List::cell_of(const float rgb[3]) {
  return {{cell_number(rgb[0]), cell_number(rgb[1]), cell_number(rgb[2])}};
}

int Import_Colour_List::Find(const float rgb[3]) const {
  const Cell centre = cell_of(rgb);
  int best = -1;
  for (int dr = -1; dr <= 1; ++dr)
    for (int dg = -1; dg <= 1; ++dg)
      for (int db = -1; db <= 1; ++db) {
        const Cell c{{centre.k[0] + dr, centre.k[1] + dg, centre.k[2] + db}};
        const auto found = cells_.find(c);
        if (found == cells_.end()) continue;
        for (int index : found->second) {
          if (index <= best) continue;
          const float* e = entries_[static_cast<std::size_t>(index)].rgb;
          if (std::fabs(e[0] - rgb[0]) < kTolerance && std::fabs(e[1] - rgb[1]) < kTolerance &&
              std::fabs(e[2] - rgb[2]) < kTolerance)
            best = index;
        }
      }
  return best;
}

int Import_Colour_List::Add(const float rgb[3], std::string surface) {
  const int index = static_cast<int>(entries_.size());
  entries_.push_back({{rgb[0], rgb[1], rgb[2]}, std::move(surface)});
  cells_[cell_of(rgb)].push_back(index);
  return index;
}

void Import_Colour_List::Clear() {
  entries_.clear();
  cells_.clear();
}
