// Stand-ins for services that other libraries own are weak definitions: the
// owner's definition replaces them at link time, and the owner then deletes
// the stand-in file.
#pragma once

#define LX_STAND_IN __attribute__((weak))
