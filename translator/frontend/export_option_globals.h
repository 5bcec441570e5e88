// The exporters' settings: one plain global per exporter option (named
// export_, the exporter's short name and the setting), set by the resets,
// the option files and the command line, read by the option lists.
#pragma once
#include <cstdint>

#define EXPORT_GLOBAL(type, name) extern type name;
#include "translator/frontend/export_option_globals.def"
#undef EXPORT_GLOBAL
