// Neighbourhood tables of a mesh built in linear time: the corners at each
// vertex (newest polygon first, the order in which the walks meet their
// neighbours) and the polygons along each undirected outer-contour edge.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"

// Corners of every polygon of 3 or more entries, grouped by vertex.
struct LX_IP_Corner_Lists {
  std::vector<std::int32_t> first;    // vertex v (0-based): nodes first[v] .. first[v + 1] - 1
  std::vector<std::int32_t> polygon;  // polygon of each node
  std::vector<std::int32_t> entry;    // absolute entry number of each node

  // Throws std::bad_alloc when memory is short.
  void build(const LX_IndexedPolygons_Struct* mesh, const std::vector<std::int64_t>& starts);
  std::int32_t begin(std::int32_t v) const { return first[v]; }
  std::int32_t end(std::int32_t v) const { return first[v + 1]; }
};

// Polygons (of 3 or more entries) by undirected outer-contour edge.
class LX_IP_Edge_Map {
 public:
  void build(const LX_IndexedPolygons_Struct* mesh, const std::vector<std::int64_t>& starts);
  // Calls fn(polygon) for each polygon with the edge {a, b} (0-based
  // vertices), highest polygon number first, each polygon once.
  template <class Fn>
  void for_each(std::int32_t a, std::int32_t b, Fn fn) const {
    if (slots_.empty()) return;
    const std::uint64_t key = make_key(a, b);
    std::size_t s = hash(key) & mask_;
    while (slots_[s].head >= 0) {
      if (slots_[s].key == key) {
        std::int32_t last = -1;
        for (std::int32_t node = slots_[s].head; node >= 0; node = next_[node]) {
          if (polygon_[node] == last) continue;
          last = polygon_[node];
          fn(polygon_[node]);
        }
        return;
      }
      s = (s + 1) & mask_;
    }
  }

 private:
  struct Slot {
    std::uint64_t key;
    std::int32_t head;
  };
  static std::uint64_t make_key(std::int32_t a, std::int32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
  }
  static std::size_t hash(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return static_cast<std::size_t>(k);
  }
  void insert(std::uint64_t key, std::int32_t polygon);

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::vector<std::int32_t> next_;
  std::vector<std::int32_t> polygon_;
};
