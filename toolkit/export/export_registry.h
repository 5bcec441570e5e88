// The exporter registry: the format tokens Lx_Export takes and the entry
// registered for each, and the dispatch that runs one exporter.
#pragma once
#include <cstdint>
#include <span>

#include "toolkit/runtime/api/lx_export.h"

// Sets the entry of a format token; a null entry makes the format
// unavailable again. 0, or 1 after a report when the token is not an
// export format.
int LX_Register_Exporter(LdToken format, LX_Exporter_Entry entry);

// True for the format tokens Lx_Export takes.
bool LX_Is_Export_Format(LdToken token);

// The entry registered for a format, or null.
LX_Exporter_Entry LX_Exporter_Of(LdToken format);

// The addresses of the format tokens' globals, in table order.
std::span<LdToken* const> LX_Export_Format_Tokens();

// Runs the exporter of a format between a begin and an end notice to the
// user-interrupt handler. 0 success, non-zero failure; a format without an
// entry is reported as not available and fails.
std::int16_t lx_export_dispatch(LdToken format, const char** names, void** values, Export_Stats* stats);
