// Projected texture coordinates of a primitive record (see rt_projected.cpp).
#pragma once

#include "toolkit/raytrace/rt_types.h"

// Slots of the record's projected arrays: (u, v, 1) and, while tangents
// are needed, the U and V tangents, three floats for each corner of each
// triangle (corner j of triangle t at 9t + 3j).
inline constexpr int LX_RT_PROJECTED_TEXTURES = 0;
inline constexpr int LX_RT_PROJECTED_U_TANGENTS = 1;
inline constexpr int LX_RT_PROJECTED_V_TANGENTS = 2;

// Makes the arrays of a record whose instance or object has an enabled
// texture projection, once its triangulated mesh exists; an allocation that
// fails leaves the record without them.
void LX_RT_CheckForProjectedTxtrCoords(LX_RT_PrimNode_Info* record);
// The projected values of slot `which` at the hit; false when the record
// has none.
bool LX_RT_Interpolate_Projected(const LX_RT_Hit_Record* hit, int which, float* out);
