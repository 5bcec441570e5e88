// The surface command and inquiry over an argument-list cursor, for callers
// that build their lists themselves (the script layer, tests).
#pragma once

class LX_Arg_List;

// The bodies of Lx_Surface and Lx_Inquire_Surface after the entry guard:
// 0, or 1 after a reported failure.
int LX_Surface_Command(const char* name, LX_Arg_List& list);
int LX_Inquire_Surface_Command(const char* name, LX_Arg_List& list);
