// Small writers shared by the Lumscript texts of textures and surfaces: all
// go through Export_IO_fprintf, so the whole text has the export's line
// endings.
#pragma once
#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/api/lx_types.h"

// A float for a %g of the text.
inline double lx_fd(float v) { return static_cast<double>(v); }
// "on" or "off".
inline const char* lx_on_off_word(int flag) { return flag ? "on" : "off"; }
// A token code's keyword with its first letter raised.
void lx_script_token_name(FILE* stream, int code);
// "(rgb, r, g, b)" with no line end.
void lx_script_colour(FILE* stream, const LX_RGBA* colour);
// The matrix value of the script language, each line starting with prefix.
void lx_script_matrix(FILE* stream, const char* prefix, const LdMatrix* m);
