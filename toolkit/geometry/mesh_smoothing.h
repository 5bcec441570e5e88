// Smoothing groups (LX_ComputeSmoothingGroups, mesh_operations.h) take one
// of two ways: the region walk of mesh_smoothing.cpp, or, when the corners
// at every vertex share one normal, the shortcut below, which gives the same
// masks in two passes over the corners.
#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"

// Where every corner at a vertex has the same normal (and every corner has
// one), a region is a set of polygons joined through shared vertices. No bit
// of one region then reaches the vertices of another, so the walk gives
// every region the first bit: a polygon that shares a vertex with another
// gets mask 1, one that shares none gets 0.
class LX_IP_Vertex_Smoothing {
 public:
  // False when some vertex has corners of different normals, or a corner
  // without one (the walk is needed). Throws std::bad_alloc.
  bool prepare(const LX_IndexedPolygons_Struct* mesh, const std::int32_t* normal_index);
  // The mask of polygon p; called for p = 0, 1, 2 ... in turn.
  std::uint32_t next_mask(std::int32_t p);

 private:
  bool usable(std::int32_t v) const { return v >= 1 && v <= vertices_; }

  const LX_IndexedPolygons_Struct* mesh_ = nullptr;
  std::int32_t vertices_ = 0;
  std::int64_t cursor_ = 0;          // first entry of the next polygon
  std::vector<std::int32_t> uses_;   // corners at each vertex (0-based)
};

// The region walk alone, whatever the mesh (for tests that hold the
// shortcut to it); the same results as LX_ComputeSmoothingGroups.
int LX_ComputeSmoothingGroups_Walk(LX_IndexedPolygons_Struct* mesh, std::int32_t** masks);
