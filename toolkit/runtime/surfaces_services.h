// The runtime's seam into the surfaces library, which sits above it: the
// colour-name database and colour-model conversion that the colour parser
// of argument lists uses. Filled by LX_Register_Surfaces_Seams (seam.h).
// Defaults: no colour names (every name gives white) and no conversion
// (components stay as given).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LX_Runtime_Surfaces_Seam {
  // Fills r, g, b from the colour-name database and alpha 1; an unknown
  // name is reported and gives white.
  int (*lookup_colour)(const char* name, LX_RGBA* colour);
  // Converts the first three components in place from the colour model of
  // the code (264 RGB, 265 HSV, ...) to RGB.
  int (*convert_colour)(std::int16_t model, LX_RGBA* colour);
};
extern LX_Runtime_Surfaces_Seam Lv_Runtime_Surfaces_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Runtime_Surfaces_Seam Lv_Runtime_Surfaces_Seam_Defaults;
