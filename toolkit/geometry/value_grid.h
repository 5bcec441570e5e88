// A spatial hash over float triples: points are filed by a grid cell a
// little larger than the search radius, so that every filed point within
// the radius (in each component) of a query lies in the query's cell or one
// of its 26 neighbours. Lookups and inserts take constant expected time,
// which keeps welding and the other value searches linear.
//
// Components too large for the grid (|x| / cell beyond 2^40, infinities,
// NaN) are filed by their bits: floats that far out are further apart than
// the radius unless equal. A radius of 0 files every component by its value
// (0 and -0 together); a negative or NaN radius by its bytes.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "toolkit/runtime/api/lx_types.h"

class LX_Value_Grid {
 public:
  // values: the points the ids name (read when filing and probing; the
  // array must not move while the grid is used). expected: ids to be filed.
  LX_Value_Grid(const LdVector* values, float radius, std::size_t expected);

  // Files id (values[id]); newer ids come first in their cell.
  void insert(std::int32_t id);

  // Calls fn(id) for the filed ids in the cells around p (a superset of
  // those within the radius), newest first within a cell. fn returns true
  // to go on with the cell, false to leave it.
  template <class Fn>
  void candidates(const LdVector& p, Fn fn) const {
    const Cell c = cell_of(p);
    int lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
      const bool exact = (c.exact >> i) & 1;
      lo[i] = exact ? 0 : -1;
      hi[i] = exact ? 0 : 1;
    }
    Cell n = c;
    for (int dx = lo[0]; dx <= hi[0]; ++dx)
      for (int dy = lo[1]; dy <= hi[1]; ++dy)
        for (int dz = lo[2]; dz <= hi[2]; ++dz) {
          n.k[0] = c.k[0] + dx;
          n.k[1] = c.k[1] + dy;
          n.k[2] = c.k[2] + dz;
          const std::int32_t head = find(n);
          for (std::int32_t id = head; id >= 0; id = next_[static_cast<std::size_t>(id)])
            if (!fn(id)) break;
        }
  }

 private:
  struct Cell {
    std::int64_t k[3];
    std::uint32_t exact;  // bit i: component i filed by its bits
    bool operator==(const Cell& o) const {
      return k[0] == o.k[0] && k[1] == o.k[1] && k[2] == o.k[2] && exact == o.exact;
    }
  };
  struct Slot {
    std::uint32_t fingerprint;
    std::int32_t head;  // -1: empty
  };
  enum class Mode { grid, equal, bytes };

  static std::int64_t bits(float x) {
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return static_cast<std::int64_t>(u);
  }
  Cell cell_of(const LdVector& p) const {
    Cell c{{0, 0, 0}, 0};
    for (int i = 0; i < 3; ++i) {
      const float x = p[i];
      if (mode_ == Mode::bytes) {
        c.k[i] = bits(x);
        c.exact |= 1u << i;
      } else if (mode_ == Mode::equal) {
        c.k[i] = bits(x == 0.0f ? 0.0f : x);
        c.exact |= 1u << i;
      } else {
        const double q = static_cast<double>(x) * inverse_cell_;
        if (std::fabs(q) < 1099511627776.0) {  // 2^40
          c.k[i] = static_cast<std::int64_t>(std::floor(q));
        } else {
          c.k[i] = bits(x == 0.0f ? 0.0f : x);
          c.exact |= 1u << i;
        }
      }
    }
    return c;
  }
  static std::uint64_t hash(const Cell& c) {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ c.exact;
    for (std::int64_t k : c.k) {
      h ^= static_cast<std::uint64_t>(k) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h *= 0xff51afd7ed558ccdULL;
      h ^= h >> 32;
    }
    return h;
  }
  std::int32_t find(const Cell& c) const {
    const std::uint64_t h = hash(c);
    const auto fp = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t s = h & mask_;; s = (s + 1) & mask_) {
      const Slot& slot = slots_[s];
      if (slot.head < 0) return -1;
      if (slot.fingerprint == fp && cell_of(values_[slot.head]) == c) return slot.head;
    }
  }
  void grow();

  const LdVector* values_;
  Mode mode_ = Mode::grid;
  double inverse_cell_ = 0.0;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t cells_ = 0;
  std::vector<std::int32_t> next_;
};
