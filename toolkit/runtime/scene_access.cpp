// Until the scene record exists no scene is current: every flag is off.
#include "toolkit/runtime/scene_access.h"

bool LX_Scene_Quiet() { return false; }
bool LX_Scene_Verbose_Parsing() { return false; }
