// The PostScript device: wireframe lines written as a PostScript page. The
// file is the prologue ("lups.pro", or the file LM_PS_PROLOGUE_FILE names,
// found along LM_SEARCHPATH_RUNTIME), then per frame a page of paths in
// normalised device coordinates closed by the trailer ("lups.tra",
// LM_PS_TRAILER_FILE). The prologue maps the image onto the page.
#pragma once
#include <cstdio>

struct LX_Poly_Pipeline_Info;

// Opens the device's file (written under a temporary name) with the
// prologue; null after a report when a file cannot be read or written.
FILE* LX_PS_Open(const char* path);
// Starts the page of a frame of width x height pixels.
void LX_PS_Begin_Page(FILE* stream, int width, int height);
// Ends the frame's page with the trailer.
void LX_PS_End_Page(FILE* stream);
// Closes the file and puts it in place (keep), or removes it (a frame
// aborted); 0, or 1 after a report when it could not be written (then no
// file is left).
int LX_PS_Close(bool keep);

// The line output: x, y in normalised device coordinates (0 to 1 across
// the image, y up); z is not drawn.
void ps_newpath(FILE* stream, int unused, const LX_Poly_Pipeline_Info* record);
void ps_moveto(FILE* stream, float x, float y, float z);
void ps_lineto(FILE* stream, float x, float y, float z);
void ps_closepath(FILE* stream);
void ps_stroke(FILE* stream);
