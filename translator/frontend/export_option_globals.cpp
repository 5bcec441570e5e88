// Definitions of the export option globals: zero, off and null until the
// start-up reset gives them their defaults.
#include "translator/frontend/export_option_globals.h"

#define EXPORT_GLOBAL(type, name) type name{};
#include "translator/frontend/export_option_globals.def"
#undef EXPORT_GLOBAL
