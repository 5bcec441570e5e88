// Until the NURBS kit is in the build, a surface the file defines is read
// whole and then counted as skipped; the parser says how many at the end.
// The NURB patch builder replaces this file.
#include "translator/importers/wavefront/wave_import.h"

void WAVE_Build_NURB_Patch() {
  if (!obj_read_nurb_patches) return;
  ++wave.nurb_surfaces_skipped;
}
