// Weak stand-ins for what the runtime calls of the script subsystem, for
// programs and tests built without it: no scene has a script text callback.
// The script subsystem's own definitions replace them wherever it is linked.
#include "toolkit/runtime/script_services.h"

__attribute__((weak)) bool LX_Script_Has_Text_Callback() { return false; }
__attribute__((weak)) int LX_Script_SendTextToCallback(const char* /*text*/) { return 0; }
