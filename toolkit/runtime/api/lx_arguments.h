// Value records that API argument lists point at, beyond the basic types.
#pragma once

#include "toolkit/runtime/api/lx_types.h"

// A rotation by angle (radians) about axis.
struct LdAngleAxis {
  LdVector axis;
  double angle;
};
