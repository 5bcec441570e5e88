// The user-data block of binary scene files (1084 .. 1085): every entry of
// the scene's user data whose save flag is set, one 1086 .. 1087 sub-block
// each; and the text listing of the user data.
#pragma once
#include <cstdint>

#include "toolkit/runtime/bdf_codec.h"

inline constexpr std::uint16_t LX_BDF_USERDATA_BLOCK = 1084;

// Nothing when no entry is to be saved; 0, or 1 at the first failed write.
int LX_Write_BDF_UserData(LX_BDF_Writer* file, const LX_BDF_Write_Context* context);
// The block whose start header was just read. Each entry's type must be
// 1..7 and its elements fill its data packet exactly; a damaged entry fails
// the block (the entries read before it stay). 0, or 1.
int LX_Read_BDF_UserData(LX_BDF_Reader* file, const LX_BDF_Read_Context* context);
// Prints every entry to the named file, or to standard output without one.
void list_user_data(const char* file_name);
