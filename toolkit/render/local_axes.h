// The local axes an object gets from its bounding box when its definition
// ends (registered as the scene database's compute_local_axes).
#pragma once

struct Comm_Type;

// Origin at the box centre, scale 0.9 times the largest extent, both
// validity flags set; without a box the record stays initialised. Axes
// with both flags set stay unless force is non-zero.
void LX_Compute_Local_Axes(Comm_Type* object, int force);
