// What the runtime needs of the surfaces subsystem: the colour-name database
// and colour-model conversion, used by the colour parser of argument lists.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

// Fills r, g, b from the colour-name database and alpha 1; an unknown name
// is reported and gives white.
int lookup_colour(const char* name, LX_RGBA* colour);
// Converts the first three components in place from the colour model of
// the code (264 RGB, 265 HSV, ...) to RGB.
int convert_colour(std::int16_t model, LX_RGBA* colour);
