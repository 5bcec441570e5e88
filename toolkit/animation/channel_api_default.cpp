// The channel command and inquiry are not written yet: until they are, both
// fail. Their code replaces this file.
#include "toolkit/runtime/api/lx_animation.h"

int Lx_AnimChannel(LdToken, ...) { return 1; }
int Lx_Inquire_AnimChannel(LdToken, ...) { return 1; }
