// Surface (material) calls of the toolkit API: define or edit a surface
// from a token list, and inquire its attributes into result addresses.
#pragma once

// Lx_Surface(name, token, values, Lt_CMDSEP, token, values, ..., Lt_CMDEND):
// creates the surface at the normal end of the list, or edits an existing
// one item by item. 0, or 1 after a reported failure.
int Lx_Surface(const char* name, ...);
// The same vocabulary with result addresses in place of values. 0, or 1
// after a reported failure (results written before it stay written).
int Lx_Inquire_Surface(const char* name, ...);
