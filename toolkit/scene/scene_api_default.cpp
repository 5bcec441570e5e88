// The global options command and the camera inquiry are not written yet.
// Until they are, Lx_Option keeps the toolkit's defaults (and succeeds, as
// the front end relies on when it pushes its settings at start-up), and
// Lx_Inquire_Camera fails. Their code replaces this file.
#include "toolkit/runtime/api/lx_scene.h"

int Lx_Option(LdToken, ...) { return 0; }
int Lx_Inquire_Camera(const char*, ...) { return 1; }
