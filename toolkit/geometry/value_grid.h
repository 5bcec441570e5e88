// A spatial hash over float triples. Points are filed by grid cell, the
// cells hashed into a fixed number of buckets; every filed point within the
// radius (in each component) of a query lies in a cell next to the query's,
// and with cells twice the radius wide only the neighbours on the query's
// side of its cell are looked at (8 cells, not 27). Lookups and inserts take
// constant expected time, which keeps welding and the other value searches
// linear.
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
  // array moves only with rebase). buckets: rounded up to a
  // power of two; about twice the number of ids filed at once keeps the
  // chains short.
  LX_Value_Grid(const LdVector* values, float radius, std::size_t buckets);

  // The points' array after it moved (same contents).
  void rebase(const LdVector* values) { values_ = values; }

  // Files id (values[id]) at the head of its bucket: newer ids come first.
  void insert(std::int32_t id) {
    if (static_cast<std::size_t>(id) >= next_.size()) next_.resize(static_cast<std::size_t>(id) + 1024, -1);
    std::int32_t& head = heads_[bucket(cell_of(values_[id]))];
    next_[static_cast<std::size_t>(id)] = head;
    head = id;
  }

  // Calls fn(id) for the filed ids in the buckets of the cells around p: a
  // superset of those within the radius, which fn tells apart. Within a
  // bucket newer ids come first; fn returns false to leave the bucket.
  template <class Fn>
  void candidates(const LdVector& p, Fn fn) const {
    Cell c;
    int lo[3], hi[3];
    cell_of(p, &c, lo, hi);
    const Cell base = c;
    for (int dx = lo[0]; dx <= hi[0]; ++dx)
      for (int dy = lo[1]; dy <= hi[1]; ++dy)
        for (int dz = lo[2]; dz <= hi[2]; ++dz) {
          c.k[0] = base.k[0] + dx;
          c.k[1] = base.k[1] + dy;
          c.k[2] = base.k[2] + dz;
          for (std::int32_t id = heads_[bucket(c)]; id >= 0; id = next_[static_cast<std::size_t>(id)])
            if (!fn(id)) break;
        }
  }

 private:
  struct Cell {
    std::int64_t k[3];
    std::uint32_t exact;  // bit i: component i filed by its bits
  };
  enum class Mode { grid, equal, bytes };

  static std::int64_t bits(float x) {
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return static_cast<std::int64_t>(u);
  }
  // The cell of p and, per component, which neighbours may hold points
  // within the radius (-1 and/or +1, or none).
  void cell_of(const LdVector& p, Cell* c, int* lo, int* hi) const {
    c->exact = 0;
    for (int i = 0; i < 3; ++i) {
      const float x = p[i];
      lo[i] = hi[i] = 0;
      if (mode_ == Mode::bytes) {
        c->k[i] = bits(x);
        c->exact |= 1u << i;
        continue;
      }
      if (mode_ == Mode::grid) {
        const double q = static_cast<double>(x) * inverse_cell_;
        if (std::fabs(q) < 1099511627776.0) {  // 2^40
          const double k = std::floor(q);
          const double f = q - k;
          c->k[i] = static_cast<std::int64_t>(k);
          if (f < 0.501) lo[i] = -1;
          if (f > 0.499) hi[i] = 1;
          continue;
        }
      }
      c->k[i] = bits(x == 0.0f ? 0.0f : x);
      c->exact |= 1u << i;
    }
  }
  Cell cell_of(const LdVector& p) const {
    Cell c;
    int lo[3], hi[3];
    cell_of(p, &c, lo, hi);
    return c;
  }
  std::size_t bucket(const Cell& c) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ c.exact;
    for (std::int64_t k : c.k) {
      h = (h ^ static_cast<std::uint64_t>(k)) * 0xff51afd7ed558ccdULL;
      h ^= h >> 29;
    }
    h *= 0xc4ceb9fe1a85ec53ULL;
    return static_cast<std::size_t>(h >> 20) & mask_;
  }

  const LdVector* values_;
  Mode mode_ = Mode::grid;
  double inverse_cell_ = 0.0;
  std::vector<std::int32_t> heads_;
  std::size_t mask_ = 0;
  std::vector<std::int32_t> next_;
};
