// The client notifications the scene database sends: a node is being
// deleted (key 7) or has a new name (key 15); neither is ever deferred.
#pragma once
#include "toolkit/runtime/api/lx_types.h"

void LX_Notify_Deleted(LdToken kind, const char* name);
void LX_Notify_Renamed(const char* old_name, const char* new_name);
