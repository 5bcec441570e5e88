// The packets of render parameters that several blocks of binary scene
// files share: the local-axes block (objects and instances), the common
// parameters of automatic reflection and cubical environment maps
// (instances and the global options) and the shadow-map parameters (shadow
// maps and the global options).
#pragma once
#include <cstdint>

#include "toolkit/runtime/bdf_packets.h"

struct LdAxes;
struct LX_AutoEnvMap_Common_Params;
struct LX_Shadowmap_Common_Params;

inline constexpr std::uint16_t LX_BDF_LOCAL_AXES_BLOCK = 1096;

// The local-axes block 1096 .. 1097; 0, or 1 at the first failed write.
int LX_BDF_Write_LdAxis(LX_BDF_Writer* file, const LdAxes* axes);
// The block whose start header was just read, into the record (first set to
// its initial values); 0 at the end header, 1 on a failure (the record keeps
// what was read).
int LX_Read_BDF_LdAxis(LX_BDF_Reader* file, const char* path, LdAxes* axes);

// The anti-alias packets, then 2399 .. 2406; 0, or 1.
int LX_BDF_Write_Common_AutoReflectMaps_Params(LX_BDF_Writer* file, const LX_AutoEnvMap_Common_Params* params);
// Offered a packet whose header was just read: reads 2399 .. 2406 and the
// anti-alias packets 13, 2161, 2162 into the record (0, or 1 when the read or
// a code fails); -1, reading nothing, for any other opcode.
int LX_BDF_Read_Common_AutoReflectMaps_Param(LX_BDF_Reader* file, std::uint16_t opcode,
                                             LX_AutoEnvMap_Common_Params* params);

// Offered a packet whose header was just read: reads the shadow-map
// parameter packets (2353, 2356, 2093 .. 2099, 2417, 2419) into the record
// (0, or 1); -1 for any other opcode.
int LX_BDF_Read_Common_Shadowmap_Param(LX_BDF_Reader* file, std::uint16_t opcode,
                                       LX_Shadowmap_Common_Params* params);
