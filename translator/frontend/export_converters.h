// The exporters of this build, bound to their format tokens in the
// toolkit's exporter registry.
#pragma once
#include "toolkit/runtime/api/lx_export.h"

// Names the entry of the format token with that keyword; an exporter linked
// into the program does so at start-up (converters_of_build.inc).
void VX_Register_Exporter(const char* token, LX_Exporter_Entry entry);

// Whether an exporter was named for the format token with that keyword:
// known before the toolkit starts.
bool Export_Converter_Named(const char* token);

// Registers every exporter named so far with the toolkit's exporter
// registry (the keyword tokens must exist); the formats without one stay
// "not available in this build". Safe to call again.
void Register_Export_Converters();

// Generated per program (cmake/vx.cmake, converters_of_build.inc): binds the
// importers and exporters linked into it.
void VX_Bind_Converters_Of_Build();
