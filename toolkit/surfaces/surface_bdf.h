// The surface block of binary scene files: every stored value of a surface,
// its optional blocks (chrome, cubical, spherical and reflection maps,
// render model), its solarize settings and its texture layers. The codec
// the container binds to opcode 1004.
#pragma once
#include <cstdint>

#include "toolkit/runtime/bdf_codec.h"

struct Surface_Type;

inline constexpr std::uint16_t LX_BDF_SURFACE_BLOCK = 1004;

// The surfaces the context selects (all, those a wildcard pattern matches,
// or the one the pattern names), one block each; 0, or 1 at the first
// failed write.
int LX_Write_BDF_Surfaces(LX_BDF_Writer* file, const LX_BDF_Write_Context* context);
// One surface (nothing when its save flag is off and the context does not
// ignore save flags); 0, or 1 after a failed write.
int LX_Write_BDF_Surface(LX_BDF_Writer* file, const LX_BDF_Write_Context* context, Surface_Type* surface);
// One surface block after its opening header; 0, or 1 (a surface the block
// created is removed again).
int LX_Read_BDF_Surface(LX_BDF_Reader* file, const LX_BDF_Read_Context* context);
