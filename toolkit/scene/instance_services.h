// What Lx_Instance and Lx_Inquire_Instance need beyond the scene database:
// rebuilding and moving an instance's animation channels (the animation
// library) and the parameters shared by every automatic map (their parser
// and inquiry). pending_instance_services_stubs.cpp holds stand-ins.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

class LX_Arg_List;
struct Comm_Type;
struct LX_Disabled_Instance;
struct LX_AutoEnvMap_Common_Params;

// Converts the instance's rotation channel to the form (Lt_EULERROTATE or
// Lt_QUATROTATE); 0, or 1 after a report.
int LX_ReplaceAnimationChannels(Comm_Type* instance, LdToken form);
// Moves the source instance's channel tree to the target, whose own
// channels are deleted first; 0, or 1 after a report.
int LX_MoveAllAnimationChannels(Comm_Type* source, Comm_Type* target);

// Results of the two automatic-map parameter functions.
inline constexpr int LX_AUTOMAP_FAILED = 0;        // reported; the call fails
inline constexpr int LX_AUTOMAP_BLOCK_CLOSED = 1;  // *last is the word that closed it
inline constexpr int LX_AUTOMAP_SUBLIST_ENDED = 2;
inline constexpr int LX_AUTOMAP_HANDLED = 3;

// One common parameter of an automatic map's block, read from the list.
int LX_Parse_Common_AutoEnvMap_Params(LdToken token, LX_Disabled_Instance** disabled, const char* own_name,
                                      LX_AutoEnvMap_Common_Params* params, LdToken block, LX_Arg_List& list,
                                      const void** last);
// The same parameter answered through result addresses.
int LX_Retrieve_Common_AutoEnvMap_Params(LdToken token, const LX_AutoEnvMap_Common_Params* params, void* ignored,
                                         LX_Arg_List& list, const void** last);
