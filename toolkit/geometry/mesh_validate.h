// The invariants of an indexed-polygon mesh, checked in one place: used by
// the tests after every operation and available to any code that hands a
// mesh on.
#pragma once
#include <string>

#include "toolkit/geometry/indexed_polygons.h"

// Empty when the mesh keeps every invariant, else a description of the
// first one broken. With require_flags, a mesh without per-polygon flags is
// reported too.
std::string LX_Check_IndexedPolygons(const LX_IndexedPolygons_Struct* mesh, bool require_flags = true);
