// The parameters shared by every automatic map of an instance, as
// Lx_Instance and Lx_Inquire_Instance read and answer them
// (autoenvmap_params.cpp). (The instance's channel operations go through
// the animation seam, animation_services.h.)
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

class LX_Arg_List;
struct Comm_Type;
struct LX_Disabled_Instance;
struct LX_AutoEnvMap_Common_Params;

// Results of the two automatic-map parameter functions.
inline constexpr int LX_AUTOMAP_FAILED = 0;        // reported; the call fails
inline constexpr int LX_AUTOMAP_BLOCK_CLOSED = 1;  // *last is the word that closed it
inline constexpr int LX_AUTOMAP_SUBLIST_ENDED = 2;
inline constexpr int LX_AUTOMAP_HANDLED = 3;

// One common parameter of an automatic map's block, read from the list.
// disabled is the map's disabled-instance list (null where the block has
// none) and own_name the name of the instance whose map it is. A token
// that is no common parameter is left alone with LX_AUTOMAP_HANDLED.
int LX_Parse_Common_AutoEnvMap_Params(LdToken token, LX_Disabled_Instance** disabled, const char* own_name,
                                      LX_AutoEnvMap_Common_Params* params, LdToken block, LX_Arg_List& list,
                                      const void** last);
// The same parameter answered through result addresses.
int LX_Retrieve_Common_AutoEnvMap_Params(LdToken token, const LX_AutoEnvMap_Common_Params* params, void* ignored,
                                         LX_Arg_List& list, const void** last);
