// What the runtime needs of the scene database: handle-name checks and
// lookups by name. Declared as the scene declares them.
#pragma once

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;

// 1 when text is a valid handle name (file_name 0) or file name (1); else
// the reason is reported and 0 returned.
int LX_Check_Name(const char* caller, const char* text, int file_name);
// The animation channel of that name, or null after a report.
Comm_Type* find_anim_channel(const char* name);
// *exists = 1 when a node of the kind has the name; ended by Lt_CMDEND.
int Lx_Handle_Name_Exists(const char* name, int* exists, LdToken kind, ...);
