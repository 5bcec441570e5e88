// The scene background's type change, shared by Lx_Background and the
// global options block of binary scene files.
#pragma once
#include <cstdint>

// Background type codes.
inline constexpr std::int16_t LX_BACKGROUND_COLOUR = 327;
inline constexpr std::int16_t LX_BACKGROUND_COLOURMAP = 313;
inline constexpr std::int16_t LX_BACKGROUND_SURFACE = 433;
inline constexpr std::int16_t LX_BACKGROUND_PATTERN = 623;
inline constexpr std::int16_t LX_BACKGROUND_GRADIENT = 793;

// Changes the background's type, giving back what the old type held (a
// surface named name, a colour map loaded from name); 0, or 1 when the
// surface is missing (reported, nothing changed).
int update_background_type(std::int16_t code, const char* name);
