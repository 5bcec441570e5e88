// Entries of a scene description shared by its writer and its reader: the
// element's wire colour ("WIRECOL") and display ("DISPLAY"), and the scene's
// play control block ("PLAYCTRL" ... "EndOfPLAYCTRL").
#pragma once

#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_stream.h"

// Indentation: each is written followed by one blank (4 and 7 blanks).
extern const char* const SI_sp3Token;
extern const char* const SI_sp6Token;

// Nothing when the wire colour is 0.
void SI_dbWriteElementWireColor(const SI_Elem* elem, DK_Stream* stream);
// After "WIRECOL": two whole numbers.
void SI_dbReadElementWireColor(SI_Elem* elem, DK_Stream* stream);
// Nothing for display flag 0 and mode 2.
void SI_dbWriteElementDisplay(const SI_Elem* elem, DK_Stream* stream);
// After "DISPLAY": the flag and the mode.
void SI_dbReadElementDisplay(SI_Elem* elem, DK_Stream* stream);
// The block from the global scene (SIDK_GlbScn); keywords only without one.
void SI_dbWritePlayControlInfo(DK_Stream* stream);
// After "PLAYCTRL", up to "EndOfPLAYCTRL" or the end of the file; the values
// go to the global scene when there is one.
void SI_dbReadPlayControlInfo(DK_Stream* stream);
