// The small fixed codes binary scene files store in place of enumerated
// settings (texture sampling, image file type, culling, pattern type), and
// the three packets of an anti-alias setting, shared by the global
// options, the automatic maps of instances and the shadow-map parameters.
//
// Writing converts what the scene holds; a value outside a table is a fault
// of the program (a fatal default-reached report). Reading converts what a
// file holds, which may be anything: a code outside a table is reported
// (ERR_BDF_BADCODE) and the conversion fails, so that the block read fails
// instead of the program.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/runtime/bdf_packets.h"

// Texture sampling: the token code the scene holds <-> file codes 0..4.
// Every file code other than 0..3 reads as disabled (489); never fails.
std::int16_t Convert_SamplingMethod_To_BDF_Token(std::int16_t token_code);
std::int16_t Convert_SamplingMethod_From_BDF_Token(std::int16_t file_code);

// Image file type: token code <-> file codes 0..13.
std::int16_t Convert_ImageFileType_To_BDF_Token(std::int16_t token_code);
int Convert_ImageFileType_From_BDF_Token(std::int16_t file_code, std::int16_t* token_code);

// Culling: token code <-> file codes 0..3.
std::int16_t Convert_CullingType_To_BDF_Token(std::int16_t token_code);
int Convert_CullingType_From_BDF_Token(std::int16_t file_code, std::int16_t* token_code);

// Pattern type: the tokens Lt_TYPE1 .. Lt_TYPE10 <-> 0..9, Lt_OFF <-> 10.
std::int16_t Convert_TYPEx_To_BDF_Token(LdToken token);
int Convert_TYPEx_From_BDF_Token(std::int16_t file_code, LdToken* token);

// An anti-alias setting: enabled flag, X and Y oversampling factors.
struct LX_BDF_AntiAlias {
  std::int16_t enabled;
  std::int16_t oversample_x;
  std::int16_t oversample_y;
};

inline constexpr std::uint16_t LX_BDF_AA_ENABLED_OPCODE = 13;
inline constexpr std::uint16_t LX_BDF_AA_X_OPCODE = 2161;
inline constexpr std::uint16_t LX_BDF_AA_Y_OPCODE = 2162;

// Writes packets 13, 2161 and 2162 in that order.
int LX_BDF_Write_Common_AntiAlias_Params(LX_BDF_Writer* file, const LX_BDF_AntiAlias* record);
// Offered the opcode of a packet whose header a block reader has just
// read: for 13, 2161 and 2162 reads the short into its field (0, or 1 when
// the read fails); for any other opcode reads nothing and returns -1.
int LX_BDF_Read_Common_AntiAlias_Param(LX_BDF_Reader* file, std::uint16_t opcode, LX_BDF_AntiAlias* record);
