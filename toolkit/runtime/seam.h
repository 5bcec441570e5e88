// Seams: how a library calls a library above it.
//
// The libraries include and call each other in one direction only (the
// order is in the top README and scripts/check_layering.py). Where a lower
// library must call up, it declares in its own header (<higher>_services.h)
// a table of function pointers, struct LX_<Lower>_<Higher>_Seam, with one
// global Lv_<Lower>_<Higher>_Seam, and calls through it:
//
//   Lv_Scene_Geometry_Seam.delete_indexedpolygons(mesh);
//
// The table starts out holding the lower library's defaults: what the call
// does while the higher library is not in the program. A default reports
// the library as not available in this build (LX_Report_Not_In_Build), or,
// where callers rely on a harmless answer, does the neutral thing its header
// documents (nothing to free, no channel, no scene). The higher library puts
// its functions in in LX_Register_<Library>_Seams(), which first registers
// the libraries it sits on and may run more than once. Every program and
// test binary calls VX_Register_Linked_Libraries() first thing in main:
// cmake/vx.cmake generates it per program, calling the registration of
// each library linked in.
#pragma once

// Recoverable ERR_NOT_IN_BUILD: what (a library, "the ray tracer") is not
// linked into this program, or was not registered at start-up.
void LX_Report_Not_In_Build(const char* caller, const char* what);

// Generated per program by the build: the registration of every library
// linked into it.
void VX_Register_Linked_Libraries();
