// The two hit tests picking asks of a mesh primitive (or of any primitive
// through its cached tessellation): by a ray and by the pick window.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LX_Prim_Node;

// The 1-based number of the polygon the ray meets nearest (its point in
// hit, its distance along dir in *distance), or 0. A ray through a hole of
// a polygon does not meet it.
int LX_IndexedPolyRayHitTest(LX_Prim_Node* prim, const float* origin, const float* dir, float* hit, float* distance);
// The polygons whose outer contour lies in the pick window (wholly, with
// all_inside set): their number, or with apply set the number whose
// selection byte changed by mode (Lt_SELECT, Lt_UNSELECT; Lt_TOGGLE counts
// every one it inverts). Missing selection bytes are made (all 0) first.
int LX_IndexedPolyRectHitTest(LX_Prim_Node* prim, std::int16_t all_inside, LdToken mode, std::int16_t apply);
