// Shared parts of Lx_Instance and Lx_Inquire_Instance: an instance's light
// override, the shadow-type codes of the emitter and receptor settings, and
// what follows an automatic-map block that a common parameter closed.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

class LX_Arg_List;
struct Comm_Type;
struct LX_Light_Override;

// The emitter's random-direction switch lives in emitter_short[0].
inline constexpr int LX_EMITTER_RANDOM_DIRECTION = 0;

// The instance's override of the named light, or null.
LX_Light_Override* LX_Instance_Light_Override(Comm_Type* instance, const char* light);
// Lt_OFF 271, Lt_CENTROID 843, Lt_SHADOWMAP 487, Lt_RAYTRACE 808; a code
// outside these answers with fallback.
std::int16_t LX_Shadow_Type_Code(LdToken type);
LdToken LX_Shadow_Type_Token(std::int16_t code, LdToken fallback);
// The step after a block closed by the word `last`: the end of the list,
// a separator, or any other word that a separator or the end must follow
// (LX_LIST_END, LX_LIST_MORE, or LX_LIST_FAILED after a report).
int LX_Automap_Block_Closed(const char* caller, LdToken block, const void* last, LX_Arg_List& list);
