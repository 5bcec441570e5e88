// The corners at each vertex of a mesh, built in linear time, newest
// polygon first: the order in which the walks meet their neighbours.
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"

// An allocator whose vectors leave new elements of plain types
// uninitialised: for arrays that a pass then writes whole, which zeroing
// first would walk (and fault in) twice.
template <class T>
struct LX_Uninitialised_Allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = LX_Uninitialised_Allocator<U>;
  };
  LX_Uninitialised_Allocator() = default;
  template <class U>
  LX_Uninitialised_Allocator(const LX_Uninitialised_Allocator<U>&) noexcept {}
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(at)) U;
    else
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
template <class T>
using LX_Written_Whole = std::vector<T, LX_Uninitialised_Allocator<T>>;

// Corners of every polygon of 3 or more entries, grouped by vertex.
struct LX_IP_Corner_Lists {
  std::vector<std::int32_t> first;         // vertex v (0-based): nodes first[v] .. first[v + 1] - 1
  LX_Written_Whole<std::int32_t> polygon;  // polygon of each node
  LX_Written_Whole<std::int32_t> entry;    // absolute entry number of each node (when asked for)

  // Throws std::bad_alloc when memory is short.
  void build(const LX_IndexedPolygons_Struct* mesh, bool with_entries = true);
  // The same in steps, for a caller that walks the polygons itself: with
  // `first` zeroed to vertices + 1 entries, count() the corners of each run
  // of polygons [p0, p1) whose entries start at `entry`, then place() them.
  void count(const LX_IndexedPolygons_Struct* mesh, std::int32_t p0, std::int32_t p1, std::int64_t entry);
  void place(const LX_IndexedPolygons_Struct* mesh, bool with_entries = false);
  // The lists without entries, counted and placed in `parts` runs of
  // polygons at once on the toolkit's workers, each run in its own counts
  // (the first in `first`), so the lists are those of build(); `first` as
  // count() asks it.
  void build_in_parts(const LX_IndexedPolygons_Struct* mesh, int parts);
  std::int32_t begin(std::int32_t v) const { return first[v]; }
  std::int32_t end(std::int32_t v) const { return first[v + 1]; }
};
