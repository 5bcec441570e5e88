// The enumeration protocol shared by Lx_Enumerate and the enumerators of
// node lists, user data and light overrides: a counting pass, then one
// callback per match (or one with an empty record when nothing matched).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_scene.h"

struct LX_Node_List;

// Index 1, counts and sizes 0, pointers and tokens null, the client values.
void LX_Setup_Enum_Info_Struct(LX_Enum_Info_Struct* info, std::int32_t client_param, void* client_data);

// 1 when name matches, 0 when not, -1 when the pattern is invalid.
int LX_Enum_Match(const char* pattern, std::int16_t match_flags, const char* name);

// True for names the hide option leaves out.
bool LX_Is_Internal_Name(const char* name);

// The generic enumeration over a node list; returns the count.
int LX_Enumerate_Node_List(const char* pattern, std::int16_t match_flags, const LX_Node_List* list,
                           LdToken kind, LX_Enum_Callback callback, std::int32_t client_param,
                           void* client_data, bool hide);
