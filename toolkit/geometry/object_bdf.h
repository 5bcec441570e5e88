// The object block of binary scene files (1000 .. 1001): an object's own
// settings and its primitive list, each primitive as the nested block of
// its kind, and the texture-projection block (1016 .. 1017) that objects
// and instances carry. Bound to the container's table by
// toolkit/files/bdf_codec_install.cpp.
#pragma once
#include <cstdint>

#include "toolkit/runtime/bdf_codec.h"

struct Comm_Type;
struct LdTxtrParam;

inline constexpr std::uint16_t LX_BDF_OBJECT_BLOCK = 1000;
inline constexpr std::uint16_t LX_BDF_TXTRPROJ_BLOCK = 1016;

// Every object of the scene the context's pattern selects, one block each
// (the codec's writer); 0, or 1 when a write failed.
int LX_Write_BDF_Objects(LX_BDF_Writer* file, const LX_BDF_Write_Context* context);
int LX_Write_BDF_Object(LX_BDF_Writer* file, const char* path, Comm_Type* object);
// One object block whose start header was just read (the codec's reader).
// A failure removes the half-read object; 0, or 1.
int LX_Read_BDF_Object(LX_BDF_Reader* file, const LX_BDF_Read_Context* context);

// The first record of a projection block; 0, or 1.
int LX_Write_BDF_TxtrParameterization(LX_BDF_Writer* file, const LdTxtrParam* record);
// Reads a projection block whose start header was just read into the
// first record of *records (made with its defaults when absent); 0, or 1.
int LX_Read_BDF_TxtrParameterization(LX_BDF_Reader* file, const char* path, LdTxtrParam** records);
