// Lx_Option and Lx_Inquire_Option over a list already made (a script's
// data list, a table of cases), and the option groups that fill the
// renderer's parameter records (RAYTRACE, SHADOWMAP, AUTOCUBENVMAP,
// AUTOREFLECTMAP, AREALIGHTEMITTER, RECEPTORRADIOSITY) that both share.
#pragma once

#include "toolkit/runtime/api/lx_types.h"

class LX_Arg_List;

// The whole call, entry checks included; its status.
int LX_Option_List(LX_Arg_List& list);
int LX_Inquire_Option_List(LX_Arg_List& list);

// The group's member list read from the list: the step of the argument
// lists (LX_LIST_END, LX_LIST_MORE, LX_LIST_FAILED), or -1 when option is
// no such group.
int LX_Option_Render_Group(const char* caller, LdToken option, LX_Arg_List& list);
int LX_Inquire_Option_Render_Group(const char* caller, LdToken option, LX_Arg_List& list);
