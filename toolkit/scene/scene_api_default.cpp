// The global options command is not written yet. Until it is, Lx_Option
// keeps the toolkit's defaults (and succeeds, as the front end relies on
// when it pushes its settings at start-up). Its code replaces this file.
#include "toolkit/runtime/api/lx_scene.h"

int Lx_Option(LdToken, ...) { return 0; }
