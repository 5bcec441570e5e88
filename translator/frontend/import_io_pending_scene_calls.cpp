// Weak stand-ins for the camera and animation-channel calls of
// import_io_pending_scene_calls.h: they fail until the animation system
// answers them. Its definitions replace them; delete this file then.
#include "translator/frontend/import_io_pending_scene_calls.h"

#define LX_STAND_IN __attribute__((weak))

LX_STAND_IN int Lx_Inquire_Camera(const char*, ...) { return 1; }
LX_STAND_IN int Lx_AnimChannel(LdToken, ...) { return 1; }
LX_STAND_IN int Lx_Inquire_AnimChannel(LdToken, ...) { return 1; }
