// Until the scene record exists no scene is current: every flag is off.
#include "toolkit/runtime/scene_access.h"

#include "toolkit/runtime/memory.h"

bool LX_Scene_Quiet() { return false; }
bool LX_Scene_Verbose_Parsing() { return false; }
LX_Memory_Stats* LX_Scene_Memory_Stats() { return nullptr; }
