// Animation statistics of the current scene (key time extents, key counts
// by owner kind, noise), the search for the key time next to a time, the
// frame rates the tick rate divides, and the text listing of channel trees.
#pragma once
#include <cstdint>

#include "toolkit/animation/anim_records.h"

// Bits of the adjacent-key search: which owners' keys count.
inline constexpr std::int32_t LX_ADJ_ALL_KINDS = 1;
inline constexpr std::int32_t LX_ADJ_INSTANCES = 2;
inline constexpr std::int32_t LX_ADJ_PICKED_ONLY = 4;      // with 2: picked instances of the scene walk
inline constexpr std::int32_t LX_ADJ_HIDDEN_TOO = 8;       // with 2 and 4
inline constexpr std::int32_t LX_ADJ_TRANSLATIONS = 16;    // instance channel filters
inline constexpr std::int32_t LX_ADJ_SCALES = 32;
inline constexpr std::int32_t LX_ADJ_ROTATIONS = 64;
inline constexpr std::int32_t LX_ADJ_LIGHTS = 128;
inline constexpr std::int32_t LX_ADJ_CAMERAS = 256;
inline constexpr std::int32_t LX_ADJ_SURFACES = 512;
inline constexpr std::int32_t LX_ADJ_TEXTURES = 1024;

// Fills the record from every channel of the current scene; 0.
int LX_AnimRetrieveStatistics(LX_AnimStatistics* statistics);

// direction Lt_NEXT or Lt_PREVIOUS. The nearest key time after (before)
// *time among the owners the flags choose, stored in *time; 268435455 when
// there is none (*time is then left alone).
std::int32_t LX_Anim_Find_Adjacent_Key(LdToken direction, std::int32_t* time, std::int32_t flags);

// Moves *rate to the nearest divisor of 4800 (the upper one on a tie;
// below 1 gives 1, above 4800 gives 4800); returns the rate it was given.
std::int32_t Lx_ValidateFrameRate(std::int32_t* rate);

// Lists the chain with every descendant, its controllers and keys through
// more_printf; depth 0 for a top-level chain.
int LX_ListAnimChannelData(std::int16_t depth, Comm_Type* chain);
void more_printf_tabs(int count);
