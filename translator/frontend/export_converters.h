// The exporters of this build, bound to their format tokens in the
// toolkit's exporter registry.
#pragma once

// Registers every exporter linked into the program; the formats without
// one stay "not available in this build". Safe to call again.
void Register_Export_Converters();
