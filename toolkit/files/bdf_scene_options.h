// The global options block of binary scene files (1030 .. 1031): the scene's
// rendering and display switches, subdivisions, animation settings,
// anti-aliasing, axes display, automatic-map defaults, background, mist,
// fog, ray tracing, shadows, shadow-map defaults, normal and tangent display
// and solarizing. Reading sets each option the block names and leaves the
// others as they were.
#pragma once
#include <cstdint>

#include "toolkit/runtime/bdf_codec.h"

inline constexpr std::uint16_t LX_BDF_OPTIONS_BLOCK = 1030;

// The whole block; 0, or 1 at the first failed write.
int LX_Write_BDF_Options(LX_BDF_Writer* file, const LX_BDF_Write_Context* context);
// The block whose start header was just read; 0, or 1 (options read before
// the failure keep their new values).
int LX_Read_BDF_Options(LX_BDF_Reader* file, const LX_BDF_Read_Context* context);
