// Point and derivative evaluation of a kit surface, shared by the normal
// query and the tessellators.
#pragma once

#include "toolkit/nurbs/nlib.h"

namespace nlib {

struct SurfacePoint {
  double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
};

// Position and derivatives up to order (1 or 2) at (u, v), inside the knot
// domain (clamped to it). False when the weight vanishes.
bool surface_point(const NL_Surface& s, double u, double v, int order, SurfacePoint* out);

}  // namespace nlib
